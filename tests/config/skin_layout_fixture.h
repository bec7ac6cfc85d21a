#pragma once

#include <filesystem>
#include <string>

#include "config/FileSets.h"
#include "config/SkinItems.h"
#include "support/Fakes.h"
#include "support/TempFolder.h"

namespace kor::testing {

using test::TempFolder;
using RecordingSink = test::RecordingMessages;
using test::RecordingEnd;

// The number written for item i of a layout set: distinct per table and language.
struct SkinSetStyle {
    std::string prefix;  // label prefix, e.g. "EN" -> labels "EN-main-3"
    int offset = 0;      // added to every x
};

// Text of one layout file whose "BUTTONPOS" keys 0 ... count - 1 hold item i at
// (offset + i, 2 * i) of size 10 x 5, labelled "<prefix>-<table>-<i>".
inline std::string buttonPosSection(const SkinSetStyle& style, const std::string& table,
                                    int count) {
    std::string text = "[BUTTONPOS]\n";
    for (int i = 0; i < count; ++i) {
        text += std::to_string(i) + "=b," + std::to_string(style.offset + i) + "," +
                std::to_string(2 * i) + ",10,5," + style.prefix + "-" + table + "-" +
                std::to_string(i) + ",0\n";
    }
    return text;
}

inline std::string mainLayoutText(const SkinSetStyle& style) {
    std::string text = buttonPosSection(style, "main", MAIN_ITEM_COUNT);
    text += "[FUN_STRING]\n";
    for (int k = 1; k < FUNCTION_NAME_COUNT; ++k) {
        text += std::to_string(k) + "=" + style.prefix + "-fn-" + std::to_string(k) + "\n";
    }
    return text;
}

inline std::string advancedLayoutText(const SkinSetStyle& style) {
    std::string text = buttonPosSection(style, "adv", ADVANCED_ITEM_COUNT);
    const auto x = [&](int v) { return std::to_string(style.offset + v); };
    text += "[EDIT]\n3=e," + x(0) + ",100," + x(40) + ",120,0,0\n4=e," + x(0) + ",130," + x(60) +
            ",150,0,0\n";
    text += "[MACRODISPLAY]\n1=m," + x(0) + ",200," + x(80) + ",300,0,0\n2=m," + x(0) + ",310," +
            x(90) + ",400,0,0\n";
    return text;
}

// Writes the four layout files of one language under skinsFolder.
inline void writeLayoutSet(const TempFolder& folder, const std::filesystem::path& skinsRelative,
                           int language, const SkinSetStyle& style) {
    const std::filesystem::path skins = skinsRelative;
    folder.write(layoutFileOf(skins, language, Layout::Main), mainLayoutText(style));
    folder.write(layoutFileOf(skins, language, Layout::Colour),
                 buttonPosSection(style, "colour", COLOUR_ITEM_COUNT));
    folder.write(layoutFileOf(skins, language, Layout::Advanced), advancedLayoutText(style));
    folder.write(layoutFileOf(skins, language, Layout::Warning),
                 buttonPosSection(style, "warn", WARNING_ITEM_COUNT));
}

}  // namespace kor::testing
