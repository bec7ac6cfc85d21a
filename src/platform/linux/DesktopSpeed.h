#pragma once

#include <optional>
#include <string>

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

}  // namespace kor
