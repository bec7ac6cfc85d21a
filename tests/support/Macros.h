#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "macro/MacroRecord.h"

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

}  // namespace kor::test
