#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/HidBus.h"
#include "platform/linux/HidrawDevice.h"
#include "platform/linux/HidrawNodes.h"

namespace kor {

// A hidraw node came or went ("hidraw3").
struct HidrawEvent {
    HidChange change = HidChange::Arrival;
    std::string node;
};

// Where hot-plug events come from: the udev monitor, or a test's own source.
class HidrawEventSource {
  public:
    virtual ~HidrawEventSource() = default;
    // Readable (poll) while events wait.
    virtual int fd() const = 0;
    // The events waiting now; empty when none.
    virtual std::vector<HidrawEvent> receive() = 0;
};

// Watches udev for hidraw nodes added and removed; null when udev cannot be reached.
std::unique_ptr<HidrawEventSource> makeUdevEventSource();

struct HidrawBusOptions {
    std::filesystem::path sysfsRoot = "/sys";
    std::filesystem::path devRoot = "/dev";
    // Enumerate with libudev and watch the udev monitor (the system's own /sys and /dev; the
    // roots above are then used only when udev cannot be reached). False walks
    // <sysfsRoot>/class/hidraw directly and watches only `events`.
    bool useUdev = true;
    std::unique_ptr<HidrawEventSource> events;  // replaces the udev monitor when set
    HidrawSystemCalls calls;
};

// The HID bus of Linux: one interface per top-level collection of each hidraw node, with the
// path "<devnode>#<collection index>" ("/dev/hidraw3#1"), nodes in natural name order.
//
// Opening for query only checks that the device node exists: identity and capabilities come
// from sysfs, so a query never needs access rights to the node (nor wakes the device). Read
// opens the node read-only, write read-write.
//
// Notifications start with the first listener: a monitor thread reports every interface path
// of a node that is added or removed. The paths of a removed node are those it had when it was
// last seen (its descriptor is gone with it), so the bus remembers every node it enumerated.
// The listener is called on the monitor thread; once setListener() returns, a replaced
// listener is not called again. The destructor stops and joins the thread.
class HidrawBus final : public HidBus {
  public:
    // The system's bus, through udev.
    HidrawBus();
    // A bus over another sysfs and /dev tree, walked directly, without notifications.
    HidrawBus(std::filesystem::path sysfsRoot, std::filesystem::path devRoot);
    explicit HidrawBus(HidrawBusOptions options);
    ~HidrawBus() override;
    HidrawBus(const HidrawBus&) = delete;
    HidrawBus& operator=(const HidrawBus&) = delete;

    std::vector<std::string> interfaces() override;
    std::unique_ptr<HidDevice> open(const std::string& path, HidAccess access,
                                    HidOpenError* error = nullptr) override;
    void setListener(Listener listener) override;

  private:
    std::optional<HidrawNode> readNode(const std::string& name);
    void remember(const HidrawNode& node);
    std::string nodeNameOf(const std::string& devnode);
    void startMonitor();
    void monitorLoop(std::stop_token stop);
    void dispatch(const HidrawEvent& event);
    void notify(HidChange change, const std::vector<std::string>& paths);

    bool useUdev_;
    HidrawSystemCalls calls_;
    std::mutex sourceMutex_;  // the node source (libudev objects) is used by one thread at a time
    std::unique_ptr<HidrawNodeSource> source_;
    std::mutex nodesMutex_;
    std::map<std::string, HidrawNode> nodes_;  // by node name: every node seen and not removed
    std::recursive_mutex listenerMutex_;       // held while the listener runs
    Listener listener_;
    std::unique_ptr<HidrawEventSource> events_;
    int stopFd_ = -1;
    std::jthread monitor_;
};

}  // namespace kor
