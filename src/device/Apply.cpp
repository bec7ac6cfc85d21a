#include "device/Apply.h"

#include "config/SettingsRules.h"

namespace kor {

std::uint8_t dpiEnableBits(const MouseSettings& s) {
    std::uint8_t bits = 0;
    for (int n = 0; n < DPI_LEVEL_COUNT; ++n) {
        if (s.DPI_SET_EN[static_cast<std::size_t>(n)] != 0)
            bits |= static_cast<std::uint8_t>(1 << n);
    }
    return bits;
}

SaveOutcome ApplySettings(SettingsModel& model, ApplyTargets& targets) {
    // The playback thread may write DPI_LEVEL (and USB_SPEED) at any moment: one copy serves
    // the whole apply, so the four 0x09 reports and the applied profile agree.
    const MouseSettings s = model.settings;
    ConfigFile& config = targets.config;
    FeatureChannel& channel = targets.channel;

    SaveOutcome outcome;
    outcome.note(config.saveCurConfig(), config.configPath());
    outcome.note(config.saveProfile(config.configPath(), APPLIED_PROFILE, s), config.configPath());

    for (std::size_t i = 0; i < BUTTON_COUNT; ++i) {
        model.dpiTracking[i] = 0;
        model.rateTracking[i] = 0;
        const DeviceFunction f = deviceValueOf(s.K[i]);
        model.dpiTracking[i] = f.dpiTracking ? 1 : 0;
        model.rateTracking[i] = f.rateTracking ? 1 : 0;
        channel.sendButtonFunction(BUTTON_PHYSICAL_CODES[i], f.deviceValue);
    }

    channel.sendWheelMode(s.WHEEL_STATUS);

    const std::uint8_t enableBits = dpiEnableBits(s);
    for (std::size_t j = 0; j < DPI_LEVEL_COUNT; ++j) {
        const std::uint8_t code = dpiStepCodeOf(s.DPI_SET[j]);
        model.appliedDpiCodes[j] = code;
        channel.sendDpiSlot(static_cast<int>(j), s.DPI_LEVEL, code, enableBits);
    }

    model.appliedLedMode = s.LED_STATUS.load();
    channel.sendLedMode(ledCodeOf(s.LED_STATUS));

    if (targets.repaint) targets.repaint();

    if (targets.desktop.pointerSpeed()) {
        targets.desktop.setPointerSpeed(pointerSpeedOf(s.DPI_SPEED), true, true);
    }
    if (targets.desktop.wheelScrollLines()) {
        targets.desktop.setWheelScrollLines(wheelLinesOf(s.WHEEL_SPEED), true, false);
    }

    channel.sendFireTime(s.FIRE_TIME);

    // The current profile gets the model as it is now: a DPI level the playback thread saved
    // meanwhile stays in the file.
    outcome.note(config.saveProfile(config.configPath(), model.currentProfile),
                 config.configPath());
    return outcome;
}

}  // namespace kor
