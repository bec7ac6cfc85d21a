/*
 * Decides which desktop's tools hold the pointer speed and wheel-lines settings, from the
 * session's environment variables and the tools found on PATH, and builds the matching
 * DesktopSettings adapter. desktopSessionOfProcess captures the environment. chooseDesktop tries
 * KDE first, then GNOME-like desktops, then plain X11. makeDesktopSettings turns that choice into
 * an adapter. desktopSettingsOfSession runs these in order and returns the runner in the same
 * result as the adapter that was built with it.
 */
#include "platform/linux/DesktopChooser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/linux/GnomeDesktopSettings.h"
#include "platform/linux/KdeDesktopSettings.h"
#include "platform/linux/X11DesktopSettings.h"

namespace kor {

namespace {

// An unset variable reads as an empty string, so callers treat unset and empty alike.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// $XDG_CURRENT_DESKTOP is a colon-separated list; names compared in upper case.
std::vector<std::string> desktopNames(const std::string& list) {
    // Appending ':' to the list flushes the last name, and empty segments are skipped. For
    // example, "ubuntu:GNOME" gives {"UBUNTU","GNOME"} and "::kde" gives {"KDE"}.
    std::vector<std::string> names;
    std::string name;
    for (const char c : list + ":") {
        if (c == ':') {
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return names;
}

// True when any listed name exactly equals any wanted name. The list is already upper case, so
// wanted names must also be upper case.
bool names(const std::vector<std::string>& list, std::initializer_list<const char*> wanted) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& n) {
        return std::any_of(wanted.begin(), wanted.end(), [&](const char* w) { return n == w; });
    });
}

// The KDE tools' version: the session's own, else the newest present; 0 when none is.
int kdeVersion(const DesktopSession& session, CommandRunner& runner) {
    // A version counts only when both its kreadconfig and its kwriteconfig are on PATH.
    const auto present = [&runner](int v) {
        return runner.available("kreadconfig" + std::to_string(v)) &&
               runner.available("kwriteconfig" + std::to_string(v));
    };
    // The session's own version wins only if its tools are present. For example,
    // KDE_SESSION_VERSION "5" with only the version-6 tools installed falls through to 6.
    if (session.kdeSessionVersion == "5" && present(5)) return 5;
    if (session.kdeSessionVersion == "6" && present(6)) return 6;
    if (present(6)) return 6;
    if (present(5)) return 5;
    return 0;
}

}  // namespace

// XDG_SESSION_TYPE decides when it is set. Otherwise, any WAYLAND_DISPLAY value means Wayland.
bool DesktopSession::wayland() const {
    if (!sessionType.empty()) return sessionType == "wayland";
    return !waylandDisplay.empty();
}

bool DesktopSession::x11() const {
    // Unlike wayland(), this also requires a DISPLAY value. With no session type, a set
    // WAYLAND_DISPLAY rules out X11 even when DISPLAY is set.
    if (!sessionType.empty()) return sessionType == "x11" && !display.empty();
    return waylandDisplay.empty() && !display.empty();
}

DesktopSession desktopSessionOfProcess() {
    return {env("XDG_CURRENT_DESKTOP"), env("XDG_SESSION_TYPE"), env("DISPLAY"),
            env("WAYLAND_DISPLAY"), env("KDE_SESSION_VERSION")};
}

DesktopChoice chooseDesktop(const DesktopSession& session, CommandRunner& runner) {
    const auto desktops = desktopNames(session.currentDesktop);
    // A KDE desktop with neither the version-5 nor the version-6 tools falls through to the checks
    // below, not straight to None.
    if (names(desktops, {"KDE"})) {
        if (const int version = kdeVersion(session, runner); version != 0) {
            return {DesktopKind::Kde, version};
        }
    }
    // A GNOME-like name still needs gsettings on PATH. For example, "ubuntu:GNOME" with gsettings
    // present gives Gnome.
    if (names(desktops, {"GNOME", "UNITY", "BUDGIE", "PANTHEON"}) &&
        runner.available("gsettings")) {
        return {DesktopKind::Gnome};
    }
    // This is the fallback for any desktop not handled above, including KDE or GNOME whose tools
    // are missing.
    if (session.x11() && runner.available("xinput")) return {DesktopKind::X11};
    return {DesktopKind::None};
}

// Every case returns here except None, which breaks out to the shared final return.
std::string describe(DesktopKind kind) {
    switch (kind) {
        case DesktopKind::Gnome:
            return "GNOME (gsettings: pointer speed; no wheel-lines setting)";
        case DesktopKind::Kde:
            return "KDE Plasma (kcminputrc: pointer speed, kdeglobals: wheel lines)";
        case DesktopKind::X11:
            return "X11 (xinput: libinput pointer speed for this session; no wheel-lines "
                   "setting)";
        case DesktopKind::None:
            break;
    }
    return "none: pointer speed and wheel lines are left alone";
}

std::unique_ptr<DesktopSettings> makeDesktopSettings(const DesktopChoice& choice,
                                                     const DesktopSession& session,
                                                     CommandRunner& runner) {
    switch (choice.kind) {
        case DesktopKind::Gnome:
            return std::make_unique<GnomeDesktopSettings>(runner);
        case DesktopKind::Kde:
            // The KDE adapter gets the chosen tool version and whether the session is Wayland.
            return std::make_unique<KdeDesktopSettings>(runner, choice.kdeVersion,
                                                        session.wayland());
        case DesktopKind::X11:
            return std::make_unique<X11DesktopSettings>(runner);
        case DesktopKind::None:
            break;
    }
    // None, and any value not listed in the switch, gets the adapter that reports nothing and
    // writes nothing.
    return std::make_unique<NoDesktopSettings>();
}

SessionDesktopSettings desktopSettingsOfSession() {
    SessionDesktopSettings result;
    // The runner is created first and kept in the result, because chooseDesktop and the adapter
    // both take it by reference.
    result.runner = std::make_unique<ProcessRunner>();
    const DesktopSession session = desktopSessionOfProcess();
    const DesktopChoice choice = chooseDesktop(session, *result.runner);
    result.kind = choice.kind;
    result.settings = makeDesktopSettings(choice, session, *result.runner);
    return result;
}

}  // namespace kor
