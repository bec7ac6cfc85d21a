#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/emulated/EmulatedHidBus.h"

namespace kor {

// The mouse's own constants, kept apart from the program's so that tests of the program
// against the virtual mouse catch the program's mistakes.
namespace q5 {
inline constexpr std::uint16_t VENDOR_ID = 0x18F8;
inline constexpr std::uint16_t PRODUCT_ID = 0x1286;
inline constexpr std::uint8_t FEATURE_REPORT_ID = 7;
inline constexpr std::uint8_t INPUT_REPORT_ID = 6;
inline constexpr std::size_t BUTTON_COUNT = 7;
// The firmware's code of each of the seven programmable buttons.
inline constexpr std::array<std::uint8_t, BUTTON_COUNT> PHYSICAL_CODES = {1, 3, 2, 5, 4, 6, 8};
inline constexpr std::uint8_t RELEASED = 0x80;  // byte 2 of a vendor input report on release
inline constexpr std::uint8_t PRESSED = 0x01;   // byte 2 of a press that carries no level
inline constexpr std::uint8_t MAX_DEVICE_VALUE = 13;
}  // namespace q5

// Buttons the mouse reports to the host as an ordinary mouse.
enum class HostButton : std::uint16_t { Left, Right, Middle, Back, Forward };

// What the mouse sends to the host, in order.
enum class HostEventKind {
    KeyDown,        // code: HID keyboard usage
    KeyUp,          // code: HID keyboard usage
    ButtonDown,     // code: HostButton
    ButtonUp,       // code: HostButton
    ConsumerPress,  // code: HID consumer usage (pressed and released at once)
    VendorInput,    // code: byte 1 << 8 | byte 2 of an input report on the 0xFF00 collection
};

struct HostEvent {
    Duration time{};
    HostEventKind kind{};
    std::uint16_t code = 0;
    bool operator==(const HostEvent&) const = default;
};

struct FeatureLogEntry {
    Duration time{};
    std::vector<std::uint8_t> bytes;  // exactly as received, report id first
    bool applied = false;             // false: too short, unknown or malformed, so ignored
};

struct DpiSlot {
    std::uint8_t stepCode = 0;  // the sensor step (high nibble of byte 3 of command 0x09)
    bool enabled = false;
    bool operator==(const DpiSlot&) const = default;
};

// The mouse's RAM. Everything here is lost when power goes.
struct Q5State {
    std::array<std::uint8_t, q5::BUTTON_COUNT> buttonValue{};  // device value by button index
    std::array<DpiSlot, 4> dpiSlots{};
    std::uint8_t dpiLevel = 0;
    std::uint8_t wheelMode = 0;
    std::uint8_t ledCode = 0;
    std::uint16_t fireInterval = 0;  // in units of 8 ms
    std::array<std::uint8_t, 6> heldKeys{};
    std::uint8_t buttonByte = 0xFF;   // command 0x16, active low: bit 0 left, 1 right, 2 middle
    bool programLeft = false;         // command 0x20 came and no other command since
    std::uint8_t reportRateStep = 0;  // 0 ... 3, stepped by a report-rate button
    bool operator==(const Q5State&) const = default;
};

// The virtual Q5: keeps the settings that feature reports make, emits keyboard, button and
// consumer input to the host as a timestamped log, and reports presses of buttons left to the
// program as input reports on its 0xFF00 collection.
//
// Firmware rules for the seven buttons, by device value:
//   0        input report 6 (0xF0 + physical code, 0x01; release 0x80), nothing else;
//   1 ... 5  host button left, right, middle, back, forward;
//   6        next enabled DPI level, wrapping; 11 next enabled level up, 12 down, both stopping
//            at the end; the press's input report carries the new level in byte 2;
//   10       next report-rate step (3 wraps to 0), input report with 0x01;
//   7 ... 9, 13  functions of the mouse's own with no host traffic here.
// A release undoes what its press started, even if the button's value changed in between.
// The mouse forgets everything when unplugged: power-on brings back the factory state. The logs
// are the test's record, not the mouse's, and survive. Each log keeps its newest entries up to
// a limit and counts what it dropped, so a long run (a macro of 65535 passes) keeps bounded
// memory; a host listener sees every host event as it happens.
class VirtualQ5 final : public EmulatedFirmware {
  public:
    static constexpr std::size_t DEFAULT_LOG_LIMIT = 100000;

    // inputReportLength: bytes of each input report sent, counting the id.
    explicit VirtualQ5(Clock& clock, std::uint16_t inputReportLength = 8);

    static Q5State powerOnState();

    // Where input reports go (the 0xFF00 collection's read handles); none: dropped.
    void connectInput(InputSink sink);

    // EmulatedFirmware; the collection is not looked at. False while unpowered or for a
    // report id other than 7.
    bool featureReport(std::size_t collection, std::span<const std::uint8_t> report) override;
    void power(bool on) override;
    bool receiveFeature(std::span<const std::uint8_t> report) { return featureReport(0, report); }

    // The user's hand on button 0 ... 6. False when nothing happened (unpowered, bad index,
    // already in that state).
    bool press(std::size_t button);
    bool release(std::size_t button);

    Q5State state() const;
    bool powered() const;
    std::vector<FeatureLogEntry> featureLog() const;
    std::vector<HostEvent> hostLog() const;
    // Empties both logs and their dropped counts.
    void clearLogs();

    // Entries each log keeps (the oldest go first); 0 keeps none, only the counts. Applies to
    // the entries already there too.
    void setLogLimit(std::size_t entries);
    // Entries logged and then dropped for the limit since the last clearLogs().
    std::size_t featureReportsDropped() const;
    std::size_t hostEventsDropped() const;

    // Called with every host event as it is logged, in order, under the mouse's lock: it must
    // not call back into the mouse. Empty: none.
    using HostListener = std::function<void(const HostEvent&)>;
    void setHostListener(HostListener listener);

  private:
    // What a held button started: a vendor report, a host button, or nothing seen by the host.
    enum class Held : std::uint8_t { None, Vendor, Button, Silent };

    Clock& clock_;
    std::uint16_t inputReportLength_;
    mutable std::mutex mutex_;
    InputSink sink_;
    bool powered_ = true;
    Q5State state_;
    std::array<Held, q5::BUTTON_COUNT> held_{};
    std::array<HostButton, q5::BUTTON_COUNT> heldButton_{};
    std::array<std::uint8_t, 5> physicalHeld_{};  // buttons holding each HostButton
    std::uint8_t hostButtons_ = 0;                // what the host was last told, bit per HostButton
    std::deque<FeatureLogEntry> featureLog_;
    std::deque<HostEvent> hostLog_;
    std::size_t logLimit_ = DEFAULT_LOG_LIMIT;
    std::size_t featureDropped_ = 0;
    std::size_t hostDropped_ = 0;
    HostListener hostListener_;

    void logHost(HostEvent event);
    void logFeature(Duration now, std::span<const std::uint8_t> report, bool applied);
    void trimLogs();
    bool apply(std::span<const std::uint8_t> report, Duration now);
    void setKeys(const std::array<std::uint8_t, 6>& keys, Duration now);
    void updateHostButtons(Duration now);
    void sendVendor(std::uint8_t code, std::uint8_t value, Duration now);
    std::uint8_t nextDpiLevel(std::uint8_t deviceValue) const;
};

// "t=12.345": milliseconds with three decimals.
std::string formatTimestamp(Duration time);
// One line of the host timeline without a line end, e.g. "t=0.000 button down left",
// "t=15.000 consumer 0x00E9", "t=30.000 vendor report F1 80". Key events use keyName when
// given ("t=1.000 key down A"), else the usage ("key down 0x04").
std::string formatHostEvent(const HostEvent& event, std::string_view keyName = {});

}  // namespace kor
