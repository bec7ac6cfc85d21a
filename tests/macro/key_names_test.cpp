#include <gtest/gtest.h>

#include <set>
#include <string>

#include "macro/KeyNames.h"

namespace kor {
namespace {

struct NameCase {
    int code;
    const char* name;
};

class KeyNameOfTest : public testing::TestWithParam<NameCase> {};

TEST_P(KeyNameOfTest, GivesTheTableName) {
    EXPECT_EQ(KeyNameOf(static_cast<std::uint8_t>(GetParam().code)), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeyNameOfTest,
    testing::Values(NameCase{4, "A"}, NameCase{29, "Z"}, NameCase{30, "1"}, NameCase{38, "9"},
                    NameCase{39, "0"}, NameCase{16, "M"}, NameCase{17, "N"}, NameCase{18, "O"},
                    NameCase{49, "\\|"}, NameCase{52, " ' "}, NameCase{53, "`~"},
                    NameCase{58, "F1"}, NameCase{69, "F12"}, NameCase{104, "F13"},
                    NameCase{115, "F24"}, NameCase{89, "NUMPAD1"}, NameCase{97, "NUMPAD9"},
                    NameCase{98, "NUMPAD0"}, NameCase{118, "MENU"}, NameCase{226, "LMENU"},
                    NameCase{231, "RWIN"}, NameCase{240, "L-KEY"}, NameCase{241, "R-KEY"},
                    NameCase{242, "M-KEY"}, NameCase{88, "NON-AVAILABLE"},
                    NameCase{100, "NON-AVAILABLE"}, NameCase{0, "NON-AVAILABLE"},
                    NameCase{255, "NON-AVAILABLE"}));

// The codes without a name, written out from the list of gaps in the key table.
std::set<int> unnamedCodes() {
    std::set<int> s;
    auto range = [&](int a, int b) {
        for (int c = a; c <= b; ++c) s.insert(c);
    };
    range(0, 3);
    range(50, 50);
    range(88, 88);
    range(100, 100);
    range(102, 103);
    range(120, 155);
    range(157, 158);
    range(160, 223);
    range(232, 239);
    range(243, 255);
    return s;
}

TEST(KeyNameOf, EveryCodeOutsideTheGapsHasItsOwnName) {
    const auto unnamed = unnamedCodes();
    std::set<std::string> names;
    for (int c = 0; c < 256; ++c) {
        const std::string name = KeyNameOf(static_cast<std::uint8_t>(c));
        if (unnamed.contains(c)) {
            EXPECT_EQ(name, "NON-AVAILABLE") << c;
        } else {
            EXPECT_NE(name, "NON-AVAILABLE") << c;
            EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
        }
    }
    EXPECT_EQ(names.size(), 124u);
}

struct VirtualKeyCase {
    int virtualKey;
    int code;
};

class VirtualKeyRowTest : public testing::TestWithParam<VirtualKeyCase> {};

TEST_P(VirtualKeyRowTest, ConvertsBothWays) {
    const auto vk = static_cast<std::uint8_t>(GetParam().virtualKey);
    const auto code = static_cast<std::uint8_t>(GetParam().code);
    EXPECT_EQ(VirtualKeyToUsage(vk), code);
    EXPECT_EQ(UsageToVirtualKey(code), vk);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VirtualKeyRowTest,
    testing::Values(VirtualKeyCase{'A', 4}, VirtualKeyCase{'Z', 29}, VirtualKeyCase{'1', 30},
                    VirtualKeyCase{'9', 38}, VirtualKeyCase{'0', 39}, VirtualKeyCase{0x0D, 40},
                    VirtualKeyCase{0x1B, 41}, VirtualKeyCase{0x08, 42}, VirtualKeyCase{0x20, 44},
                    VirtualKeyCase{0xBD, 45}, VirtualKeyCase{0xC0, 53}, VirtualKeyCase{0x14, 57},
                    VirtualKeyCase{0x70, 58}, VirtualKeyCase{0x7B, 69}, VirtualKeyCase{0x2C, 70},
                    VirtualKeyCase{0x90, 83}, VirtualKeyCase{0x6B, 87}, VirtualKeyCase{0x61, 89},
                    VirtualKeyCase{0x69, 97}, VirtualKeyCase{0x60, 98}, VirtualKeyCase{0x6E, 99},
                    VirtualKeyCase{0x5D, 101}, VirtualKeyCase{0x7C, 104}, VirtualKeyCase{0x87, 115},
                    VirtualKeyCase{0x2B, 116}, VirtualKeyCase{0x29, 119}, VirtualKeyCase{0x0C, 156},
                    VirtualKeyCase{0x6C, 159}, VirtualKeyCase{0xA2, 224}, VirtualKeyCase{0xA0, 225},
                    VirtualKeyCase{0xA4, 226}, VirtualKeyCase{0xA1, 229},
                    VirtualKeyCase{0x5C, 231}));

TEST(VirtualKeyToUsage, KeysWithoutARowPassThrough) {
    // The generic modifiers, the mouse-button range and OEM_102 are in no row.
    for (int vk : {0x10, 0x11, 0x12, 0xF0, 0xF1, 0xF2, 0xE2, 0x00, 0xFF}) {
        EXPECT_EQ(VirtualKeyToUsage(static_cast<std::uint8_t>(vk)), vk) << vk;
    }
    // ... and so show as whatever code their number is.
    EXPECT_EQ(KeyNameOf(VirtualKeyToUsage(0x10)), "M");
    EXPECT_EQ(KeyNameOf(VirtualKeyToUsage(0xE2)), "LMENU");
    EXPECT_EQ(KeyNameOf(VirtualKeyToUsage(0xF0)), "L-KEY");
}

TEST(UsageToVirtualKey, CodesWithoutAVirtualKeyPassThrough) {
    for (int code : {118, 240, 241, 242, 88, 100, 0, 255}) {
        EXPECT_EQ(UsageToVirtualKey(static_cast<std::uint8_t>(code)), code) << code;
    }
}

TEST(KeyConversions, CodesWhoseNumberIsAVirtualKeyComeBackAsThatRowsCode) {
    EXPECT_EQ(VirtualKeyToUsage(UsageToVirtualKey(88)), 27);   // X
    EXPECT_EQ(VirtualKeyToUsage(UsageToVirtualKey(118)), 64);  // F7
    EXPECT_EQ(VirtualKeyToUsage(UsageToVirtualKey(240)), 240);
}

TEST(KeyConversions, AreExactInversesOnEveryRowWithAVirtualKey) {
    int withKey = 0;
    for (const KeyRow& row : keyTable()) {
        EXPECT_EQ(KeyNameOf(row.code), row.name);
        if (!row.hasVirtualKey) {
            EXPECT_EQ(UsageToVirtualKey(row.code), row.code);
            continue;
        }
        ++withKey;
        EXPECT_EQ(UsageToVirtualKey(VirtualKeyToUsage(row.virtualKey)), row.virtualKey);
        EXPECT_EQ(VirtualKeyToUsage(UsageToVirtualKey(row.code)), row.code);
    }
    EXPECT_EQ(keyTable().size(), 124u);
    EXPECT_EQ(withKey, 120);  // all but MENU and the three mouse buttons
}

TEST(KeyConversions, MapOnlyRowValuesAndFixEverythingElse) {
    // Over the whole byte range: a value either maps to another value of a row and back, or
    // stays put in both directions.
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        const std::uint8_t code = VirtualKeyToUsage(b);
        if (code != b) {
            EXPECT_EQ(UsageToVirtualKey(code), b) << v;
        }
        const std::uint8_t vk = UsageToVirtualKey(b);
        if (vk != b) {
            EXPECT_EQ(VirtualKeyToUsage(vk), b) << v;
        }
    }
}

}  // namespace
}  // namespace kor
