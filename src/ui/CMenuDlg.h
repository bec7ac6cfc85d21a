#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "config/MouseSettings.h"
#include "config/SkinItems.h"
#include "ui/PopupPainting.h"
#include "ui/logic/PopupLogic.h"

namespace kor {

class CSubMenuDlg;

// What a function popup is opened with.
struct FunctionPopupSetup {
    SkinPictureGetter pictures;  // asked once per opening, for the eight popup pictures
    QFont font;                  // the label font of the current language
    std::array<std::string, FUNCTION_NAME_COUNT> functionNames{};  // row and entry texts (UTF-8)
    std::vector<QString> userMacroNames;          // the user macros by name, in table order
    MouseSettings* settings = nullptr;            // where the chosen code is written
    int editedItem = mainitem::BUTTON_ROW_FIRST;  // the clicked label, 25 ... 31
    std::function<void(int code)> assigned;       // after a code was written (repaint)
    std::function<void()> closed;                 // once, when the popup closes for any reason
};

// The function popup: ten skinned rows below a button's label. Rows 1 ... 6 assign their own
// code on release; hovering rows 7 ... 10 opens the group popup (CSubMenuDlg) beside it, whose
// entries assign on release. A release anywhere else does nothing. The popup closes itself
// after an assignment (and on Escape); the main window closes it with close() on its next
// press. A closed popup deletes itself.
class CMenuDlg : public QWidget {
  public:
    static constexpr const char* WINDOW_TEXT = "MainMenuDlg";

    // Opens a popup with its top-left corner at `globalTopLeft` (popupPositionBelow). Returns
    // null, and shows nothing, when the popup's mask picture is missing or too small to hold
    // its rows: such a popup could be neither seen nor used.
    static CMenuDlg* OpenFunctionPopup(QWidget* owner, QPoint globalTopLeft,
                                       FunctionPopupSetup setup);

    CMenuDlg(QWidget* owner, FunctionPopupSetup setup);
    ~CMenuDlg() override;

    // Decodes the pictures and shows the popup; false (and nothing shown) without a usable
    // mask.
    bool open(QPoint globalTopLeft);

    const FunctionPopupLogic& logic() const { return logic_; }
    // The open group popup, or null.
    CSubMenuDlg* subPopup() const;
    int editedItem() const { return setup_.editedItem; }

    // Writes `code` into the edited button (keeping a left click somewhere), reports it and
    // closes both popups.
    void choose(int code);

    // Pointer input of both popups, by screen position: a pressed button sends moves and the
    // release to the popup it went down on, so they are handed to the popup under the pointer.
    void routeMove(QPoint globalPos, bool buttonHeld);
    void routeRelease(QPoint globalPos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void pointerMoved(QPoint local);
    void pointerReleased(QPoint local);
    void syncSubPopup();
    void closeSubPopup();
    std::vector<QString> entryTexts(int groupRow) const;

    FunctionPopupSetup setup_;
    PopupPictures pictures_;
    PopupPictures subPictures_;
    std::array<QString, POPUP_ROWS> rowTexts_;  // the rows' texts, from the function names
    FunctionPopupLogic logic_;
    QPointer<CSubMenuDlg> sub_;
    bool closedReported_ = false;
};

}  // namespace kor
