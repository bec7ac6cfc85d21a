#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stop_token>

#include "config/ConfigFile.h"
#include "config/MouseSettings.h"
#include "device/FeatureChannel.h"
#include "device/InputReader.h"
#include "macro/KeyNames.h"
#include "macro/MacroRecord.h"
#include "platform/Clock.h"
#include "platform/Launcher.h"

namespace kor {

inline constexpr std::uint8_t MOUSE_LEFT_CODE = CODE_LEFT_BUTTON;  // 241 right, 242 middle
inline constexpr int LOOP_PASSES = 10000;  // passes of a user macro in loop mode
inline constexpr int MIN_EVENT_DELAY_MS = 15;

// Everything playback reads and writes besides its own state.
struct PlaybackSources {
    SettingsModel& model;
    MacroTable& userMacros;
    BuiltInMacroTable& builtInMacros;
    FeatureChannel& channel;
    PlaybackFlags& flags;
    ConfigFile& config;
    Launcher& launcher;
    Clock& clock;
    std::function<void()> repaint;  // may be empty
};

// The playback thread: serves one reported press at a time — plays user and built-in macros
// through the mouse, sends consumer keys, starts the calculator or a terminal, and mirrors the
// mouse's own DPI and report-rate switching into the settings and config.ini.
//
// It plays a snapshot of the record, so edits and table replacements on the window's thread
// never tear a running macro. A stop request of its thread (the program is ending) ends the
// macro at once and releases every key and button before run() returns.
class MacroPlayer {
  public:
    explicit MacroPlayer(PlaybackSources sources);

    // MacroPlayThread: waits for triggers until stop is requested.
    void run(std::stop_token stop);

    // One trigger: the button whose trigger code matches, its mirrors and its function.
    void serve(const Trigger& trigger, std::stop_token stop = {});

    // Plays a record: n passes of its events, each followed by its delay (at least 15 ms) and
    // every pass by ReleaseAllInputs; a stop request ends it between passes.
    void playRecord(const MacroRecord& record, int passes, std::stop_token stop);

    void SendMacroEvent(std::uint8_t code, std::uint8_t type);
    void RemoveKeyFromSlots(std::uint8_t code);
    void ReleaseAllInputs(std::stop_token stop = {});

    const std::array<std::uint8_t, 6>& keySlots() const { return keySlots_; }
    std::uint8_t mouseButtonState() const { return mouseButtonState_; }

  private:
    // Sleeps until `ms` after the last report went out; false when stop was requested.
    bool waitAfterLastReport(int ms, std::stop_token stop);

    PlaybackSources s_;
    std::array<std::uint8_t, 6> keySlots_{};
    std::uint8_t mouseButtonState_ = 0xFF;
    Duration lastReport_{};
};

// Number of passes of a user macro: loop mode plays 10000, else repeatCount when repeat is on,
// else once.
int userMacroPasses(const MacroRecord& record, bool loopMode);

}  // namespace kor
