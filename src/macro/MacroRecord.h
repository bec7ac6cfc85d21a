#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Utf.h"

namespace kor {

// An unsigned 16-bit little-endian number stored as two bytes, so that it can sit at an odd
// offset and the record's layout is the same on every machine.
struct Le16 {
    std::uint8_t lo = 0;
    std::uint8_t hi = 0;

    constexpr operator std::uint16_t() const noexcept {
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }
    constexpr Le16& operator=(std::uint16_t v) noexcept {
        lo = static_cast<std::uint8_t>(v & 0xFF);
        hi = static_cast<std::uint8_t>(v >> 8);
        return *this;
    }
};

// One macro event: an event code (KeyNames.h) and a type (1 down, 2 up).
struct MacroEvent {
    std::uint8_t code = 0;
    std::uint8_t type = 0;
};

inline constexpr std::size_t MACRO_EVENT_SLOTS = 255;
inline constexpr std::size_t MACRO_NAME_UNITS = 20;      // including the terminator
inline constexpr std::size_t MACRO_NAME_MAX_UNITS = 19;  // usable UTF-16 units
inline constexpr std::size_t MACRO_RECORD_SIZE = 1064;

// One macro: 1064 bytes without gaps, every multi-byte number little-endian. Value-initialised
// (MacroRecord{}) it is all zero. The byte image is what macro files store field by field.
struct MacroRecord {
    std::array<Le16, MACRO_NAME_UNITS> name{};  // UTF-16 units, zero-terminated, rest zero
    std::uint8_t repeatEnabled = 0;             // nonzero: play repeatCount times
    Le16 repeatCount{};                         // passes when repeatEnabled
    std::uint8_t eventCount = 0;                // used event slots 0 ... 255
    std::array<MacroEvent, MACRO_EVENT_SLOTS> events{};
    std::array<Le16, MACRO_EVENT_SLOTS> delays{};  // ms waited after event k

    // The name: the units before the first zero unit, never more than 19 (unit 19 belongs to
    // the terminator even when a file left it nonzero; the bytes themselves are kept so a
    // file round-trips unchanged). A high surrogate left alone by that cut is dropped.
    std::u16string nameText() const;

    // Replaces the name: zeroes the field and copies at most 19 units, never splitting a
    // surrogate pair, so the terminator is always there.
    void setName(std::u16string_view text);

    // Delay k in ms; slots outside 0 ... 254 read as 0 and are not written.
    std::uint16_t delay(std::size_t k) const { return k < delays.size() ? delays[k] : 0; }
    void setDelay(std::size_t k, std::uint16_t ms) {
        if (k < delays.size()) delays[k] = ms;
    }

    std::array<std::uint8_t, MACRO_RECORD_SIZE> toBytes() const;
    static MacroRecord fromBytes(const std::array<std::uint8_t, MACRO_RECORD_SIZE>& bytes);

    friend bool operator==(const MacroRecord& a, const MacroRecord& b) {
        return a.toBytes() == b.toBytes();
    }
};

static_assert(std::is_trivially_copyable_v<MacroRecord>);
static_assert(std::is_standard_layout_v<MacroRecord>);
static_assert(sizeof(MacroRecord) == MACRO_RECORD_SIZE);
static_assert(offsetof(MacroRecord, name) == 0);
static_assert(offsetof(MacroRecord, repeatEnabled) == 40);
static_assert(offsetof(MacroRecord, repeatCount) == 41);
static_assert(offsetof(MacroRecord, eventCount) == 43);
static_assert(offsetof(MacroRecord, events) == 44);
static_assert(offsetof(MacroRecord, delays) == 554);

// The contents of the user macro table.
struct UserMacros {
    static constexpr std::size_t CAPACITY = 12;
    std::array<MacroRecord, CAPACITY> records{};  // the defined ones first
    std::int16_t count = 0;                       // defined macros 0 ... 12
    std::int32_t currentMacro = 0;                // the macro the editor shows
};

// The name of user macro slot `slot` in UTF-8: a defined macro's, or the name a freed slot
// kept; empty outside 0 ... 11.
std::string userMacroName(const UserMacros& m, std::size_t slot);

// The names of the defined user macros in table order, UTF-8; a count outside 0 ... 12 from a
// file is taken as the nearest of them.
std::vector<std::string> definedMacroNames(const UserMacros& m);

// The contents of the built-in macro table.
struct BuiltInMacros {
    static constexpr std::size_t CAPACITY = 13;
    std::array<MacroRecord, CAPACITY> records{};
    std::int16_t count = 0;
};

// A macro table shared between the window's thread and the playback thread.
//
// The window's thread loads, saves and edits the table; the playback thread only reads it,
// by taking a snapshot (a copy made under the table's lock) of the record it is about to
// play. Every change, whether an edit of one record or a load that replaces the table,
// happens under the same lock, so a snapshot is always a whole record, never one torn
// between an old and a new state. Long work (file access) is done outside the lock: a load
// parses its file first and then swaps the results in under the lock.
template <class Contents>
class GuardedMacroTable {
  public:
    static constexpr std::size_t CAPACITY = Contents::CAPACITY;

    // A copy of record i; an all-zero record when i is outside 0 ... CAPACITY - 1.
    MacroRecord snapshot(int i) const {
        std::lock_guard lock(mutex_);
        if (i < 0 || static_cast<std::size_t>(i) >= CAPACITY) return MacroRecord{};
        return data_.records[static_cast<std::size_t>(i)];
    }

    std::int16_t count() const {
        std::lock_guard lock(mutex_);
        return data_.count;
    }

    // A copy of the whole table.
    Contents contents() const {
        std::lock_guard lock(mutex_);
        return data_;
    }

    // Runs f(Contents&) under the lock and returns its result: the one way to change the
    // table. Keep f short and free of file or device access.
    template <class F>
    decltype(auto) edit(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(data_);
    }

    // Runs f(const Contents&) under the lock.
    template <class F>
    decltype(auto) read(F&& f) const {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(std::as_const(data_));
    }

  private:
    mutable std::mutex mutex_;
    Contents data_{};
};

// The user macros (function codes 41 ... 52 play records 0 ... 11).
class MacroTable : public GuardedMacroTable<UserMacros> {
  public:
    std::int32_t currentMacro() const {
        return read([](const UserMacros& m) { return m.currentMacro; });
    }

    // The all-zero record that recording copies over a record before filling it.
    static const MacroRecord& blank() {
        static constexpr MacroRecord BLANK{};
        return BLANK;
    }
};

// The built-in macros (function codes 31 ... 38 play records 0 ... 7).
class BuiltInMacroTable : public GuardedMacroTable<BuiltInMacros> {};

}  // namespace kor
