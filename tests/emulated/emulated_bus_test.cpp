/*
 * Exercises EmulatedHidBus, the in-process HID bus that hosts a VirtualQ5 among other devices. The
 * enumerate and q5Index helpers walk interfaces() with query handles and locate the mouse's two
 * vendor collections by ids, usage page and usage. The tests then check how EmulatedBusOptions
 * shapes the layout, injected open failures, the access and length rules for feature reports, and
 * input reports reaching every read handle. They also check that blocked reads end on a stop
 * request or an unplug, and that plug and unplug reach the listener. Reads run in a jthread, and
 * waitForBlockedReads makes the main thread wait until that read is blocked before it acts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"

namespace kor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the enumeration shows of one interface, read through a query handle.
struct Seen {
    // Position in bus.interfaces(), not in the enumerate result, so it stays valid as an index
    // into interfaces() even when a path fails to open.
    std::size_t index;
    HidAttributes attributes;
    HidCaps caps;
};

// Paths that cannot be opened for query are skipped. value() on attributes or capabilities throws
// if a query handle has none, which makes the calling test fail.
std::vector<Seen> enumerate(EmulatedHidBus& bus) {
    std::vector<Seen> out;
    const auto paths = bus.interfaces();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto handle = bus.open(paths[i], HidAccess::Query);
        if (!handle) continue;
        out.push_back({i, handle->attributes().value(), handle->capabilities().value()});
    }
    return out;
}

// Index of the Q5's collection on `page`, if enumerated.
std::optional<std::size_t> q5Index(EmulatedHidBus& bus, std::uint16_t page) {
    // The first collection with the mouse's vendor and product ids on this usage page with usage 1
    // wins; a collection from another vendor on the same page is never taken.
    for (const auto& s : enumerate(bus)) {
        if (s.attributes.vendorId == 0x18F8 && s.attributes.productId == 0x1286 &&
            s.caps.usagePage == page && s.caps.usage == 1) {
            return s.index;
        }
    }
    return std::nullopt;
}

struct Recorder {
    std::mutex mutex;
    std::vector<std::pair<HidChange, std::string>> changes;
    // The lambda captures this, so the Recorder must outlive every call the bus makes to it. The
    // mutex guards the vector against concurrent calls.
    HidBus::Listener listener() {
        return [this](HidChange c, const std::string& p) {
            std::lock_guard lock(mutex);
            changes.emplace_back(c, p);
        };
    }
};

TEST(EmulatedBus, DefaultDeskHasOtherDevicesAndBothQ5VendorCollections) {
    VirtualClock clock;
    EmulatedHidBus bus(clock);
    const auto seen = enumerate(bus);
    // Every interface must open for query, so seen[i] matches interfaces()[i] for the indexing
    // below.
    ASSERT_EQ(seen.size(), bus.interfaces().size());
    EXPECT_GE(std::count_if(seen.begin(), seen.end(),
                            [](const Seen& s) { return s.attributes.vendorId != 0x18F8; }),
              3);
    const auto input = q5Index(bus, 0xFF00);
    const auto feature = q5Index(bus, 0xFF01);
    ASSERT_TRUE(input && feature);
    // By default the input collection is enumerated before the feature collection.
    EXPECT_LT(*input, *feature);
    EXPECT_EQ(seen[*input].caps.inputReportLength, 8);
    EXPECT_EQ(seen[*feature].caps.featureReportLength, 8);
    EXPECT_EQ(bus.interfaces()[*input], bus.q5InputPath());
    EXPECT_EQ(bus.interfaces()[*feature], bus.q5FeaturePath());
    // A decoy: another vendor's collection on the Q5's input page.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const Seen& s) {
        return s.attributes.vendorId != 0x18F8 && s.caps.usagePage == 0xFF00;
    }));
}

struct LayoutCase {
    const char* name;
    EmulatedBusOptions options;
    std::function<void(EmulatedHidBus&)> check;
};

// Each LayoutCase builds a bus from its options and runs its own check against it; the case name
// becomes the test name.
class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, FollowsTheOptions) {
    VirtualClock clock;
    EmulatedHidBus bus(clock, GetParam().options);
    GetParam().check(bus);
}

INSTANTIATE_TEST_SUITE_P(
    EmulatedBus, Layout,
    ::testing::Values(
        LayoutCase{"Q5First",
                   {.q5Position = 0},
                   [](EmulatedHidBus& bus) {
                       EXPECT_EQ(enumerate(bus).front().attributes.vendorId, 0x18F8);
                   }},
        LayoutCase{"Q5LastBehindFillers",
                   {.q5Position = EmulatedHidBus::LAST, .fillerDevices = 100},
                   [](EmulatedHidBus& bus) {
                       // With 100 fillers and LAST, the input collection comes after all of them
                       // (index above 99), and the feature collection is the very last interface,
                       // so its index plus one equals the count.
                       EXPECT_GT(q5Index(bus, 0xFF00).value(), 99u);
                       EXPECT_EQ(q5Index(bus, 0xFF01).value() + 1, bus.interfaces().size());
                   }},
        LayoutCase{"InputOnly",
                   {.q5Collections = Q5Collections::InputOnly},
                   [](EmulatedHidBus& bus) {
                       EXPECT_TRUE(q5Index(bus, 0xFF00));
                       EXPECT_FALSE(q5Index(bus, 0xFF01));
                       // When the mouse has no feature collection, its feature path is the empty
                       // string.
                       EXPECT_EQ(bus.q5FeaturePath(), "");
                   }},
        LayoutCase{"FeatureOnly",
                   {.q5Collections = Q5Collections::FeatureOnly},
                   [](EmulatedHidBus& bus) {
                       EXPECT_FALSE(q5Index(bus, 0xFF00));
                       EXPECT_TRUE(q5Index(bus, 0xFF01));
                   }},
        LayoutCase{"FeatureCollectionFirst",
                   {.q5FeatureCollectionFirst = true},
                   [](EmulatedHidBus& bus) {
                       EXPECT_LT(q5Index(bus, 0xFF01).value(), q5Index(bus, 0xFF00).value());
                   }},
        LayoutCase{"ReportLengths",
                   {.q5InputReportLength = 65, .q5FeatureReportLength = 33},
                   [](EmulatedHidBus& bus) {
                       const auto seen = enumerate(bus);
                       EXPECT_EQ(seen[q5Index(bus, 0xFF00).value()].caps.inputReportLength, 65);
                       EXPECT_EQ(seen[q5Index(bus, 0xFF01).value()].caps.featureReportLength, 33);
                   }},
        LayoutCase{"Q5Absent",
                   {.q5Plugged = false},
                   [](EmulatedHidBus& bus) {
                       EXPECT_FALSE(q5Index(bus, 0xFF00));
                       // The VirtualQ5 object still exists when it is not plugged in; it just
                       // reports that it is unpowered.
                       EXPECT_FALSE(bus.q5().powered());
                   }}),
    [](const auto& p) { return std::string(p.param.name); });

struct BusFixture : ::testing::Test {
    VirtualClock clock;
    // The clock is declared first, so it is already constructed when the bus is built from it.
    EmulatedHidBus bus{clock};
    // Button 5 defaults to a DPI function: its press sends an input report.
    static constexpr std::size_t DPI_BUTTON = 5;
};

TEST_F(BusFixture, OpenFailuresAreInjectedPerPathAndAccess) {
    const std::string path = bus.q5InputPath();
    // The failure is tied to this path and to Read access only, which is why the Query open below
    // still succeeds.
    bus.failOpen(path, {"Permission denied", true}, HidAccess::Read);
    HidOpenError error;
    EXPECT_EQ(bus.open(path, HidAccess::Read, &error), nullptr);
    EXPECT_TRUE(error.permissionDenied);
    EXPECT_EQ(error.reason, "Permission denied");
    EXPECT_NE(bus.open(path, HidAccess::Query), nullptr);

    error = {};
    // An unknown path also fails, with a reason but without the permission flag.
    EXPECT_EQ(bus.open("/emu/hid/none", HidAccess::Query, &error), nullptr);
    EXPECT_FALSE(error.permissionDenied);
    EXPECT_FALSE(error.reason.empty());

    bus.clearOpenFailures();
    std::string shouted = path;
    // The char goes through unsigned char first, since std::toupper is undefined for negative
    // values other than EOF.
    for (char& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_NE(bus.open(shouted, HidAccess::Read), nullptr);  // paths ignore case
}

// Four ways to refuse a feature report: a query-only handle, a collection without a feature
// report, 9 bytes against a declared length of 8, and an empty report. None of them reaches the
// mouse, so its log holds only the one accepted report.
TEST_F(BusFixture, FeatureReportsNeedWriteAccessAndFitTheDeclaredLength) {
    const std::string path = bus.q5FeaturePath();
    auto query = bus.open(path, HidAccess::Query);
    auto writer = bus.open(path, HidAccess::Write);
    auto inputWriter = bus.open(bus.q5InputPath(), HidAccess::Write);
    const Bytes report = {7, 0x11, 1, 0, 0, 0, 0, 0};
    EXPECT_FALSE(query->setFeature(report));
    EXPECT_FALSE(inputWriter->setFeature(report));  // declares no feature report
    EXPECT_FALSE(writer->setFeature(Bytes(9, 7)));
    EXPECT_FALSE(writer->setFeature({}));
    EXPECT_TRUE(writer->setFeature(report));
    ASSERT_EQ(bus.q5().featureLog().size(), 1u);
    EXPECT_EQ(bus.q5().featureLog()[0].bytes, report);
    // The accepted report is command 0x11 with argument 1, which the mouse applies as wheel mode
    // 1.
    EXPECT_EQ(bus.q5().state().wheelMode, 1);
}

TEST_F(BusFixture, EveryReadHandleGetsEachInputReportCutToItsBuffer) {
    auto whole = bus.open(bus.q5InputPath(), HidAccess::Read);
    auto cut = bus.open(bus.q5InputPath(), HidAccess::Read);
    std::optional<std::size_t> got;
    std::array<std::uint8_t, 8> buffer{};
    // whole is read in a thread; cut is read only after the press, which shows that every open
    // read handle queues its own copy.
    std::jthread reader([&](std::stop_token stop) { got = whole->read(buffer, stop); });
    // The press comes only once the thread's read is blocked, so what is tested is a blocked read
    // being woken by a new report.
    bus.waitForBlockedReads(1);
    bus.q5().press(DPI_BUTTON);
    reader.join();
    ASSERT_EQ(got, 8u);
    const std::array<std::uint8_t, 8> expected = {6, 0xF6, 0, 0, 0, 0, 0, 0};  // down from 0: 0
    EXPECT_EQ(buffer, expected);

    std::array<std::uint8_t, 2> small{};
    // With a 2-byte buffer the read returns 2 and keeps the first bytes, report id 6 and 0xF6. The
    // empty stop token is enough because the report is already queued for this handle.
    EXPECT_EQ(cut->read(small, {}), 2u);
    EXPECT_EQ(small[1], 0xF6);
}

TEST_F(BusFixture, BlockedReadEndsWhenStopIsRequested) {
    auto reader = bus.open(bus.q5InputPath(), HidAccess::Read);
    // Starting at 99 shows that nullopt was actually returned by read rather than left unassigned.
    std::optional<std::size_t> got = 99;
    std::jthread thread([&](std::stop_token stop) {
        std::array<std::uint8_t, 8> buffer{};
        got = reader->read(buffer, stop);
    });
    bus.waitForBlockedReads(1);
    thread.request_stop();
    thread.join();
    EXPECT_EQ(got, std::nullopt);
    // The ended read no longer counts as blocked.
    EXPECT_EQ(bus.blockedReads(), 0u);
}

TEST_F(BusFixture, ReadsFailAtOnceOnHandlesThatCannotRead) {
    std::array<std::uint8_t, 8> buffer{};
    // A write handle cannot read, and neither can a read handle on the feature collection. Both
    // return nullopt at once, so the empty stop token never has to end a wait.
    EXPECT_EQ(bus.open(bus.q5InputPath(), HidAccess::Write)->read(buffer, {}), std::nullopt);
    EXPECT_EQ(bus.open(bus.q5FeaturePath(), HidAccess::Read)->read(buffer, {}), std::nullopt);
}

TEST_F(BusFixture, UnplugWakesReadersNotifiesAndLeavesOldHandlesDead) {
    Recorder recorder;
    bus.setListener(recorder.listener());
    const auto q5Paths = bus.paths(bus.q5Device());
    auto reader = bus.open(bus.q5InputPath(), HidAccess::Read);
    auto writer = bus.open(bus.q5FeaturePath(), HidAccess::Write);
    // Setting wheel mode 1 before the unplug makes the reset to power-on state visible after the
    // plug.
    ASSERT_TRUE(writer->setFeature(Bytes{7, 0x11, 1, 0, 0, 0, 0, 0}));

    std::optional<std::size_t> got = 99;
    std::jthread thread([&](std::stop_token stop) {
        std::array<std::uint8_t, 8> buffer{};
        got = reader->read(buffer, stop);
    });
    bus.waitForBlockedReads(1);
    bus.unplug(bus.q5Device());
    thread.join();
    EXPECT_EQ(got, std::nullopt);

    // The listener gets one Removal per mouse path, in the order paths() gives them.
    EXPECT_EQ(recorder.changes.size(), q5Paths.size());
    for (std::size_t i = 0; i < q5Paths.size(); ++i) {
        EXPECT_EQ(recorder.changes[i], std::make_pair(HidChange::Removal, q5Paths[i]));
    }
    const auto present = bus.interfaces();
    EXPECT_EQ(std::find(present.begin(), present.end(), q5Paths[0]), present.end());
    EXPECT_EQ(bus.open(bus.q5InputPath(), HidAccess::Query), nullptr);

    recorder.changes.clear();
    bus.plug(bus.q5Device());
    ASSERT_EQ(recorder.changes.size(), q5Paths.size());
    EXPECT_EQ(recorder.changes[0], std::make_pair(HidChange::Arrival, q5Paths[0]));
    // A handle opened before the unplug stays dead after the plug: it cannot write and has no
    // attributes. Only a new open reaches the plugged-in mouse.
    EXPECT_FALSE(writer->setFeature(Bytes{7, 0x11, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(writer->attributes(), std::nullopt);
    EXPECT_EQ(bus.q5().state().wheelMode, 0);  // power-on state
    EXPECT_NE(bus.open(bus.q5InputPath(), HidAccess::Read), nullptr);
}

TEST_F(BusFixture, UnplugOfAnotherDeviceLeavesTheQ5Alone) {
    Recorder recorder;
    bus.setListener(recorder.listener());
    auto writer = bus.open(bus.q5FeaturePath(), HidAccess::Write);
    // Device id 0 is taken to be the keyboard of the default desk; the writer still working
    // afterwards shows it is not the mouse.
    const EmulatedHidBus::DeviceId keyboard = 0;
    bus.unplug(keyboard);
    bus.unplug(keyboard);  // twice: no second notification
    EXPECT_EQ(recorder.changes.size(), bus.paths(keyboard).size());
    EXPECT_TRUE(writer->setFeature(Bytes{7, 0x11, 1, 0, 0, 0, 0, 0}));

    // With an empty listener the plug goes unnotified, so the count stays at the one from the
    // first unplug.
    bus.setListener({});
    bus.plug(keyboard);
    EXPECT_EQ(recorder.changes.size(), bus.paths(keyboard).size());
}

}  // namespace
}  // namespace kor
