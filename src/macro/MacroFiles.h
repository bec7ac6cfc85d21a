#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "macro/MacroRecord.h"

namespace kor {

class IniFiles;
class MessageSink;

// Macro files are private-profile files: section "Macros", key "macroNum" with the number of
// macros, keys "0", "1", ... with one macro each. A macro is 1064 fields of three decimal
// digits, one per record byte in record order, without separators (3192 characters); event
// codes are stored as Windows virtual-key codes.
inline constexpr std::string_view MACRO_SECTION = "Macros";
inline constexpr std::string_view MACRO_COUNT_KEY = "macroNum";
inline constexpr std::size_t MACRO_VALUE_CHARS = 3 * MACRO_RECORD_SIZE;

// 65 -> "065", 7 -> "007", 200 -> "200".
std::string formatThreeDigits(std::uint8_t value);

// The 3192-character value of a record; every event code goes through UsageToVirtualKey.
std::string formatMacroValue(const MacroRecord& record);

// A record from a stored value: field e is the three characters at 3e (fewer or none at the
// end of a short value), converted with the C rules (leading blanks, a sign, digits up to the
// first other character; nothing gives 0), low 8 bits kept. Event codes go through
// VirtualKeyToUsage. Positions count UTF-16 units, as the value is wide text.
MacroRecord parseMacroValue(std::string_view value);

// Replaces the user table with the macros of file: records 0 ... count - 1, the count, and
// currentMacro (count - 1, or 0 for an empty table). Records beyond the count keep what they
// held. A missing file shows MSG_FILE_NOT_FOUND once and gives an empty table. A macroNum
// below 0 gives 0 macros; one above the table's 12 slots loads the first 12 and leaves the
// file alone.
void loadUserMacros(const std::filesystem::path& file, MacroTable& table, IniFiles& ini,
                    MessageSink& messages);

// As loadUserMacros for the built-in table (13 slots, no currentMacro).
void loadBuiltInMacros(const std::filesystem::path& file, BuiltInMacroTable& table, IniFiles& ini,
                       MessageSink& messages);

// Writes macroNum and keys 0 ... count - 1 of the user table to file. Keys of higher indices
// left from a larger table stay in the file; loading ignores them. A key that already holds
// its value is not rewritten. Returns false when some write failed (each write is atomic, so
// the file is never torn).
bool saveUserMacros(const std::filesystem::path& file, const MacroTable& table, IniFiles& ini);

}  // namespace kor
