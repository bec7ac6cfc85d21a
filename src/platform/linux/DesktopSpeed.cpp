/*
 * Converts between the program's pointer speeds 1…20 and the desktops' -1…1 scale, and reads and
 * writes that scale as text that does not depend on the locale. parseDesktopNumber reads what a
 * tool printed, fromDesktopSpeed maps that value back, and desktopSpeedText formats a speed as a
 * tool argument.
 */
#include "platform/linux/DesktopSpeed.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kor {

double toDesktopSpeed(int speed) {
    // Input is clamped first. For example, 13 gives 0.3, 0 and 1 both give -0.9, and 25 gives 1.0.
    return (std::clamp(speed, 1, 20) - 10) / 10.0;
}

int fromDesktopSpeed(double value) {
    // Rounds to the nearest tenth. For example, 0.27 becomes 3 and then 13, while -1.0 becomes 0
    // and is clamped up to 1.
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
    // from_chars ignores the global locale. The whole trimmed text must be consumed, so "0.5 x",
    // "+0.5" and blank text fail, and inf or nan are rejected after parsing.
    const auto [stop, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc{} || stop != end || begin == end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string desktopSpeedText(int speed) {
    // Written with a point whatever the program's locale is, as the tools expect.
    char text[32];
    // Fixed notation with two decimals: speed 13 gives "0.30" and speed 1 gives "-0.90".
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, toDesktopSpeed(speed), std::chars_format::fixed, 2);
    if (ec != std::errc{}) return "0.00";
    return std::string(text, end);
}

}  // namespace kor
