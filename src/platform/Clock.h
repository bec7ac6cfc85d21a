#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace kor {

using Duration = std::chrono::nanoseconds;

// UTC time of day, as the macro recorder measures delays between keystrokes.
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Monotonic time, sleeping and the UTC time of day. The program uses SystemClock; tests use
// VirtualClock so that delays and polls cost no real time.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time since an arbitrary start.
    virtual Duration now() const = 0;
    // Sleeps for d. Returns false when stop was requested before the time had passed (the
    // sleep then ends early).
    virtual bool sleepFor(Duration d, std::stop_token stop = {}) = 0;
    virtual TimeOfDay utcTimeOfDay() const = 0;
};

class SystemClock final : public Clock {
public:
    Duration now() const override;
    bool sleepFor(Duration d, std::stop_token stop = {}) override;
    TimeOfDay utcTimeOfDay() const override;
};

// Virtual time for tests. In automatic mode (the default) a sleep advances the time at once
// and returns. In manual mode sleepers block until advance() moves the time past their
// deadline or their stop token fires; waitForSleepers() lets a test wait until the threads it
// drives are all asleep, so a test can step several threads deterministically.
class VirtualClock final : public Clock {
public:
    enum class Mode { Automatic, Manual };
    explicit VirtualClock(Mode mode = Mode::Automatic, Duration start = Duration::zero());

    Duration now() const override;
    bool sleepFor(Duration d, std::stop_token stop = {}) override;
    TimeOfDay utcTimeOfDay() const override;

    void advance(Duration d);
    void setTimeOfDayOrigin(TimeOfDay t);  // time of day at virtual time zero
    // Manual mode: blocks (in real time) until at least n threads sleep on this clock.
    void waitForSleepers(int n);
    int sleepers() const;

private:
    Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    Duration now_;
    TimeOfDay origin_{};
    int sleepers_ = 0;
};

}  // namespace kor
