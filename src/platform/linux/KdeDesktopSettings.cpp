#include "platform/linux/KdeDesktopSettings.h"

#include <algorithm>
#include <charconv>

#include "platform/linux/DesktopSpeed.h"

namespace kor {

namespace {

constexpr int DEFAULT_WHEEL_LINES = 3;
// KWin's input devices handled at most; a machine has a handful.
constexpr std::size_t MAX_KWIN_DEVICES = 32;
constexpr const char* KWIN = "org.kde.KWin";
constexpr const char* KWIN_DEVICES = "/org/kde/KWin/InputDevice";
constexpr const char* KWIN_DEVICE = "org.kde.KWin.InputDevice";
// Runs Plasma's settings modules; "kcminit kcm_mouse" applies the mouse settings on X11.
constexpr const char* KCMINIT = "kcminit";

// The words of a busctl answer: `as 2 "event3" "event5"` gives as, 2, event3, event5.
std::vector<std::string> busctlWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\n' || text[i] == '\t') {
            ++i;
        } else if (text[i] == '"') {
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string::npos) break;
            words.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            std::size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
            words.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

// A device name as a part of a bus object path: letters, digits and '_' only.
bool objectPathPart(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

}  // namespace

KdeDesktopSettings::KdeDesktopSettings(CommandRunner& runner, int version, bool wayland)
    : runner_(runner),
      read_("kreadconfig" + std::to_string(version)),
      write_("kwriteconfig" + std::to_string(version)),
      wayland_(wayland) {}

std::optional<std::string> KdeDesktopSettings::readKey(const char* file, const char* group,
                                                       const char* key) {
    const auto out = runner_.run({read_, "--file", file, "--group", group, "--key", key});
    if (!out || out->status != 0) return std::nullopt;
    std::string value = out->output;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
}

bool KdeDesktopSettings::writeKey(const char* file, const char* group, const char* key,
                                  const std::string& value) {
    // --notify tells the programs that watch the file (KDE Frameworks 5.51 and later).
    const auto out =
        runner_.run({write_, "--file", file, "--group", group, "--key", key, "--notify", value});
    return out && out->status == 0;
}

std::optional<int> KdeDesktopSettings::pointerSpeed() {
    const auto text = readKey("kcminputrc", "Mouse", "PointerAcceleration");
    if (!text) return std::nullopt;
    // A missing key reads as empty, which is no number either.
    const auto value = parseDesktopNumber(*text);
    if (!value) return fromDesktopSpeed(0.0);
    return fromDesktopSpeed(*value);
}

void KdeDesktopSettings::setPointerSpeed(int speed, bool, bool) {
    const std::string value = desktopSpeedText(speed);
    if (!writeKey("kcminputrc", "Mouse", "PointerAcceleration", value)) return;
    if (!wayland_) {
        // Plasma's mouse module applies its settings to the X server's devices.
        runner_.run({KCMINIT, "kcm_mouse"});
        return;
    }
    // On Wayland KWin owns the devices; it keeps what is set there in its own configuration.
    for (const std::string& device : kwinPointers()) {
        runner_.run({"busctl", "--user", "set-property", KWIN, device, KWIN_DEVICE,
                     "pointerAcceleration", "d", value});
    }
}

std::vector<std::string> KdeDesktopSettings::kwinPointers() {
    std::vector<std::string> pointers;
    const auto names = runner_.run({"busctl", "--user", "get-property", KWIN, KWIN_DEVICES,
                                    "org.kde.KWin.InputDeviceManager", "devicesSysNames"});
    if (!names || names->status != 0) return pointers;
    const std::vector<std::string> words = busctlWords(names->output);
    // "as", the count, then the names.
    for (std::size_t i = 2; i < words.size() && i - 2 < MAX_KWIN_DEVICES; ++i) {
        if (!objectPathPart(words[i])) continue;
        const std::string path = std::string(KWIN_DEVICES) + "/" + words[i];
        const auto isPointer = [&](const char* property) {
            const auto out = runner_.run(
                {"busctl", "--user", "get-property", KWIN, path, KWIN_DEVICE, property});
            return out && out->status == 0 &&
                   busctlWords(out->output) == std::vector<std::string>{"b", "true"};
        };
        if (isPointer("pointer") && !isPointer("touchpad")) pointers.push_back(path);
    }
    return pointers;
}

std::optional<int> KdeDesktopSettings::wheelScrollLines() {
    const auto text = readKey("kdeglobals", "KDE", "WheelScrollLines");
    if (!text) return std::nullopt;
    int lines = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), lines);
    if (ec != std::errc{} || end != text->data() + text->size() || lines < 1) {
        return DEFAULT_WHEEL_LINES;
    }
    return lines;
}

void KdeDesktopSettings::setWheelScrollLines(int lines, bool, bool broadcast) {
    if (!writeKey("kdeglobals", "KDE", "WheelScrollLines", std::to_string(std::max(lines, 1)))) {
        return;
    }
    if (broadcast) {
        // Older KDE programs listen for the settings-changed signal (mouse settings: 3, 0).
        runner_.run({"busctl", "--user", "emit", "/KGlobalSettings", "org.kde.KGlobalSettings",
                     "notifyChange", "ii", "3", "0"});
    }
}

}  // namespace kor
