// The menu definitions as data and the owner-drawn menus' rules, without widgets.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/logic/MenuModel.h"

namespace kor {
namespace {

std::string shippedScript() {
    // Reads the whole script in binary mode, so line ends and UTF-8 bytes reach the parser
    // unchanged.
    std::ifstream in(std::string(KOR_SOURCE_DIR) + "/resources/menus/menus.rc", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MenuDefinitions, ShippedMenusHaveTheirEntriesInDepthFirstOrder) {
    const MenuParseResult parsed = parseMenuResources(shippedScript());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    struct Case {
        int id;
        std::size_t entries;
    };
    // A context menu has 23 entries: its top popup, two insert popups each with 3 button popups of
    // 2 commands (2 × (1 + 3 × 3) = 20), then Modify Delay and Delete.
    for (const Case c : {Case{154, 23}, Case{161, 23}, Case{157, 3}, Case{162, 3}}) {
        const MenuDefinition* menu = parsed.resources.menu(c.id);
        ASSERT_NE(menu, nullptr) << c.id;
        EXPECT_EQ(korMenuEntries(*menu).size(), c.entries) << c.id;
    }
    const auto tray = korMenuEntries(*parsed.resources.menu(menuid::TRAY_CHINESE));
    // Popups carry id -1 and commands carry their own id.
    EXPECT_EQ(tray, (std::vector<KorMenuEntry>{
                        {"托盘菜单", -1}, {"显示窗口   ", 32837}, {"关闭驱动", 32838}}));
    const auto context = korMenuEntries(*parsed.resources.menu(menuid::CONTEXT_ENGLISH));
    // Entry 1 is Add Forward, 2 its first button, 3 that button's first command. Add Backward's
    // ten entries follow at 11 to 20, which puts Modify Delay at 21.
    EXPECT_EQ(context[1], (KorMenuEntry{"Add Forward", -1}));
    EXPECT_EQ(context[2], (KorMenuEntry{"Left Button", -1}));
    EXPECT_EQ(context[3], (KorMenuEntry{"Down", 32802}));
    EXPECT_EQ(context[21], (KorMenuEntry{"Modify Delay", 32780}));
    EXPECT_EQ(context[22], (KorMenuEntry{"Delete", 32781}));
    EXPECT_EQ(parsed.resources.string(menuid::ABOUT_STRING), "&About KOR_GMouse...");
    // Argument 1 picks menus 154 and 157, argument 0 picks 161 and 162.
    EXPECT_EQ(contextMenuId(1), 154);
    EXPECT_EQ(contextMenuId(0), 161);
    EXPECT_EQ(trayMenuId(1), 157);
    EXPECT_EQ(trayMenuId(0), 162);
}

// Each command of the two context menus means what its place in the menu says, in both
// languages; the tray items likewise.
TEST(MenuDefinitions, CommandIdsMeanWhatTheirItemsSay) {
    const MenuParseResult parsed = parseMenuResources(shippedScript());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    for (int id : {154, 161}) {
        const MenuItemDefinition& top = parsed.resources.menu(id)->items.at(0);
        ASSERT_EQ(top.items.size(), 4u);
        const MenuCommandKind inserts[] = {MenuCommandKind::AddForward,
                                           MenuCommandKind::AddBackward};
        // The command's kind comes from the insert popup (where), its button from 240 + b, and its
        // last value from 1 + t. For example, Add Backward, second button, second command is
        // {AddBackward, 241, 2}.
        for (std::size_t where = 0; where < 2; ++where) {
            const auto& buttons = top.items[where].items;
            ASSERT_EQ(buttons.size(), 3u);
            for (std::size_t b = 0; b < 3; ++b) {
                ASSERT_EQ(buttons[b].items.size(), 2u);
                for (std::size_t t = 0; t < 2; ++t) {
                    const MenuCommand expected{inserts[where], static_cast<std::uint8_t>(240 + b),
                                               static_cast<std::uint8_t>(1 + t)};
                    EXPECT_EQ(menuCommandOf(buttons[b].items[t].id), expected)
                        << id << " " << buttons[b].items[t].id;
                }
            }
        }
        EXPECT_EQ(menuCommandOf(top.items[2].id).kind, MenuCommandKind::ModifyDelay);
        EXPECT_EQ(menuCommandOf(top.items[3].id).kind, MenuCommandKind::Delete);
    }
    for (int id : {157, 162}) {
        const MenuItemDefinition& top = parsed.resources.menu(id)->items.at(0);
        EXPECT_EQ(menuCommandOf(top.items.at(0).id).kind, MenuCommandKind::ShowWindow);
        EXPECT_EQ(menuCommandOf(top.items.at(1).id).kind, MenuCommandKind::ExitDriver);
    }
    // Id 32808 maps to kind None.
    EXPECT_EQ(menuCommandOf(32808).kind, MenuCommandKind::None);
}

TEST(MenuDefinitions, ScriptFormAndItsMistakes) {
    // This script uses a // comment line, doubled quotes for a quote inside text, a separator
    // (read as {"", 0}) and a string table entry.
    const MenuParseResult ok = parseMenuResources(
        "// note\n7 MENU\nBEGIN\n POPUP \"A \"\"q\"\" \"\n BEGIN\n  MENUITEM \"x\", 5\n"
        "  MENUITEM SEPARATOR\n END\nEND\nSTRINGTABLE\nBEGIN\n 9, \"s\"\nEND\n");
    ASSERT_TRUE(ok.ok()) << ok.error;
    EXPECT_EQ(korMenuEntries(*ok.resources.menu(7)),
              (std::vector<KorMenuEntry>{{"A \"q\" ", -1}, {"x", 5}, {"", 0}}));
    EXPECT_EQ(ok.resources.string(9), "s");

    struct Case {
        const char* text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"7 MENU\nBEGIN\n MENUITEM \"x\", 5\n", "line 4: END missing"},
        {"7 MENU\nBEGIN\n MENUITEM \"x\", 0\nEND\n",
         "line 3: expected a command id from 1 to 65535"},
        {"7 MENU\nBEGIN\n MENUITEM \"x, 5\nEND\n", "line 3: text without its closing quote"},
        {"7 MENU\nBEGIN\n MENUITEM \"x\" 5\nEND\n",
         "line 3: expected a comma before the command id"},
        {"7 MENU\nBEGIN\nEND\n7 MENU\nBEGIN\nEND\n", "line 4: menu 7 defined twice"},
        {"99999 MENU\n", "line 1: number 99999 out of range"},
        {"7 MENU\nBEGIN\n # \nEND\n", "line 3: unexpected character '#'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseMenuResources(c.text).error, c.error) << c.text;
    }
    // Nesting deeper than any menu needs is refused, not recursed into.
    std::string deep = "7 MENU\n";
    // 100 unclosed BEGIN POPUP levels must fail to parse rather than be followed to that depth.
    for (int i = 0; i < 100; ++i) deep += "BEGIN POPUP \"p\" ";
    EXPECT_FALSE(parseMenuResources(deep).ok());
}

TEST(KorMenuRules, ItemsMeasureEightPixelsPerCharacter) {
    struct Case {
        KorMenuEntry entry;
        KorMenuItemSize size;
    };
    // Width is 8 pixels per character, not per byte: the Chinese text has 4 characters and 3
    // blanks, so 7 × 8 = 56. Empty text with a nonzero id is still 20 high. Id 0 is a separator, 1
    // high. Popup entries (-1) measure like commands.
    const std::vector<Case> cases = {
        {{"", 32800}, {0, 20}},
        {{"Show Window", 32801}, {88, 20}},
        {{"显示窗口   ", 32837}, {56, 20}},  // seven characters, blanks included
        {{"", 0}, {0, 1}},
        {{"Add Forward", -1}, {88, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(measureKorMenuEntry(c.entry), c.size) << c.entry.text;
    }
}

TEST(KorMenuRules, HighlightGradientStepsAreTruncated) {
    // A height of 20 gives 18 rows. Green rises by 14 per row, so the last row is 17 × 14 = 238
    // with blue held at 255.
    const std::vector<Rgb> rows = korMenuGradient(20);
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows.front(), (Rgb{0, 0, 255}));
    EXPECT_EQ(rows[1], (Rgb{0, 14, 255}));
    EXPECT_EQ(rows.back(), (Rgb{0, 238, 255}));
    // Heights 2 and 1 leave no room inside the frame, so no rows.
    EXPECT_TRUE(korMenuGradient(2).empty());
    EXPECT_TRUE(korMenuGradient(1).empty());
    // A taller item still stays within the channel's range.
    EXPECT_EQ(korMenuGradient(3).back(), (Rgb{0, 0, 255}));
    // 52 gives 50 rows at step 5, so the last row is 49 × 5 = 245.
    EXPECT_EQ(korMenuGradient(52).back(), (Rgb{0, 245, 255}));  // step 5, 49 steps
}

TEST(KorMenuRules, TheEntryTableHoldsEveryItemOfABigMenu) {
    MenuDefinition big;
    MenuItemDefinition popup;
    popup.kind = MenuItemDefinition::Kind::Popup;
    popup.text = "Menu";
    for (int i = 0; i < 45; ++i) {
        MenuItemDefinition item;
        item.text = "Item " + std::to_string(i);
        item.id = 40000 + i;
        popup.items.push_back(item);
    }
    big.items.push_back(popup);
    const auto entries = korMenuEntries(big);
    // The popup's entry plus its 45 items gives 46.
    ASSERT_EQ(entries.size(), 46u);
    EXPECT_EQ(entries.back(), (KorMenuEntry{"Item 44", 40044}));
}

}  // namespace
}  // namespace kor
