#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopSettings.h"
#include "platform/linux/CommandRunner.h"

namespace kor {

// The pointer speed of a plain X11 session: libinput's "libinput Accel Speed" (-1 ... 1) of
// every pointer device, through the xinput tool. It lasts as long as the X session; X11 has no
// wheel-lines setting, so that one is unavailable and left alone.
class X11DesktopSettings final : public DesktopSettings {
  public:
    explicit X11DesktopSettings(CommandRunner& runner, std::string xinput = "xinput");

    std::optional<int> pointerSpeed() override;
    void setPointerSpeed(int speed, bool updateProfile, bool broadcast) override;
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    void setWheelScrollLines(int, bool, bool) override {}

    // The ids of the pointer devices in `xinput list --short` output.
    static std::vector<std::string> pointerIds(const std::string& list);
    // The value of "libinput Accel Speed" in `xinput list-props` output.
    static std::optional<double> accelSpeed(const std::string& props);

  private:
    // The pointer devices that have the property, with its value.
    std::vector<std::pair<std::string, double>> accelDevices();

    CommandRunner& runner_;
    std::string xinput_;
};

}  // namespace kor
