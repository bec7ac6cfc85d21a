#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "app/WindowThreadQueue.h"
#include "core/DriverState.h"
#include "core/StartOptions.h"
#include "platform/Clock.h"
#include "platform/DesktopSettings.h"
#include "platform/Files.h"
#include "platform/HidBus.h"
#include "platform/Launcher.h"
#include "platform/WorkerPriority.h"
#include "ui/CKOR_GMouseDlg.h"
#include "ui/QtPrompts.h"
#include "ui/QtTray.h"
#include "ui/logic/MainWindowLogic.h"

namespace kor {

// What differs between KOR_GMouse, kor-demo and a test: the platform services, and the user's
// side when a test answers instead of the Qt dialogs and tray icon.
struct ProgramPorts {
    HidBus& bus;
    DesktopSettings& desktop;
    Launcher& launcher;
    Clock& clock;
    Files& files;
    Prompts* prompts = nullptr;  // null: Qt message boxes and file dialogs
    Tray* tray = nullptr;        // null: the system tray icon
    // Raises the two workers as far as the session allows; null leaves them as they are.
    WorkerPriority* workerPriority = nullptr;
};

// The whole program on a QApplication that already exists: its state, the main window, the
// window logic and the ports between them.
class Program {
  public:
    // The program's folder (skins, built-in macros, icon) and the data folder (config.ini, the
    // user macro files); one folder serves as both for a build folder and in tests.
    Program(ProgramFolders folders, ProgramPorts ports);
    Program(const std::filesystem::path& folder, ProgramPorts ports)
        : Program(ProgramFolders::same(folder), ports) {}
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The start-up sequence. False when the program ended during it; otherwise the window is
    // shown, or left in the tray (or minimised) when the options ask for it.
    bool start(const StartOptions& options = {});
    // True once the orderly end has run.
    bool ended() const { return logic_->hasBegun(); }
    // Runs once the orderly end has taken the window away (the run loop ends there).
    void setOnEnded(std::function<void()> onEnded) { onEnded_ = std::move(onEnded); }

    // A second copy of the program asked for the window.
    void showWindow() { logic_->showWindow(); }

    DriverState& state() { return *state_; }
    CKOR_GMouseDlg& window() { return *window_; }
    MainWindowLogic& logic() { return *logic_; }

  private:
    ProgramPorts ports_;
    WindowThreadQueue queue_;
    std::unique_ptr<QtPrompts> qtPrompts_;
    std::unique_ptr<QtTray> qtTray_;
    Prompts* prompts_;
    Tray* tray_;
    std::unique_ptr<DriverState> state_;
    std::unique_ptr<CKOR_GMouseDlg> window_;
    std::unique_ptr<MainWindowLogic> logic_;
    std::function<void()> onEnded_;
};

// The application icon beside the executable (drawn by the skin build), or a plain one.
QIcon programIcon(const std::filesystem::path& exeFolder);

// What the executables hand to runProgram: the HID bus and desktop of their world, and what to
// do once the program runs (kor-demo opens its virtual mouse window, or takes screenshots).
struct ProgramParts {
    HidBus& bus;
    DesktopSettings& desktop;
    Launcher& launcher;
    // Runs once the program has started. What it returns (a window of its own, say) lives until
    // the program has ended and its workers have stopped, and goes before the application.
    std::function<std::unique_ptr<QObject>(Program&)> started;
    // One folder for the program and its data (kor-demo's scripted runs, benchmarks); empty:
    // the executable's folder and the data folder the user's rule gives.
    std::filesystem::path folder;
};

// The program's run: one copy at a time, the start-up sequence, the window until the orderly
// end. Returns the process's exit status.
int runProgram(int argc, char** argv, ProgramParts parts);

// The folder of the running executable.
std::filesystem::path exeFolderOf(const char* argv0);

}  // namespace kor
