/*
 * The virtual Q5's firmware. featureReport parses vendor feature reports through apply into
 * Q5State under the mouse's lock, while press and release turn the user's hand into host button
 * events or vendor input reports, chosen by each button's device value. Every host-visible effect
 * passes through logHost, which calls the host listener and appends to a bounded log; feature
 * reports go to a second log through logFeature, and trimLogs holds both at logLimit_ while
 * counting what it drops. power(false) first releases everything the host was told is held, then
 * restores powerOnState, so the host timeline stays consistent across an unplug.
 */
#include "platform/emulated/VirtualQ5.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace kor {

namespace {

// Sensor steps the firmware knows (high nibble of byte 3 of command 0x09).
constexpr std::array<std::uint8_t, 12> SENSOR_STEP_CODES = {1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 14, 15};
constexpr std::array<const char*, 5> HOST_BUTTON_NAMES = {"left", "right", "middle", "back",
                                                          "forward"};

constexpr std::uint8_t DEVICE_VALUE_DPI_CYCLE = 6;
constexpr std::uint8_t DEVICE_VALUE_REPORT_RATE = 10;
constexpr std::uint8_t DEVICE_VALUE_DPI_UP = 11;
constexpr std::uint8_t DEVICE_VALUE_DPI_DOWN = 12;

using Keys = std::array<std::uint8_t, 6>;

// Whether k is a key of keys that does not occur before index `before`.
bool firstAt(const Keys& keys, std::size_t index) {
    // True when keys[index] is nonzero and no earlier slot holds the same key, so a key repeated
    // in one report counts once: for {4, 4, 0, ...} index 0 is true and index 1 false.
    const auto end = keys.begin() + static_cast<std::ptrdiff_t>(index);
    return keys[index] != 0 && std::find(keys.begin(), end, keys[index]) == end;
}

// Zero marks an empty slot and is never held.
bool holds(const Keys& keys, std::uint8_t key) {
    return key != 0 && std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

VirtualQ5::VirtualQ5(Clock& clock, std::uint16_t inputReportLength)
    : clock_(clock), inputReportLength_(inputReportLength), state_(powerOnState()) {}

// The factory state, restored at every power-off. Values 1, 3, 2, 5, 4 give buttons 0 to 4 the
// host buttons left, middle, right, forward and back; buttons 5 and 6 get DPI down (12) and up
// (11).
Q5State VirtualQ5::powerOnState() {
    Q5State s;
    s.buttonValue = {1, 3, 2, 5, 4, 12, 11};
    s.dpiSlots = {{{4, true}, {7, true}, {11, true}, {14, true}}};
    // Integer division yields 6 units of 8 ms.
    s.fireInterval = 50 / 8;
    s.reportRateStep = 2;
    return s;
}

void VirtualQ5::connectInput(InputSink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

// The collection is ignored. The return value is whether the report id matched, not whether apply
// accepted the contents, so a malformed report with the right id still returns true. Every report
// reaching a powered mouse is logged with its applied flag.
bool VirtualQ5::featureReport(std::size_t, std::span<const std::uint8_t> report) {
    std::lock_guard lock(mutex_);
    if (!powered_) return false;
    const Duration now = clock_.now();
    const bool known = !report.empty() && report[0] == q5::FEATURE_REPORT_ID;
    const bool applied = known && apply(report, now);
    logFeature(now, report, applied);
    return known;
}

void VirtualQ5::logFeature(Duration now, std::span<const std::uint8_t> report, bool applied) {
    // With a limit of 0 nothing is stored, but the dropped count still grows.
    if (logLimit_ == 0) {
        ++featureDropped_;
        return;
    }
    featureLog_.push_back({now, {report.begin(), report.end()}, applied});
    trimLogs();
}

void VirtualQ5::logHost(HostEvent event) {
    // The listener runs before the limit check, so it sees every event even when logLimit_ is 0.
    if (hostListener_) hostListener_(event);
    if (logLimit_ == 0) {
        ++hostDropped_;
        return;
    }
    hostLog_.push_back(event);
    trimLogs();
}

void VirtualQ5::trimLogs() {
    // Each entry popped from the front counts as dropped, so the oldest entries go first.
    for (; featureLog_.size() > logLimit_; ++featureDropped_) featureLog_.pop_front();
    for (; hostLog_.size() > logLimit_; ++hostDropped_) hostLog_.pop_front();
}

// Validation happens before any write, so a rejected report leaves the state, including
// programLeft, unchanged.
bool VirtualQ5::apply(std::span<const std::uint8_t> r, Duration now) {
    if (r.size() < 2) return false;
    const std::uint8_t command = r[1];
    // Bytes each command needs, report id included.
    const std::size_t need = command == 0x09 ? 5 : command == 0x15 ? 8 : command == 0x20 ? 2 : 4;
    if (r.size() < need) return false;
    switch (command) {
        case 0x09: {
            // Byte 3 packs the slot into its low three bits and the step into its high nibble, and
            // bit 3 must be set: 0x4A is slot 2, step 4. Byte 2 from 0x40 to 0x43 selects the
            // active level 0 to 3.
            const std::uint8_t slot = r[3] & 0x07;
            const std::uint8_t step = r[3] >> 4;
            if (r[2] < 0x40 || r[2] > 0x43 || (r[3] & 0x08) == 0 || slot > 3) return false;
            if (std::find(SENSOR_STEP_CODES.begin(), SENSOR_STEP_CODES.end(), step) ==
                SENSOR_STEP_CODES.end()) {
                return false;
            }
            state_.dpiLevel = r[2] - 0x40;
            state_.dpiSlots[slot].stepCode = step;
            // Bit n of byte 4 enables slot n; 0x05 enables slots 0 and 2.
            for (std::size_t n = 0; n < 4; ++n) state_.dpiSlots[n].enabled = (r[4] >> n) & 1;
            break;
        }
        case 0x10: {
            // Byte 2 is a physical code, turned into a button index by its position in
            // PHYSICAL_CODES: code 3 gives index 1.
            const auto* it = std::find(q5::PHYSICAL_CODES.begin(), q5::PHYSICAL_CODES.end(), r[2]);
            if (it == q5::PHYSICAL_CODES.end() || r[3] > q5::MAX_DEVICE_VALUE) return false;
            state_.buttonValue[static_cast<std::size_t>(it - q5::PHYSICAL_CODES.begin())] = r[3];
            break;
        }
        case 0x11:
            if (r[2] > 1) return false;
            state_.wheelMode = r[2];
            break;
        case 0x12:
            // Big-endian: bytes 0x00 0x06 store 6.
            state_.fireInterval = static_cast<std::uint16_t>(r[2] << 8 | r[3]);
            break;
        case 0x13:
            if (r[2] != 0x7F || r[3] < 0x10 || r[3] > 0x17) return false;
            // Only the low nibble is kept, so 0x13 stores 3.
            state_.ledCode = r[3] & 0x0F;
            break;
        case 0x15: {
            Keys keys;
            // The six bytes after the command replace the whole held-key set; setKeys logs only
            // the differences.
            std::copy_n(r.begin() + 2, keys.size(), keys.begin());
            setKeys(keys, now);
            break;
        }
        case 0x16:
            // Active low; updateHostButtons merges it with the buttons the hand holds.
            state_.buttonByte = r[3];
            updateHostButtons(now);
            break;
        case 0x17: {
            const auto usage = static_cast<std::uint16_t>(r[2] << 8 | r[3]);
            // Usage 0 emits nothing, yet the command still counts as applied.
            if (usage != 0) logHost({now, HostEventKind::ConsumerPress, usage});
            break;
        }
        case 0x20:
            // Returning here skips the reset below, so programLeft stays set until the next
            // applied command.
            state_.programLeft = true;
            return true;
        default:
            return false;
    }
    state_.programLeft = false;
    return true;
}

void VirtualQ5::setKeys(const Keys& keys, Duration now) {
    // Example: old {4, 5}, new {5, 6} logs key up 4, then key down 6; key 5 emits nothing.
    const Keys old = state_.heldKeys;
    // Releases first, then presses, each in slot order.
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (firstAt(old, i) && !holds(keys, old[i])) {
            logHost({now, HostEventKind::KeyUp, old[i]});
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (firstAt(keys, i) && !holds(old, keys[i])) {
            logHost({now, HostEventKind::KeyDown, keys[i]});
        }
    }
    state_.heldKeys = keys;
}

void VirtualQ5::updateHostButtons(Duration now) {
    // The host sees a button held while either the hand or the 0x16 byte holds it.
    std::uint8_t want = static_cast<std::uint8_t>(~state_.buttonByte) & 0x07;
    for (std::size_t b = 0; b < physicalHeld_.size(); ++b) {
        if (physicalHeld_[b] > 0) want |= static_cast<std::uint8_t>(1u << b);
    }
    // XOR with the last reported state leaves only transitions, each logged once in HostButton
    // order.
    const std::uint8_t changed = want ^ hostButtons_;
    for (std::uint16_t b = 0; b < physicalHeld_.size(); ++b) {
        if ((changed >> b & 1) == 0) continue;
        const auto kind = (want >> b & 1) ? HostEventKind::ButtonDown : HostEventKind::ButtonUp;
        logHost({now, kind, b});
    }
    hostButtons_ = want;
}

void VirtualQ5::sendVendor(std::uint8_t code, std::uint8_t value, Duration now) {
    // The report is zero-filled to inputReportLength_ and the header copied only as far as that
    // length allows. The event is logged even when no sink is connected.
    std::vector<std::uint8_t> report(inputReportLength_, 0);
    const std::uint8_t head[] = {q5::INPUT_REPORT_ID, code, value};
    std::copy_n(head, std::min(report.size(), std::size(head)), report.begin());
    logHost({now, HostEventKind::VendorInput, static_cast<std::uint16_t>(code << 8 | value)});
    if (sink_) sink_(report);
}

// The cycle tries the next four levels, wrapping, so it returns the current level when that is the
// only one enabled; from 3 with slot 0 enabled it returns 0. The up and down searches return the
// current level when nothing lies beyond it.
std::uint8_t VirtualQ5::nextDpiLevel(std::uint8_t deviceValue) const {
    const int current = state_.dpiLevel;
    auto enabled = [&](int n) { return state_.dpiSlots[static_cast<std::size_t>(n)].enabled; };
    if (deviceValue == DEVICE_VALUE_DPI_CYCLE) {
        for (int step = 1; step <= 4; ++step) {
            if (enabled((current + step) % 4))
                return static_cast<std::uint8_t>((current + step) % 4);
        }
    } else if (deviceValue == DEVICE_VALUE_DPI_UP) {
        for (int n = current + 1; n < 4; ++n) {
            if (enabled(n)) return static_cast<std::uint8_t>(n);
        }
    } else {
        for (int n = current - 1; n >= 0; --n) {
            if (enabled(n)) return static_cast<std::uint8_t>(n);
        }
    }
    return state_.dpiLevel;
}

bool VirtualQ5::press(std::size_t button) {
    std::lock_guard lock(mutex_);
    // held_ records what this press started, so release undoes it even if buttonValue changes in
    // between.
    if (!powered_ || button >= q5::BUTTON_COUNT || held_[button] != Held::None) return false;
    const Duration now = clock_.now();
    const std::uint8_t value = state_.buttonValue[button];
    // Button 1, with physical code 3, sends code 0xF3.
    const auto code = static_cast<std::uint8_t>(0xF0 + q5::PHYSICAL_CODES[button]);
    // Vendor is the default, so DPI and report-rate presses also send a 0x80 report on release;
    // value 0 keeps it, 1 to 5 switch it to Button, unhandled values to Silent.
    held_[button] = Held::Vendor;
    if (value == 0) {
        sendVendor(code, q5::PRESSED, now);
    } else if (value <= 5) {
        held_[button] = Held::Button;
        heldButton_[button] = static_cast<HostButton>(value - 1);
        // One count per host button, so two buttons mapped to left keep it held until both are
        // released.
        ++physicalHeld_[value - 1];
        updateHostButtons(now);
    } else if (value == DEVICE_VALUE_DPI_CYCLE || value == DEVICE_VALUE_DPI_UP ||
               value == DEVICE_VALUE_DPI_DOWN) {
        state_.dpiLevel = nextDpiLevel(value);
        sendVendor(code, state_.dpiLevel, now);
    } else if (value == DEVICE_VALUE_REPORT_RATE) {
        // The steps cycle 0, 1, 2, 3, 0.
        state_.reportRateStep = state_.reportRateStep >= 3 ? 0 : state_.reportRateStep + 1;
        sendVendor(code, q5::PRESSED, now);
    } else {
        held_[button] = Held::Silent;
    }
    return true;
}

bool VirtualQ5::release(std::size_t button) {
    std::lock_guard lock(mutex_);
    if (!powered_ || button >= q5::BUTTON_COUNT || held_[button] == Held::None) return false;
    const Duration now = clock_.now();
    // The branch follows held_, not the button's current value.
    switch (held_[button]) {
        case Held::Vendor:
            sendVendor(static_cast<std::uint8_t>(0xF0 + q5::PHYSICAL_CODES[button]), q5::RELEASED,
                       now);
            break;
        case Held::Button:
            --physicalHeld_[static_cast<std::size_t>(heldButton_[button])];
            updateHostButtons(now);
            break;
        default:
            break;
    }
    held_[button] = Held::None;
    return true;
}

void VirtualQ5::power(bool on) {
    std::lock_guard lock(mutex_);
    if (on == powered_) return;
    if (!on) {
        // The host lets go of whatever the mouse held; then the mouse's RAM is gone.
        const Duration now = clock_.now();
        // An empty key set logs key-ups; with the hand counts cleared and buttonByte at 0xFF, want
        // becomes 0 and every host button still reported held gets a ButtonUp. Logs, sink and
        // listener survive.
        setKeys(Keys{}, now);
        physicalHeld_ = {};
        state_.buttonByte = 0xFF;
        updateHostButtons(now);
        held_ = {};
        state_ = powerOnState();
    }
    // Power-on only sets the flag, because the state was already reset when power went.
    powered_ = on;
}

Q5State VirtualQ5::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool VirtualQ5::powered() const {
    std::lock_guard lock(mutex_);
    return powered_;
}

std::vector<FeatureLogEntry> VirtualQ5::featureLog() const {
    std::lock_guard lock(mutex_);
    return {featureLog_.begin(), featureLog_.end()};
}

std::vector<HostEvent> VirtualQ5::hostLog() const {
    std::lock_guard lock(mutex_);
    return {hostLog_.begin(), hostLog_.end()};
}

void VirtualQ5::clearLogs() {
    std::lock_guard lock(mutex_);
    featureLog_.clear();
    hostLog_.clear();
    featureDropped_ = 0;
    hostDropped_ = 0;
}

void VirtualQ5::setLogLimit(std::size_t entries) {
    std::lock_guard lock(mutex_);
    logLimit_ = entries;
    trimLogs();
}

std::size_t VirtualQ5::featureReportsDropped() const {
    std::lock_guard lock(mutex_);
    return featureDropped_;
}

std::size_t VirtualQ5::hostEventsDropped() const {
    std::lock_guard lock(mutex_);
    return hostDropped_;
}

void VirtualQ5::setHostListener(HostListener listener) {
    std::lock_guard lock(mutex_);
    hostListener_ = std::move(listener);
}

std::string formatTimestamp(Duration time) {
    // Whole milliseconds and a three-digit remainder come from the absolute value, with the sign
    // printed once: -1500 µs becomes "t=-1.500", 12345 µs "t=12.345".
    long long us = std::chrono::duration_cast<std::chrono::microseconds>(time).count();
    const bool negative = us < 0;
    if (negative) us = -us;
    char text[48];
    std::snprintf(text, sizeof text, "t=%s%lld.%03lld", negative ? "-" : "", us / 1000, us % 1000);
    return text;
}

std::string formatHostEvent(const HostEvent& event, std::string_view keyName) {
    std::string line = formatTimestamp(event.time) + " ";
    char text[32];
    switch (event.kind) {
        case HostEventKind::KeyDown:
        case HostEventKind::KeyUp:
            line += event.kind == HostEventKind::KeyDown ? "key down " : "key up ";
            if (keyName.empty()) {
                std::snprintf(text, sizeof text, "0x%02X", event.code);
                line += text;
            } else {
                line += keyName;
            }
            break;
        case HostEventKind::ButtonDown:
        case HostEventKind::ButtonUp:
            line += event.kind == HostEventKind::ButtonDown ? "button down " : "button up ";
            // Codes 0 to 4 index HOST_BUTTON_NAMES in HostButton order; any other code prints as a
            // number.
            if (event.code < HOST_BUTTON_NAMES.size()) {
                line += HOST_BUTTON_NAMES[event.code];
            } else {
                line += std::to_string(event.code);
            }
            break;
        case HostEventKind::ConsumerPress:
            std::snprintf(text, sizeof text, "consumer 0x%04X", event.code);
            line += text;
            break;
        case HostEventKind::VendorInput:
            // The code splits back into its two report bytes: 0xF180 prints "F1 80".
            std::snprintf(text, sizeof text, "vendor report %02X %02X", event.code >> 8,
                          event.code & 0xFF);
            line += text;
            break;
    }
    return line;
}

}  // namespace kor
