#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/Files.h"
#include "platform/Ini.h"

namespace kor {

// Files on a POSIX system. A replacement is a temporary file in the same folder, flushed to
// disk, given the old file's permissions and owner, then renamed over the file.
class PosixFiles final : public Files {
  public:
    FileInfo stat(const std::filesystem::path& file) override;
    FileContent read(const std::filesystem::path& file) override;
    bool canWrite(const std::filesystem::path& file) override;
    std::optional<FileStamp> replace(const std::filesystem::path& file,
                                     std::string_view content) override;
    std::filesystem::path resolve(const std::filesystem::path& file) override;

    // Whether the file exists as a regular file that can be opened and read, without reading
    // it whole (korctl and the build tools check their inputs with it).
    bool isReadableFile(const std::filesystem::path& file);

  private:
    std::atomic<unsigned> tempCounter_{0};
};

namespace detail {
struct PosixFilesMember {
    PosixFiles posixFiles;
};
}  // namespace detail

// An IniFiles with its own POSIX adapter, for code that runs on Linux only (korctl, the build
// tools, tests).
class PosixIniFiles : private detail::PosixFilesMember, public IniFiles {
  public:
    PosixIniFiles() : IniFiles(posixFiles) {}
};

}  // namespace kor
