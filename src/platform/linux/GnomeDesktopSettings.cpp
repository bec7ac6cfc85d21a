/*
 * Reads and writes GNOME's mouse speed key by running gsettings through the runner, converting
 * between the desktop's -1…1 value and the program's 1…20 scale. Wheel lines are not supported.
 */
#include "platform/linux/GnomeDesktopSettings.h"

#include <utility>

#include "platform/linux/DesktopSpeed.h"

namespace kor {

namespace {

constexpr const char* SCHEMA = "org.gnome.desktop.peripherals.mouse";
constexpr const char* KEY = "speed";

}  // namespace

GnomeDesktopSettings::GnomeDesktopSettings(CommandRunner& runner, std::string gsettings)
    : runner_(runner), gsettings_(std::move(gsettings)) {}

std::optional<int> GnomeDesktopSettings::pointerSpeed() {
    // For example, output "0.3\n" parses to 0.3 and gives speed 13. A failed run, a non-zero exit
    // or unparseable output gives nothing.
    const auto out = runner_.run({gsettings_, "get", SCHEMA, KEY});
    if (!out || out->status != 0) return std::nullopt;
    const auto value = parseDesktopNumber(out->output);
    if (!value) return std::nullopt;
    return fromDesktopSpeed(*value);
}

// Speed 5 runs "gsettings set org.gnome.desktop.peripherals.mouse speed -0.50". The command's
// result is not looked at.
void GnomeDesktopSettings::setPointerSpeed(int speed, bool, bool) {
    // gsettings always keeps the value and tells running programs; the flags need nothing more.
    runner_.run({gsettings_, "set", SCHEMA, KEY, desktopSpeedText(speed)});
}

}  // namespace kor
