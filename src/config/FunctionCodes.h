#pragma once

#include <array>
#include <cstdint>

// Button function codes: one integer per programmable button, stored as K0 ... K6. What the
// mouse is sent for each code lives with the protocol (device/DeviceValues.h); what the
// program does on a reported press lives with playback.

namespace kor {

inline constexpr int BUTTON_COUNT = 7;

// Functions the mouse performs itself; 1 ... 6 are the main popup's rows 1 ... 6.
inline constexpr int NO_FUNCTION = 0;
inline constexpr int LEFT_CLICK = 1;
inline constexpr int FIRST_MOUSE_FUNCTION_CODE = 1;
inline constexpr int LAST_MOUSE_FUNCTION_CODE = 6;
inline constexpr int DPI_SWITCH_CODE = 6;    // the mouse steps the DPI level; tracked
inline constexpr int REPORT_RATE_CODE = 14;  // the mouse steps the report rate; tracked
inline constexpr int DPI_UP_CODE = 15;       // tracked
inline constexpr int DPI_DOWN_CODE = 16;     // tracked

// Codes the program serves itself when the mouse reports a press.
inline constexpr int FIRST_CONSUMER_CODE = 21;  // consumer keys, usage index code - 21
inline constexpr int LAST_CONSUMER_CODE = 30;
inline constexpr int FIRST_BUILT_IN_CODE = 31;  // built-in macro code - 31
inline constexpr int LAST_BUILT_IN_CODE = 38;
inline constexpr int CALCULATOR_CODE = 39;
inline constexpr int COMMAND_PROMPT_CODE = 40;
inline constexpr int FIRST_USER_MACRO_CODE = 41;  // user macro code - 41
inline constexpr int LAST_USER_MACRO_CODE = 52;

// Function codes of buttons 0 ... 6 after a reset.
inline constexpr std::array<std::int32_t, BUTTON_COUNT> DEFAULT_BUTTON_FUNCTIONS = {1, 3,  2, 5,
                                                                                    4, 16, 15};

constexpr bool isConsumerCode(int code) {
    return code >= FIRST_CONSUMER_CODE && code <= LAST_CONSUMER_CODE;
}
constexpr bool isBuiltInMacroCode(int code) {
    return code >= FIRST_BUILT_IN_CODE && code <= LAST_BUILT_IN_CODE;
}
constexpr bool isUserMacroCode(int code) {
    return code >= FIRST_USER_MACRO_CODE && code <= LAST_USER_MACRO_CODE;
}

// The function popup: ten rows; rows 1 ... 6 assign their own number, rows 7 ... 10 open a
// group whose entry d (counted from 1) assigns base + d.
inline constexpr int POPUP_ROWS = 10;
inline constexpr int POPUP_LAST_FUNCTION_ROW = 6;
inline constexpr int POPUP_GROUP_FIRST_ROW = 7;
inline constexpr int POPUP_GROUP_LAST_ROW = 10;
inline constexpr int POPUP_USER_MACRO_ROW = 9;

struct PopupGroup {
    int row;
    int base;        // entry d assigns base + d
    int entryCount;  // fixed entries; the user-macro group has one per defined macro
};
inline constexpr std::array<PopupGroup, 4> POPUP_GROUPS = {{
    {7, 10, 6},   // further mouse functions 11 ... 16
    {8, 20, 10},  // consumer keys 21 ... 30
    {9, 40, 0},   // user macros 41 ...
    {10, 30, 8},  // built-in macros 31 ... 38
}};

}  // namespace kor
