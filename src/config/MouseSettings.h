#pragma once

#include <array>
#include <cstdint>

#include "platform/SharedValue.h"

namespace kor {

// Every mouse and desktop setting, each named by its key in config.ini. The playback thread
// reads the button functions and MACRO_MODE2 and writes DPI_LEVEL and USB_SPEED while the
// window's thread edits, so each field is a SharedValue.
struct MouseSettings {
    std::array<SharedValue<std::int32_t>, 7> K{};  // function code of buttons 0 ... 6
    SharedValue<std::int32_t> DPI_LEVEL = 0;       // current level 0 ... 3
    SharedValue<std::int32_t> WHEEL_STATUS = 0;    // 0 or 1
    SharedValue<std::int32_t> MACRO_MODE2 = 0;     // 1: user macros loop while the button is held
    std::array<SharedValue<std::uint8_t>, 4> DPI_SET{};     // step index 0 ... 11 of each level
    std::array<SharedValue<std::uint8_t>, 4> DPI_SET_EN{};  // level enabled, 0 or 1
    SharedValue<std::uint8_t> LED_STATUS = 0;               // 0 ... 3
    SharedValue<std::uint8_t> DPI_SPEED = 0;                // pointer speed step 0 ... 9
    SharedValue<std::uint8_t> WHEEL_SPEED = 0;              // wheel step 0 ... 9, lines = value + 1
    SharedValue<std::uint8_t> USB_SPEED = 0;                // report-rate step 0 ... 3
    SharedValue<std::int32_t> FIRE_TIME = 0;                // fire interval 0 ... 300 ms
};

// The settings model: the stored settings plus the process-wide values beside them. One
// instance lives as long as the program (owned by the program's state object).
struct SettingsModel {
    MouseSettings settings;
    SharedValue<std::int32_t> currentProfile = 0;  // 1 ... 5; CurConfig
    SharedValue<std::int32_t> language = 0;        // VER_SEL: nonzero English, 0 Chinese
    std::array<SharedValue<std::int32_t>, 7> dpiTracking{};   // set by applying
    std::array<SharedValue<std::int32_t>, 7> rateTracking{};  // set by applying
    SharedValue<std::uint8_t> appliedLedMode = 0;
    std::array<SharedValue<std::uint8_t>, 4> appliedDpiCodes{};
};

}  // namespace kor
