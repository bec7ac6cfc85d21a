#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

#include "device/MouseLink.h"

namespace kor {

// The one feature report buffer and its senders. A command writes only its own bytes; every
// other byte keeps what the previous report left there, and the mouse receives those bytes
// too. Filling and sending are one step under the buffer's lock, so the window's thread and
// the playback thread never alter each other's report between the two.
class FeatureChannel {
  public:
    explicit FeatureChannel(MouseLink& link);

    // One sender per command. sendFireTime takes FIRE_TIME in milliseconds and sends the
    // nearest of 0 ... 300.
    void sendDpiSlot(int slot, std::int32_t dpiLevel, std::uint8_t stepCode,
                     std::uint8_t enableBits);                                     // 0x09
    void sendButtonFunction(std::uint8_t physicalCode, std::uint8_t deviceValue);  // 0x10
    void sendWheelMode(std::int32_t wheelStatus);                                  // 0x11
    void sendFireTime(std::int32_t fireTime);                                      // 0x12
    void sendLedMode(std::uint8_t ledCode);                                        // 0x13
    void sendKeys(const std::array<std::uint8_t, 6>& keySlots);                    // 0x15
    void sendMouseButtons(std::uint8_t mouseButtonState);                          // 0x16
    void sendConsumerKey(std::uint16_t usage);                                     // 0x17
    void sendLeaving();                                                            // 0x20

    // Length of every report: what the mouse declares, never more than the buffer holds.
    std::size_t reportLength() const;

    // Called under the lock with each report as it goes out (tools print them).
    using Observer = std::function<void(std::span<const std::uint8_t>)>;
    void setObserver(Observer observer);

    std::array<std::uint8_t, REPORT_BUFFER_SIZE> contents() const;

  private:
    template <class Fill>
    void send(bool skipWhenInvalid, Fill fill);

    MouseLink& link_;
    mutable std::mutex mutex_;
    std::array<std::uint8_t, REPORT_BUFFER_SIZE> featureReport_{};
    Observer observer_;
};

}  // namespace kor
