// kor-demo: KOR_GMouse on a virtual Q5 mouse, for trying the program without the mouse.
//
//   kor-demo                    the program, as KOR_GMouse is, with the "Virtual mouse" window
//                               beside it: the mouse's buttons to press and what it sends
//   kor-demo --screenshots DIR  takes a picture of each page in both languages, of a function
//                               popup and of the warning dialog into DIR, prints their paths
//                               and ends
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/DemoScript.h"
#include "app/Program.h"
#include "demo/DemoLauncher.h"
#include "demo/VirtualMouseWindow.h"
#include "platform/Clock.h"
#include "platform/DesktopSettings.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/linux/LinuxLauncher.h"

namespace {

// Room between the two windows, for a window manager's frames.
constexpr int WINDOW_GAP = 12;

// The "Virtual mouse" window beside the main window; the launcher shows launches in it until
// it goes.
std::unique_ptr<QObject> openVirtualMouse(kor::Program& program, kor::EmulatedHidBus& bus,
                                          kor::Clock& clock, kor::Duration origin,
                                          kor::DemoLauncher& launcher) {
    // Its log counts from the demo's start, so the program's first reports are in it too.
    auto window = std::make_unique<kor::VirtualMouseWindow>(bus, clock, nullptr, origin);
    QWidget& main = program.window();
    QScreen* screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const kor::SideBySide placed = kor::placeBeside(main.frameGeometry(), window->size(),
                                                        window->minimumSizeHint().width(),
                                                        screen->availableGeometry(), WINDOW_GAP);
        if (placed.main != main.frameGeometry().topLeft()) main.move(placed.main);
        window->resize(placed.besideWidth, window->height());
        window->move(placed.beside);
    }
    launcher.setWindow(window.get());
    QObject::connect(window.get(), &QObject::destroyed,
                     [&launcher] { launcher.setWindow(nullptr); });
    window->show();
    return window;
}

}  // namespace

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
    const kor::Duration origin = clock.now();
    kor::EmulatedHidBus bus(clock);
    // The demo leaves the desktop's own pointer speed and wheel alone.
    kor::MemoryDesktopSettings desktop;
    kor::LinuxLauncher realLauncher;
    kor::DemoLauncher launcher(realLauncher);
    kor::ProgramParts parts{bus, desktop, launcher, {}, {}};
    parts.started = [&](kor::Program& program) -> std::unique_ptr<QObject> {
        if (!screenshots.empty()) {
            kor::takeScreenshots(program, screenshots);
            return nullptr;
        }
        return openVirtualMouse(program, bus, clock, origin, launcher);
    };
    return kor::runProgram(argc, argv, parts);
}
