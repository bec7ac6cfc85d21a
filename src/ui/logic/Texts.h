#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The texts the window shows that do not come from the skin.

namespace kor {

// The main window's title, the same in both languages, and the tray icon's tip.
inline constexpr std::string_view WINDOW_TITLE = "KALDO MONTEV Q5 RGB GAMING MOUSE";
// The program's name: the caption of its message boxes.
inline constexpr std::string_view PROGRAM_NAME = "KOR_GMouse";
inline constexpr std::string_view DEVICE_NAME = "KALDO MONTEV Q5";

// The About box.
inline constexpr std::string_view ABOUT_TITLE = "About KOR_GMouse";
inline constexpr std::string_view ABOUT_VERSION = "KOR_GMouse Version 1.0";
inline constexpr std::string_view ABOUT_NOTE =
    "Companion program of the KALDO MONTEV Q5 RGB GAMING MOUSE";

// The user guide beside the executable, opened by the frame's web-site item.
inline constexpr std::string_view USER_GUIDE_FILE = "user-guide.html";

// Shown at start when the mouse is not found (language nonzero: English).
std::string plugInMessage(int language);

// Shown when a save could not write `file`.
std::string saveFailedMessage(int language, const std::filesystem::path& file);

}  // namespace kor
