/*
 * Tests the Linux hidraw bus against a fake sysfs tree and fake system calls, so no real device is
 * touched. Each hidraw node is split into one interface per top-level collection, addressed as the
 * device node plus "#" and the collection number. FakeCalls records every open and setFeature
 * request and answers with values the test sets. FakeNode stands in for an opened node, and
 * FakeEvents with Recorder drive and observe hot-plug notifications across the bus's own thread. A
 * test fills the tree and sets FakeCalls fields before makeBus; the fixture must outlive the bus
 * because the bus's callbacks point into it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "linux/FakeSysfs.h"
#include "platform/linux/HidrawBus.h"

namespace kor {
namespace {

using test::Bytes;
using test::FakeSysfs;
using test::hidCollection;
using test::MOUSE_HID_ID;

// The other end of a hidraw node: a packet socket keeps report boundaries as hidraw does.
class FakeNode {
  public:
    // If socketpair fails, both ends stay -1, and the first send then fails its write assertion.
    FakeNode() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0) {
            deviceEnd_ = fds[0];
            hostEnd_ = fds[1];
        }
    }
    // The host end is closed here only if the bus never took it; once takeHostEnd has run, closing
    // it is left to the bus.
    ~FakeNode() {
        closeDevice();
        if (hostEnd_ >= 0) ::close(hostEnd_);
    }
    FakeNode(const FakeNode&) = delete;
    FakeNode& operator=(const FakeNode&) = delete;

    // Hands the host end to the bus (once).
    int takeHostEnd() { return std::exchange(hostEnd_, -1); }
    // A SOCK_SEQPACKET write arrives as one whole packet, so each call is read back as exactly one
    // report. ASSERT_EQ in a void function returns from send only, but it still marks the test as
    // failed.
    void send(const Bytes& report) {
        ASSERT_EQ(::write(deviceEnd_, report.data(), report.size()),
                  static_cast<ssize_t>(report.size()));
    }
    // Closing the device end makes reads on the host end see end-of-file. Resetting the end to -1
    // makes a second call, or the destructor, a no-op.
    void closeDevice() {
        if (deviceEnd_ >= 0) ::close(deviceEnd_);
        deviceEnd_ = -1;
    }

  private:
    int deviceEnd_ = -1;
    int hostEnd_ = -1;
};

struct OpenCall {
    std::string path;
    int flags;
};

// System calls that record what the bus asks for and answer as the test says.
struct FakeCalls {
    std::vector<OpenCall> opens;
    int openErrno = 0;         // non-zero: open fails with it
    FakeNode* node = nullptr;  // open returns its host end; otherwise a descriptor of /dev/null
    // Holds a copy of every report passed to setFeature, in call order, including calls answered
    // with failure.
    std::vector<Bytes> features;
    // Returned by every setFeature call; a test sets -1 to make later calls fail.
    int featureResult = 0;

    // The lambdas capture this, not the field values, so changes made after makeBus still apply;
    // SetFeatureSendsTheReportAsGiven sets featureResult to -1 after the device is open.
    HidrawSystemCalls calls() {
        HidrawSystemCalls c;
        c.open = [this](const std::string& path, int flags) {
            opens.push_back({path, flags});
            if (openErrno != 0) {
                errno = openErrno;
                return -1;
            }
            // takeHostEnd gives the descriptor away, so a test with a node opens it only once.
            if (node) return node->takeHostEnd();
            // A real descriptor lets the bus use and close it as usual; reading /dev/null returns
            // end-of-file at once.
            return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        };
        // The descriptor argument is ignored; the report is copied before returning, so later
        // changes by the bus do not show up in features.
        c.setFeature = [this](int, std::span<std::uint8_t> report) {
            features.emplace_back(report.begin(), report.end());
            return featureResult;
        };
        return c;
    }
};

class HidrawBusTest : public ::testing::Test {
  protected:
    // fakeBusOptions points the bus at the fake tree; events stays null for tests that need no
    // hot-plug source.
    std::unique_ptr<HidrawBus> makeBus(std::unique_ptr<HidrawEventSource> events = nullptr) {
        HidrawBusOptions options = test::fakeBusOptions(tree);
        options.events = std::move(events);
        options.calls = calls.calls();
        return std::make_unique<HidrawBus>(std::move(options));
    }
    void addMouse(const std::string& name) {
        tree.add({name, MOUSE_HID_ID, test::gamingMouseDescriptor(), std::nullopt, true});
    }
    // For example, path("hidraw3", 2) gives the devnode of hidraw3 followed by "#2".
    std::string path(const std::string& name, int collection) const {
        return tree.devnode(name) + "#" + std::to_string(collection);
    }

    FakeSysfs tree;
    FakeCalls calls;
};

// Nodes sort by their number, not as text: hidraw0, hidraw2, hidraw10, whereas text order would
// put hidraw10 before hidraw2. Within a node, interfaces follow collection order: five for the
// mouse, one for hidraw2, two for the keyboard.
TEST_F(HidrawBusTest, InterfacesInNaturalNodeOrderOnePerCollection) {
    const Bytes keyboard =
        test::concat({hidCollection(0x01, 0x06, 1, 8, 0), hidCollection(0x0C, 0x01, 2, 2, 0)});
    tree.add({"hidraw10", "0003:0000046D:0000C31C", keyboard, std::nullopt, true});
    tree.add({"hidraw2", "0003:0000046D:0000C077", hidCollection(0x01, 0x02, 0, 3, 0), std::nullopt,
              true});
    addMouse("hidraw0");
    const std::vector<std::string> expected = {
        path("hidraw0", 0), path("hidraw0", 1), path("hidraw0", 2),  path("hidraw0", 3),
        path("hidraw0", 4), path("hidraw2", 0), path("hidraw10", 0), path("hidraw10", 1)};
    EXPECT_EQ(makeBus()->interfaces(), expected);
}

TEST_F(HidrawBusTest, EmptyOrMissingTreeHasNoInterfaces) {
    // The fixture's tree starts empty. The second bus is built straight from a sysfs folder that
    // does not exist and must still list nothing.
    EXPECT_TRUE(makeBus()->interfaces().empty());
    HidrawBus nowhere(tree.sysfs() / "missing", tree.dev());
    EXPECT_TRUE(nowhere.interfaces().empty());
}

TEST_F(HidrawBusTest, CapabilitiesPerCollection) {
    addMouse("hidraw3");
    auto bus = makeBus();
    // Entry i is what collection i of gamingMouseDescriptor reports: usage page, usage, input
    // length, feature length. Only the last collection has a feature report.
    const HidCaps expected[] = {
        {0x01, 0x02, 7, 0},   {0x01, 0x06, 9, 0},   {0x0C, 0x01, 3, 0},
        {0xFF00, 0x01, 8, 0}, {0xFF01, 0x01, 0, 8},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto device = bus->open(path("hidraw3", i), HidAccess::Query);
        ASSERT_TRUE(device);
        const auto caps = device->capabilities();
        ASSERT_TRUE(caps);
        EXPECT_EQ(caps->usagePage, expected[i].usagePage);
        EXPECT_EQ(caps->usage, expected[i].usage);
        EXPECT_EQ(caps->inputReportLength, expected[i].inputReportLength);
        EXPECT_EQ(caps->featureReportLength, expected[i].featureReportLength);
    }
    // Capabilities come from the descriptor in the tree, so Query access opens no descriptor at
    // all.
    EXPECT_TRUE(calls.opens.empty()) << "a query needs no file descriptor";
}

TEST_F(HidrawBusTest, IdentityFromHidIdOrTheUsbDevice) {
    struct Case {
        const char* name;
        std::string hidId;
        std::optional<std::pair<std::string, std::string>> usbIds;
        std::optional<HidAttributes> expected;
    };
    using Ids = std::pair<std::string, std::string>;
    // The hid id wins when both are present, so the usb ids "dead" and "beef" are ignored. A
    // malformed hid id falls back to the usb ids. A hid id with too wide a vendor, or bad usb ids
    // with no hid id, leaves no attributes.
    const Case cases[] = {
        {"hid id", MOUSE_HID_ID, Ids{"dead", "beef"}, HidAttributes{0x18F8, 0x1286}},
        {"usb device without hid id", "", Ids{"18f8", "1286"}, HidAttributes{0x18F8, 0x1286}},
        {"malformed hid id", "0003:XYZ:1286", Ids{"046d", "c077"}, HidAttributes{0x046D, 0xC077}},
        {"vendor too wide", "0003:00118F8:00001286", std::nullopt, std::nullopt},
        {"malformed usb ids", "", Ids{"18f8x", "1286"}, std::nullopt},
        {"nothing known", "", std::nullopt, std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nodes pile up in the tree across cases, so each one gets a new name; each new bus also
        // sees the nodes of earlier cases.
        const std::string name = "hidraw" + std::to_string(n++);
        tree.add({name, c.hidId, hidCollection(0x01, 0x02, 0, 3, 0), c.usbIds, true});
        auto device = makeBus()->open(path(name, 0), HidAccess::Query);
        ASSERT_TRUE(device);
        const auto attributes = device->attributes();
        ASSERT_EQ(attributes.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(attributes->vendorId, c.expected->vendorId);
            EXPECT_EQ(attributes->productId, c.expected->productId);
        }
    }
}

// A missing descriptor and an empty one both give a single interface #0 with no capabilities.
// Attributes still come from the hid id.
TEST_F(HidrawBusTest, NodeWithoutDescriptorIsOneInterfaceWithoutCaps) {
    tree.add({"hidraw1", MOUSE_HID_ID, std::nullopt, std::nullopt, true});
    tree.add({"hidraw2", MOUSE_HID_ID, Bytes{}, std::nullopt, true});
    auto bus = makeBus();
    EXPECT_EQ(bus->interfaces(),
              (std::vector<std::string>{path("hidraw1", 0), path("hidraw2", 0)}));
    for (const char* name : {"hidraw1", "hidraw2"}) {
        auto device = bus->open(path(name, 0), HidAccess::Query);
        ASSERT_TRUE(device) << name;
        EXPECT_FALSE(device->capabilities()) << name;
        EXPECT_TRUE(device->attributes()) << name;
    }
}

TEST_F(HidrawBusTest, OpenFailuresSayWhy) {
    addMouse("hidraw3");
    tree.add({"hidraw4", MOUSE_HID_ID, test::gamingMouseDescriptor(), std::nullopt, false});
    struct Case {
        const char* name;
        std::string path;
        HidAccess access;
        int openErrno;
        std::string reason;
        bool permissionDenied;
    };
    // The reason text for errno cases is the system message for that errno. permissionDenied is
    // expected only for EACCES and EPERM, not EBUSY. The mouse has collections 0 to 4, so 5 is
    // past the end. hidraw4 was added with its device-file flag set to false.
    const Case cases[] = {
        {"node without device file", path("hidraw4", 0), HidAccess::Query, 0,
         "No such file or directory", false},
        {"unknown node", path("hidraw9", 0), HidAccess::Query, 0, "No such device", false},
        {"path outside the device folder", "/tmp/hidraw3#0", HidAccess::Query, 0, "No such device",
         false},
        {"collection beyond the last", path("hidraw3", 5), HidAccess::Query, 0,
         "the device has no collection 5", false},
        {"not a collection number", tree.devnode("hidraw3") + "#x", HidAccess::Query, 0,
         "not a hidraw interface path", false},
        {"empty path", "", HidAccess::Read, 0, "not a hidraw interface path", false},
        {"no read access", path("hidraw3", 3), HidAccess::Read, EACCES, "Permission denied", true},
        {"no write access", path("hidraw3", 4), HidAccess::Write, EPERM, "Operation not permitted",
         true},
        {"device busy", path("hidraw3", 4), HidAccess::Write, EBUSY, "Device or resource busy",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before each makeBus. Cases with 0 must fail before open is ever called, because a
        // zero openErrno would let open succeed.
        calls.openErrno = c.openErrno;
        HidOpenError error;
        EXPECT_FALSE(makeBus()->open(c.path, c.access, &error));
        EXPECT_EQ(error.reason, c.reason);
        EXPECT_EQ(error.permissionDenied, c.permissionDenied);
    }
}

TEST_F(HidrawBusTest, ReadAndWriteOpenTheDeviceNode) {
    addMouse("hidraw3");
    auto bus = makeBus();
    ASSERT_TRUE(bus->open(path("hidraw3", 3), HidAccess::Read));
    ASSERT_TRUE(bus->open(path("hidraw3", 4), HidAccess::Write));
    // One open per Read or Write device: read-only for Read, read-write for Write. Both are on the
    // bare device node, without the "#n" suffix.
    ASSERT_EQ(calls.opens.size(), 2u);
    EXPECT_EQ(calls.opens[0].path, tree.devnode("hidraw3"));
    EXPECT_EQ(calls.opens[0].flags & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(calls.opens[1].path, tree.devnode("hidraw3"));
    EXPECT_EQ(calls.opens[1].flags & O_ACCMODE, O_RDWR);
}

TEST_F(HidrawBusTest, VanishedNodeCannotBeOpened) {
    addMouse("hidraw3");
    auto bus = makeBus();
    // Listing first makes sure the bus knew the node before it vanished. After removal, open must
    // fail without reaching the open call.
    ASSERT_EQ(bus->interfaces().size(), 5u);
    tree.remove("hidraw3");
    HidOpenError error;
    EXPECT_FALSE(bus->open(path("hidraw3", 3), HidAccess::Read, &error));
    EXPECT_FALSE(error.reason.empty());
    EXPECT_TRUE(calls.opens.empty());
}

TEST_F(HidrawBusTest, SetFeatureSendsTheReportAsGiven) {
    addMouse("hidraw3");
    auto bus = makeBus();
    auto writer = bus->open(path("hidraw3", 4), HidAccess::Write);
    ASSERT_TRUE(writer);
    // A 300-byte report marked at its first, second and last byte, so the bytes sent can be
    // checked unchanged, report id byte included.
    Bytes report(300, 0);
    report[0] = 7;
    report[1] = 0x20;
    report[299] = 0xAA;
    EXPECT_TRUE(writer->setFeature(report));
    ASSERT_EQ(calls.features.size(), 1u);
    EXPECT_EQ(calls.features[0], report);

    // The failing call still reaches setFeature and is recorded, which brings the count to 2.
    // Empty reports and those over HIDRAW_MAX_FEATURE_BYTES are refused before the call.
    calls.featureResult = -1;
    EXPECT_FALSE(writer->setFeature(report));
    EXPECT_FALSE(writer->setFeature({}));
    EXPECT_FALSE(writer->setFeature(Bytes(HIDRAW_MAX_FEATURE_BYTES + 1, 7)));
    EXPECT_EQ(calls.features.size(), 2u) << "empty and oversized reports are not sent";

    // A Query device has no descriptor, so it can neither send a feature report nor read.
    auto query = bus->open(path("hidraw3", 4), HidAccess::Query);
    ASSERT_TRUE(query);
    EXPECT_FALSE(query->setFeature(report));
    std::uint8_t buffer[8];
    EXPECT_FALSE(query->read(buffer, {}));
}

// Each report in sent is written to the node in order before one read into a buffer of bufferSize
// bytes. expected is exactly what that read stores.
struct ReadCase {
    const char* name;
    Bytes descriptor;
    int collection;
    std::vector<Bytes> sent;
    std::size_t bufferSize;
    Bytes expected;
};

class HidrawReadTest : public HidrawBusTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(HidrawReadTest, ReadsOneReportOfTheCollection) {
    const ReadCase& c = GetParam();
    tree.add({"hidraw5", MOUSE_HID_ID, c.descriptor, std::nullopt, true});
    FakeNode node;
    calls.node = &node;
    auto reader = makeBus()->open(path("hidraw5", c.collection), HidAccess::Read);
    ASSERT_TRUE(reader);
    for (const Bytes& report : c.sent) node.send(report);
    // Filling the buffer with 0xEE shows any byte written past *n, but only the first *n bytes are
    // compared.
    Bytes buffer(c.bufferSize, 0xEE);
    const auto n = reader->read(buffer, {});
    ASSERT_TRUE(n);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(*n)), c.expected);
}

// REPORT_1 carries report id 1 and goes to collection 0 of the gaming mouse; REPORT_6 carries id 6
// and goes to collection 3, as the cases below show.
const Bytes REPORT_1 = {1, 0, 5, 0, 0xFB, 0xFF, 0};
const Bytes REPORT_6 = {6, 0xF3, 0x01, 0, 0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Reports, HidrawReadTest,
    ::testing::Values(
        ReadCase{"other collections' reports are skipped",
                 test::gamingMouseDescriptor(),
                 3,
                 {REPORT_1, {3, 0xE9, 0}, REPORT_6},
                 256,
                 REPORT_6},
        ReadCase{"the mouse collection gets its own",
                 test::gamingMouseDescriptor(),
                 0,
                 {REPORT_6, REPORT_1},
                 256,
                 REPORT_1},
        ReadCase{"one collection keeps every id",
                 hidCollection(0xFF00, 1, 6, 7, 0),
                 0,
                 {{9, 1, 2}},
                 256,
                 {9, 1, 2}},
        ReadCase{"no report ids: the id byte 0 comes first",
                 hidCollection(0x01, 2, 0, 3, 0),
                 0,
                 {{1, 0xFE, 0x02}},
                 256,
                 {0, 1, 0xFE, 0x02}},
        ReadCase{
            "cut to the buffer", test::gamingMouseDescriptor(), 3, {REPORT_6}, 3, {6, 0xF3, 0x01}},
        ReadCase{"cut to the buffer without ids",
                 hidCollection(0x01, 2, 0, 3, 0),
                 0,
                 {{1, 2, 3}},
                 2,
                 {0, 1}},
        ReadCase{
            "an empty buffer stores nothing", test::gamingMouseDescriptor(), 3, {REPORT_6}, 0, {}}),
    [](const ::testing::TestParamInfo<ReadCase>& param) {
        // gtest parameter names may hold only letters, digits and underscores, so "cut to the
        // buffer" becomes "cut_to_the_buffer".
        std::string name = param.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST_F(HidrawBusTest, ReadFailsWhenTheDeviceGoes) {
    addMouse("hidraw3");
    FakeNode node;
    calls.node = &node;
    auto reader = makeBus()->open(path("hidraw3", 3), HidAccess::Read);
    ASSERT_TRUE(reader);
    node.send(REPORT_1);  // not ours: skipped, then the node goes away
    // With the device end closed, the host end reads end-of-file, and read must return no value
    // instead of waiting.
    node.closeDevice();
    std::uint8_t buffer[64];
    EXPECT_FALSE(reader->read(buffer, {}));
}

// A token that is already stopped ends read before it waits. A stop requested while another thread
// waits ends only that read.
TEST_F(HidrawBusTest, StopEndsAWaitingReadAndOnlyThatOne) {
    addMouse("hidraw3");
    FakeNode node;
    calls.node = &node;
    auto reader = makeBus()->open(path("hidraw3", 3), HidAccess::Read);
    ASSERT_TRUE(reader);
    std::uint8_t buffer[64];

    std::stop_source early;
    early.request_stop();
    EXPECT_FALSE(reader->read(buffer, early.get_token()));

    std::stop_source stop;
    // Starting at 99 shows that the thread really assigned an empty result.
    std::optional<std::size_t> result = 99;
    std::jthread waiting([&] { result = reader->read(buffer, stop.get_token()); });
    // The stop may come before or after the thread starts waiting; both orders must end the read
    // with no value.
    stop.request_stop();
    waiting.join();
    EXPECT_FALSE(result);

    // The wake-up of the stopped read does not end the next one.
    node.send(REPORT_6);
    std::stop_source fresh;
    const auto n = reader->read(buffer, fresh.get_token());
    ASSERT_TRUE(n);
    // The whole 8-byte REPORT_6 is returned, because the 64-byte buffer is larger than the report.
    EXPECT_EQ(*n, REPORT_6.size());
}

TEST(HidrawNames, ParsingHelpers) {
    // Names compare by number: 2 sorts before 10, and 00010 counts as 10, so 9 comes first. Equal
    // names are not less. A bare "hidraw" sorts before any numbered name.
    EXPECT_TRUE(hidrawNameLess("hidraw2", "hidraw10"));
    EXPECT_FALSE(hidrawNameLess("hidraw10", "hidraw2"));
    EXPECT_TRUE(hidrawNameLess("hidraw0", "hidraw1"));
    EXPECT_TRUE(hidrawNameLess("hidraw9", "hidraw00010"));
    EXPECT_FALSE(hidrawNameLess("hidraw3", "hidraw3"));
    EXPECT_TRUE(hidrawNameLess("hidraw", "hidraw0"));

    struct IdCase {
        const char* text;
        std::optional<std::pair<int, int>> ids;
    };
    // Vendor and product are eight hex digits each, after the bus field. A trailing newline and
    // lowercase digits are accepted. Too few fields, an empty field, a value wider than 16 bits
    // such as 000118F8, or a sign are rejected.
    const IdCase ids[] = {
        {"0003:000018F8:00001286", std::pair{0x18F8, 0x1286}},
        {"0005:0000046d:0000b01a\n", std::pair{0x046D, 0xB01A}},
        {"0003:18F8", std::nullopt},
        {"0003::1286", std::nullopt},
        {"0003:000118F8:00001286", std::nullopt},
        {"0003:0000-1F8:00001286", std::nullopt},
        {"", std::nullopt},
    };
    for (const IdCase& c : ids) {
        SCOPED_TRACE(c.text);
        const auto a = parseHidId(c.text);
        ASSERT_EQ(a.has_value(), c.ids.has_value());
        if (a) {
            EXPECT_EQ(a->vendorId, c.ids->first);
            EXPECT_EQ(a->productId, c.ids->second);
        }
    }

    // No "#" means collection 0. An empty number, an empty path, a negative number or a number too
    // large are all rejected.
    EXPECT_EQ(splitInterfacePath("/dev/hidraw3#1"),
              (std::pair{std::string("/dev/hidraw3"), std::size_t{1}}));
    EXPECT_EQ(splitInterfacePath("/dev/hidraw3"),
              (std::pair{std::string("/dev/hidraw3"), std::size_t{0}}));
    EXPECT_FALSE(splitInterfacePath("/dev/hidraw3#"));
    EXPECT_FALSE(splitInterfacePath("#1"));
    EXPECT_FALSE(splitInterfacePath("/dev/hidraw3#-1"));
    EXPECT_FALSE(splitInterfacePath("/dev/hidraw3#99999999999"));
}

// Hot-plug events the test sends by hand.
class FakeEvents final : public HidrawEventSource {
  public:
    // Nonblocking, so a receive with nothing pushed returns at once instead of blocking the bus.
    FakeEvents() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~FakeEvents() override { ::close(fd_); }
    FakeEvents(const FakeEvents&) = delete;
    FakeEvents& operator=(const FakeEvents&) = delete;

    // The event is queued first, under the lock, and only then is the counter raised; so whenever
    // the descriptor reads as ready, the queue already holds the event.
    void push(HidChange change, const std::string& node) {
        std::lock_guard lock(mutex_);
        queue_.push_back({change, node});
        const std::uint64_t one = 1;
        ASSERT_EQ(::write(fd_, &one, sizeof one), 8);
    }
    int fd() const override { return fd_; }
    // Reading the eventfd returns the summed count and resets it to zero, so several pushes can
    // arrive as one batch, and the whole queue is drained at once.
    std::vector<HidrawEvent> receive() override {
        std::uint64_t count;
        [[maybe_unused]] auto n = ::read(fd_, &count, sizeof count);
        std::lock_guard lock(mutex_);
        std::vector<HidrawEvent> out(queue_.begin(), queue_.end());
        queue_.clear();
        return out;
    }

  private:
    int fd_;
    std::mutex mutex_;
    std::deque<HidrawEvent> queue_;
};

// Collects notifications; a test waits for a number of them.
class Recorder {
  public:
    // The bus may call this from its monitor thread, so each record is taken under the lock and
    // wakes any waiter.
    HidBus::Listener listener() {
        return [this](HidChange change, const std::string& path) {
            std::lock_guard lock(mutex_);
            seen_.emplace_back(change, path);
            changed_.notify_all();
        };
    }
    // Returns a copy, which may hold fewer than n entries if the bound runs out; n of 0 returns at
    // once.
    std::vector<std::pair<HidChange, std::string>> waitFor(std::size_t n) {
        std::unique_lock lock(mutex_);
        // A generous bound so a broken bus fails the test instead of hanging it.
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return seen_.size() >= n; });
        return seen_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<HidChange, std::string>> seen_;
};

// hidraw3 is in the tree before the listener is set, so only its removal is expected, not its
// arrival.
TEST_F(HidrawBusTest, NotifiesEveryInterfaceOfAnAddedOrRemovedNode) {
    addMouse("hidraw3");  // present before notifications start
    auto eventsOwned = std::make_unique<FakeEvents>();
    FakeEvents& events = *eventsOwned;
    auto bus = makeBus(std::move(eventsOwned));
    Recorder recorder;
    bus->setListener(recorder.listener());

    tree.add({"hidraw7", "0003:0000046D:0000C31C",
              test::concat({hidCollection(0x01, 0x06, 1, 8, 0), hidCollection(0x0C, 1, 2, 2, 0)}),
              std::nullopt, true});
    events.push(HidChange::Arrival, "hidraw7");
    tree.remove("hidraw3");  // the descriptor goes with the node: the bus remembers the paths
    events.push(HidChange::Removal, "hidraw3");
    events.push(HidChange::Removal, "hidraw42");  // never seen: nothing to report
    events.push(HidChange::Arrival, "hidraw43");  // already gone again: nothing to report
    // The bus reads a node when its arrival comes in: keep hidraw7 until that was reported.
    ASSERT_GE(recorder.waitFor(2).size(), 2u);
    // Removed only after the wait above, so the bus has already read hidraw7's descriptor; its
    // removal then still names both collections.
    tree.remove("hidraw7");
    events.push(HidChange::Removal, "hidraw7");

    using C = HidChange;
    // Each node change is reported once per collection, in collection order and in event order.
    const std::vector<std::pair<HidChange, std::string>> expected = {
        {C::Arrival, path("hidraw7", 0)}, {C::Arrival, path("hidraw7", 1)},
        {C::Removal, path("hidraw3", 0)}, {C::Removal, path("hidraw3", 1)},
        {C::Removal, path("hidraw3", 2)}, {C::Removal, path("hidraw3", 3)},
        {C::Removal, path("hidraw3", 4)}, {C::Removal, path("hidraw7", 0)},
        {C::Removal, path("hidraw7", 1)},
    };
    EXPECT_EQ(recorder.waitFor(expected.size()), expected);
}

// Twenty rounds of creating, replacing and clearing the listener; every bus is destroyed at the
// end of its round.
TEST_F(HidrawBusTest, DestroyingTheBusStopsTheMonitor) {
    addMouse("hidraw3");
    Recorder recorder;
    for (int round = 0; round < 20; ++round) {
        auto bus = makeBus(std::make_unique<FakeEvents>());
        bus->setListener(recorder.listener());
        bus->setListener({});
        bus->setListener(recorder.listener());
    }  // each destructor must return: the monitor thread waits in poll() until told to stop
    // No event is ever pushed, so nothing is recorded; waitFor(0) returns at once.
    EXPECT_TRUE(recorder.waitFor(0).empty());
}

// Only presence is compared for attributes and descriptor, so the two sources may still differ in
// content.
TEST(HidrawSystem, UdevAndSysfsAgreeOnThisMachine) {
    // Whatever hidraw nodes this machine has (often none), both ways of listing see the same.
    auto udev = makeUdevNodeSource();
    if (!udev) GTEST_SKIP() << "libudev cannot be reached here";
    // The sysfs source reads the real system folders, the same ones udev lists.
    auto sysfs = makeSysfsNodeSource("/sys", "/dev");
    const auto names = udev->names();
    EXPECT_EQ(names, sysfs->names());
    for (const std::string& name : names) {
        const auto a = udev->read(name);
        const auto b = sysfs->read(name);
        ASSERT_EQ(a.has_value(), b.has_value()) << name;
        if (!a) continue;
        EXPECT_EQ(a->devnode, b->devnode) << name;
        EXPECT_EQ(a->attributes.has_value(), b->attributes.has_value()) << name;
        EXPECT_EQ(a->descriptor.has_value(), b->descriptor.has_value()) << name;
    }
}

}  // namespace
}  // namespace kor
