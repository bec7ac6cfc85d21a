/*
 * Discovers the mouse's two HID collections and keeps their devices open for the link's lifetime.
 * FindMouse walks the bus's interfaces and records the matching interface path under the mutex. It
 * publishes each opened device through an atomic pointer plus a HandleState, and wakes workers
 * parked in waitForReadDevice once the input collection is published. onDeviceChange reruns
 * FindMouse on arrival and clears the connected flag on removal.
 */
#include "device/MouseLink.h"

#include <algorithm>
#include <cctype>

namespace kor {

namespace {

// True only for equal lengths with bytewise equality after tolower; the unsigned char cast keeps
// bytes above 0x7F out of tolower's negative, undefined range.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

MouseLink::MouseLink(HidBus& bus) : bus_(bus) {}

MouseLink::~MouseLink() = default;

std::string MouseLink::mouseInterfacePath() const {
    std::lock_guard lock(mutex_);
    return interfacePath_;
}

bool MouseLink::FindMouse() {
    const std::vector<std::string> paths = bus_.interfaces();
    // With 150 interfaces, only the first 100 in enumeration order are tried.
    const std::size_t count = std::min<std::size_t>(paths.size(), MAX_INTERFACES_EXAMINED);
    bool matched = false;
    for (std::size_t index = 0; index < count; ++index) {
        const std::string& path = paths[index];
        std::unique_ptr<HidDevice> query = bus_.open(path, HidAccess::Query);
        std::optional<HidAttributes> attributes;
        if (query) attributes = query->attributes();
        // Every interface examined decides the flag, as discovery always has.
        matched = attributes && attributes->vendorId == MOUSE_VENDOR_ID &&
                  attributes->productId == MOUSE_PRODUCT_ID;
        if (!matched) continue;

        std::lock_guard lock(mutex_);
        interfacePath_ = path;
        const std::optional<HidCaps> caps = query->capabilities();
        if (caps && caps->usage == VENDOR_USAGE && caps->usagePage == INPUT_USAGE_PAGE) {
            inputLength_ = caps->inputReportLength;
            std::unique_ptr<HidDevice> device = bus_.open(path, HidAccess::Read);
            // The pointer is stored even when the open failed, so readDevice() gives null while
            // readState_ says Invalid. A successful device is moved into opened_, which keeps it
            // alive as long as the link.
            reader_.store(device.get(), std::memory_order_release);
            readState_.store(device ? HandleState::Open : HandleState::Invalid,
                             std::memory_order_release);
            if (device) opened_.push_back(std::move(device));
            // mutex_ is still held here, and it is the mutex waitForReadDevice waits on, so a
            // waiter cannot miss the store between checking its predicate and sleeping.
            readerReady_.notify_all();
        } else if (caps && caps->usage == VENDOR_USAGE && caps->usagePage == FEATURE_USAGE_PAGE) {
            featureLength_ = caps->featureReportLength;
            std::unique_ptr<HidDevice> device = bus_.open(path, HidAccess::Write);
            writer_.store(device.get(), std::memory_order_release);
            writeState_.store(device ? HandleState::Open : HandleState::Invalid,
                              std::memory_order_release);
            if (device) opened_.push_back(std::move(device));
        }
        // Invalid counts as seen, so a failed open still ends the search once both collections
        // were met.
        if (readState_ != HandleState::None && writeState_ != HandleState::None) break;
    }
    connected_.store(matched, std::memory_order_release);
    return matched;
}

DeviceChangeAction MouseLink::onDeviceChange(HidChange change, const std::string& path) {
    if (!sameIgnoringCase(path, mouseInterfacePath())) return DeviceChangeAction::Nothing;
    if (change == HidChange::Removal) {
        connected_.store(false, std::memory_order_release);
        return DeviceChangeAction::ExitDriver;
    }
    // Arrival while already connected is ignored, so another interface of the mouse appearing does
    // not repeat discovery.
    if (mouseConnected()) return DeviceChangeAction::Nothing;
    return FindMouse() ? DeviceChangeAction::MouseFound : DeviceChangeAction::Nothing;
}

bool MouseLink::waitForReadDevice(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    return readerReady_.wait(lock, stop, [this] { return reader_.load() != nullptr; });
}

}  // namespace kor
