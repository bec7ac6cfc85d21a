// The two roads while other threads keep both cores busy, with the workers at normal priority
// and raised as far as this session allows: a press to its first report, and the timing of a
// long macro. Goals under two busy threads, with the raise: p99 below 300 us and max below 2 ms
// for both. The label says which raise the workers got.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RoadRig.h"
#include "platform/linux/LinuxWorkerPriority.h"

namespace {

using namespace kor;
using namespace kor::bench;

constexpr int BUSY_THREADS = 2;
constexpr int WAKE_UPS = 5000;

// Threads that spin at normal priority as long as they live.
class BusyThreads {
  public:
    explicit BusyThreads(int count) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this] {
                std::uint64_t x = 1;
                while (!stop_.load(std::memory_order_relaxed)) {
                    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
                    benchmark::DoNotOptimize(x);
                }
            });
        }
    }
    ~BusyThreads() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Passes the raise on and remembers what each worker got.
class RecordedPriority final : public WorkerPriority {
  public:
    explicit RecordedPriority(WorkerPriority& inner) : inner_(inner) {}
    WorkerRaise raiseCurrentThread() override {
        const WorkerRaise r = inner_.raiseCurrentThread();
        std::lock_guard lock(mutex_);
        raised_.push_back(r);
        return r;
    }
    WorkerRaise expectedRaise() override { return inner_.expectedRaise(); }
    std::string summary() {
        std::lock_guard lock(mutex_);
        std::string text;
        for (const WorkerRaise& r : raised_) text += (text.empty() ? "" : ", ") + describe(r);
        return text;
    }

  private:
    WorkerPriority& inner_;
    std::mutex mutex_;
    std::vector<WorkerRaise> raised_;
};

// The core under load, its workers raised or not. The benchmark's own thread stands in for the
// mouse and the kernel, which no busy thread delays: it is raised in both runs where allowed,
// so that only the workers' priority differs between them.
struct LoadedRig {
    explicit LoadedRig(bool raise)
        : mouseSide(system.raiseCurrentThread()),
          recorded(system),
          rig(raise ? &recorded : nullptr),
          busy(BUSY_THREADS) {}

    std::string label(bool raise) {
        return "workers: " + (raise ? recorded.summary() : std::string("normal priority")) +
               "; mouse side: " + describe(mouseSide);
    }

    LinuxWorkerPriority system;
    WorkerRaise mouseSide;
    RecordedPriority recorded;
    Rig rig;
    BusyThreads busy;
};

void setPercentiles(benchmark::State& state, const std::vector<double>& us) {
    state.counters["p50_us"] = percentile(us, 50);
    state.counters["p99_us"] = percentile(us, 99);
    state.counters["max_us"] = percentile(us, 100);
    // How often the 2 ms goal was missed; BM_WakeUpUnderLoad counts how often the machine
    // itself stalls a thread that long.
    state.counters["over_2ms"] =
        static_cast<double>(std::count_if(us.begin(), us.end(), [](double v) { return v > 2000; }));
}

// Input report in -> first feature report out, for the macro button (a one-key macro, presses
// 35 ms apart) and the consumer button.
void BM_TriggerUnderLoad(benchmark::State& state) {
    const bool raise = state.range(0) != 0;
    const auto button = static_cast<std::size_t>(state.range(1));
    LoadedRig loaded(raise);
    std::vector<double> latencies;
    for (auto _ : state) {
        const double us = pressLatency(loaded.rig, button);
        latencies.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    setPercentiles(state, latencies);
    state.SetLabel(loaded.label(raise));
}
BENCHMARK(BM_TriggerUnderLoad)
    ->ArgNames({"raise", "button"})
    ->ArgsProduct({{0, 1}, {static_cast<long>(MACRO_BUTTON), static_cast<long>(CONSUMER_BUTTON)}})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Each report of a 200-event macro against its schedule (magnitude of the error); three plays,
// about 3.7 s each.
void BM_MacroTimingUnderLoad(benchmark::State& state) {
    const bool raise = state.range(0) != 0;
    LoadedRig loaded(raise);
    std::vector<double> errors;
    for (auto _ : state) {
        for (const double e : longMacroErrors(loaded.rig)) errors.push_back(std::abs(e));
    }
    setPercentiles(state, errors);
    state.SetLabel(loaded.label(raise));
}
BENCHMARK(BM_MacroTimingUnderLoad)
    ->ArgName("raise")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The machine's own limit: a bare thread that sleeps 1 ms at a time, at normal priority or
// raised, under the same load; how late each wake-up comes. No worker can do better.
void BM_WakeUpUnderLoad(benchmark::State& state) {
    using namespace std::chrono_literals;
    const bool raise = state.range(0) != 0;
    LinuxWorkerPriority system;
    const WorkerRaise mouseSide = system.raiseCurrentThread();
    BusyThreads busy(BUSY_THREADS);
    std::vector<double> lateness;
    WorkerRaise got;
    for (auto _ : state) {
        std::thread([&] {
            if (raise) got = system.raiseCurrentThread();
            Steady::time_point next = Steady::now();
            for (int i = 0; i < WAKE_UPS; ++i) {
                next += 1ms;
                std::this_thread::sleep_until(next);
                const Steady::time_point woke = Steady::now();
                lateness.push_back(micros(woke - next));
                next = std::max(next, woke);
            }
        }).join();
    }
    setPercentiles(state, lateness);
    state.SetLabel("thread: " + (raise ? describe(got) : std::string("normal priority")) +
                   "; mouse side: " + describe(mouseSide));
}
BENCHMARK(BM_WakeUpUnderLoad)
    ->ArgName("raise")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
