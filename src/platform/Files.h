#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kor {

// Identity of one version of a file: replacing a file gives it a new file id, rewriting it in
// place a new modification time.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t fileId = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;  // nanoseconds since 1970 (UTC)
    bool operator==(const FileStamp&) const = default;
};

enum class FileKind {
    Missing,  // no such file (nor folder on the way)
    Regular,
    Other,    // a folder, device, pipe ...
    Unknown,  // the system would not say (no permission on a folder on the way, I/O error)
};

struct FileInfo {
    FileKind kind = FileKind::Missing;
    FileStamp stamp;  // for a regular file
};

enum class ReadStatus { Ok, Missing, Unreadable };

struct FileContent {
    ReadStatus status = ReadStatus::Missing;  // Unreadable: not a regular file, or not readable
    std::string bytes;
    FileStamp stamp;            // of the file as read
    bool stable = false;        // the file did not change while it was read
    std::int64_t readAtNs = 0;  // the file system's clock (UTC, ns since 1970) when reading began
};

// The file operations the ini engine asks for, one adapter per system. Paths are taken as
// given (relative paths against the process's folder). All members may be called from any
// thread.
class Files {
  public:
    virtual ~Files() = default;

    virtual FileInfo stat(const std::filesystem::path& file) = 0;

    // The whole content of a regular file, of any size that fits into memory.
    virtual FileContent read(const std::filesystem::path& file) = 0;

    // Whether the user may change the file: it exists, is not marked read-only (a file whose
    // owner may not write it counts as marked, whoever runs the program) and the system lets
    // the user write it.
    virtual bool canWrite(const std::filesystem::path& file) = 0;

    // Replaces the file with content atomically: afterwards the name leads to the old content or
    // to the new one, each whole, even after a crash; a failure leaves the old file as it was and
    // nothing else behind. The new file keeps the permissions of the one it replaces (and its
    // owner where the system lets the program keep it); a new file gets the usual ones. An
    // existing file the user may not change (see canWrite) is left alone. Returns the stamp of
    // the new file, or nothing on failure.
    virtual std::optional<FileStamp> replace(const std::filesystem::path& file,
                                             std::string_view content) = 0;

    // The file a path finally names (absolute, links followed): where a replacement lands, and
    // one name for every spelling of the same file.
    virtual std::filesystem::path resolve(const std::filesystem::path& file) = 0;
};

}  // namespace kor
