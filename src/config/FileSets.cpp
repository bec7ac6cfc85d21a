/*
 * Maps the program folder, the data folder and a language value to the paths of the config, macro
 * and layout files, and profile numbers to INI section names. Each language-dependent file is a
 * pair of relative paths, and pick chooses between them. Layout files are looked up by the enum's
 * value in a table kept in enum order.
 */
#include "config/FileSets.h"

namespace kor {

namespace {

// One language-dependent file: its English and Chinese relative path.
struct FilePair {
    const char* english;
    const char* chinese;
};

// Only 0 gives the Chinese path; any nonzero value, such as 1, 2 or -1, gives the English one.
const char* pick(const FilePair& pair, int language) {
    return language != 0 ? pair.english : pair.chinese;
}

constexpr FilePair USER_MACRO_FILE = {"Macro_EN.dat", "Macro_CN.dat"};
constexpr FilePair DEFAULT_MACRO_FILE = {"INI_EN/defMacro.dat", "INI_CN/defMacro.dat"};

// Indexed by Layout.
constexpr FilePair LAYOUT_FILES[] = {
    {"INI_EN/skin_main_en.ini", "INI_CN/skin_main.ini"},
    {"INI_EN/skin_color_en.ini", "INI_CN/skin_color.ini"},
    {"INI_EN/skin_advance_en.ini", "INI_CN/skin_advance.ini"},
    {"INI_EN/LBWarning_en.ini", "INI_CN/LBWarning.ini"},
};

}  // namespace

std::filesystem::path configPathOf(const std::filesystem::path& dataFolder) {
    return dataFolder / "config.ini";
}

std::filesystem::path skinsFolderOf(const std::filesystem::path& programFolder) {
    return programFolder / "skins";
}

std::filesystem::path userMacroFileOf(const std::filesystem::path& dataFolder, int language) {
    return dataFolder / pick(USER_MACRO_FILE, language);
}

std::filesystem::path builtInMacroFileOf(const std::filesystem::path& programFolder) {
    return programFolder / "constMacro.dat";
}

std::filesystem::path defaultMacroFileOf(const std::filesystem::path& skinsFolder, int language) {
    return skinsFolder / pick(DEFAULT_MACRO_FILE, language);
}

std::filesystem::path layoutFileOf(const std::filesystem::path& skinsFolder, int language,
                                   Layout layout) {
    // Relies on Main, Colour, Advanced, Warning having values 0 ... 3, the row order of
    // LAYOUT_FILES.
    const auto index = static_cast<std::size_t>(layout);
    // A Layout cast from an out-of-range integer yields an empty path instead of reading past the
    // four rows.
    if (index >= std::size(LAYOUT_FILES)) return {};
    return skinsFolder / pick(LAYOUT_FILES[index], language);
}

// No range check: 5 gives "Config5", and 0 still gives "Config0".
std::string profileSection(int n) {
    return "Config" + std::to_string(n);
}

std::string factorySection(int n, int language) {
    // Only an exact 1 selects the English factory profile 5; other nonzero values do not.
    if (n == 5 && language == 1) return "CfgReset_EN5";
    // For example, profile 3 gives "CfgReset3" in either language, and profile 5 with language 2
    // gives "CfgReset5".
    return "CfgReset" + std::to_string(n);
}

}  // namespace kor
