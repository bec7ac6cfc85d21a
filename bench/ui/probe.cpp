// kor-probe FOLDER MODE [SECONDS]: the program on the virtual mouse (kor-demo's code path) with
// the data of FOLDER, reporting on stdout for bench_ui_program:
//   first-frame       "frame" once the first frame is painted, then the program ends
//   memory            "rss-start KB" after the first frame, "rss-pages KB" after visiting every
//                     page in both languages
//   idle SECONDS      hidden to the tray: "cpu-ms MS" used in SECONDS
//   shown SECONDS     shown on the main page, untouched: "cpu-ms MS" used in SECONDS
//   colour SECONDS    on the colour page with the LED preview: "cpu-ms MS" used in SECONDS
#include <sys/resource.h>

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/DemoScript.h"
#include "app/Program.h"
#include "config/SkinItems.h"
#include "platform/Clock.h"
#include "platform/DesktopSettings.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/linux/LinuxLauncher.h"

namespace {

using namespace kor;

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](timeval t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Runs `then` once, after the window's first paint has finished.
class FirstFrame : public QObject {
  public:
    explicit FirstFrame(std::function<void()> then) : then_(std::move(then)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && then_) {
            QTimer::singleShot(0, std::exchange(then_, {}));
        }
        return false;
    }

  private:
    std::function<void()> then_;
};

// CPU time over `seconds`, after two seconds for the one-time work (decoding the page's
// pictures) to pass.
void measureCpu(Program& program, int seconds) {
    constexpr int WARM_UP_MS = 2000;
    QTimer::singleShot(WARM_UP_MS, [&program, seconds] {
        const double before = cpuMs();
        QTimer::singleShot(seconds * 1000, [&program, before] {
            say("cpu-ms " + std::to_string(cpuMs() - before));
            program.logic().exitDriver();
        });
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kor-probe FOLDER first-frame|memory|idle S|colour S\n");
        return 2;
    }
    const std::string mode = argv[2];
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 0;
    SystemClock clock;
    EmulatedHidBus bus(clock);
    MemoryDesktopSettings desktop;
    LinuxLauncher launcher;
    FirstFrame* firstFrame = nullptr;
    ProgramParts parts{bus, desktop, launcher, {}, argv[1]};
    parts.started = [&](Program& program) -> std::unique_ptr<QObject> {
        firstFrame = new FirstFrame([&program, mode, seconds] {
            if (mode == "first-frame") {
                say("frame");
                program.logic().exitDriver();
            } else if (mode == "memory") {
                say("rss-start " + std::to_string(residentKb()));
                using namespace mainitem;
                for (const int item :
                     {PAGE_TAB_MACRO, PAGE_TAB_COLOUR, PAGE_TAB_MAIN, LANGUAGE_CHINESE,
                      PAGE_TAB_MACRO, PAGE_TAB_COLOUR, PAGE_TAB_MAIN, LANGUAGE_ENGLISH}) {
                    clickFrameItem(program, item);
                    program.window().repaint();
                }
                say("rss-pages " + std::to_string(residentKb()));
                program.logic().exitDriver();
            } else if (mode == "idle") {
                program.logic().closeRequested();
                measureCpu(program, seconds);
            } else if (mode == "shown") {
                measureCpu(program, seconds);
            } else if (mode == "colour") {
                clickFrameItem(program, mainitem::PAGE_TAB_COLOUR);
                measureCpu(program, seconds);
            } else {
                program.logic().exitDriver();
            }
        });
        program.window().installEventFilter(firstFrame);
        return nullptr;
    };
    const int status = runProgram(argc, argv, parts);
    delete firstFrame;
    return status;
}
