// The RealtimeKit client against a stand-in service on a private message bus.
#include <gtest/gtest.h>

#include "platform/linux/RealtimeKit.h"

#if KOR_HAVE_SYSTEMD

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"

// The spawned daemon receives this process's environment through posix_spawnp.
extern char** environ;

namespace kor {
namespace {

// A dbus-daemon of our own, listening in a temporary folder; it ends with the object.
class PrivateBus {
  public:
    // Writes a session-type bus config that listens on a socket in the temporary folder,
    // authenticates by EXTERNAL, and lets any name be owned and any message be sent, so a test
    // process can take the RealtimeKit name. On any failure address_ stays empty, which the tests
    // treat as having no daemon.
    PrivateBus() {
        const std::string config = (folder_ / "bus.conf").string();
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path="
            << (folder_ / "socket").string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n";
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The daemon's standard output goes into the pipe, where --print-address=1 writes the bus
        // address.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not keep the read end open.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Quiet: it complains that it may not raise its file limit.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string configArg = "--config-file=" + config;
        std::vector<char*> argv = {
            const_cast<char*>("dbus-daemon"), const_cast<char*>(configArg.c_str()),
            const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr};
        // A failed spawn leaves pid_ at -1, so the read loop is skipped and the destructor sends
        // no signal.
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        // The parent's write end is closed next. If the daemon dies before printing, read then
        // returns 0 and the loop ends instead of blocking.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The daemon prints its address once it listens.
        char c = 0;
        while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
        ::close(out[0]);
    }
    // SIGTERM stops the daemon and waitpid reaps it, so no child outlives the test.
    ~PrivateBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

  private:
    // Declared first, so the folder exists before the constructor writes into it and is removed
    // only after the destructor has stopped the daemon.
    test::TempFolder folder_{"kor_bus"};
    pid_t pid_ = -1;
    std::string address_;
};

// Points the client's system bus at another address for the life of the object.
class SystemBusAddress {
  public:
    // Remembers any previous value. The optional tells an unset variable from an empty one, so the
    // destructor restores exactly what was there.
    explicit SystemBusAddress(const std::string& address) {
        if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) old_ = old;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }
    ~SystemBusAddress() {
        if (old_) {
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", old_->c_str(), 1);
        } else {
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        }
    }

  private:
    std::optional<std::string> old_;
};

// org.freedesktop.RealtimeKit1 with given limits, remembering every request; it grants them
// when `grants`, else answers as RealtimeKit does when polkit says no.
class StandInKit {
  public:
    // What the service's object serves: its properties, and who answers its methods.
    struct Object {
        std::int32_t maxRealtimePriority = 20;
        std::int32_t minNiceLevel = -15;
        std::int64_t rtTimeUSecMax = 200000;
        // Back pointer through which the static method handlers, which get only the Object as
        // userdata, reach the StandInKit.
        StandInKit* kit = nullptr;
    };

    StandInKit(const std::string& address, Object object, bool grants)
        : object_(object), grants_(grants) {
        // The caller's Object carries no kit pointer, so it is set on the member copy here, before
        // that copy is handed to the bus as userdata.
        object_.kit = this;
        // The destructor writes to this eventfd so that the serving thread's poll wakes up and the
        // thread returns.
        wake_ = ::eventfd(0, EFD_CLOEXEC);
        if (sd_bus_new(&bus_) < 0) return;
        sd_bus_set_address(bus_, address.c_str());
        // Marks the connection as a bus client, so it says hello to the daemon and can then
        // request a name.
        sd_bus_set_bus_client(bus_, 1);
        // If connecting, registering the object or taking the name fails, ready_ stays false and
        // no thread starts.
        if (sd_bus_start(bus_) < 0 ||
            sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/RealtimeKit1",
                                     "org.freedesktop.RealtimeKit1", VTABLE, &object_) < 0 ||
            sd_bus_request_name(bus_, "org.freedesktop.RealtimeKit1", 0) < 0) {
            return;
        }
        ready_ = true;
        // The serving thread starts last, once the name is owned, so clients never reach a
        // half-built service.
        thread_ = std::thread([this] { serve(); });
    }
    ~StandInKit() {
        // Only a running thread is woken and joined. The bus is closed after the join because
        // serve uses it until then.
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
            thread_.join();
        }
        if (bus_) sd_bus_flush_close_unref(bus_);
        ::close(wake_);
    }
    StandInKit(const StandInKit&) = delete;
    StandInKit& operator=(const StandInKit&) = delete;

    bool ready() const { return ready_; }
    // Returns a copy taken under the lock, since the serving thread appends while a test reads.
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    // Handles every queued message until sd_bus_process reports nothing left. It then sleeps in
    // poll, with no timeout, on the connection's own events and on the wake eventfd. An
    // interrupted poll loops again; any other poll error, or any event on the wake fd, ends the
    // thread.
    void serve() {
        for (;;) {
            while (sd_bus_process(bus_, nullptr) > 0) {
            }
            pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                             {wake_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents != 0) return;
        }
    }

    // Records the request before replying, so refused calls are logged too. A refusal is an
    // access-denied error; a grant is an empty method return.
    int answer(sd_bus_message* m, const std::string& request) {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        if (!grants_) {
            return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_ACCESS_DENIED,
                                              "Operation not permitted");
        }
        return sd_bus_reply_method_return(m, "");
    }

    // Signature tu is a 64-bit thread id and an unsigned 32-bit priority. A message that does not
    // match is rejected with -EINVAL and never recorded.
    static int makeRealtime(sd_bus_message* m, void* object, sd_bus_error*) {
        std::uint64_t thread = 0;
        std::uint32_t priority = 0;
        if (sd_bus_message_read(m, "tu", &thread, &priority) < 0) return -EINVAL;
        return static_cast<Object*>(object)->kit->answer(
            m, "realtime " + std::to_string(thread) + " " + std::to_string(priority));
    }
    // Same as makeRealtime, except that the second argument is a signed 32-bit nice level.
    static int makeHighPriority(sd_bus_message* m, void* object, sd_bus_error*) {
        std::uint64_t thread = 0;
        std::int32_t level = 0;
        if (sd_bus_message_read(m, "ti", &thread, &level) < 0) return -EINVAL;
        return static_cast<Object*>(object)->kit->answer(
            m, "high priority " + std::to_string(thread) + " " + std::to_string(level));
    }

    static const sd_bus_vtable VTABLE[];

    Object object_;
    bool grants_;
    int wake_ = -1;
    sd_bus* bus_ = nullptr;
    bool ready_ = false;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// The properties are read straight from the Object at their offsets and are marked constant. Both
// methods may be called by unprivileged clients and reply with no values.
const sd_bus_vtable StandInKit::VTABLE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("MaxRealtimePriority", "i", nullptr, offsetof(Object, maxRealtimePriority),
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MinNiceLevel", "i", nullptr, offsetof(Object, minNiceLevel),
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("RTTimeUSecMax", "x", nullptr, offsetof(Object, rtTimeUSecMax),
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("MakeThreadRealtime", "tu", "", StandInKit::makeRealtime,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("MakeThreadHighPriority", "ti", "", StandInKit::makeHighPriority,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

// Each pass builds a fresh StandInKit and drops it at the end of the pass, which releases the name
// before the next pass takes it.
TEST(RealtimeKit, ReadsTheLimitsAndAsksForTheThread) {
    PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
    SystemBusAddress useIt(bus.address());
    for (const bool grants : {true, false}) {
        SCOPED_TRACE(grants ? "granting" : "refusing");
        // These limits differ from the Object defaults, so reading them back proves they came over
        // the bus.
        StandInKit kit(bus.address(), {7, -11, 50000, nullptr}, grants);
        ASSERT_TRUE(kit.ready());
        const std::optional<RealtimeKitLimits> limits = realtimeKitLimits();
        ASSERT_TRUE(limits);
        EXPECT_EQ(limits->maxRealtimePriority, 7);
        EXPECT_EQ(limits->minNiceLevel, -11);
        EXPECT_EQ(limits->rtTimeUSecMax, 50000);

        // A refusal from the service must reach the caller as EACCES, and a grant as 0.
        const int expected = grants ? 0 : EACCES;
        // A thread id above 2^32 checks that all 64 bits reach the service unchanged.
        EXPECT_EQ(realtimeKitMakeThreadRealtime(123456789012, 7), expected);
        EXPECT_EQ(realtimeKitMakeThreadHighPriority(42, -11), expected);
        // Both requests are logged in each pass, refused or not, because answer records them
        // before deciding.
        EXPECT_EQ(kit.requests(),
                  (std::vector<std::string>{"realtime 123456789012 7", "high priority 42 -11"}));
    }
}

TEST(RealtimeKit, WithoutTheServiceOrTheBusNothingIsReached) {
    PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
    // The first address is a live bus where nobody owns the RealtimeKit name. The second points at
    // a socket that does not exist, so connecting itself fails.
    for (const std::string& address :
         {bus.address(), std::string("unix:path=/nonexistent/kor/socket")}) {
        SCOPED_TRACE(address);
        // Each address is set only for its pass and restored when the pass ends.
        SystemBusAddress useIt(address);
        EXPECT_FALSE(realtimeKitLimits());
        EXPECT_NE(realtimeKitMakeThreadRealtime(1, 1), 0);
        EXPECT_NE(realtimeKitMakeThreadHighPriority(1, -1), 0);
    }
}

}  // namespace
}  // namespace kor

#endif
