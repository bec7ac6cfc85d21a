#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigFile.h"
#include "config/SkinEntry.h"
#include "config/SkinLayout.h"
#include "core/DriverState.h"
#include "core/StartOptions.h"
#include "macro/MacroEditor.h"
#include "macro/MacroStorage.h"
#include "platform/HidBus.h"
#include "platform/Messages.h"
#include "ui/logic/FramePlan.h"
#include "ui/logic/LedPreview.h"
#include "ui/logic/MenuModel.h"
#include "ui/logic/PageController.h"
#include "ui/logic/Prompts.h"
#include "ui/logic/Tray.h"
#include "ui/logic/WindowHost.h"

namespace kor {

// The main window without Qt: the start-up sequence, the page controller's steps, the tray,
// device changes, the language switch and the orderly end. It works on the program's state
// (DriverState) and reaches the user through the Prompts and Tray ports and the window through
// WindowHost. Everything runs on the window's thread, except `repaint`, which any thread may
// call: it asks the window's thread to repaint an area.
class MainWindowLogic final : public TrayListener, public ProgramEnd {
  public:
    // menus: the program's menus and strings (the tray menus of both languages, the About
    // item's text).
    MainWindowLogic(DriverState& state, Prompts& prompts, Tray& tray, WindowHost& host,
                    std::function<void(PaintArea)> repaint, MenuResources menus);
    ~MainWindowLogic() override;
    MainWindowLogic(const MainWindowLogic&) = delete;
    MainWindowLogic& operator=(const MainWindowLogic&) = delete;

    // The start-up sequence, from the workers to the tray icon; without the mouse it shows the
    // plug-in message, or ends quietly. False when the program ended during it (no mouse, a
    // missing layout file); the orderly end has then run.
    bool startUp(NoMouseAction noMouse = NoMouseAction::ShowPlugInMessage);

    // Pointer input on the window, in window pixels.
    void mouseMove(WindowPoint p);
    void press(WindowPoint p);
    void release(WindowPoint p);

    // The window's close request (Alt+F4, the system's close): hide to the tray.
    void closeRequested() { hideToTray(); }
    // Show and restore the window (tray, a second copy of the program); only once start-up has
    // finished.
    void showWindow();
    // The window became visible or went out of sight (hidden or minimised).
    void windowVisible(bool visible);

    // A HID interface came or went (delivered on the window's thread).
    void onDeviceChange(HidChange change, const std::string& path);

    // TrayListener
    void trayClicked(TrayClick click) override;
    void trayCommand(int commandId) override;

    // ProgramEnd: ExitDriver, the only way the program ends.
    void exitDriver() override;
    bool hasBegun() const override { return ended_; }

    // What the next frame shows.
    FrameInputs frameInputs() const;
    const SkinLayouts& layouts() const { return layouts_; }
    // The program's state, for the popups that edit the settings and list the user macros.
    DriverState& state() { return state_; }
    const ControllerState& controller() const { return controller_.state(); }
    bool ledPreviewRunning() const { return ledWorker_.running(); }
    // The names of the defined user macros, in table order (UTF-8).
    std::vector<std::string> userMacroNames() const;
    // The tray menu of a language (nonzero: English); empty when the menus lack it.
    MenuDefinition trayMenu(int language) const;
    // The macro page's editor, made at start-up once the macros are loaded; null before. The
    // window reports what the user does to the page's controls and keys to it directly and
    // mirrors its view.
    MacroEditor* macroEditor() { return macroEditor_ ? &*macroEditor_ : nullptr; }
    // Stops a recording from outside (the keyboard grab was lost, the window went away) and
    // keeps what was recorded; the controls and the grab follow.
    void stopRecording();

    // The user guide the frame's web-site item opens.
    std::filesystem::path userGuidePath() const;

  private:
    void run(const Steps& steps);
    void runStep(const Step& step);
    void hideToTray();
    void leaveToApplied();
    void selectProfile(int profile);
    // The file dialog of an import (Open) or export (Save); nothing when cancelled.
    std::optional<std::filesystem::path> chooseFile(FileRequest::Kind kind, std::string_view filter,
                                                    std::string_view extension);
    void importSettings();
    void exportSettings();
    void switchLanguage(int language);
    void openFunctionPopup(int item);
    void endPressAfterDialog();
    void macroPageItem(int item);
    void importMacros();
    void exportMacros();
    void enterMacroPage();
    void leaveMacroPage();
    // Tells the user about a save that failed, once, naming the file.
    void report(const SaveOutcome& outcome);
    void report(bool saved, const std::filesystem::path& file);
    void loadLayouts();
    void refreshMacroPage();

    DriverState& state_;
    Prompts& prompts_;
    Tray& tray_;
    WindowHost& host_;
    std::function<void(PaintArea)> repaint_;
    MenuResources menus_;
    SkinEntryReader skinReader_;
    SkinLayouts layouts_;
    PageController controller_;
    LedPreview ledPreview_;
    LedPreviewWorker ledWorker_;
    // The macro file of the current language, and the editor working on the user macros.
    std::unique_ptr<IniMacroStorage> macroStorage_;
    std::optional<MacroEditor> macroEditor_;
    bool windowVisible_ = true;
    bool started_ = false;
    bool ended_ = false;
};

// A file URL for a local path, characters outside the unreserved set percent-encoded.
std::string fileUrlOf(const std::filesystem::path& file);

}  // namespace kor
