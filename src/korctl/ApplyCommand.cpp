/*
 * Runs the program's start-up sequence without a window. It checks the arguments and requires a
 * readable config.ini, then builds a DriverState over either the emulated bus or the hidraw bus,
 * which loads the configuration, finds the mouse and applies the profile. Every feature report the
 * channel sends during apply is printed in hex. The in-memory desktop values follow, then the
 * virtual mouse's state when emulating, and the exit status combines save and write-handle
 * failures.
 */
#include <cstdio>
#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "config/FileSets.h"
#include "core/DriverState.h"
#include "korctl/Korctl.h"
#include "platform/Clock.h"
#include "platform/DesktopSettings.h"
#include "platform/Ini.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"
#include "platform/linux/HidrawBus.h"
#include "platform/linux/PosixFiles.h"

namespace kor::korctl {

namespace {

constexpr const char* APPLY_HELP =
    "usage: korctl apply [--emulate] [--folder DIR]\n"
    "Does what the program does at start before its window opens: reads CurConfig, VER_SEL\n"
    "and the current profile from DIR/config.ini, loads the user and built-in macros, finds\n"
    "the mouse and applies the profile, saving config.ini as applying does (CurConfig, the\n"
    "applied profile 6 and the current profile). Prints every feature report sent, one per\n"
    "line, in hex.\n"
    "  --emulate  apply to the virtual mouse and print its state afterwards\n"
    "korctl never changes the desktop: it prints the pointer speed and wheel lines the\n"
    "program would set.\n"
    "Exit status: 0 applied, 1 the mouse's feature collection could not be opened for\n"
    "writing or config.ini could not be saved, 2 bad arguments or no config.ini, 3 no KALDO\n"
    "MONTEV Q5 mouse found.\n";

std::string hexLine(std::span<const std::uint8_t> report) {
    std::string line;
    char byte[4];
    for (std::size_t i = 0; i < report.size(); ++i) {
        // The buffer holds exactly one " %02X" plus its terminator; bytes {0x07, 0xA1} give "07
        // A1", with no space before the first byte.
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", report[i]);
        line += byte;
    }
    return line;
}

void printMouse(std::ostream& out, const Q5State& s) {
    out << "virtual mouse:\n  button values:";
    for (std::uint8_t v : s.buttonValue) out << ' ' << int(v);
    out << "\n  dpi slots:";
    for (std::size_t j = 0; j < s.dpiSlots.size(); ++j) {
        out << (j == 0 ? " " : ", ") << "step " << int(s.dpiSlots[j].stepCode)
            << (s.dpiSlots[j].enabled ? " on" : " off");
    }
    // The fire interval is shown raw and times 8 as milliseconds, so 5 prints as "5 (40 ms)".
    out << "\n  dpi level: " << int(s.dpiLevel) << "\n  wheel mode: " << int(s.wheelMode)
        << "\n  led code: " << int(s.ledCode) << "\n  fire interval: " << s.fireInterval << " ("
        << s.fireInterval * 8 << " ms)\n";
}

}  // namespace

// apply [--emulate]: start-up up to and including ApplySettings, without the window.
int applyCommand(Context& ctx) {
    // The loop returns on the first word, so only an empty argument list goes on; emulation comes
    // from ctx.emulate, not from these words.
    for (const std::string& a : ctx.args) {
        if (a == "--help" || a == "-h") {
            ctx.out << APPLY_HELP;
            return EXIT_OK;
        }
        ctx.err << "korctl apply: unknown word '" << a << "' (usage: korctl apply [--emulate])\n";
        return EXIT_ERROR;
    }
    const std::filesystem::path configPath = configPathOf(ctx.folder);
    PosixFiles files;
    if (!files.isReadableFile(configPath)) {
        ctx.err << "korctl apply: no config.ini in '" << ctx.folder.string() << "'\n";
        return EXIT_ERROR;
    }

    SystemClock clock;
    std::unique_ptr<EmulatedHidBus> emulated;
    std::unique_ptr<HidBus> bus;
    if (ctx.emulate) {
        emulated = std::make_unique<EmulatedHidBus>(clock);
    } else {
        bus = std::make_unique<HidrawBus>();
    }
    // Exactly one of the two buses exists. Both are declared before state, so they are destroyed
    // after it and outlive every use through hid.
    HidBus& hid = emulated ? static_cast<HidBus&>(*emulated) : *bus;
    MemoryDesktopSettings desktop;
    NoLauncher launcher;
    PrintedMessages messages(ctx.err, "apply");
    DriverState state(ProgramFolders{ctx.programFolder, ctx.folder},
                      DriverPorts{hid, desktop, launcher, clock, messages, files});

    state.loadConfiguration();
    if (!state.findMouse()) {
        ctx.err << "korctl apply: no KALDO MONTEV Q5 mouse found\n";
        return EXIT_NO_MOUSE;
    }
    // The observer is set only around apply and cleared right after, so only the reports applying
    // sends are printed, and the lambda holding ctx is not left on the channel.
    state.channel.setObserver(
        [&ctx](std::span<const std::uint8_t> report) { ctx.out << hexLine(report) << '\n'; });
    const SaveOutcome saved = state.apply();
    state.channel.setObserver({});

    // desktop is a MemoryDesktopSettings, so these are the values apply stored there, not values
    // read from the real desktop.
    ctx.out << "desktop (left alone by korctl): pointer speed " << desktop.speed
            << ", wheel scroll lines " << desktop.lines << '\n';
    if (emulated) printMouse(ctx.out, emulated->q5().state());

    // Both checks run, so a failed save and an unopened feature collection each print their own
    // message; either one gives EXIT_FAILED.
    int status = EXIT_OK;
    if (!saved.ok()) {
        ctx.err << "korctl apply: could not save '" << saved.failedFile()->string()
                << "' (read-only folder or disk full?); it does not hold what was applied\n";
        status = EXIT_FAILED;
    }
    if (state.link.writeHandleState() != HandleState::Open) {
        ctx.err << "korctl apply: the mouse's feature collection could not be opened for "
                   "writing; nothing reached the mouse (see korctl devices)\n";
        status = EXIT_FAILED;
    }
    return status;
}

}  // namespace kor::korctl
