#pragma once

#include <QPoint>

#include "app/Program.h"
#include "config/SkinLayout.h"
#include "platform/Clock.h"
#include "platform/DesktopSettings.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/linux/PosixFiles.h"
#include "support/Fakes.h"
#include "support/ShippedFolder.h"
#include "support/UiFakes.h"

namespace kor::test {

// What a whole program under test runs on: a copy of the runnable folder, a virtual clock, the
// virtual mouse's bus, desktop settings in memory, and a launcher, prompts and a tray that
// record what they are asked. The program itself is made from ports() (after any change to the
// folder a test needs first).
struct ProgramRig {
    explicit ProgramRig(VirtualClock::Mode mode = VirtualClock::Mode::Manual,
                        Pictures pictures = Pictures::Flat)
        : folder(pictures), clock(mode), bus(clock) {}
    ProgramRig(const ProgramRig&) = delete;
    ProgramRig& operator=(const ProgramRig&) = delete;

    ProgramPorts ports() {
        return ProgramPorts{bus, desktop, launcher, clock, files, &prompts, &tray};
    }

    // The middle of a skinned item, in window pixels.
    static QPoint centre(const SkinItem& item) {
        return {item.x + item.width / 2, item.y + item.height / 2};
    }

    ShippedFolder folder;
    VirtualClock clock;
    EmulatedHidBus bus;
    MemoryDesktopSettings desktop;
    RecordingLauncher launcher;
    PosixFiles files;
    RecordingPrompts prompts;
    RecordingTray tray;
};

}  // namespace kor::test
