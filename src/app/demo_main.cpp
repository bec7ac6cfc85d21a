// kor-demo: KOR_GMouse on a virtual Q5 mouse, for trying the program without the mouse.
//
//   kor-demo                    the program, as KOR_GMouse is
//   kor-demo --screenshots DIR  takes a picture of each page in both languages into DIR,
//                               prints their paths and ends
#include <cstdio>
#include <cstring>
#include <string>

#include "app/DemoScript.h"
#include "app/Program.h"
#include "platform/Clock.h"
#include "platform/DesktopSettings.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/linux/LinuxLauncher.h"

int main(int argc, char** argv) {
    std::string screenshots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshots") == 0 && i + 1 < argc) {
            screenshots = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: kor-demo [--screenshots DIR]");
            return 0;
        }
    }
    // The virtual mouse lives in real time, as a plugged-in one would.
    kor::SystemClock clock;
    kor::EmulatedHidBus bus(clock);
    // The demo leaves the desktop's own pointer speed and wheel alone.
    kor::MemoryDesktopSettings desktop;
    kor::LinuxLauncher launcher;
    kor::ProgramParts parts{bus, desktop, launcher, {}, {}};
    if (!screenshots.empty()) {
        parts.started = [screenshots](kor::Program& program) {
            kor::takeScreenshots(program, screenshots);
        };
    }
    return kor::runProgram(argc, argv, parts);
}
