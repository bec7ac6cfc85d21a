/*
 * Queries and asks the desktop's RealtimeKit service over the system bus, through sd-bus, when the
 * build has libsystemd. Each function opens its own short-lived connection, so the functions share
 * no state and can be called from any thread. Failures come back as nullopt or as a positive errno
 * value; builds without libsystemd always report the service as unreachable.
 */
#include "platform/linux/RealtimeKit.h"

#include <cerrno>

#if KOR_HAVE_SYSTEMD
#include <systemd/sd-bus.h>
#endif

namespace kor {

#if KOR_HAVE_SYSTEMD

namespace {

constexpr const char* SERVICE = "org.freedesktop.RealtimeKit1";
constexpr const char* OBJECT = "/org/freedesktop/RealtimeKit1";
constexpr const char* INTERFACE = "org.freedesktop.RealtimeKit1";

// One connection to the system bus, for one exchange.
class SystemBus {
  public:
    SystemBus() {
        if (sd_bus_open_system(&bus_) < 0) {
            bus_ = nullptr;
            return;
        }
        // Bounds every method call on this connection, so an absent or stuck service cannot hold
        // the caller.
        sd_bus_set_method_call_timeout(bus_, REALTIME_KIT_TIMEOUT_USEC);
    }
    ~SystemBus() {
        // Sends anything still queued before closing and releasing the connection.
        if (bus_) sd_bus_flush_close_unref(bus_);
    }
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    sd_bus* get() const { return bus_; }

  private:
    sd_bus* bus_ = nullptr;
};

// Reads one property of a trivial type; false when it could not.
bool readProperty(sd_bus* bus, const char* name, char type, void* value) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int rc =
        sd_bus_get_property_trivial(bus, SERVICE, OBJECT, INTERFACE, name, &error, type, value);
    // The error is freed on every path, whether the call worked or not.
    sd_bus_error_free(&error);
    return rc >= 0;
}

int errnoOf(int rc) {
    // sd-bus reports failure as a negative errno, so -EPERM becomes EPERM and any non-negative
    // result becomes 0.
    return rc >= 0 ? 0 : -rc;
}

}  // namespace

std::optional<RealtimeKitLimits> realtimeKitLimits() {
    SystemBus bus;
    if (!bus.get()) return std::nullopt;
    std::int32_t maxPriority = 0;
    std::int32_t minNice = 0;
    std::int64_t rtTimeMax = 0;
    // If any one of the three properties cannot be read, no limits are returned at all.
    if (!readProperty(bus.get(), "MaxRealtimePriority", 'i', &maxPriority) ||
        !readProperty(bus.get(), "MinNiceLevel", 'i', &minNice) ||
        !readProperty(bus.get(), "RTTimeUSecMax", 'x', &rtTimeMax)) {
        return std::nullopt;
    }
    return RealtimeKitLimits{maxPriority, minNice, rtTimeMax};
}

int realtimeKitMakeThreadRealtime(std::int64_t thread, int priority) {
    SystemBus bus;
    if (!bus.get()) return ENOTCONN;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // The signature "tu" sends the thread id as an unsigned 64-bit value and the priority as an
    // unsigned 32-bit value.
    const int rc = sd_bus_call_method(bus.get(), SERVICE, OBJECT, INTERFACE, "MakeThreadRealtime",
                                      &error, nullptr, "tu", static_cast<std::uint64_t>(thread),
                                      static_cast<std::uint32_t>(priority));
    sd_bus_error_free(&error);
    return errnoOf(rc);
}

int realtimeKitMakeThreadHighPriority(std::int64_t thread, int level) {
    SystemBus bus;
    if (!bus.get()) return ENOTCONN;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int rc = sd_bus_call_method(
        bus.get(), SERVICE, OBJECT, INTERFACE, "MakeThreadHighPriority", &error, nullptr, "ti",
        static_cast<std::uint64_t>(thread), static_cast<std::int32_t>(level));
    sd_bus_error_free(&error);
    return errnoOf(rc);
}

#else

// Without libsystemd the service is never reachable, and both requests fail with ENOSYS.
std::optional<RealtimeKitLimits> realtimeKitLimits() {
    return std::nullopt;
}

int realtimeKitMakeThreadRealtime(std::int64_t, int) {
    return ENOSYS;
}

int realtimeKitMakeThreadHighPriority(std::int64_t, int) {
    return ENOSYS;
}

#endif

}  // namespace kor
