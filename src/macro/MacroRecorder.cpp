#include "macro/MacroRecorder.h"

#include <algorithm>

#include "macro/KeyNames.h"
#include "platform/Clock.h"

namespace kor {

namespace {

constexpr std::uint8_t VK_LMENU_KEY = 0xA4;
constexpr std::uint8_t VK_RMENU_KEY = 0xA5;

}  // namespace

KeyMessage keyMessageOf(bool press, std::uint8_t virtualKey, bool altHeld, bool ctrlHeld) {
    const bool altKey = virtualKey == VK_LMENU_KEY || virtualKey == VK_RMENU_KEY;
    const bool system = virtualKey == VK_F10_KEY || ((altHeld || altKey) && !ctrlHeld);
    if (press) return system ? KeyMessage::SysKeyDown : KeyMessage::KeyDown;
    return system ? KeyMessage::SysKeyUp : KeyMessage::KeyUp;
}

bool swallowedByPreFilter(KeyMessage message, std::uint32_t parameter) {
    if (message == KeyMessage::KeyDown &&
        (parameter == VK_ESCAPE_KEY || parameter == VK_RETURN_KEY))
        return true;
    return isPress(message) && parameter == VK_F10_KEY;
}

void MacroRecorder::start(int macro) {
    active_ = true;
    macro_ = std::clamp(macro, 0, static_cast<int>(MacroTable::CAPACITY) - 1);
    recordedCount_ = 0;
    presses_ = 0;
    heldKeys_ = {};
    heldCount_ = 0;
    // A key message of an earlier recording is no auto-repeat of this one's first key.
    lastMessage_ = KeyMessage::Char;
    lastKey_ = 0;
    table_.edit([&](UserMacros& data) {
        MacroRecord& r = data.records[static_cast<std::size_t>(macro_)];
        const std::u16string name = r.nameText();
        r = MacroTable::blank();
        r.setName(name);
        r.repeatEnabled = 0;
        r.repeatCount = 1;
        data.currentMacro = macro_;
    });
}

bool MacroRecorder::stop() {
    if (!active_) return false;
    active_ = false;
    table_.edit([&](UserMacros& data) {
        data.records[static_cast<std::size_t>(macro_)].eventCount =
            static_cast<std::uint8_t>(recordedCount_);
    });
    return true;
}

int MacroRecorder::keyMessage(KeyMessage message, std::uint8_t virtualKey, int ageMs) {
    if (!active_ || !(isPress(message) || isRelease(message))) return -1;
    // The same message for the same key again is the key repeating while held.
    if (message == lastMessage_ && virtualKey == lastKey_) return -1;
    if (recordedCount_ >= MAX_EVENTS) {
        lastMessage_ = message;
        lastKey_ = virtualKey;
        return -1;
    }
    std::uint8_t type = 0;
    if (isPress(message)) {
        // Beyond the limits the press is refused; so is its release later, as it is not held.
        if (presses_ >= MAX_PRESSES || heldCount_ >= HELD_KEYS) return -1;
        heldKeys_[heldCount_++] = virtualKey;
        ++presses_;
        type = EVENT_DOWN;
    } else {
        const auto end = heldKeys_.begin() + static_cast<std::ptrdiff_t>(heldCount_);
        const auto held = std::find(heldKeys_.begin(), end, virtualKey);
        if (held == end) return -1;  // its press was not recorded
        std::copy(held + 1, end, held);
        heldKeys_[--heldCount_] = 0;
        type = EVENT_UP;
    }
    const int k = recordedCount_;
    const int t = elapsedSinceLastEvent(ageMs);
    table_.edit([&](UserMacros& data) {
        MacroRecord& r = data.records[static_cast<std::size_t>(macro_)];
        r.events[static_cast<std::size_t>(k)] = {VirtualKeyToUsage(virtualKey), type};
        if (k > 0) {
            r.setDelay(static_cast<std::size_t>(k - 1), static_cast<std::uint16_t>(t));
            r.setDelay(static_cast<std::size_t>(k), PROVISIONAL_DELAY);
        }
    });
    ++recordedCount_;
    lastMessage_ = message;
    lastKey_ = virtualKey;
    return k;
}

int MacroRecorder::elapsedSinceLastEvent(int ageMs) {
    const TimeOfDay t = clock_.utcTimeOfDay();
    int now = ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    // When the message happened, on the same day's clock.
    now -= std::clamp(ageMs, 0, MAX_AGE_MS);
    if (now < 0) now += MS_PER_DAY;
    int d = now - lastEventTime_;
    lastEventTime_ = now;
    // The moment of a message is an estimate: one a little before the previous one's counts as
    // the same moment, not as a day later.
    if (d < 0 && d >= -MAX_AGE_MS) d = 0;
    if (d < 0) d += MS_PER_DAY;  // midnight passed
    return std::min(d, MAX_DELAY);
}

}  // namespace kor
