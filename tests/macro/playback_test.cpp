// Macro playback on the virtual mouse, in virtual time: every trigger is served on the test's
// thread as the playback thread serves it, so report times are exact.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/SettingsRules.h"
#include "device/Apply.h"
#include "device/FeatureChannel.h"
#include "device/InputReader.h"
#include "device/MouseLink.h"
#include "macro/KeyNames.h"
#include "macro/MacroPlayer.h"
#include "macro/MacroRecord.h"
#include "platform/DesktopSettings.h"
#include "platform/Ini.h"
#include "platform/Launcher.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"
#include "platform/linux/PosixFiles.h"
#include "support/Fakes.h"
#include "support/Macros.h"
#include "support/TempFolder.h"

namespace kor {
namespace {

namespace fs = std::filesystem;
using test::Ev;
using test::makeMacro;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Key event codes used as macro events; KEY_A is 4, the event code the key-name test expects for
// the A key, and the others follow it.
constexpr std::uint8_t KEY_A = 4, KEY_B = 5, KEY_C = 6, KEY_D = 7;

// One report caught by the channel observer, stamped with the virtual time it went out, so tests
// can check both its bytes and the gaps between reports.
struct Sent {
    Duration time;
    Bytes bytes;
};

// The token is already stopped, so waitForTrigger returns at once with the pending trigger or with
// none. Without it, serveNext would block when nothing is pending.
std::stop_token stoppedToken() {
    static std::stop_source source;
    source.request_stop();
    return source.get_token();
}

// The code the mouse reports for a press of button index `button`: BUTTON_EVENT_BASE plus that
// button's physical code.
std::uint8_t triggerOf(std::size_t button) {
    return static_cast<std::uint8_t>(BUTTON_EVENT_BASE + BUTTON_PHYSICAL_CODES[button]);
}

// The playback side of the program on the virtual mouse, with discovery done.
class PlaybackTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, and each one here takes references to members
    // declared above it (bus to clock, link to bus, reader to link and flags). Reordering the
    // field declarations would hand out references to objects not yet built. The player's last
    // argument counts repaints for the DPI test.
    PlaybackTest()
        : bus(clock),
          link(bus),
          channel(link),
          config(ini, model, dir.path()),
          reader(link, flags, model.settings, clock),
          player(PlaybackSources{model, userMacros, builtIns, channel, flags, config, launcher,
                                 clock, [this] { ++repaints; }}) {}

    // The observer records every report the channel sends, then calls onSent. This lets a test act
    // in the middle of playback on the same thread, for example by injecting a release, editing
    // the macro table or counting passes.
    void SetUp() override {
        ASSERT_TRUE(link.FindMouse());
        channel.setObserver([this](std::span<const std::uint8_t> r) {
            sent.push_back({clock.now(), Bytes(r.begin(), r.end())});
            if (onSent) onSent(sent.back());
        });
        // Tests start from the reset defaults on profile 2, so any binding a test sets in K
        // overrides a known base.
        putResetDefaults(model.settings);
        model.currentProfile = 2;
    }

    VirtualQ5& q5() { return bus.q5(); }

    // Applies the settings (button functions and tracking flags), then forgets what it sent.
    void applyAll() {
        // Applying sends reports through the same channel, so they are dropped below and later
        // counts see only playback traffic.
        ApplyTargets targets{config, channel, desktop, {}};
        ApplySettings(model, targets);
        sent.clear();
        q5().clearLogs();
    }

    // Fills the first slots and sets count to their number. Slots past the count keep whatever
    // they held before, and only the count decides what plays.
    void setUserMacros(std::vector<MacroRecord> records) {
        userMacros.edit([&](UserMacros& m) {
            for (std::size_t i = 0; i < records.size(); ++i) m.records[i] = records[i];
            m.count = static_cast<std::int16_t>(records.size());
        });
    }

    // Serves the pending trigger as the playback thread does; false when none is pending.
    bool serveNext() {
        // Serve then finishServing, in that order, as the playback thread does; finishServing
        // clears the served trigger so the next one can be taken.
        const std::optional<Trigger> trigger = flags.waitForTrigger(stoppedToken());
        if (!trigger) return false;
        player.serve(*trigger);
        flags.finishServing();
        return true;
    }

    // A press reported by the mouse for `button`, served.
    void pressAndServe(std::size_t button, std::uint8_t state = 1) {
        // MACRO_MODE2 is passed as the loop-mode flag of the press, so a loop-mode test only has
        // to set that setting.
        flags.onButtonPress(triggerOf(button), state, model.settings.MACRO_MODE2 != 0);
        ASSERT_TRUE(serveNext());
    }

    // The hand on the virtual mouse: what the mouse reports goes through the reader, and a
    // trigger it raises is served.
    void hand(std::size_t button, bool down) {
        // Counts the vendor input reports the virtual mouse has sent so far, so only the ones this
        // press or release adds are read back and fed to the reader.
        const std::size_t before = vendorReports();
        ASSERT_TRUE(down ? q5().press(button) : q5().release(button));
        for (std::size_t n = vendorReports() - before; n > 0; --n) {
            std::array<std::uint8_t, REPORT_BUFFER_SIZE> buffer{};
            const auto got =
                link.readDevice()->read(std::span(buffer.data(), link.inputReportLength()), {});
            ASSERT_TRUE(got);
            reader.processReport(std::span<const std::uint8_t>(buffer.data(), *got));
        }
        // The result is ignored because a release, or a report that raises no trigger, leaves
        // nothing to serve.
        serveNext();
    }

    std::size_t vendorReports() {
        std::size_t n = 0;
        // The comparison adds 1 for each vendor input event and 0 for any other host event.
        for (const HostEvent& e : q5().hostLog()) n += e.kind == HostEventKind::VendorInput;
        return n;
    }

    // Byte 1 of every captured report is the command, after the leading 7 that all reports here
    // carry.
    std::vector<Sent> ofCommand(std::uint8_t command) const {
        std::vector<Sent> out;
        for (const Sent& s : sent) {
            if (s.bytes[1] == command) out.push_back(s);
        }
        return out;
    }

    std::string iniValue(const std::string& section, const std::string& key) {
        // Reads the file the config writes, passing "missing" as the fallback, so an unsaved value
        // shows as "missing" rather than an empty string.
        return ini.get(config.configPath(), section, key, "missing", 16);
    }

    test::TempFolder dir{"kor_playback"};
    VirtualClock clock;
    EmulatedHidBus bus;
    MouseLink link;
    FeatureChannel channel;
    PosixIniFiles ini;
    SettingsModel model;
    ConfigFile config;
    MacroTable userMacros;
    BuiltInMacroTable builtIns;
    PlaybackFlags flags;
    InputReader reader;
    test::RecordingLauncher launcher;
    MemoryDesktopSettings desktop;
    int repaints = 0;
    MacroPlayer player;
    std::vector<Sent> sent;
    std::function<void(const Sent&)> onSent;
};

// Checks the pass count against the repeat settings. Repeat on with count 0 plays no pass, and not
// even a release pair. Repeat off plays exactly one pass whatever the count.
TEST_F(PlaybackTest, PassesOfAMacroAndTheReleasePairAfterEachPass) {
    struct Case {
        const char* what;
        bool withEvents;
        std::uint8_t repeatEnabled;
        std::uint16_t repeatCount;
        int passes;
    };
    const Case cases[] = {
        {"repeat on, count 0: nothing at all", true, 1, 0, 0},
        {"repeat on, count 0, no events", false, 1, 0, 0},
        {"repeat off plays once whatever the count", false, 0, 7, 1},
        {"no events, three passes", false, 1, 3, 3},
        {"events, two passes", true, 1, 2, 2},
    };
    for (const Case& c : cases) {
        sent.clear();
        const MacroRecord macro = c.withEvents
                                      ? makeMacro({{KEY_A, EVENT_DOWN, 20}, {KEY_A, EVENT_UP, 20}},
                                                  c.repeatEnabled, c.repeatCount)
                                      : makeMacro({}, c.repeatEnabled, c.repeatCount);
        setUserMacros({macro});
        // Code 41 binds button 0 to user record 0. Code 41 + i plays record i while i is below the
        // count, as the table-count test shows.
        model.settings.K[0] = 41;
        const Duration start = clock.now();
        pressAndServe(0);
        // One pass with events sends A down, A up, then the release pair, which is 4 reports. One
        // pass without events sends only the pair, which is 2 reports.
        const std::size_t perPass = c.withEvents ? 4 : 2;
        ASSERT_EQ(sent.size(), perPass * static_cast<std::size_t>(c.passes)) << c.what;
        // Every pass ends with buttons up (0x16 FF) and, 10 ms later, keys up (0x15 zeros).
        const Duration passLength = c.withEvents ? 60ms : 20ms;
        for (int p = 0; p < c.passes; ++p) {
            // The release pair is the last two reports of each pass. With 4 reports per pass, pass
            // 1 uses indices 6 and 7.
            const auto base = static_cast<std::size_t>(p) * perPass + perPass - 2;
            const Sent& buttons = sent[base];
            const Sent& keys = sent[base + 1];
            EXPECT_EQ(buttons.bytes[1], CMD_MOUSE_BUTTONS) << c.what;
            EXPECT_EQ(buttons.bytes[3], 0xFF) << c.what;
            EXPECT_EQ(keys.bytes, (Bytes{7, CMD_KEYS, 0, 0, 0, 0, 0, 0})) << c.what;
            EXPECT_EQ(keys.time - buttons.time, 10ms) << c.what;
            EXPECT_EQ(keys.time - start, passLength * (p + 1)) << c.what;
        }
    }
}

// Delays 0, 1, 14 and the last event's 3 all play as 15 ms; 15, 16, 1000 and 65535 play as stored.
// The last event's delay is followed by a further 10 ms before buttons up, which gives the 25 ms
// gap.
TEST_F(PlaybackTest, DelaysBelowFifteenPlayAsFifteenOthersAsStored) {
    const MacroRecord macro = makeMacro({{KEY_A, EVENT_DOWN, 0},
                                         {KEY_A, EVENT_UP, 1},
                                         {KEY_B, EVENT_DOWN, 14},
                                         {KEY_B, EVENT_UP, 15},
                                         {KEY_C, EVENT_DOWN, 16},
                                         {KEY_C, EVENT_UP, 1000},
                                         {KEY_D, EVENT_DOWN, 65535},
                                         {KEY_D, EVENT_UP, 3}});
    // Plays the record directly, with no trigger, as one pass: 8 event reports plus the release
    // pair make 10.
    player.playRecord(macro, 1, {});
    ASSERT_EQ(sent.size(), 10u);
    // Each event waits its delay after it went out; the last one too, then the release pair.
    const std::vector<Duration> gaps = {15ms, 15ms, 15ms, 15ms, 16ms, 1000ms, 65535ms, 25ms, 10ms};
    for (std::size_t k = 0; k < gaps.size(); ++k) {
        EXPECT_EQ(sent[k + 1].time - sent[k].time, gaps[k]) << "after report " << k;
    }
    // The mouse turned the reports into host input at the same moments.
    const auto host = q5().hostLog();
    // Only the 8 key events reach the host. The release pair comes when nothing is held, so it
    // adds no host input.
    ASSERT_EQ(host.size(), 8u);
    EXPECT_EQ(host[0], (HostEvent{sent[0].time, HostEventKind::KeyDown, KEY_A}));
    EXPECT_EQ(host[7], (HostEvent{sent[7].time, HostEventKind::KeyUp, KEY_D}));
}

// Six key slots are full after the sixth down, so the seventh down changes no slot. It still sends
// a report equal to the one before it, on its own 15 ms schedule, and the host never sees key 10.
TEST_F(PlaybackTest, SeventhKeyDownIsDroppedAndItsReportStillGoesOut) {
    const MacroRecord macro = makeMacro({{4, EVENT_DOWN, 15},
                                         {5, EVENT_DOWN, 15},
                                         {6, EVENT_DOWN, 15},
                                         {7, EVENT_DOWN, 15},
                                         {8, EVENT_DOWN, 15},
                                         {9, EVENT_DOWN, 15},
                                         {10, EVENT_DOWN, 15}});
    player.playRecord(macro, 1, {});
    ASSERT_EQ(sent.size(), 9u);
    EXPECT_EQ(sent[5].bytes, (Bytes{7, CMD_KEYS, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(sent[6].bytes, (Bytes{7, CMD_KEYS, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(sent[6].time - sent[5].time, 15ms);
    int downs = 0;
    for (const HostEvent& e : q5().hostLog()) {
        if (e.kind == HostEventKind::KeyDown) {
            ++downs;
            EXPECT_NE(e.code, 10) << "the seventh key reached the host";
        }
    }
    EXPECT_EQ(downs, 6);
}

// Key up removes the first slot holding that key and shifts the later slots left. It also clears
// slot 5 in every case, even when the key was not held: with 4 to 9 held, releasing 20 still drops
// 9.
TEST_F(PlaybackTest, KeyUpTakesTheKeyOutAndAlwaysEmptiesSlotFive) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> held;
        std::uint8_t up;
        std::array<std::uint8_t, 6> slots;
    };
    const Case cases[] = {
        {"key not held, six held", {4, 5, 6, 7, 8, 9}, 20, {4, 5, 6, 7, 8, 0}},
        {"key not held, two held", {4, 5}, 20, {4, 5, 0, 0, 0, 0}},
        {"nothing held", {}, 4, {0, 0, 0, 0, 0, 0}},
        {"middle key", {4, 5, 6, 7, 8, 9}, 6, {4, 5, 7, 8, 9, 0}},
        {"first key", {4, 5}, 4, {5, 0, 0, 0, 0, 0}},
        {"last slot", {4, 5, 6, 7, 8, 9}, 9, {4, 5, 6, 7, 8, 0}},
        {"held twice: the first copy goes", {4, 5, 4}, 4, {5, 4, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Each case starts from nothing held. The reports sent while building the held keys are
        // cleared, so exactly the key-up report is checked.
        player.ReleaseAllInputs();
        for (std::uint8_t k : c.held) player.SendMacroEvent(k, EVENT_DOWN);
        sent.clear();
        player.SendMacroEvent(c.up, EVENT_UP);
        EXPECT_EQ(player.keySlots(), c.slots) << c.what;
        ASSERT_EQ(sent.size(), 1u) << c.what;
        Bytes expected = {7, CMD_KEYS};
        expected.insert(expected.end(), c.slots.begin(), c.slots.end());
        EXPECT_EQ(sent[0].bytes, expected) << c.what;
    }
}

// Byte 3 is active low. A held button clears its bit: left clears bit 0 (0xFE), middle clears bit
// 2 (0xFA), right clears bit 1 (0xF8). A code that is no button (243, 255), or an event type that
// is neither down nor up (3), leaves the byte as it was but still sends a report.
TEST_F(PlaybackTest, MouseButtonEventsDriveTheActiveLowByte) {
    struct Step {
        std::uint8_t code;
        std::uint8_t type;
        std::uint8_t byte;
    };
    const std::vector<Step> steps = {
        {CODE_LEFT_BUTTON, EVENT_DOWN, 0xFE},
        {CODE_MIDDLE_BUTTON, EVENT_DOWN, 0xFA},
        {CODE_RIGHT_BUTTON, EVENT_DOWN, 0xF8},
        {243, EVENT_DOWN, 0xF8},
        {255, EVENT_UP, 0xF8},
        {CODE_LEFT_BUTTON, 3, 0xF8},
        {CODE_LEFT_BUTTON, EVENT_UP, 0xF9},
        {CODE_RIGHT_BUTTON, EVENT_UP, 0xFB},
        {CODE_MIDDLE_BUTTON, EVENT_UP, 0xFF},
    };
    // Holds A first so that byte 2 of each button report shows what the previous key report left.
    player.SendMacroEvent(KEY_A, EVENT_DOWN);
    for (const Step& s : steps) {
        sent.clear();
        player.SendMacroEvent(s.code, s.type);
        ASSERT_EQ(sent.size(), 1u);
        // Only byte 3 is written: byte 2 still carries the held key of the previous report.
        EXPECT_EQ(sent[0].bytes, (Bytes{7, CMD_MOUSE_BUTTONS, KEY_A, s.byte, 0, 0, 0, 0}))
            << int(s.code) << "/" << int(s.type);
    }
    std::vector<std::string> host;
    for (const HostEvent& e : q5().hostLog()) {
        const std::string line = formatHostEvent(e);
        // Drops the first space-separated field of each formatted line, so only the kind and the
        // code are compared. The host sees no event for the steps that changed nothing.
        host.push_back(line.substr(line.find(' ') + 1));
    }
    EXPECT_EQ(host,
              (std::vector<std::string>{"key down 0x04", "button down left", "button down middle",
                                        "button down right", "button up left", "button up right",
                                        "button up middle"}));
}

// In loop mode a user macro repeats until the button's release arrives, ignoring the repeat count,
// and stops after LOOP_PASSES if it is never released. With loop mode off the repeat settings
// decide and a release changes nothing. A built-in macro plays one pass even in loop mode, despite
// repeat on with count 4.
TEST_F(PlaybackTest, LoopModeRepeatsAUserMacroWhileHeldAndABuiltInMacroOnce) {
    struct Case {
        const char* what;
        bool builtIn;
        int mode2;
        std::uint8_t repeatEnabled;
        std::uint16_t repeatCount;
        int releaseDuringPass;  // 0: never released
        int passes;
    };
    const Case cases[] = {
        {"released in pass 3", false, 1, 0, 0, 3, 3},
        {"released in pass 1", false, 1, 0, 0, 1, 1},
        {"loop mode ignores the repeat count", false, 1, 1, 2, 5, 5},
        {"never released: 10000 passes", false, 1, 0, 0, 0, LOOP_PASSES},
        {"loop mode off: once", false, 0, 0, 0, 0, 1},
        {"loop mode off: the release changes nothing", false, 0, 1, 3, 1, 3},
        {"built-in macro once", true, 1, 1, 4, 0, 1},
    };
    const std::size_t button = 3;
    for (const Case& c : cases) {
        const MacroRecord macro = makeMacro({{KEY_A, EVENT_DOWN, 20}, {KEY_A, EVENT_UP, 20}},
                                            c.repeatEnabled, c.repeatCount);
        if (c.builtIn) {
            builtIns.edit([&](BuiltInMacros& m) {
                m.records[2] = macro;
                m.count = 8;
            });
        } else {
            setUserMacros({MacroRecord{}, macro});
        }
        // Code 42 is user record 1, the slot that setUserMacros fills second. Code 33 is built-in
        // record 2.
        model.settings.K[button] = c.builtIn ? 33 : 42;
        model.settings.MACRO_MODE2 = c.mode2;
        sent.clear();
        int passesStarted = 0;
        // A pass is counted on its A-down report, the only key report with KEY_A in slot 0. The
        // release is fed to the reader from inside the observer, so it lands while that pass is
        // still playing.
        onSent = [&](const Sent& s) {
            if (s.bytes[1] != CMD_KEYS || s.bytes[2] != KEY_A) return;
            // The release arrives while the pass's first key is down.
            if (++passesStarted == c.releaseDuringPass) {
                const Bytes release = {INPUT_REPORT_ID, triggerOf(button), BUTTON_RELEASED};
                reader.processReport(release);
            }
        };
        pressAndServe(button);
        onSent = {};
        EXPECT_EQ(passesStarted, c.passes) << c.what;
        // Each pass ends with one buttons-up report, so their number must equal the passes played.
        EXPECT_EQ(ofCommand(CMD_MOUSE_BUTTONS).size(), static_cast<std::size_t>(c.passes))
            << c.what;
        EXPECT_FALSE(flags.macroPlaying()) << c.what;
        EXPECT_FALSE(flags.macroStopRequest()) << c.what;
    }
}

// A release that arrives when no macro plays must not leave a stop request behind. If it did, the
// next loop macro would stop after its first pass instead of running until its own release in pass
// 4.
TEST_F(PlaybackTest, AReleaseWhileIdleDoesNotCutTheNextLoopShort) {
    setUserMacros({makeMacro({{KEY_A, EVENT_DOWN, 20}, {KEY_A, EVENT_UP, 20}})});
    model.settings.K[3] = 41;
    model.settings.K[4] = 24;  // volume up: served at once
    model.settings.MACRO_MODE2 = 1;
    pressAndServe(4);
    // Its release comes when nothing plays.
    reader.processReport(Bytes{INPUT_REPORT_ID, triggerOf(4), BUTTON_RELEASED});
    EXPECT_FALSE(flags.macroStopRequest());

    int passes = 0;
    onSent = [&](const Sent& s) {
        if (s.bytes[1] == CMD_KEYS && s.bytes[2] == KEY_A && ++passes == 4) {
            reader.processReport(Bytes{INPUT_REPORT_ID, triggerOf(3), BUTTON_RELEASED});
        }
    };
    pressAndServe(3);
    EXPECT_EQ(passes, 4);
}

// Codes 21 to 30 map, in order, to the usages in the array. Each press sends one report carrying
// the usage big-endian in bytes 2 and 3, so two presses give two reports and two host events.
TEST_F(PlaybackTest, ConsumerCodesSendOneReportPerPress) {
    const std::array<std::uint16_t, 10> usages = {0x0223, 0x0183, 0x018A, 0x00E9, 0x00EA,
                                                  0x00B6, 0x00B5, 0x00E2, 0x00CD, 0x0192};
    for (int code = 21; code <= 30; ++code) {
        const std::uint16_t usage = usages[static_cast<std::size_t>(code - 21)];
        model.settings.K[6] = code;
        sent.clear();
        q5().clearLogs();
        pressAndServe(6);
        pressAndServe(6);
        ASSERT_EQ(sent.size(), 2u) << code;
        for (const Sent& s : sent) {
            EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 4),
                      (Bytes{7, CMD_CONSUMER_KEY, static_cast<std::uint8_t>(usage >> 8),
                             static_cast<std::uint8_t>(usage & 0xFF)}))
                << code;
        }
        const auto host = q5().hostLog();
        ASSERT_EQ(host.size(), 2u) << code;
        EXPECT_EQ(host[0].kind, HostEventKind::ConsumerPress);
        EXPECT_EQ(host[0].code, usage) << code;
    }
}

// Code 39 starts the calculator and code 40 the command prompt, once per press, with no report
// sent to the mouse.
TEST_F(PlaybackTest, LaunchCodesStartOneProgramPerPress) {
    struct Case {
        int code;
        int calculators;
        int prompts;
    };
    for (const Case& c : {Case{39, 3, 0}, Case{40, 0, 3}}) {
        launcher.clear();
        model.settings.K[1] = c.code;
        for (int i = 0; i < 3; ++i) pressAndServe(1);
        EXPECT_EQ(launcher.calculators, c.calculators) << c.code;
        EXPECT_EQ(launcher.commandPrompts, c.prompts) << c.code;
        EXPECT_TRUE(sent.empty()) << c.code;
    }
}

// Goes through the virtual mouse itself. The mouse steps its own level and reports it, and the
// reader and player mirror that level into the model, save it to the ini file and ask for one
// repaint. With all four levels enabled, the level runs 1, 2, 3, then wraps to 0.
TEST_F(PlaybackTest, DpiButtonMirrorsTheMouseLevelAndSavesIt) {
    model.settings.K[5] = 6;  // DPI cycle
    model.settings.DPI_LEVEL = 0;
    for (auto& en : model.settings.DPI_SET_EN) en = 1;
    applyAll();
    ASSERT_EQ(iniValue("Config2", "DPI_LEVEL"), "0");
    for (int expected : {1, 2, 3, 0, 1}) {
        const int paints = repaints;
        hand(5, true);
        hand(5, false);
        EXPECT_EQ(model.settings.DPI_LEVEL, expected);
        EXPECT_EQ(q5().state().dpiLevel, expected);
        EXPECT_EQ(iniValue("Config2", "DPI_LEVEL"), std::to_string(expected));
        EXPECT_EQ(repaints, paints + 1);
    }
    // The level is never pushed back to the mouse, so the host sends nothing.
    EXPECT_TRUE(sent.empty());
    // A press whose byte 2 is no level (0 ... 3) leaves the level alone.
    pressAndServe(5, 9);
    EXPECT_EQ(model.settings.DPI_LEVEL, 1);
    EXPECT_EQ(iniValue("Config2", "DPI_LEVEL"), "1");
}

// Code 14 steps USB_SPEED 0 to 3 and wraps, saving each step to the ini file. The press and
// release go through the virtual mouse, as in the DPI test.
TEST_F(PlaybackTest, ReportRateButtonStepsUsbSpeedAndSavesIt) {
    model.settings.K[2] = 14;
    model.settings.USB_SPEED = 0;
    applyAll();
    for (int expected : {1, 2, 3, 0, 1}) {
        hand(2, true);
        hand(2, false);
        EXPECT_EQ(model.settings.USB_SPEED, expected);
        EXPECT_EQ(iniValue("Config2", "USB_SPEED"), std::to_string(expected));
    }
    // Only this button tracks the rate: another button's press changes nothing.
    model.settings.K[4] = 30;
    pressAndServe(4);
    EXPECT_EQ(model.settings.USB_SPEED, 1);
}

// Trigger codes 247, 0xF9 and 0xFF belong to no button. Serving them must clear a pending stop
// request and the playing flag, send no report, start no program and change no setting.
TEST_F(PlaybackTest, ATriggerOfNoButtonChangesNothingAndClearsBothFlags) {
    const std::array<int, 7> functions = {6, 14, 24, 39, 41, 40, 31};
    for (std::size_t i = 0; i < functions.size(); ++i) model.settings.K[i] = functions[i];
    setUserMacros({makeMacro({{KEY_A, EVENT_DOWN, 20}})});
    applyAll();
    const auto before = profileValues(model.settings);
    for (std::uint8_t code : {std::uint8_t{247}, std::uint8_t{0xF9}, std::uint8_t{0xFF}}) {
        flags.onButtonPress(code, 2, false);
        reader.processReport(Bytes{INPUT_REPORT_ID, 0x10, 0});  // and a stop request
        ASSERT_TRUE(flags.macroStopRequest());
        ASSERT_TRUE(serveNext());
        EXPECT_FALSE(flags.macroPlaying()) << int(code);
        EXPECT_FALSE(flags.macroStopRequest()) << int(code);
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(launcher.calculators, 0);
    EXPECT_EQ(profileValues(model.settings), before);
    // The next press is a trigger of its own.
    pressAndServe(4);
    EXPECT_EQ(ofCommand(CMD_KEYS).size(), 2u);
}

// The macro is copied when it starts. An edit made during the first report, whether a new record,
// an event changed in place or an empty table, does not change what plays: A, then A B, then B,
// then the release pair's zeros.
TEST_F(PlaybackTest, ARunningMacroPlaysTheSnapshotTakenAtItsStart) {
    const MacroRecord original =
        makeMacro({{KEY_A, EVENT_DOWN, 20}, {KEY_B, EVENT_DOWN, 20}, {KEY_A, EVENT_UP, 20}});
    const MacroRecord other = makeMacro({{KEY_D, EVENT_DOWN, 30}});
    struct Case {
        const char* what;
        std::function<void(MacroTable&)> change;
    };
    const Case cases[] = {
        {"record edited",
         [&](MacroTable& t) { t.edit([&](UserMacros& m) { m.records[0] = other; }); }},
        {"event rewritten in place",
         [](MacroTable& t) {
             t.edit([](UserMacros& m) {
                 m.records[0].events[1] = {KEY_D, EVENT_DOWN};
                 m.records[0].eventCount = 2;
             });
         }},
        {"table replaced by an empty one",
         [](MacroTable& t) { t.edit([](UserMacros& m) { m = UserMacros{}; }); }},
    };
    for (const Case& c : cases) {
        setUserMacros({original});
        model.settings.K[0] = 41;
        sent.clear();
        bool changed = false;
        onSent = [&](const Sent&) {
            if (!changed) {
                changed = true;
                c.change(userMacros);
            }
        };
        pressAndServe(0);
        onSent = {};
        const auto keys = ofCommand(CMD_KEYS);
        ASSERT_EQ(keys.size(), 4u) << c.what;
        EXPECT_EQ(keys[0].bytes, (Bytes{7, CMD_KEYS, KEY_A, 0, 0, 0, 0, 0})) << c.what;
        EXPECT_EQ(keys[1].bytes, (Bytes{7, CMD_KEYS, KEY_A, KEY_B, 0, 0, 0, 0})) << c.what;
        EXPECT_EQ(keys[2].bytes, (Bytes{7, CMD_KEYS, KEY_B, 0, 0, 0, 0, 0})) << c.what;
    }
    // The next press plays what the table holds now: nothing, as it is empty.
    sent.clear();
    // The last case left an empty table with count 0, so this binding is past the count and sends
    // nothing, not even a release pair.
    pressAndServe(0);
    EXPECT_TRUE(sent.empty());
}

// Code 41 + i plays only when i is below the count. With count 2, code 42 (i = 1) plays and code
// 43 (i = 2) does not. With count 12, code 52 (i = 11) plays, and with count 11 it does not.
TEST_F(PlaybackTest, ABindingBeyondTheTableCountPlaysNothing) {
    struct Case {
        int count;
        int code;
        bool plays;
    };
    const Case cases[] = {
        {2, 42, true}, {2, 43, false}, {0, 41, false}, {12, 52, true}, {11, 52, false}};
    for (const Case& c : cases) {
        // Every slot holds a macro, also those past the count (left from a larger table).
        userMacros.edit([&](UserMacros& m) {
            for (auto& r : m.records) r = makeMacro({{KEY_C, EVENT_DOWN, 15}});
            m.count = static_cast<std::int16_t>(c.count);
        });
        model.settings.K[3] = c.code;
        sent.clear();
        pressAndServe(3);
        EXPECT_EQ(!sent.empty(), c.plays) << c.count << " " << c.code;
        EXPECT_FALSE(flags.macroPlaying());
    }
}

// Unlike a user binding past the count, a built-in slot with no macro still plays: code 38 is
// built-in slot 7, and pressing it sends just the release pair, buttons (0x16) then keys (0x15).
TEST_F(PlaybackTest, AnEmptyBuiltInSlotPlaysAsAnEmptyMacro) {
    // constMacro.dat held no macro for slot 7: the press still ends with one release pair.
    builtIns.edit([](BuiltInMacros& m) { m.count = 0; });
    model.settings.K[3] = 38;
    pressAndServe(3);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes[1], 0x16);
    EXPECT_EQ(sent[1].bytes[1], 0x15);
}

}  // namespace
}  // namespace kor
