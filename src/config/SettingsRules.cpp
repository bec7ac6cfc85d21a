/*
 * Clamps and lookups turn stored values, which a hand-edited file may leave anywhere, into the
 * values actually used, and reset defaults fill a MouseSettings. The window's editing rules change
 * the settings while assignFunction keeps the left click on some button and toggleDpiLevel never
 * leaves all four levels off. Each function works only on the MouseSettings passed in;
 * out-of-range button or level numbers are ignored.
 */
#include "config/SettingsRules.h"

#include <algorithm>

namespace kor {

namespace {

bool validButton(int button) {
    return button >= 0 && button < BUTTON_COUNT;
}

}  // namespace

bool isDpiLevel(int level) {
    return level >= 0 && level < DPI_LEVEL_COUNT;
}

int usedDpiStep(int stepIndex) {
    // For example, a stored 15 is used as step 11 and -2 as step 0.
    return std::clamp(stepIndex, 0, DPI_STEPS - 1);
}

int usedLedMode(int mode) {
    return std::clamp(mode, 0, LED_MODES - 1);
}

int usedFireTime(int fireTime) {
    return std::clamp(fireTime, 0, FIRE_TIME_MAX);
}

int pointerSpeedOf(int dpiSpeed) {
    // Negative values fall back to the last entry too, so both -1 and 10 give 18.
    if (dpiSpeed < 0 || dpiSpeed >= static_cast<int>(POINTER_SPEEDS.size())) {
        return POINTER_SPEEDS.back();
    }
    return POINTER_SPEEDS[static_cast<std::size_t>(dpiSpeed)];
}

std::uint8_t wheelLinesOf(std::uint8_t wheelSpeed) {
    // The 8-bit cast wraps, so 255 gives 0 lines.
    return static_cast<std::uint8_t>(wheelSpeed + 1);
}

std::uint8_t nextUsbSpeed(std::uint8_t usbSpeed) {
    // Values above 3 are not wrapped: 7 becomes 8.
    return usbSpeed == 3 ? 0 : static_cast<std::uint8_t>(usbSpeed + 1);
}

void putResetDefaults(MouseSettings& s) {
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        s.K[static_cast<std::size_t>(i)] = DEFAULT_BUTTON_FUNCTIONS[static_cast<std::size_t>(i)];
    }
    s.WHEEL_STATUS = 0;
    s.DPI_LEVEL = 0;
    constexpr std::array<std::uint8_t, DPI_LEVEL_COUNT> defaultSteps = {3, 6, 8, 10};
    for (std::size_t j = 0; j < defaultSteps.size(); ++j) {
        s.DPI_SET[j] = defaultSteps[j];
        s.DPI_SET_EN[j] = 1;
    }
    s.LED_STATUS = 0;
    s.DPI_SPEED = 4;
    s.WHEEL_SPEED = 2;
    s.FIRE_TIME = 50;
    s.USB_SPEED = 2;
}

MouseSettings defaultSettings() {
    MouseSettings s;
    // A default-constructed MouseSettings has MACRO_MODE2 at 0, which putResetDefaults leaves
    // alone.
    putResetDefaults(s);
    return s;
}

void assignFunction(MouseSettings& s, int button, std::int32_t code) {
    if (!validButton(button)) return;
    s.K[static_cast<std::size_t>(button)] = code;
    // If the new code is itself LEFT_CLICK, this check passes at once.
    const bool leftClickKept =
        std::any_of(s.K.begin(), s.K.end(), [](std::int32_t k) { return k == LEFT_CLICK; });
    if (leftClickKept) return;
    // For example, when button 2 held the only left click and gets 5, button 3 becomes 1. When
    // button 6 is edited, its new code is overwritten by the left click.
    const int heir = button + 1 < BUTTON_COUNT ? button + 1 : button;
    s.K[static_cast<std::size_t>(heir)] = LEFT_CLICK;
}

bool isOnlyLeftClick(const MouseSettings& s, int button) {
    // A button outside 0 ... 6 excludes nothing, so the result is true only when no button holds
    // the left click.
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        if (i != button && s.K[static_cast<std::size_t>(i)] == LEFT_CLICK) return false;
    }
    return true;
}

bool isDpiLevelEnabled(const MouseSettings& s, int level) {
    return isDpiLevel(level) && s.DPI_SET_EN[static_cast<std::size_t>(level)] != 0;
}

void toggleDpiLevel(MouseSettings& s, int level) {
    if (!isDpiLevel(level)) return;
    auto& enabled = s.DPI_SET_EN[static_cast<std::size_t>(level)];
    // Enabling a level never changes DPI_LEVEL.
    if (enabled == 0) {
        enabled = 1;
        return;
    }
    enabled = 0;
    // The last enabled level stays on and becomes current. This also holds when a hand-edited
    // file left DPI_LEVEL on a disabled level, so no switch ever leaves all four levels off.
    bool anyEnabled = false;
    for (int j = 0; j < DPI_LEVEL_COUNT; ++j) anyEnabled = anyEnabled || isDpiLevelEnabled(s, j);
    // Reached only when the level just switched off was the sole enabled one.
    if (!anyEnabled) {
        enabled = 1;
        s.DPI_LEVEL = level;
        return;
    }
    if (s.DPI_LEVEL != level) return;
    int next = level;
    // This ends because some level is enabled. For example, with levels 0 and 2 enabled and
    // DPI_LEVEL 0, disabling 0 skips level 1 and sets DPI_LEVEL to 2.
    do {
        next = (next + 1) % DPI_LEVEL_COUNT;
    } while (!isDpiLevelEnabled(s, next));
    s.DPI_LEVEL = next;
}

void selectDpiLevel(MouseSettings& s, int level) {
    // A disabled or invalid level leaves DPI_LEVEL unchanged.
    if (isDpiLevelEnabled(s, level)) s.DPI_LEVEL = level;
}

// A value from a hand-edited file may lie anywhere; the steps start from the value in use (and
// so never overflow).
void fireTimeUp(MouseSettings& s) {
    // For example, a stored 500 is first used as 300 and stays 300.
    s.FIRE_TIME = std::min(usedFireTime(s.FIRE_TIME) + 1, FIRE_TIME_MAX);
}

void fireTimeDown(MouseSettings& s) {
    // A stored -20 is used as 0 and stays 0.
    s.FIRE_TIME = std::max(usedFireTime(s.FIRE_TIME) - 1, 0);
}

void setFireTimeFromBar(MouseSettings& s, int offset, int width) {
    // Guards the division below against zero.
    if (width <= 0) return;
    // A click inside the bar gives 0 ... 299; a point outside counts as the nearest edge.
    const auto inside = static_cast<std::uint64_t>(std::clamp(offset, 0, width - 1));
    // For example, width 150 and offset 75 give 150. The 64-bit product cannot overflow for any
    // int offset.
    s.FIRE_TIME =
        static_cast<std::int32_t>(inside * FIRE_TIME_MAX / static_cast<std::uint64_t>(width));
}

}  // namespace kor
