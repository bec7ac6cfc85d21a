#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "device/DeviceValues.h"
#include "platform/HidBus.h"

namespace kor {

inline constexpr int MAX_INTERFACES_EXAMINED = 100;
inline constexpr std::size_t REPORT_BUFFER_SIZE = 256;

// A handle on one of the mouse's two collections: not found yet, an open that failed, or open.
enum class HandleState { None, Invalid, Open };

// What a device change asks of the program.
enum class DeviceChangeAction { Nothing, MouseFound, ExitDriver };

// Finds the mouse among the HID interfaces and keeps its two collections open for the rest of
// the program. Discovery and device changes run on the window's thread; the input reader and
// the feature channel use the devices from their threads. A device, once opened, is never
// closed while this object lives, so a worker can keep using the pointer it got.
class MouseLink {
  public:
    explicit MouseLink(HidBus& bus);
    ~MouseLink();
    MouseLink(const MouseLink&) = delete;
    MouseLink& operator=(const MouseLink&) = delete;

    // Looks at up to 100 interfaces in enumeration order, opens the input collection (usage
    // page 0xFF00, usage 1) for reading and the feature collection (0xFF01, usage 1) for
    // writing, and stops once both were seen. Returns the new value of mouseConnected().
    bool FindMouse();

    // Arrival of the mouse's interface while it is not connected repeats discovery; removal of
    // it disconnects and asks for the orderly end. Paths compare without regard to case.
    DeviceChangeAction onDeviceChange(HidChange change, const std::string& path);

    bool mouseConnected() const { return connected_.load(std::memory_order_acquire); }
    std::string mouseInterfacePath() const;

    HandleState readHandleState() const { return readState_.load(std::memory_order_acquire); }
    HandleState writeHandleState() const { return writeState_.load(std::memory_order_acquire); }
    // The open collections, or null.
    HidDevice* readDevice() const { return reader_.load(std::memory_order_acquire); }
    HidDevice* writeDevice() const { return writer_.load(std::memory_order_acquire); }
    // Report lengths the collections declare, counting the report id byte.
    std::uint16_t inputReportLength() const { return inputLength_.load(); }
    std::uint16_t featureReportLength() const { return featureLength_.load(); }

    // Blocks the calling worker until the input collection is open (true) or stop is requested.
    bool waitForReadDevice(std::stop_token stop);

  private:
    HidBus& bus_;
    mutable std::mutex mutex_;
    std::condition_variable_any readerReady_;
    std::vector<std::unique_ptr<HidDevice>> opened_;  // kept for the life of the link
    std::string interfacePath_;
    std::atomic<bool> connected_{false};
    std::atomic<HandleState> readState_{HandleState::None};
    std::atomic<HandleState> writeState_{HandleState::None};
    std::atomic<HidDevice*> reader_{nullptr};
    std::atomic<HidDevice*> writer_{nullptr};
    std::atomic<std::uint16_t> inputLength_{0};
    std::atomic<std::uint16_t> featureLength_{0};
};

}  // namespace kor
