/*
 * Shows one group's entries beside the function popup and turns pointer input on them into a
 * chosen code. Its own mouse moves and releases are sent back to the owning CMenuDlg by screen
 * position, which hands them to pointerMoved or pointerReleased of whichever popup lies under the
 * pointer; only a press is handled here directly. A release over an entry passes the code to the
 * function popup's choose(), which closes both.
 */
#include "ui/CSubMenuDlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "ui/CMenuDlg.h"

namespace kor {

CSubMenuDlg::CSubMenuDlg(CMenuDlg* popup, int groupRow, std::vector<QString> entryTexts,
                         PopupPictures pictures, QFont font)
    : QWidget(popup, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      popup_(popup),
      texts_(std::move(entryTexts)),
      pictures_(std::move(pictures)),
      font_(std::move(font)),
      logic_(groupRow, subPopupMetrics(pictures_.mask.width(), pictures_.mask.height(),
                                       static_cast<int>(texts_.size()))) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    const PopupMetrics& m = logic_.metrics();
    setFixedSize(m.width, m.height);
}

void CSubMenuDlg::pointerMoved(QPoint local) {
    if (logic_.move(local.x(), local.y())) update();
}

void CSubMenuDlg::pointerReleased(QPoint local) {
    const std::optional<int> code = logic_.release(local.x(), local.y());
    update();
    // The line below the last entry and places outside the entries assign nothing; both
    // popups stay open.
    if (code && popup_ != nullptr) popup_->choose(*code);
}

void CSubMenuDlg::releaseElsewhere() {
    // With nothing pressed there is no state to clear and nothing to repaint.
    if (!logic_.pressed()) return;
    logic_.releaseElsewhere();
    update();
}

void CSubMenuDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    popuppaint::drawRows(p, size(), pictures_, logic_.metrics(), logic_.hoverRow(),
                         logic_.pressed(), font_, texts_);
}

void CSubMenuDlg::mouseMoveEvent(QMouseEvent* event) {
    const bool held = (event->buttons() & Qt::LeftButton) != 0;
    // Without an owning popup, moves and releases are handled here in local coordinates.
    if (popup_ != nullptr) {
        popup_->routeMove(event->globalPosition().toPoint(), held);
    } else {
        pointerMoved(event->position().toPoint());
    }
}

void CSubMenuDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The press point is applied as a move first so the pressed entry is the one under the
    // pointer.
    pointerMoved(event->position().toPoint());
    logic_.press();
    update();
}

void CSubMenuDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (popup_ != nullptr) {
        popup_->routeRelease(event->globalPosition().toPoint());
    } else {
        pointerReleased(event->position().toPoint());
    }
}

}  // namespace kor
