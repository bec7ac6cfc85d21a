/*
 * Turns a resource-script text of numbered MENU blocks and STRINGTABLE blocks into MenuResources,
 * then serves the drawn menu: a flat entry list, each entry's size, the rows of the item gradient,
 * and the command behind a menu id. A Lexer yields one token at a time and a Parser pulls from it,
 * descending recursively into nested POPUP blocks. The first error, from either the Lexer or the
 * Parser, is kept with its line. Parsing then stops, and whatever was parsed before it stays in
 * the result.
 */
#include "ui/logic/MenuModel.h"

#include <array>
#include <charconv>
#include <cstddef>

#include "macro/KeyNames.h"
#include "platform/Utf.h"

namespace kor {

// Points into the resources' own menu table; null when no menu has this id.
const MenuDefinition* MenuResources::menu(int id) const {
    const auto it = menus.find(id);
    return it == menus.end() ? nullptr : &it->second;
}

// Returns a copy; an unknown id gives an empty string, so callers cannot tell it from a defined
// empty text.
std::string MenuResources::string(int id) const {
    const auto it = strings.find(id);
    return it == strings.end() ? std::string{} : it->second;
}

namespace {

// Menus nest a few levels; a deeper script is refused rather than recursed into.
constexpr int MAX_MENU_DEPTH = 16;
// Numbers above this are a lexing error, so the later casts to int cannot overflow.
constexpr long MAX_RESOURCE_ID = 65535;

// Kind::End marks both the real end of the text and a lexing error; only the Lexer's error() tells
// them apart.
struct Token {
    enum class Kind { End, Word, Number, String, Comma };
    Kind kind = Kind::End;
    std::string text;  // a word, or a string's contents
    long number = 0;
    int line = 1;
};

class Lexer {
  public:
    explicit Lexer(std::string_view text) : text_(text) {}

    // The next token; a Kind::End token with an error set when the text is broken.
    Token next() {
        skipBlanksAndComments();
        Token t;
        t.line = line_;
        // At the end of the text the default token (Kind::End) is returned, with no error.
        if (pos_ >= text_.size()) return t;
        const char c = text_[pos_];
        if (c == ',') {
            ++pos_;
            t.kind = Token::Kind::Comma;
            return t;
        }
        if (c == '"') return quoted(t);
        if (c >= '0' && c <= '9') return number(t);
        if (isWordChar(c)) {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && isWordChar(text_[pos_])) ++pos_;
            t.kind = Token::Kind::Word;
            t.text = std::string(text_.substr(start, pos_ - start));
            return t;
        }
        // Braces become the words BEGIN and END, so the parser accepts either spelling.
        if (c == '{' || c == '}') {
            ++pos_;
            t.kind = Token::Kind::Word;
            t.text = c == '{' ? "BEGIN" : "END";
            return t;
        }
        // pos_ does not advance past the bad character; the parser stops at the first error, so
        // the same character is never read twice.
        error_ = "line " + std::to_string(line_) + ": unexpected character '" + c + "'";
        return t;
    }

    const std::string& error() const { return error_; }

  private:
    // Only ASCII letters and underscore; a word stops at a digit, so "ID_1" lexes as the word
    // "ID_" followed by the number 1.
    static bool isWordChar(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }

    void skipBlanksAndComments() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (pos_ == 0 && text_.substr(0, 3) == "\xEF\xBB\xBF") {
                // Only at the very start of the text; the same bytes later on are an unexpected
                // character.
                pos_ += 3;  // a byte order mark
            } else {
                return;
            }
        }
    }

    Token quoted(Token& t) {
        ++pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                // A doubled quote inside a text stands for one literal quote, e.g. "say ""hi"""
                // yields: say "hi".
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    t.text += '"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                t.kind = Token::Kind::String;
                return t;
            }
            // A text may not span lines; hitting a newline falls through to the error below.
            if (c == '\n') break;
            t.text += c;
            ++pos_;
        }
        error_ = "line " + std::to_string(t.line) + ": text without its closing quote";
        t.kind = Token::Kind::End;
        return t;
    }

    Token number(Token& t) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        const std::string_view digits = text_.substr(start, pos_ - start);
        long value = 0;
        // Only digits were gathered, so from_chars fails only on overflow of long; the range check
        // then caps the value at 65535. Zero is accepted here, and MENUITEM rejects it later.
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc{} || end != digits.data() + digits.size() || value > MAX_RESOURCE_ID) {
            error_ = "line " + std::to_string(t.line) + ": number " + std::string(digits) +
                     " out of range";
            t.kind = Token::Kind::End;
            return t;
        }
        t.kind = Token::Kind::Number;
        t.number = value;
        return t;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    std::string error_;
};

class Parser {
  public:
    // Reads the first token at once, so current_ is always the token under examination.
    explicit Parser(std::string_view text) : lexer_(text) { advance(); }

    MenuParseResult run() {
        MenuParseResult result;
        // Any text left after the first error is ignored.
        while (error_.empty() && current_.kind != Token::Kind::End) {
            if (isWord("STRINGTABLE")) {
                advance();
                stringTable(result.resources);
            } else if (current_.kind == Token::Kind::Number) {
                const int id = static_cast<int>(current_.number);
                const int line = current_.line;
                advance();
                if (!expectWord("MENU")) break;
                MenuDefinition menu;
                menu.id = id;
                if (!block(menu.items, 0)) break;
                // On a duplicate the first definition is kept and the new one is dropped along
                // with the error.
                if (!result.resources.menus.emplace(id, std::move(menu)).second) {
                    fail(line, "menu " + std::to_string(id) + " defined twice");
                }
            } else {
                fail(current_.line, "expected a menu id or STRINGTABLE");
            }
        }
        result.error = error_;
        return result;
    }

  private:
    // Only the lexer's first error is copied over, and a parser error already set wins over it.
    void advance() {
        current_ = lexer_.next();
        if (error_.empty() && !lexer_.error().empty()) error_ = lexer_.error();
    }

    bool isWord(std::string_view w) const {
        return current_.kind == Token::Kind::Word && current_.text == w;
    }

    // Keeps only the first failure; later calls change nothing.
    void fail(int line, const std::string& what) {
        if (error_.empty()) error_ = "line " + std::to_string(line) + ": " + what;
    }

    bool expectWord(std::string_view w) {
        if (!error_.empty()) return false;
        if (!isWord(w)) {
            fail(current_.line, "expected " + std::string(w));
            return false;
        }
        advance();
        return error_.empty();
    }

    // BEGIN item* END
    bool block(std::vector<MenuItemDefinition>& items, int depth) {
        if (depth >= MAX_MENU_DEPTH) {
            fail(current_.line, "menus nested too deeply");
            return false;
        }
        if (!expectWord("BEGIN")) return false;
        while (error_.empty() && !isWord("END")) {
            if (current_.kind == Token::Kind::End) {
                fail(current_.line, "END missing");
                return false;
            }
            MenuItemDefinition item;
            if (isWord("POPUP")) {
                advance();
                if (!takeString(item.text)) return false;
                // A MENUITEM with a text keeps the default kind of MenuItemDefinition; only POPUP
                // and SEPARATOR set it.
                item.kind = MenuItemDefinition::Kind::Popup;
                if (!block(item.items, depth + 1)) return false;
            } else if (isWord("MENUITEM")) {
                advance();
                if (isWord("SEPARATOR")) {
                    advance();
                    // A separator keeps an empty text and the default id.
                    item.kind = MenuItemDefinition::Kind::Separator;
                } else {
                    if (!takeString(item.text)) return false;
                    if (current_.kind != Token::Kind::Comma) {
                        fail(current_.line, "expected a comma before the command id");
                        return false;
                    }
                    advance();
                    // The lexer has already capped the number at 65535, so only the lower bound
                    // needs checking here.
                    if (current_.kind != Token::Kind::Number || current_.number < 1) {
                        fail(current_.line, "expected a command id from 1 to 65535");
                        return false;
                    }
                    item.id = static_cast<int>(current_.number);
                    advance();
                }
            } else {
                fail(current_.line, "expected POPUP, MENUITEM or END");
                return false;
            }
            items.push_back(std::move(item));
        }
        // Consumes the END that ended the loop; if the loop ended on an error, this returns false.
        return expectWord("END");
    }

    bool takeString(std::string& out) {
        if (current_.kind != Token::Kind::String) {
            fail(current_.line, "expected a text in double quotes");
            return false;
        }
        out = current_.text;
        advance();
        return error_.empty();
    }

    // BEGIN (id [,] "text")* END
    void stringTable(MenuResources& resources) {
        if (!expectWord("BEGIN")) return;
        while (error_.empty() && !isWord("END")) {
            if (current_.kind != Token::Kind::Number) {
                fail(current_.line, "expected a string id or END");
                return;
            }
            const int id = static_cast<int>(current_.number);
            advance();
            // The comma between id and text is optional here, unlike in MENUITEM.
            if (current_.kind == Token::Kind::Comma) advance();
            std::string text;
            if (!takeString(text)) return;
            // A repeated string id overwrites the earlier text rather than failing.
            resources.strings[id] = std::move(text);
        }
        expectWord("END");
    }

    Lexer lexer_;
    Token current_;
    std::string error_;
};

// Flattens depth-first: a popup's own entry comes before its children, with no closing marker. For
// example POPUP "A" {MENUITEM "x",1} MENUITEM "y",2 becomes A(popup), x(1), y(2).
void appendEntries(const std::vector<MenuItemDefinition>& items, std::vector<KorMenuEntry>& out) {
    for (const MenuItemDefinition& item : items) {
        switch (item.kind) {
            case MenuItemDefinition::Kind::Command:
                out.push_back({item.text, item.id});
                break;
            case MenuItemDefinition::Kind::Separator:
                out.push_back({item.text, KorMenuEntry::SEPARATOR_ID});
                break;
            case MenuItemDefinition::Kind::Popup:
                out.push_back({item.text, KorMenuEntry::POPUP_ID});
                appendEntries(item.items, out);
                break;
        }
    }
}

// Worked example with start 200, end 100 and rows 18: step = -100/18 = -5.55, which truncates to
// -5, so k = 3 gives 185.
std::uint8_t channelAt(std::uint8_t start, std::uint8_t end, int rows, int k) {
    // The step is a floating-point division truncated toward zero; each channel keeps its low
    // eight bits.
    const int step = static_cast<int>((static_cast<double>(end) - static_cast<double>(start)) /
                                      static_cast<double>(rows));
    return static_cast<std::uint8_t>((start + step * k) & 0xFF);
}

}  // namespace

// The parser is a temporary; the result carries the resources and the error text, which is empty
// on success.
MenuParseResult parseMenuResources(std::string_view text) {
    return Parser(text).run();
}

std::vector<KorMenuEntry> korMenuEntries(const MenuDefinition& menu) {
    std::vector<KorMenuEntry> out;
    appendEntries(menu.items, out);
    return out;
}

KorMenuItemSize measureKorMenuEntry(const KorMenuEntry& entry) {
    // Width counts UTF-16 code units rather than bytes, so a character outside the BMP counts as
    // two, and multi-byte UTF-8 characters count as fewer than their byte length.
    const auto units = utf8ToUtf16(entry.text).size();
    return {
        static_cast<int>(units) * KOR_MENU_PIXELS_PER_CHARACTER,
        entry.id == KorMenuEntry::SEPARATOR_ID ? KOR_MENU_SEPARATOR_HEIGHT : KOR_MENU_ITEM_HEIGHT};
}

std::vector<Rgb> korMenuGradient(int itemHeight) {
    // An item height of 20 gives 18 rows; a height of 2 or less gives an empty list.
    const int rows = itemHeight - 2;  // inside the one-pixel frame
    std::vector<Rgb> out;
    if (rows <= 0) return out;
    out.reserve(static_cast<std::size_t>(rows));
    const Rgb a = KOR_MENU_GRADIENT_TOP;
    const Rgb b = KOR_MENU_GRADIENT_BOTTOM;
    // Because the step truncates, the last row (k = rows - 1) generally stops short of the bottom
    // colour.
    for (int k = 0; k < rows; ++k) {
        out.push_back({channelAt(a.r, b.r, rows, k), channelAt(a.g, b.g, rows, k),
                       channelAt(a.b, b.b, rows, k)});
    }
    return out;
}

namespace {

// Two ids lead to the same command; menuCommandOf matches either one.
struct CommandRow {
    int english;
    int chinese;
    MenuCommand command;
};

constexpr std::array<CommandRow, 16> COMMANDS = {{
    {32802, 32817, {MenuCommandKind::AddForward, CODE_LEFT_BUTTON, EVENT_DOWN}},
    {32803, 32818, {MenuCommandKind::AddForward, CODE_LEFT_BUTTON, EVENT_UP}},
    {32804, 32820, {MenuCommandKind::AddForward, CODE_RIGHT_BUTTON, EVENT_DOWN}},
    {32805, 32821, {MenuCommandKind::AddForward, CODE_RIGHT_BUTTON, EVENT_UP}},
    {32806, 32823, {MenuCommandKind::AddForward, CODE_MIDDLE_BUTTON, EVENT_DOWN}},
    {32807, 32824, {MenuCommandKind::AddForward, CODE_MIDDLE_BUTTON, EVENT_UP}},
    {32809, 32829, {MenuCommandKind::AddBackward, CODE_LEFT_BUTTON, EVENT_DOWN}},
    {32810, 32830, {MenuCommandKind::AddBackward, CODE_LEFT_BUTTON, EVENT_UP}},
    {32811, 32831, {MenuCommandKind::AddBackward, CODE_RIGHT_BUTTON, EVENT_DOWN}},
    {32812, 32832, {MenuCommandKind::AddBackward, CODE_RIGHT_BUTTON, EVENT_UP}},
    {32813, 32833, {MenuCommandKind::AddBackward, CODE_MIDDLE_BUTTON, EVENT_DOWN}},
    {32814, 32834, {MenuCommandKind::AddBackward, CODE_MIDDLE_BUTTON, EVENT_UP}},
    {32780, 32835, {MenuCommandKind::ModifyDelay, 0, 0}},
    {32781, 32836, {MenuCommandKind::Delete, 0, 0}},
    {32801, 32837, {MenuCommandKind::ShowWindow, 0, 0}},
    {32800, 32838, {MenuCommandKind::ExitDriver, 0, 0}},
}};

}  // namespace

// Linear search over the table; the first row with a matching id wins.
MenuCommand menuCommandOf(int id) {
    for (const CommandRow& row : COMMANDS) {
        if (row.english == id || row.chinese == id) return row.command;
    }
    // An id not in the table gives a value-initialised MenuCommand.
    return {};
}

}  // namespace kor
