#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "platform/IniText.h"

namespace kor {

// Private-profile (INI) files as the program has always used them, read key by key and written
// one key or a batch of keys at a time. The text rules are IniText's; the files are reached
// through the Files port given at construction.
//
// - A missing file, section or key reads as the default; so does a file that cannot be read
//   (no permission, I/O error, a folder). Files of any size that fits into memory are read.
// - Parsed files are cached by path, size and modification time (checked against their content
//   while the modification is recent, as file times are coarse).
// - Every write reaches the disk atomically (Files::replace): a crash never leaves a torn file.
//   A file the user may not change (Files::canWrite: for instance one made read-only) or that
//   cannot be read is never written, and the write fails. A rewritten file keeps its encoding
//   (UTF-8 with or without BOM, UTF-16LE with BOM), line ends, permissions and, where the
//   system allows, owner. The new content is flushed before the replacement; the replacement
//   itself becomes durable with the file system's next commit, so a power loss right after a
//   write may bring back the previous content, whole.
// - Writes to one file through one IniFiles object are serialised across threads, so a second
//   thread never makes a write get lost. Writers through different IniFiles objects (or
//   processes) are not coordinated: each of their writes is still whole, but one may undo a
//   concurrent write of the other. The program writes its files through the one IniFiles of
//   its DriverState.
// All members may be called from any thread.
class IniFiles {
  public:
    explicit IniFiles(Files& files);
    ~IniFiles();
    IniFiles(const IniFiles&) = delete;
    IniFiles& operator=(const IniFiles&) = delete;

    // The value of key in section, or def when missing, cut to at most bufferChars - 1 UTF-16
    // code units as a buffer of bufferChars characters would hold it (a code point is never
    // split). bufferChars 0 gives an empty text.
    std::string get(const std::filesystem::path& file, std::string_view section,
                    std::string_view key, std::string_view def, std::size_t bufferChars);

    // Writes one key: creates the file and the section when missing, replaces the value of an
    // existing key in place, appends a new key after the last key of its section. Returns false
    // when the file cannot or may not be written, or when a name or value would not read back
    // (see acceptsWrite); the file on disk is then unchanged. Symbolic links are followed: the
    // file they lead to is rewritten. A write that would leave the file's bytes as they are does
    // not rewrite it.
    bool set(const std::filesystem::path& file, std::string_view section, std::string_view key,
             std::string_view value);

    // Writes several keys with one rewrite of the file: the result is byte for byte what the
    // same writes made one by one with the single-key set() would give, in order (a later
    // write of a key replaces an earlier one). When any write would be refused, none is made
    // and the file is unchanged. When the writes leave the file's bytes as they are (or there
    // are none), the file is not rewritten.
    bool set(const std::filesystem::path& file, std::span<const IniWrite> writes);

    // Whether the file exists as a regular file that can be read (into memory). A file that
    // cannot be read reads as missing everywhere. The file is read and cached as get() reads
    // it, so the gets that follow cost no second read.
    bool exists(const std::filesystem::path& file);

    // Files with a write under way right now (their write locks), for tests and diagnostics.
    std::size_t filesBeingWritten() const;

  private:
    struct Impl;
    Impl* impl_;
};

}  // namespace kor
