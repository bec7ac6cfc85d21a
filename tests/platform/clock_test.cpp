/*
 * Tests the two clocks. VirtualClock in automatic mode moves time forward by each sleep at once,
 * unless the stop token is set. In manual mode a sleeping thread blocks until advance brings time
 * to its deadline, and the tests call waitForSleepers before advancing so no sleep starts after
 * the advance. Time of day is the set origin plus the time elapsed, wrapping at midnight.
 * SystemClock must end a sleep when stop is requested and report UTC.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <stop_token>
#include <thread>

#include "platform/Clock.h"

namespace kor {
namespace {

using namespace std::chrono_literals;

TEST(VirtualClock, AutomaticSleepAdvancesAtOnceUnlessStopped) {
    // The clock starts at 5 ms rather than zero.
    VirtualClock clock(VirtualClock::Mode::Automatic, 5ms);
    EXPECT_EQ(clock.now(), 5ms);
    EXPECT_TRUE(clock.sleepFor(2ms));
    EXPECT_TRUE(clock.sleepFor(1h));
    // 5 ms start plus 2 ms plus 1 h.
    EXPECT_EQ(clock.now(), 1h + 7ms);

    std::stop_source stop;
    stop.request_stop();
    // A stopped token ends the sleep with false and time does not move.
    EXPECT_FALSE(clock.sleepFor(3ms, stop.get_token()));
    EXPECT_EQ(clock.now(), 1h + 7ms);
    clock.advance(3ms);
    EXPECT_EQ(clock.now(), 1h + 10ms);
}

TEST(VirtualClock, TimeOfDayIsOriginPlusNowWrappingAtMidnight) {
    VirtualClock clock;
    clock.setTimeOfDayOrigin({23, 59, 58, 500});
    // Times are cumulative, so each step advances by the difference from the last one.
    // 23:59:58.500 plus 1500 ms wraps to midnight, and three whole days plus 1 ms comes back to
    // the origin plus 1 ms.
    const std::pair<Duration, TimeOfDay> cases[] = {
        {0ms, {23, 59, 58, 500}},
        {1499ms, {23, 59, 59, 999}},
        {1500ms, {0, 0, 0, 0}},
        {1500ms + 1h + 2min + 3s + 4ms, {1, 2, 3, 4}},
        {24h * 3 + 1ms, {23, 59, 58, 501}},
    };
    Duration at = 0ms;
    for (const auto& [when, expected] : cases) {
        clock.advance(when - at);
        at = when;
        const TimeOfDay t = clock.utcTimeOfDay();
        EXPECT_EQ(
            (std::array{t.hour, t.minute, t.second, t.millisecond}),
            (std::array{expected.hour, expected.minute, expected.second, expected.millisecond}))
            << when.count();
    }
}

TEST(VirtualClock, ManualSleeperWakesOnlyWhenTimeReachesItsDeadline) {
    VirtualClock clock(VirtualClock::Mode::Manual);
    bool result = false;
    std::atomic<bool> done{false};
    std::jthread sleeper([&] {
        result = clock.sleepFor(10ms);
        done = true;
    });
    // Waits until the thread is asleep. Otherwise the advances could run first, and the sleep
    // would then wait 10 ms past them.
    clock.waitForSleepers(1);
    clock.advance(9ms);
    EXPECT_EQ(clock.sleepers(), 1);
    EXPECT_FALSE(done);
    clock.advance(1ms);
    sleeper.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(clock.sleepers(), 0);
    EXPECT_EQ(clock.now(), 10ms);
}

// Advancing to 3 ms passes only the 2 ms deadline, so only the short sleeper wakes. The long one
// waits until 5 ms.
TEST(VirtualClock, ManualSleepersStepInDeadlineOrder) {
    VirtualClock clock(VirtualClock::Mode::Manual);
    std::atomic<int> woke{0};
    std::jthread shortSleeper([&] {
        clock.sleepFor(2ms);
        woke |= 1;
    });
    std::jthread longSleeper([&] {
        clock.sleepFor(5ms);
        woke |= 2;
    });
    clock.waitForSleepers(2);
    clock.advance(3ms);
    shortSleeper.join();
    EXPECT_EQ(woke, 1);
    EXPECT_EQ(clock.sleepers(), 1);
    clock.advance(2ms);
    longSleeper.join();
    EXPECT_EQ(woke, 3);
}

TEST(VirtualClock, ManualSleepEndsEarlyOnStop) {
    VirtualClock clock(VirtualClock::Mode::Manual);
    bool result = true;
    // The stop ends the sleep with false and leaves the clock at 0.
    std::jthread sleeper([&](std::stop_token stop) { result = clock.sleepFor(1h, stop); });
    clock.waitForSleepers(1);
    sleeper.request_stop();
    sleeper.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(clock.now(), 0ms);
    EXPECT_EQ(clock.sleepers(), 0);
}

TEST(SystemClock, SleepEndsAtOnceWhenStopIsRequested) {
    SystemClock clock;
    std::stop_source already;
    already.request_stop();
    EXPECT_FALSE(clock.sleepFor(1h, already.get_token()));

    bool result = true;
    std::jthread sleeper([&](std::stop_token stop) { result = clock.sleepFor(1h, stop); });
    sleeper.request_stop();
    sleeper.join();
    EXPECT_FALSE(result);
    EXPECT_TRUE(clock.sleepFor(0ms));
}

TEST(SystemClock, TimeOfDayIsUtc) {
    SystemClock clock;
    const std::time_t before = std::time(nullptr);
    const TimeOfDay t = clock.utcTimeOfDay();
    std::tm utc{};
    gmtime_r(&before, &utc);
    const long expected = utc.tm_hour * 3600L + utc.tm_min * 60L + utc.tm_sec;
    const long got = t.hour * 3600L + t.minute * 60L + t.second;
    // Adding 86400 before the modulo keeps the difference positive, so a one-second tick between
    // the two readings, even across midnight, still passes.
    EXPECT_LE((got - expected + 86400) % 86400, 1);
    EXPECT_LT(t.millisecond, 1000);
    const Duration first = clock.now();
    EXPECT_LE(first, clock.now());
}

}  // namespace
}  // namespace kor
