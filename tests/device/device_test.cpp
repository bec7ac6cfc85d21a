/*
 * Drives the device layer against an emulated HID bus carrying a virtual Q5 mouse and a virtual
 * clock. FeatureChannel writes feature reports of id 7 whose byte 1 is a command and whose later
 * bytes are its payload; MouseLink finds the mouse's input and feature collections and opens read
 * and write handles on them; InputReader turns input reports into PlaybackFlags; ApplySettings
 * sends a full set of reports, sets desktop pointer and wheel values and saves the config file.
 * Desk wires clock, bus, link and channel together and records every report the channel sends.
 * FindMouse must run before sending, because the channel writes through the link's handles.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/ConfigFile.h"
#include "config/SettingsRules.h"
#include "device/Apply.h"
#include "device/FeatureChannel.h"
#include "device/InputReader.h"
#include "device/MouseLink.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"
#include "platform/linux/PosixFiles.h"
#include "support/TempFolder.h"

namespace kor {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Returns the first n bytes, or all of them if the report is shorter, so a case need list only the
// leading bytes it cares about.
Bytes head(std::span<const std::uint8_t> report, std::size_t n) {
    return Bytes(report.begin(),
                 report.begin() + static_cast<std::ptrdiff_t>(std::min(n, report.size())));
}

// A desk with the virtual mouse, discovery done and every report the channel sends recorded.
struct Desk {
    // Members are built in declaration order, and the bus needs the clock, so clock must stay
    // declared before bus, and bus before link. The observer captures this, so a Desk has to stay
    // where it was constructed.
    explicit Desk(EmulatedBusOptions options = {}) : bus(clock, options), link(bus), channel(link) {
        channel.setObserver(
            [this](std::span<const std::uint8_t> r) { sent.emplace_back(r.begin(), r.end()); });
    }
    VirtualClock clock;
    EmulatedHidBus bus;
    MouseLink link;
    FeatureChannel channel;
    // Every report passed to the observer, in send order.
    std::vector<Bytes> sent;
};

TEST(FeatureChannel, CommandsWriteOnlyTheirBytes) {
    Desk desk;
    ASSERT_TRUE(desk.link.FindMouse());
    // sendKeys fills the shared buffer, and later commands overwrite only their own bytes of it.
    desk.channel.sendKeys({4, 5, 6, 7, 8, 9});
    desk.channel.sendMouseButtons(0xFE);
    // 0x16 writes byte 3 only: byte 2 still holds slot 0, bytes 4 ... 7 slots 2 ... 5.
    EXPECT_EQ(desk.sent.back(), (Bytes{7, 0x16, 4, 0xFE, 6, 7, 8, 9}));
    // The consumer code goes out high byte first, so 0x0192 becomes 0x01 then 0x92, while bytes 4
    // ... 7 keep the keys.
    desk.channel.sendConsumerKey(0x0192);
    EXPECT_EQ(desk.sent.back(), (Bytes{7, 0x17, 0x01, 0x92, 6, 7, 8, 9}));
    // 0x20 clears bytes 2 and 3 and leaves the rest of the buffer as it was.
    desk.channel.sendLeaving();
    EXPECT_EQ(desk.sent.back(), (Bytes{7, 0x20, 0, 0, 6, 7, 8, 9}));
    // The mouse received exactly what was recorded.
    const auto log = desk.bus.q5().featureLog();
    // Four reports in all: keys, buttons, consumer key and leaving. log[1] is the buttons report.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1].bytes, desk.sent[1]);
}

TEST(FeatureChannel, PayloadsOfTheSettingCommands) {
    struct Case {
        const char* what;
        void (*send)(FeatureChannel&);
        Bytes expected;  // first bytes of the report
    };
    // Captureless lambdas convert to the plain function pointer in Case. Fire time goes out high
    // byte first in units of 8 with truncation after clamping: 300 / 8 = 37.5 gives 0x25, and 7
    // gives 0.
    const Case cases[] = {
        {"fire 300",
         [](FeatureChannel& c) { c.sendFireTime(300); },
         {7, 0x12, 0x00, 0x25, 0, 0, 0, 0}},
        {"fire 7", [](FeatureChannel& c) { c.sendFireTime(7); }, {7, 0x12, 0, 0, 0, 0, 0, 0}},
        // A hand-edited FIRE_TIME outside 0 ... 300 goes out as the nearest of them.
        {"fire -999", [](FeatureChannel& c) { c.sendFireTime(-999); }, {7, 0x12, 0, 0, 0, 0, 0, 0}},
        {"fire 100000",
         [](FeatureChannel& c) { c.sendFireTime(100000); },
         {7, 0x12, 0x00, 0x25, 0, 0, 0, 0}},
        {"dpi slot 1",
         [](FeatureChannel& c) { c.sendDpiSlot(1, 2, dpiStepCodeOf(11), 0x0B); },
         {7, 0x09, 0x42, 0xF9, 0x0B}},
        {"led mode 2",
         [](FeatureChannel& c) { c.sendLedMode(ledCodeOf(2)); },
         {7, 0x13, 0x7F, 0x16}},
        {"wheel", [](FeatureChannel& c) { c.sendWheelMode(1); }, {7, 0x11, 1, 0}},
        {"button", [](FeatureChannel& c) { c.sendButtonFunction(8, 11); }, {7, 0x10, 8, 11}},
    };
    for (const Case& c : cases) {
        Desk desk;
        ASSERT_TRUE(desk.link.FindMouse());
        c.send(desk.channel);
        ASSERT_EQ(desk.sent.size(), 1u) << c.what;
        EXPECT_EQ(head(desk.sent[0], c.expected.size()), c.expected) << c.what;
    }
}

TEST(FeatureChannel, InvalidWriteHandleSkipsOnlyButtonAndLeavingReports) {
    EmulatedBusOptions options;
    Desk desk(options);
    // Only the write open of the feature collection fails, so discovery still succeeds but leaves
    // the write handle Invalid.
    desk.bus.failOpen(desk.bus.q5FeaturePath(), {"Permission denied", true}, HidAccess::Write);
    ASSERT_TRUE(desk.link.FindMouse());
    EXPECT_EQ(desk.link.writeHandleState(), HandleState::Invalid);
    desk.channel.sendButtonFunction(1, 1);
    desk.channel.sendLeaving();
    desk.channel.sendWheelMode(0);
    // With an Invalid write handle the button (0x10) and leaving (0x20) reports are dropped, while
    // the wheel report (0x11) still goes out.
    ASSERT_EQ(desk.sent.size(), 1u);
    EXPECT_EQ(desk.sent[0][1], 0x11);
    // The skipped reports still wrote their bytes into the buffer.
    EXPECT_EQ(desk.channel.contents()[1], 0x11);
}

TEST(FeatureChannel, DeclaredLengthAboveTheBufferIsClamped) {
    EmulatedBusOptions options;
    // The bus declares a 1000-byte feature report; the channel sends only REPORT_BUFFER_SIZE
    // bytes.
    options.q5FeatureReportLength = 1000;
    Desk desk(options);
    ASSERT_TRUE(desk.link.FindMouse());
    desk.channel.sendWheelMode(1);
    ASSERT_EQ(desk.sent.size(), 1u);
    EXPECT_EQ(desk.sent[0].size(), REPORT_BUFFER_SIZE);
}

TEST(MouseLink, FindsBothCollectionsInEitherOrder) {
    // Discovery must not depend on whether the feature collection is listed before or after the
    // input collection; both handles open with 8-byte reports either way.
    for (bool featureFirst : {false, true}) {
        EmulatedBusOptions options;
        options.q5FeatureCollectionFirst = featureFirst;
        Desk desk(options);
        EXPECT_TRUE(desk.link.FindMouse());
        EXPECT_EQ(desk.link.readHandleState(), HandleState::Open);
        EXPECT_EQ(desk.link.writeHandleState(), HandleState::Open);
        EXPECT_EQ(desk.link.inputReportLength(), 8);
        EXPECT_EQ(desk.link.featureReportLength(), 8);
    }
}

TEST(MouseLink, DiscoveryLooksAtOneHundredInterfacesOnly) {
    // The desk lists 2 + 1 interfaces before the fillers; the Q5 comes last with its five
    // collections, its feature collection last of all.
    struct Case {
        std::size_t fillers;
        bool found;
        HandleState read;
        HandleState write;
    };
    // Discovery scans only the first hundred interfaces. A feature collection just past that limit
    // leaves the write handle None while the input collection is still opened; a mouse lying
    // wholly past it is not found at all.
    const Case cases[] = {
        {91, true, HandleState::Open, HandleState::Open},   // feature collection at index 99
        {92, true, HandleState::Open, HandleState::None},   // feature collection at index 100
        {96, false, HandleState::None, HandleState::None},  // the whole mouse past index 99
    };
    for (const Case& c : cases) {
        EmulatedBusOptions options;
        options.fillerDevices = c.fillers;
        options.q5Position = EmulatedHidBus::LAST;
        Desk desk(options);
        EXPECT_EQ(desk.link.FindMouse(), c.found) << c.fillers;
        EXPECT_EQ(desk.link.readHandleState(), c.read) << c.fillers;
        EXPECT_EQ(desk.link.writeHandleState(), c.write) << c.fillers;
    }
}

TEST(MouseLink, DiscoveryStopsOnceBothCollectionsWereSeenEvenWhenAnOpenFailed) {
    // With the mouse first, interfaces after it would decide the result if the loop went on.
    struct Case {
        const char* what;
        std::optional<HidAccess> failing;
        HandleState read;
        HandleState write;
    };
    const Case cases[] = {
        {"both open", std::nullopt, HandleState::Open, HandleState::Open},
        {"write open fails", HidAccess::Write, HandleState::Open, HandleState::Invalid},
        {"read open fails", HidAccess::Read, HandleState::Invalid, HandleState::Open},
    };
    for (const Case& c : cases) {
        EmulatedBusOptions options;
        // The mouse is listed first, so the devices after it would change the handle states if
        // discovery kept scanning.
        options.q5Position = 0;
        Desk desk(options);
        if (c.failing) {
            const std::string path =
                *c.failing == HidAccess::Write ? desk.bus.q5FeaturePath() : desk.bus.q5InputPath();
            desk.bus.failOpen(path, {"Permission denied", true}, *c.failing);
        }
        // A failed open leaves its handle Invalid, yet FindMouse still returns true once both
        // collections were seen.
        EXPECT_TRUE(desk.link.FindMouse()) << c.what;
        EXPECT_EQ(desk.link.readHandleState(), c.read) << c.what;
        EXPECT_EQ(desk.link.writeHandleState(), c.write) << c.what;
    }
}

TEST(MouseLink, OneCollectionCountsOnlyWhenItIsEnumeratedLast) {
    for (std::size_t position : {std::size_t{0}, EmulatedHidBus::LAST}) {
        EmulatedBusOptions options;
        // With only the input collection present, the read handle opens either way, but FindMouse
        // succeeds only when the mouse is enumerated last.
        options.q5Collections = Q5Collections::InputOnly;
        options.q5Position = position;
        Desk desk(options);
        EXPECT_EQ(desk.link.FindMouse(), position == EmulatedHidBus::LAST);
        EXPECT_EQ(desk.link.readHandleState(), HandleState::Open);
        EXPECT_EQ(desk.link.writeHandleState(), HandleState::None);
    }
}

TEST(MouseLink, RemovalOfTheMouseEndsTheProgramOtherDevicesDoNothing) {
    Desk desk;
    ASSERT_TRUE(desk.link.FindMouse());
    std::string path = desk.link.mouseInterfacePath();
    // The path is upper-cased to show that the link matches device paths without regard to case.
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(desk.link.onDeviceChange(HidChange::Removal, "/dev/other"),
              DeviceChangeAction::Nothing);
    // An arrival of the mouse's own path while it is still connected changes nothing.
    EXPECT_EQ(desk.link.onDeviceChange(HidChange::Arrival, path), DeviceChangeAction::Nothing);
    EXPECT_EQ(desk.link.onDeviceChange(HidChange::Removal, path), DeviceChangeAction::ExitDriver);
    EXPECT_FALSE(desk.link.mouseConnected());
    // Arrival of the stored interface while disconnected repeats discovery.
    EXPECT_EQ(desk.link.onDeviceChange(HidChange::Arrival, path), DeviceChangeAction::MouseFound);
}

// The reader's flags for a sequence of reports.
TEST(InputReader, ReportsBecomePlaybackFlags) {
    struct Step {
        Bytes report;
        bool playing;
        bool stop;
        std::uint8_t trigger;
    };
    struct Case {
        const char* what;
        int mode2;
        std::vector<Step> steps;
    };
    // Reports are id 6, then a button code, then a state: 1 for a press and 0x80 for a release.
    // Codes 0xF0 ... 0xF8 start playback, while 0x10 only acts as a stop during playback.
    // MACRO_MODE2 0 stops on a second press; 1 stops on release. Reports with another id, or
    // shorter than three bytes, change nothing.
    const Case cases[] = {
        {"mode 0: press starts, release nothing, second press stops",
         0,
         {{{6, 0xF4, 1}, true, false, 0xF4},
          {{6, 0xF4, 0x80}, true, false, 0xF4},
          {{6, 0xF4, 1}, true, true, 0xF4}}},
        {"mode 1: second press nothing, release stops",
         1,
         {{{6, 0xF4, 1}, true, false, 0xF4},
          {{6, 0xF4, 1}, true, false, 0xF4},
          {{6, 0xF4, 0x80}, true, true, 0xF4}}},
        {"another button while playing only stops",
         0,
         {{{6, 0xF1, 1}, true, false, 0xF1}, {{6, 0xF8, 1}, true, true, 0xF1}}},
        {"other events stop only while playing",
         0,
         {{{6, 0x10, 1}, false, false, 0},
          {{6, 0xF3, 1}, true, false, 0xF3},
          {{6, 0xF0, 1}, true, true, 0xF3}}},
        {"other ids and short reports change nothing",
         0,
         {{{5, 0xF3, 1}, false, false, 0}, {{6, 0xF3}, false, false, 0}, {{}, false, false, 0}}},
    };
    for (const Case& c : cases) {
        VirtualClock clock;
        EmulatedHidBus bus(clock);
        // FindMouse is never called here; processReport works on the bytes it is given alone.
        MouseLink link(bus);
        PlaybackFlags flags;
        MouseSettings settings;
        settings.MACRO_MODE2 = c.mode2;
        InputReader reader(link, flags, settings, clock);
        for (const Step& step : c.steps) {
            reader.processReport(step.report);
            EXPECT_EQ(flags.macroPlaying(), step.playing) << c.what;
            EXPECT_EQ(flags.macroStopRequest(), step.stop) << c.what;
            EXPECT_EQ(flags.triggerCode(), step.trigger) << c.what;
        }
    }
}

TEST(PlaybackFlags, PressAfterServingIsANewTriggerNotAStaleStop) {
    PlaybackFlags flags;
    flags.onButtonPress(0xF4, 1, false);
    // Taking the trigger moves the flags into serving, so the same button pressed again counts as
    // a stop request.
    auto trigger = flags.waitForTrigger({});
    ASSERT_TRUE(trigger);
    flags.onButtonPress(0xF4, 1, false);  // while serving: a stop request
    EXPECT_TRUE(flags.macroStopRequest());
    // finishServing clears the pending stop request, so the next press starts a new trigger with
    // its own code and state.
    flags.finishServing();
    EXPECT_FALSE(flags.macroStopRequest());
    flags.onButtonPress(0xF1, 2, false);
    trigger = flags.waitForTrigger({});
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->code, 0xF1);
    EXPECT_EQ(trigger->state, 2);
    EXPECT_FALSE(flags.macroStopRequest());
}

TEST(InputReader, ThreadReadsTheMouseAndStopsOnRequest) {
    VirtualClock clock;
    EmulatedHidBus bus(clock);
    MouseLink link(bus);
    PlaybackFlags flags;
    MouseSettings settings;
    InputReader reader(link, flags, settings, clock);
    // The jthread hands run a stop_token; request_stop() lets run return, and join waits for it.
    std::jthread thread([&](std::stop_token stop) { reader.run(stop); });
    ASSERT_TRUE(link.FindMouse());
    // Waiting until the reader blocks in a read ensures the press below is not sent before anyone
    // is reading.
    bus.waitForBlockedReads(1);
    // Leave button 3 (physical code 5) to the program, then press it.
    const std::uint8_t leaveToProgram[] = {7, 0x10, 5, 0, 0, 0, 0, 0};
    ASSERT_TRUE(bus.q5().receiveFeature(leaveToProgram));
    ASSERT_TRUE(bus.q5().press(3));
    const auto trigger = flags.waitForTrigger({});
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->code, 0xF5);
    thread.request_stop();
    thread.join();
}

struct ApplyDesk : Desk {
    // Declaration order builds folder, ini and model before config, which needs all three.
    // FindMouse runs in the body, so each apply test starts with open handles.
    ApplyDesk() : config(ini, model, folder.path()) { EXPECT_TRUE(link.FindMouse()); }
    test::TempFolder folder{"kor_apply"};
    PosixIniFiles ini;
    SettingsModel model;
    ConfigFile config;
    MemoryDesktopSettings desktop;
    int repaints = 0;
    bool apply() {
        // Each apply counts one repaint through the callback.
        ApplyTargets targets{config, channel, desktop, [this] { ++repaints; }};
        return ApplySettings(model, targets);
    }
};

TEST(ApplySettings, DefaultsSendFourteenReportsInOrder) {
    ApplyDesk desk;
    putResetDefaults(desk.model.settings);
    desk.model.currentProfile = 1;
    desk.apply();
    ASSERT_EQ(desk.sent.size(), 14u);
    // Seven button reports come first, for physical buttons 1, 3, 2, 5, 4, 6 and 8, followed by
    // the wheel, four DPI slots, the LED and the fire time.
    const std::vector<Bytes> buttons = {{7, 0x10, 1, 1},   {7, 0x10, 3, 3}, {7, 0x10, 2, 2},
                                        {7, 0x10, 5, 5},   {7, 0x10, 4, 4}, {7, 0x10, 6, 0x0C},
                                        {7, 0x10, 8, 0x0B}};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(head(desk.sent[i], 4), buttons[i]) << i;
    const std::vector<int> order = {0x11, 0x09, 0x09, 0x09, 0x09, 0x13, 0x12};
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(desk.sent[7 + i][1], order[i]) << i;
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(desk.model.dpiTracking[i], i >= 5 ? 1 : 0) << i;
        EXPECT_EQ(desk.model.rateTracking[i], 0) << i;
    }
    EXPECT_EQ(desk.model.appliedDpiCodes[3], 14);
    EXPECT_EQ(desk.repaints, 1);
    // The mouse now holds what was sent.
    const Q5State state = desk.bus.q5().state();
    EXPECT_EQ(state.buttonValue[5], 0x0C);
    // A default FIRE_TIME of 50 reaches the mouse as 50 / 8 = 6 units.
    EXPECT_EQ(state.fireInterval, 50 / 8);
}

TEST(ApplySettings, DesktopSettingsAndSaves) {
    ApplyDesk desk;
    desk.desktop.speed = 7;  // neither value is what applying sets
    desk.desktop.lines = 9;
    putResetDefaults(desk.model.settings);
    desk.model.settings.DPI_SPEED = 5;
    desk.model.settings.WHEEL_SPEED = 2;
    desk.model.settings.K[2] = 14;
    desk.model.currentProfile = 3;
    desk.apply();
    // DPI_SPEED 5 sets the desktop pointer speed to 10 and WHEEL_SPEED 2 sets 3 wheel lines.
    // Later, DPI_SPEED 0 gives a speed of 1.
    EXPECT_EQ(desk.desktop.speed, 10);
    EXPECT_EQ(desk.desktop.pointerFlags, std::make_pair(true, true));  // kept and broadcast
    EXPECT_EQ(desk.desktop.lines, 3);
    EXPECT_EQ(desk.desktop.wheelFlags, std::make_pair(true, false));  // kept, not broadcast
    EXPECT_EQ(desk.model.rateTracking[2], 1);
    const fs::path file = desk.config.configPath();
    EXPECT_EQ(readCurConfig(desk.ini, file), 3);
    // Saving writes the current profile's section, Config3 here, and an identical Config6, and
    // records 3 as the current profile.
    EXPECT_EQ(profileValues(readProfileSection(desk.ini, file, "Config6")),
              profileValues(readProfileSection(desk.ini, file, "Config3")));
    EXPECT_EQ(profileValues(readProfileSection(desk.ini, file, "Config3")),
              profileValues(desk.model.settings));

    desk.model.settings.DPI_SPEED = 0;
    desk.apply();
    EXPECT_EQ(desk.desktop.speed, 1);

    // Unavailable desktop settings are left alone; the reports still go out.
    desk.desktop.pointerAvailable = false;
    desk.desktop.wheelAvailable = false;
    desk.model.settings.DPI_SPEED = 9;
    desk.sent.clear();
    desk.apply();
    // Both write counters stay at 2 from the two earlier applies, and the speed keeps 1 despite
    // DPI_SPEED 9.
    EXPECT_EQ(desk.desktop.pointerWrites, 2);
    EXPECT_EQ(desk.desktop.wheelWrites, 2);
    EXPECT_EQ(desk.desktop.speed, 1);
    EXPECT_EQ(desk.sent.size(), 14u);
}

TEST(ApplySettings, ADpiLevelChangedDuringTheApplyLeavesTheReportsAgreeing) {
    ApplyDesk desk;
    putResetDefaults(desk.model.settings);
    desk.model.settings.DPI_LEVEL = 1;
    desk.model.currentProfile = 2;
    // The playback thread's part, played by the channel: a DPI button press after every report.
    desk.channel.setObserver([&desk](std::span<const std::uint8_t> r) {
        desk.sent.emplace_back(r.begin(), r.end());
        desk.model.settings.DPI_LEVEL = (desk.model.settings.DPI_LEVEL + 1) % 4;
    });
    EXPECT_TRUE(desk.apply());
    ASSERT_EQ(desk.sent.size(), 14u);
    // Reports 8 ... 11 are the four DPI slots, after the seven button reports and the wheel at
    // index 7. All four carry level 1, so apply works from the values it read at the start rather
    // than the live model.
    for (std::size_t j = 8; j < 12; ++j) {
        ASSERT_EQ(desk.sent[j][1], 0x09) << j;
        EXPECT_EQ(desk.sent[j][2], 0x41) << j;  // level 1 in all four
    }
    EXPECT_EQ(desk.bus.q5().state().dpiLevel, 1);
    const fs::path file = desk.config.configPath();
    // The applied profile holds what was sent; the current profile what the model holds now.
    EXPECT_EQ(readProfileSection(desk.ini, file, "Config6").DPI_LEVEL, 1);
    EXPECT_EQ(readProfileSection(desk.ini, file, "Config2").DPI_LEVEL,
              desk.model.settings.DPI_LEVEL);
    EXPECT_NE(desk.model.settings.DPI_LEVEL, 1);
}

TEST(ApplySettings, FireTimeOutOfRangeReachesTheMouseAsTheNearestAndStaysInTheFile) {
    // FIRE_TIME is clamped to 0 ... 300 before the division by 8, so -999 gives 0, 301 and INT_MAX
    // give 37, and 50 gives 6. The model and the file keep the raw value.
    const std::pair<std::int32_t, std::uint16_t> cases[] = {
        {-999, 0}, {-1, 0}, {7, 0}, {50, 6}, {300, 37}, {301, 37}, {INT_MAX, 37}};
    for (auto [fireTime, units] : cases) {
        ApplyDesk desk;
        putResetDefaults(desk.model.settings);
        desk.model.settings.FIRE_TIME = fireTime;
        desk.model.currentProfile = 1;
        desk.apply();
        EXPECT_EQ(desk.bus.q5().state().fireInterval, units) << fireTime;
        EXPECT_EQ(desk.model.settings.FIRE_TIME, fireTime);
        EXPECT_EQ(desk.ini.get(desk.config.configPath(), "Config1", "FIRE_TIME", "", 16),
                  std::to_string(fireTime));
    }
}

TEST(ApplySettings, AFailedSaveIsReportedAndTheReportsStillGoOut) {
    ApplyDesk desk;
    putResetDefaults(desk.model.settings);
    desk.model.currentProfile = 1;
    // A folder at the config path makes the save fail. apply returns false, yet all 14 reports are
    // sent; once the folder is removed, apply succeeds again.
    fs::create_directory(desk.config.configPath());  // config.ini cannot be written
    EXPECT_FALSE(desk.apply());
    EXPECT_EQ(desk.sent.size(), 14u);
    fs::remove(desk.config.configPath());
    EXPECT_TRUE(desk.apply());
}

}  // namespace
}  // namespace kor
