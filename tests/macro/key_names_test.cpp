/*
 * Checks the key tables behind KeyNameOf, VirtualKeyToUsage and UsageToVirtualKey. KeyNameOf gives
 * each of the 256 byte codes a name or NON-AVAILABLE, and the other two convert between
 * virtual-key numbers and codes. Parameterised tests pin sample rows; loops over every byte check
 * the gaps, the uniqueness of the 124 names, and that both conversions are inverse on mapped
 * values and identity elsewhere. A second, hand-written list of all rows, built apart from the
 * program's tables, checks each name and virtual key again.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

// Covers both ends of each run of rows, the boundaries between runs, and several gap codes,
// including 0 and 255.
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
    // Ten gaps totalling 132 codes, which leaves 256 - 132 = 124 named codes.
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
            // Named codes must also be distinct, so no two codes share a name.
            EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
        }
    }
    // 124 matches the count the gaps leave over.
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

// Pairs taken from each block of rows (letters, digits, function keys, keypad and modifiers), each
// checked in both directions.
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
    // MENU at 118 and the rows at 240 to 242 have no virtual key, and the gap codes have no row,
    // so all of them come back unchanged.
    for (int code : {118, 240, 241, 242, 88, 100, 0, 255}) {
        EXPECT_EQ(UsageToVirtualKey(static_cast<std::uint8_t>(code)), code) << code;
    }
}

TEST(KeyConversions, CodesWhoseNumberIsAVirtualKeyComeBackAsThatRowsCode) {
    // UsageToVirtualKey leaves 88 as it is, and 88 is the virtual key of the letter row at code 4
    // + (88 - 'A') = 27, so a code can come back as a different code.
    EXPECT_EQ(VirtualKeyToUsage(UsageToVirtualKey(88)), 27);   // X
    // 118 passes through, and 118 - 0x70 = 6 falls in the first function-key run, giving code 58 +
    // 6 = 64.
    EXPECT_EQ(VirtualKeyToUsage(UsageToVirtualKey(118)), 64);  // F7
    EXPECT_EQ(VirtualKeyToUsage(UsageToVirtualKey(240)), 240);
}

TEST(KeyConversions, AreExactInversesOnEveryRowWithAVirtualKey) {
    int withKey = 0;
    // keyTable is the program's own table; each of its rows states whether it carries a virtual
    // key.
    for (const KeyRow& row : keyTable()) {
        EXPECT_EQ(KeyNameOf(row.code), row.name);
        // A row without a virtual key must pass its code through unchanged.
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
        // A changed value must map back, which also rules out two values sharing one target.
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

namespace kor {
namespace {

// Every row of the key list, written out on its own (not taken from the program's tables):
// event code, name, virtual key (0: none, the code passes through).
struct KeyRow {
    int code;
    const char* name;
    int virtualKey;
};

// Lists by hand the rows that follow no pattern, then appends five runs computed from their first
// code: letters, digits, two function-key runs and keypad 1 to 9.
std::vector<KeyRow> keyList() {
    std::vector<KeyRow> rows = {
        {39, "0", 0x30},         {40, "RETURN", 0x0D},    {41, "ESCAPE", 0x1B},
        {42, "BACK", 0x08},      {43, "TAB", 0x09},       {44, "SPACE", 0x20},
        {45, "-", 0xBD},         {46, "+", 0xBB},         {47, "[{", 0xDB},
        {48, "]}", 0xDD},        {49, "\\|", 0xDC},       {51, ";:", 0xBA},
        {52, " ' ", 0xDE},       {53, "`~", 0xC0},        {54, ",", 0xBC},
        {55, ".", 0xBE},         {56, "/?", 0xBF},        {57, "CAPITAL", 0x14},
        {70, "SNAPSHOT", 0x2C},  {71, "SCROLL", 0x91},    {72, "PAUSE", 0x13},
        {73, "INSERT", 0x2D},    {74, "HOME", 0x24},      {75, "PRIOR", 0x21},
        {76, "DELETE", 0x2E},    {77, "END", 0x23},       {78, "NEXT", 0x22},
        {79, "RIGHT", 0x27},     {80, "LEFT", 0x25},      {81, "DOWN", 0x28},
        {82, "UP", 0x26},        {83, "NUMLOCK", 0x90},   {84, "DIVIDE", 0x6F},
        {85, "MULTIPLY", 0x6A},  {86, "SUBTRACT", 0x6D},  {87, "ADD", 0x6B},
        {98, "NUMPAD0", 0x60},   {99, "DECIMAL", 0x6E},   {101, "APPS", 0x5D},
        {116, "EXECUTE", 0x2B},  {117, "HELP", 0x2F},     {118, "MENU", 0},
        {119, "SELECT", 0x29},   {156, "CLEAR", 0x0C},    {159, "SEPARATOR", 0x6C},
        {224, "LCONTROL", 0xA2}, {225, "LSHIFT", 0xA0},   {226, "LMENU", 0xA4},
        {227, "LWIN", 0x5B},     {228, "RCONTROL", 0xA3}, {229, "RSHIFT", 0xA1},
        {230, "RMENU", 0xA5},    {231, "RWIN", 0x5C},     {240, "L-KEY", 0},
        {241, "R-KEY", 0},       {242, "M-KEY", 0},
    };
    // Static because the rows keep c_str() pointers into these strings, which must outlive the
    // returned vector. The order matches the order in which the loops below consume them.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (char c = 'A'; c <= 'Z'; ++c) n.emplace_back(1, c);
        for (char c = '1'; c <= '9'; ++c) n.emplace_back(1, c);
        for (int f = 1; f <= 24; ++f) n.push_back("F" + std::to_string(f));
        for (int k = 1; k <= 9; ++k) n.push_back("NUMPAD" + std::to_string(k));
        return n;
    }();
    std::size_t i = 0;
    // Code 4 is 'A' and code 29 is 'A' + 25 = 'Z'. One shared index i walks the names in step
    // across all five runs.
    for (int c = 4; c <= 29; ++c) rows.push_back({c, names[i++].c_str(), 'A' + (c - 4)});
    for (int c = 30; c <= 38; ++c) rows.push_back({c, names[i++].c_str(), '1' + (c - 30)});
    // Code 58 gets 0x70 and code 69 gets 0x70 + 11 = 0x7B; the run from 104 continues at 0x7C.
    for (int c = 58; c <= 69; ++c) rows.push_back({c, names[i++].c_str(), 0x70 + (c - 58)});
    for (int c = 104; c <= 115; ++c) rows.push_back({c, names[i++].c_str(), 0x7C + (c - 104)});
    // Keypad 1 to 9 sit at 89 to 97, while keypad 0 at 98 is a hand-written row.
    for (int c = 89; c <= 97; ++c) rows.push_back({c, names[i++].c_str(), 0x61 + (c - 89)});
    return rows;
}

TEST(KeyList, EveryRowHasItsNameAndVirtualKeyAndNothingElseIsNamed) {
    const std::vector<KeyRow> rows = keyList();
    // 56 hand-written rows plus 26 + 9 + 12 + 12 + 9 = 68 computed ones.
    ASSERT_EQ(rows.size(), 124u);
    std::vector<bool> named(256, false);
    for (const KeyRow& row : rows) {
        const auto code = static_cast<std::uint8_t>(row.code);
        named[code] = true;
        EXPECT_EQ(KeyNameOf(code), row.name) << row.code;
        // A row without a virtual key must pass its code through unchanged.
        const int vk = row.virtualKey != 0 ? row.virtualKey : row.code;
        EXPECT_EQ(UsageToVirtualKey(code), vk) << row.code;
        if (row.virtualKey != 0) {
            EXPECT_EQ(VirtualKeyToUsage(static_cast<std::uint8_t>(row.virtualKey)), row.code)
                << row.name;
        }
    }
    // Every code that no row marked must be unnamed.
    for (int code = 0; code < 256; ++code) {
        if (!named[code]) {
            EXPECT_EQ(KeyNameOf(static_cast<std::uint8_t>(code)), "NON-AVAILABLE") << code;
        }
    }
}

}  // namespace
}  // namespace kor
