#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/TempFolder.h"

namespace kor::test {

// The flat-colour test skin, drawn by skingen once per test program from the shipped English
// layouts: a folder of the skin's pictures (*.jpg) with the layouts in INI_EN.
inline std::filesystem::path flatSkin() {
    static const TempFolder skins("kor_flat_skin");
    static const bool drawn = [] {
        std::filesystem::copy(std::filesystem::path(KOR_OUT_DIR) / "skins" / "INI_EN",
                              skins / "INI_EN", std::filesystem::copy_options::recursive);
        const std::string command = "QT_QPA_PLATFORM=offscreen '" + std::string(KOR_SKINGEN) +
                                    "' --flat '" + skins.path().string() + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }();
    if (!drawn) throw std::runtime_error("skingen --flat failed");
    return skins.path();
}

// A copy of the runnable folder's data (config.ini, the macro files, the layout files and
// default macros of both languages) in a fresh temporary folder; with pictures, the skin's
// pictures too, or the flat-colour test skin skingen draws from the shipped layouts.
enum class Pictures { None, Shipped, Flat };

class ShippedFolder {
  public:
    explicit ShippedFolder(Pictures pictures = Pictures::None) : folder_("kor_window") {
        namespace fs = std::filesystem;
        const fs::path out = KOR_OUT_DIR;
        for (const char* file : {"config.ini", "Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            fs::copy_file(out / file, folder_ / file);
        }
        fs::create_directories(folder_ / "skins");
        for (const char* language : {"INI_EN", "INI_CN"}) {
            fs::copy(out / "skins" / language, folder_ / "skins" / language,
                     fs::copy_options::recursive);
        }
        if (pictures == Pictures::Shipped) copyPictures(out / "skins");
        if (pictures == Pictures::Flat) copyPictures(flatSkin());
    }

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return folder_ / name;
    }
    const TempFolder& folder() const { return folder_; }

  private:
    void copyPictures(const std::filesystem::path& skins) {
        for (const auto& entry : std::filesystem::directory_iterator(skins)) {
            if (entry.path().extension() == ".jpg") {
                std::filesystem::copy_file(entry.path(),
                                           folder_ / "skins" / entry.path().filename());
            }
        }
    }

    TempFolder folder_;
};

}  // namespace kor::test
