#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "macro/MacroFiles.h"
#include "macro/MacroRecord.h"
#include "platform/Ini.h"

namespace kor::test {

// One macro event as tests write it: code, type (1 down, 2 up), delay in ms.
struct Ev {
    std::uint8_t code;
    std::uint8_t type;
    std::uint16_t delay;
};

inline MacroRecord makeMacro(std::initializer_list<Ev> events, std::uint8_t repeatEnabled = 0,
                             std::uint16_t repeatCount = 0, std::u16string_view name = u"m") {
    MacroRecord r;
    r.setName(name);
    r.repeatEnabled = repeatEnabled;
    r.repeatCount = repeatCount;
    for (const Ev& e : events) {
        r.events[r.eventCount] = {e.code, e.type};
        r.setDelay(r.eventCount, e.delay);
        ++r.eventCount;
    }
    return r;
}

// Writes `records` (at most 12) as a user macro file, as the program saves its table.
inline bool writeMacroFile(const std::filesystem::path& file,
                           const std::vector<MacroRecord>& records, IniFiles& ini) {
    MacroTable table;
    table.edit([&](UserMacros& m) {
        const std::size_t n = std::min(records.size(), m.records.size());
        std::copy_n(records.begin(), n, m.records.begin());
        m.count = static_cast<std::int16_t>(n);
    });
    return saveUserMacros(file, table, ini);
}

}  // namespace kor::test
