#pragma once

#include <functional>

#include "config/ConfigFile.h"
#include "config/MouseSettings.h"
#include "device/FeatureChannel.h"
#include "platform/DesktopSettings.h"

namespace kor {

// What applying touches besides the settings model.
struct ApplyTargets {
    ConfigFile& config;
    FeatureChannel& channel;
    DesktopSettings& desktop;
    std::function<void()> repaint;  // asks the main window to repaint; may be empty
};

// Makes the mouse and the desktop match the settings: saves CurConfig and the applied profile,
// sends the fourteen reports (0x10 x 7, 0x11, 0x09 x 4, 0x13, 0x12), rebuilds the tracking
// flags and applied copies, sets pointer speed and wheel lines where available, and saves the
// current profile. Everything sent and the applied profile come from one copy of the settings
// taken at the start, so a DPI level the playback thread changes meanwhile cannot make them
// disagree. True when all three saves reached the file (the program itself does not look).
bool ApplySettings(SettingsModel& model, ApplyTargets& targets);

// The enable bits of command 0x09: bit n set when DPI level n is enabled.
std::uint8_t dpiEnableBits(const MouseSettings& s);

}  // namespace kor
