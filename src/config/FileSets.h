#pragma once

#include <array>
#include <filesystem>
#include <string>

namespace kor {

// The two folders of the program: its own (the executables, skins/, constMacro.dat, the user
// guide) and the one holding the user's data (config.ini, the user macro files). A runnable
// folder that its user may change is both.
struct ProgramFolders {
    std::filesystem::path program;
    std::filesystem::path data;
    static ProgramFolders same(const std::filesystem::path& folder) { return {folder, folder}; }
    bool operator==(const ProgramFolders&) const = default;
};

// Every file the program reads or writes, derived from its folders and the language (nonzero:
// English, 0: Chinese). Paths are built with the platform's separator.
std::filesystem::path configPathOf(const std::filesystem::path& dataFolder);      // config.ini
std::filesystem::path skinsFolderOf(const std::filesystem::path& programFolder);  // skins/
// Macro_EN.dat / Macro_CN.dat in the data folder.
std::filesystem::path userMacroFileOf(const std::filesystem::path& dataFolder, int language);
// constMacro.dat in the program's folder (built-in macros, both languages).
std::filesystem::path builtInMacroFileOf(const std::filesystem::path& programFolder);
// skins/INI_EN/defMacro.dat or skins/INI_CN/defMacro.dat.
std::filesystem::path defaultMacroFileOf(const std::filesystem::path& skinsFolder, int language);

// The four layout files, in the order they are loaded.
enum class Layout { Main, Colour, Advanced, Warning };
inline constexpr std::array<Layout, 4> LAYOUT_LOAD_ORDER = {Layout::Main, Layout::Colour,
                                                            Layout::Advanced, Layout::Warning};
std::filesystem::path layoutFileOf(const std::filesystem::path& skinsFolder, int language,
                                   Layout layout);

// Section of a profile: "Config" + n, and the factory section reset reads for profile n
// ("CfgReset_EN5" for profile 5 only when language is exactly 1).
std::string profileSection(int n);
std::string factorySection(int n, int language);

}  // namespace kor
