// saveProfile followed by loadProfile on a real config.ini in the temporary folder (TMPDIR),
// the work of an apply or a profile switch. Every changed key is one atomic, flushed rewrite of
// the file, so the figures depend on how many keys change and on the disk's flush time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "config/ConfigFile.h"
#include "config/SettingsRules.h"
#include "platform/linux/PosixFiles.h"
#include "support/TempFolder.h"

namespace kor {
namespace {

namespace fs = std::filesystem;

using Folder = test::TempFolder;

// A config.ini as the program leaves it: Init, profiles 1 ... 6 and the factory sections.
void seed(ConfigFile& cfg, SettingsModel& model, IniFiles& ini) {
    putResetDefaults(model.settings);
    ini.set(cfg.configPath(), "Init", "CurConfig", "1");
    ini.set(cfg.configPath(), "Init", "VER_SEL", "1");
    for (int n = 1; n <= APPLIED_PROFILE; ++n) cfg.saveProfile(cfg.configPath(), n);
}

// Every one of the 23 values differs between variant 0 and variant 1.
void setVariant(MouseSettings& s, int variant) {
    putResetDefaults(s);
    if (variant == 0) return;
    for (auto& k : s.K) k = k + 20;
    s.DPI_LEVEL = 1;
    s.WHEEL_STATUS = 1;
    s.MACRO_MODE2 = 1;
    for (auto& v : s.DPI_SET) v = static_cast<std::uint8_t>(v + 1);
    for (auto& v : s.DPI_SET_EN) v = 0;
    s.LED_STATUS = 2;
    s.DPI_SPEED = 9;
    s.WHEEL_SPEED = 7;
    s.USB_SPEED = 1;
    s.FIRE_TIME = 123;
}

// changedKeys: 0 (saving what the file already holds), 1 (FIRE_TIME only) or 23 (all).
void BM_SaveThenLoadProfile(benchmark::State& state) {
    const auto changedKeys = state.range(0);
    Folder folder;
    PosixIniFiles ini;
    SettingsModel model;
    ConfigFile cfg(ini, model, folder.path());
    seed(cfg, model, ini);
    int round = 0;
    for (auto _ : state) {
        ++round;
        if (changedKeys == 1) {
            model.settings.FIRE_TIME = 50 + round % 2;
        } else if (changedKeys == PROFILE_KEY_COUNT) {
            setVariant(model.settings, round % 2);
        }
        cfg.saveProfile(cfg.configPath(), 3);
        cfg.loadProfile(cfg.configPath(), 3, false);
        benchmark::DoNotOptimize(model.settings.FIRE_TIME.load());
    }
}
BENCHMARK(BM_SaveThenLoadProfile)
    ->Arg(0)
    ->Arg(1)
    ->Arg(PROFILE_KEY_COUNT)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoadProfile(benchmark::State& state) {
    Folder folder;
    PosixIniFiles ini;
    SettingsModel model;
    ConfigFile cfg(ini, model, folder.path());
    seed(cfg, model, ini);
    for (auto _ : state) {
        cfg.loadProfile(cfg.configPath(), 3, false);
        benchmark::DoNotOptimize(model.settings.FIRE_TIME.load());
    }
}
BENCHMARK(BM_LoadProfile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kor
