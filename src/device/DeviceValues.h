#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "config/FunctionCodes.h"
#include "config/SettingsRules.h"

// Every byte value of the mouse's protocol: its identity and collections, the report ids and
// command codes, and the device values the program sends for functions, DPI steps, LED modes
// and consumer keys.

namespace kor {

// Identity and the two vendor collections the program talks to.
inline constexpr std::uint16_t MOUSE_VENDOR_ID = 0x18F8;
inline constexpr std::uint16_t MOUSE_PRODUCT_ID = 0x1286;
inline constexpr std::uint16_t INPUT_USAGE_PAGE = 0xFF00;    // input reports of the mouse
inline constexpr std::uint16_t FEATURE_USAGE_PAGE = 0xFF01;  // feature reports to the mouse
inline constexpr std::uint16_t VENDOR_USAGE = 1;

// Feature reports: report id 7, a command byte, its payload.
inline constexpr std::uint8_t FEATURE_REPORT_ID = 7;
enum FeatureCommand : std::uint8_t {
    CMD_DPI_SLOT = 0x09,
    CMD_BUTTON_FUNCTION = 0x10,
    CMD_WHEEL_MODE = 0x11,
    CMD_FIRE_TIME = 0x12,
    CMD_LED_MODE = 0x13,
    CMD_KEYS = 0x15,
    CMD_MOUSE_BUTTONS = 0x16,
    CMD_CONSUMER_KEY = 0x17,
    CMD_LEAVING = 0x20,
};
inline constexpr std::uint8_t DPI_LEVEL_BASE = 0x40;  // byte 2 of 0x09: level + 0x40
inline constexpr std::uint8_t DPI_SLOT_FLAG = 0x08;   // byte 3 of 0x09: code << 4 | 8 | slot
inline constexpr std::uint8_t LED_MODE_BASE = 0x10;   // byte 3 of 0x13: 0x10 + LED code
inline constexpr std::uint8_t LED_BYTE_2 = 0x7F;      // byte 2 of 0x13
inline constexpr int FIRE_TIME_UNIT_MS = 8;           // 0x12 carries FIRE_TIME / 8

// Input reports: report id 6; byte 1 above 0xF0 is a programmable button (0xF0 + its physical
// code), byte 2 is 0x80 for a release and anything else for a press (a DPI button's press
// carries the level the mouse switched to).
inline constexpr std::uint8_t INPUT_REPORT_ID = 6;
inline constexpr std::uint8_t BUTTON_EVENT_BASE = 0xF0;
inline constexpr std::uint8_t BUTTON_RELEASED = 0x80;

// The mouse's own code of buttons 0 ... 6: sent with each button's function, and reported
// (plus 0xF0) when a button the program serves is pressed.
inline constexpr std::array<std::uint8_t, BUTTON_COUNT> BUTTON_PHYSICAL_CODES = {1, 3, 2, 5,
                                                                                 4, 6, 8};

// Device code of each DPI step; index = a DPI_SET value.
inline constexpr std::array<std::uint8_t, DPI_STEPS> DPI_STEP_CODES = {1, 2, 3,  4,  5,  6,
                                                                       7, 9, 11, 13, 14, 15};

// Device value of each LED mode (command 0x13 sends 0x10 plus this value).
inline constexpr std::array<std::uint8_t, LED_MODES> LED_CODES = {0, 3, 6, 7};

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

// The 8 ms units command 0x12 carries for a FIRE_TIME; a value outside 0 ... 300 from a
// hand-edited file is used as the nearest of them.
std::uint16_t fireTimeUnitsOf(int fireTime);

// What applying sends for a button's function code and which tracking flags it sets: codes
// 0 ... 5 themselves, 6 -> 6, 11 ... 17 -> code - 4 (15 -> 11 and 16 -> 12 track the DPI
// level, 14 -> 10 the report rate), every other code 0 (the program serves the button).
struct DeviceFunction {
    std::uint8_t deviceValue = 0;
    bool dpiTracking = false;
    bool rateTracking = false;
    friend bool operator==(const DeviceFunction&, const DeviceFunction&) = default;
};
DeviceFunction deviceValueOf(std::int32_t code);

}  // namespace kor
