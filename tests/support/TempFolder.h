#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kor::test {

// A fresh folder under the system's temporary folder (or under `base`), removed with everything
// in it at the end. Tests, benchmarks and fuzz targets share it.
class TempFolder {
  public:
    explicit TempFolder(
        std::string_view prefix = "kor",
        const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string pattern = (base / (std::string(prefix) + "_XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

    // Writes text to a file below the folder (or anywhere, for an absolute path), creating its
    // folders, bytes as given. A new file rather than a truncated one: truncating makes some
    // file systems flush.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view text) const {
        const std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::remove(file);
        std::ofstream(file, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
        return file;
    }
    std::string read(const std::filesystem::path& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

  private:
    std::filesystem::path path_;
};

// Section headers and key names of an ini file in file order ("[Init]", "CurConfig", ...);
// comment and blank lines left out.
inline std::vector<std::string> iniOutline(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> items;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        items.push_back(line[0] == '[' ? line : line.substr(0, line.find('=')));
    }
    return items;
}

}  // namespace kor::test
