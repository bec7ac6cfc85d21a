// The two roads on the virtual mouse in real time: a macro button's press to the first report
// of its macro, the timing of a long macro, the cost of the idle workers, and one apply.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "config/ConfigFile.h"
#include "config/FileSets.h"
#include "config/SettingsRules.h"
#include "macro/DriverState.h"
#include "macro/MacroFiles.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"
#include "platform/linux/PosixFiles.h"

namespace {

using namespace kor;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr std::size_t MACRO_BUTTON = 3;     // bound to user macro 0 (one key)
constexpr std::size_t LONG_BUTTON = 4;      // bound to user macro 1 (200 events)
constexpr std::size_t CONSUMER_BUTTON = 2;  // bound to a consumer key
constexpr std::size_t LONG_EVENTS = 200;
// Delays of the long macro, in turn: below, at and above the 15 ms minimum.
constexpr std::array<std::uint16_t, 7> LONG_DELAYS = {0, 5, 14, 15, 16, 20, 33};

struct NullSink : MessageSink {
    void showMessage(std::string_view) override {}
};
struct NoLauncher : Launcher {
    void launchCalculator() override {}
    void launchCommandPrompt() override {}
    void openUrl(const std::string&) override {}
};

MacroRecord oneKeyMacro() {
    MacroRecord r;
    r.setName(u"one key");
    r.eventCount = 1;
    r.events[0] = {4, EVENT_DOWN};
    return r;
}

MacroRecord longMacro() {
    MacroRecord r;
    r.setName(u"long");
    r.eventCount = LONG_EVENTS;
    for (std::size_t k = 0; k < LONG_EVENTS; ++k) {
        r.events[k] = {static_cast<std::uint8_t>(4 + k / 2 % 20),
                       static_cast<std::uint8_t>(k % 2 == 0 ? EVENT_DOWN : EVENT_UP)};
        r.setDelay(k, LONG_DELAYS[k % LONG_DELAYS.size()]);
    }
    return r;
}

// A program folder: config.ini (profile 1, English) and the user macros.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "kor_bench_roads_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
        PosixIniFiles ini;
        SettingsModel model;
        putResetDefaults(model.settings);
        model.settings.K[MACRO_BUTTON] = 41;
        model.settings.K[LONG_BUTTON] = 42;
        model.settings.K[CONSUMER_BUTTON] = 24;
        ConfigFile config(ini, model, path);
        config.saveProfile(config.configPath(), 1);
        ini.set(config.configPath(), INIT_SECTION, CUR_CONFIG_KEY, "1");
        ini.set(config.configPath(), INIT_SECTION, VER_SEL_KEY, "1");
        MacroTable table;
        table.edit([](UserMacros& m) {
            m.records[0] = oneKeyMacro();
            m.records[1] = longMacro();
            m.count = 2;
        });
        saveUserMacros(userMacroFileOf(path, 1), table, ini);
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// When each feature report went out (taken first thing, under the channel's lock).
class SendTimes {
  public:
    void add() {
        const Steady::time_point now = Steady::now();
        std::lock_guard lock(mutex_);
        times_.push_back(now);
        changed_.notify_all();
    }
    // Waits until n reports went out since the last clear.
    void waitFor(std::size_t n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return times_.size() >= n; });
    }
    std::vector<Steady::time_point> take() {
        std::lock_guard lock(mutex_);
        std::vector<Steady::time_point> out;
        out.swap(times_);
        return out;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Steady::time_point> times_;
};

// The program's core with its two workers on the virtual mouse, started up, real clock.
struct Rig {
    Rig() : bus(clock) {
        state = std::make_unique<DriverState>(
            folder.path, DriverPorts{bus, desktop, launcher, clock, messages, files});
        state->channel.setObserver([this](std::span<const std::uint8_t>) { sent.add(); });
        state->startWorkers();
        state->loadConfiguration();
        if (!state->findMouse()) throw std::runtime_error("no virtual mouse");
        state->apply();
        bus.waitForBlockedReads(1);
        sent.take();
    }
    ~Rig() { state.reset(); }

    BenchFolder folder;
    SystemClock clock;
    EmulatedHidBus bus;
    MemoryDesktopSettings desktop;
    NoLauncher launcher;
    NullSink messages;
    PosixFiles files;
    SendTimes sent;
    std::unique_ptr<DriverState> state;
};

double micros(Steady::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// p-th percentile (0 ... 100) of the values, nearest rank.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size()) + 0.5);
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

void setPercentiles(benchmark::State& state, const std::vector<double>& us, const char* what) {
    state.counters[std::string(what) + "_p50_us"] = percentile(us, 50);
    state.counters[std::string(what) + "_p99_us"] = percentile(us, 99);
    state.counters[std::string(what) + "_max_us"] = percentile(us, 100);
}

// (a) Input report in -> first feature report out. Goal: p99 below 500 us. Each press of the
// macro button plays a one-key macro (15 ms, then the 20 ms release), so presses are 35 ms
// apart; the consumer button's presses are served at once.
void BM_TriggerLatency(benchmark::State& state) {
    const std::size_t button = static_cast<std::size_t>(state.range(0));
    const std::size_t reportsPerPress = button == MACRO_BUTTON ? 3 : 1;
    Rig rig;
    std::vector<double> latencies;
    for (auto _ : state) {
        rig.state->flags.waitUntilIdle();
        const Steady::time_point in = Steady::now();
        rig.bus.q5().press(button);
        rig.sent.waitFor(1);
        const Steady::time_point out = rig.sent.take().front();
        rig.bus.q5().release(button);
        rig.sent.waitFor(reportsPerPress - 1);
        rig.sent.take();
        latencies.push_back(micros(out - in));
        state.SetIterationTime(std::chrono::duration<double>(out - in).count());
    }
    setPercentiles(state, latencies, "latency");
}
BENCHMARK(BM_TriggerLatency)
    ->ArgName("button")
    ->Arg(MACRO_BUTTON)
    ->Arg(CONSUMER_BUTTON)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// (b) Each report of a 200-event macro against its schedule: the previous report plus the
// event's delay (at least 15 ms), and 10 ms between the two reports of the final release.
// Goal: p99 of the error below 500 us. One iteration is one play of the macro (about 3.7 s).
void BM_MacroTiming(benchmark::State& state) {
    Rig rig;
    const MacroRecord macro = longMacro();
    std::vector<double> errors;
    for (auto _ : state) {
        rig.state->flags.waitUntilIdle();
        rig.bus.q5().press(LONG_BUTTON);
        rig.bus.q5().release(LONG_BUTTON);
        rig.sent.waitFor(LONG_EVENTS + 2);
        const std::vector<Steady::time_point> t = rig.sent.take();
        for (std::size_t k = 1; k < t.size(); ++k) {
            std::chrono::milliseconds wait(10);
            if (k <= LONG_EVENTS) {
                const int delay = std::max<int>(macro.delay(k - 1), MIN_EVENT_DELAY_MS);
                wait = std::chrono::milliseconds(delay + (k == LONG_EVENTS ? 10 : 0));
            }
            errors.push_back(micros(t[k] - (t[k - 1] + wait)));
        }
    }
    std::vector<double> magnitude(errors.size());
    std::transform(errors.begin(), errors.end(), magnitude.begin(),
                   [](double e) { return std::abs(e); });
    setPercentiles(state, magnitude, "error");
    state.counters["late_p50_us"] = percentile(errors, 50);
}
BENCHMARK(BM_MacroTiming)->Iterations(2)->Unit(benchmark::kMillisecond);

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// (c) CPU time of the whole program (its workers waiting for the mouse) over 10 s without
// input, while this thread sleeps. Goal: below 0.5 % of one core.
void BM_IdleCost(benchmark::State& state) {
    Rig rig;
    constexpr double SECONDS = 10;
    double percent = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(SECONDS));
        percent = (processCpuSeconds() - before) / SECONDS * 100;
    }
    state.counters["cpu_percent_of_a_core"] = percent;
}
BENCHMARK(BM_IdleCost)->Iterations(1)->Unit(benchmark::kSecond);

// (d) ApplySettings against the virtual mouse, with CurConfig and its two profile saves.
// changed: 0 nothing changed since the last apply, 1 one setting (a DPI level click), 23
// every setting. Goal: below 2 ms.
void BM_ApplySettings(benchmark::State& state) {
    const auto changed = state.range(0);
    BenchFolder folder;
    SystemClock clock;
    EmulatedHidBus bus(clock);
    MemoryDesktopSettings desktop;
    NoLauncher launcher;
    NullSink messages;
    PosixFiles files;
    DriverState core(folder.path, DriverPorts{bus, desktop, launcher, clock, messages, files});
    core.loadConfiguration();
    core.findMouse();
    core.apply();
    MouseSettings& s = core.model.settings;
    int round = 0;
    for (auto _ : state) {
        ++round;
        if (changed >= 1) s.DPI_LEVEL = round % 2;
        if (changed >= 23) {
            for (std::size_t i = 0; i < s.K.size(); ++i) s.K[i] = 1 + (round + int(i)) % 2;
            s.WHEEL_STATUS = round % 2;
            s.MACRO_MODE2 = round % 2;
            for (std::size_t j = 0; j < 4; ++j) {
                s.DPI_SET[j] = static_cast<std::uint8_t>(j + round % 2);
                s.DPI_SET_EN[j] = static_cast<std::uint8_t>(round % 2);
            }
            s.LED_STATUS = static_cast<std::uint8_t>(round % 2);
            s.DPI_SPEED = static_cast<std::uint8_t>(round % 2);
            s.WHEEL_SPEED = static_cast<std::uint8_t>(round % 2);
            s.USB_SPEED = static_cast<std::uint8_t>(round % 2);
            s.FIRE_TIME = round % 2 * 8;
        }
        core.apply();
    }
}
BENCHMARK(BM_ApplySettings)
    ->ArgName("changed")
    ->Arg(0)
    ->Arg(1)
    ->Arg(23)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
