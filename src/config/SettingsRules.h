#pragma once

#include <array>
#include <cstdint>

#include "config/MouseSettings.h"

namespace kor {

inline constexpr int BUTTON_COUNT = 7;
inline constexpr int DPI_LEVEL_COUNT = 4;
inline constexpr int DPI_STEP_COUNT = 12;
inline constexpr int LED_MODE_COUNT = 4;
inline constexpr int LEFT_CLICK = 1;  // function code of the left click
inline constexpr int FIRE_TIME_MAX = 300;

// The mouse's own code of buttons 0 ... 6: sent with each button's function, and reported
// (plus 0xF0) when a button the program serves is pressed.
inline constexpr std::array<std::uint8_t, BUTTON_COUNT> BUTTON_PHYSICAL_CODES = {1, 3, 2, 5,
                                                                                 4, 6, 8};

// Function codes of buttons 0 ... 6 after a reset.
inline constexpr std::array<std::int32_t, BUTTON_COUNT> DEFAULT_BUTTON_FUNCTIONS = {1, 3,  2, 5,
                                                                                    4, 16, 15};

// Device code of each DPI step; index = a DPI_SET value.
inline constexpr std::array<std::uint8_t, DPI_STEP_COUNT> DPI_STEP_CODES = {1, 2, 3,  4,  5,  6,
                                                                            7, 9, 11, 13, 14, 15};

// Device value of each LED mode (command 0x13 sends 0x10 plus this value).
inline constexpr std::array<std::uint8_t, LED_MODE_COUNT> LED_CODES = {0, 3, 6, 7};

// Windows pointer speed of each DPI_SPEED step 0 ... 9.
inline constexpr std::array<int, 10> POINTER_SPEEDS = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18};

// HID Consumer page usages sent for function codes 21 ... 30 (index = code - 21); index 10
// (Stop) is not reachable from any function code.
inline constexpr std::array<std::uint16_t, 11> CONSUMER_USAGES = {
    0x0223,  // AC Home
    0x0183,  // AL Consumer Control Configuration
    0x018A,  // AL Email Reader
    0x00E9,  // Volume Increment
    0x00EA,  // Volume Decrement
    0x00B6,  // Scan Previous Track
    0x00B5,  // Scan Next Track
    0x00E2,  // Mute
    0x00CD,  // Play/Pause
    0x0192,  // AL Calculator
    0x00B7,  // Stop
};

// The consumer usage of an index; 0 for any index outside the table.
std::uint16_t ConsumerUsageOf(int index);

// The DPI shown for a device code; 200 for a code that is not a step's code.
int DpiOfCode(int code);

// Device code of a DPI step index. A hand-edited file may hold a step above 11: it is used as
// step 11 (the nearest valid one). Every user of DPI_SET goes through this.
std::uint8_t dpiStepCodeOf(int stepIndex);

// Device value of an LED mode. A mode above 3 from a hand-edited file is used as mode 3.
std::uint8_t ledCodeOf(int mode);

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

// What applying sends for a button's function code and which tracking flags it sets.
struct DeviceFunction {
    std::uint8_t deviceValue = 0;
    bool dpiTracking = false;
    bool rateTracking = false;
    friend bool operator==(const DeviceFunction&, const DeviceFunction&) = default;
};
DeviceFunction deviceValueOf(std::int32_t code);

// The reset defaults; MACRO_MODE2 keeps its value.
void putResetDefaults(MouseSettings& s);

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
