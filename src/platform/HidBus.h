#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace kor {

struct HidAttributes {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// What a collection declares. Report lengths count the report id byte (a collection without
// report ids still counts one byte for it, as the program's buffers always start with the id).
struct HidCaps {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::uint16_t inputReportLength = 0;
    std::uint16_t featureReportLength = 0;
};

enum class HidAccess { Query, Read, Write };

// One open HID interface (one top-level collection).
class HidDevice {
public:
    virtual ~HidDevice() = default;
    virtual std::optional<HidAttributes> attributes() = 0;
    virtual std::optional<HidCaps> capabilities() = 0;
    // Sends a feature report; report[0] is the report id. False when it did not go out.
    virtual bool setFeature(std::span<const std::uint8_t> report) = 0;
    // Blocks until one input report of this collection arrives and copies it (report id first)
    // into buffer, cut to its size. Returns the number of bytes stored, or nothing when the
    // read failed (device gone, handle not readable) or stop was requested.
    virtual std::optional<std::size_t> read(std::span<std::uint8_t> buffer,
                                            std::stop_token stop) = 0;
};

struct HidOpenError {
    std::string reason;             // human-readable, e.g. "Permission denied"
    bool permissionDenied = false;  // the user lacks access to the node
};

enum class HidChange { Arrival, Removal };

// The system's HID interfaces.
class HidBus {
public:
    virtual ~HidBus() = default;
    // Paths of the interfaces present now, in enumeration order. A path opens the interface
    // and is what change notifications carry (compare without regard to case).
    virtual std::vector<std::string> interfaces() = 0;
    // Opens an interface; on failure returns null and fills error when given.
    virtual std::unique_ptr<HidDevice> open(const std::string& path, HidAccess access,
                                            HidOpenError* error = nullptr) = 0;
    // Arrival and removal of interfaces. The listener is called on a thread of the bus; the
    // program forwards the call to the window's thread. An empty function stops notifications.
    using Listener = std::function<void(HidChange change, const std::string& path)>;
    virtual void setListener(Listener listener) = 0;
};

}  // namespace kor
