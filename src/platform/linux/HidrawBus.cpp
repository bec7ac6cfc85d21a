/*
 * Implements the Linux HID bus over hidraw nodes. Listing and node reads go through a node source,
 * either libudev or a direct sysfs walk. Every node read is remembered by name, and open() reads
 * the node again before building a HidrawDevice. Hot-plug events come from an event source that a
 * jthread polls alongside an eventfd used to wake it for shutdown. Arrivals are read fresh, while
 * removals use the remembered node, so paths can be reported after the device is gone. Separate
 * mutexes guard the node source, the remembered nodes and the listener.
 */
#include "platform/linux/HidrawBus.h"

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kor {

namespace fs = std::filesystem;

namespace {

// Wraps a libudev monitor as an event source. It owns one reference each to the context and the
// monitor and releases both in the destructor. Copying is deleted, so each reference is released
// only once.
class UdevEventSource final : public HidrawEventSource {
  public:
    UdevEventSource(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
    ~UdevEventSource() override {
        udev_monitor_unref(monitor_);
        udev_unref(udev_);
    }
    UdevEventSource(const UdevEventSource&) = delete;
    UdevEventSource& operator=(const UdevEventSource&) = delete;

    int fd() const override { return udev_monitor_get_fd(monitor_); }

    // Only "add" and "remove" actions that carry a system name become events. Every device
    // reference received is released, including ignored ones.
    std::vector<HidrawEvent> receive() override {
        std::vector<HidrawEvent> out;
        // The monitor socket does not block: this drains what is waiting.
        while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
            const char* action = udev_device_get_action(dev);
            const char* name = udev_device_get_sysname(dev);
            if (action && name) {
                if (std::strcmp(action, "add") == 0) {
                    out.push_back({HidChange::Arrival, name});
                } else if (std::strcmp(action, "remove") == 0) {
                    out.push_back({HidChange::Removal, name});
                }
            }
            udev_device_unref(dev);
        }
        return out;
    }

  private:
    udev* udev_;
    udev_monitor* monitor_;
};

// Does nothing when the caller passed no error object.
void fillError(HidOpenError* error, std::string reason, bool permissionDenied = false) {
    if (!error) return;
    error->reason = std::move(reason);
    error->permissionDenied = permissionDenied;
}

void fillErrno(HidOpenError* error, int code) {
    // Only EACCES and EPERM mark the failure as permission denied.
    fillError(error, std::strerror(code), code == EACCES || code == EPERM);
}

// Adds 1 to the eventfd's counter, which makes it readable and wakes the monitor's poll.
void poke(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
}

}  // namespace

// Each failure releases whatever was already created and returns null. startMonitor then gets no
// source, and no notifications are sent.
std::unique_ptr<HidrawEventSource> makeUdevEventSource() {
    udev* context = udev_new();
    if (!context) return nullptr;
    // "udev" events come after udev's rules have run, so the node's access rights are final.
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor) {
        udev_unref(context);
        return nullptr;
    }
    // The filter passes only the hidraw subsystem, with any device type. Receiving must be enabled
    // before the fd is polled.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<UdevEventSource>(context, monitor);
}

HidrawBus::HidrawBus() : HidrawBus(HidrawBusOptions{}) {}

HidrawBus::HidrawBus(fs::path sysfsRoot, fs::path devRoot)
    : HidrawBus(HidrawBusOptions{std::move(sysfsRoot), std::move(devRoot), false, nullptr, {}}) {}

HidrawBus::HidrawBus(HidrawBusOptions options)
    : useUdev_(options.useUdev),
      calls_(std::move(options.calls)),
      events_(std::move(options.events)) {
    // The udev node source is tried first. If udev is off or the source cannot be made, the sysfs
    // walk over the given roots is used.
    if (useUdev_) source_ = makeUdevNodeSource();
    if (!source_) source_ = makeSysfsNodeSource(options.sysfsRoot, options.devRoot);
    if (!calls_.open) {
        calls_.open = [](const std::string& path, int flags) {
            return ::open(path.c_str(), flags);
        };
    }
}

HidrawBus::~HidrawBus() {
    // Requesting stop runs the stop_callback in monitorLoop, which pokes the eventfd and wakes the
    // blocked poll. The eventfd is closed only after the join, because the thread polls it until
    // then.
    if (monitor_.joinable()) {
        monitor_.request_stop();
        monitor_.join();
    }
    if (stopFd_ >= 0) ::close(stopFd_);
}

std::optional<HidrawNode> HidrawBus::readNode(const std::string& name) {
    std::lock_guard lock(sourceMutex_);
    return source_->read(name);
}

void HidrawBus::remember(const HidrawNode& node) {
    std::lock_guard lock(nodesMutex_);
    nodes_[node.name] = node;
}

// Finds a node name through the remembered nodes. An unknown path falls back to its file name, so
// "/dev/hidraw3" gives "hidraw3".
std::string HidrawBus::nodeNameOf(const std::string& devnode) {
    {
        std::lock_guard lock(nodesMutex_);
        for (const auto& [name, node] : nodes_) {
            if (node.devnode == devnode) return name;
        }
    }
    return fs::path(devnode).filename().string();
}

std::vector<std::string> HidrawBus::interfaces() {
    std::vector<std::string> names;
    {
        std::lock_guard lock(sourceMutex_);
        // The names are copied under the source lock. Each node is then read under its own short
        // lock, so the lock is not held across the loop.
        names = source_->names();
    }
    std::vector<std::string> out;
    for (const std::string& name : names) {
        const auto node = readNode(name);
        if (!node) continue;  // gone between listing and reading
        remember(*node);
        for (auto& path : hidrawInterfacePaths(*node)) out.push_back(std::move(path));
    }
    return out;
}

std::unique_ptr<HidDevice> HidrawBus::open(const std::string& path, HidAccess access,
                                           HidOpenError* error) {
    // For example, "/dev/hidraw3#1" splits into "/dev/hidraw3" and 1.
    const auto split = splitInterfacePath(path);
    if (!split) {
        fillError(error, "not a hidraw interface path");
        return nullptr;
    }
    const auto& [devnode, index] = *split;
    // Read afresh: the node may have been replaced since it was listed.
    const auto node = readNode(nodeNameOf(devnode));
    // The node must still exist with this device path; otherwise the open fails with ENODEV's
    // message.
    if (!node || node->devnode != devnode) {
        fillErrno(error, ENODEV);
        return nullptr;
    }
    remember(*node);
    const std::size_t count = node->descriptor ? node->descriptor->collections.size() : 0;
    // Index 0 is accepted even with no descriptor or no collections. A count of 2 allows 0 and 1,
    // and a count of 0 allows only 0.
    if (index >= std::max<std::size_t>(count, 1)) {
        fillError(error, "the device has no collection " + std::to_string(index));
        return nullptr;
    }

    HidrawDeviceInfo info;
    info.attributes = node->attributes;
    // Capabilities and report numbering are filled in only when the index names a real collection.
    if (index < count) {
        const HidCollectionInfo& collection = node->descriptor->collections[index];
        info.caps = collection.caps;
        info.numberedReports = node->descriptor->usesReportIds;
        // The list of input report ids is filled in only for numbered reports in a descriptor with
        // more than one collection. It holds only reports with input bytes.
        if (info.numberedReports && count > 1) {
            std::vector<std::uint8_t> ids;
            for (const HidReportInfo& r : collection.reports) {
                if (r.inputBytes > 0) ids.push_back(r.id);
            }
            info.inputReportIds = std::move(ids);
        }
    }

    int fd = -1;
    // A query only checks the node with stat and passes fd -1. Read and write open the node
    // non-blocking and close-on-exec through calls_.open.
    if (access == HidAccess::Query) {
        struct stat st {};
        if (::stat(devnode.c_str(), &st) != 0) {
            fillErrno(error, errno);
            return nullptr;
        }
    } else {
        const int flags = (access == HidAccess::Write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
        fd = calls_.open(devnode, flags);
        if (fd < 0) {
            fillErrno(error, errno);
            return nullptr;
        }
    }
    return std::make_unique<HidrawDevice>(fd, std::move(info), calls_);
}

void HidrawBus::setListener(Listener listener) {
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
    // The monitor starts only with a non-empty listener and only when no thread is running.
    // Clearing the listener leaves a running monitor, which then reports nothing.
    if (listener_ && !monitor_.joinable()) startMonitor();
}

void HidrawBus::startMonitor() {
    // An injected source is used even when udev is off. Otherwise the udev monitor is made only
    // when useUdev is set.
    if (!events_ && useUdev_) events_ = makeUdevEventSource();
    if (!events_) return;  // nothing to watch: no notifications
    if (stopFd_ < 0) stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without the eventfd the thread is not started, since nothing could wake it to stop.
    if (stopFd_ < 0) return;
    // Remember what is present now, so that its removal can be reported.
    interfaces();
    monitor_ = std::jthread([this](std::stop_token stop) { monitorLoop(stop); });
}

void HidrawBus::monitorLoop(std::stop_token stop) {
    // The callback runs on the thread that requests stop, or at once if stop was already
    // requested. It pokes the eventfd so the untimed poll below returns.
    std::stop_callback wake(stop, [this] { poke(stopFd_); });
    while (!stop.stop_requested()) {
        pollfd fds[2] = {{events_->fd(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
        // With no timeout, only events, the eventfd or an error wake the poll. EINTR retries, and
        // any other error ends the thread.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any activity on the eventfd ends the loop before pending events are handled.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) != 0) {
            for (const HidrawEvent& event : events_->receive()) {
                // Stop is checked between events, so a batch is abandoned once shutdown is
                // requested.
                if (stop.stop_requested()) return;
                dispatch(event);
            }
        } else if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return;  // the event source is broken: notifications end
        }
    }
}

void HidrawBus::dispatch(const HidrawEvent& event) {
    std::vector<std::string> paths;
    if (event.change == HidChange::Arrival) {
        const auto node = readNode(event.node);
        if (!node) return;  // already gone again
        remember(*node);
        paths = hidrawInterfacePaths(*node);
    } else {
        std::lock_guard lock(nodesMutex_);
        const auto it = nodes_.find(event.node);
        if (it == nodes_.end()) return;  // never seen: no paths to report
        paths = hidrawInterfacePaths(it->second);
        // The entry is erased under the same lock as the lookup, so a repeated removal of the same
        // name reports nothing.
        nodes_.erase(it);
    }
    // Called without the node lock. listenerMutex_ is recursive, so the listener may call
    // setListener from inside the callback without a deadlock.
    notify(event.change, paths);
}

void HidrawBus::notify(HidChange change, const std::vector<std::string>& paths) {
    std::lock_guard lock(listenerMutex_);
    for (const std::string& path : paths) {
        if (listener_) listener_(change, path);
    }
}

}  // namespace kor
