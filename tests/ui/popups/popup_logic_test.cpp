// The popups' decisions without widgets: sizes, rows and their codes, the left-click rule,
// group popups, the warning dialog's answers, and following the virtual mouse's logs.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "config/FunctionCodes.h"
#include "config/MouseSettings.h"
#include "config/SkinItems.h"
#include "demo/LogFollower.h"
#include "ui/logic/PopupLogic.h"

namespace kor {
namespace {

constexpr int ROW = 26;

FunctionPopupLogic popupLogic(int userMacros) {
    return FunctionPopupLogic(functionPopupMetrics(180, 10 * ROW),
                              subPopupMetrics(180, 12 * ROW, 0), userMacros);
}

// The middle of row r of a popup with rows of 26 pixels.
int rowY(int row) {
    return (row - 1) * ROW + ROW / 2;
}

TEST(PopupLogic, SizesComeFromTheMaskWithOneLineBelowTheRows) {
    EXPECT_EQ(functionPopupMetrics(180, 260), (PopupMetrics{180, 26, 10, 261}));
    EXPECT_EQ(functionPopupMetrics(180, 265), (PopupMetrics{180, 26, 10, 261}));
    EXPECT_EQ(subPopupMetrics(180, 312, 3), (PopupMetrics{180, 26, 3, 79}));
    // No entries: nothing to show.
    EXPECT_EQ(subPopupMetrics(180, 312, 0).height, 0);
    EXPECT_FALSE(subPopupMetrics(180, 312, 0).usable());
    // A missing mask (0 x 0) or one too low for its rows cannot be shown or used.
    EXPECT_FALSE(functionPopupMetrics(0, 0).usable());
    EXPECT_FALSE(functionPopupMetrics(180, 9).usable());
    EXPECT_TRUE(functionPopupMetrics(180, 10).usable());
}

TEST(PopupLogic, ReleaseOnARowAssignsOnlyFunctionRows) {
    struct Case {
        int x;
        int y;
        std::optional<int> code;
    };
    const std::vector<Case> cases = {
        {90, rowY(1), 1},      {90, rowY(6), 6},   {0, 5 * ROW, 6},
        {179, 6 * ROW - 1, 6}, {90, rowY(7), {}},  {90, rowY(8), {}},
        {90, rowY(10), {}},    {90, 10 * ROW, {}},  // the line below row 10 is row 11
        {180, rowY(2), {}},    {-1, rowY(2), {}},
    };
    for (const Case& c : cases) {
        FunctionPopupLogic logic = popupLogic(0);
        logic.press();
        EXPECT_EQ(logic.release(c.x, c.y), c.code) << c.x << "," << c.y;
        EXPECT_FALSE(logic.pressed());
    }
    FunctionPopupLogic logic = popupLogic(0);
    logic.move(90, 10 * ROW);
    EXPECT_EQ(logic.hoverRow(), 11);
    EXPECT_EQ(logic.openGroupRow(), 0);
}

TEST(PopupLogic, HoverChangesOnlyWhenTheRowChanges) {
    FunctionPopupLogic logic = popupLogic(0);
    EXPECT_TRUE(logic.move(10, rowY(3)));
    EXPECT_FALSE(logic.move(100, rowY(3) + 5));
    EXPECT_TRUE(logic.move(10, rowY(4)));
    EXPECT_EQ(logic.hoverRow(), 4);
}

TEST(PopupLogic, GroupsHaveTheirEntriesAndLineUpWithTheirRow) {
    struct Case {
        int row;
        int userMacros;
        int entries;
        int top;  // below the popup's top
    };
    const std::vector<Case> cases = {
        {7, 0, 6, ROW},        {8, 0, 10, -2 * ROW}, {9, 3, 3, 6 * ROW},
        {9, 12, 12, -3 * ROW}, {10, 0, 8, 2 * ROW},
    };
    for (const Case& c : cases) {
        FunctionPopupLogic logic = popupLogic(c.userMacros);
        logic.move(90, rowY(c.row));
        EXPECT_EQ(logic.openGroupRow(), c.row) << c.row;
        EXPECT_EQ(logic.entriesOfRow(c.row), c.entries) << c.row;
        EXPECT_EQ(logic.subPopupTop(c.row), c.top) << c.row;
        // The group popup's bottom is the hovered row's bottom, plus its one-pixel line.
        EXPECT_EQ(logic.subPopupTop(c.row) + subPopupMetrics(180, 12 * ROW, c.entries).height,
                  c.row * ROW + 1);
    }
    // No user macros: the user macro group has nothing to show and opens nothing.
    FunctionPopupLogic none = popupLogic(0);
    none.move(90, rowY(9));
    EXPECT_EQ(none.openGroupRow(), 0);
    // Function rows open no group.
    none.move(90, rowY(2));
    EXPECT_EQ(none.openGroupRow(), 0);
}

TEST(PopupLogic, GroupsNeedTheirPicturesToOpen) {
    FunctionPopupLogic logic(functionPopupMetrics(180, 260), subPopupMetrics(0, 0, 0), 3);
    logic.move(90, rowY(8));
    EXPECT_EQ(logic.openGroupRow(), 0);
}

TEST(PopupLogic, GroupEntriesAssignBasePlusEntry) {
    struct Case {
        int group;
        int entries;
        int entry;
        std::optional<int> code;
    };
    const std::vector<Case> cases = {
        {7, 6, 1, 11}, {7, 6, 6, 16}, {8, 10, 4, 24}, {8, 10, 10, 30},
        {9, 3, 1, 41}, {9, 3, 3, 43}, {10, 8, 8, 38}, {10, 8, 1, 31},
    };
    for (const Case& c : cases) {
        SubPopupLogic sub(c.group, subPopupMetrics(180, 312, c.entries));
        sub.press();
        EXPECT_EQ(sub.release(90, rowY(c.entry)), c.code) << c.group << "/" << c.entry;
    }
    // The line below the last entry, and places beside the entries, assign nothing.
    SubPopupLogic sub(8, subPopupMetrics(180, 312, 10));
    EXPECT_EQ(sub.release(90, 10 * ROW), std::nullopt);
    EXPECT_EQ(sub.hoverRow(), NO_ROW);
    EXPECT_EQ(sub.release(180, rowY(2)), std::nullopt);
    // A group row that is no group assigns nothing.
    SubPopupLogic stray(5, subPopupMetrics(180, 312, 10));
    EXPECT_EQ(stray.release(90, rowY(2)), std::nullopt);
}

TEST(PopupLogic, AssigningKeepsALeftClickSomewhere) {
    struct Case {
        std::array<int, 7> before;
        int item;
        int code;
        std::array<int, 7> after;
    };
    const std::vector<Case> cases = {
        // Button 0 held the only left click: button 1 takes it over.
        {{1, 3, 2, 5, 4, 16, 15}, 25, 2, {2, 1, 2, 5, 4, 16, 15}},
        // Button 6 held it: it keeps it, whatever was chosen.
        {{3, 3, 2, 5, 4, 16, 1}, 31, 2, {3, 3, 2, 5, 4, 16, 1}},
        // Button 3 held it: button 4 takes it.
        {{3, 3, 2, 1, 4, 16, 15}, 28, 24, {3, 3, 2, 24, 1, 16, 15}},
        // Another button still has it: nothing else changes.
        {{1, 1, 2, 5, 4, 16, 15}, 25, 41, {41, 1, 2, 5, 4, 16, 15}},
    };
    for (const Case& c : cases) {
        MouseSettings s;
        for (std::size_t i = 0; i < 7; ++i) s.K[i] = c.before[i];
        AssignButtonFunction(s, c.item, c.code);
        std::array<int, 7> after{};
        for (std::size_t i = 0; i < 7; ++i) after[i] = s.K[i];
        EXPECT_EQ(after, c.after) << "item " << c.item << " code " << c.code;
    }
}

TEST(PopupLogic, PopupOpensBelowTheLabel) {
    const SkinItem label{334, 158, 196, 24, ""};
    EXPECT_EQ(popupPositionBelow(100, 50, label), (PopupPosition{434, 232}));
}

// Near the screen's edges the popups move just far enough to be seen whole.
TEST(PopupLogic, PopupsStayOnTheScreen) {
    const ScreenArea screen{0, 0, 1280, 900};
    struct Case {
        PopupPosition at;
        PopupPosition shown;
    };
    const std::vector<Case> cases = {
        {{400, 300}, {400, 300}},    // fits
        {{1200, 300}, {1100, 300}},  // sticks out on the right
        {{400, 800}, {400, 639}},    // below the screen's bottom
        {{1200, 800}, {1100, 639}},  // both
        {{-30, -10}, {0, 0}},        // left of and above the screen
        {{1100, 639}, {1100, 639}},  // exactly at the edges
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keepOnScreen(c.at, 180, 261, screen), c.shown) << c.at.x << "," << c.at.y;
    }
    // A screen that does not start at 0 (a second monitor); a popup bigger than the screen
    // keeps its top-left corner on it.
    EXPECT_EQ(keepOnScreen({1900, 500}, 180, 261, {1280, 100, 800, 600}),
              (PopupPosition{1900, 439}));
    EXPECT_EQ(keepOnScreen({50, 50}, 2000, 2000, screen), (PopupPosition{0, 0}));
    // An unknown screen changes nothing.
    EXPECT_EQ(keepOnScreen({5000, 5000}, 180, 261, {}), (PopupPosition{5000, 5000}));
}

TEST(PopupLogic, GroupPopupOpensOnTheSideWithRoom) {
    const ScreenArea screen{0, 0, 1280, 900};
    // Room on the right: beside the popup, `top` below its top.
    EXPECT_EQ(subPopupPosition({400, 300}, 180, -52, 180, 261, screen), (PopupPosition{580, 248}));
    // No room on the right: on the left.
    EXPECT_EQ(subPopupPosition({1000, 300}, 180, 26, 180, 157, screen), (PopupPosition{820, 326}));
    // Room on neither side: kept on the screen at the right edge.
    EXPECT_EQ(subPopupPosition({100, 300}, 180, 0, 1200, 100, screen), (PopupPosition{80, 300}));
    // Above the screen's top (many user macros) or below its bottom: moved onto it.
    EXPECT_EQ(subPopupPosition({400, 10}, 180, -78, 180, 313, screen), (PopupPosition{580, 0}));
    EXPECT_EQ(subPopupPosition({400, 700}, 180, 52, 180, 313, screen), (PopupPosition{580, 587}));
}

TEST(WarningLogic, OnlyTheTwoButtonsAnswer) {
    const std::array<SkinItem, 3> items = {SkinItem{60, 98, 110, 32, "OK"},
                                           SkinItem{190, 98, 110, 32, "Cancel"},
                                           SkinItem{14, 36, 332, 44, "Message"}};
    struct Case {
        int x;
        int y;
        int hover;
        std::optional<int> answer;
    };
    const std::vector<Case> cases = {
        {60, 98, 1, dialogresult::IDOK},
        {169, 129, 1, dialogresult::IDOK},
        {190, 98, 2, dialogresult::IDCANCEL},
        {299, 129, 2, dialogresult::IDCANCEL},
        {170, 110, NO_ROW, {}},
        {100, 50, NO_ROW, {}},  // the message
        {-5, -5, NO_ROW, {}},
    };
    for (const Case& c : cases) {
        const int hover = warningHoverAt(items, c.x, c.y);
        EXPECT_EQ(hover, c.hover) << c.x << "," << c.y;
        EXPECT_EQ(warningAnswerOf(hover), c.answer) << c.x << "," << c.y;
    }
}

TEST(LogFollower, ShowsEachEntryOnceWhetherTheLogGrowsIsClearedOrDropsItsOldest) {
    LogFollower<int> follower;
    std::vector<int> log = {1, 2, 3};
    EXPECT_EQ(follower.newFrom(log), 0u);
    EXPECT_EQ(follower.newFrom(log), 3u);  // nothing new
    log.push_back(4);
    EXPECT_EQ(follower.newFrom(log), 3u);  // only 4
    // The oldest two dropped, two new: only 5 and 6 are new.
    log = {3, 4, 5, 6};
    EXPECT_EQ(follower.newFrom(log), 2u);
    // Cleared, then one entry: it is new.
    log = {7};
    EXPECT_EQ(follower.newFrom(log), 0u);
    log.clear();
    EXPECT_EQ(follower.newFrom(log), 0u);
    log = {8, 9};
    EXPECT_EQ(follower.newFrom(log), 0u);
}

}  // namespace
}  // namespace kor
