#pragma once

#include <string>

namespace kor {

// Whether the session can show the program's tray icon, the ways Qt shows one.
enum class TrayHost {
    StatusNotifier,  // a StatusNotifier host registered on the session bus (KDE, most panels)
    X11SystemTray,   // an X11 system tray: the _NET_SYSTEM_TRAY_S<screen> selection has an owner
    None,            // neither
};

// A StatusNotifier host on the session bus (sd-bus, a short timeout); false without one, or
// without a session bus.
bool statusNotifierHostRegistered();
// An owner of the X11 tray selection on $DISPLAY. libX11 is loaded only for this question, so
// the program does not depend on it; false where it or the display is missing.
bool x11SystemTrayOwned();

// The first of the two that answers; the X11 tray counts only in an X11 session.
TrayHost probeTray(bool x11Session);
std::string describe(TrayHost host);

}  // namespace kor
