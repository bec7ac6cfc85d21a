#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/SkinEntry.h"
#include "config/SkinLayout.h"
#include "core/DriverState.h"
#include "core/StartOptions.h"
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

// The state of the macro page that the frames show. The macro editor and recording fill it;
// until then nothing records and the counters stay 0.
struct MacroPageState {
    bool recordingActive = false;
    int downCount = 0;
    int upCount = 0;
};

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

    // The start-up sequence, from the workers to the tray icon. False when the program ended
    // during it (no mouse, a missing layout file); the orderly end has then run.
    // The start-up sequence; without the mouse it shows the plug-in message, or ends quietly.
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
    MacroPageState& macroPage() { return macroPage_; }
    // The names of the defined user macros, in table order (UTF-8).
    std::vector<std::string> userMacroNames() const;
    const MenuResources& menus() const { return menus_; }
    // The tray menu of a language (nonzero: English); empty when the menus lack it.
    MenuDefinition trayMenu(int language) const;

    // The user guide the frame's web-site item opens.
    std::filesystem::path userGuidePath() const;

  private:
    void run(const Steps& steps);
    void runStep(const Step& step);
    void hideToTray();
    void leaveToApplied();
    void selectProfile(int profile);
    void importSettings();
    void exportSettings();
    void switchLanguage(int language);
    void openFunctionPopup(int item);
    void endPressAfterDialog();
    void macroPageItem(int item);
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
    MacroPageState macroPage_;
    bool windowVisible_ = true;
    bool started_ = false;
    bool ended_ = false;
};

// A file URL for a local path, characters outside the unreserved set percent-encoded.
std::string fileUrlOf(const std::filesystem::path& file);

}  // namespace kor
