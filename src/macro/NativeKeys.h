#pragma once

#include <cstdint>

namespace kor {

// Physical keys as the desktop reports them on Linux: the key's native scan code is the xkb (X11)
// keycode, the kernel's evdev key code + 8, the same under X11, XWayland and Wayland. The table
// below turns it into the Windows virtual-key code the macro recorder works with, by physical key
// and so independent of the keyboard layout: the key left of Z is VK_LSHIFT wherever the layout
// puts its letters. Left and right Shift, Ctrl, Alt and the Windows keys stay distinct (VK_LSHIFT
// 0xA0, VK_RSHIFT 0xA1, VK_LCONTROL 0xA2, VK_RCONTROL 0xA3, VK_LMENU 0xA4, VK_RMENU 0xA5,
// VK_LWIN 0x5B, VK_RWIN 0x5C); the keypad has its own codes (keypad Enter gives VK_RETURN).
//
// 0 means a key the recorder has no event code for; such keys are not recorded.
std::uint8_t virtualKeyOfNativeScanCode(std::uint32_t nativeScanCode);

// The offset between the two numberings: xkb keycode = evdev code + 8.
inline constexpr std::uint32_t XKB_KEYCODE_OFFSET = 8;

}  // namespace kor
