/*
 * Reads the program's two start options from argv and maps them to the three start-up decisions:
 * no mouse, window at start and second copy.
 */
#include "core/StartOptions.h"

namespace kor {

StartOptions parseStartOptions(int argc, const char* const* argv) {
    StartOptions options;
    // Index 0, the program name, is skipped, and a null argv or null entries are ignored. For
    // example, {"kor","-platform","xcb","--in-tray"} sets only inTray.
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string_view word = argv[i];
        if (word == QUIET_IF_ABSENT_OPTION) options.quietIfAbsent = true;
        if (word == IN_TRAY_OPTION) options.inTray = true;
    }
    return options;
}

NoMouseAction noMouseAction(const StartOptions& options) {
    return options.quietIfAbsent ? NoMouseAction::EndQuietly : NoMouseAction::ShowPlugInMessage;
}

WindowAtStart windowAtStart(const StartOptions& options, bool trayAvailable) {
    if (!options.inTray) return WindowAtStart::Shown;
    // A tray start on a desktop without a tray falls back to a minimised window.
    return trayAvailable ? WindowAtStart::InTray : WindowAtStart::Minimised;
}

SecondCopyAction secondCopyAction(const StartOptions& options) {
    return options.inTray ? SecondCopyAction::EndQuietly : SecondCopyAction::ShowRunningCopy;
}

}  // namespace kor
