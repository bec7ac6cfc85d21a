#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kor {

// Event codes: one byte per macro event. Below 240 a HID keyboard usage (page 0x07);
// 240, 241, 242 the left, right and middle mouse button.
inline constexpr std::uint8_t CODE_LEFT_BUTTON = 240;
inline constexpr std::uint8_t CODE_RIGHT_BUTTON = 241;
inline constexpr std::uint8_t CODE_MIDDLE_BUTTON = 242;

// Event types.
inline constexpr std::uint8_t EVENT_DOWN = 1;
inline constexpr std::uint8_t EVENT_UP = 2;

// The name of every code without a row in the key table.
inline constexpr std::string_view KEY_NAME_NONE = "NON-AVAILABLE";

// One row of the key table: an event code, its display name and, when it has one, the
// Windows virtual-key code that corresponds to it in both directions.
struct KeyRow {
    std::uint8_t code;
    std::string_view name;
    bool hasVirtualKey;
    std::uint8_t virtualKey;
};

// Every named code, in code order. Fixed; independent of keyboard layout and language.
std::span<const KeyRow> keyTable();

// The display name of an event code, or "NON-AVAILABLE". Names are ASCII.
std::string KeyNameOf(std::uint8_t code);

// Virtual-key code -> event code; a virtual key that is in no row comes back unchanged.
std::uint8_t VirtualKeyToUsage(std::uint8_t virtualKey);

// Event code -> virtual-key code; a code without a virtual key (118, 240 ... 242) or without a
// row comes back unchanged.
std::uint8_t UsageToVirtualKey(std::uint8_t code);

// All of the above are pure and may be called from any thread.

}  // namespace kor
