#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/logic/Rgb.h"

// The program's menus and strings as data (resources/menus/menus.rc), and the rules of the
// owner-drawn menus (CKorMenu): the entry table, item measures and the highlight gradient.
// No Qt here: tests drive these without widgets.

namespace kor {

// Menu and string resource ids.
namespace menuid {
inline constexpr int CONTEXT_ENGLISH = 154;  // the event list's context menu
inline constexpr int TRAY_ENGLISH = 157;
inline constexpr int CONTEXT_CHINESE = 161;
inline constexpr int TRAY_CHINESE = 162;
inline constexpr int ABOUT_STRING = 101;  // "&About KOR_GMouse..." of the system menu
}  // namespace menuid

// The menus of a language (nonzero: English).
constexpr int contextMenuId(int language) {
    return language != 0 ? menuid::CONTEXT_ENGLISH : menuid::CONTEXT_CHINESE;
}
constexpr int trayMenuId(int language) {
    return language != 0 ? menuid::TRAY_ENGLISH : menuid::TRAY_CHINESE;
}

// One item of a menu definition.
struct MenuItemDefinition {
    enum class Kind { Command, Separator, Popup };
    Kind kind = Kind::Command;
    std::string text;                       // UTF-8, exactly as defined (trailing blanks kept)
    int id = 0;                             // command id; 0 for separators and pop-ups
    std::vector<MenuItemDefinition> items;  // a pop-up's items

    bool operator==(const MenuItemDefinition&) const = default;
};

struct MenuDefinition {
    int id = 0;
    std::vector<MenuItemDefinition> items;

    bool operator==(const MenuDefinition&) const = default;
};

// Every menu and string of a resource script.
struct MenuResources {
    std::map<int, MenuDefinition> menus;
    std::map<int, std::string> strings;

    // The menu with that id; null when there is none.
    const MenuDefinition* menu(int id) const;
    // The string with that id; empty when there is none.
    std::string string(int id) const;
};

struct MenuParseResult {
    MenuResources resources;
    std::string error;  // empty when the whole text was read; else "line N: what"
    bool ok() const { return error.empty(); }
};

// Reads a resource script (see resources/menus/menus.rc for the form). On an error the result
// holds what was complete before it and the error.
MenuParseResult parseMenuResources(std::string_view text);

// One entry of an owner-drawn menu's table: the item's text and its command id as the drawing
// rules see it.
struct KorMenuEntry {
    static constexpr int SEPARATOR_ID = 0;
    static constexpr int POPUP_ID = -1;
    std::string text;  // UTF-8
    int id = 0;        // above 0 a command, 0 a separator, -1 an item that opens a sub-menu

    bool operator==(const KorMenuEntry&) const = default;
};

// The entries of every item of the menu and of all its sub-menus, depth first: an item that
// opens a sub-menu comes right before the sub-menu's items. The table grows with the menu; it
// has no fixed bound.
std::vector<KorMenuEntry> korMenuEntries(const MenuDefinition& menu);

// Item measures of the owner-drawn menus.
inline constexpr int KOR_MENU_ITEM_HEIGHT = 20;
inline constexpr int KOR_MENU_SEPARATOR_HEIGHT = 1;
inline constexpr int KOR_MENU_PIXELS_PER_CHARACTER = 8;
inline constexpr int KOR_MENU_TEXT_INDENT = 10;
inline constexpr int KOR_MENU_SEPARATOR_INDENT = 25;

inline constexpr Rgb KOR_MENU_BACKGROUND = {0, 120, 153};
inline constexpr Rgb KOR_MENU_TEXT = {255, 255, 255};
inline constexpr Rgb KOR_MENU_GRADIENT_TOP = {0, 0, 255};
inline constexpr Rgb KOR_MENU_GRADIENT_BOTTOM = {0, 255, 255};
inline constexpr Rgb KOR_MENU_FRAME = {0, 0, 0};              // the default pen
inline constexpr Rgb KOR_MENU_SEPARATOR_LIGHT = {255, 0, 0};  // top and left edges
inline constexpr Rgb KOR_MENU_SEPARATOR_DARK = {0, 0, 255};   // bottom and right edges

struct KorMenuItemSize {
    int width = 0;
    int height = 0;
    bool operator==(const KorMenuItemSize&) const = default;
};

// 8 pixels per character of the text (UTF-16 units) wide; 20 high, a separator 1.
KorMenuItemSize measureKorMenuEntry(const KorMenuEntry& entry);

// The colours of the rows inside the highlight frame of an item `itemHeight` pixels high,
// top first: a vertical gradient from blue to cyan whose per-row step is truncated toward
// zero, so a 20-pixel item (18 rows) ends at (0, 238, 255).
std::vector<Rgb> korMenuGradient(int itemHeight);

// What a command id of the four menus asks for.
enum class MenuCommandKind {
    None,
    AddForward,
    AddBackward,
    ModifyDelay,
    Delete,
    ShowWindow,
    ExitDriver
};

struct MenuCommand {
    MenuCommandKind kind = MenuCommandKind::None;
    std::uint8_t code = 0;  // AddForward / AddBackward: event code 240 left, 241 right, 242 middle
    std::uint8_t type = 0;  // AddForward / AddBackward: 1 down, 2 up
    bool operator==(const MenuCommand&) const = default;
};

// The command of an id of either language's menus; MenuCommandKind::None for any other id.
MenuCommand menuCommandOf(int id);

}  // namespace kor
