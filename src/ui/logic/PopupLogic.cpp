/*
 * Computes the sizes, row hit tests and screen positions of the function popup and its group
 * popups, and keeps their hover and pressed state. Both logic classes follow the same sequence.
 * move updates the hovered row and reports whether to repaint, and press sets the pressed look.
 * release re-tracks the hover at the release point, ends the press and returns the chosen function
 * code, if any. A row that opens a group finds its PopupGroup in POPUP_GROUPS, whose base plus an
 * entry number gives that group's codes. The warning dialog's two buttons map to IDOK and
 * IDCANCEL.
 */
#include "ui/logic/PopupLogic.h"

#include <algorithm>
#include <cstdint>

#include "config/SettingsRules.h"
#include "macro/MacroRecord.h"

namespace kor {

namespace {

// An empty mask gives zero metrics. The row height divides the whole picture by its row count and
// truncates: a 250-pixel mask with 12 picture rows gives rows of 20, and 3 entries then give a
// height of 61.
PopupMetrics metricsOf(int maskWidth, int maskHeight, int pictureRows, int rows) {
    PopupMetrics m;
    if (maskWidth <= 0 || maskHeight <= 0) return m;
    m.width = maskWidth;
    m.rowHeight = maskHeight / pictureRows;
    // A negative entry count becomes no rows, which leaves the height at 0 and usable() false.
    m.rows = std::max(rows, 0);
    m.height = m.rows > 0 && m.rowHeight > 0 ? m.rows * m.rowHeight + 1 : 0;
    return m;
}

}  // namespace

PopupMetrics functionPopupMetrics(int maskWidth, int maskHeight) {
    return metricsOf(maskWidth, maskHeight, POPUP_ROWS, POPUP_ROWS);
}

PopupMetrics subPopupMetrics(int maskWidth, int maskHeight, int entries) {
    return metricsOf(maskWidth, maskHeight, SUB_POPUP_PICTURE_ROWS, entries);
}

// Rows count from 1, so with rows of 20 pixels, y 45 is row 3. Points left of or above the popup,
// or below maxRows rows, give NO_ROW.
int popupRowAt(const PopupMetrics& m, int x, int y, int maxRows) {
    if (x < 0 || x >= m.width || y < 0 || m.rowHeight <= 0) return NO_ROW;
    const int row = y / m.rowHeight + 1;
    return row <= maxRows ? row : NO_ROW;
}

const PopupGroup* popupGroupOfRow(int row) {
    for (const PopupGroup& g : POPUP_GROUPS) {
        if (g.row == row) return &g;
    }
    return nullptr;
}

int groupEntryCount(const PopupGroup& group, int userMacroCount) {
    if (group.row != POPUP_USER_MACRO_ROW) return group.entryCount;
    // Only the user macro row's count follows the number of macros defined, clamped to 0 ...
    // CAPACITY; every other group keeps its fixed count.
    return std::clamp(userMacroCount, 0, static_cast<int>(UserMacros::CAPACITY));
}

int subPopupOffset(int row, int entries, int rowHeight) {
    // For example, row 8 with 3 entries and rows of 20 gives 100. More entries than the row number
    // give a negative offset, which places the group popup above the function popup's top.
    return (row - entries) * rowHeight;
}

PopupPosition keepOnScreen(PopupPosition at, int width, int height, const ScreenArea& area) {
    if (area.empty()) return at;
    const int right = area.x + area.width;
    const int bottom = area.y + area.height;
    // Right and bottom are pulled in first and left and top are raised last, so a window larger
    // than the area ends at the area's left or top edge. With an area from x 0 to 1920, x 1900 and
    // width 100 give 1820, while width 2000 gives 0.
    if (at.x + width > right) at.x = right - width;
    if (at.y + height > bottom) at.y = bottom - height;
    at.x = std::max(at.x, area.x);
    at.y = std::max(at.y, area.y);
    return at;
}

PopupPosition subPopupPosition(PopupPosition popup, int popupWidth, int top, int subWidth,
                               int subHeight, const ScreenArea& area) {
    PopupPosition at{popup.x + popupWidth, popup.y + top};
    // The left side is used only when the right side overflows and the whole group popup fits left
    // of the function popup. Otherwise it stays on the right, and keepOnScreen shifts it back,
    // possibly over the function popup.
    const bool fitsRight = area.empty() || at.x + subWidth <= area.x + area.width;
    if (!fitsRight && popup.x - subWidth >= area.x) at.x = popup.x - subWidth;
    return keepOnScreen(at, subWidth, subHeight, area);
}

void AssignButtonFunction(MouseSettings& settings, int editedItem, int code) {
    // Main-page button items count from BUTTON_ROW_FIRST, so the first button row item edits
    // button 0.
    assignFunction(settings, editedItem - mainitem::BUTTON_ROW_FIRST, code);
}

FunctionPopupLogic::FunctionPopupLogic(PopupMetrics metrics, PopupMetrics subPictureMetrics,
                                       int userMacroCount)
    : metrics_(metrics), subPictureMetrics_(subPictureMetrics), userMacroCount_(userMacroCount) {}

bool FunctionPopupLogic::move(int x, int y) {
    // Rows past the function rows are still tracked as hovers, for the group popups and the
    // repaint; release rejects them.
    const int row = popupRowAt(metrics_, x, y, POPUP_HIT_ROWS);
    if (row == hoverRow_) return false;
    hoverRow_ = row;
    return true;
}

void FunctionPopupLogic::press() {
    pressed_ = true;
}

std::optional<int> FunctionPopupLogic::release(int x, int y) {
    // The hover is re-tracked at the release point, so a release with no move before it still
    // finds its row. A function row's number is itself the code returned.
    move(x, y);
    pressed_ = false;
    if (hoverRow_ >= 1 && hoverRow_ <= POPUP_LAST_FUNCTION_ROW) return hoverRow_;
    return std::nullopt;
}

int FunctionPopupLogic::entriesOfRow(int row) const {
    const PopupGroup* group = popupGroupOfRow(row);
    return group != nullptr ? groupEntryCount(*group, userMacroCount_) : 0;
}

int FunctionPopupLogic::openGroupRow() const {
    if (popupGroupOfRow(hoverRow_) == nullptr) return 0;
    // A group popup needs rows of at least one pixel and at least one entry to be seen.
    const bool visible = subPictureMetrics_.width > 0 && subPictureMetrics_.rowHeight > 0 &&
                         entriesOfRow(hoverRow_) > 0;
    return visible ? hoverRow_ : 0;
}

int FunctionPopupLogic::subPopupTop(int row) const {
    return subPopupOffset(row, entriesOfRow(row), metrics_.rowHeight);
}

SubPopupLogic::SubPopupLogic(int groupRow, PopupMetrics metrics)
    : groupRow_(groupRow), metrics_(metrics) {
    // A row with no group leaves base_ at 0, so codeOfEntry, and with it release, never returns a
    // code.
    if (const PopupGroup* g = popupGroupOfRow(groupRow)) base_ = g->base;
}

bool SubPopupLogic::move(int x, int y) {
    // The hit test is limited to the rows shown, so the one-pixel line below the last entry gives
    // NO_ROW.
    const int row = popupRowAt(metrics_, x, y, metrics_.rows);
    if (row == hoverRow_) return false;
    hoverRow_ = row;
    return true;
}

void SubPopupLogic::press() {
    pressed_ = true;
}

std::optional<int> SubPopupLogic::release(int x, int y) {
    move(x, y);
    pressed_ = false;
    return codeOfEntry(hoverRow_);
}

std::optional<int> SubPopupLogic::codeOfEntry(int entry) const {
    if (base_ == 0 || entry < 1 || entry > metrics_.rows) return std::nullopt;
    // For example, entry 2 of a group whose base is B gives B + 2.
    return base_ + entry;
}

int warningHoverAt(const std::array<SkinItem, WARNING_ITEM_COUNT>& items, int x, int y) {
    // The confirming item is tested first, so where the two items overlap the hover is confirm.
    if (items[warningitem::CONFIRM].contains(x, y)) return 1;
    if (items[warningitem::REFUSE].contains(x, y)) return 2;
    return NO_ROW;
}

std::optional<int> warningAnswerOf(int hover) {
    if (hover == 1) return dialogresult::IDOK;
    if (hover == 2) return dialogresult::IDCANCEL;
    return std::nullopt;
}

}  // namespace kor
