// korctl play of the largest macro a file can hold: 255 events of 65535 ms, 65535 passes (16.8
// million reports, about 34 years of virtual time). Reports the wall time of the run and the
// peak resident memory of the process, which must stay far below 100 MB: the virtual mouse
// keeps no log and the timeline is printed as it goes.
//
// The data folder is left in TMPDIR/kor_bench_play, so the run can be measured on its own:
//   /usr/bin/time -v build/out/korctl play 0 --emulate --folder $TMPDIR/kor_bench_play >/dev/null
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>

#include "config/ConfigFile.h"
#include "config/FileSets.h"
#include "config/SettingsRules.h"
#include "korctl/Korctl.h"
#include "macro/KeyNames.h"
#include "macro/MacroFiles.h"
#include "platform/Ini.h"
#include "platform/linux/PosixFiles.h"
#include "support/Macros.h"
#include "support/TempFolder.h"

namespace {

using namespace kor;
namespace fs = std::filesystem;

// Counts the lines written and keeps nothing.
class LineCounter : public std::streambuf {
  public:
    std::size_t lines = 0;

  protected:
    int_type overflow(int_type c) override {
        if (c == '\n') ++lines;
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) lines += s[i] == '\n';
        return n;
    }
};

MacroRecord largestMacro() {
    MacroRecord r;
    r.setName(u"largest");
    r.repeatEnabled = 1;
    r.repeatCount = 65535;
    r.eventCount = MACRO_EVENT_SLOTS;
    for (std::size_t k = 0; k < MACRO_EVENT_SLOTS; ++k) {
        r.events[k] = {static_cast<std::uint8_t>(4 + (k / 2) % 26),
                       static_cast<std::uint8_t>(k % 2 ? EVENT_UP : EVENT_DOWN)};
        r.setDelay(k, 65535);
    }
    return r;
}

// A data folder holding profile 1 (English) and the largest macro as user macro 0.
fs::path writeFolder() {
    static const test::TempFolder folder("kor_bench_play");
    const fs::path& dir = folder.path();
    PosixIniFiles ini;
    SettingsModel model;
    putResetDefaults(model.settings);
    ConfigFile config(ini, model, dir);
    config.saveProfile(config.configPath(), 1);
    ini.set(config.configPath(), INIT_SECTION, CUR_CONFIG_KEY, "1");
    ini.set(config.configPath(), INIT_SECTION, VER_SEL_KEY, "1");
    test::writeMacroFile(userMacroFileOf(dir, 1), {largestMacro()}, ini);
    test::writeMacroFile(builtInMacroFileOf(dir), {}, ini);  // none, but present
    return dir;
}

void BM_PlayLargestMacro(benchmark::State& state) {
    const fs::path dir = writeFolder();
    std::size_t lines = 0;
    for (auto _ : state) {
        LineCounter counter;
        std::ostream out(&counter);
        std::ostream err(&counter);
        const int status =
            korctl::run({"play", "0", "--emulate", "--folder", dir.string()}, dir, out, err);
        if (status != korctl::EXIT_OK) state.SkipWithError("korctl play failed");
        lines = counter.lines;
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["timeline_lines"] = static_cast<double>(lines);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_PlayLargestMacro)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
