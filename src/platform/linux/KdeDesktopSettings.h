#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopSettings.h"
#include "platform/linux/CommandRunner.h"

namespace kor {

// KDE Plasma's own settings, through its configuration tools:
//   pointer speed  kcminputrc [Mouse] PointerAcceleration (-1 ... 1), applied at once by
//                  "kcminit kcm_mouse" on X11 and, on Wayland, by KWin's input devices
//                  (org.kde.KWin.InputDevice pointerAcceleration over the session bus);
//   wheel lines    kdeglobals [KDE] WheelScrollLines, which KDE programs watch.
// A missing key reads as Plasma's default (speed 10, 3 lines).
class KdeDesktopSettings final : public DesktopSettings {
  public:
    // version: 5 or 6 (the tools are kreadconfig5/kwriteconfig5 or ...6).
    KdeDesktopSettings(CommandRunner& runner, int version, bool wayland);

    std::optional<int> pointerSpeed() override;
    void setPointerSpeed(int speed, bool updateProfile, bool broadcast) override;
    std::optional<int> wheelScrollLines() override;
    void setWheelScrollLines(int lines, bool updateProfile, bool broadcast) override;

  private:
    std::optional<std::string> readKey(const char* file, const char* group, const char* key);
    bool writeKey(const char* file, const char* group, const char* key, const std::string& value);
    // KWin's pointer devices (not touchpads) on Wayland: their object paths.
    std::vector<std::string> kwinPointers();

    CommandRunner& runner_;
    std::string read_;
    std::string write_;
    bool wayland_;
};

}  // namespace kor
