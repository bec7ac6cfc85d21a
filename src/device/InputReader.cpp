#include "device/InputReader.h"

#include <algorithm>
#include <chrono>

namespace kor {

void PlaybackFlags::onButtonPress(std::uint8_t code, std::uint8_t state, bool mode2) {
    std::lock_guard lock(mutex_);
    if (macroPlaying_.load() == 0) {
        triggerCode_.store(code, std::memory_order_relaxed);
        triggerState_.store(state, std::memory_order_relaxed);
        served_ = false;
        // A new trigger starts without a stop request; none can be meant for it yet.
        macroStopRequest_.store(0, std::memory_order_relaxed);
        macroPlaying_.store(1, std::memory_order_release);
        pending_.notify_all();
    } else if (!mode2) {
        macroStopRequest_.store(1, std::memory_order_release);
    }
}

void PlaybackFlags::onButtonRelease(bool mode2) {
    std::lock_guard lock(mutex_);
    // Only a running macro can be stopped: a release while idle (a consumer key, a DPI button)
    // must not leave a request behind that would cut the next macro short after one pass.
    if (mode2 && macroPlaying_.load() != 0) macroStopRequest_.store(1, std::memory_order_release);
}

void PlaybackFlags::onOtherEvent() {
    std::lock_guard lock(mutex_);
    if (macroPlaying_.load() != 0) macroStopRequest_.store(1, std::memory_order_release);
}

std::optional<Trigger> PlaybackFlags::waitForTrigger(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    if (!pending_.wait(lock, stop, [this] { return macroPlaying_.load() != 0 && !served_; })) {
        return std::nullopt;
    }
    served_ = true;
    return Trigger{triggerCode_.load(), triggerState_.load()};
}

void PlaybackFlags::finishServing() {
    std::lock_guard lock(mutex_);
    macroStopRequest_.store(0, std::memory_order_release);
    macroPlaying_.store(0, std::memory_order_release);
    pending_.notify_all();
}

bool PlaybackFlags::waitUntilIdle(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    return pending_.wait(lock, stop, [this] { return macroPlaying_.load() == 0; });
}

void PlaybackFlags::reset() {
    finishServing();
}

InputReader::InputReader(MouseLink& link, PlaybackFlags& flags, const MouseSettings& settings,
                         Clock& clock)
    : link_(link), flags_(flags), settings_(settings), clock_(clock) {}

void InputReader::processReport(std::span<const std::uint8_t> report) {
    if (report.size() < 3 || report[0] != INPUT_REPORT_ID) return;
    const std::uint8_t code = report[1];
    const std::uint8_t state = report[2];
    const bool mode2 = settings_.MACRO_MODE2 != 0;
    if (code <= BUTTON_EVENT_BASE) {
        flags_.onOtherEvent();
    } else if (state != BUTTON_RELEASED) {
        flags_.onButtonPress(code, state, mode2);
    } else {
        flags_.onButtonRelease(mode2);
    }
}

void InputReader::run(std::stop_token stop) {
    using namespace std::chrono_literals;
    while (!stop.stop_requested()) {
        // Until discovery has opened the input collection (or while its open failed) there is
        // nothing to read: wait for it instead of polling.
        HidDevice* device = link_.readDevice();
        if (!device) {
            link_.waitForReadDevice(stop);
            continue;
        }
        const std::size_t length =
            std::min<std::size_t>(link_.inputReportLength(), inputReport_.size());
        const std::optional<std::size_t> got =
            device->read(std::span(inputReport_.data(), length), stop);
        if (got) {
            processReport(std::span<const std::uint8_t>(inputReport_.data(), *got));
        } else {
            // A failed read (device gone) must not spin.
            clock_.sleepFor(2ms, stop);
        }
    }
}

}  // namespace kor
