#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "config/MouseSettings.h"
#include "platform/Clock.h"

namespace kor {

// What the colour page's LED preview shows: dark, or lit in the colour of a DPI level
// (0 blue, 1 pink, 2 red, 3 purple).
struct LedPreviewLook {
    int colour = 0;  // always 0 ... 3
    bool off = false;
    bool operator==(const LedPreviewLook&) const = default;
};

inline constexpr std::chrono::milliseconds LED_PERIOD_SLOW{1200};  // modes 0, 2, 3
inline constexpr std::chrono::milliseconds LED_PERIOD_FAST{800};   // mode 1
inline constexpr std::chrono::milliseconds LED_LEVEL_HOLD{2000};   // a new level's colour

// The preview's animation of the applied LED mode (not the one being edited). Modes 0 and 1
// alternate dark and lit, stepping to the next colour each time it goes dark; a change of DPI
// level shows the new level's colour for 2 s first. Mode 2 shows the current level steadily,
// mode 3 stays dark. A DPI level outside 0 ... 3 has no colour: the preview is dark where it
// would show the level's colour, and colours always stay within 0 ... 3.
//
// One thread steps it (begin, then step after step); any thread may read look().
class LedPreview {
  public:
    explicit LedPreview(const SettingsModel& model) : model_(model) {}

    // How long the look of one step lasts: hold (a new level, already shown), then period.
    struct Timing {
        Duration hold{};
        Duration period{};
    };

    void begin();
    Timing step();
    LedPreviewLook look() const {
        return {colour_.load(std::memory_order_relaxed), off_.load(std::memory_order_relaxed)};
    }

  private:
    const SettingsModel& model_;
    std::atomic<int> colour_{0};
    std::atomic<bool> off_{false};  // keeps its value from one run to the next
    int lastLevel_ = 0;
};

// The thread that animates the preview while the colour page is shown. Each change of look
// asks for a repaint (from the preview's thread). stop() wakes and joins it at once.
class LedPreviewWorker {
  public:
    LedPreviewWorker(LedPreview& preview, Clock& clock, std::function<void()> repaint)
        : preview_(preview), clock_(clock), repaint_(std::move(repaint)) {}
    ~LedPreviewWorker() { stop(); }
    LedPreviewWorker(const LedPreviewWorker&) = delete;
    LedPreviewWorker& operator=(const LedPreviewWorker&) = delete;

    // Starts the thread unless it runs.
    void start();
    void stop();
    bool running() const { return thread_.joinable(); }

  private:
    void run(std::stop_token stop);

    LedPreview& preview_;
    Clock& clock_;
    std::function<void()> repaint_;
    std::jthread thread_;
};

}  // namespace kor
