#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "config/FunctionCodes.h"
#include "config/MouseSettings.h"
#include "config/SkinItems.h"
#include "config/SkinLayout.h"

// The decisions of the function popup (CMenuDlg), its group popup (CSubMenuDlg) and the
// warning dialog: sizes, hit tests, what a press or release does. No Qt here; the widgets turn
// events into calls on these classes and their answers into drawing.

namespace kor {

// A row or entry index meaning "none".
inline constexpr int NO_ROW = NO_ITEM;

// Rows the function popup's hit test looks at (its window shows ten and a one-pixel line).
inline constexpr int POPUP_HIT_ROWS = 12;
// Rows of the group popup's pictures.
inline constexpr int SUB_POPUP_PICTURE_ROWS = 12;

// The size of a popup window and of its rows, from its mask picture.
struct PopupMetrics {
    int width = 0;
    int rowHeight = 0;
    int rows = 0;    // rows shown (and drawn with a text)
    int height = 0;  // rows * rowHeight + 1: one pixel below the last row; 0 with no rows

    // A popup the user can see and use: it has rows of at least one pixel.
    bool usable() const { return width > 0 && rowHeight > 0 && rows > 0; }
    bool operator==(const PopupMetrics&) const = default;
};

// The function popup: ten rows of mask height / 10.
PopupMetrics functionPopupMetrics(int maskWidth, int maskHeight);
// A group popup with `entries` rows of mask height / 12 (no rows and no height without
// entries).
PopupMetrics subPopupMetrics(int maskWidth, int maskHeight, int entries);

// The row (from 1) under client point (x, y): the first i in 1 ... maxRows with
// 0 <= x < width and (i - 1) * rowHeight <= y < i * rowHeight, else NO_ROW.
int popupRowAt(const PopupMetrics& m, int x, int y, int maxRows);

// The group a function popup row opens (rows 7 ... 10), or null.
const PopupGroup* popupGroupOfRow(int row);
// Entries of a group: the fixed count, or one per defined user macro (0 ... 12).
int groupEntryCount(const PopupGroup& group, int userMacroCount);
// Where the group popup of `row` starts, below the function popup's top: (row - entries) rows
// of the function popup, so both bottoms line up when the row heights agree.
int subPopupOffset(int row, int entries, int rowHeight);

// Where a popup (and the warning before it) opens for a clicked label: just below it, in the
// coordinates the window's top-left corner is given in.
struct PopupPosition {
    int x = 0;
    int y = 0;
    bool operator==(const PopupPosition&) const = default;
};
constexpr PopupPosition popupPositionBelow(int windowLeft, int windowTop, const SkinItem& label) {
    return {windowLeft + label.x, windowTop + label.y + label.height};
}

// A screen's usable area, in the coordinates popup positions are given in.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// Where a window of width x height meant to open at `at` is shown so that the user can see and
// reach it: moved left and up just as far as it sticks out of `area`, but never beyond the
// area's left or top edge. An empty area (the screen is not known) leaves `at` as it is.
PopupPosition keepOnScreen(PopupPosition at, int width, int height, const ScreenArea& area);

// Where a group popup of subWidth x subHeight opens beside the function popup whose top-left
// corner is `popup`: `top` pixels below that corner, on the popup's right when it fits on the
// screen there and on its left otherwise, then kept on the screen.
PopupPosition subPopupPosition(PopupPosition popup, int popupWidth, int top, int subWidth,
                               int subHeight, const ScreenArea& area);

// AssignButtonFunction: writes `code` into the button of main-page item `editedItem`
// (25 ... 31: buttons 0 ... 6) and keeps some button on the left click.
void AssignButtonFunction(MouseSettings& settings, int editedItem, int code);

// The function popup's state: the hovered row, the pressed look and the open group.
class FunctionPopupLogic {
  public:
    // subPictureMetrics: the group pictures' width and row height (subPopupMetrics with any
    // entry count).
    FunctionPopupLogic(PopupMetrics metrics, PopupMetrics subPictureMetrics, int userMacroCount);

    // The pointer moved to (x, y); true when the hovered row changed (repaint).
    bool move(int x, int y);
    // The left button went down (pressed look).
    void press();
    // The left button came up with the pointer at (x, y): the code a function row (1 ... 6)
    // assigns; nothing for group rows, the line below row 10 and outside the rows.
    std::optional<int> release(int x, int y);
    // The button came up elsewhere (another window): only the pressed look ends.
    void releaseElsewhere() { pressed_ = false; }

    int hoverRow() const { return hoverRow_; }
    bool pressed() const { return pressed_; }
    const PopupMetrics& metrics() const { return metrics_; }

    // The group popup that should be open now: the hovered group row, when its popup has
    // entries and can be shown; 0 for none.
    int openGroupRow() const;
    // Entries of the group popup of a row (0 for rows without a group).
    int entriesOfRow(int row) const;
    // Top of that group popup below this popup's top.
    int subPopupTop(int row) const;

  private:
    PopupMetrics metrics_;
    PopupMetrics subPictureMetrics_;  // the group pictures' width and row height
    int userMacroCount_;
    int hoverRow_ = NO_ROW;
    bool pressed_ = false;
};

// The state of one group popup.
class SubPopupLogic {
  public:
    // groupRow: the function popup row (7 ... 10) that opened it.
    SubPopupLogic(int groupRow, PopupMetrics metrics);

    bool move(int x, int y);
    void press();
    // The code of the entry under (x, y) (base + entry), or nothing (the one-pixel line below
    // the last entry, outside the entries).
    std::optional<int> release(int x, int y);
    void releaseElsewhere() { pressed_ = false; }

    int groupRow() const { return groupRow_; }
    int hoverRow() const { return hoverRow_; }
    bool pressed() const { return pressed_; }
    const PopupMetrics& metrics() const { return metrics_; }
    // The function code entry `entry` (from 1) assigns; nothing outside 1 ... rows.
    std::optional<int> codeOfEntry(int entry) const;

  private:
    int groupRow_;
    int base_ = 0;
    PopupMetrics metrics_;
    int hoverRow_ = NO_ROW;
    bool pressed_ = false;
};

// The warning dialog's answers.
namespace dialogresult {
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
}  // namespace dialogresult

// The warning dialog's buttons: 1 over the confirming item, 2 over the refusing one, else
// NO_ROW. The message item never reacts.
int warningHoverAt(const std::array<SkinItem, WARNING_ITEM_COUNT>& items, int x, int y);
// What a release does with that hover: IDOK, IDCANCEL, or nothing.
std::optional<int> warningAnswerOf(int hover);

}  // namespace kor
