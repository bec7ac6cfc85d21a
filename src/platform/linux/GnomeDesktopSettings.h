#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/DesktopSettings.h"
#include "platform/linux/CommandRunner.h"

namespace kor {

// The desktops' common pointer-speed scale -1 ... 1 (0: normal), as GNOME, KDE Plasma and
// libinput keep it, against the program's 1 ... 20 (10: normal): a tenth per step, so every
// value of the program's scale comes back as itself.
double toDesktopSpeed(int speed);
int fromDesktopSpeed(double value);
// A number as the tools print it (C locale, blanks around allowed); nothing for anything else.
std::optional<double> parseDesktopNumber(const std::string& text);
// The speed as the tools take it: "0.30", "-0.90".
std::string desktopSpeedText(int speed);

// The pointer speed of GNOME-style desktops through the gsettings tool
// (org.gnome.desktop.peripherals.mouse speed). The desktop has no wheel-lines setting, so that
// one is unavailable and left alone.
class GnomeDesktopSettings final : public DesktopSettings {
  public:
    // Runs the tools through `runner`; the gsettings command can be a stand-in.
    explicit GnomeDesktopSettings(CommandRunner& runner, std::string gsettings = "gsettings");
    // With a process runner of its own.
    explicit GnomeDesktopSettings(std::string gsettings = "gsettings");

    std::optional<int> pointerSpeed() override;
    void setPointerSpeed(int speed, bool updateProfile, bool broadcast) override;
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    void setWheelScrollLines(int, bool, bool) override {}

    static double toDesktopSpeed(int speed) { return kor::toDesktopSpeed(speed); }
    static int fromDesktopSpeed(double value) { return kor::fromDesktopSpeed(value); }

  private:
    std::unique_ptr<CommandRunner> ownRunner_;
    CommandRunner& runner_;
    std::string gsettings_;
};

}  // namespace kor
