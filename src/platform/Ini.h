#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kor {

// One key to write: section, key name and value, as set() takes them.
struct IniWrite {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// Private-profile (INI) files as the program has always used them, read key by key and written
// one key or a batch of keys at a time. Portable: the same code on every system.
//
// - Section and key names compare without regard to (ASCII) case; blanks around names and
//   values are ignored; one pair of enclosing double or single quotes around a value is dropped.
// - Lines starting with ';' are comments and survive rewrites, like every line not touched.
// - A missing file, section or key reads as the default.
// - Text is UTF-8; UTF-16LE with a BOM is read too (and rewritten as UTF-8 with a BOM on the
//   next write). Invalid UTF-8 in a value comes back as U+FFFD; lines not touched by a write
//   keep their bytes. CRLF and LF line ends are both read; a rewrite keeps the file's line
//   ends, a new file gets CRLF.
// - Files above 16 MiB, folders and other non-files read as missing keys and are never written.
// - Parsed files are cached by path, size and modification time (checked against their content
//   while the modification is recent, as file times are coarse).
// - Every write reaches the disk atomically (temporary file + rename) and writes are serialised
//   across threads and across all IniFiles objects of the process: a crash never leaves a torn
//   file and a second thread never makes a write get lost. The new content is flushed before
//   the rename; the rename itself becomes durable with the file system's next commit, so a
//   power loss right after a write may bring back the previous content, whole.
// All members may be called from any thread.
class IniFiles {
  public:
    IniFiles();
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
    // when the file cannot be written, or when a name or value would not read back (empty or
    // bracketed names, a key with '=' or starting with ';', a line break anywhere); the file on
    // disk is then unchanged. Symbolic links are followed: the file they lead to is rewritten.
    // A write that would leave the file's bytes as they are does not rewrite it.
    bool set(const std::filesystem::path& file, std::string_view section, std::string_view key,
             std::string_view value);

    // Writes several keys with one rewrite of the file: the result is byte for byte what the
    // same writes made one by one with the single-key set() would give, in order (a later
    // write of a key replaces an earlier one). When any write would be refused, none is made
    // and the file is unchanged. When the writes leave the file's bytes as they are (or there
    // are none), the file is not rewritten.
    bool set(const std::filesystem::path& file, std::span<const IniWrite> writes);

    // Whether the file exists (as a regular file).
    static bool exists(const std::filesystem::path& file);

  private:
    struct Impl;
    Impl* impl_;
};

// The C library's text-to-integer rule (wcstol/atoi base 10): leading white space skipped, an
// optional sign, decimal digits up to the first other character; no digits gives 0. Values out
// of range saturate at the 32-bit limits instead of being undefined.
int toInt(std::string_view text);

}  // namespace kor
