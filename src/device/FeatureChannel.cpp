/*
 * Builds each feature report in the one shared buffer and sends it over the mouse link. Each
 * sender writes byte 0 and its own command bytes through send(). send holds the lock while it
 * fills the buffer, passes the report to the observer and writes reportLength() bytes to the write
 * device. Bytes a command does not write keep the values of the previous report.
 */
#include "device/FeatureChannel.h"

#include <algorithm>

#include "device/DeviceValues.h"

namespace kor {

FeatureChannel::FeatureChannel(MouseLink& link) : link_(link) {}

std::size_t FeatureChannel::reportLength() const {
    // A mouse declaring more than the buffer holds gets the whole buffer, never an overrun.
    return std::min<std::size_t>(link_.featureReportLength(), REPORT_BUFFER_SIZE);
}

void FeatureChannel::setObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::array<std::uint8_t, REPORT_BUFFER_SIZE> FeatureChannel::contents() const {
    std::lock_guard lock(mutex_);
    // A copy taken under the lock, so it never shows a half-filled report.
    return featureReport_;
}

template <class Fill>
void FeatureChannel::send(bool skipWhenInvalid, Fill fill) {
    std::lock_guard lock(mutex_);
    featureReport_[0] = FEATURE_REPORT_ID;
    fill(featureReport_);
    // The buffer keeps the new bytes even when the send is skipped. Only senders passing true skip
    // on an invalid handle.
    if (skipWhenInvalid && link_.writeHandleState() == HandleState::Invalid) return;
    const std::span<const std::uint8_t> report(featureReport_.data(), reportLength());
    // The observer sees the report even when there is no write device.
    if (observer_) observer_(report);
    if (HidDevice* device = link_.writeDevice()) device->setFeature(report);
}

void FeatureChannel::sendDpiSlot(int slot, std::int32_t dpiLevel, std::uint8_t stepCode,
                                 std::uint8_t enableBits) {
    send(false, [&](auto& r) {
        r[1] = CMD_DPI_SLOT;
        // Level 1 gives 0x41.
        r[2] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(dpiLevel) + 0x40);
        // Step code in the high nibble, then the flag 8, then the slot in the low three bits: code
        // 4 with slot 2 gives 64 + 8 + 2 = 0x4A.
        r[3] = static_cast<std::uint8_t>(stepCode * 16 + 8 + (slot & 7));
        // Only the enable bits of four levels are kept.
        r[4] = static_cast<std::uint8_t>(enableBits & 0x0F);
    });
}

void FeatureChannel::sendButtonFunction(std::uint8_t physicalCode, std::uint8_t deviceValue) {
    send(true, [&](auto& r) {
        r[1] = CMD_BUTTON_FUNCTION;
        r[2] = physicalCode;
        r[3] = deviceValue;
    });
}

void FeatureChannel::sendWheelMode(std::int32_t wheelStatus) {
    send(false, [&](auto& r) {
        r[1] = CMD_WHEEL_MODE;
        r[2] = static_cast<std::uint8_t>(wheelStatus);
        r[3] = 0;
    });
}

void FeatureChannel::sendFireTime(std::int32_t fireTime) {
    const std::uint16_t units = fireTimeUnitsOf(fireTime);
    send(false, [&](auto& r) {
        r[1] = CMD_FIRE_TIME;
        // High byte first: FIRE_TIME 300 gives 37 units, sent as bytes 0x00 0x25.
        r[2] = static_cast<std::uint8_t>(units >> 8);
        r[3] = static_cast<std::uint8_t>(units & 0xFF);
        r[4] = r[5] = r[6] = r[7] = 0;
    });
}

void FeatureChannel::sendLedMode(std::uint8_t ledCode) {
    send(false, [&](auto& r) {
        r[1] = CMD_LED_MODE;
        r[2] = 0x7F;
        // LED code 3 gives 0x13.
        r[3] = static_cast<std::uint8_t>(0x10 + ledCode);
    });
}

void FeatureChannel::sendKeys(const std::array<std::uint8_t, 6>& keySlots) {
    send(false, [&](auto& r) {
        r[1] = CMD_KEYS;
        // The six key slots go to bytes 2 through 7.
        std::copy(keySlots.begin(), keySlots.end(), r.begin() + 2);
    });
}

void FeatureChannel::sendMouseButtons(std::uint8_t mouseButtonState) {
    send(false, [&](auto& r) {
        r[1] = CMD_MOUSE_BUTTONS;
        // Byte 2 is not written, so it keeps what the previous report left there.
        r[3] = mouseButtonState;
    });
}

void FeatureChannel::sendConsumerKey(std::uint16_t usage) {
    send(false, [&](auto& r) {
        r[1] = CMD_CONSUMER_KEY;
        // High byte first: usage 0x0223 gives 0x02 0x23.
        r[2] = static_cast<std::uint8_t>(usage >> 8);
        r[3] = static_cast<std::uint8_t>(usage & 0xFF);
    });
}

void FeatureChannel::sendLeaving() {
    // Like sendButtonFunction, this is skipped when the write handle is invalid.
    send(true, [&](auto& r) {
        r[1] = CMD_LEAVING;
        r[2] = 0;
        r[3] = 0;
    });
}

}  // namespace kor
