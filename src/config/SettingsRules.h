#pragma once

#include <array>
#include <cstdint>

#include "config/FunctionCodes.h"
#include "config/MouseSettings.h"

namespace kor {

inline constexpr int DPI_LEVEL_COUNT = 4;
inline constexpr int DPI_STEPS = 12;  // steps 0 ... 11 of each level
inline constexpr int LED_MODES = 4;   // LED_STATUS 0 ... 3
inline constexpr int FIRE_TIME_MAX = 300;

// Windows pointer speed of each DPI_SPEED step 0 ... 9.
inline constexpr std::array<int, 10> POINTER_SPEEDS = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18};

// Whether `level` is one of the DPI levels 0 ... 3; a hand-edited file may hold any number.
bool isDpiLevel(int level);

// The LED mode actually used for a stored LED_STATUS (0 ... 3), for painting and previews.
int usedLedMode(int mode);
// The DPI step index actually used for a stored DPI_SET value (0 ... 11).
int usedDpiStep(int stepIndex);

// Windows pointer speed of a DPI_SPEED step; 18 for any value above 8.
int pointerSpeedOf(int dpiSpeed);

// Wheel scroll lines of a WHEEL_SPEED step: value + 1 in 8 bits.
std::uint8_t wheelLinesOf(std::uint8_t wheelSpeed);

// USB_SPEED after a press of a report-rate button: 3 becomes 0, anything else + 1.
std::uint8_t nextUsbSpeed(std::uint8_t usbSpeed);

// The reset defaults; MACRO_MODE2 keeps its value.
void putResetDefaults(MouseSettings& s);

// The settings of a profile that does not exist: the reset defaults with MACRO_MODE2 off.
MouseSettings defaultSettings();

// The fire interval actually used for a stored FIRE_TIME: a hand-edited file may hold any
// number, the mouse and the window get the nearest of 0 ... 300.
int usedFireTime(int fireTime);

// Editing rules of the window.

// Gives button `button` (0 ... 6) the function `code` from a popup, then makes sure some button
// still holds the left click: button + 1 gets it, or button 6 itself when it was edited.
void assignFunction(MouseSettings& s, int button, std::int32_t code);

// True when no button other than `button` holds the left click, so that reassigning it asks
// for confirmation first.
bool isOnlyLeftClick(const MouseSettings& s, int button);

// The enable switch of DPI level `level`: a disabled level is enabled; an enabled one is
// disabled unless it is the last enabled level. When the current level is switched off,
// DPI_LEVEL moves on (cyclically) to the next enabled level.
void toggleDpiLevel(MouseSettings& s, int level);

// Makes `level` the current DPI level when it is enabled.
void selectDpiLevel(MouseSettings& s, int level);

// Whether DPI level `level` is enabled.
bool isDpiLevelEnabled(const MouseSettings& s, int level);

// The fire-time controls: one step up or down, and a click on the bar at `offset` pixels from
// its left edge (bar `width` pixels wide). All keep FIRE_TIME within 0 ... 300.
void fireTimeUp(MouseSettings& s);
void fireTimeDown(MouseSettings& s);
void setFireTimeFromBar(MouseSettings& s, int offset, int width);

}  // namespace kor
