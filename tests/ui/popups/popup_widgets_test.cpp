// CMenuDlg and CSubMenuDlg as widgets on a flat-colour skin, driven by Qt Test mouse input.
// Input after a press goes to the popup it went down on, as the window system sends it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "config/FunctionCodes.h"
#include "config/SkinPictures.h"
#include "popup_fixture.h"
#include "ui/CMenuDlg.h"
#include "ui/CSubMenuDlg.h"

namespace kor::popuptest {
namespace {

int rowY(int row) {
    return (row - 1) * ROW + ROW / 2;
}

// The pixels of `area` of exactly `colour`: how many, and the columns they span.
struct Ink {
    int count = 0;
    int left = 0;
    int right = -1;
};
Ink inkIn(const QImage& image, const QRect& area, QColor colour) {
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != colour) continue;
            ink.left = ink.count == 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ++ink.count;
        }
    }
    return ink;
}

// Both popups draw their rows the same way: the hovered row in the over look (down while
// pressed), each text centred in its row, red when hovered and white otherwise.
TEST(PopupRows, HoveredRowTakesItsLookAndRedTextOthersWhiteText) {
    const auto plain = [](QColor c) {
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(c);
        return image;
    };
    const QColor normal(0, 0, 128), over(0, 128, 0), down(128, 128, 0);
    const PopupPictures pictures{QImage(), plain(normal), plain(over), plain(down)};
    const PopupMetrics m{60, 20, 3, 61};
    QFont font;
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::NoAntialias);  // some pixels fully in the pen's colour
    const std::vector<QString> texts = {QStringLiteral("MM"), QStringLiteral("MM")};
    const auto row = [](int r) { return QRect(0, (r - 1) * 20, 60, 20); };
    const QColor red(255, 0, 0), white(255, 255, 255);

    QImage image(60, 61, QImage::Format_RGB32);
    {
        QPainter p(&image);
        popuppaint::drawRows(p, image.size(), pictures, m, 1, false, font, texts);
    }
    EXPECT_EQ(image.pixelColor(1, 1), over);
    EXPECT_EQ(image.pixelColor(1, 21), normal);
    EXPECT_EQ(image.pixelColor(1, 60), normal);  // the line below the rows
    const Ink hovered = inkIn(image, row(1), red);
    EXPECT_GT(hovered.count, 0);
    EXPECT_EQ(inkIn(image, row(1), white).count, 0);
    EXPECT_NEAR((hovered.left + hovered.right) / 2.0, 30, 3);  // centred
    EXPECT_GT(inkIn(image, row(2), white).count, 0);
    EXPECT_EQ(inkIn(image, row(2), red).count, 0);
    // Row 3 has no text.
    EXPECT_EQ(inkIn(image, row(3), white).count + inkIn(image, row(3), red).count, 0);

    {
        QPainter p(&image);
        popuppaint::drawRows(p, image.size(), pictures, m, 2, true, font, texts);
    }
    EXPECT_EQ(image.pixelColor(1, 1), normal);
    EXPECT_EQ(image.pixelColor(1, 21), down);
    EXPECT_GT(inkIn(image, row(1), white).count, 0);
    EXPECT_GT(inkIn(image, row(2), red).count, 0);
}

class FunctionPopupTest : public ::testing::Test {
  protected:
    FunctionPopupTest() {
        for (std::size_t i = 0; i < DEFAULT_BUTTON_FUNCTIONS.size(); ++i) {
            settings.K[i] = DEFAULT_BUTTON_FUNCTIONS[i];
        }
    }
    ~FunctionPopupTest() override {
        if (popup) popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CMenuDlg* open(PictureFolder& pictures, int userMacros = 0, int item = 26,
                   QPoint at = QPoint(100, 100)) {
        FunctionPopupSetup setup;
        setup.pictures = pictures.getter();
        for (std::size_t i = 1; i < setup.functionNames.size(); ++i) {
            setup.functionNames[i] = "F" + std::to_string(i);
        }
        for (int i = 0; i < userMacros; ++i) {
            setup.userMacroNames.push_back(QStringLiteral("Macro %1").arg(i));
        }
        setup.settings = &settings;
        setup.editedItem = item;
        setup.assigned = [this](int code) { assigned.push_back(code); };
        setup.closed = [this] { ++closed; };
        popup = CMenuDlg::OpenFunctionPopup(nullptr, at, std::move(setup));
        return popup.data();
    }

    // A point of the group popup in the function popup's coordinates, where the window
    // system reports it while the button pressed on the function popup is held.
    QPoint inSub(QPoint subPoint) const {
        return popup->mapFromGlobal(popup->subPopup()->mapToGlobal(subPoint));
    }

    int button(int item) const { return settings.K[static_cast<std::size_t>(item - 25)]; }

    MouseSettings settings;
    QPointer<CMenuDlg> popup;
    std::vector<int> assigned;
    int closed = 0;
};

TEST_F(FunctionPopupTest, GroupRowOpensItsEntriesAndAnEntryReleaseAssigns) {
    PictureFolder pictures(test::flatSkin());
    ASSERT_NE(open(pictures), nullptr);
    EXPECT_EQ(popup->geometry(), QRect(100, 100, 180, 261));
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("MainMenuDlg"));
    EXPECT_EQ(pictures.requests, 8);  // every picture once, when opening

    hover(popup, QPoint(90, rowY(8)));
    CSubMenuDlg* sub = popup->subPopup();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isVisible());
    // Ten entries, ending with row 8.
    EXPECT_EQ(sub->geometry(), QRect(280, 100 - 2 * ROW, 180, 10 * ROW + 1));

    // A release on the group row itself does nothing.
    QTest::mousePress(popup, Qt::LeftButton, {}, QPoint(90, rowY(8)));
    QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(90, rowY(8)));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->subPopup(), sub);
    EXPECT_TRUE(assigned.empty());

    // Press on row 8, slide into the group, release on entry 4: code 24.
    QTest::mousePress(popup, Qt::LeftButton, {}, QPoint(90, rowY(8)));
    QTest::mouseMove(popup, inSub(QPoint(90, rowY(4))));
    EXPECT_EQ(sub->logic().hoverRow(), 4);
    EXPECT_EQ(popup->subPopup(), sub);
    popup->grab();
    sub->grab();
    EXPECT_EQ(pictures.requests, 8);  // painting decodes nothing
    QTest::mouseRelease(popup, Qt::LeftButton, {}, inSub(QPoint(90, rowY(4))));
    EXPECT_EQ(button(26), 24);
    EXPECT_EQ(assigned, std::vector<int>{24});
    EXPECT_EQ(closed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
}

TEST_F(FunctionPopupTest, FunctionRowAssignsItsCodeWithTheLeftClickRule) {
    PictureFolder pictures(test::flatSkin());
    ASSERT_NE(open(pictures, 0, 25), nullptr);  // button 0, the only left click
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(90, rowY(2)));
    EXPECT_EQ(button(25), 2);
    EXPECT_EQ(button(26), 1);
    EXPECT_EQ(assigned, std::vector<int>{2});
    EXPECT_EQ(closed, 1);
}

TEST_F(FunctionPopupTest, HoveredRowShowsOverLookAndPressedRowDownLook) {
    PictureFolder pictures(test::flatSkin());
    ASSERT_NE(open(pictures), nullptr);
    hover(popup, QPoint(90, rowY(3)));
    QImage shot = popup->grab().toImage();
    EXPECT_COLOUR_NEAR(shot.pixelColor(5, rowY(3)),
                       test::flatItemColour(FLAT_POPUP_ROW_ID + 3, test::FLAT_OVER));
    EXPECT_COLOUR_NEAR(shot.pixelColor(5, rowY(4)),
                       test::flatItemColour(FLAT_POPUP_ROW_ID + 4, test::FLAT_NORMAL));
    QTest::mousePress(popup, Qt::LeftButton, {}, QPoint(90, rowY(3)));
    shot = popup->grab().toImage();
    EXPECT_COLOUR_NEAR(shot.pixelColor(5, rowY(3)),
                       test::flatItemColour(FLAT_POPUP_ROW_ID + 3, test::FLAT_DOWN));
    EXPECT_COLOUR_NEAR(shot.pixelColor(5, rowY(2)),
                       test::flatItemColour(FLAT_POPUP_ROW_ID + 2, test::FLAT_NORMAL));
}

// The window is one pixel taller than its ten rows: that line shows the bottom row's look,
// counts as row 11 and assigns nothing.
TEST_F(FunctionPopupTest, LineBelowTheRowsIsPaintedAndAssignsNothing) {
    PictureFolder pictures(test::flatSkin());
    ASSERT_NE(open(pictures), nullptr);
    const int line = 10 * ROW;
    hover(popup, QPoint(90, line));
    EXPECT_EQ(popup->logic().hoverRow(), 11);
    const QImage shot = popup->grab().toImage();
    ASSERT_EQ(shot.height(), line + 1);
    EXPECT_COLOUR_NEAR(shot.pixelColor(5, line),
                       test::flatItemColour(FLAT_POPUP_ROW_ID + 10, test::FLAT_NORMAL));
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(90, line));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(assigned.empty());
    EXPECT_EQ(button(26), DEFAULT_BUTTON_FUNCTIONS[1]);
}

TEST_F(FunctionPopupTest, GroupLineBelowTheLastEntryAssignsNothingAndIsPainted) {
    PictureFolder pictures(test::flatSkin());
    ASSERT_NE(open(pictures, 12), nullptr);
    hover(popup, QPoint(90, rowY(9)));
    CSubMenuDlg* sub = popup->subPopup();
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->height(), 12 * ROW + 1);  // one pixel more than the group pictures
    const QImage shot = sub->grab().toImage();
    EXPECT_COLOUR_NEAR(shot.pixelColor(5, 12 * ROW),
                       test::flatItemColour(FLAT_POPUP_ROW_ID + 12, test::FLAT_NORMAL));
    QTest::mousePress(popup, Qt::LeftButton, {}, QPoint(90, rowY(9)));
    QTest::mouseRelease(popup, Qt::LeftButton, {}, inSub(QPoint(90, 12 * ROW)));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->subPopup(), sub);
    EXPECT_TRUE(assigned.empty());
}

TEST_F(FunctionPopupTest, UserMacroGroupListsTheMacrosOrNothing) {
    PictureFolder pictures(test::flatSkin());
    ASSERT_NE(open(pictures, 3), nullptr);
    hover(popup, QPoint(90, rowY(9)));
    CSubMenuDlg* sub = popup->subPopup();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->geometry(), QRect(280, 100 + 6 * ROW, 180, 3 * ROW + 1));
    // Moving to another group replaces it.
    hover(popup, QPoint(90, rowY(7)));
    ASSERT_NE(popup->subPopup(), nullptr);
    EXPECT_EQ(popup->subPopup()->groupRow(), 7);
    // A function row closes it.
    hover(popup, QPoint(90, rowY(2)));
    EXPECT_EQ(popup->subPopup(), nullptr);
    popup->close();

    ASSERT_NE(open(pictures, 0), nullptr);
    hover(popup, QPoint(90, rowY(9)));
    EXPECT_EQ(popup->subPopup(), nullptr);
}

// Opened for a row near the screen's bottom-right corner, the popup moves up and left onto
// the screen and its groups open on its left, where there is room.
TEST_F(FunctionPopupTest, NearTheScreensCornerPopupsStayOnIt) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    PictureFolder pictures(test::flatSkin());
    ASSERT_NE(open(pictures, 0, 26, screen.bottomRight() - QPoint(40, 20)), nullptr);
    EXPECT_EQ(popup->geometry(),
              QRect(screen.right() + 1 - POPUP_WIDTH, screen.bottom() + 1 - (10 * ROW + 1),
                    POPUP_WIDTH, 10 * ROW + 1));
    hover(popup, QPoint(90, rowY(8)));
    CSubMenuDlg* sub = popup->subPopup();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->geometry(),
              QRect(popup->x() - POPUP_WIDTH, popup->y() - 2 * ROW, POPUP_WIDTH, 10 * ROW + 1));
    EXPECT_TRUE(screen.contains(sub->geometry()));
}

// A popup that could not be seen or used is not opened at all.
TEST_F(FunctionPopupTest, MissingPicturesNeitherHideNorBlockAnything) {
    PictureFolder noMask(test::flatSkin(), {std::string(picture::MENU_MASK)});
    EXPECT_EQ(open(noMask), nullptr);
    EXPECT_EQ(closed, 0);

    // Without the group pictures the groups stay closed; function rows still work.
    PictureFolder noGroups(test::flatSkin(), {std::string(picture::SUB_MENU_MASK)});
    ASSERT_NE(open(noGroups), nullptr);
    hover(popup, QPoint(90, rowY(8)));
    EXPECT_EQ(popup->subPopup(), nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(90, rowY(5)));
    EXPECT_EQ(button(26), 5);

    // Without its look pictures the popup is drawn plain, never left undefined.
    PictureFolder noLooks(test::flatSkin(), {std::string(picture::MENU_NORMAL)});
    ASSERT_NE(open(noLooks), nullptr);
    const QImage shot = popup->grab().toImage();
    EXPECT_COLOUR_NEAR(shot.pixelColor(5, 5), popuppaint::FALLBACK_BACKGROUND);
    EXPECT_COLOUR_NEAR(shot.pixelColor(5, 10 * ROW), popuppaint::FALLBACK_BACKGROUND);
}

TEST_F(FunctionPopupTest, EscapeAndTheMainWindowCloseItWithoutAssigning) {
    PictureFolder pictures(test::flatSkin());
    ASSERT_NE(open(pictures), nullptr);
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(closed, 1);
    ASSERT_NE(open(pictures), nullptr);
    hover(popup, QPoint(90, rowY(10)));
    ASSERT_NE(popup->subPopup(), nullptr);
    QPointer<CSubMenuDlg> sub = popup->subPopup();
    popup->close();
    EXPECT_EQ(closed, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull());
    EXPECT_TRUE(assigned.empty());
}

}  // namespace
}  // namespace kor::popuptest
