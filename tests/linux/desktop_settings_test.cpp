/*
 * Tests the conversion between the 1–20 speed scale and the desktop's scale, and the GNOME, KDE
 * Plasma and plain X11 settings adapters. The fakes derive from CommandRunner, record every argv
 * they receive, and answer in the output format of gsettings, kreadconfig/kwriteconfig/busctl or
 * xinput. chooseDesktop is checked against session descriptions and the set of installed tools.
 * ProcessRunner is then run against real programs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/CommandRunner.h"
#include "platform/linux/DesktopChooser.h"
#include "platform/linux/DesktopSpeed.h"
#include "platform/linux/GnomeDesktopSettings.h"
#include "platform/linux/KdeDesktopSettings.h"
#include "platform/linux/X11DesktopSettings.h"

namespace kor {
namespace {

// Every pair fits (speed - 10) / 10. Values off the ends are clamped: -5.0 comes back as speed 1,
// and speed 99 becomes 1.0.
TEST(DesktopSpeed, SpeedScaleRoundTrips) {
    const struct {
        int speed;
        double desktop;
    } cases[] = {{1, -0.9}, {10, 0.0}, {18, 0.8}, {20, 1.0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(toDesktopSpeed(c.speed), c.desktop) << c.speed;
        EXPECT_EQ(fromDesktopSpeed(c.desktop), c.speed) << c.speed;
    }
    EXPECT_EQ(fromDesktopSpeed(-5.0), 1);
    EXPECT_DOUBLE_EQ(toDesktopSpeed(99), 1.0);
}

// ---- command runner, GNOME, KDE Plasma, plain X11, and the choice between them ---------------

using Argv = std::vector<std::string>;

// Stands in for the desktop's tools: records every command and answers through `answer`.
class FakeRunner : public CommandRunner {
  public:
    // Records the call before answering, so tests can inspect calls even when answer() reports
    // that the program did not run.
    std::optional<CommandResult> run(const Argv& argv) override {
        calls.push_back(argv);
        return answer(argv);
    }
    bool available(const std::string& program) override { return tools.count(program) != 0; }
    // Returning nullopt is how the fakes report a program that could not be run at all.
    virtual std::optional<CommandResult> answer(const Argv&) { return std::nullopt; }

    std::vector<Argv> calls;
    std::set<std::string> tools;
};

// gsettings over a fake store of the GNOME mouse speed, as the tool prints and takes it.
class FakeGsettings final : public FakeRunner {
  public:
    FakeGsettings() { tools = {"gsettings"}; }
    // Only "get" and "set" with the mouse speed key are understood. Any other command answers
    // status 1, like a failing tool.
    std::optional<CommandResult> answer(const Argv& a) override {
        const Argv key = {"org.gnome.desktop.peripherals.mouse", "speed"};
        if (a.size() == 4 && a[0] == "gsettings" && a[1] == "get" &&
            Argv(a.begin() + 2, a.end()) == key) {
            return CommandResult{0, speed + "\n"};
        }
        if (a.size() == 5 && a[0] == "gsettings" && a[1] == "set" &&
            Argv(a.begin() + 2, a.end() - 1) == key) {
            speed = a[4];
            return CommandResult{0, ""};
        }
        return CommandResult{1, ""};
    }
    std::string speed;
};

// "0.3" reads as speed 13. Writing speed 18 stores "0.80", with two decimals. A runner with no
// tools makes the speed unavailable.
TEST(GnomeDesktopSettings, ReadsAndWritesThroughTheTool) {
    FakeGsettings gsettings;
    gsettings.speed = "0.3";
    GnomeDesktopSettings desktop(gsettings);
    EXPECT_EQ(desktop.pointerSpeed(), 13);
    desktop.setPointerSpeed(18, true, true);
    EXPECT_EQ(gsettings.speed, "0.80");
    EXPECT_FALSE(desktop.wheelScrollLines());

    FakeRunner missing;
    EXPECT_FALSE(GnomeDesktopSettings(missing).pointerSpeed());
}

// KDE's configuration tools over fake configuration files (file -> group -> key -> value), and
// KWin's input devices on the session bus.
class FakeKde final : public FakeRunner {
  public:
    struct KwinDevice {
        bool pointer;
        bool touchpad;
        double acceleration = 0;
    };

    // The config tools carry the Plasma version as a suffix, such as kreadconfig5.
    explicit FakeKde(int version) : version_(std::to_string(version)) {
        tools = {"kreadconfig" + version_, "kwriteconfig" + version_, "kcminit", "busctl"};
    }
    std::optional<CommandResult> answer(const Argv& a) override {
        // The argv holds the file at index 2, the group at 4 and the key at 6. A missing key
        // prints an empty line. operator[] inserts empty maps for unknown files and groups as a
        // side effect.
        if (a[0] == "kreadconfig" + version_ && a.size() == 7) {
            const auto& group = files[a[2]][a[4]];
            const auto it = group.find(a[6]);
            return CommandResult{0, (it == group.end() ? "" : it->second) + "\n"};
        }
        // A write is only accepted with "--notify" at index 7.
        if (a[0] == "kwriteconfig" + version_ && a.size() == 9 && a[7] == "--notify") {
            files[a[2]][a[4]][a[6]] = a[8];
            return CommandResult{0, ""};
        }
        if (a[0] == "kcminit") return CommandResult{0, ""};
        if (a[0] == "busctl") return busctl(a);
        return std::nullopt;
    }

    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> files;
    std::map<std::string, KwinDevice> kwin;  // by sys name

  private:
    // Answers the device-list property as "as N \"name\"...", and per-device property gets and
    // sets on /org/kde/KWin/InputDevice/<sysname>. An unknown device answers status 1.
    std::optional<CommandResult> busctl(const Argv& a) {
        const std::string prefix = "/org/kde/KWin/InputDevice";
        if (a.size() == 7 && a[2] == "get-property" && a[6] == "devicesSysNames") {
            std::string out = "as " + std::to_string(kwin.size());
            for (const auto& [name, d] : kwin) out += " \"" + name + "\"";
            return CommandResult{0, out + "\n"};
        }
        if (a.size() >= 7 && a[4].rfind(prefix + "/", 0) == 0) {
            const auto it = kwin.find(a[4].substr(prefix.size() + 1));
            if (it == kwin.end()) return CommandResult{1, ""};
            if (a[2] == "get-property") {
                // Any property name other than "pointer" answers with the touchpad flag.
                const bool value = a[6] == "pointer" ? it->second.pointer : it->second.touchpad;
                return CommandResult{0, value ? "b true\n" : "b false\n"};
            }
            if (a[2] == "set-property" && a.size() == 9 && a[6] == "pointerAcceleration") {
                it->second.acceleration = std::stod(a[8]);
                return CommandResult{0, ""};
            }
        }
        if (a.size() >= 3 && a[2] == "emit") return CommandResult{0, ""};
        return CommandResult{1, ""};
    }
    std::string version_;
};

// xinput over a fake X server's devices.
class FakeXinput final : public FakeRunner {
  public:
    struct Device {
        std::string id;
        std::string name;
        std::string kind;                  // "pointer" or "keyboard"
        std::optional<std::string> accel;  // libinput Accel Speed, as the server prints it
    };

    FakeXinput() { tools = {"xinput"}; }
    std::optional<CommandResult> answer(const Argv& a) override {
        // Mimics the short listing: one master pointer line, then one tab-separated slave line per
        // device carrying its id and kind.
        if (a == Argv{"xinput", "list", "--short"}) {
            std::string out =
                "⎡ Virtual core pointer                    \tid=2\t[master pointer  (3)]\n";
            for (const Device& d : devices) {
                out += "⎜   ↳ " + d.name + "\tid=" + d.id + "\t[slave  " + d.kind + "  (2)]\n";
            }
            return CommandResult{0, out};
        }
        if (a.size() == 3 && a[1] == "list-props") {
            for (const Device& d : devices) {
                if (d.id != a[2]) continue;
                std::string out = "Device '" + d.name + "':\n\tDevice Enabled (185):\t1\n";
                // The libinput speed line appears only for devices that have it, which is how a
                // device without libinput is modelled.
                if (d.accel) {
                    out += "\tlibinput Accel Speed (320):\t" + *d.accel + "\n" +
                           "\tlibinput Accel Speed Default (321):\t0.000000\n";
                }
                return CommandResult{0, out};
            }
            return CommandResult{1, ""};
        }
        // Setting the speed only succeeds on a device that already has the property.
        if (a.size() == 5 && a[1] == "set-prop" && a[3] == "libinput Accel Speed") {
            for (Device& d : devices) {
                if (d.id == a[2] && d.accel) {
                    d.accel = a[4];
                    return CommandResult{0, ""};
                }
            }
            return CommandResult{1, ""};
        }
        return std::nullopt;
    }
    std::vector<Device> devices;
};

// Counts the recorded calls whose program name, argv[0], equals `program`.
int countCalls(const FakeRunner& r, const std::string& program) {
    return static_cast<int>(std::count_if(r.calls.begin(), r.calls.end(),
                                          [&](const Argv& a) { return a[0] == program; }));
}

// Plasma 5 on X11: unset keys read as 10 and 3. Each speed is stored in kcminputrc as
// desktopSpeedText(speed), and the last call is kcminit kcm_mouse.
TEST(KdeDesktopSettings, EveryPointerSpeedAndWheelLineCountComesBackAsItself) {
    FakeKde kde(5);
    KdeDesktopSettings desktop(kde, 5, false);
    // Plasma's defaults while nothing was written.
    EXPECT_EQ(desktop.pointerSpeed(), 10);
    EXPECT_EQ(desktop.wheelScrollLines(), 3);
    for (int speed = 1; speed <= 20; ++speed) {
        kde.calls.clear();
        desktop.setPointerSpeed(speed, true, true);
        EXPECT_EQ(kde.files["kcminputrc"]["Mouse"]["PointerAcceleration"], desktopSpeedText(speed));
        // Applied to the X server's devices at once.
        EXPECT_EQ(kde.calls.back(), (Argv{"kcminit", "kcm_mouse"})) << speed;
        EXPECT_EQ(desktop.pointerSpeed(), speed);
    }
    EXPECT_EQ(kde.files["kcminputrc"]["Mouse"]["PointerAcceleration"], "1.00");
    for (int lines = 1; lines <= 20; ++lines) {
        desktop.setWheelScrollLines(lines, true, false);
        EXPECT_EQ(desktop.wheelScrollLines(), lines);
    }
    EXPECT_EQ(kde.files["kdeglobals"]["KDE"]["WheelScrollLines"], "20");
    kde.calls.clear();
    desktop.setWheelScrollLines(4, true, true);
    // With the last argument true, one wheel write makes exactly one kwriteconfig5 call and one
    // busctl call.
    EXPECT_EQ(countCalls(kde, "busctl"), 1);  // the settings-changed signal
    EXPECT_EQ(countCalls(kde, "kwriteconfig5"), 1);
}

// On Wayland the speed goes to KWin's devices over busctl. Only event3, a pointer that is not a
// touchpad, changes. No kcminit call is made.
TEST(KdeDesktopSettings, OnWaylandKWinsPointersGetTheSpeedAndTouchpadsKeepTheirs) {
    FakeKde kde(6);
    kde.kwin = {{"event3", {true, false}}, {"event4", {false, false}}, {"event7", {true, true}}};
    KdeDesktopSettings desktop(kde, 6, true);
    for (int speed = 1; speed <= 20; ++speed) {
        desktop.setPointerSpeed(speed, true, true);
        EXPECT_EQ(desktop.pointerSpeed(), speed);
        EXPECT_DOUBLE_EQ(kde.kwin["event3"].acceleration, toDesktopSpeed(speed));
    }
    EXPECT_DOUBLE_EQ(kde.kwin["event4"].acceleration, 0.0);  // a keyboard
    EXPECT_DOUBLE_EQ(kde.kwin["event7"].acceleration, 0.0);  // a touchpad
    EXPECT_EQ(countCalls(kde, "kcminit"), 0);
}

// A runner with no tools answers nullopt to everything, so both settings read as unavailable, and
// a failed write is not followed by kcminit.
TEST(KdeDesktopSettings, ToolsThatCannotRunMakeTheSettingsUnavailable) {
    FakeRunner nothing;
    KdeDesktopSettings desktop(nothing, 5, false);
    EXPECT_FALSE(desktop.pointerSpeed());
    EXPECT_FALSE(desktop.wheelScrollLines());
    desktop.setPointerSpeed(12, true, true);
    // Nothing is applied when the value could not be written.
    EXPECT_EQ(countCalls(nothing, "kcminit"), 0);

    // A value that is no number reads as Plasma's default.
    FakeKde kde(5);
    kde.files["kcminputrc"]["Mouse"]["PointerAcceleration"] = "fast";
    kde.files["kdeglobals"]["KDE"]["WheelScrollLines"] = "-2";
    // "fast" and "-2" fall back to Plasma's defaults of 10 and 3.
    KdeDesktopSettings odd(kde, 5, false);
    EXPECT_EQ(odd.pointerSpeed(), 10);
    EXPECT_EQ(odd.wheelScrollLines(), 3);
}

// The first device with the property reads 0.000000, which gives speed 10 rather than the
// touchpad's 0.3. Unlike KDE on Wayland, the touchpad here gets the speed too. The XTEST pointer,
// which lacks the property, is skipped.
TEST(X11DesktopSettings, EveryPointerDeviceGetsTheSpeedAndItComesBackAsItself) {
    FakeXinput x;
    x.devices = {{"4", "Virtual core XTEST pointer", "pointer", std::nullopt},
                 {"10", "KALDO MONTEV Q5", "pointer", "0.000000"},
                 {"11", "Touchpad", "pointer", "0.300000"},
                 {"12", "AT keyboard", "keyboard", std::nullopt}};
    X11DesktopSettings desktop(x);
    EXPECT_EQ(desktop.pointerSpeed(), 10);  // the first device with the property
    for (int speed = 1; speed <= 20; ++speed) {
        desktop.setPointerSpeed(speed, true, true);
        EXPECT_EQ(desktop.pointerSpeed(), speed);
        EXPECT_EQ(x.devices[1].accel, desktopSpeedText(speed));
        EXPECT_EQ(x.devices[2].accel, desktopSpeedText(speed));
    }
    EXPECT_FALSE(x.devices[0].accel);
    EXPECT_FALSE(desktop.wheelScrollLines());
    // No command may name the keyboard's id 12 as its last word.
    for (const Argv& call : x.calls) EXPECT_NE(call.back(), "12") << "the keyboard was asked";
}

// A pointer without the libinput speed property gives no speed.
TEST(X11DesktopSettings, WithoutALibinputPointerTheSpeedIsUnavailable) {
    FakeXinput x;
    x.devices = {{"4", "Virtual core XTEST pointer", "pointer", std::nullopt}};
    X11DesktopSettings desktop(x);
    EXPECT_FALSE(desktop.pointerSpeed());
    FakeRunner nothing;
    EXPECT_FALSE(X11DesktopSettings(nothing).pointerSpeed());
}

// The cases show the fallbacks. GNOME or Plasma without their tools drop to X11 on an X11 session,
// but GNOME on Wayland without gsettings gets None. Sway and a text console also get None, even
// with every tool installed.
TEST(DesktopChooser, TheSessionAndItsToolsDecide) {
    const std::set<std::string> all = {"gsettings",    "kreadconfig5",  "kwriteconfig5",
                                       "kreadconfig6", "kwriteconfig6", "xinput"};
    const struct {
        const char* what;
        DesktopSession session;
        std::set<std::string> tools;
        DesktopKind kind;
    } cases[] = {
        {"GNOME on Wayland", {"GNOME", "wayland", ":0", "wayland-0", ""}, all, DesktopKind::Gnome},
        {"Ubuntu's GNOME on X11", {"ubuntu:GNOME", "x11", ":0", "", ""}, all, DesktopKind::Gnome},
        {"GNOME without gsettings, X11",
         {"GNOME", "x11", ":0", "", ""},
         {"xinput"},
         DesktopKind::X11},
        {"GNOME without gsettings, Wayland",
         {"GNOME", "wayland", ":0", "w", ""},
         {"xinput"},
         DesktopKind::None},
        {"Plasma 5", {"KDE", "x11", ":0", "", "5"}, all, DesktopKind::Kde},
        {"Plasma 6 on Wayland",
         {"KDE", "wayland", ":1", "wayland-0", "6"},
         {"kreadconfig6", "kwriteconfig6"},
         DesktopKind::Kde},
        {"Plasma without its tools", {"KDE", "x11", ":0", "", "5"}, {"xinput"}, DesktopKind::X11},
        {"Xfce on X11", {"XFCE", "x11", ":0", "", ""}, all, DesktopKind::X11},
        {"a window manager, no session type", {"", "", ":0", "", ""}, all, DesktopKind::X11},
        {"X11 without xinput", {"XFCE", "x11", ":0", "", ""}, {"gsettings"}, DesktopKind::None},
        {"sway", {"sway", "wayland", "", "wayland-1", ""}, all, DesktopKind::None},
        {"a text console", {"", "tty", "", "", ""}, all, DesktopKind::None},
    };
    for (const auto& c : cases) {
        FakeRunner runner;
        runner.tools = c.tools;
        EXPECT_EQ(chooseDesktop(c.session, runner).kind, c.kind) << c.what;
        // For None, the adapter that is built must still answer, reporting no pointer speed.
        const DesktopChoice choice = chooseDesktop(c.session, runner);
        EXPECT_EQ(choice.kind, c.kind) << c.what;
        const auto settings = makeDesktopSettings(choice, c.session, runner);
        if (c.kind == DesktopKind::None) {
            EXPECT_FALSE(settings->pointerSpeed()) << c.what;
        }
    }
    // Plasma's own version of the tools.
    FakeKde kde5(5);
    // Both tool versions are installed, so the "5" in the session decides, and kreadconfig5 is
    // what gets called.
    kde5.tools.insert({"kreadconfig6", "kwriteconfig6"});
    DesktopSession plasma5{"KDE", "x11", ":0", "", "5"};
    const DesktopChoice choice = chooseDesktop(plasma5, kde5);
    EXPECT_EQ(choice.kdeVersion, 5);
    makeDesktopSettings(choice, plasma5, kde5)->pointerSpeed();
    EXPECT_EQ(kde5.calls.back()[0], "kreadconfig5");
    // The adapter takes the version chosen, without looking for the tools again.
    FakeKde kde6(6);
    // With its tools cleared, the adapter still calls kreadconfig6, because it uses the version
    // from the choice.
    kde6.tools.clear();
    makeDesktopSettings({DesktopKind::Kde, 6}, plasma5, kde6)->pointerSpeed();
    EXPECT_EQ(kde6.calls.back()[0], "kreadconfig6");
}

TEST(ProcessRunner, CollectsTheOutputAndStatusWithoutAShell) {
    ProcessRunner runner;
    // Words reach the program as they are: no shell expands or splits them.
    const auto out = runner.run({"printf", "%s|", "a b", "$HOME", "'q'"});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status, 0);
    EXPECT_EQ(out->output, "a b|$HOME|'q'|");
    const auto failing = runner.run({"false"});
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->status, 1);
    // A program that cannot be started gives nullopt, unlike "false", which runs and exits with 1.
    EXPECT_FALSE(runner.run({"no-such-tool-kor"}));
    EXPECT_TRUE(runner.available("printf"));
    EXPECT_FALSE(runner.available("no-such-tool-kor"));
}

TEST(ProcessRunner, AToolThatHangsIsEndedAtTheLimit) {
    // No time at all: the limit has passed before the tool can answer, so it is killed at once.
    ProcessRunner runner(std::chrono::milliseconds(0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runner.run({"sleep", "30"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace kor
