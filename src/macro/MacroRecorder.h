#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "macro/MacroRecord.h"

namespace kor {

class Clock;

// The key messages of the window's pre-filter, numbered as the Windows messages they stand for.
enum class KeyMessage : std::uint16_t {
    KeyDown = 0x100,
    KeyUp = 0x101,
    Char = 0x102,  // a typed character; its parameter is the character code
    SysKeyDown = 0x104,
    SysKeyUp = 0x105,
};

inline constexpr std::uint8_t VK_RETURN_KEY = 0x0D;
inline constexpr std::uint8_t VK_ESCAPE_KEY = 0x1B;
inline constexpr std::uint8_t VK_F10_KEY = 0x79;

constexpr bool isPress(KeyMessage m) {
    return m == KeyMessage::KeyDown || m == KeyMessage::SysKeyDown;
}
constexpr bool isRelease(KeyMessage m) {
    return m == KeyMessage::KeyUp || m == KeyMessage::SysKeyUp;
}

// The message a press or release of virtualKey is: a system key message while Alt is held
// without Ctrl (the Alt keys themselves included) and for F10, else a plain one.
KeyMessage keyMessageOf(bool press, std::uint8_t virtualKey, bool altHeld, bool ctrlHeld);

// Keys the window keeps from every control whether or not it records: Escape and Return on
// key-down (so they close no dialog and reach no edit), and F10 on key-down and system-key-down.
// Anything else, a typed 'y' (character 121, the number of VK_F10) included, goes on.
bool swallowedByPreFilter(KeyMessage message, std::uint32_t parameter);

// One recording: turns key messages into the events of one user macro.
//
// Limits of one recording: 216 events, 108 presses, 9 keys held at once. A press beyond one of
// the last two, and the release of a key whose press was not recorded, record nothing. The delay
// of each event is the time to the next one, measured on the clock's UTC time of day (a
// recording across midnight still measures forward) and capped at 65535 ms; the last event
// keeps a provisional 30 ms, a single event 0.
//
// Events go straight into the record under the table's lock; the record's event count is
// written when the recording stops, so playback never sees half a recording.
class MacroRecorder {
  public:
    static constexpr int MAX_EVENTS = 216;
    static constexpr int MAX_PRESSES = 108;
    static constexpr std::size_t HELD_KEYS = 9;
    static constexpr std::uint16_t PROVISIONAL_DELAY = 30;
    static constexpr int MS_PER_DAY = 86'400'000;
    static constexpr int MAX_DELAY = 65535;
    // A message's age beyond this is taken as this.
    static constexpr int MAX_AGE_MS = 1000;

    MacroRecorder(MacroTable& table, Clock& clock) : table_(table), clock_(clock) {}

    bool active() const { return active_; }
    int macro() const { return macro_; }  // recordingMacro
    int recordedCount() const { return recordedCount_; }
    int pressCount() const { return presses_; }
    std::size_t heldKeyCount() const { return heldCount_; }

    // Starts recording into user macro `macro` (0 ... 11): the record becomes the blank record
    // with its name kept, repeat mode off and repeat count 1, and the selected macro.
    void start(int macro);
    // Ends the recording and keeps what was recorded (the record's event count). False when
    // none was active.
    bool stop();
    // Ends the recording without touching the table (used when the table was replaced).
    void abandon() { active_ = false; }

    // One key message while recording (virtualKey != 0), which happened ageMs milliseconds
    // before this call (the time it waited to be handled). Returns the index of the event it
    // recorded, or -1.
    int keyMessage(KeyMessage message, std::uint8_t virtualKey, int ageMs = 0);

    // Milliseconds since the last recorded key message (0 ... 65535), for a message ageMs old;
    // the first call measures from midnight.
    int elapsedSinceLastEvent(int ageMs = 0);

  private:
    MacroTable& table_;
    Clock& clock_;
    bool active_ = false;
    int macro_ = 0;
    int recordedCount_ = 0;
    int presses_ = 0;
    std::array<std::uint8_t, HELD_KEYS> heldKeys_{};
    std::size_t heldCount_ = 0;
    KeyMessage lastMessage_ = KeyMessage::Char;
    std::uint8_t lastKey_ = 0;
    int lastEventTime_ = 0;  // ms since 00:00 UTC; kept between recordings
};

}  // namespace kor
