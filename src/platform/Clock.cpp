#include "platform/Clock.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace kor {

namespace {

constexpr std::int64_t MS_PER_DAY = 24LL * 60 * 60 * 1000;

TimeOfDay timeOfDayFromMs(std::int64_t msOfDay) {
    msOfDay %= MS_PER_DAY;
    if (msOfDay < 0) msOfDay += MS_PER_DAY;
    TimeOfDay t;
    t.millisecond = static_cast<int>(msOfDay % 1000);
    t.second = static_cast<int>(msOfDay / 1000 % 60);
    t.minute = static_cast<int>(msOfDay / 60000 % 60);
    t.hour = static_cast<int>(msOfDay / 3600000);
    return t;
}

std::int64_t msOf(const TimeOfDay& t) {
    return ((std::int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

std::int64_t floorMs(Duration d) {
    return std::chrono::floor<std::chrono::milliseconds>(d).count();
}

// The kernel wakes a sleeper a few hundred microseconds late; macro delays and the pauses
// between release reports must not be. Sleeps of at least PRECISE_SLEEP wake up SPIN_MARGIN
// early and yield until the deadline; shorter ones (polls) simply sleep.
constexpr Duration PRECISE_SLEEP = std::chrono::milliseconds(5);
constexpr Duration SPIN_MARGIN = std::chrono::microseconds(500);

}  // namespace

Duration SystemClock::now() const {
    return std::chrono::duration_cast<Duration>(
        std::chrono::steady_clock::now().time_since_epoch());
}

bool SystemClock::sleepFor(Duration d, std::stop_token stop) {
    using Steady = std::chrono::steady_clock;
    if (stop.stop_requested()) return false;
    if (d <= Duration::zero()) return true;
    const Steady::time_point deadline = Steady::now() + d;
    const Steady::time_point wake = d >= PRECISE_SLEEP ? deadline - SPIN_MARGIN : deadline;
    if (!stop.stop_possible()) {
        std::this_thread::sleep_until(wake);
    } else {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        // Nothing else notifies cv: the wait ends at the wake time or when stop is requested.
        cv.wait_until(lock, stop, wake, [] { return false; });
    }
    while (Steady::now() < deadline && !stop.stop_requested()) std::this_thread::yield();
    return !stop.stop_requested();
}

TimeOfDay SystemClock::utcTimeOfDay() const {
    // System clock time is UTC without leap seconds, so the day is exactly 86400 s.
    return timeOfDayFromMs(floorMs(std::chrono::system_clock::now().time_since_epoch()));
}

VirtualClock::VirtualClock(Mode mode, Duration start) : mode_(mode), now_(start) {}

Duration VirtualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool VirtualClock::sleepFor(Duration d, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    if (stop.stop_requested()) return false;
    if (d < Duration::zero()) d = Duration::zero();
    if (mode_ == Mode::Automatic) {
        now_ += d;
        changed_.notify_all();
        return true;
    }
    const Duration deadline = now_ + d;
    ++sleepers_;
    changed_.notify_all();
    const bool reached = changed_.wait(lock, stop, [&] { return now_ >= deadline; });
    --sleepers_;
    changed_.notify_all();
    return reached;
}

TimeOfDay VirtualClock::utcTimeOfDay() const {
    std::lock_guard lock(mutex_);
    return timeOfDayFromMs(msOf(origin_) + floorMs(now_));
}

void VirtualClock::advance(Duration d) {
    std::lock_guard lock(mutex_);
    now_ += d;
    changed_.notify_all();
}

void VirtualClock::setTimeOfDayOrigin(TimeOfDay t) {
    std::lock_guard lock(mutex_);
    origin_ = t;
}

void VirtualClock::waitForSleepers(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return sleepers_ >= n; });
}

int VirtualClock::sleepers() const {
    std::lock_guard lock(mutex_);
    return sleepers_;
}

}  // namespace kor
