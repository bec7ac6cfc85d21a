#pragma once

#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "config/SkinLayout.h"
#include "macro/MacroEditor.h"
#include "ui/CEditableListBox.h"
#include "ui/logic/MenuModel.h"

class QKeyEvent;

namespace kor {

class CKorMenu;

// How long ago key events happened, from their own timestamps (the display server's
// milliseconds, on its own clock, 32 bits): the smallest difference between a timestamp and this
// program's clock seen since reset() stands for no waiting, and a key's age is how much later
// than that it arrives. Events without a timestamp (made by a program) have no age.
class KeyAges {
  public:
    void reset() { base_.reset(); }
    int ageOf(std::uint64_t timestamp, std::uint64_t nowMs);

  private:
    std::optional<std::uint32_t> base_;
};

// What the macro page's controls need of the main window.
struct MacroPageHooks {
    std::function<MacroEditor*()> editor;  // null before start-up and after the logic went
    std::function<QFont()> labelFont;      // the label font of the current language
    std::function<int()> language;         // the context menu's language (nonzero: English)
    std::function<void()> repaint;         // the skinned page without the controls
};

// The macro page's four child controls over the macro editor: the repeat-count and name edits,
// the macro list and the event list with its in-place delay editor and context menu, and the
// keyboard capture while recording.
//
// The controls show the editor's view: what the user does to them is written into `shown` and
// reported to the editor, and after every call the changes between `shown` and the editor's
// view are applied to them (a refused change so puts a control back). Key presses and releases
// of the window and all its children go to the editor before any control sees them; while it
// records they go nowhere else, and the keyboard is captured: on X11 for the whole desktop, so
// that no other program sees the keystrokes; on Wayland, where no program may capture the
// keyboard, the keys the window receives while it has the focus. The capture lasts exactly as
// long as the recording; losing the window's activation stops the recording.
class MacroPageControls final : public QObject {
  public:
    static constexpr int REPEAT_COUNT_EDIT_ID = 10004;
    static constexpr int MACRO_NAME_EDIT_ID = 10000;
    static constexpr int MACRO_LIST_ID = 10001;
    static constexpr int EVENT_LIST_ID = 10002;

    MacroPageControls(QWidget& window, MacroPageHooks hooks);
    ~MacroPageControls() override;
    MacroPageControls(const MacroPageControls&) = delete;
    MacroPageControls& operator=(const MacroPageControls&) = delete;

    // Makes the four controls, empty, at the layout's rectangles (left, top, right, bottom) in
    // the order 10004, 10000, 10001, 10002; destroys them.
    void create(const SkinLayouts& layouts);
    void destroy();
    bool exist() const { return macroListBox_ != nullptr; }

    // The controls and the keyboard capture catch up with the editor's view.
    void update();
    // Sees the keys and pointer of the window's native window; call whenever it may be new
    // (when the window is shown).
    void watchWindow();
    // The window lost its activation: a recording stops (and is kept).
    void windowDeactivated();
    // Gives the keyboard back whatever the editor says (the window goes).
    void releaseKeyboard();

    QLineEdit* repeatCountEdit() const { return repeatCountEdit_; }
    QLineEdit* macroNameEdit() const { return macroNameEdit_; }
    QListWidget* macroListBox() const { return macroListBox_; }
    CEditableListBox* eventListBox() const { return eventListBox_; }
    // The window holds the keyboard; globally: the display server granted the capture (X11).
    bool keyboardCaptured() const { return captured_; }
    bool capturedGlobally() const { return capturedGlobally_; }

    // How the context menu is shown: the menu (loaded with sub-menu 0 of menu 154 or 161) and
    // the pointer's screen position; returns the chosen command id, 0 for none. By default the
    // menu's own modal tracking.
    using MenuTracker = std::function<int(CKorMenu& menu, QPoint at)>;
    void setMenuTracker(MenuTracker tracker) { tracker_ = std::move(tracker); }
    // A command id chosen in the context menu.
    void contextMenuChosen(int id);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    MacroEditor* editor() const;
    // The four controls in the order they are made; null where there is none.
    std::array<QWidget*, 4> controls() const;
    // Runs a report of the user's on the editor, then mirrors its view; nothing while the
    // controls are being updated (their own signals).
    void report(const std::function<void(MacroEditor&)>& call);
    bool keyEvent(const QKeyEvent& event);
    void rightButtonReleased(QPoint global);
    void showContextMenu(QPoint at);
    void capture(bool on);
    void connectControls();

    QWidget& window_;
    MacroPageHooks hooks_;
    QPointer<QLineEdit> repeatCountEdit_;
    QPointer<QLineEdit> macroNameEdit_;
    QPointer<QListWidget> macroListBox_;
    QPointer<CEditableListBox> eventListBox_;
    QPointer<QWindow> watched_;
    MacroPageView shown_;
    bool updating_ = false;
    bool captured_ = false;
    bool capturedGlobally_ = false;
    KeyAges ages_;  // of the keys of one recording
    std::optional<MenuResources> menus_;
    std::unique_ptr<CKorMenu> menu_;
    MenuTracker tracker_;
};

// Milliseconds on a monotonic clock, for KeyAges.
std::uint64_t monotonicMs();

// The native scan code of a key event (the xkb keycode). Key events a program or a test makes
// carry none; the keys the window's key handling acts on (Enter, keypad Enter, Escape, F10) then
// get theirs from the key.
std::uint32_t nativeScanCodeOf(const QKeyEvent& event);

}  // namespace kor
