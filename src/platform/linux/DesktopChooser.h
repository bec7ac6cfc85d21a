#pragma once

#include <memory>
#include <string>

#include "platform/DesktopSettings.h"
#include "platform/linux/CommandRunner.h"

namespace kor {

// What the session says about itself (its environment).
struct DesktopSession {
    std::string currentDesktop;     // $XDG_CURRENT_DESKTOP, e.g. "ubuntu:GNOME", "KDE"
    std::string sessionType;        // $XDG_SESSION_TYPE: "x11", "wayland", "tty" ...
    std::string display;            // $DISPLAY
    std::string waylandDisplay;     // $WAYLAND_DISPLAY
    std::string kdeSessionVersion;  // $KDE_SESSION_VERSION: "5", "6"

    bool wayland() const;
    bool x11() const;
};

DesktopSession desktopSessionOfProcess();

// Which desktop's settings hold the pointer speed and wheel lines here.
enum class DesktopKind {
    Gnome,  // gsettings (GNOME, Unity, Budgie, Pantheon)
    Kde,    // KDE Plasma's kcminputrc and kdeglobals
    X11,    // libinput's property on the X server's pointer devices (xinput)
    None,   // no way: both settings are left alone
};

// The desktop chosen, with what its adapter needs to know of the tools found.
struct DesktopChoice {
    DesktopKind kind = DesktopKind::None;
    int kdeVersion = 0;  // for Kde: the version of the KDE tools to use, 5 or 6
};

// Chosen from the session and the tools present: a desktop with settings of its own first,
// then plain X11 where xinput is there, else none.
DesktopChoice chooseDesktop(const DesktopSession& session, CommandRunner& runner);
// One line for people: "GNOME (gsettings)", ...
std::string describe(DesktopKind kind);

// Both settings unavailable: the program leaves them alone.
class NoDesktopSettings final : public DesktopSettings {
  public:
    std::optional<int> pointerSpeed() override { return std::nullopt; }
    void setPointerSpeed(int, bool, bool) override {}
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    void setWheelScrollLines(int, bool, bool) override {}
};

// The adapter of a choice; it asks the runner nothing more to be made.
std::unique_ptr<DesktopSettings> makeDesktopSettings(const DesktopChoice& choice,
                                                     const DesktopSession& session,
                                                     CommandRunner& runner);

// What KOR_GMouse uses: the adapter of this session with the process runner it needs.
struct SessionDesktopSettings {
    DesktopKind kind = DesktopKind::None;
    std::unique_ptr<CommandRunner> runner;
    std::unique_ptr<DesktopSettings> settings;
};
SessionDesktopSettings desktopSettingsOfSession();

}  // namespace kor
