/*
 * Emulates a HID bus in memory, so device handling can run without hardware: devices with numbered
 * collections, each listed under its own path, that can be plugged, unplugged, opened and read.
 * All shared state lives in one Core behind a shared_ptr; handles own a reference to it and input
 * sinks hold it weakly. Firmware such as the VirtualQ5 pushes reports through an input sink into
 * the queue of every Reader open on that collection, and a blocked read wakes on the condition
 * variable. An unplug bumps the device's generation, which kills every older handle even after a
 * replug; plug and unplug then tell the listener each collection path.
 */
#include "platform/emulated/EmulatedHidBus.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <utility>

#include "platform/emulated/VirtualQ5.h"

namespace kor {

namespace {

// Usage pages and usages the emulated devices declare; the two vendor pages keep the Q5's input
// collection apart from its feature collection, which q5InputPath and q5FeaturePath look up by
// page.
constexpr std::uint16_t PAGE_DESKTOP = 0x01;
constexpr std::uint16_t PAGE_CONSUMER = 0x0C;
constexpr std::uint16_t PAGE_VENDOR_INPUT = 0xFF00;
constexpr std::uint16_t PAGE_VENDOR_FEATURE = 0xFF01;
constexpr std::uint16_t USAGE_MOUSE = 0x02;
constexpr std::uint16_t USAGE_GAME_PAD = 0x05;
constexpr std::uint16_t USAGE_KEYBOARD = 0x06;
constexpr std::uint16_t USAGE_CONSUMER_CONTROL = 0x01;

// ASCII-case-insensitive byte comparison; open matches paths and scripted failures this way.
bool sameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Unique per device id and collection index, with the ids in hex, e.g. id 3, vendor 0x0C0B,
// product 0x0105, collection 1 gives /emu/hid/0C0B:0105.0003/col01.
std::string collectionPath(EmulatedHidBus::DeviceId id, const HidAttributes& a, std::size_t col) {
    char text[64];
    std::snprintf(text, sizeof text, "/emu/hid/%04X:%04X.%04zu/col%02zu", a.vendorId, a.productId,
                  id, col);
    return text;
}

}  // namespace

// mutex guards devices, readers, failures, blockedReads and closed; plugMutex keeps plug and
// unplug from interleaving; listenerMutex guards listener and is recursive, so a listener run from
// notify can call setListener on the same thread.
struct EmulatedHidBus::Core {
    struct Collection {
        HidCaps caps;
        std::string path;
    };
    struct Device {
        std::string name;
        HidAttributes attributes;
        std::vector<Collection> collections;
        std::shared_ptr<EmulatedFirmware> firmware;
        bool plugged = false;
        std::uint64_t generation = 0;  // counts unplugs; handles of an older one are dead
    };
    // The queue of one read handle. The handle owns it, and readers lists it by raw pointer until
    // the handle's destructor removes it; inputSink appends to each Reader whose device,
    // collection and generation match.
    struct Reader {
        DeviceId device = 0;
        std::size_t collection = 0;
        std::uint64_t generation = 0;
        std::deque<std::vector<std::uint8_t>> reports;
    };
    // A scripted open failure; an empty access matches both read and write.
    struct OpenFailure {
        std::string path;
        HidOpenError error;
        std::optional<HidAccess> access;
    };

    mutable std::mutex mutex;
    std::condition_variable cv;  // input queued, device gone, stop requested, reader waiting
    std::vector<Device> devices;
    std::vector<Reader*> readers;
    std::vector<OpenFailure> failures;
    // Reads currently waiting for input, so that waitForBlockedReads can hold a test until its
    // readers have blocked.
    std::size_t blockedReads = 0;
    bool closed = false;

    std::mutex plugMutex;  // one plug or unplug at a time
    std::recursive_mutex listenerMutex;
    Listener listener;

    // A handle works only while the bus is open and the device is plugged in the generation it was
    // opened in, so after an unplug and replug older handles stay dead.
    bool alive(DeviceId id, std::uint64_t generation) const {
        return !closed && devices[id].plugged && devices[id].generation == generation;
    }
};

namespace {

// A handle to one collection of one device; each call checks alive() under the mutex, so after an
// unplug or the bus's destruction it returns nothing or false.
class EmulatedHandle final : public HidDevice {
  public:
    using Core = EmulatedHidBus::Core;

    EmulatedHandle(std::shared_ptr<Core> core, EmulatedHidBus::DeviceId device,
                   std::size_t collection, HidAccess access, std::uint64_t generation,
                   std::unique_ptr<Core::Reader> reader)
        : core_(std::move(core)),
          device_(device),
          collection_(collection),
          access_(access),
          generation_(generation),
          reader_(std::move(reader)) {}

    // Unregisters the queue before it is freed, so inputSink never appends to a destroyed one.
    ~EmulatedHandle() override {
        if (!reader_) return;
        std::lock_guard lock(core_->mutex);
        std::erase(core_->readers, reader_.get());
    }

    std::optional<HidAttributes> attributes() override {
        std::lock_guard lock(core_->mutex);
        if (!core_->alive(device_, generation_)) return std::nullopt;
        return core_->devices[device_].attributes;
    }

    std::optional<HidCaps> capabilities() override {
        std::lock_guard lock(core_->mutex);
        if (!core_->alive(device_, generation_)) return std::nullopt;
        return core_->devices[device_].collections[collection_].caps;
    }

    // Only write-access handles send feature reports. The firmware pointer is copied under the
    // lock and called after it is released, so the firmware can push input through its sink, which
    // takes the same mutex, without deadlock.
    bool setFeature(std::span<const std::uint8_t> report) override {
        std::shared_ptr<EmulatedFirmware> firmware;
        {
            std::lock_guard lock(core_->mutex);
            if (access_ != HidAccess::Write || !core_->alive(device_, generation_)) return false;
            const auto& device = core_->devices[device_];
            const std::size_t length = device.collections[collection_].caps.featureReportLength;
            // A collection takes feature reports of at most its declared length.
            if (length == 0 || report.empty() || report.size() > length) return false;
            firmware = device.firmware;
        }
        return firmware && firmware->featureReport(collection_, report);
    }

    // Blocks until a report is queued, the stop token fires or the device or bus goes away.
    // Returns the bytes copied, or nothing on stop, on loss, for a collection without input
    // reports, and at once for a write handle.
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer, std::stop_token stop) override {
        if (!reader_) return std::nullopt;
        Core* core = core_.get();
        // Declared before the lock so that it is destroyed after the lock is released.
        std::stop_callback wake(stop, [core] {
            { std::lock_guard lock(core->mutex); }
            // Taking and releasing the mutex first means a reader between its ready() check and
            // its wait cannot miss this wake-up.
            core->cv.notify_all();
        });
        std::unique_lock lock(core->mutex);
        // A collection that declares no input reports is never readable.
        if (core->devices[device_].collections[collection_].caps.inputReportLength == 0) {
            return std::nullopt;
        }
        auto ready = [&] {
            return stop.stop_requested() || !core->alive(device_, generation_) ||
                   !reader_->reports.empty();
        };
        if (!ready()) {
            // Counted and announced on cv before waiting, so waitForBlockedReads sees this read as
            // blocked.
            ++core->blockedReads;
            core->cv.notify_all();
            core->cv.wait(lock, ready);
            --core->blockedReads;
        }
        // Stop and loss win over queued reports: whatever is still queued is not returned.
        if (stop.stop_requested() || !core->alive(device_, generation_)) return std::nullopt;
        std::vector<std::uint8_t> report = std::move(reader_->reports.front());
        reader_->reports.pop_front();
        // A report longer than the buffer is cut, e.g. 64 bytes into a 32-byte buffer copies 32
        // and drops the rest.
        const std::size_t n = std::min(buffer.size(), report.size());
        std::copy_n(report.begin(), n, buffer.begin());
        return n;
    }

  private:
    std::shared_ptr<Core> core_;
    EmulatedHidBus::DeviceId device_;
    std::size_t collection_;
    HidAccess access_;
    std::uint64_t generation_;
    std::unique_ptr<Core::Reader> reader_;  // only for read access
};

}  // namespace

EmulatedHidBus::EmulatedHidBus() : core_(std::make_shared<Core>()) {}

// Builds a standard desk: a keyboard, another vendor's mouse and fillerDevices game pads, with the
// Q5 inserted at q5Position; its vendor collections follow its mouse, keyboard and consumer ones,
// chosen and ordered by options.
EmulatedHidBus::EmulatedHidBus(Clock& clock, Options options) : EmulatedHidBus() {
    std::vector<EmulatedDevice> desk;
    desk.push_back(
        {"keyboard",
         {0x0C0B, 0x0105},
         {{PAGE_DESKTOP, USAGE_KEYBOARD, 9, 0}, {PAGE_CONSUMER, USAGE_CONSUMER_CONTROL, 3, 0}},
         nullptr,
         true});
    // Another vendor's mouse with a vendor collection on the same usage page as the Q5's.
    desk.push_back({"other mouse",
                    {0x0E1D, 0x2002},
                    {{PAGE_DESKTOP, USAGE_MOUSE, 7, 0}, {PAGE_VENDOR_INPUT, 0x01, 8, 8}},
                    nullptr,
                    true});
    for (std::size_t i = 0; i < options.fillerDevices; ++i) {
        // Each game pad gets its own product id: 0x0100 for the first, 0x0101 for the second.
        desk.push_back({"game pad " + std::to_string(i + 1),
                        {0x0F0D, static_cast<std::uint16_t>(0x0100 + i)},
                        {{PAGE_DESKTOP, USAGE_GAME_PAD, 8, 0}},
                        nullptr,
                        true});
    }

    q5_ = std::make_shared<VirtualQ5>(clock, options.q5InputReportLength);
    EmulatedDevice q5Entry{"Q5", {q5::VENDOR_ID, q5::PRODUCT_ID}, {}, q5_, options.q5Plugged};
    q5Entry.collections = {{PAGE_DESKTOP, USAGE_MOUSE, 8, 0},
                           {PAGE_DESKTOP, USAGE_KEYBOARD, 9, 0},
                           {PAGE_CONSUMER, USAGE_CONSUMER_CONTROL, 3, 0}};
    const HidCaps input{PAGE_VENDOR_INPUT, 0x01, options.q5InputReportLength, 0};
    const HidCaps feature{PAGE_VENDOR_FEATURE, 0x01, 0, options.q5FeatureReportLength};
    std::vector<HidCaps> vendor;
    // FeatureOnly leaves out the input collection and InputOnly the feature collection; any other
    // choice keeps both, input first unless q5FeatureCollectionFirst.
    if (options.q5Collections != Q5Collections::FeatureOnly) vendor.push_back(input);
    if (options.q5Collections != Q5Collections::InputOnly) vendor.push_back(feature);
    if (options.q5FeatureCollectionFirst) std::reverse(vendor.begin(), vendor.end());
    q5Entry.collections.insert(q5Entry.collections.end(), vendor.begin(), vendor.end());
    // Clamped, so a position past the end puts the Q5 last, e.g. position 10 with three other
    // devices gives index 3.
    const std::size_t at = std::min(options.q5Position, desk.size());
    desk.insert(desk.begin() + static_cast<std::ptrdiff_t>(at), std::move(q5Entry));

    for (auto& entry : desk) {
        // Checked before the move, since addDevice takes the entry.
        const bool isQ5 = entry.firmware == q5_;
        const DeviceId id = addDevice(std::move(entry));
        if (isQ5) q5Device_ = id;
    }
    // Each vendor input collection of the Q5 gets an input sink for its firmware's reports; with
    // FeatureOnly none is connected.
    const auto& cols = core_->devices[q5Device_].collections;
    for (std::size_t c = 0; c < cols.size(); ++c) {
        if (cols[c].caps.usagePage == PAGE_VENDOR_INPUT) q5_->connectInput(inputSink(q5Device_, c));
    }
}

// Marks the core closed and wakes every blocked read; handles and sinks that still hold the core
// then see alive() false.
EmulatedHidBus::~EmulatedHidBus() {
    {
        std::lock_guard lock(core_->mutex);
        core_->closed = true;
    }
    core_->cv.notify_all();
}

// Paths of every collection of every plugged device, in device then collection order.
std::vector<std::string> EmulatedHidBus::interfaces() {
    std::lock_guard lock(core_->mutex);
    std::vector<std::string> out;
    for (const auto& device : core_->devices) {
        if (!device.plugged) continue;
        for (const auto& col : device.collections) out.push_back(col.path);
    }
    return out;
}

// Finds the collection by case-insensitive path among plugged devices, and a matching scripted
// failure wins before any handle is made. Read access registers a fresh Reader at the device's
// current generation, so reports sent before the open are not seen.
std::unique_ptr<HidDevice> EmulatedHidBus::open(const std::string& path, HidAccess access,
                                                HidOpenError* error) {
    std::lock_guard lock(core_->mutex);
    for (DeviceId id = 0; id < core_->devices.size(); ++id) {
        const auto& device = core_->devices[id];
        if (!device.plugged || core_->closed) continue;
        for (std::size_t c = 0; c < device.collections.size(); ++c) {
            if (!sameNoCase(device.collections[c].path, path)) continue;
            for (const auto& f : core_->failures) {
                if (sameNoCase(f.path, path) && (!f.access || *f.access == access)) {
                    if (error) *error = f.error;
                    return nullptr;
                }
            }
            std::unique_ptr<Core::Reader> reader;
            if (access == HidAccess::Read) {
                reader = std::make_unique<Core::Reader>();
                reader->device = id;
                reader->collection = c;
                reader->generation = device.generation;
                core_->readers.push_back(reader.get());
            }
            return std::make_unique<EmulatedHandle>(core_, id, c, access, device.generation,
                                                    std::move(reader));
        }
    }
    if (error) *error = HidOpenError{"No such device", false};
    return nullptr;
}

void EmulatedHidBus::setListener(Listener listener) {
    std::lock_guard lock(core_->listenerMutex);
    core_->listener = std::move(listener);
}

// Ids count up from 0 and are never reused; paths are built here from the new id. The firmware is
// powered after the lock is released, matching the plugged flag, so it can call back into the bus.
EmulatedHidBus::DeviceId EmulatedHidBus::addDevice(EmulatedDevice entry) {
    DeviceId id = 0;
    {
        std::lock_guard lock(core_->mutex);
        id = core_->devices.size();
        Core::Device device;
        device.name = std::move(entry.name);
        device.attributes = entry.attributes;
        for (std::size_t c = 0; c < entry.collections.size(); ++c) {
            device.collections.push_back(
                {entry.collections[c], collectionPath(id, entry.attributes, c)});
        }
        device.firmware = entry.firmware;
        device.plugged = entry.plugged;
        core_->devices.push_back(std::move(device));
    }
    if (entry.firmware) entry.firmware->power(entry.plugged);
    return id;
}

// The function firmware pushes input reports through. It holds the core weakly, so a sink that
// outlives the bus does nothing, and it drops reports for unknown, unplugged or closed devices.
// Each matching reader gets its own copy; a full queue loses its oldest report first, so no queue
// grows past READ_QUEUE_LIMIT.
InputSink EmulatedHidBus::inputSink(DeviceId device, std::size_t collection) {
    std::weak_ptr<Core> weak = core_;
    return [weak, device, collection](std::span<const std::uint8_t> report) {
        auto core = weak.lock();
        if (!core) return;
        {
            std::lock_guard lock(core->mutex);
            if (device >= core->devices.size()) return;
            const auto& d = core->devices[device];
            if (core->closed || !d.plugged) return;
            for (Core::Reader* r : core->readers) {
                if (r->device != device || r->collection != collection) continue;
                // Readers opened before an unplug keep their old generation and get nothing more.
                if (r->generation != d.generation) continue;
                if (r->reports.size() >= READ_QUEUE_LIMIT) r->reports.pop_front();
                r->reports.emplace_back(report.begin(), report.end());
            }
        }
        // Notified after the lock is released; each waiting read rechecks its ready() condition.
        core->cv.notify_all();
    };
}

// Does nothing for an unknown or already plugged device. Holding plugMutex across the power call
// keeps a concurrent unplug from slipping between powering and listing. The listener is told after
// plugMutex is released, once per collection path.
void EmulatedHidBus::plug(DeviceId device) {
    {
        std::lock_guard plugLock(core_->plugMutex);
        std::shared_ptr<EmulatedFirmware> firmware;
        {
            std::lock_guard lock(core_->mutex);
            if (device >= core_->devices.size() || core_->devices[device].plugged) return;
            firmware = core_->devices[device].firmware;
        }
        // Power first, so that nothing reaches a device that is listed but not yet running.
        if (firmware) firmware->power(true);
        std::lock_guard lock(core_->mutex);
        core_->devices[device].plugged = true;
    }
    notify(device, HidChange::Arrival);
}

// Clears plugged and bumps the generation under one lock, so every earlier handle dies at once;
// blocked reads are woken before the firmware is powered down.
void EmulatedHidBus::unplug(DeviceId device) {
    {
        std::lock_guard plugLock(core_->plugMutex);
        std::shared_ptr<EmulatedFirmware> firmware;
        {
            std::lock_guard lock(core_->mutex);
            if (device >= core_->devices.size() || !core_->devices[device].plugged) return;
            auto& d = core_->devices[device];
            d.plugged = false;
            ++d.generation;
            firmware = d.firmware;
        }
        core_->cv.notify_all();
        if (firmware) firmware->power(false);
    }
    notify(device, HidChange::Removal);
}

// Paths of all collections of a device, plugged or not; empty for an unknown id.
std::vector<std::string> EmulatedHidBus::paths(DeviceId device) const {
    std::lock_guard lock(core_->mutex);
    std::vector<std::string> out;
    if (device >= core_->devices.size()) return out;
    for (const auto& col : core_->devices[device].collections) out.push_back(col.path);
    return out;
}

// Holds listenerMutex for the whole round, so a setListener from another thread waits until every
// path has been reported.
void EmulatedHidBus::notify(DeviceId device, HidChange change) {
    std::lock_guard lock(core_->listenerMutex);
    for (const auto& path : paths(device)) {
        // Copied per call: the listener may replace itself.
        Listener listener = core_->listener;
        if (listener) listener(change, path);
    }
}

// Each later open of path with a matching access fails with error until clearOpenFailures; the
// first matching entry wins.
void EmulatedHidBus::failOpen(const std::string& path, HidOpenError error,
                              std::optional<HidAccess> access) {
    std::lock_guard lock(core_->mutex);
    core_->failures.push_back({path, std::move(error), access});
}

void EmulatedHidBus::clearOpenFailures() {
    std::lock_guard lock(core_->mutex);
    core_->failures.clear();
}

// Returns once at least n reads are waiting; each read notifies cv as it starts to block.
void EmulatedHidBus::waitForBlockedReads(std::size_t n) {
    std::unique_lock lock(core_->mutex);
    core_->cv.wait(lock, [&] { return core_->blockedReads >= n; });
}

std::size_t EmulatedHidBus::blockedReads() const {
    std::lock_guard lock(core_->mutex);
    return core_->blockedReads;
}

VirtualQ5& EmulatedHidBus::q5() {
    // The bus built by the default constructor creates no VirtualQ5.
    if (!q5_) throw std::logic_error("this emulated bus has no standard Q5");
    return *q5_;
}

namespace {

// The path of the device's first collection on the given page, or empty for an unknown id or when
// no collection is on that page.
std::string pathOnPage(const EmulatedHidBus::Core& core, EmulatedHidBus::DeviceId device,
                       std::uint16_t page) {
    std::lock_guard lock(core.mutex);
    if (device >= core.devices.size()) return {};
    for (const auto& col : core.devices[device].collections) {
        if (col.caps.usagePage == page) return col.path;
    }
    return {};
}

}  // namespace

std::string EmulatedHidBus::q5InputPath() const {
    // Empty when options left out the Q5's input collection.
    return pathOnPage(*core_, q5Device_, PAGE_VENDOR_INPUT);
}

std::string EmulatedHidBus::q5FeaturePath() const {
    return pathOnPage(*core_, q5Device_, PAGE_VENDOR_FEATURE);
}

}  // namespace kor
