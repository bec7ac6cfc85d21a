#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kor {

// Where the user's files may go, from the environment.
struct UserEnvironment {
    std::string xdgDataHome;  // $XDG_DATA_HOME; used only when absolute
    std::string home;         // $HOME, or the home folder of the account
};

enum class CopyResult {
    Copied,   // the file is new, whole
    Present,  // something already had that name; it was left as it was
    Failed,   // nothing was made (no source, no room, no right)
};

// The folder operations that choosing and seeding the data folder need, one adapter per system.
class FolderFiles {
  public:
    virtual ~FolderFiles() = default;
    // Whether the user may create and replace files in the folder (it exists and is one).
    virtual bool canWriteFolder(const std::filesystem::path& folder) = 0;
    // Creates the folder and those above it that are missing; new folders are the user's alone.
    // True when the folder exists afterwards.
    virtual bool makeFolders(const std::filesystem::path& folder) = 0;
    // Copies `from` to `to` unless `to` exists. The copy appears whole or not at all: a crash
    // never leaves a part of it under the name, and a copy made at the same moment by another
    // process is never replaced.
    virtual CopyResult copyIfAbsent(const std::filesystem::path& from,
                                    const std::filesystem::path& to) = 0;
    // The text of a small file; nothing when it cannot be read.
    virtual std::optional<std::string> readText(const std::filesystem::path& file) = 0;
    // The folder a path finally names (absolute, links followed); the path itself on failure.
    virtual std::filesystem::path canonical(const std::filesystem::path& folder) = 0;
};

}  // namespace kor
