#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/FolderFiles.h"

namespace kor {

// Folders on a POSIX system. A folder whose owner may not write it counts as read-only for
// everyone, root included, as files do for the Files adapter. New folders get mode 0700; a
// copy is a temporary file in the target's folder, flushed to disk, then linked to its name,
// which fails rather than replacing a file that appeared meanwhile.
class PosixFolderFiles final : public FolderFiles {
  public:
    bool canWriteFolder(const std::filesystem::path& folder) override;
    bool makeFolders(const std::filesystem::path& folder) override;
    CopyResult copyIfAbsent(const std::filesystem::path& from,
                            const std::filesystem::path& to) override;
    std::optional<std::string> readText(const std::filesystem::path& file) override;
    std::filesystem::path canonical(const std::filesystem::path& folder) override;

  private:
    std::atomic<unsigned> tempCounter_{0};
};

}  // namespace kor
