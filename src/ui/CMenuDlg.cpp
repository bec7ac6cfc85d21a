/*
 * Runs the function popup and its group popup. OpenFunctionPopup builds a CMenuDlg whose open()
 * fetches both sets of pictures, sizes a FunctionPopupLogic from the mask and places the window on
 * screen, or deletes it again when the mask is unusable. Pointer events from either popup go
 * through routeMove and routeRelease, which pass them, in local coordinates, to whichever popup
 * lies under the pointer. Whenever the hovered row changes, syncSubPopup replaces the group popup
 * to match the logic's open group row. A release that yields a code reaches choose(), which writes
 * it, reports it and closes; closeEvent closes the group popup and reports the close once.
 */
#include "ui/CMenuDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "config/SkinPictures.h"
#include "ui/CSubMenuDlg.h"
#include "ui/QtConvert.h"

namespace kor {

// On failure nothing was shown, so the popup is deleted here; on success it is deleted by Qt when
// closed (WA_DeleteOnClose), so the returned pointer must not be deleted by the caller.
CMenuDlg* CMenuDlg::OpenFunctionPopup(QWidget* owner, QPoint globalTopLeft,
                                      FunctionPopupSetup setup) {
    auto* popup = new CMenuDlg(owner, std::move(setup));
    if (!popup->open(globalTopLeft)) {
        delete popup;
        return nullptr;
    }
    return popup;
}

// The logic starts with empty metrics and no macros; open() replaces it once the mask's size is
// known.
CMenuDlg::CMenuDlg(QWidget* owner, FunctionPopupSetup setup)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint),
      setup_(std::move(setup)),
      logic_(PopupMetrics{}, PopupMetrics{}, 0) {
    setWindowTitle(QString::fromLatin1(WINDOW_TEXT));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse tracking delivers moves without a pressed button, which hover highlighting and opening
    // group popups depend on.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

CMenuDlg::~CMenuDlg() = default;

bool CMenuDlg::open(QPoint globalTopLeft) {
    // Without a picture getter every picture is a null image, which reaches functionPopupMetrics
    // as a 0 by 0 mask.
    const auto picture = [this](std::string_view name) {
        return setup_.pictures ? setup_.pictures(name) : QImage();
    };
    pictures_ = {picture(picture::MENU_MASK), picture(picture::MENU_NORMAL),
                 picture(picture::MENU_OVER), picture(picture::MENU_DOWN)};
    subPictures_ = {picture(picture::SUB_MENU_MASK), picture(picture::SUB_MENU_NORMAL),
                    picture(picture::SUB_MENU_OVER), picture(picture::SUB_MENU_DOWN)};
    const PopupMetrics metrics =
        functionPopupMetrics(pictures_.mask.width(), pictures_.mask.height());
    if (!metrics.usable()) return false;
    // Metrics with 0 entries; each CSubMenuDlg computes its own from its real entry count.
    const PopupMetrics subMetrics =
        subPopupMetrics(subPictures_.mask.width(), subPictures_.mask.height(), 0);
    logic_ =
        FunctionPopupLogic(metrics, subMetrics, static_cast<int>(setup_.userMacroNames.size()));
    // Row r shows function name r.
    for (int row = 1; row <= POPUP_ROWS; ++row) {
        // Row r reads functionNames[r] into rowTexts_[r - 1], so row 1 fills slot 0 and
        // functionNames[0] is not read here.
        rowTexts_[static_cast<std::size_t>(row - 1)] =
            toQString(setup_.functionNames[static_cast<std::size_t>(row)]);
    }
    setFixedSize(metrics.width, metrics.height);
    // Near the screen's edges the popup moves just far enough to be seen whole.
    const PopupPosition at =
        keepOnScreen({globalTopLeft.x(), globalTopLeft.y()}, metrics.width, metrics.height,
                     screenAreaAt(globalTopLeft, parentWidget()));
    move(at.x, at.y);
    show();
    // raise and activateWindow bring the popup to the front and give it the key focus that the
    // Escape handling needs.
    raise();
    activateWindow();
    return true;
}

CSubMenuDlg* CMenuDlg::subPopup() const {
    // The QPointer gives null once the group popup has been destroyed.
    return sub_.data();
}

void CMenuDlg::choose(int code) {
    // Null settings skip the write, but the assigned callback still receives the code.
    if (setup_.settings != nullptr) AssignButtonFunction(*setup_.settings, setup_.editedItem, code);
    if (setup_.assigned) setup_.assigned(code);
    // close() also closes the group popup (closeEvent) and leads to this popup's deletion, so it
    // comes last.
    close();
}

void CMenuDlg::routeMove(QPoint globalPos, bool buttonHeld) {
    // Both geometry() of the group window and globalPos are in screen coordinates, so events from
    // either popup can be tested the same way.
    if (sub_ && sub_->isVisible() && sub_->geometry().contains(globalPos)) {
        sub_->pointerMoved(sub_->mapFromGlobal(globalPos));
        return;
    }
    const QPoint local = mapFromGlobal(globalPos);
    // Without a held button moves arrive only over this popup; with one, a move outside both
    // popups belongs to the window under the pointer.
    if (!buttonHeld || rect().contains(local)) pointerMoved(local);
}

void CMenuDlg::routeRelease(QPoint globalPos) {
    if (sub_ && sub_->isVisible() && sub_->geometry().contains(globalPos)) {
        // The function popup's pressed state is cleared first, so a press begun here and released
        // over the group popup leaves no row pressed.
        logic_.releaseElsewhere();
        update();
        sub_->pointerReleased(sub_->mapFromGlobal(globalPos));
        return;
    }
    // The group popup drops any pressed entry, since the release was not over it.
    if (sub_) sub_->releaseElsewhere();
    const QPoint local = mapFromGlobal(globalPos);
    if (rect().contains(local)) {
        pointerReleased(local);
    } else {
        logic_.releaseElsewhere();
        update();
    }
}

void CMenuDlg::pointerMoved(QPoint local) {
    // move() reports whether the hovered row changed; when it did not, nothing needs repainting or
    // syncing.
    if (!logic_.move(local.x(), local.y())) return;
    update();
    syncSubPopup();
}

void CMenuDlg::pointerReleased(QPoint local) {
    // The release point is applied as a move first, so the row under the release is the hovered
    // row before release() is asked.
    const bool rowChanged = logic_.move(local.x(), local.y());
    const std::optional<int> code = logic_.release(local.x(), local.y());
    update();
    if (rowChanged) syncSubPopup();
    // choose() comes after the repaint and sync because it closes this popup.
    if (code) choose(*code);
}

void CMenuDlg::syncSubPopup() {
    const int row = logic_.openGroupRow();
    // The same group is already open: keep it rather than rebuild it.
    if (sub_ && sub_->groupRow() == row) return;
    closeSubPopup();
    // Row 0 means no group is open.
    if (row == 0) return;
    // Parented to this popup, so it is destroyed with it even if never closed separately.
    auto* sub = new CSubMenuDlg(this, row, entryTexts(row), subPictures_, setup_.font);
    // Beside this popup, on the side where the screen has room for it.
    const QPoint corner = mapToGlobal(QPoint(0, 0));
    const PopupPosition at =
        subPopupPosition({corner.x(), corner.y()}, logic_.metrics().width, logic_.subPopupTop(row),
                         sub->width(), sub->height(), screenAreaAt(corner, this));
    sub->move(at.x, at.y);
    sub->show();
    sub_ = sub;
}

void CMenuDlg::closeSubPopup() {
    if (!sub_) return;
    // It may be the widget whose event is being handled: hide now, delete later.
    sub_->hide();
    sub_->deleteLater();
    // Cleared at once so later calls see no group popup even before the deferred delete runs.
    sub_ = nullptr;
}

std::vector<QString> CMenuDlg::entryTexts(int groupRow) const {
    std::vector<QString> texts;
    const PopupGroup* group = popupGroupOfRow(groupRow);
    if (group == nullptr) return texts;
    const int entries = logic_.entriesOfRow(groupRow);
    for (int d = 1; d <= entries; ++d) {
        // The user-macro group shows macro name d - 1 for entry d; other groups show function name
        // base + d, so a base of 40 gives names 41, 42, and so on, and an index past the table
        // gives an empty text.
        if (group->row == POPUP_USER_MACRO_ROW) {
            texts.push_back(setup_.userMacroNames[static_cast<std::size_t>(d - 1)]);
        } else {
            const auto index = static_cast<std::size_t>(group->base + d);
            texts.push_back(index < setup_.functionNames.size()
                                ? toQString(setup_.functionNames[index])
                                : QString());
        }
    }
    return texts;
}

void CMenuDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    popuppaint::drawRows(p, size(), pictures_, logic_.metrics(), logic_.hoverRow(),
                         logic_.pressed(), setup_.font, rowTexts_);
}

void CMenuDlg::mouseMoveEvent(QMouseEvent* event) {
    // Routed by screen position, so while the button is held after a press here, moves over the
    // group popup still reach it.
    routeMove(event->globalPosition().toPoint(), (event->buttons() & Qt::LeftButton) != 0);
}

void CMenuDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The press point is applied as a move first so the pressed row is the one under the pointer.
    pointerMoved(event->position().toPoint());
    logic_.press();
    update();
}

void CMenuDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    routeRelease(event->globalPosition().toPoint());
}

void CMenuDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Keys other than Escape get QWidget's default handling.
    QWidget::keyPressEvent(event);
}

void CMenuDlg::closeEvent(QCloseEvent* event) {
    closeSubPopup();
    // The flag keeps the closed callback to a single call even if several close events arrive.
    if (!closedReported_) {
        closedReported_ = true;
        if (setup_.closed) setup_.closed();
    }
    QWidget::closeEvent(event);
}

}  // namespace kor
