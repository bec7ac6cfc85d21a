#pragma once

#include <optional>
#include <string>

#include "platform/DesktopSettings.h"

namespace kor {

// The pointer speed of GNOME-style desktops through the gsettings tool
// (org.gnome.desktop.peripherals.mouse speed, -1 ... 1, mapped to 1 ... 20 with 10 as 0).
// The desktop has no wheel-lines setting, so that one is unavailable and left alone.
class GnomeDesktopSettings final : public DesktopSettings {
  public:
    // The command used to reach the settings; tests point it at a stand-in.
    explicit GnomeDesktopSettings(std::string gsettings = "gsettings");

    std::optional<int> pointerSpeed() override;
    void setPointerSpeed(int speed, bool updateProfile, bool broadcast) override;
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    void setWheelScrollLines(int, bool, bool) override {}

    // 1 ... 20 <-> -1 ... 1.
    static double toDesktopSpeed(int speed);
    static int fromDesktopSpeed(double value);

  private:
    std::string gsettings_;
};

}  // namespace kor
