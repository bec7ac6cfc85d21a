// CKorMenu: the menus built into the program, the owner-drawn measures and looks, a menu
// bigger than any the program ships, and popping a menu up for a command.

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "popup_fixture.h"
#include "ui/CKorMenu.h"

namespace kor::popuptest {
namespace {

// Converts the menu's Rgb triple to a QColor, so pixels read back from a QImage compare directly
// with the menu colour constants.
QColor rgb(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

// Builds a plain command item from its text and id; every other field keeps its default.
MenuItemDefinition command(std::string text, int id) {
    MenuItemDefinition item;
    item.text = std::move(text);
    item.id = id;
    return item;
}

// Wraps the items in one popup titled "Menu", so subMenu(0) holds them and the entry table lists
// the popup first, then the items: 45 items give itemCount() 46.
MenuDefinition oneMenu(std::vector<MenuItemDefinition> items) {
    MenuItemDefinition popup;
    popup.kind = MenuItemDefinition::Kind::Popup;
    popup.text = "Menu";
    popup.items = std::move(items);
    MenuDefinition menu;
    menu.items.push_back(popup);
    return menu;
}

TEST(CKorMenu, ProgramMenusLoadWithAllTheirEntries) {
    const MenuResources menus = loadProgramMenus();
    struct Case {
        int id;
        int entries;
        int firstId;
    };
    // Each case gives a menu id, its entry count (popups, separators and commands, depth first)
    // and the id of the first command reached by following first actions down.
    for (const Case c :
         {Case{154, 23, 32802}, Case{161, 23, 32817}, Case{157, 3, 32801}, Case{162, 3, 32837}}) {
        ASSERT_NE(menus.menu(c.id), nullptr) << c.id;
        CKorMenu menu;
        menu.load(*menus.menu(c.id));
        EXPECT_EQ(menu.itemCount(), c.entries) << c.id;
        // Loading again refills the table from its first entry.
        menu.load(*menus.menu(c.id));
        EXPECT_EQ(menu.itemCount(), c.entries) << c.id;
        // Each shipped menu has a single top-level popup, so there is no second submenu.
        ASSERT_NE(menu.subMenu(0), nullptr);
        EXPECT_EQ(menu.subMenu(1), nullptr);
        // The first command, depth first.
        QMenu* m = menu.subMenu(0);
        while (m->actions().at(0)->menu() != nullptr) m = m->actions().at(0)->menu();
        // For the context menus the walk goes Add Forward, Left Button, Down, which ends at 32802
        // for menu 154.
        EXPECT_EQ(m->actions().at(0)->data().toInt(), c.firstId) << c.id;
    }
    CKorMenu tray;
    tray.load(*menus.menu(menuid::TRAY_CHINESE));
    const QAction* show = tray.subMenu(0)->actions().at(0);
    // The three trailing blanks are part of the text and are compared with it.
    EXPECT_EQ(show->text(), QStringLiteral("显示窗口   "));
    EXPECT_EQ(show->data().toInt(), 32837);
    ASSERT_NE(tray.entryOf(show), nullptr);
    EXPECT_EQ(*tray.entryOf(show), (KorMenuEntry{"显示窗口   ", 32837}));
    EXPECT_EQ(menus.string(menuid::ABOUT_STRING), "&About KOR_GMouse...");
}

TEST(CKorMenu, ItemsTakeTheirMeasuredSizes) {
    CKorMenu menu;
    MenuItemDefinition separator;
    separator.kind = MenuItemDefinition::Kind::Separator;
    menu.load(oneMenu({command("Show Window", 1), separator, command("", 2)}));
    QMenu* sub = menu.subMenu(0);
    sub->adjustSize();
    const QList<QAction*> actions = sub->actions();
    // A text item is 20 high, a separator 1, and they stack without gaps: the third item starts at
    // 20 + 1 = 21. The width 88 is 11 characters at 8 pixels each, plus the arrow column.
    EXPECT_EQ(sub->actionGeometry(actions[0]).height(), 20);
    EXPECT_EQ(sub->actionGeometry(actions[1]).height(), 1);
    EXPECT_EQ(sub->actionGeometry(actions[2]).height(), 20);  // an empty text is still an item
    EXPECT_EQ(sub->actionGeometry(actions[0]).width(), 88 + KOR_MENU_ARROW_COLUMN);
    EXPECT_EQ(sub->actionGeometry(actions[0]).top(), 0);
    EXPECT_EQ(sub->actionGeometry(actions[2]).top(), 21);
}

TEST(CKorMenu, HighlightIsAFramedGradientAndOtherItemsArePlain) {
    QImage image(100, 20, QImage::Format_RGB32);
    // Magenta marks any pixel the drawing leaves untouched.
    image.fill(Qt::magenta);
    {
        QPainter p(&image);
        drawKorMenuItem(p, image.rect(), {"", 1}, true, false, QFont());
    }
    // A 20-pixel item has 18 gradient rows, one per pixel inside the one-pixel frame, so image row
    // y uses rows[y - 1].
    const std::vector<Rgb> rows = korMenuGradient(20);
    EXPECT_EQ(image.pixelColor(50, 0), rgb(KOR_MENU_FRAME));
    EXPECT_EQ(image.pixelColor(50, 19), rgb(KOR_MENU_FRAME));
    EXPECT_EQ(image.pixelColor(0, 10), rgb(KOR_MENU_FRAME));
    EXPECT_EQ(image.pixelColor(99, 10), rgb(KOR_MENU_FRAME));
    EXPECT_EQ(image.pixelColor(50, 1), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(50, 18), QColor(0, 238, 255));
    for (int y = 1; y < 19; ++y) {
        EXPECT_EQ(image.pixelColor(1, y), rgb(rows[static_cast<std::size_t>(y - 1)])) << y;
        EXPECT_EQ(image.pixelColor(98, y), rgb(rows[static_cast<std::size_t>(y - 1)])) << y;
    }
    {
        // Without smoothing, whatever font the machine has draws some pixels fully white.
        QFont font;
        font.setPixelSize(14);
        font.setStyleStrategy(QFont::NoAntialias);
        QPainter p(&image);
        // A plain item drawn over the highlight repaints its whole rectangle, including row 0
        // where the frame was.
        drawKorMenuItem(p, image.rect(), {"Delete", 1}, false, false, font);
    }
    EXPECT_EQ(image.pixelColor(5, 10), rgb(KOR_MENU_BACKGROUND));
    EXPECT_EQ(image.pixelColor(50, 0), rgb(KOR_MENU_BACKGROUND));
    // White text starts 10 pixels in.
    bool white = false;
    // Every white pixel must lie at or past the text indent, and at least one must exist.
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 20; ++y) {
            if (image.pixelColor(x, y) == QColor(Qt::white)) {
                white = true;
                EXPECT_GE(x, KOR_MENU_TEXT_INDENT);
            }
        }
    }
    EXPECT_TRUE(white);
}

TEST(CKorMenu, SeparatorIsAThreeDimensionalLineFromTwentyFivePixelsIn) {
    QImage image(100, 4, QImage::Format_RGB32);
    {
        QPainter p(&image);
        // Empty text with id 0 is a separator.
        drawKorMenuItem(p, image.rect(), {"", 0}, false, false, QFont());
    }
    // Left of x 25 the background stays. The line's top row and left column are light, and its
    // right column and bottom row are dark.
    EXPECT_EQ(image.pixelColor(10, 0), rgb(KOR_MENU_BACKGROUND));
    EXPECT_EQ(image.pixelColor(30, 0), rgb(KOR_MENU_SEPARATOR_LIGHT));
    EXPECT_EQ(image.pixelColor(25, 1), rgb(KOR_MENU_SEPARATOR_LIGHT));
    EXPECT_EQ(image.pixelColor(99, 1), rgb(KOR_MENU_SEPARATOR_DARK));
    EXPECT_EQ(image.pixelColor(30, 3), rgb(KOR_MENU_SEPARATOR_DARK));
    // One pixel high, as in a menu: the bottom edge is the whole line.
    QImage line(100, 1, QImage::Format_RGB32);
    {
        QPainter p(&line);
        // The highlight flag is set here, but the separator still leaves the background left of x
        // 25.
        drawKorMenuItem(p, line.rect(), {"", 0}, true, false, QFont());
    }
    EXPECT_EQ(line.pixelColor(10, 0), rgb(KOR_MENU_BACKGROUND));
    EXPECT_EQ(line.pixelColor(30, 0), rgb(KOR_MENU_SEPARATOR_DARK));
}

// The program's table had room for 30 entries; a bigger menu is taken whole.
TEST(CKorMenu, MenuBiggerThanThirtyItemsIsTakenWhole) {
    std::vector<MenuItemDefinition> items;
    // 45 commands with ids 40000 to 40044.
    for (int i = 0; i < 45; ++i) items.push_back(command("Item " + std::to_string(i), 40000 + i));
    CKorMenu menu;
    menu.load(oneMenu(items));
    // The popup's own entry plus 45 commands gives 46.
    EXPECT_EQ(menu.itemCount(), 46);
    QMenu* sub = menu.subMenu(0);
    ASSERT_EQ(sub->actions().size(), 45);
    const QAction* last = sub->actions().back();
    EXPECT_EQ(last->data().toInt(), 40044);
    ASSERT_NE(menu.entryOf(last), nullptr);
    EXPECT_EQ(*menu.entryOf(last), (KorMenuEntry{"Item 44", 40044}));
    // Every item has its place (a menu taller than the screen goes on in a second column).
    sub->adjustSize();
    // The region collects each item's rectangle, so any overlap between two items fails the check.
    QRegion taken;
    for (QAction* action : sub->actions()) {
        const QRect place = sub->actionGeometry(action);
        EXPECT_EQ(place.height(), 20) << action->text().toStdString();
        EXPECT_FALSE(taken.intersects(place)) << action->text().toStdString();
        taken += place;
    }
    // Grabbing paints the whole long menu into a pixmap.
    EXPECT_FALSE(sub->grab().isNull());
    // entryOf gives null both for a null action and for an action that does not belong to this
    // menu.
    EXPECT_EQ(menu.entryOf(nullptr), nullptr);
    QAction stranger(QStringLiteral("x"));
    EXPECT_EQ(menu.entryOf(&stranger), nullptr);
}

TEST(CKorMenu, TrackPopupMenuReturnsTheChosenCommand) {
    const MenuResources menus = loadProgramMenus();
    CKorMenu tray;
    tray.load(*menus.menu(menuid::TRAY_ENGLISH));
    // The zero timer fires while trackPopupMenu has its menu open, so the hover and click reach
    // the shown popup.
    QTimer::singleShot(0, [&] {
        QMenu* sub = tray.subMenu(0);
        const QPoint at = sub->actionGeometry(sub->actions().at(1)).center();
        // The item is hovered first because QTest's click alone sends no move event.
        hover(sub, at);
        QTest::mouseClick(sub, Qt::LeftButton, {}, at);
    });
    EXPECT_EQ(tray.trackPopupMenu(QPoint(40, 40)), 32800);
    // Escape closes the menu without a choice, and trackPopupMenu then returns 0.
    QTimer::singleShot(0, [&] { QTest::keyClick(tray.subMenu(0), Qt::Key_Escape); });
    EXPECT_EQ(tray.trackPopupMenu(QPoint(40, 40)), 0);
}

}  // namespace
}  // namespace kor::popuptest
