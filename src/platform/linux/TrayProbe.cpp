/*
 * Tells whether the desktop session can show a tray icon. It first asks the session bus, through
 * sd-bus, whether a StatusNotifier host is registered. In an X11 session it then checks whether
 * the _NET_SYSTEM_TRAY_S<screen> selection has an owner, using libX11 loaded at run time.
 * probeTray runs the two checks in that order and stops at the first yes; describe turns the
 * result into a sentence for the user. Neither check keeps state between calls: each opens and
 * closes its own bus connection or display.
 */
#include "platform/linux/TrayProbe.h"

#include <dlfcn.h>

#include <string>

#if KOR_HAVE_SYSTEMD
#include <systemd/sd-bus.h>
#endif

namespace kor {

namespace {

#if KOR_HAVE_SYSTEMD
// One second, so the property read gives up rather than stalling the caller when the watcher does
// not answer.
constexpr std::uint64_t BUS_TIMEOUT_USEC = 1000000;
#endif

// The few libX11 functions needed, by their C signatures (Display* is opaque here).
using XOpenDisplayFn = void* (*)(const char*);
using XCloseDisplayFn = int (*)(void*);
using XInternAtomFn = unsigned long (*)(void*, const char*, int);
using XGetSelectionOwnerFn = unsigned long (*)(void*, unsigned long);
using XDefaultScreenFn = int (*)(void*);

}  // namespace

bool statusNotifierHostRegistered() {
#if KOR_HAVE_SYSTEMD
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return false;
    // The timeout covers every method call on this connection, including the property read below.
    sd_bus_set_method_call_timeout(bus, BUS_TIMEOUT_USEC);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int registered = 0;
    // rc is negative when the watcher name is not on the bus or the call fails or times out;
    // registered then stays 0.
    const int rc =
        sd_bus_get_property_trivial(bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                    "org.kde.StatusNotifierWatcher",
                                    "IsStatusNotifierHostRegistered", &error, 'b', &registered);
    // Freed on every path, including success, where it holds nothing.
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return rc >= 0 && registered != 0;
#else
    return false;
#endif
}

bool x11SystemTrayOwned() {
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!x11) return false;
    const auto open = reinterpret_cast<XOpenDisplayFn>(::dlsym(x11, "XOpenDisplay"));
    const auto close = reinterpret_cast<XCloseDisplayFn>(::dlsym(x11, "XCloseDisplay"));
    const auto atom = reinterpret_cast<XInternAtomFn>(::dlsym(x11, "XInternAtom"));
    const auto owner = reinterpret_cast<XGetSelectionOwnerFn>(::dlsym(x11, "XGetSelectionOwner"));
    const auto screen = reinterpret_cast<XDefaultScreenFn>(::dlsym(x11, "XDefaultScreen"));
    bool owned = false;
    if (open && close && atom && owner && screen) {
        // A null name opens the display named by $DISPLAY.
        if (void* display = open(nullptr)) {
            const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen(display));
            // With only_if_exists set, XInternAtom returns 0 rather than creating an atom no
            // client has made, so a missing tray creates nothing; on screen 0 the name is
            // _NET_SYSTEM_TRAY_S0.
            const unsigned long selection = atom(display, name.c_str(), 1 /* only if exists */);
            owned = selection != 0 && owner(display, selection) != 0;
            close(display);
        }
    }
    ::dlclose(x11);
    return owned;
}

TrayHost probeTray(bool x11Session) {
    // The StatusNotifier check runs in every session, not only X11 ones.
    if (statusNotifierHostRegistered()) return TrayHost::StatusNotifier;
    if (x11Session && x11SystemTrayOwned()) return TrayHost::X11SystemTray;
    return TrayHost::None;
}

std::string describe(TrayHost host) {
    switch (host) {
        case TrayHost::StatusNotifier:
            return "yes (a StatusNotifier host on the session bus)";
        case TrayHost::X11SystemTray:
            return "yes (the X11 system tray)";
        // None falls out of the switch to the sentence below, which also answers for any value
        // outside the enum.
        case TrayHost::None:
            break;
    }
    return "none: the program's tray icon cannot be shown here (on GNOME, the AppIndicator "
           "extension adds a tray)";
}

}  // namespace kor
