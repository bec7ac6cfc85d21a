#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <vector>

#include "ui/PopupPainting.h"
#include "ui/logic/PopupLogic.h"

namespace kor {

class CMenuDlg;

// A group popup: the entries of function popup row 7 ... 10, beside it. Made and closed by
// its CMenuDlg, which it hands a chosen code to.
class CSubMenuDlg : public QWidget {
  public:
    // entryTexts: one text per entry, top first. pictures: the "advanced menu" pictures.
    CSubMenuDlg(CMenuDlg* popup, int groupRow, std::vector<QString> entryTexts,
                PopupPictures pictures, QFont font);

    const SubPopupLogic& logic() const { return logic_; }
    int groupRow() const { return logic_.groupRow(); }

    // Input handed over by the function popup (client coordinates).
    void pointerMoved(QPoint local);
    void pointerReleased(QPoint local);
    void releaseElsewhere();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    CMenuDlg* popup_;
    std::vector<QString> texts_;
    PopupPictures pictures_;
    QFont font_;
    SubPopupLogic logic_;
};

}  // namespace kor
