// Recording and playing back a macro in real time.
//
// 1. kor-demo on an X display (a virtual one when $DISPLAY is unset: the program starts itself
//    again under xvfb-run) records a macro from keys sent through XTest at known times, with
//    gaps of 20 ... 500 ms: each recorded delay against the real gap between the two keys.
// 2. The recorded macro, bound to a button of the virtual mouse and played by the program's core
//    in real time (bench/RoadRig.h): each gap between two keys the host receives against the
//    recorded delay.
//
//   bench_ui_recording [EVENTS]   EVENTS key presses and releases (default 120, at least 102)
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "../RoadRig.h"
#include "XInput.h"
#include "config/SkinItems.h"
#include "macro/MacroRecorder.h"
#include "platform/linux/LinuxWorkerPriority.h"
#include "support/DemoUnderX.h"

namespace {

using namespace kor;
using Steady = std::chrono::steady_clock;

constexpr int MIN_GAP_MS = 20;
constexpr int MAX_GAP_MS = 500;
constexpr std::uint16_t RECORDED_MACRO = 0;  // the bench folder binds MACRO_BUTTON to it

struct Stats {
    double p50 = 0;
    double p95 = 0;
    double p99 = 0;
    double max = 0;
    double mean = 0;  // signed
};

// The largest errors by size, with their gap index.
std::string worstOf(const std::vector<double>& errors, int count, const char* unit) {
    std::vector<std::size_t> order(errors.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::fabs(errors[a]) > std::fabs(errors[b]);
    });
    std::string text;
    for (std::size_t i = 0; i < order.size() && i < static_cast<std::size_t>(count); ++i) {
        char one[64];
        std::snprintf(one, sizeof one, "%s#%zu %+.1f %s", i ? ", " : "", order[i], errors[order[i]],
                      unit);
        text += one;
    }
    return text;
}

Stats statsOf(const std::vector<double>& signedErrors) {
    std::vector<double> magnitude;
    double sum = 0;
    for (const double e : signedErrors) {
        magnitude.push_back(std::fabs(e));
        sum += e;
    }
    Stats s;
    s.p50 = bench::percentile(magnitude, 50);
    s.p95 = bench::percentile(magnitude, 95);
    s.p99 = bench::percentile(magnitude, 99);
    s.max = magnitude.empty() ? 0 : *std::max_element(magnitude.begin(), magnitude.end());
    s.mean = signedErrors.empty() ? 0 : sum / static_cast<double>(signedErrors.size());
    return s;
}

void sleepUntil(Steady::time_point t) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
    timespec at{};
    at.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
    at.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
}

int fail(const char* what) {
    std::fprintf(stderr, "bench_ui_recording: %s\n", what);
    return 1;
}

// Records `events` key events with random gaps; the recorded macro, or nothing on failure.
std::optional<MacroRecord> record(int events, std::vector<double>& errorsMs) {
    test::DemoUnderX demo;
    if (!demo.start()) return std::nullopt;
    bench::XInput x;
    if (!x.ready()) return std::nullopt;
    const int before = demo.macros().count;
    if (before >= 12) return std::nullopt;
    const auto click = [&x](std::pair<int, int> at) { x.click(at.first, at.second); };
    const auto tap = [&x](const std::string& keysym) {
        const unsigned code = x.keycodeOf(keysym);
        x.key(code, true);
        x.key(code, false);
    };

    // The macro page, a new macro named "bench".
    click(demo.mainItem(mainitem::PAGE_TAB_MACRO));
    click(demo.control(demo.layouts().macroNameEditRect));
    const unsigned ctrl = x.keycodeOf("Control_L");
    x.key(ctrl, true);
    tap("a");
    x.key(ctrl, false);
    for (const char* c : {"b", "e", "n", "c", "h"}) tap(c);
    click(demo.macroItem(advanceditem::ADD_MACRO));
    if (!demo.waitForMacros([&](const UserMacros& m) { return m.count == before + 1; }))
        return std::nullopt;

    // Record: letters pressed and released in turn, at planned times.
    click(demo.macroItem(advanceditem::RECORD));
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> gapOf(MIN_GAP_MS, MAX_GAP_MS);
    std::vector<unsigned> codes;
    for (char c = 'a'; c <= 'z'; ++c) codes.push_back(x.keycodeOf(std::string(1, c)));
    std::vector<Steady::time_point> sent;
    Steady::time_point at = Steady::now() + std::chrono::milliseconds(300);
    for (int k = 0; k < events; ++k) {
        sleepUntil(at);
        x.key(codes[static_cast<std::size_t>(k / 2) % codes.size()], k % 2 == 0);
        sent.push_back(Steady::now());
        at += std::chrono::milliseconds(gapOf(random));
    }
    x.sync();
    click(demo.macroItem(advanceditem::RECORD));
    const auto index = static_cast<std::size_t>(before);
    if (!demo.waitForMacros(
            [&](const UserMacros& m) { return m.records[index].eventCount >= events; }))
        return std::nullopt;
    const MacroRecord r = demo.macros().records[index];
    for (int k = 0; k + 1 < events; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const double gap = std::chrono::duration<double, std::milli>(sent[i + 1] - sent[i]).count();
        errorsMs.push_back(r.delay(i) - gap);
    }
    return r;
}

// Plays the macro once on the core in real time; the host's key gaps against the delays, in
// microseconds.
bool play(const MacroRecord& macro, std::vector<double>& errorsUs) {
    LinuxWorkerPriority priority;
    bench::Rig rig(&priority);
    rig.state->userMacros.edit([&](UserMacros& m) { m.records[RECORDED_MACRO] = macro; });
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<HostEvent> keys;
    rig.bus.q5().setHostListener([&](const HostEvent& e) {
        if (e.kind != HostEventKind::KeyDown && e.kind != HostEventKind::KeyUp) return;
        std::lock_guard lock(mutex);
        keys.push_back(e);
        changed.notify_all();
    });
    rig.bus.q5().press(bench::MACRO_BUTTON);
    rig.bus.q5().release(bench::MACRO_BUTTON);
    std::unique_lock lock(mutex);
    const auto expected = static_cast<std::size_t>(macro.eventCount);
    if (!changed.wait_for(lock, std::chrono::minutes(2), [&] { return keys.size() >= expected; }))
        return false;
    for (std::size_t k = 0; k + 1 < expected; ++k) {
        const int delay = std::max<int>(macro.delay(k), MIN_EVENT_DELAY_MS);
        const double gap =
            std::chrono::duration<double, std::micro>(keys[k + 1].time - keys[k].time).count();
        errorsUs.push_back(gap - delay * 1000.0);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        // A virtual X server of our own.
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                   const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1280x900x24")};
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("xvfb-run", args.data());
        return fail("no $DISPLAY and no xvfb-run");
    }
    int events = argc > 1 ? std::atoi(argv[1]) : 120;
    events = std::clamp(events, 102, kor::MacroRecorder::MAX_EVENTS);
    QCoreApplication app(argc, argv);

    std::vector<double> recordErrors;
    const std::optional<kor::MacroRecord> macro = record(events, recordErrors);
    if (!macro) return fail("kor-demo did not record the macro");
    const Stats r = statsOf(recordErrors);
    std::printf("recorded delay - real gap, %zu gaps of %d ... %d ms (X server %s):\n",
                recordErrors.size(), MIN_GAP_MS, MAX_GAP_MS, std::getenv("DISPLAY"));
    std::printf(
        "  |error| p50 %.2f ms  p95 %.2f ms  p99 %.2f ms  max %.2f ms  mean (signed) %+.2f ms\n",
        r.p50, r.p95, r.p99, r.max, r.mean);
    std::printf("  largest: %s\n", worstOf(recordErrors, 4, "ms").c_str());

    std::vector<double> playErrors;
    if (!play(*macro, playErrors)) return fail("the virtual mouse did not play the macro");
    const Stats p = statsOf(playErrors);
    std::printf("host key gap - recorded delay, %zu gaps, played on the virtual mouse:\n",
                playErrors.size());
    std::printf(
        "  |error| p50 %.0f us  p95 %.0f us  p99 %.0f us  max %.0f us  mean (signed) %+.0f us\n",
        p.p50, p.p95, p.p99, p.max, p.mean);
    std::printf("  largest: %s\n", worstOf(playErrors, 4, "us").c_str());
    return 0;
}
