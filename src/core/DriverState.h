#pragma once

#include <filesystem>
#include <functional>
#include <thread>

#include "config/ConfigFile.h"
#include "config/FileSets.h"
#include "config/MouseSettings.h"
#include "device/Apply.h"
#include "device/FeatureChannel.h"
#include "device/InputReader.h"
#include "device/MouseLink.h"
#include "macro/MacroPlayer.h"
#include "macro/MacroRecord.h"
#include "platform/Clock.h"
#include "platform/DesktopSettings.h"
#include "platform/Files.h"
#include "platform/HidBus.h"
#include "platform/Ini.h"
#include "platform/Launcher.h"
#include "platform/Messages.h"
#include "platform/WorkerPriority.h"

namespace kor {

// The platform services the program uses.
struct DriverPorts {
    HidBus& bus;
    DesktopSettings& desktop;
    Launcher& launcher;
    Clock& clock;
    MessageSink& messages;
    Files& files;
    // Raises each worker thread as it starts; null leaves them at normal priority.
    WorkerPriority* workerPriority = nullptr;
};

// Everything that lives as long as the program, below the window: files, settings, macros, the
// mouse link and the two workers. The window (or korctl, or a test) makes one and hands it to
// the parts by reference; destroying it stops and joins the workers.
class DriverState {
  public:
    // config.ini and the user macro files are read and written in folders.data (file dialogs
    // start there too); skins/ and constMacro.dat are read from folders.program.
    DriverState(ProgramFolders folders, DriverPorts p);
    // One folder holding everything (a runnable folder).
    DriverState(const std::filesystem::path& folder, DriverPorts p)
        : DriverState(ProgramFolders::same(folder), p) {}
    ~DriverState();
    DriverState(const DriverState&) = delete;
    DriverState& operator=(const DriverState&) = delete;

    // Start-up before the window exists: clears the playback flags and starts the input reader
    // and the playback thread.
    void startWorkers();
    // The start-up keys and the current profile, then the macros (loadMacros).
    void loadConfiguration();
    // The user macros of the language, then the built-in macros.
    void loadMacros();
    // Loads the user macros of the current language into the table (macroFilePath).
    void loadUserMacrosOfLanguage();
    // Discovery; the result is mouseConnected.
    bool findMouse() { return link.FindMouse(); }
    // ApplySettings; the outcome names the first file it could not save.
    SaveOutcome apply();
    // Reset to defaults (the settings page's reset): profile 1 gets the reset defaults,
    // profiles 2 ... 5 their factory contents, the current profile is reloaded, the default
    // macros of the language replace the user macros and are saved, then everything is
    // applied. refreshMacroPage runs once the new macros are in the table; may be empty. The
    // outcome names the first file not saved; a macro file that could not be saved gets the
    // user's macros back into the table, as the file still holds them.
    SaveOutcome resetToDefaults(const std::function<void()>& refreshMacroPage = {});
    // The device side of the orderly end: stops playback (releasing everything held), stops
    // the reader, tells the mouse the program is leaving and puts the pointer speed back to 10.
    void exitDriver();
    bool exiting() const { return exiting_; }

    std::filesystem::path macroFilePath() const;
    const std::filesystem::path& dataFolder() const { return config.folders().data; }
    const std::filesystem::path& programFolder() const { return config.folders().program; }
    std::filesystem::path skinsFolder() const;

    DriverPorts ports;
    IniFiles ini;
    SettingsModel model;
    ConfigFile config;
    MacroTable userMacros;
    BuiltInMacroTable builtInMacros;
    MouseLink link;
    FeatureChannel channel;
    PlaybackFlags flags;
    InputReader reader;
    MacroPlayer player;
    // Asks the window to repaint; called from the playback thread too. Set before startWorkers.
    std::function<void()> repaint;

  private:
    // First thing on each worker thread: as far above normal priority as the session allows.
    void raiseWorker();
    void stopWorkers();

    std::jthread readerThread_;
    std::jthread playerThread_;
    bool exiting_ = false;
};

}  // namespace kor
