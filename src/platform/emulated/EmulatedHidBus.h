#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/HidBus.h"

namespace kor {

class VirtualQ5;

// The device side of an emulated HID device. The bus calls it without holding any bus lock.
class EmulatedFirmware {
  public:
    virtual ~EmulatedFirmware() = default;
    // A feature report sent to collection `collection` of the device (report id first, already
    // checked against the declared length). False when the device refuses it.
    virtual bool featureReport(std::size_t collection, std::span<const std::uint8_t> report) = 0;
    // Power comes (plugged in) or goes (unplugged).
    virtual void power(bool on) = 0;
};

// Where a firmware's input reports go: every open read handle of one collection.
using InputSink = std::function<void(std::span<const std::uint8_t> report)>;

// One emulated HID device: its identity and its top-level collections in enumeration order.
struct EmulatedDevice {
    std::string name;
    HidAttributes attributes;
    std::vector<HidCaps> collections;
    std::shared_ptr<EmulatedFirmware> firmware;  // null: a device that accepts no reports
    bool plugged = true;
};

enum class Q5Collections { Both, InputOnly, FeatureOnly };

// How the standard desk of EmulatedHidBus is laid out.
struct EmulatedBusOptions {
    // Device index of the Q5 among all devices; anything past the end (EmulatedHidBus::LAST)
    // puts it last. Default: after the keyboard and the other vendor's mouse, before fillers.
    std::size_t q5Position = 2;
    bool q5Plugged = true;
    Q5Collections q5Collections = Q5Collections::Both;
    bool q5FeatureCollectionFirst = false;    // list the 0xFF01 collection before 0xFF00
    std::uint16_t q5InputReportLength = 8;    // counting the report id
    std::uint16_t q5FeatureReportLength = 8;  // counting the report id
    std::size_t fillerDevices = 0;            // extra one-collection devices (game pads)
};

// An in-memory HID bus for tests, korctl --emulate and benchmarks.
//
// Interfaces are listed device by device, each device's collections in order; an unplugged
// device drops out of the list and comes back at the same place. Handles behave like file
// handles on the real bus: a handle opened before an unplug stays dead after the device comes
// back. Feature reports need a handle opened for writing and at most the collection's declared
// feature length; reads need one opened for reading. Each open read handle has its own queue of
// input reports (at most READ_QUEUE_LIMIT, the oldest dropped first); reports sent while no read
// handle is open are lost.
//
// Arrival and removal notifications are delivered synchronously on the thread that calls
// plug() or unplug(), one per interface path, after the bus's own lock has been released; the
// listener may call back into the bus. Once setListener() returns, a replaced listener is never
// called again.
class EmulatedHidBus final : public HidBus {
  public:
    using DeviceId = std::size_t;
    static constexpr std::size_t READ_QUEUE_LIMIT = 64;
    static constexpr std::size_t LAST = std::numeric_limits<std::size_t>::max();
    using Options = EmulatedBusOptions;

    // The standard desk: a keyboard, a mouse of another vendor (with a vendor collection on
    // 0xFF00 of its own), the fillers, and the Q5 placed as the options say.
    explicit EmulatedHidBus(Clock& clock, Options options = {});
    // An empty bus; devices come from addDevice().
    EmulatedHidBus();
    ~EmulatedHidBus() override;
    EmulatedHidBus(const EmulatedHidBus&) = delete;
    EmulatedHidBus& operator=(const EmulatedHidBus&) = delete;

    // HidBus
    std::vector<std::string> interfaces() override;
    std::unique_ptr<HidDevice> open(const std::string& path, HidAccess access,
                                    HidOpenError* error = nullptr) override;
    void setListener(Listener listener) override;

    // Adds a device at the end of the enumeration order, without notifications.
    DeviceId addDevice(EmulatedDevice entry);
    // An input sink for collection `collection` of a device, for its firmware to send with.
    InputSink inputSink(DeviceId device, std::size_t collection);
    // Plugging in an absent device or unplugging a present one notifies the listener; doing it
    // twice does nothing the second time.
    void plug(DeviceId device);
    void unplug(DeviceId device);
    // Paths of a device's collections in enumeration order, present or not.
    std::vector<std::string> paths(DeviceId device) const;

    // Makes open() of `path` fail with `error`; with `access` only for that access.
    void failOpen(const std::string& path, HidOpenError error,
                  std::optional<HidAccess> access = std::nullopt);
    void clearOpenFailures();

    // Blocks (in real time) until at least n reads wait inside read(); lets a test press a
    // button only once the program's reader is waiting, without sleeping.
    void waitForBlockedReads(std::size_t n);
    std::size_t blockedReads() const;

    // The standard desk's Q5 (only for the first constructor).
    VirtualQ5& q5();
    DeviceId q5Device() const { return q5Device_; }
    // Paths of the Q5's vendor collections; empty when the options leave one out.
    std::string q5InputPath() const;
    std::string q5FeaturePath() const;

    struct Core;

  private:
    std::shared_ptr<Core> core_;
    std::shared_ptr<VirtualQ5> q5_;
    DeviceId q5Device_ = LAST;
    void notify(DeviceId device, HidChange change);
};

}  // namespace kor
