#pragma once

#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>

#include "ui/InterfaceFonts.h"
#include "ui/MacroPageControls.h"
#include "ui/MaskRegion.h"
#include "ui/PictureCache.h"
#include "ui/logic/MainWindowLogic.h"
#include "ui/logic/WindowHost.h"

class QMenu;

namespace kor {

class CMenuDlg;

// The main window: frameless, shaped by its mask picture, drawn entirely from the skin. It turns
// pointer, keyboard and window events into calls on the window logic and carries out what the
// logic asks of the window (WindowHost). Each frame is composed off-screen from the logic's
// frame plan and shown in one copy.
class CKOR_GMouseDlg final : public QWidget, public WindowHost {
    Q_OBJECT
  public:
    CKOR_GMouseDlg(std::filesystem::path skinsFolder, QIcon icon);
    ~CKOR_GMouseDlg() override;

    // The logic the window's events go to; set once, before the start-up sequence.
    void setLogic(MainWindowLogic* logic) { logic_ = logic; }
    // Called once the orderly end has taken the window away.
    void setOnDestroyed(std::function<void()> onDestroyed) {
        onDestroyed_ = std::move(onDestroyed);
    }

    // Frames composed by paints so far.
    int framesPainted() const { return framesPainted_; }

    const InterfaceFonts& fonts() const { return fonts_; }
    // The macro page's child controls and the keyboard capture while recording.
    MacroPageControls& macroControls() { return macroControls_; }

    // Makes the pixels outside the window's shape transparent, for platforms where the shape
    // only limits input (Wayland). Call before the window is first shown.
    void useTransparentShape();

    // The warning dialog before a button's only left click is reassigned, its top-left corner
    // at `at`. True for OK.
    bool showWarning(ScreenPoint at);
    // The function popup open now, or null.
    CMenuDlg* functionPopup() const;
    // The system menu's About item; empty when there is none.
    const QString& aboutItem() const { return aboutItem_; }

    // WindowHost
    void setTitle(std::string_view title) override;
    void addAboutItem(std::string_view text) override;
    void prepareSkin(const SkinLayouts& layouts) override;
    void skinChanged() override;
    void invalidate(PaintArea area) override;
    void paintNow() override;
    void startWindowMove() override;
    void minimise() override;
    void hideWindow() override;
    void showRestored() override;
    ScreenPoint toScreen(WindowPoint p) const override;
    void createMacroControls(const SkinLayouts& layouts) override;
    void destroyMacroControls() override;
    void updateMacroControls() override;
    void showFunctionPopup(int item, ScreenPoint at) override;
    void closeFunctionPopup() override;
    void destroyWindow() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Composes into frame_ the frame the window shows now.
    void composeFrame();
    void showSystemMenu(const QPoint& at);
    void reportVisibility();
    int language() const;

    PictureCache pictures_;
    QIcon icon_;
    InterfaceFonts fonts_;
    WindowShape shape_;
    QImage frame_;
    QRegion pending_;  // invalidated, not painted yet
    MainWindowLogic* logic_ = nullptr;
    std::function<void()> onDestroyed_;
    QPointer<CMenuDlg> functionPopup_;
    QString aboutItem_;
    int framesPainted_ = 0;
    bool destroyed_ = false;
    bool transparentShape_ = false;
    // Moving the window ourselves where the system cannot (no window manager): the pointer's
    // offset from the window's corner while the button is held.
    QPoint pressGlobal_;
    std::optional<QPoint> dragOffset_;
    // Last: its destruction gives the keyboard back while the window still exists.
    MacroPageControls macroControls_;
};

}  // namespace kor
