#include "platform/linux/GnomeDesktopSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kor {

namespace {

constexpr const char* SCHEMA = "org.gnome.desktop.peripherals.mouse";
constexpr const char* KEY = "speed";

}  // namespace

double toDesktopSpeed(int speed) {
    return (std::clamp(speed, 1, 20) - 10) / 10.0;
}

int fromDesktopSpeed(double value) {
    return std::clamp(static_cast<int>(std::lround(std::clamp(value, -1.0, 1.0) * 10.0)) + 10, 1,
                      20);
}

std::optional<double> parseDesktopNumber(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    double value = 0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last;
    const auto [stop, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc{} || stop != end || begin == end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string desktopSpeedText(int speed) {
    // Written with a point whatever the program's locale is, as the tools expect.
    char text[32];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, toDesktopSpeed(speed), std::chars_format::fixed, 2);
    if (ec != std::errc{}) return "0.00";
    return std::string(text, end);
}

GnomeDesktopSettings::GnomeDesktopSettings(CommandRunner& runner, std::string gsettings)
    : runner_(runner), gsettings_(std::move(gsettings)) {}

GnomeDesktopSettings::GnomeDesktopSettings(std::string gsettings)
    : ownRunner_(std::make_unique<ProcessRunner>()),
      runner_(*ownRunner_),
      gsettings_(std::move(gsettings)) {}

std::optional<int> GnomeDesktopSettings::pointerSpeed() {
    const auto out = runner_.run({gsettings_, "get", SCHEMA, KEY});
    if (!out || out->status != 0) return std::nullopt;
    const auto value = parseDesktopNumber(out->output);
    if (!value) return std::nullopt;
    return fromDesktopSpeed(*value);
}

void GnomeDesktopSettings::setPointerSpeed(int speed, bool, bool) {
    // gsettings always keeps the value and tells running programs; the flags need nothing more.
    runner_.run({gsettings_, "set", SCHEMA, KEY, desktopSpeedText(speed)});
}

}  // namespace kor
