#include "macro/MacroFiles.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "macro/KeyNames.h"
#include "platform/Ini.h"
#include "platform/Messages.h"

namespace kor {

namespace {

// Read buffers, in characters including the terminator: macroNum keeps at most two digits;
// a macro value comes back whole.
constexpr std::size_t COUNT_BUFFER_CHARS = 3;
constexpr std::size_t VALUE_BUFFER_CHARS = MACRO_VALUE_CHARS + 1;

constexpr std::size_t NAME_BYTES = 2 * MACRO_NAME_UNITS;  // fields 0 ... 39
constexpr std::size_t EVENTS_FIELD = 44;                  // first field of event 0

void appendThreeDigits(std::string& out, std::uint8_t v) {
    out += static_cast<char>('0' + v / 100);
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

// One character per UTF-16 unit of value: ASCII as is, any other unit as a character that
// is neither blank, sign nor digit, so field positions and conversions match wide text.
std::string unitsOf(std::string_view value) {
    if (std::all_of(value.begin(), value.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(value);
    const std::u16string wide = utf8ToUtf16(value);
    std::string units(wide.size(), '\x7F');
    for (std::size_t i = 0; i < wide.size(); ++i)
        if (wide[i] < 0x80) units[i] = static_cast<char>(wide[i]);
    return units;
}

// The records of a macro file, at most capacity of them; none when the file is missing.
struct FileMacros {
    std::vector<MacroRecord> records;
};

FileMacros readMacroFile(const std::filesystem::path& file, std::size_t capacity, IniFiles& ini,
                         MessageSink& messages) {
    FileMacros result;
    if (!ini.exists(file)) {
        messages.showMessage(MSG_FILE_NOT_FOUND);
        return result;
    }
    const int stored = toInt(ini.get(file, MACRO_SECTION, MACRO_COUNT_KEY, "", COUNT_BUFFER_CHARS));
    // Only as many macros as the table holds; a negative count means none.
    const auto count = static_cast<std::size_t>(std::clamp(stored, 0, static_cast<int>(capacity)));
    result.records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        result.records.push_back(parseMacroValue(
            ini.get(file, MACRO_SECTION, std::to_string(i), "", VALUE_BUFFER_CHARS)));
    }
    return result;
}

template <class Contents>
void storeLoaded(Contents& data, const FileMacros& loaded) {
    std::copy(loaded.records.begin(), loaded.records.end(), data.records.begin());
    data.count = static_cast<std::int16_t>(loaded.records.size());
}

// Whether the file already holds exactly value for key: such keys are left out of a save, so
// that a value stored in quotes keeps them.
bool holds(IniFiles& ini, const std::filesystem::path& file, const std::string& key,
           const std::string& value) {
    return ini.get(file, MACRO_SECTION, key, "", value.size() + 2) == value;
}

}  // namespace

std::string formatThreeDigits(std::uint8_t value) {
    std::string out;
    appendThreeDigits(out, value);
    return out;
}

std::string formatMacroValue(const MacroRecord& record) {
    auto bytes = record.toBytes();
    for (std::size_t k = 0; k < MACRO_EVENT_SLOTS; ++k) {
        auto& code = bytes[EVENTS_FIELD + 2 * k];
        code = UsageToVirtualKey(code);
    }
    std::string out;
    out.reserve(MACRO_VALUE_CHARS);
    // Fields follow the record up to the header; then each event is code, type, delay low,
    // delay high.
    for (std::size_t e = 0; e < EVENTS_FIELD; ++e) appendThreeDigits(out, bytes[e]);
    for (std::size_t k = 0; k < MACRO_EVENT_SLOTS; ++k) {
        appendThreeDigits(out, bytes[EVENTS_FIELD + 2 * k]);
        appendThreeDigits(out, bytes[EVENTS_FIELD + 2 * k + 1]);
        appendThreeDigits(out, record.delays[k].lo);
        appendThreeDigits(out, record.delays[k].hi);
    }
    return out;
}

MacroRecord parseMacroValue(std::string_view value) {
    const std::string units = unitsOf(value);
    const std::string_view text = units;
    auto field = [&](std::size_t e) -> std::uint8_t {
        const std::size_t at = 3 * e;
        if (at >= text.size()) return 0;
        return static_cast<std::uint8_t>(toInt(text.substr(at, 3)) & 0xFF);
    };
    MacroRecord record;
    for (std::size_t u = 0; u < MACRO_NAME_UNITS; ++u) {
        record.name[u].lo = field(2 * u);
        record.name[u].hi = field(2 * u + 1);
    }
    static_assert(NAME_BYTES == 40);
    record.repeatEnabled = field(40);
    record.repeatCount.lo = field(41);
    record.repeatCount.hi = field(42);
    record.eventCount = field(43);
    for (std::size_t k = 0; k < MACRO_EVENT_SLOTS; ++k) {
        const std::size_t e = EVENTS_FIELD + 4 * k;
        record.events[k].code = VirtualKeyToUsage(field(e));
        record.events[k].type = field(e + 1);
        record.delays[k].lo = field(e + 2);
        record.delays[k].hi = field(e + 3);
    }
    return record;
}

void loadUserMacros(const std::filesystem::path& file, MacroTable& table, IniFiles& ini,
                    MessageSink& messages) {
    const FileMacros loaded = readMacroFile(file, MacroTable::CAPACITY, ini, messages);
    table.edit([&](UserMacros& data) {
        storeLoaded(data, loaded);
        data.currentMacro = data.count >= 1 ? data.count - 1 : 0;
    });
}

void loadBuiltInMacros(const std::filesystem::path& file, BuiltInMacroTable& table, IniFiles& ini,
                       MessageSink& messages) {
    const FileMacros loaded = readMacroFile(file, BuiltInMacroTable::CAPACITY, ini, messages);
    table.edit([&](BuiltInMacros& data) { storeLoaded(data, loaded); });
}

bool saveUserMacros(const std::filesystem::path& file, const MacroTable& table, IniFiles& ini) {
    const UserMacros data = table.contents();
    const auto count = static_cast<std::size_t>(
        std::clamp<int>(data.count, 0, static_cast<int>(MacroTable::CAPACITY)));
    std::vector<std::pair<std::string, std::string>> keys;  // name, value
    keys.reserve(count + 1);
    keys.emplace_back(MACRO_COUNT_KEY, std::to_string(count));
    for (std::size_t i = 0; i < count; ++i) {
        keys.emplace_back(std::to_string(i), formatMacroValue(data.records[i]));
    }
    std::vector<IniWrite> writes;
    writes.reserve(keys.size());
    for (const auto& [key, value] : keys) {
        if (!holds(ini, file, key, value)) writes.push_back(IniWrite{MACRO_SECTION, key, value});
    }
    // The changed keys in one rewrite of the file: a failed save leaves it as it was.
    return ini.set(file, writes);
}

}  // namespace kor
