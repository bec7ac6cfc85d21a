#include "macro/NativeKeys.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace kor {

namespace {

// Windows virtual-key codes used below.
namespace vk {
constexpr std::uint8_t BACK = 0x08, TAB = 0x09, RETURN = 0x0D, PAUSE = 0x13, CAPITAL = 0x14,
                       ESCAPE = 0x1B, SPACE = 0x20, PRIOR = 0x21, NEXT = 0x22, END = 0x23,
                       HOME = 0x24, LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28,
                       SNAPSHOT = 0x2C, INSERT = 0x2D, DELETE_ = 0x2E, HELP = 0x2F, LWIN = 0x5B,
                       RWIN = 0x5C, APPS = 0x5D, NUMPAD0 = 0x60, MULTIPLY = 0x6A, ADD = 0x6B,
                       SUBTRACT = 0x6D, DECIMAL = 0x6E, DIVIDE = 0x6F, F1 = 0x70, F11 = 0x7A,
                       F13 = 0x7C, NUMLOCK = 0x90, SCROLL = 0x91, LSHIFT = 0xA0, RSHIFT = 0xA1,
                       LCONTROL = 0xA2, RCONTROL = 0xA3, LMENU = 0xA4, RMENU = 0xA5, OEM_1 = 0xBA,
                       OEM_PLUS = 0xBB, OEM_COMMA = 0xBC, OEM_MINUS = 0xBD, OEM_PERIOD = 0xBE,
                       OEM_2 = 0xBF, OEM_3 = 0xC0, OEM_4 = 0xDB, OEM_5 = 0xDC, OEM_6 = 0xDD,
                       OEM_7 = 0xDE;
}  // namespace vk

// Indexed by the kernel's evdev key code (linux/input-event-codes.h); 0 = not recorded.
constexpr std::size_t EVDEV_CODES = 195;  // up to KEY_F24 (194)

constexpr std::array<std::uint8_t, EVDEV_CODES> buildTable() {
    std::array<std::uint8_t, EVDEV_CODES> t{};
    auto run = [&](int firstCode, std::string_view keys) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            t[static_cast<std::size_t>(firstCode) + i] = static_cast<std::uint8_t>(keys[i]);
    };
    t[1] = vk::ESCAPE;
    run(2, "1234567890");  // KEY_1 ... KEY_0
    t[12] = vk::OEM_MINUS;
    t[13] = vk::OEM_PLUS;  // KEY_EQUAL
    t[14] = vk::BACK;
    t[15] = vk::TAB;
    run(16, "QWERTYUIOP");
    t[26] = vk::OEM_4;  // KEY_LEFTBRACE
    t[27] = vk::OEM_6;  // KEY_RIGHTBRACE
    t[28] = vk::RETURN;
    t[29] = vk::LCONTROL;
    run(30, "ASDFGHJKL");
    t[39] = vk::OEM_1;  // KEY_SEMICOLON
    t[40] = vk::OEM_7;  // KEY_APOSTROPHE
    t[41] = vk::OEM_3;  // KEY_GRAVE
    t[42] = vk::LSHIFT;
    t[43] = vk::OEM_5;  // KEY_BACKSLASH
    run(44, "ZXCVBNM");
    t[51] = vk::OEM_COMMA;
    t[52] = vk::OEM_PERIOD;
    t[53] = vk::OEM_2;  // KEY_SLASH
    t[54] = vk::RSHIFT;
    t[55] = vk::MULTIPLY;  // KEY_KPASTERISK
    t[56] = vk::LMENU;     // KEY_LEFTALT
    t[57] = vk::SPACE;
    t[58] = vk::CAPITAL;
    for (int i = 0; i < 10; ++i) t[static_cast<std::size_t>(59 + i)] = vk::F1 + i;  // F1 ... F10
    t[69] = vk::NUMLOCK;
    t[70] = vk::SCROLL;
    // Keypad: 7 8 9 - 4 5 6 + 1 2 3 0 .
    constexpr std::uint8_t KEYPAD[] = {7, 8, 9, 0xFF, 4, 5, 6, 0xFE, 1, 2, 3, 0};
    for (std::size_t i = 0; i < std::size(KEYPAD); ++i) {
        const std::uint8_t k = KEYPAD[i];
        t[71 + i] = k == 0xFF   ? vk::SUBTRACT
                    : k == 0xFE ? vk::ADD
                                : static_cast<std::uint8_t>(vk::NUMPAD0 + k);
    }
    t[83] = vk::DECIMAL;  // KEY_KPDOT
    // KEY_102ND (86), the extra key of ISO keyboards, is left out: its virtual key VK_OEM_102
    // (0xE2) has no event code and would come through as 226, the left Alt key.
    t[87] = vk::F11;
    t[88] = vk::F11 + 1;  // F12
    t[96] = vk::RETURN;   // KEY_KPENTER
    t[97] = vk::RCONTROL;
    t[98] = vk::DIVIDE;    // KEY_KPSLASH
    t[99] = vk::SNAPSHOT;  // KEY_SYSRQ, the Print Screen key
    t[100] = vk::RMENU;    // KEY_RIGHTALT, also AltGr
    t[102] = vk::HOME;
    t[103] = vk::UP;
    t[104] = vk::PRIOR;  // KEY_PAGEUP
    t[105] = vk::LEFT;
    t[106] = vk::RIGHT;
    t[107] = vk::END;
    t[108] = vk::DOWN;
    t[109] = vk::NEXT;  // KEY_PAGEDOWN
    t[110] = vk::INSERT;
    t[111] = vk::DELETE_;
    t[119] = vk::PAUSE;
    t[125] = vk::LWIN;  // KEY_LEFTMETA
    t[126] = vk::RWIN;  // KEY_RIGHTMETA
    t[127] = vk::APPS;  // KEY_COMPOSE, the menu key of PC keyboards
    t[138] = vk::HELP;
    for (int i = 0; i < 12; ++i) t[static_cast<std::size_t>(183 + i)] = vk::F13 + i;  // F13...F24
    return t;
}

constexpr std::array<std::uint8_t, EVDEV_CODES> VIRTUAL_KEY_OF_EVDEV = buildTable();

}  // namespace

std::uint8_t virtualKeyOfNativeScanCode(std::uint32_t nativeScanCode) {
    if (nativeScanCode < XKB_KEYCODE_OFFSET) return 0;
    const std::uint32_t evdev = nativeScanCode - XKB_KEYCODE_OFFSET;
    return evdev < VIRTUAL_KEY_OF_EVDEV.size() ? VIRTUAL_KEY_OF_EVDEV[evdev] : 0;
}

}  // namespace kor
