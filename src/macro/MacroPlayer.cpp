#include "macro/MacroPlayer.h"

#include <algorithm>
#include <chrono>

#include "config/FunctionCodes.h"
#include "config/SettingsRules.h"
#include "device/DeviceValues.h"

namespace kor {

namespace {

constexpr int RELEASE_PAUSE_MS = 10;

}  // namespace

int userMacroPasses(const MacroRecord& record, bool loopMode) {
    if (loopMode) return LOOP_PASSES;
    return record.repeatEnabled != 0 ? static_cast<int>(record.repeatCount) : 1;
}

MacroPlayer::MacroPlayer(PlaybackSources sources) : s_(std::move(sources)) {}

void MacroPlayer::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        const std::optional<Trigger> trigger = s_.flags.waitForTrigger(stop);
        if (!trigger) break;
        serve(*trigger, stop);
        s_.flags.finishServing();
    }
}

void MacroPlayer::serve(const Trigger& trigger, std::stop_token stop) {
    SettingsModel& model = s_.model;
    for (std::size_t i = 0; i < BUTTON_COUNT; ++i) {
        if (BUTTON_EVENT_BASE + BUTTON_PHYSICAL_CODES[i] != trigger.code) continue;

        if (model.dpiTracking[i] != 0) {
            // The mouse reports the level it switched to; anything else is not a level.
            if (isDpiLevel(trigger.state)) {
                model.settings.DPI_LEVEL = trigger.state;
                if (s_.repaint) s_.repaint();
                s_.config.saveDpiLevel(s_.config.configPath(), model.currentProfile);
            }
        }
        if (model.rateTracking[i] != 0) {
            model.settings.USB_SPEED = nextUsbSpeed(model.settings.USB_SPEED);
            if (s_.repaint) s_.repaint();
            s_.config.saveUsbSpeed(s_.config.configPath(), model.currentProfile);
        }

        const int code = model.settings.K[i];
        if (code >= FIRST_USER_MACRO_CODE && code <= LAST_USER_MACRO_CODE) {
            const int index = code - FIRST_USER_MACRO_CODE;
            // A binding to a macro slot that holds no macro (deleted, or never recorded) plays
            // nothing rather than whatever the slot held before.
            if (index < s_.userMacros.count()) {
                const MacroRecord record = s_.userMacros.snapshot(index);
                playRecord(record, userMacroPasses(record, model.settings.MACRO_MODE2 != 0), stop);
            }
        } else if (code >= FIRST_BUILT_IN_CODE && code <= LAST_BUILT_IN_CODE) {
            // Built-in slots are never edited: a slot the file left empty plays as an empty
            // macro (one release pair), as every built-in slot always has.
            playRecord(s_.builtInMacros.snapshot(code - FIRST_BUILT_IN_CODE), 1, stop);
        } else if (code >= FIRST_CONSUMER_CODE && code <= LAST_CONSUMER_CODE) {
            s_.channel.sendConsumerKey(ConsumerUsageOf(code - FIRST_CONSUMER_CODE));
        } else if (code == CALCULATOR_CODE) {
            s_.launcher.launchCalculator();
        } else if (code == COMMAND_PROMPT_CODE) {
            s_.launcher.launchCommandPrompt();
        }
    }
}

void MacroPlayer::playRecord(const MacroRecord& record, int passes, std::stop_token stop) {
    lastReport_ = s_.clock.now();
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t k = 0; k < record.eventCount; ++k) {
            SendMacroEvent(record.events[k].code, record.events[k].type);
            const int delay = std::max<int>(record.delay(k), MIN_EVENT_DELAY_MS);
            if (!waitAfterLastReport(delay, stop)) break;
        }
        ReleaseAllInputs(stop);
        if (s_.flags.macroStopRequest() || stop.stop_requested()) break;
    }
}

bool MacroPlayer::waitAfterLastReport(int ms, std::stop_token stop) {
    // Waiting from the moment the report went out keeps the time spent sending out of the
    // delays, so a long macro does not drift.
    const Duration due = lastReport_ + std::chrono::milliseconds(ms);
    const Duration now = s_.clock.now();
    if (due > now && !s_.clock.sleepFor(due - now, stop)) return false;
    return !stop.stop_requested();
}

void MacroPlayer::SendMacroEvent(std::uint8_t code, std::uint8_t type) {
    if (code < MOUSE_LEFT_CODE) {
        if (type == EVENT_DOWN) {
            const auto free = std::find(keySlots_.begin(), keySlots_.end(), 0);
            if (free != keySlots_.end()) *free = code;  // a seventh key is dropped
        } else if (type == EVENT_UP) {
            RemoveKeyFromSlots(code);
        }
        s_.channel.sendKeys(keySlots_);
    } else {
        if (code <= MOUSE_LEFT_CODE + 2) {
            const auto bit = static_cast<std::uint8_t>(1u << (code - MOUSE_LEFT_CODE));
            if (type == EVENT_DOWN)
                mouseButtonState_ = static_cast<std::uint8_t>(mouseButtonState_ & ~bit);
            if (type == EVENT_UP)
                mouseButtonState_ = static_cast<std::uint8_t>(mouseButtonState_ | bit);
        }
        s_.channel.sendMouseButtons(mouseButtonState_);
    }
    lastReport_ = s_.clock.now();
}

void MacroPlayer::RemoveKeyFromSlots(std::uint8_t code) {
    const auto it = std::find(keySlots_.begin(), keySlots_.end(), code);
    if (it != keySlots_.end()) std::copy(it + 1, keySlots_.end(), it);
    keySlots_[5] = 0;
}

void MacroPlayer::ReleaseAllInputs(std::stop_token stop) {
    using namespace std::chrono_literals;
    // The pauses let the host see the releases as separate events; when the program is ending
    // the releases go out at once.
    if (!stop.stop_requested())
        s_.clock.sleepFor(std::chrono::milliseconds(RELEASE_PAUSE_MS), stop);
    mouseButtonState_ |= 0x07;
    s_.channel.sendMouseButtons(mouseButtonState_);
    if (!stop.stop_requested())
        s_.clock.sleepFor(std::chrono::milliseconds(RELEASE_PAUSE_MS), stop);
    keySlots_.fill(0);
    s_.channel.sendKeys(keySlots_);
    lastReport_ = s_.clock.now();
}

}  // namespace kor
