#include "device/DeviceValues.h"

namespace kor {

namespace {

// DPI shown for each entry of DPI_STEP_CODES.
constexpr std::array<int, DPI_STEPS> STEP_DPI = {200,  400,  600,  800,  1000, 1200,
                                                 1600, 2000, 2400, 3200, 4000, 4800};

}  // namespace

std::uint16_t ConsumerUsageOf(int index) {
    if (index < 0 || index >= static_cast<int>(CONSUMER_USAGES.size())) return 0;
    return CONSUMER_USAGES[static_cast<std::size_t>(index)];
}

int DpiOfCode(int code) {
    for (std::size_t i = 0; i < DPI_STEP_CODES.size(); ++i) {
        if (DPI_STEP_CODES[i] == code) return STEP_DPI[i];
    }
    return 200;
}

std::uint8_t dpiStepCodeOf(int stepIndex) {
    return DPI_STEP_CODES[static_cast<std::size_t>(usedDpiStep(stepIndex))];
}

std::uint8_t ledCodeOf(int mode) {
    return LED_CODES[static_cast<std::size_t>(usedLedMode(mode))];
}

std::uint16_t fireTimeUnitsOf(int fireTime) {
    return static_cast<std::uint16_t>(usedFireTime(fireTime) / FIRE_TIME_UNIT_MS);
}

DeviceFunction deviceValueOf(std::int32_t code) {
    if (code == DPI_SWITCH_CODE) return {6, true, false};
    if (code == DPI_UP_CODE) return {11, true, false};
    if (code == DPI_DOWN_CODE) return {12, true, false};
    // A negative code can only come from a hand-edited file; it has no function, so the mouse
    // gets 0 ("nothing") rather than an arbitrary low byte.
    if (code >= 0 && code < DPI_SWITCH_CODE) return {static_cast<std::uint8_t>(code), false, false};
    if (code >= 11 && code <= 17) {
        return {static_cast<std::uint8_t>(code - 4), false, code == REPORT_RATE_CODE};
    }
    return {};
}

}  // namespace kor
