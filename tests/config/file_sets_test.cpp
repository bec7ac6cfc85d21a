/*
 * Checks the helpers that build config file paths and section names from a base folder and a
 * language value. A parameterised suite runs one table row per language value: 0 selects the
 * INI_CN set and the other tested values the INI_EN set. Factory profile 5 is the only name that
 * singles out language 1. Plain tests cover the files that never depend on the language, the
 * profile section names and the fixed order in which layout files load.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/FileSets.h"

namespace kor {
namespace {

const std::filesystem::path EXE = "/opt/kor";
const std::filesystem::path SKINS = "/opt/kor/skins";

// One expected row per language value: each path tail is joined onto EXE or SKINS in the test, and
// factory5 is compared as a plain name.
struct LanguageCase {
    int language;
    std::string userMacro;
    std::string defaultMacro;
    std::string main;
    std::string colour;
    std::string advanced;
    std::string warning;
    std::string factory5;
};

const LanguageCase LANGUAGE_CASES[] = {
    {0, "Macro_CN.dat", "INI_CN/defMacro.dat", "INI_CN/skin_main.ini", "INI_CN/skin_color.ini",
     "INI_CN/skin_advance.ini", "INI_CN/LBWarning.ini", "CfgReset5"},
    {1, "Macro_EN.dat", "INI_EN/defMacro.dat", "INI_EN/skin_main_en.ini",
     "INI_EN/skin_color_en.ini", "INI_EN/skin_advance_en.ini", "INI_EN/LBWarning_en.ini",
     "CfgReset_EN5"},
    // Any other nonzero value is English too, except for the factory profile 5.
    {2, "Macro_EN.dat", "INI_EN/defMacro.dat", "INI_EN/skin_main_en.ini",
     "INI_EN/skin_color_en.ini", "INI_EN/skin_advance_en.ini", "INI_EN/LBWarning_en.ini",
     "CfgReset5"},
};

class FileSetByLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(FileSetByLanguage, PicksEveryFileOfTheLanguage) {
    const LanguageCase& c = GetParam();
    // The user macro file sits beside the executable, while every other per-language file sits
    // under the skins folder.
    EXPECT_EQ(userMacroFileOf(EXE, c.language), EXE / c.userMacro);
    EXPECT_EQ(defaultMacroFileOf(SKINS, c.language), SKINS / c.defaultMacro);
    EXPECT_EQ(layoutFileOf(SKINS, c.language, Layout::Main), SKINS / c.main);
    EXPECT_EQ(layoutFileOf(SKINS, c.language, Layout::Colour), SKINS / c.colour);
    EXPECT_EQ(layoutFileOf(SKINS, c.language, Layout::Advanced), SKINS / c.advanced);
    EXPECT_EQ(layoutFileOf(SKINS, c.language, Layout::Warning), SKINS / c.warning);
    EXPECT_EQ(factorySection(5, c.language), c.factory5);
    // The other factory profiles never depend on the language.
    for (int n = 1; n <= 4; ++n) {
        // For example, with language 1 and n = 3 the expected name is "CfgReset3", with no "_EN"
        // part.
        EXPECT_EQ(factorySection(n, c.language), "CfgReset" + std::to_string(n));
    }
}

// Gives each instance a readable name such as "language2", so a failing row shows which language
// value broke.
std::string languageName(const ::testing::TestParamInfo<LanguageCase>& p) {
    return "language" + std::to_string(p.param.language);
}

INSTANTIATE_TEST_SUITE_P(Languages, FileSetByLanguage, ::testing::ValuesIn(LANGUAGE_CASES),
                         languageName);

TEST(FileSets, LanguageIndependentFiles) {
    EXPECT_EQ(configPathOf(EXE), EXE / "config.ini");
    EXPECT_EQ(skinsFolderOf(EXE), EXE / "skins");
    EXPECT_EQ(builtInMacroFileOf(EXE), EXE / "constMacro.dat");
    // generic_string compares the joined path as text with '/' separators, not only by path
    // equality.
    EXPECT_EQ(skinsFolderOf(EXE).generic_string(), "/opt/kor/skins");
}

TEST(FileSets, ProfileSections) {
    const std::pair<int, const char*> cases[] = {
        {1, "Config1"}, {5, "Config5"}, {6, "Config6"}, {7, "Config7"}};
    // Profile n is expected to map to "Config" + n for every tested n, including 6 and 7, and no
    // language is involved.
    for (const auto& [n, name] : cases) EXPECT_EQ(profileSection(n), name);
}

TEST(FileSets, LoadOrderIsMainColourAdvancedWarning) {
    EXPECT_EQ(LAYOUT_LOAD_ORDER[0], Layout::Main);
    EXPECT_EQ(LAYOUT_LOAD_ORDER[1], Layout::Colour);
    EXPECT_EQ(LAYOUT_LOAD_ORDER[2], Layout::Advanced);
    EXPECT_EQ(LAYOUT_LOAD_ORDER[3], Layout::Warning);
}

}  // namespace
}  // namespace kor
