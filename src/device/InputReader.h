#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>

#include "config/MouseSettings.h"
#include "device/MouseLink.h"
#include "platform/Clock.h"

namespace kor {

// A press the playback thread is to serve.
struct Trigger {
    std::uint8_t code = 0;   // 0xF0 + the button's physical code
    std::uint8_t state = 0;  // byte 2 of the press: the DPI level a DPI button switched to
};

// The flags between the input reader and the playback thread. Every change of them is one
// step under a small lock, so a press is never half-seen and the end of a served trigger
// cannot swallow a press or a release that arrives at the same moment.
class PlaybackFlags {
  public:
    // Reader side: one input report's event. mode2 is MACRO_MODE2 at that moment.
    void onButtonPress(std::uint8_t code, std::uint8_t state, bool mode2);
    void onButtonRelease(bool mode2);
    void onOtherEvent();

    // Playback side: waits until a trigger is pending, or stop. The trigger stays "playing"
    // until finishServing(); presses meanwhile request a stop instead of queueing.
    std::optional<Trigger> waitForTrigger(std::stop_token stop);
    void finishServing();
    // Clears both flags (start-up).
    void reset();
    // Blocks until no trigger is being served or waiting (true), or stop is requested (false).
    bool waitUntilIdle(std::stop_token stop = {});

    bool macroPlaying() const { return macroPlaying_.load(std::memory_order_acquire) != 0; }
    bool macroStopRequest() const { return macroStopRequest_.load(std::memory_order_acquire) == 1; }
    std::uint8_t triggerCode() const { return triggerCode_.load(std::memory_order_acquire); }

  private:
    std::mutex mutex_;
    std::condition_variable_any pending_;
    std::atomic<std::int32_t> macroPlaying_{0};
    std::atomic<std::uint8_t> triggerCode_{0};
    std::atomic<std::uint8_t> triggerState_{0};
    std::atomic<std::int32_t> macroStopRequest_{0};
    bool served_ = false;  // the pending trigger was handed to playback
};

// Reads input reports of the mouse's input collection and turns them into the playback flags.
// Runs on its own thread for the life of the program; a stop request ends it.
class InputReader {
  public:
    InputReader(MouseLink& link, PlaybackFlags& flags, const MouseSettings& settings, Clock& clock);

    void run(std::stop_token stop);

    // Acts on one report (byte 0 the report id). Reports shorter than three bytes, or with
    // another id, change nothing.
    void processReport(std::span<const std::uint8_t> report);

  private:
    MouseLink& link_;
    PlaybackFlags& flags_;
    const MouseSettings& settings_;
    Clock& clock_;
    std::array<std::uint8_t, REPORT_BUFFER_SIZE> inputReport_{};
};

}  // namespace kor
