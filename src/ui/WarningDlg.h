#pragma once

#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QRegion>
#include <array>

#include "config/SkinLayout.h"
#include "ui/PopupPainting.h"
#include "ui/logic/PopupLogic.h"

class QPushButton;

namespace kor {

// The confirmation asked before the function popup opens for the only left-click button:
// a skinned modal dialog with the message and two buttons of the warning layout. A release
// on the confirming item answers IDOK (1), on the refusing item IDCANCEL (2); Escape and
// closing the window answer IDCANCEL, Enter IDOK.
//
// Without a usable mask picture (missing, undecodable, or leaving either button unseen) the
// dialog falls back to a plain framed dialog with the same texts and two push buttons, so the
// question can always be answered.
class WarningDlg : public QDialog {
  public:
    // Shows the dialog modally with its top-left corner at globalTopLeft and returns the
    // answer: dialogresult::IDOK or dialogresult::IDCANCEL.
    static int ask(QWidget* owner, const SkinPictureGetter& pictures, const QFont& font,
                   const std::array<SkinItem, WARNING_ITEM_COUNT>& items, QPoint globalTopLeft);

    WarningDlg(QWidget* owner, const SkinPictureGetter& pictures, const QFont& font,
               const std::array<SkinItem, WARNING_ITEM_COUNT>& items, QPoint globalTopLeft);

    // False: the plain fallback look.
    bool skinned() const { return skinned_; }
    // The fallback look's buttons; null in the skinned look.
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* refuseButton() const { return refuse_; }

    void accept() override;
    void reject() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildFallback();
    void setHover(int hover);

    std::array<SkinItem, WARNING_ITEM_COUNT> items_;
    QFont font_;
    QImage normal_;
    QImage over_;
    bool skinned_ = false;
    int hover_ = NO_ROW;  // 1 over the confirming item, 2 over the refusing one (skinned look)
    QPushButton* confirm_ = nullptr;
    QPushButton* refuse_ = nullptr;
};

}  // namespace kor
