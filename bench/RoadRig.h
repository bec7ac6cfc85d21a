// The program's core with its two workers on the virtual mouse in real time, and the two roads
// measured on it: a press to the first report it causes, and the timing of a long macro.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/FileSets.h"
#include "config/SettingsRules.h"
#include "core/DriverState.h"
#include "macro/MacroFiles.h"
#include "platform/WorkerPriority.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"
#include "platform/linux/PosixFiles.h"
#include "support/Macros.h"
#include "support/TempFolder.h"

namespace kor::bench {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

inline constexpr std::size_t MACRO_BUTTON = 3;     // bound to user macro 0 (one key)
inline constexpr std::size_t LONG_BUTTON = 4;      // bound to user macro 1 (200 events)
inline constexpr std::size_t CONSUMER_BUTTON = 2;  // bound to a consumer key
inline constexpr std::size_t LONG_EVENTS = 200;
// Delays of the long macro, in turn: below, at and above the 15 ms minimum.
inline constexpr std::array<std::uint16_t, 7> LONG_DELAYS = {0, 5, 14, 15, 16, 20, 33};

struct NullSink : MessageSink {
    void showMessage(std::string_view) override {}
};
struct NoLauncher : Launcher {
    void launchCalculator() override {}
    void launchCommandPrompt() override {}
    void openUrl(const std::string&) override {}
};

inline MacroRecord oneKeyMacro() {
    MacroRecord r;
    r.setName(u"one key");
    r.eventCount = 1;
    r.events[0] = {4, EVENT_DOWN};
    return r;
}

inline MacroRecord longMacro() {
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
    BenchFolder() : dir("kor_bench_roads"), path(dir.path()) {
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
        test::writeMacroFile(userMacroFileOf(path, 1), {oneKeyMacro(), longMacro()}, ini);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    test::TempFolder dir;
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

// The program's core with its two workers on the virtual mouse, started up, real clock. The
// workers are raised by `priority` when given.
struct Rig {
    explicit Rig(WorkerPriority* priority = nullptr) : bus(clock) {
        state = std::make_unique<DriverState>(
            folder.path, DriverPorts{bus, desktop, launcher, clock, messages, files, priority});
        state->channel.setObserver([this](std::span<const std::uint8_t>) { sent.add(); });
        state->startWorkers();
        state->loadConfiguration();
        if (!state->findMouse()) throw std::runtime_error("no virtual mouse");
        state->apply();
        bus.waitForBlockedReads(1);
        sent.take();
    }
    ~Rig() { state.reset(); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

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

inline double micros(Steady::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// p-th percentile (0 ... 100) of the values, nearest rank.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size()) + 0.5);
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// One press of `button` on the idle core: the time from the input report going in to the first
// feature report coming out, in microseconds. Waits for the rest of the press's reports (the
// macro button's one-key macro: 15 ms, then the 20 ms release) before it returns.
inline double pressLatency(Rig& rig, std::size_t button) {
    const std::size_t reportsPerPress = button == MACRO_BUTTON ? 3 : 1;
    rig.state->flags.waitUntilIdle();
    const Steady::time_point in = Steady::now();
    rig.bus.q5().press(button);
    rig.sent.waitFor(1);
    rig.bus.q5().release(button);
    // Counted from the press, not from the first report: when this thread is held up, the
    // later reports may already be in when it wakes.
    rig.sent.waitFor(reportsPerPress);
    return micros(rig.sent.take().front() - in);
}

// One play of the long macro: each report against its schedule, in microseconds (positive:
// late). The schedule is the previous report plus the event's delay (at least 15 ms), and
// 10 ms between the two reports of the final release. About 3.7 s.
inline std::vector<double> longMacroErrors(Rig& rig) {
    static const MacroRecord macro = longMacro();
    rig.state->flags.waitUntilIdle();
    rig.bus.q5().press(LONG_BUTTON);
    rig.bus.q5().release(LONG_BUTTON);
    rig.sent.waitFor(LONG_EVENTS + 2);
    const std::vector<Steady::time_point> t = rig.sent.take();
    std::vector<double> errors;
    for (std::size_t k = 1; k < t.size(); ++k) {
        std::chrono::milliseconds wait(10);
        if (k <= LONG_EVENTS) {
            const int delay = std::max<int>(macro.delay(k - 1), MIN_EVENT_DELAY_MS);
            wait = std::chrono::milliseconds(delay + (k == LONG_EVENTS ? 10 : 0));
        }
        errors.push_back(micros(t[k] - (t[k - 1] + wait)));
    }
    return errors;
}

}  // namespace kor::bench
