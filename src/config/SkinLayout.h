#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "config/SkinEntry.h"
#include "config/SkinItems.h"

namespace kor {

// Sections of the layout files.
inline constexpr std::string_view SECTION_BUTTONPOS = "BUTTONPOS";
inline constexpr std::string_view SECTION_FUN_STRING = "FUN_STRING";
inline constexpr std::string_view SECTION_EDIT = "EDIT";
inline constexpr std::string_view SECTION_MACRODISPLAY = "MACRODISPLAY";

// One item of a skinned window: a rectangle in window pixels and its label (UTF-8).
struct SkinItem {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string label;

    // x <= px < x + width and y <= py < y + height. An empty or negative size holds nothing.
    bool contains(std::int32_t px, std::int32_t py) const {
        // 64-bit sums: the numbers come from a file and may be anything.
        return px >= x && py >= y && std::int64_t{px} < std::int64_t{x} + width &&
               std::int64_t{py} < std::int64_t{y} + height;
    }

    bool operator==(const SkinItem&) const = default;
};

// A child control's rectangle, by its edges.
struct SkinRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const SkinRect&) const = default;
};

// Every table loaded from the four layout files of one language.
struct SkinLayouts {
    std::array<SkinItem, MAIN_ITEM_COUNT> mainItems{};
    std::array<std::string, FUNCTION_NAME_COUNT> functionNames{};
    std::array<SkinItem, ADVANCED_ITEM_COUNT> advancedItems{};
    SkinRect repeatCountEditRect;  // control 10004
    SkinRect macroNameEditRect;    // control 10000
    SkinRect macroListRect;        // control 10001
    SkinRect eventListRect;        // control 10002
    std::array<SkinItem, COLOUR_ITEM_COUNT> colourItems{};
    std::array<SkinItem, WARNING_ITEM_COUNT> warningItems{};
};

// An item from the fields of a "BUTTONPOS" entry: x, y, width, height from fields 2 ... 5, the
// label from field 6.
SkinItem skinItemOf(const SkinEntryFields& fields);
// A control rectangle from the fields of an "EDIT" or "MACRODISPLAY" entry: left, top, right,
// bottom from fields 2 ... 5.
SkinRect skinRectOf(const SkinEntryFields& fields);

// Reads the four layout files of the language (nonzero: English) in the order main page,
// colour page, macro page, warning dialog, overwriting every table. A missing file makes the
// reader end the program; the tables are then left empty from that file on.
void LoadSkinLayouts(SkinEntryReader& reader, const std::filesystem::path& skinsFolder,
                     int language, SkinLayouts& layouts);

}  // namespace kor
