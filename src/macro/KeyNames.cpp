/*
 * Builds, at compile time, a fixed table that maps one-byte event codes to display names and
 * virtual-key codes, and derives three 256-entry lookup arrays from it. Consecutive code runs are
 * generated by loops and the remaining rows come from SINGLES. An insertion sort then puts every
 * row in code order. The lookups default to -1 for the row and to identity for both key
 * conversions, so a byte without a row gets KEY_NAME_NONE or comes back unchanged. A static_assert
 * checks that codes and virtual keys are each unique, which makes the two conversion arrays
 * inverses on rows that have a virtual key.
 */
#include "macro/KeyNames.h"

#include <array>
#include <cstddef>

namespace kor {

namespace {

// Each letter name is a one-character view into this literal, so names stay valid for the whole
// program.
constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Starts at '1': the digits run covers codes 30..38 only, and "0" sits at code 39 in SINGLES.
constexpr std::string_view DIGITS = "123456789";
// Split across two runs: F1..F12 take codes 58..69 and F13..F24 take codes 104..115.
constexpr std::array<std::string_view, 24> FUNCTION_KEYS = {
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
constexpr std::array<std::string_view, 9> NUMPAD_KEYS = {"NUMPAD1", "NUMPAD2", "NUMPAD3",
                                                         "NUMPAD4", "NUMPAD5", "NUMPAD6",
                                                         "NUMPAD7", "NUMPAD8", "NUMPAD9"};

// Source row for a code outside the runs; a virtualKey of -1 becomes hasVirtualKey false with a
// stored virtualKey of 0.
struct Single {
    int code;
    std::string_view name;
    int virtualKey;  // -1: none
};

// The rows that are not part of a run.
constexpr Single SINGLES[] = {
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
    {116, "EXECUTE", 0x2B},  {117, "HELP", 0x2F},     {118, "MENU", -1},
    {119, "SELECT", 0x29},   {156, "CLEAR", 0x0C},    {159, "SEPARATOR", 0x6C},
    {224, "LCONTROL", 0xA2}, {225, "LSHIFT", 0xA0},   {226, "LMENU", 0xA4},
    {227, "LWIN", 0x5B},     {228, "RCONTROL", 0xA3}, {229, "RSHIFT", 0xA1},
    {230, "RMENU", 0xA5},    {231, "RWIN", 0x5C},     {240, "L-KEY", -1},
    {241, "R-KEY", -1},      {242, "M-KEY", -1},
};

// The run lengths here must match the loops in buildTable, because add writes rows[n++] without a
// bound check.
constexpr std::size_t ROW_COUNT = 26 + 9 + 12 + 9 + 12 + std::size(SINGLES);

constexpr std::array<KeyRow, ROW_COUNT> buildTable() {
    std::array<KeyRow, ROW_COUNT> rows{};
    std::size_t n = 0;
    auto add = [&](int code, std::string_view name, int vk) {
        // A negative vk is stored as hasVirtualKey false and virtualKey 0, and later lookups skip
        // that 0.
        rows[n++] = KeyRow{static_cast<std::uint8_t>(code), name, vk >= 0,
                           static_cast<std::uint8_t>(vk >= 0 ? vk : 0)};
    };
    // Runs: letters 4..29 = 'A'..'Z', digits 30..38 = '1'..'9', F1..F12 58..69,
    // NUMPAD1..9 89..97 = 0x61..0x69, F13..F24 104..115 = 0x7C..0x87.
    for (int i = 0; i < 26; ++i) add(4 + i, LETTERS.substr(i, 1), 0x41 + i);
    // Example: i = 0 gives code 30, name "1", virtual key 0x31.
    for (int i = 0; i < 9; ++i) add(30 + i, DIGITS.substr(i, 1), 0x31 + i);
    for (int i = 0; i < 12; ++i) add(58 + i, FUNCTION_KEYS[i], 0x70 + i);
    for (int i = 0; i < 9; ++i) add(89 + i, NUMPAD_KEYS[i], 0x61 + i);
    // Example: i = 0 gives code 104, name "F13", virtual key 0x7C.
    for (int i = 0; i < 12; ++i) add(104 + i, FUNCTION_KEYS[12 + i], 0x7C + i);
    for (const auto& s : SINGLES) add(s.code, s.name, s.virtualKey);
    // Code order.
    for (std::size_t i = 1; i < n; ++i) {
        // Insertion sort over all rows; SINGLES rows follow the runs, so code 39 ("0") moves back
        // until it lands right after code 38 ("9").
        for (std::size_t j = i; j > 0 && rows[j - 1].code > rows[j].code; --j) {
            const KeyRow t = rows[j];
            rows[j] = rows[j - 1];
            rows[j - 1] = t;
        }
    }
    return rows;
}

constexpr std::array<KeyRow, ROW_COUNT> KEY_TABLE = buildTable();

// Per-byte lookups derived from the table.
struct Lookups {
    // int16 so that the value can hold every row index and also -1 for a code without a row.
    std::array<std::int16_t, 256> rowOfCode{};
    std::array<std::uint8_t, 256> codeOfVirtualKey{};
    std::array<std::uint8_t, 256> virtualKeyOfCode{};
};

constexpr Lookups buildLookups() {
    Lookups l{};
    for (int v = 0; v < 256; ++v) {
        l.rowOfCode[v] = -1;
        // Identity defaults: a virtual key or code that no row claims converts to itself.
        l.codeOfVirtualKey[v] = static_cast<std::uint8_t>(v);
        l.virtualKeyOfCode[v] = static_cast<std::uint8_t>(v);
    }
    for (std::size_t r = 0; r < KEY_TABLE.size(); ++r) {
        const KeyRow& row = KEY_TABLE[r];
        l.rowOfCode[row.code] = static_cast<std::int16_t>(r);
        if (row.hasVirtualKey) {
            // Only rows with a virtual key fill the two conversion arrays, so 118 and 240..242
            // keep their identity entries.
            l.codeOfVirtualKey[row.virtualKey] = row.code;
            l.virtualKeyOfCode[row.code] = row.virtualKey;
        }
    }
    return l;
}

constexpr Lookups LOOKUPS = buildLookups();

// The table must be a one-to-one map between codes and virtual keys.
constexpr bool isOneToOne() {
    for (std::size_t a = 0; a < KEY_TABLE.size(); ++a) {
        for (std::size_t b = a + 1; b < KEY_TABLE.size(); ++b) {
            if (KEY_TABLE[a].code == KEY_TABLE[b].code) return false;
            if (KEY_TABLE[a].hasVirtualKey && KEY_TABLE[b].hasVirtualKey &&
                KEY_TABLE[a].virtualKey == KEY_TABLE[b].virtualKey)
                return false;
        }
    }
    return true;
}
static_assert(isOneToOne());

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const KeyRow> keyTable() {
    return KEY_TABLE;
}

std::string KeyNameOf(std::uint8_t code) {
    const int row = LOOKUPS.rowOfCode[code];
    // Copies the name; any code without a row, for example 0, gives KEY_NAME_NONE.
    return std::string(row < 0 ? KEY_NAME_NONE : KEY_TABLE[static_cast<std::size_t>(row)].name);
}

std::uint8_t VirtualKeyToUsage(std::uint8_t virtualKey) {
    // Example: 0x41 gives 4 (the 'A' row); a virtual key that no row uses comes back as itself.
    return LOOKUPS.codeOfVirtualKey[virtualKey];
}

std::uint8_t UsageToVirtualKey(std::uint8_t code) {
    // Example: 4 gives 0x41; 118 ("MENU") has no virtual key, so it returns 118.
    return LOOKUPS.virtualKeyOfCode[code];
}

}  // namespace kor
