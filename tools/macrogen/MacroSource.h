#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/MacroRecord.h"

namespace kor::macrogen {

// The readable macro source the shipped macro files are generated from. One file per macro
// file; lines are
//
//   # a comment (also ';'), or a blank line
//   macro "Copy" repeat=off count=1    starts a macro; repeat and count are optional
//   down LCONTROL 20                   press a key or button, then wait 20 ms
//   up LCONTROL 20                     release it, then wait 20 ms
//
// A key is a name as the event list shows it (KeyNameOf: "A", "LCONTROL", "F5", "L-KEY", ...,
// letters in any case) or code:N with the event code N in decimal. The source is checked
// strictly, since a mistake in it would otherwise ship: every key pressed is released before
// the macro ends, nothing is released that is not held, at most six keyboard keys are held at
// once, delays are 15 ... 65535 ms (playback never waits less than 15), names are 1 ... 19
// UTF-16 units and unique, and every code survives a save and load of a macro file.

inline constexpr std::size_t MAX_SOURCE_EVENTS = 254;  // the program itself never uses slot 254
inline constexpr std::size_t MAX_HELD_KEYS = 6;        // keyboard keys the mouse can hold
inline constexpr std::uint16_t MIN_DELAY_MS = 15;      // playback waits at least this long

struct SourceEvent {
    std::uint8_t code = 0;
    std::uint8_t type = 0;  // 1 down, 2 up
    std::uint16_t delay = 0;
    friend bool operator==(const SourceEvent&, const SourceEvent&) = default;
};

struct SourceMacro {
    std::u16string name;
    bool repeatEnabled = false;
    std::uint16_t repeatCount = 1;
    std::vector<SourceEvent> events;
    int line = 0;  // of the "macro" line
};

struct SourceError {
    std::string file;
    int line = 0;
    std::string message;
    // "file:line: error: message"
    std::string text() const;
};

struct ParseResult {
    std::vector<SourceMacro> macros;
    std::optional<SourceError> error;  // set: macros is incomplete and must not be written
};

// Parses one source file. fileName is only used in error texts; maxMacros is the capacity
// of the table the file is meant for. Stops at the first error.
ParseResult parseMacroSource(std::string_view text, std::string_view fileName,
                             std::size_t maxMacros);

// The event code of a key token ("LCONTROL", "c", "code:224"); nothing when it names no key.
std::optional<std::uint8_t> keyCodeOf(std::string_view token);

// The record the program keeps for a source macro.
MacroRecord toRecord(const SourceMacro& macro);

}  // namespace kor::macrogen
