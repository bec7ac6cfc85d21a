#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kor {

// One key to write: section, key name and value, as IniFiles::set() takes them.
struct IniWrite {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// The text of one private-profile (INI) file and its rules, without any file access: the same
// code on every system.
//
// - Section and key names compare without regard to (ASCII) case; blanks around names and
//   values are ignored; one pair of enclosing double or single quotes around a value is dropped.
// - Lines starting with ';' are comments. A repeated section is never read nor written; of a
//   repeated key the first counts.
// - Text is UTF-8, with or without BOM, or UTF-16LE with a BOM. Invalid UTF-8 in a value comes
//   back as U+FFFD (see fitToBuffer); in UTF-8 files, lines not touched by a write keep their
//   bytes. A UTF-16LE file is rewritten as UTF-16LE with BOM; units that are not valid UTF-16
//   then become U+FFFD, and so does each invalid UTF-8 byte of a name or value written to it
//   (names are looked up in such a file the same way, so they still find what was written).
// - CR LF, LF and a lone CR each end a line. A rewrite keeps the file's line ends (those of
//   its first line end); a file without one gets CR LF.
class IniText {
  public:
    // The text of a file from its bytes, empty for a new file.
    explicit IniText(std::string bytes = {});

    // The value of key in section as the file holds it, or nothing when the section or key is
    // missing (or a name is empty). Views into this text.
    std::optional<std::string_view> value(std::string_view section, std::string_view key) const;

    // The bytes of the file after writes, in the file's own encoding and line ends. Values of
    // keys the file has are replaced in place, new keys go after the last key line of their
    // section and new sections at the end, in the order of their first write; a later write of a
    // key replaces an earlier one. The result is byte for byte what the same writes give made
    // one at a time, each on the text the previous one left. Writes must be accepted by
    // acceptsWrite().
    std::string rewritten(std::span<const IniWrite> writes) const;

    // Bytes of decoded text held, for cache accounting.
    std::size_t size() const { return text_.size(); }

  private:
    struct KeyEntry {
        std::size_t valueBegin;  // first non-blank after '=' (or lineEnd)
        std::size_t valueEnd;    // after the last non-blank
        std::size_t lineEnd;     // before the line end characters
    };
    struct Section {
        std::unordered_map<std::string, KeyEntry> keys;  // lower-case name -> first occurrence
        std::size_t insertAt;  // after the last key line (or the header line), line end included
        bool insertAfterUnterminatedLine;  // that line is the file's last and has no line end
    };
    enum class Encoding { Utf8, Utf8Bom, Utf16LeBom };

    std::string body(std::span<const IniWrite> writes) const;
    // A name as this file stores it: in a UTF-16 file each invalid UTF-8 byte becomes U+FFFD.
    std::string_view asStored(std::string_view name, std::string& storage) const;

    std::string text_;  // UTF-8 (as found; UTF-16 files decoded), without BOM
    Encoding encoding_ = Encoding::Utf8;
    std::string eol_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;  // lower-case name -> first
};

// Whether a write would read back as written and keep the line structure of the file: refused
// are empty or bracketed names, a section name with ']', a key with '=' or starting with ';',
// and a line break (CR or LF) anywhere.
bool acceptsWrite(const IniWrite& write);

// text as a buffer of bufferChars characters holds it: at most bufferChars - 1 UTF-16 code units,
// a character that would not fit whole left out, each invalid UTF-8 byte as U+FFFD.
std::string fitToBuffer(std::string_view text, std::size_t bufferChars);

// The C library's text-to-integer rule (wcstol/atoi base 10): leading white space skipped, an
// optional sign, decimal digits up to the first other character; no digits gives 0. Values out
// of range saturate at the 32-bit limits instead of being undefined.
int toInt(std::string_view text);

}  // namespace kor
