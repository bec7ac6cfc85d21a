#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Ini.h"
#include "platform/Messages.h"

namespace kor {

// The seven comma-separated fields of one skin layout entry.
using SkinEntryFields = std::array<std::string, 7>;

// Values are read into a buffer of this many characters, so at most 259 come back.
inline constexpr std::size_t SKIN_ENTRY_BUFFER_CHARS = 260;

// How one value splits into fields.
struct SkinEntrySplit {
    SkinEntryFields fields;
    bool tooManyCommas = false;  // more than six commas; field 7 then holds the rest
};

// Splits a value from the left: field k is the text before comma k (the text between comma
// k - 1 and comma k), field 7 everything after the sixth comma, further commas included.
// Fields without text stay empty.
SkinEntrySplit splitSkinEntry(std::string_view value);

// Reads entries of the skin layout files. A missing file shows "找不到配置文件" and ends the
// program; once the end has begun every further read returns empty fields and shows nothing.
class SkinEntryReader {
  public:
    SkinEntryReader(IniFiles& ini, MessageSink& messages, ProgramEnd& programEnd)
        : ini_(ini), messages_(messages), programEnd_(programEnd) {}

    // Key "<index>" of section in file, split into seven fields. More than six commas shows
    // "加载ini错误！" and still returns the split fields.
    SkinEntryFields readSkinEntry(const std::filesystem::path& file, std::string_view section,
                                  int index);

  private:
    IniFiles& ini_;
    MessageSink& messages_;
    ProgramEnd& programEnd_;
};

}  // namespace kor
