/*
 * Reads and sets the libinput pointer acceleration of an X11 session by running xinput through a
 * CommandRunner and parsing its text output. accelDevices lists devices with `xinput list --short`
 * and keeps those whose `list-props` output has the accel speed property, paired with its value.
 * pointerSpeed converts the first such value to the program's scale, and setPointerSpeed writes
 * one value to every such device. The two parsers are static and depend only on the text they are
 * given.
 */
#include "platform/linux/X11DesktopSettings.h"

#include <algorithm>
#include <cctype>

#include "platform/linux/DesktopSpeed.h"

namespace kor {

namespace {

// Used both to find the property in list-props output and as the property name given to set-prop.
constexpr const char* ACCEL_SPEED = "libinput Accel Speed";
// Pointer devices handled at most; a machine has a handful.
constexpr std::size_t MAX_DEVICES = 32;

}  // namespace

X11DesktopSettings::X11DesktopSettings(CommandRunner& runner, std::string xinput)
    : runner_(runner), xinput_(std::move(xinput)) {}

std::vector<std::string> X11DesktopSettings::pointerIds(const std::string& list) {
    // "⎜   ↳ Some Mouse   id=10   [slave  pointer  (2)]"
    std::vector<std::string> ids;
    std::size_t start = 0;
    // Works line by line and stops once MAX_DEVICES ids are collected.
    while (start < list.size() && ids.size() < MAX_DEVICES) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        const std::string line = list.substr(start, end - start);
        // For a last line without a newline, end is list.size(), so start passes the end and the
        // loop stops.
        start = end + 1;
        // Only lines containing this text, with its two spaces, count as pointer devices.
        if (line.find("slave  pointer") == std::string::npos) continue;
        // The last "id=" on the line is taken, so an "id=" inside a device name is passed over;
        // "Some Mouse   id=10   [slave  pointer  (2)]" gives "10".
        const std::size_t id = line.rfind("id=");
        if (id == std::string::npos) continue;
        std::size_t digits = id + 3;
        std::string number;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) {
            number += line[digits++];
        }
        // Ids of ten or more digits are dropped.
        if (!number.empty() && number.size() < 10) ids.push_back(number);
    }
    return ids;
}

std::optional<double> X11DesktopSettings::accelSpeed(const std::string& props) {
    // "\tlibinput Accel Speed (290):\t0.000000"; "libinput Accel Speed Default" is another one.
    const std::string key = std::string(ACCEL_SPEED) + " (";
    std::size_t at = 0;
    // The trailing " (" in the key keeps "libinput Accel Speed Default (" from matching. In
    // "\tlibinput Accel Speed (290):\t0.000000", everything after "):" up to the newline goes to
    // parseDesktopNumber.
    while ((at = props.find(key, at)) != std::string::npos) {
        const std::size_t colon = props.find("):", at);
        const std::size_t end = props.find('\n', at);
        // Advanced before any continue, so a rejected match is not found again.
        at += key.size();
        // A "):" that appears only on a later line belongs to another property, so this match is
        // skipped.
        if (colon == std::string::npos || (end != std::string::npos && colon > end)) continue;
        const std::size_t valueEnd = end == std::string::npos ? props.size() : end;
        return parseDesktopNumber(props.substr(colon + 2, valueEnd - colon - 2));
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, double>> X11DesktopSettings::accelDevices() {
    std::vector<std::pair<std::string, double>> devices;
    const auto list = runner_.run({xinput_, "list", "--short"});
    // When xinput is missing or fails, no devices are returned.
    if (!list || list->status != 0) return devices;
    for (const std::string& id : pointerIds(list->output)) {
        const auto props = runner_.run({xinput_, "list-props", id});
        if (!props || props->status != 0) continue;
        if (const auto speed = accelSpeed(props->output)) devices.emplace_back(id, *speed);
    }
    return devices;
}

std::optional<int> X11DesktopSettings::pointerSpeed() {
    const auto devices = accelDevices();
    if (devices.empty()) return std::nullopt;
    // The first device in list order stands for all; setPointerSpeed gives every device the same
    // value.
    return fromDesktopSpeed(devices.front().second);
}

void X11DesktopSettings::setPointerSpeed(int speed, bool, bool) {
    const std::string value = desktopSpeedText(speed);
    // The devices are listed again at this moment, and each one is set by its own set-prop run.
    for (const auto& device : accelDevices()) {
        runner_.run({xinput_, "set-prop", device.first, ACCEL_SPEED, value});
    }
}

}  // namespace kor
