// Composing frames of the main window (plan and paint, offscreen, with the shipped skin): one
// frame of each page with every item hovered in turn, the per-frame p50, p99 and worst; and the
// two window regions from the 800 x 600 mask.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <vector>

#include "config/FileSets.h"
#include "config/SettingsRules.h"
#include "config/SkinEntry.h"
#include "config/SkinLayout.h"
#include "config/SkinPictures.h"
#include "platform/Ini.h"
#include "platform/linux/PosixFiles.h"
#include "ui/FramePainter.h"
#include "ui/InterfaceFonts.h"
#include "ui/MaskRegion.h"
#include "ui/PictureCache.h"

namespace {

using namespace kor;

// The runnable folder comes from a compile-time definition; the skins and the mask are read from
// its skins folder.
const std::filesystem::path OUT = KOR_OUT_DIR;

// Message and end sinks that do nothing, so loading the skins for a benchmark neither shows
// messages nor ends the process.
struct NoMessages : MessageSink {
    void showMessage(std::string_view) override {}
};
struct NoEnd : ProgramEnd {
    void exitDriver() override {}
    bool hasBegun() const override { return false; }
};

// Counts only this thread's CPU time, in microseconds: 1 s and 500000 ns give 1000000 + 500 =
// 1000500.
double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Layouts for `language` read from the shipped skins with the silent sinks above, returned by
// value.
SkinLayouts shippedLayouts(int language) {
    PosixIniFiles ini;
    NoMessages messages;
    NoEnd end;
    SkinEntryReader reader(ini, messages, end);
    SkinLayouts layouts;
    LoadSkinLayouts(reader, skinsFolderOf(OUT), language, layouts);
    return layouts;
}

void BM_ComposeFrame(benchmark::State& state) {
    const Page page = static_cast<Page>(state.range(0));
    const SkinLayouts layouts = shippedLayouts(1);
    PictureCache pictures(skinsFolderOf(OUT));
    const InterfaceFonts fonts = makeInterfaceFonts();
    QImage frame(800, 600, QImage::Format_RGB32);
    FrameInputs in;
    in.layouts = &layouts;
    putResetDefaults(in.settings);
    in.currentProfile = 1;
    in.language = 1;
    in.controller.page = page;
    // Items run from -1 to `last`, so each iteration paints last + 2 frames: one with nothing
    // hovered, then one per item.
    const int last = page == Page::Main    ? mainitem::HIT_LAST_MAIN_PAGE
                     : page == Page::Macro ? advanceditem::HIT_LAST
                                           : colouritem::HIT_LAST;
    // The page's pictures are decoded once, at its first frame; that frame is not counted.
    paintFrame(frame, planFrame(in), pictures, fonts.of(in.language));
    // Wall time per frame, and the thread's own CPU time, which a busy machine does not inflate.
    std::vector<double> micros;
    std::vector<double> cpuMicros;
    for (auto _ : state) {
        for (int item = -1; item <= last; ++item) {
            const int hover = item < 0 ? NO_ITEM : item;
            // Only the shown page's hover field gets the item; the other two stay NO_ITEM.
            in.controller.mainHover = page == Page::Main ? hover : NO_ITEM;
            in.controller.advancedHover = page == Page::Macro ? hover : NO_ITEM;
            in.controller.colourHover = page == Page::Colour ? hover : NO_ITEM;
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMicros();
            // Both clocks cover planning and painting together; the CPU sample is pushed before
            // the wall time is read.
            paintFrame(frame, planFrame(in), pictures, fonts.of(in.language));
            cpuMicros.push_back(threadCpuMicros() - cpuStart);
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    // Sorted so that an index into each vector picks a percentile.
    std::sort(micros.begin(), micros.end());
    std::sort(cpuMicros.begin(), cpuMicros.end());
    // Truncating index: with 200 samples, q = 0.99 gives 0.99 * 199 = 197.01, so index 197.
    const auto at = [](const std::vector<double>& v, double q) {
        return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
    };
    state.counters["frames"] = static_cast<double>(micros.size());
    state.counters["p50_us"] = at(micros, 0.50);
    state.counters["p99_us"] = at(micros, 0.99);
    state.counters["max_us"] = micros.back();
    state.counters["cpu_p99_us"] = at(cpuMicros, 0.99);
}
BENCHMARK(BM_ComposeFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Times building the window shape from the 800 x 600 mask; DoNotOptimize keeps the unused result
// from being dropped.
void BM_WindowRegions(benchmark::State& state) {
    const SkinLayouts layouts = shippedLayouts(1);
    const QImage mask(QString::fromStdString((skinsFolderOf(OUT) / picture::MAIN_MASK).string()));
    for (auto _ : state) {
        WindowShape shape = buildWindowShape(mask, layouts, QSize(800, 600));
        benchmark::DoNotOptimize(shape);
    }
    // The rectangle count is computed once after the loop, so it adds nothing to the timing.
    state.counters["rects"] = BuildMaskRegion(mask).rectCount();
}
BENCHMARK(BM_WindowRegions)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Falls back to the offscreen platform only when QT_QPA_PLATFORM is unset, so the benchmark
    // also runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, leaving every command-line flag to benchmark::Initialize.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
