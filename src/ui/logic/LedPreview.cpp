/*
 * Steps the LED preview's look from the applied LED mode and the current DPI level, and runs those
 * steps on a worker thread. begin() records the level and its colour. Each step() reads the model
 * again, updates the atomic colour and off flags that look() reads, and returns how long to show
 * the result. The worker calls begin once, then repeats step, repaint and sleep until a stop is
 * requested.
 */
#include "ui/logic/LedPreview.h"

#include <optional>

#include "config/SettingsRules.h"

namespace kor {

namespace {

std::optional<int> levelColour(int level) {
    if (!isDpiLevel(level)) return std::nullopt;
    return level;
}

}  // namespace

void LedPreview::begin() {
    lastLevel_ = model_.settings.DPI_LEVEL;
    // A level outside 0 ... 3 starts at colour 0 (blue).
    colour_ = levelColour(lastLevel_).value_or(0);
}

LedPreview::Timing LedPreview::step() {
    const int mode = usedLedMode(model_.appliedLedMode);
    const int level = model_.settings.DPI_LEVEL;
    const std::optional<int> colour = levelColour(level);
    Timing timing;
    timing.period = mode == 1 ? Duration(LED_PERIOD_FAST) : Duration(LED_PERIOD_SLOW);
    if (mode == 3) {
        off_ = true;
        if (colour) colour_ = *colour;
    } else if (mode == 2) {
        off_ = !colour.has_value();
        if (colour) colour_ = *colour;
    } else if (level != lastLevel_) {
        lastLevel_ = level;
        off_ = !colour.has_value();
        if (colour) colour_ = *colour;
        timing.hold = LED_LEVEL_HOLD;
    } else if (off_) {
        off_ = false;
    } else {
        off_ = true;
        // Going dark moves to the next colour, wrapping from 3 back to 0.
        colour_ = (colour_ + 1) % DPI_LEVEL_COUNT;
    }
    return timing;
}

void LedPreviewWorker::start() {
    if (thread_.joinable()) return;
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void LedPreviewWorker::stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
    thread_ = std::jthread();
}

void LedPreviewWorker::run(std::stop_token stop) {
    preview_.begin();
    while (!stop.stop_requested()) {
        const LedPreview::Timing timing = preview_.step();
        if (timing.hold > Duration::zero()) {
            repaint_();
            // A false sleep ends the thread at once, with no further repaint.
            if (!clock_.sleepFor(timing.hold, stop)) return;
        }
        repaint_();
        if (!clock_.sleepFor(timing.period, stop)) return;
    }
}

}  // namespace kor
