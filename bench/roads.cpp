// The two roads on the virtual mouse in real time: a macro button's press to the first report
// of its macro, the timing of a long macro, the cost of the idle workers, and one apply.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "RoadRig.h"

namespace {

using namespace kor;
using namespace kor::bench;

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
    Rig rig;
    std::vector<double> latencies;
    for (auto _ : state) {
        const double us = pressLatency(rig, button);
        latencies.push_back(us);
        state.SetIterationTime(us / 1e6);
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
    std::vector<double> errors;
    for (auto _ : state) {
        const std::vector<double> play = longMacroErrors(rig);
        errors.insert(errors.end(), play.begin(), play.end());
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
