#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "config/FileSets.h"
#include "config/MouseSettings.h"
#include "platform/Ini.h"

namespace kor {

// The user profiles; CurConfig names one of them.
inline constexpr int FIRST_USER_PROFILE = 1;
inline constexpr int LAST_USER_PROFILE = 5;

// Profile numbers besides the user profiles 1 ... 5.
inline constexpr int APPLIED_PROFILE = 6;   // what was last sent to the mouse
inline constexpr int EXCHANGE_PROFILE = 7;  // the section of exported settings files

// Values are read through buffers of this many characters, as the program always has: at most
// 4 characters of a value are used, 9 for DPI_SETn and DPI_SET_ENn.
inline constexpr std::size_t VALUE_BUFFER_CHARS = 5;
inline constexpr std::size_t DPI_VALUE_BUFFER_CHARS = 10;

inline constexpr std::string_view INIT_SECTION = "Init";
inline constexpr std::string_view CUR_CONFIG_KEY = "CurConfig";
inline constexpr std::string_view VER_SEL_KEY = "VER_SEL";

// The keys of a profile section, in the order a save writes them.
inline constexpr std::size_t PROFILE_KEY_COUNT = 23;
inline constexpr std::array<std::string_view, PROFILE_KEY_COUNT> PROFILE_KEYS = {
    "K0",         "K1",          "K2",           "K3",          "K4",       "K5",
    "K6",         "DPI_LEVEL",   "WHEEL_STATUS", "MACRO_MODE2", "DPI_SET0", "DPI_SET_EN0",
    "DPI_SET1",   "DPI_SET_EN1", "DPI_SET2",     "DPI_SET_EN2", "DPI_SET3", "DPI_SET_EN3",
    "LED_STATUS", "DPI_SPEED",   "WHEEL_SPEED",  "USB_SPEED",   "FIRE_TIME"};

// The 23 values of a profile as a save writes them, in PROFILE_KEYS order (8-bit settings as
// 0 ... 255, DPI_SET_ENn as 0 or 1).
std::array<int, PROFILE_KEY_COUNT> profileValues(const MouseSettings& s);

// Reads a profile section of `file` key by key: every key through its small buffer and the C
// text-to-integer rule, a missing key giving 0. `found`, when given, tells whether the file
// holds any of the profile's keys in that section.
MouseSettings readProfileSection(IniFiles& ini, const std::filesystem::path& file,
                                 std::string_view section, bool* found = nullptr);

// What loading a profile gives: the section read key by key when it holds any of the profile's
// keys; otherwise (no file, no section, or none of the keys) the default settings, so that a
// profile that does not exist never leaves the mouse without a left click or a DPI level.
MouseSettings loadProfileSection(IniFiles& ini, const std::filesystem::path& file,
                                 std::string_view section);

// The Init keys: CurConfig as a number, VER_SEL as the language (its low 8 bits).
int readCurConfig(IniFiles& ini, const std::filesystem::path& configPath);
// The user profile CurConfig selects: 1 when it is missing or not 1 ... 5.
int startupProfile(IniFiles& ini, const std::filesystem::path& configPath);
int readLanguage(IniFiles& ini, const std::filesystem::path& configPath);

// The first file a sequence of saves could not write, if any: operations that save several
// times (apply, reset) report it once, so the window can name it in one message.
class SaveOutcome {
  public:
    // Notes one save of `file`; the first failure is kept.
    void note(bool saved, const std::filesystem::path& file) {
        if (!saved && !failedFile_) failedFile_ = file;
    }
    void note(const SaveOutcome& other) {
        if (other.failedFile_ && !failedFile_) failedFile_ = other.failedFile_;
    }
    bool ok() const { return !failedFile_.has_value(); }
    const std::optional<std::filesystem::path>& failedFile() const { return failedFile_; }

  private:
    std::optional<std::filesystem::path> failedFile_;
};

// The steps of a reset that belong to the macros and to applying; the program implements them.
class ResetSteps {
  public:
    virtual ~ResetSteps() = default;
    // Loads the default user macros from `file` (showing the file message when it is missing).
    virtual void loadDefaultUserMacros(const std::filesystem::path& file) = 0;
    // Refreshes the macro list and repaints when the macro page is showing.
    virtual void refreshMacroPage() = 0;
    // False when the file could not be written.
    virtual bool saveUserMacros(const std::filesystem::path& file) = 0;
    // ApplySettings: writes CurConfig and profiles 6 and current, and sends everything.
    virtual SaveOutcome apply() = 0;
};

// The profile operations on config.ini and on exported settings files. One instance lives as
// long as the program; the window's thread and the playback thread share it. Saves of whole
// profiles and of single keys are serialised, so a key the playback thread saves while the
// window saves a whole profile always ends up with the model's latest value.
class ConfigFile {
  public:
    // config.ini and the user macro files are in folders.data; the reset reads the default
    // macros from the skins in folders.program.
    ConfigFile(IniFiles& ini, SettingsModel& model, ProgramFolders folders);
    // One folder holding everything (a runnable folder).
    ConfigFile(IniFiles& ini, SettingsModel& model, const std::filesystem::path& folder)
        : ConfigFile(ini, model, ProgramFolders::same(folder)) {}

    const ProgramFolders& folders() const { return folders_; }
    const std::filesystem::path& configPath() const { return configPath_; }

    // Replaces every stored setting with section "Config" + n of `file`, or with the factory
    // section of profile n when fromReset; a section that does not exist gives the default
    // settings. currentProfile is left alone.
    void loadProfile(const std::filesystem::path& file, int n, bool fromReset);

    // Writes all 23 keys into "Config" + n of `file` (created when missing) with one rewrite of
    // the file. False when they could not be written; the file is then unchanged.
    bool saveProfile(const std::filesystem::path& file, int n);
    // The same with the given values instead of the model's.
    bool saveProfile(const std::filesystem::path& file, int n, const MouseSettings& values);

    // Single keys, as the playback thread saves them.
    bool saveDpiLevel(const std::filesystem::path& file, int n);
    bool saveUsbSpeed(const std::filesystem::path& file, int n);

    // Writes currentProfile into Init/CurConfig of config.ini (the first step of applying).
    bool saveCurConfig();
    // Writes `language` into Init/VER_SEL of config.ini, for the next start.
    bool saveLanguage(int language);

    // Start-up: currentProfile from CurConfig (profile 1 when it names no user profile),
    // language from VER_SEL, then that profile.
    void readStartupKeys();

    // The reset sequence: defaults into profile 1, factory contents into 5, 4, 3, 2 (the
    // defaults where a factory section is missing), the current profile reloaded, default
    // macros loaded and saved, then applied. Every step runs even when a save fails; the first
    // file not written is reported.
    SaveOutcome resetToDefaults(ResetSteps& steps);

    // The exchange file chosen by the user: the current settings as profile 7, and back.
    bool exportSettings(const std::filesystem::path& chosenPath);
    void importSettings(const std::filesystem::path& chosenPath);

  private:
    bool writeProfile(const std::filesystem::path& file, int n,
                      const std::array<int, PROFILE_KEY_COUNT>& values);
    bool writeKey(const std::filesystem::path& file, std::string_view section, std::string_view key,
                  int value);

    IniFiles& ini_;
    SettingsModel& model_;
    ProgramFolders folders_;
    std::filesystem::path configPath_;
    std::mutex saveMutex_;
};

}  // namespace kor
