#include <gtest/gtest.h>

#include <map>

#include "macro/KeyNames.h"
#include "macro/NativeKeys.h"

namespace kor {
namespace {

struct KeyCase {
    std::uint32_t xkb;  // X11 keycode = evdev code + 8
    std::uint8_t virtualKey;
    std::uint8_t eventCode;  // after VirtualKeyToUsage
};

// One or more keys of each group, by the X11 keycodes of a PC keyboard.
constexpr KeyCase KEYS[] = {
    {9, 0x1B, 41},                                                        // Escape
    {10, '1', 30},    {18, '9', 38},    {19, '0', 39},   {20, 0xBD, 45},  // minus
    {21, 0xBB, 46},                                                       // equal
    {22, 0x08, 42},                                                       // BackSpace
    {23, 0x09, 43},                                                       // Tab
    {24, 'Q', 20},    {33, 'P', 19},    {38, 'A', 4},    {46, 'L', 15},
    {52, 'Z', 29},    {58, 'M', 16},    {34, 0xDB, 47},  {35, 0xDD, 48},  // brackets
    {36, 0x0D, 40},                                                       // Return
    {47, 0xBA, 51},   {48, 0xDE, 52},   {49, 0xC0, 53},                   // ; ' `
    {51, 0xDC, 49},                                                       // backslash
    {59, 0xBC, 54},   {60, 0xBE, 55},   {61, 0xBF, 56},                   // , . /
    {37, 0xA2, 224},                                                      // left Ctrl
    {50, 0xA0, 225},                                                      // left Shift
    {64, 0xA4, 226},                                                      // left Alt
    {133, 0x5B, 227},                                                     // left Windows key
    {105, 0xA3, 228},                                                     // right Ctrl
    {62, 0xA1, 229},                                                      // right Shift
    {108, 0xA5, 230},                                                     // right Alt / AltGr
    {134, 0x5C, 231},                                                     // right Windows key
    {65, 0x20, 44},                                                       // Space
    {66, 0x14, 57},                                                       // Caps Lock
    {67, 0x70, 58},   {76, 0x79, 67},   {95, 0x7A, 68},  {96, 0x7B, 69},  // F1 F10 F11 F12
    {191, 0x7C, 104}, {202, 0x87, 115},                                   // F13 F24
    {77, 0x90, 83},                                                       // Num Lock
    {78, 0x91, 71},                                                       // Scroll Lock
    {107, 0x2C, 70},                                                      // Print Screen
    {127, 0x13, 72},                                                      // Pause
    {135, 0x5D, 101},                                                     // Menu
    {110, 0x24, 74},  {111, 0x26, 82},  {112, 0x21, 75}, {113, 0x25, 80},
    {114, 0x27, 79},  {115, 0x23, 77},  {116, 0x28, 81}, {117, 0x22, 78},
    {118, 0x2D, 73},  {119, 0x2E, 76},  // Home Up PgUp Left Right End Down PgDn Ins Del
    {79, 0x67, 95},   {80, 0x68, 96},   {81, 0x69, 97},                   // keypad 7 8 9
    {83, 0x64, 92},   {84, 0x65, 93},   {85, 0x66, 94},                   // keypad 4 5 6
    {87, 0x61, 89},   {88, 0x62, 90},   {89, 0x63, 91},                   // keypad 1 2 3
    {90, 0x60, 98},   {91, 0x6E, 99},                                     // keypad 0 .
    {106, 0x6F, 84},  {63, 0x6A, 85},   {82, 0x6D, 86},  {86, 0x6B, 87},  // keypad / * - +
    {104, 0x0D, 40},                                                      // keypad Enter
};

TEST(NativeKeys, PhysicalKeysGiveTheirVirtualKeysAndEventCodes) {
    for (const KeyCase& k : KEYS) {
        const std::uint8_t vk = virtualKeyOfNativeScanCode(k.xkb);
        EXPECT_EQ(vk, k.virtualKey) << "keycode " << k.xkb;
        EXPECT_EQ(VirtualKeyToUsage(vk), k.eventCode) << "keycode " << k.xkb;
    }
}

TEST(NativeKeys, KeysWithoutAnEventCodeAreNotRecorded) {
    // Below the first keycode, the ISO key beside left Shift (VK_OEM_102 would read as left
    // Alt), volume keys, far beyond the table.
    for (const std::uint32_t xkb : {0u, 7u, 8u, 94u, 121u, 122u, 123u, 203u, 255u, 300u, 70000u})
        EXPECT_EQ(virtualKeyOfNativeScanCode(xkb), 0) << "keycode " << xkb;
}

TEST(NativeKeys, EveryMappedKeyIsANamedKeyOfItsOwn) {
    std::map<std::uint8_t, int> keysOfVirtualKey;
    int mapped = 0;
    for (std::uint32_t xkb = 0; xkb < 512; ++xkb) {
        const std::uint8_t vk = virtualKeyOfNativeScanCode(xkb);
        if (vk == 0) continue;
        ++mapped;
        ++keysOfVirtualKey[vk];
        const std::uint8_t code = VirtualKeyToUsage(vk);
        EXPECT_LT(code, CODE_LEFT_BUTTON) << "keycode " << xkb;
        EXPECT_NE(KeyNameOf(code), KEY_NAME_NONE) << "keycode " << xkb;
        EXPECT_EQ(UsageToVirtualKey(code), vk) << "keycode " << xkb;
    }
    // Letters, digits, 24 function keys, 17 keypad keys, 8 modifiers, and the others.
    EXPECT_GE(mapped, 26 + 10 + 24 + 16 + 8 + 30);
    for (const auto& [vk, n] : keysOfVirtualKey) {
        // Only Return has two keys: the main one and the keypad's.
        EXPECT_EQ(n, vk == 0x0D ? 2 : 1) << "virtual key " << int(vk);
    }
}

}  // namespace
}  // namespace kor
