// Macro file speed: saving and loading a table of 12 full macros (255 events each).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "macro/KeyNames.h"
#include "macro/MacroFiles.h"
#include "platform/Ini.h"
#include "platform/Messages.h"
#include "platform/linux/PosixFiles.h"
#include "support/TempFolder.h"

namespace {

using namespace kor;
namespace fs = std::filesystem;

struct NullSink : MessageSink {
    void showMessage(std::string_view) override {}
};

MacroRecord fullRecord(int i) {
    MacroRecord r;
    r.setName(u"macro " + utf8ToUtf16(std::to_string(i)));
    r.repeatEnabled = 1;
    r.repeatCount = 3;
    r.eventCount = 255;
    for (std::size_t k = 0; k < MACRO_EVENT_SLOTS; ++k) {
        r.events[k] = {static_cast<std::uint8_t>(4 + k % 26),
                       static_cast<std::uint8_t>(k % 2 ? EVENT_UP : EVENT_DOWN)};
        r.setDelay(k, static_cast<std::uint16_t>(30 + k));
    }
    return r;
}

void fillFull(MacroTable& table) {
    table.edit([](UserMacros& m) {
        for (int i = 0; i < 12; ++i) m.records[static_cast<std::size_t>(i)] = fullRecord(i);
        m.count = 12;
    });
}

// A file in this run's temporary folder.
fs::path benchFile(const char* name) {
    static const test::TempFolder folder("kor_bench_macros");
    return folder / name;
}

// The goal: one save and one load of 12 full macros in under 5 ms. changed = how many of the
// 12 records differ from what the file holds at each save (12: every key is rewritten; 1: the
// repeat-count edit of the macro page; 0: nothing to write).
void BM_SaveAndLoadUserMacros(benchmark::State& state) {
    const auto changed = static_cast<std::size_t>(state.range(0));
    PosixIniFiles ini;
    NullSink sink;
    MacroTable table;
    MacroTable loaded;
    fillFull(table);
    const fs::path f = benchFile("save_load.dat");
    saveUserMacros(f, table, ini);
    std::uint16_t round = 0;
    for (auto _ : state) {
        ++round;
        table.edit([&](UserMacros& m) {
            for (std::size_t i = 0; i < changed; ++i) m.records[i].repeatCount = round;
        });
        saveUserMacros(f, table, ini);
        loadUserMacros(f, loaded, ini, sink);
    }
    benchmark::DoNotOptimize(loaded.count());
}
BENCHMARK(BM_SaveAndLoadUserMacros)
    ->ArgName("changed")
    ->Arg(12)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SaveUserMacros(benchmark::State& state) {
    PosixIniFiles ini;
    MacroTable table;
    fillFull(table);
    const fs::path f = benchFile("save.dat");
    std::uint16_t round = 0;
    for (auto _ : state) {
        ++round;
        table.edit([&](UserMacros& m) {
            for (auto& r : m.records) r.repeatCount = round;
        });
        saveUserMacros(f, table, ini);
    }
}
// Every key rewritten.
BENCHMARK(BM_SaveUserMacros)->Unit(benchmark::kMillisecond)->UseRealTime();

// Load with the parsed file cached, and with a fresh engine (parse included) each time.
void BM_LoadUserMacros(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    PosixIniFiles ini;
    NullSink sink;
    MacroTable table;
    fillFull(table);
    const fs::path f = benchFile("load.dat");
    saveUserMacros(f, table, ini);
    MacroTable loaded;
    for (auto _ : state) {
        if (cold) {
            PosixIniFiles fresh;
            loadUserMacros(f, loaded, fresh, sink);
        } else {
            loadUserMacros(f, loaded, ini, sink);
        }
    }
}
BENCHMARK(BM_LoadUserMacros)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The text conversions alone, for 12 records.
void BM_FormatTwelveValues(benchmark::State& state) {
    const MacroRecord r = fullRecord(0);
    for (auto _ : state) {
        for (int i = 0; i < 12; ++i) benchmark::DoNotOptimize(formatMacroValue(r));
    }
}
BENCHMARK(BM_FormatTwelveValues)->Unit(benchmark::kMicrosecond);

void BM_ParseTwelveValues(benchmark::State& state) {
    const std::string v = formatMacroValue(fullRecord(0));
    for (auto _ : state) {
        for (int i = 0; i < 12; ++i) benchmark::DoNotOptimize(parseMacroValue(v));
    }
}
BENCHMARK(BM_ParseTwelveValues)->Unit(benchmark::kMicrosecond);

}  // namespace
