/*
 * Drives a VirtualQ5 directly on a VirtualClock. Feature reports go in through receiveFeature, and
 * each one is checked for its effect on Q5State, its entry in the feature log (time, bytes,
 * applied flag) and the host events it produces. The fixture collects the vendor input reports the
 * mouse sends through connectInput. The tests cover key slots, mouse buttons, consumer presses,
 * hand presses on the physical buttons, DPI level cycling over disabled slots, bounded logs, power
 * loss and the text form of host events.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/emulated/VirtualQ5.h"

namespace kor {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using K = HostEventKind;

// HostButton values as the uint16 codes carried by HostEvent, so they compare directly with
// events() pairs.
constexpr auto LEFT = static_cast<std::uint16_t>(HostButton::Left);
constexpr auto RIGHT = static_cast<std::uint16_t>(HostButton::Right);
constexpr auto MIDDLE = static_cast<std::uint16_t>(HostButton::Middle);
constexpr auto BACK = static_cast<std::uint16_t>(HostButton::Back);

// A powered mouse whose vendor input reports are collected.
struct Q5Fixture : ::testing::Test {
    VirtualClock clock;
    VirtualQ5 mouse{clock};
    std::vector<Bytes> inputs;

    Q5Fixture() {
        mouse.connectInput(
            [this](std::span<const std::uint8_t> r) { inputs.emplace_back(r.begin(), r.end()); });
    }
    // Returns whether the mouse accepted the report, which is not the same as the log's applied
    // flag.
    bool send(const Bytes& report) { return mouse.receiveFeature(report); }
    // Host events of the given kinds only, without their times.
    std::vector<std::pair<K, std::uint16_t>> events(std::initializer_list<K> kinds) const {
        // Events keep host-log order; a kind listed twice in kinds would add each match twice.
        std::vector<std::pair<K, std::uint16_t>> out;
        for (const auto& e : mouse.hostLog()) {
            for (K k : kinds) {
                if (e.kind == k) out.emplace_back(e.kind, e.code);
            }
        }
        return out;
    }
};

struct CommandCase {
    const char* name;
    Bytes report;
    bool applied;
    // When change is null, the report must leave the power-on state untouched.
    std::function<void(Q5State&)> change;  // what the report does to the power-on state
};

class FeatureCommand : public Q5Fixture, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(FeatureCommand, ChangesStateAndIsLogged) {
    const CommandCase& c = GetParam();
    // A non-zero clock shows that the log entry takes its time from the clock.
    clock.advance(12ms);
    const bool accepted = send(c.report);

    Q5State expected = VirtualQ5::powerOnState();
    if (c.change) c.change(expected);
    EXPECT_EQ(mouse.state(), expected);
    // Acceptance depends only on report id 7; a report with id 7 that is refused still counts as
    // accepted, and only applied tells whether it took effect.
    EXPECT_EQ(accepted, !c.report.empty() && c.report[0] == 7);
    const auto log = mouse.featureLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].bytes, c.report);
    EXPECT_EQ(log[0].time, 12ms);
    EXPECT_EQ(log[0].applied, c.applied);
}

INSTANTIATE_TEST_SUITE_P(
    Q5, FeatureCommand,
    ::testing::Values(
        CommandCase{"DpiSlot",
                    {7, 0x09, 0x42, 0xF9, 0x0B, 0, 0, 0},
                    true,
                    [](Q5State& s) {
                        // Judging by these cases, the third byte is 0x40 plus the level (0x45 is
                        // refused as out of range). The fourth byte holds the step code in its
                        // high nibble and the slot, with bit 3 set, in its low nibble: 0xF9 is
                        // step 15 in slot 1, 0xF1 lacks the bit, and 0x89 names step 8, which is
                        // no step code. The fifth byte enables slots by bit, so 0x0B turns slot 2
                        // off.
                        s.dpiLevel = 2;
                        s.dpiSlots[1].stepCode = 15;
                        s.dpiSlots[2].enabled = false;
                    }},
        CommandCase{"ButtonToProgram",
                    {7, 0x10, 3, 0, 0, 0, 0, 0},
                    true,
                    [](Q5State& s) { s.buttonValue[1] = 0; }},
        CommandCase{"ButtonToReportRate",
                    {7, 0x10, 8, 10},
                    true,
                    [](Q5State& s) { s.buttonValue[6] = 10; }},
        CommandCase{
            "Wheel", {7, 0x11, 1, 0, 0, 0, 0, 0}, true, [](Q5State& s) { s.wheelMode = 1; }},
        CommandCase{"FireInterval",
                    {7, 0x12, 0x01, 0x25, 0, 0, 0, 0},
                    true,
                    [](Q5State& s) { s.fireInterval = 0x125; }},
        CommandCase{
            "Led", {7, 0x13, 0x7F, 0x16, 0, 0, 0, 0}, true, [](Q5State& s) { s.ledCode = 6; }},
        CommandCase{"HeldKeys",
                    {7, 0x15, 4, 5, 0, 0, 0, 0x39},
                    true,
                    [](Q5State& s) { s.heldKeys = {4, 5, 0, 0, 0, 0x39}; }},
        CommandCase{"MouseButtons",
                    {7, 0x16, 0x99, 0xFE, 0, 0, 0, 0},
                    true,
                    [](Q5State& s) { s.buttonByte = 0xFE; }},
        CommandCase{
            "Leaving", {7, 0x20, 0, 0, 0, 0, 0, 0}, true, [](Q5State& s) { s.programLeft = true; }},
        CommandCase{"ShortDpiSlot", {7, 0x09, 0x42, 0xF9}, false, nullptr},
        CommandCase{"ShortKeys", {7, 0x15, 4, 5, 6, 7, 8}, false, nullptr},
        CommandCase{"DpiSlotWithoutMarkerBit", {7, 0x09, 0x41, 0xF1, 0x0F}, false, nullptr},
        CommandCase{"DpiLevelOutOfRange", {7, 0x09, 0x45, 0xF9, 0x0F}, false, nullptr},
        CommandCase{"UnknownSensorStep", {7, 0x09, 0x40, 0x89, 0x0F}, false, nullptr},
        CommandCase{"UnknownPhysicalCode", {7, 0x10, 7, 1}, false, nullptr},
        CommandCase{"UnknownDeviceValue", {7, 0x10, 1, 14}, false, nullptr},
        CommandCase{"BadLedPrefix", {7, 0x13, 0x00, 0x13}, false, nullptr},
        CommandCase{"UnknownCommand", {7, 0x33, 1, 2, 3, 4, 5, 6}, false, nullptr},
        CommandCase{"OtherReportId", {5, 0x11, 1, 0}, false, nullptr},
        CommandCase{"OnlyTheId", {7}, false, nullptr}, CommandCase{"Empty", {}, false, nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

// Any applied command after 0x20 clears programLeft again.
TEST_F(Q5Fixture, ACommandAfterLeavingMeansTheProgramIsBack) {
    send({7, 0x20, 0, 0});
    ASSERT_TRUE(mouse.state().programLeft);
    send({7, 0x11, 0, 0});
    EXPECT_FALSE(mouse.state().programLeft);
}

TEST_F(Q5Fixture, GarbageOfAnyLengthIsLoggedAndNeverReadPastItsEnd) {
    // A fixed seed makes the pseudo-random reports the same on every run, and only the top byte of
    // each step is used.
    std::uint32_t seed = 12345;
    std::size_t sent = 0;
    for (std::size_t length = 0; length <= 40; ++length) {
        for (int round = 0; round < 50; ++round) {
            // Exactly `length` bytes on the heap, so a read past the end shows under ASan.
            Bytes report(length);
            for (auto& b : report) {
                seed = seed * 1664525u + 1013904223u;
                b = static_cast<std::uint8_t>(seed >> 24);
            }
            // Half the rounds force report id 7. Every fourth round also forces a command byte
            // from 0x09 + round % 24 (for example round 8 gives 0x11), so real commands get random
            // arguments.
            if (length > 0 && round % 2 == 0) report[0] = 7;
            if (length > 1 && round % 4 == 0)
                report[1] = static_cast<std::uint8_t>(0x09 + round % 0x18);
            send(report);
            ++sent;
        }
    }
    // 41 lengths times 50 rounds make 2050 reports; the check needs the default log limit to hold
    // them all.
    EXPECT_EQ(mouse.featureLog().size(), sent);
    const Q5State s = mouse.state();
    // Whatever was sent, the level never passes 3 and the wheel mode never passes 1.
    EXPECT_LE(s.dpiLevel, 3);
    EXPECT_LE(s.wheelMode, 1);
}

TEST_F(Q5Fixture, LogsKeepTheNewestEntriesUpToTheLimitAndCountTheRest) {
    std::vector<HostEvent> heard;
    mouse.setHostListener([&](const HostEvent& e) { heard.push_back(e); });
    EXPECT_EQ(mouse.hostLog().size(), 0u);
    // Key 4 + k down then up, three times: six reports, six host events.
    auto play = [&] {
        for (std::uint8_t k = 0; k < 3; ++k) {
            clock.advance(1ms);
            send({7, 0x15, static_cast<std::uint8_t>(4 + k), 0, 0, 0, 0, 0});
            send({7, 0x15, 0, 0, 0, 0, 0, 0});
        }
    };
    struct Case {
        std::size_t limit;
        std::size_t kept;
    };
    // Limit 100 keeps all six entries, 4 keeps the last four, and 0 keeps none while counting all
    // six as dropped.
    for (const Case c : {Case{100, 6}, Case{4, 4}, Case{0, 0}}) {
        mouse.clearLogs();
        heard.clear();
        mouse.setLogLimit(c.limit);
        play();
        EXPECT_EQ(heard.size(), 6u) << c.limit;  // the listener hears everything
        const auto log = mouse.hostLog();
        ASSERT_EQ(log.size(), c.kept) << c.limit;
        // The newest entries are the ones kept.
        EXPECT_TRUE(
            std::equal(log.begin(), log.end(), heard.end() - static_cast<std::ptrdiff_t>(c.kept)));
        EXPECT_EQ(mouse.hostEventsDropped(), 6 - c.kept) << c.limit;
        const auto features = mouse.featureLog();
        ASSERT_EQ(features.size(), c.kept) << c.limit;
        EXPECT_EQ(mouse.featureReportsDropped(), 6 - c.kept) << c.limit;
        if (c.kept > 0) {
            EXPECT_EQ(features.back().bytes, (Bytes{7, 0x15, 0, 0, 0, 0, 0, 0}));
        }
    }
    // Lowering the limit trims what is there; clearing resets the counts.
    mouse.setLogLimit(10);
    // The limit-0 case left six drops uncleared. This play keeps six under limit 10, and lowering
    // the limit to 2 trims four more, so the count becomes 6 + 4 = 10. The counts only reset on
    // clearLogs.
    play();
    mouse.setLogLimit(2);
    EXPECT_EQ(mouse.hostLog().size(), 2u);
    EXPECT_EQ(mouse.hostEventsDropped(), 6u + 4u);
    mouse.clearLogs();
    EXPECT_EQ(mouse.hostEventsDropped(), 0u);
    EXPECT_EQ(mouse.featureReportsDropped(), 0u);
    // The state follows every report whatever the logs keep.
    EXPECT_EQ(mouse.state().heldKeys, (std::array<std::uint8_t, 6>{}));
}

TEST_F(Q5Fixture, KeySlotChangesBecomeReleasesThenPressesInSlotOrder) {
    const std::vector<Bytes> reports = {
        {7, 0x15, 4, 0, 0, 0, 0, 0},  // 4 down
        {7, 0x15, 4, 5, 0, 0, 0, 0},  // 5 down
        {7, 0x15, 5, 0, 0, 0, 0, 0},  // 4 up (5 moved to slot 0: no event)
        {7, 0x15, 6, 7, 0, 0, 0, 0},  // 5 up, then 6 and 7 down
        {7, 0x15, 7, 6, 8, 8, 0, 0},  // reordering is no change; 8 down once
        {7, 0x15, 0, 0, 0, 0, 0, 0},  // all up, in slot order
    };
    // Each report is compared slot by slot with the previous one: first releases of keys that are
    // gone, then presses of new keys, both in slot order. A key that only moves between slots, or
    // appears twice, makes no extra event.
    for (const auto& r : reports) send(r);
    const std::vector<std::pair<K, std::uint16_t>> expected = {
        {K::KeyDown, 4}, {K::KeyDown, 5}, {K::KeyUp, 4}, {K::KeyUp, 5}, {K::KeyDown, 6},
        {K::KeyDown, 7}, {K::KeyDown, 8}, {K::KeyUp, 7}, {K::KeyUp, 6}, {K::KeyUp, 8},
    };
    EXPECT_EQ(events({K::KeyDown, K::KeyUp}), expected);
}

TEST_F(Q5Fixture, MouseButtonByteIsActiveLowOnItsThreeLowBits) {
    // Each step is compared with the byte before it. Bit 0 is left, bit 1 right and bit 2 middle,
    // and a 0 bit means held. 0xFD keeps only bit 1 low, so left and middle are let go while right
    // stays down.
    const std::vector<std::pair<std::uint8_t, std::vector<std::pair<K, std::uint16_t>>>> steps = {
        {0xFE, {{K::ButtonDown, LEFT}}},
        {0xFC, {{K::ButtonDown, RIGHT}}},
        {0xF8, {{K::ButtonDown, MIDDLE}}},
        {0x00, {}},  // bits 3..7 mean nothing
        {0xFD, {{K::ButtonUp, LEFT}, {K::ButtonUp, MIDDLE}}},
        {0xFF, {{K::ButtonUp, RIGHT}}},
    };
    for (const auto& [byte, expected] : steps) {
        // Clearing the logs before each step leaves only that step's events to compare.
        mouse.clearLogs();
        send({7, 0x16, 0, byte, 0, 0, 0, 0});
        EXPECT_EQ(events({K::ButtonDown, K::ButtonUp}), expected) << "byte " << int(byte);
    }
}

TEST_F(Q5Fixture, ConsumerReportIsOnePressWithTheBigEndianUsage) {
    clock.advance(3ms);
    send({7, 0x17, 0x00, 0xE9, 0, 0, 0, 0});
    clock.advance(2ms);
    send({7, 0x17, 0x02, 0x23, 0, 0, 0, 0});
    // A zero usage is ignored, so only two presses are logged, at 3 ms and 3 + 2 = 5 ms.
    send({7, 0x17, 0x00, 0x00, 0, 0, 0, 0});  // no usage: nothing pressed
    const std::vector<HostEvent> expected = {{3ms, K::ConsumerPress, 0x00E9},
                                             {5ms, K::ConsumerPress, 0x0223}};
    EXPECT_EQ(mouse.hostLog(), expected);
}

struct PressCase {
    const char* name;
    std::uint8_t deviceValue;
    std::vector<std::pair<K, std::uint16_t>> hostEvents;  // press then release
    std::uint8_t dpiLevelAfter;
    std::uint8_t rateStepAfter;
};

class ButtonPress : public Q5Fixture, public ::testing::WithParamInterface<PressCase> {};

// The mouse starts at level 1 with four levels enabled and the rate step at its power-on 2. Button
// 5 is bound to each case's device value, and the logs are cleared so that only the press and
// release remain.
TEST_P(ButtonPress, FollowsTheDeviceValue) {
    const PressCase& c = GetParam();
    // Button 5 has physical code 6; start at level 1 of four enabled levels.
    send({7, 0x09, 0x41, 0x49, 0x0F, 0, 0, 0});
    send({7, 0x10, 6, c.deviceValue, 0, 0, 0, 0});
    mouse.clearLogs();
    // A second press while held, and a second release, return false and add no events.
    ASSERT_TRUE(mouse.press(5));
    EXPECT_FALSE(mouse.press(5));  // already down
    ASSERT_TRUE(mouse.release(5));
    EXPECT_FALSE(mouse.release(5));

    EXPECT_EQ(events({K::ButtonDown, K::ButtonUp, K::VendorInput, K::KeyDown}), c.hostEvents);
    EXPECT_EQ(mouse.state().dpiLevel, c.dpiLevelAfter);
    EXPECT_EQ(mouse.state().reportRateStep, c.rateStepAfter);
    // Every vendor event also went out as an 8-byte input report 6.
    std::vector<Bytes> expectedInputs;
    // Each vendor event code splits into report bytes: 0xF602 becomes {6, 0xF6, 0x02, 0, 0, 0, 0,
    // 0}.
    for (const auto& [kind, code] : c.hostEvents) {
        if (kind == K::VendorInput) {
            expectedInputs.push_back({6, static_cast<std::uint8_t>(code >> 8),
                                      static_cast<std::uint8_t>(code), 0, 0, 0, 0, 0});
        }
    }
    EXPECT_EQ(inputs, expectedInputs);
}

// For DPI values the low byte of the press report is the new level (up gives 2, down gives 0 from
// level 1). Value 0 and report rate (10) report the current level 1, and report rate also moves
// the rate step from 2 to 3. Every release reports 0x80, and value 7 produces nothing.
INSTANTIATE_TEST_SUITE_P(
    Q5, ButtonPress,
    ::testing::Values(
        PressCase{"LeftToProgram", 0, {{K::VendorInput, 0xF601}, {K::VendorInput, 0xF680}}, 1, 2},
        PressCase{"LeftClick", 1, {{K::ButtonDown, LEFT}, {K::ButtonUp, LEFT}}, 1, 2},
        PressCase{"Back", 4, {{K::ButtonDown, BACK}, {K::ButtonUp, BACK}}, 1, 2},
        PressCase{"DpiCycle", 6, {{K::VendorInput, 0xF602}, {K::VendorInput, 0xF680}}, 2, 2},
        PressCase{"DpiUp", 11, {{K::VendorInput, 0xF602}, {K::VendorInput, 0xF680}}, 2, 2},
        PressCase{"DpiDown", 12, {{K::VendorInput, 0xF600}, {K::VendorInput, 0xF680}}, 0, 2},
        PressCase{"ReportRate", 10, {{K::VendorInput, 0xF601}, {K::VendorInput, 0xF680}}, 1, 3},
        PressCase{"OwnFunction", 7, {}, 1, 2}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Q5Fixture, DpiButtonsSkipDisabledLevels) {
    // Levels 0, 2 and 3 enabled, current level 3. Buttons 0 ... 2 cycle, go up, go down.
    send({7, 0x09, 0x43, 0x48, 0x0D, 0, 0, 0});
    send({7, 0x10, 1, 6});
    send({7, 0x10, 3, 11});
    send({7, 0x10, 2, 12});
    // Slot 1 is disabled, so every move skips it. From level 3: cycle wraps to 0, up goes 0, 2, 3
    // and stays at 3, down goes 2, 0 and stays at 0, then cycle goes 2, 3 and wraps to 0.
    const std::vector<std::pair<std::size_t, std::uint8_t>> presses = {
        {0, 0}, {1, 2}, {1, 3}, {1, 3}, {2, 2}, {2, 0}, {2, 0}, {0, 2}, {0, 3}, {0, 0}};
    for (const auto& [button, level] : presses) {
        inputs.clear();
        mouse.press(button);
        mouse.release(button);
        ASSERT_EQ(inputs.size(), 2u);
        // Byte 2 of the press report carries the level the mouse moved to.
        EXPECT_EQ(inputs[0][2], level) << "button " << button;
        EXPECT_EQ(mouse.state().dpiLevel, level);
    }
}

TEST_F(Q5Fixture, HandAndProgramHoldTheSameHostButtonTogether) {
    ASSERT_EQ(mouse.state().buttonValue[0], 1);  // button 0 clicks left
    mouse.press(0);
    // Left held by the hand and by the program counts as one hold: one ButtonDown when the first
    // starts and one ButtonUp when the last ends.
    send({7, 0x16, 0, 0xFE});  // the program holds left too
    mouse.release(0);          // still held by the program
    send({7, 0x16, 0, 0xFF});
    const std::vector<std::pair<K, std::uint16_t>> expected = {{K::ButtonDown, LEFT},
                                                               {K::ButtonUp, LEFT}};
    EXPECT_EQ(events({K::ButtonDown, K::ButtonUp}), expected);
}

TEST_F(Q5Fixture, PowerLossReleasesWhatWasHeldAndForgetsTheSettings) {
    // Handing button 0 to the program is a setting that the power cycle must forget.
    send({7, 0x10, 1, 0});
    send({7, 0x15, 4, 5, 0, 0, 0, 0});
    // 0xFD holds right, so power loss has to release it along with keys 4 and 5.
    send({7, 0x16, 0, 0xFD});
    mouse.clearLogs();

    mouse.power(false);
    const std::vector<std::pair<K, std::uint16_t>> released = {
        {K::KeyUp, 4}, {K::KeyUp, 5}, {K::ButtonUp, RIGHT}};
    EXPECT_EQ(events({K::KeyUp, K::ButtonUp, K::KeyDown, K::ButtonDown}), released);
    // While unpowered, presses fail and feature reports are refused without being logged.
    EXPECT_FALSE(mouse.press(2));
    EXPECT_FALSE(send({7, 0x11, 1, 0}));
    EXPECT_EQ(mouse.featureLog().size(), 0u);

    mouse.power(true);
    EXPECT_EQ(mouse.state(), VirtualQ5::powerOnState());
}

TEST(HostTimeline, FormatsEverythingButKeyNames) {
    // Times print in milliseconds with three decimals, so 1500 us is 1.500 and 2 s + 7 us is
    // 2000.007. Consumer codes print as four hex digits, key codes as two, and vendor codes as two
    // hex bytes.
    const std::pair<HostEvent, std::string> cases[] = {
        {{0ms, K::ButtonDown, LEFT}, "t=0.000 button down left"},
        {{1500us, K::ButtonUp, static_cast<std::uint16_t>(HostButton::Forward)},
         "t=1.500 button up forward"},
        {{15ms, K::ConsumerPress, 0xE9}, "t=15.000 consumer 0x00E9"},
        {{2s + 7us, K::KeyDown, 0x04}, "t=2000.007 key down 0x04"},
        {{30ms, K::VendorInput, 0xF180}, "t=30.000 vendor report F1 80"},
    };
    for (const auto& [event, text] : cases) EXPECT_EQ(formatHostEvent(event), text);
    // A key name passed as the second argument replaces the hex code.
    EXPECT_EQ(formatHostEvent({1ms, K::KeyUp, 0x04}, "A"), "t=1.000 key up A");
}

}  // namespace
}  // namespace kor
