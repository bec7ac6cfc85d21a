#include "platform/linux/GnomeDesktopSettings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/linux/LinuxLauncher.h"

namespace kor {

namespace {

constexpr std::string_view SCHEMA = "org.gnome.desktop.peripherals.mouse";
constexpr std::string_view KEY = "speed";

// Runs a fixed command line and returns its standard output, or nothing when it failed.
std::optional<std::string> capture(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) out += buffer.data();
    const int status = ::pclose(pipe);
    if (status != 0) return std::nullopt;
    return out;
}

}  // namespace

GnomeDesktopSettings::GnomeDesktopSettings(std::string gsettings)
    : gsettings_(std::move(gsettings)) {}

double GnomeDesktopSettings::toDesktopSpeed(int speed) {
    return std::clamp((std::clamp(speed, 1, 20) - 10) / 10.0, -1.0, 1.0);
}

int GnomeDesktopSettings::fromDesktopSpeed(double value) {
    return std::clamp(static_cast<int>(std::lround(std::clamp(value, -1.0, 1.0) * 10.0)) + 10, 1,
                      20);
}

std::optional<int> GnomeDesktopSettings::pointerSpeed() {
    if (LinuxLauncher::findOnPath({gsettings_}).empty()) return std::nullopt;
    const auto out = capture(gsettings_ + " get " + std::string(SCHEMA) + " " + std::string(KEY) +
                             " 2>/dev/null");
    if (!out) return std::nullopt;
    // The tool prints a C-locale number whatever the program's locale is.
    const char* first = out->c_str();
    while (*first == ' ') ++first;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, out->c_str() + out->size(), value);
    if (ec != std::errc{} || end == first) return std::nullopt;
    return fromDesktopSpeed(value);
}

void GnomeDesktopSettings::setPointerSpeed(int speed, bool, bool) {
    // gsettings always keeps the value and tells running programs; the flags need nothing more.
    if (LinuxLauncher::findOnPath({gsettings_}).empty()) return;
    // Written with a point whatever the program's locale is, as gsettings expects.
    char value[32];
    const auto [end, ec] = std::to_chars(value, value + sizeof value, toDesktopSpeed(speed),
                                         std::chars_format::fixed, 2);
    if (ec != std::errc{}) return;
    capture(gsettings_ + " set " + std::string(SCHEMA) + " " + std::string(KEY) + " " +
            std::string(value, end) + " 2>/dev/null");
}

}  // namespace kor
