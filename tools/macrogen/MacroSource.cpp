/*
 * Parses the readable macro source line by line into SourceMacro values, checking each statement
 * strictly and stopping at the first error, and turns parsed macros into MacroRecords.
 * parseMacroSource builds a Parser whose run feeds each trimmed line to parseLine. A "macro" line
 * closes the open macro through finishMacro and opens the next through startMacro; each "down" or
 * "up" line goes to addEvent. The open macro and the codes it currently holds are the parser's
 * shared state, fail keeps only the first error, and run stops reading once one is set.
 */
#include "MacroSource.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

#include "macro/KeyNames.h"

namespace kor::macrogen {

namespace {

// Only space and tab count as blanks; any other whitespace stays part of a token.
constexpr std::string_view BLANKS = " \t";

// Returns an empty view when s is all blanks; e.g. "  ab \t" gives "ab".
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(BLANKS);
    return s.substr(first, last - first + 1);
}

// Splits on runs of blanks, so leading, trailing and repeated blanks yield no empty tokens; e.g.
// "down  A 20" gives three tokens.
std::vector<std::string_view> splitBlanks(std::string_view s) {
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    while (true) {
        pos = s.find_first_not_of(BLANKS, pos);
        if (pos == std::string_view::npos) break;
        std::size_t end = s.find_first_of(BLANKS, pos);
        if (end == std::string_view::npos) end = s.size();
        tokens.push_back(s.substr(pos, end - pos));
        pos = end;
    }
    return tokens;
}

// Folds ASCII letters only; every other byte, including those of UTF-8 sequences, compares
// unchanged.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

// A plain decimal number (digits only) no larger than max.
std::optional<unsigned> parseNumber(std::string_view s, unsigned max) {
    // Allowing at most six digits keeps the value below one million, so from_chars cannot overflow
    // unsigned; the digit check also rejects signs, blanks and hex. E.g. "65536" with max 65535
    // gives nothing.
    if (s.empty() || s.size() > 6 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned value = 0;
    std::from_chars(s.data(), s.data() + s.size(), value);
    if (value > max) return std::nullopt;
    return value;
}

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// How a code is written in messages: its name, or code:N when the name has blanks.
std::string describeCode(std::uint8_t code) {
    const std::string name = KeyNameOf(code);
    // A name with a space could not be typed back as one token, so the code:N form is shown
    // instead, which keyCodeOf accepts.
    if (name.find(' ') != std::string::npos) return "code:" + std::to_string(code);
    return name;
}

// result_ collects the finished macros and the first error, current_ is the macro being filled,
// and held_ holds what is down in it; run moves result_ out, so a Parser serves one run.
class Parser {
  public:
    Parser(std::string_view fileName, std::size_t maxMacros)
        : fileName_(fileName), maxMacros_(maxMacros) {}

    ParseResult run(std::string_view text) {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 BOM
        int lineNo = 0;
        std::size_t pos = 0;
        // The loop ends at the first error; a text ending in a newline adds no extra empty line,
        // since pos then equals the size.
        while (pos < text.size() && !result_.error) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(pos, end - pos);
            // Accepts CRLF line ends as well as LF.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            ++lineNo;
            parseLine(trim(line), lineNo);
            pos = end + 1;
        }
        // The last macro has no following "macro" line to close it, so it is checked and kept
        // here.
        if (!result_.error) finishMacro();
        if (!result_.error && result_.macros.empty()) fail(std::max(lineNo, 1), "no macro defined");
        return std::move(result_);
    }

  private:
    void fail(int line, std::string message) {
        // Only the first error is kept; later calls change nothing.
        if (!result_.error) result_.error = SourceError{std::string(fileName_), line, message};
    }

    void parseLine(std::string_view line, int lineNo) {
        // A comment must start the trimmed line; a '#' after a statement is read as one more
        // token.
        if (line.empty() || line.front() == '#' || line.front() == ';') return;
        const auto tokens = splitBlanks(line);
        // The trimmed line is not empty here, so tokens has at least one element.
        const std::string_view word = tokens.front();
        if (word == "macro") {
            // The previous macro is closed and checked before the next one starts, so its errors
            // are reported first.
            finishMacro();
            if (!result_.error) startMacro(trim(line.substr(word.size())), lineNo);
        } else if (word == "down" || word == "up") {
            addEvent(tokens, lineNo);
        } else {
            fail(lineNo,
                 "unknown statement " + quoted(word) + " (expected \"macro\", \"down\" or \"up\")");
        }
    }

    void startMacro(std::string_view rest, int lineNo) {
        // Checked before the name, so a macro beyond the capacity fails whatever its name.
        if (result_.macros.size() >= maxMacros_) {
            fail(lineNo, "too many macros: this file holds at most " + std::to_string(maxMacros_));
            return;
        }
        if (rest.empty() || rest.front() != '"') {
            fail(lineNo, "expected the macro's name in double quotes after \"macro\"");
            return;
        }
        // The name runs to the next double quote, so it cannot contain one.
        const auto close = rest.find('"', 1);
        if (close == std::string_view::npos) {
            fail(lineNo, "the macro's name has no closing double quote");
            return;
        }
        const std::string_view nameUtf8 = rest.substr(1, close - 1);
        SourceMacro macro;
        macro.line = lineNo;
        macro.name = utf8ToUtf16(nameUtf8);
        // Decoding and encoding again must give back the same bytes; a mismatch means the name was
        // not valid UTF-8.
        if (utf16ToUtf8(macro.name) != nameUtf8) {
            fail(lineNo, "the macro's name is not valid UTF-8");
            return;
        }
        if (macro.name.empty()) {
            fail(lineNo, "the macro's name is empty");
            return;
        }
        // The length is counted in UTF-16 units, not in bytes or characters.
        if (macro.name.size() > MACRO_NAME_MAX_UNITS) {
            fail(lineNo, "the macro's name " + quoted(nameUtf8) + " is " +
                             std::to_string(macro.name.size()) + " UTF-16 units long; at most " +
                             std::to_string(MACRO_NAME_MAX_UNITS) + " fit");
            return;
        }
        for (const auto& m : result_.macros) {
            if (m.name == macro.name) {
                fail(lineNo, "a macro named " + quoted(nameUtf8) + " is already defined on line " +
                                 std::to_string(m.line));
                return;
            }
        }
        // Everything after the closing quote is read as options; current_ is set only once every
        // check has passed.
        if (!parseOptions(rest.substr(close + 1), macro, lineNo)) return;
        current_ = std::move(macro);
        held_.clear();
    }

    // Options may come in any order, each at most once; absent ones keep SourceMacro's defaults
    // (repeat off, count 1). Blanks around '=' split the option, so "repeat = on" fails as an
    // option without '='.
    bool parseOptions(std::string_view rest, SourceMacro& macro, int lineNo) {
        bool seenRepeat = false;
        bool seenCount = false;
        for (const std::string_view option : splitBlanks(rest)) {
            const auto eq = option.find('=');
            if (eq == std::string_view::npos) {
                fail(lineNo, "expected repeat=on|off or count=N, found " + quoted(option));
                return false;
            }
            const std::string_view key = option.substr(0, eq);
            const std::string_view value = option.substr(eq + 1);
            if (key == "repeat") {
                if (seenRepeat) {
                    fail(lineNo, "repeat is given twice");
                    return false;
                }
                seenRepeat = true;
                if (value == "on") {
                    macro.repeatEnabled = true;
                } else if (value == "off") {
                    macro.repeatEnabled = false;
                } else {
                    fail(lineNo, "repeat must be on or off, not " + quoted(value));
                    return false;
                }
            } else if (key == "count") {
                if (seenCount) {
                    fail(lineNo, "count is given twice");
                    return false;
                }
                seenCount = true;
                const auto n = parseNumber(value, 65535);
                if (!n) {
                    fail(lineNo, "count must be a number 0 ... 65535, not " + quoted(value));
                    return false;
                }
                macro.repeatCount = static_cast<std::uint16_t>(*n);
            } else {
                fail(lineNo, "unknown option " + quoted(key) + " (expected repeat or count)");
                return false;
            }
        }
        // Only repeat on with count 0 is rejected; repeat=off with count=0 passes.
        if (macro.repeatEnabled && macro.repeatCount == 0) {
            fail(lineNo, "repeat=on with count=0 would never play");
            return false;
        }
        return true;
    }

    void addEvent(const std::vector<std::string_view>& tokens, int lineNo) {
        if (!current_) {
            fail(lineNo, "event outside a macro: start one with macro \"name\"");
            return;
        }
        // The checks run in a fixed order (token count, key, storability, delay, capacity, then
        // held state), so a line with several mistakes reports the first of them.
        if (tokens.size() != 3) {
            fail(lineNo, "expected " + std::string(tokens.front()) + " KEY DELAY_MS");
            return;
        }
        const auto code = keyCodeOf(tokens[1]);
        if (!code) {
            fail(lineNo, "unknown key " + quoted(tokens[1]) +
                             " (a key name as the event list shows it, or code:N)");
            return;
        }
        // A code must survive the conversion used when macro files are stored: turning it into a
        // virtual key and back has to give the same code.
        const std::uint8_t storedAs = UsageToVirtualKey(*code);
        if (VirtualKeyToUsage(storedAs) != *code) {
            fail(lineNo, "key " + describeCode(*code) +
                             " cannot be kept in a macro file: it loads back as " +
                             describeCode(VirtualKeyToUsage(storedAs)));
            return;
        }
        const auto delay = parseNumber(tokens[2], 65535);
        if (!delay) {
            fail(lineNo,
                 "delay must be a number of milliseconds 15 ... 65535, not " + quoted(tokens[2]));
            return;
        }
        // parseNumber already capped the delay at 65535; this adds the lower bound.
        if (*delay < MIN_DELAY_MS) {
            fail(lineNo, "delay " + std::string(tokens[2]) +
                             " ms is below 15 ms, the shortest pause playback makes");
            return;
        }
        if (current_->events.size() >= MAX_SOURCE_EVENTS) {
            fail(lineNo,
                 "too many events: a macro holds at most " + std::to_string(MAX_SOURCE_EVENTS));
            return;
        }
        const bool down = tokens.front() == "down";
        const bool isKey = *code < CODE_LEFT_BUTTON;
        const auto heldAt = held_.find(*code);
        if (down) {
            if (heldAt != held_.end()) {
                fail(lineNo, describeCode(*code) + " is already down (pressed on line " +
                                 std::to_string(heldAt->second) + ")");
                return;
            }
            // With six keyboard keys down, a seventh down fails; held codes from CODE_LEFT_BUTTON
            // up are not counted.
            if (isKey && heldKeys() >= MAX_HELD_KEYS) {
                fail(lineNo, "more than " + std::to_string(MAX_HELD_KEYS) +
                                 " keys held at once; the mouse drops the seventh");
                return;
            }
            // The line of the press is kept for the messages about a second press and about a key
            // never released.
            held_.emplace(*code, lineNo);
        } else {
            if (heldAt == held_.end()) {
                fail(lineNo, describeCode(*code) + " is released but not held");
                return;
            }
            held_.erase(heldAt);
        }
        // Every failing path returned before held_ changed, so a rejected line leaves neither an
        // event nor held state behind.
        current_->events.push_back(
            SourceEvent{*code, down ? EVENT_DOWN : EVENT_UP, static_cast<std::uint16_t>(*delay)});
    }

    std::size_t heldKeys() const {
        return static_cast<std::size_t>(std::count_if(
            held_.begin(), held_.end(), [](const auto& h) { return h.first < CODE_LEFT_BUTTON; }));
    }

    void finishMacro() {
        if (!current_) return;
        if (current_->events.empty()) {
            fail(current_->line, "macro " + quoted(utf16ToUtf8(current_->name)) + " has no events");
        } else if (!held_.empty()) {
            // held_ is ordered by code, so the unreleased code with the smallest value is
            // reported, at the line of its press.
            const auto& [code, line] = *held_.begin();
            fail(line, describeCode(code) + " is pressed here but never released in macro " +
                           quoted(utf16ToUtf8(current_->name)));
        } else {
            result_.macros.push_back(std::move(*current_));
        }
        // Reset in every branch, so after an error no macro is left open.
        current_.reset();
        held_.clear();
    }

    std::string_view fileName_;
    std::size_t maxMacros_;
    ParseResult result_;
    std::optional<SourceMacro> current_;
    std::map<std::uint8_t, int> held_;  // code -> line of its press
};

}  // namespace

std::string SourceError::text() const {
    return file + ":" + std::to_string(line) + ": error: " + message;
}

ParseResult parseMacroSource(std::string_view text, std::string_view fileName,
                             std::size_t maxMacros) {
    return Parser(fileName, maxMacros).run(text);
}

std::optional<std::uint8_t> keyCodeOf(std::string_view token) {
    constexpr std::string_view CODE_PREFIX = "code:";
    // code:N accepts any number up to 255 that KeyNameOf names; e.g. code:224 gives 224 when that
    // code has a name.
    if (token.substr(0, CODE_PREFIX.size()) == CODE_PREFIX) {
        const auto n = parseNumber(token.substr(CODE_PREFIX.size()), 255);
        if (!n || KeyNameOf(static_cast<std::uint8_t>(*n)) == KEY_NAME_NONE) return std::nullopt;
        return static_cast<std::uint8_t>(*n);
    }
    // Names are compared ignoring ASCII case, and the first matching row of keyTable wins.
    for (const KeyRow& row : keyTable()) {
        if (equalsIgnoringCase(row.name, token)) return row.code;
    }
    return std::nullopt;
}

MacroRecord toRecord(const SourceMacro& macro) {
    MacroRecord record{};
    record.setName(macro.name);
    record.repeatEnabled = macro.repeatEnabled ? 1 : 0;
    record.repeatCount = macro.repeatCount;
    // The parser admits at most MAX_SOURCE_EVENTS (254) events, so the count fits the byte; the
    // loop is also bounded by MACRO_EVENT_SLOTS.
    record.eventCount = static_cast<std::uint8_t>(macro.events.size());
    for (std::size_t k = 0; k < macro.events.size() && k < MACRO_EVENT_SLOTS; ++k) {
        record.events[k] = MacroEvent{macro.events[k].code, macro.events[k].type};
        record.setDelay(k, macro.events[k].delay);
    }
    return record;
}

}  // namespace kor::macrogen
