#pragma once

#include <optional>
#include <string>

#include "platform/DesktopSettings.h"
#include "platform/linux/CommandRunner.h"

namespace kor {

// The pointer speed of GNOME-style desktops through the gsettings tool
// (org.gnome.desktop.peripherals.mouse speed). The desktop has no wheel-lines setting, so that
// one is unavailable and left alone.
class GnomeDesktopSettings final : public DesktopSettings {
  public:
    // Runs the tools through `runner`; the gsettings command can be a stand-in.
    explicit GnomeDesktopSettings(CommandRunner& runner, std::string gsettings = "gsettings");

    std::optional<int> pointerSpeed() override;
    void setPointerSpeed(int speed, bool updateProfile, bool broadcast) override;
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    void setWheelScrollLines(int, bool, bool) override {}

  private:
    CommandRunner& runner_;
    std::string gsettings_;
};

}  // namespace kor
