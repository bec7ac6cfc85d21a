#pragma once

#include <string_view>

namespace kor {

// The program's own command-line options. Automatic starts (plugging the mouse in, logging in)
// use both, so that they never put a window or a message in the user's way.
inline constexpr std::string_view QUIET_IF_ABSENT_OPTION = "--quiet-if-absent";
inline constexpr std::string_view IN_TRAY_OPTION = "--in-tray";

struct StartOptions {
    // No mouse at start: end without the plug-in message (exit status 0).
    bool quietIfAbsent = false;
    // Start with the window in the tray (minimised where the desktop has no tray), and end
    // quietly, without showing the running copy, when the program already runs.
    bool inTray = false;
};

// The options among argv[1 ...]; every other word (Qt's own options among them) is left to
// whoever reads it next.
StartOptions parseStartOptions(int argc, const char* const* argv);

// Start-up found no mouse.
enum class NoMouseAction {
    ShowPlugInMessage,  // the message in the configured language, then the orderly end
    EndQuietly,         // the orderly end at once, exit status 0
};
NoMouseAction noMouseAction(const StartOptions& options);

// How the main window appears once start-up has finished with the mouse.
enum class WindowAtStart {
    Shown,      // on screen, as a start by the user expects
    InTray,     // hidden: the tray icon brings it back
    Minimised,  // no tray here: a taskbar button brings it back
};
WindowAtStart windowAtStart(const StartOptions& options, bool trayAvailable);

// Another copy already runs.
enum class SecondCopyAction {
    ShowRunningCopy,  // ask it to show and restore its window, then end
    EndQuietly,       // end without a word: an automatic start must not pop the window up
};
SecondCopyAction secondCopyAction(const StartOptions& options);

}  // namespace kor
