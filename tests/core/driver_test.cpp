// The program's core below the window (DriverState) with its two workers on the virtual mouse,
// in virtual time: start-up, a macro button on the host, the orderly end, unplugging, strange
// input reports, reset to defaults, and everything at once (also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "config/ConfigFile.h"
#include "config/FileSets.h"
#include "config/SettingsRules.h"
#include "core/DriverState.h"
#include "macro/MacroFiles.h"
#include "platform/Utf.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"
#include "platform/linux/PosixFiles.h"
#include "support/Fakes.h"
#include "support/Macros.h"
#include "support/TempFolder.h"
#include "support/Ticker.h"

namespace kor {
namespace {

namespace fs = std::filesystem;
using test::Ev;
using test::makeMacro;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t KEY_A = 4, KEY_B = 5;
constexpr std::size_t APPLY_REPORTS = 14;

using RecordingSink = test::RecordingMessages;

// Every feature report the core sends, as it goes out; a test can wait for a count.
class ReportLog {
  public:
    void add(std::span<const std::uint8_t> r) {
        std::lock_guard lock(mutex_);
        reports_.emplace_back(r.begin(), r.end());
        changed_.notify_all();
    }
    void waitFor(std::size_t n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return reports_.size() >= n; });
    }
    std::vector<Bytes> all() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return reports_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Bytes> reports_;
};

// A folder as the program ships it: config.ini with profile 1 current and English, the user
// macros, the built-in macros and the default macros, written with the program's own savers.
class ProgramFolder {
  public:
    ProgramFolder() : path(folder.path()) {}

    // Profile 1 = the reset defaults with `edit` applied.
    template <class Edit>
    void writeConfig(Edit edit) {
        SettingsModel model;
        putResetDefaults(model.settings);
        edit(model.settings);
        ConfigFile config(ini, model, path);
        ASSERT_TRUE(config.saveProfile(config.configPath(), 1));
        ASSERT_TRUE(ini.set(config.configPath(), INIT_SECTION, CUR_CONFIG_KEY, "1"));
        ASSERT_TRUE(ini.set(config.configPath(), INIT_SECTION, VER_SEL_KEY, "1"));
    }
    void writeUserMacros(const std::vector<MacroRecord>& records) {
        writeMacros(userMacroFileOf(path, 1), records);
    }
    void writeBuiltInMacros(const std::vector<MacroRecord>& records) {
        // Same file format as the user table.
        writeMacros(builtInMacroFileOf(path), records);
    }
    void writeDefaultMacros(const std::vector<MacroRecord>& records) {
        const fs::path file = defaultMacroFileOf(skinsFolderOf(path), 1);
        fs::create_directories(file.parent_path());
        writeMacros(file, records);
    }
    std::vector<MacroRecord> readUserMacros() {
        MacroTable table;
        RecordingSink sink;
        loadUserMacros(userMacroFileOf(path, 1), table, ini, sink);
        const UserMacros m = table.contents();
        return {m.records.begin(), m.records.begin() + m.count};
    }

    test::TempFolder folder{"kor_driver"};
    fs::path path;
    PosixIniFiles ini;

  private:
    void writeMacros(const fs::path& file, const std::vector<MacroRecord>& records) {
        ASSERT_TRUE(test::writeMacroFile(file, records, ini));
    }
};

// The core on the virtual mouse. The bus and the mouse outlive the core, so a test can look
// at the mouse after the core is gone.
struct Core {
    Core(const fs::path& folder, VirtualClock::Mode mode, EmulatedBusOptions options = {},
         WorkerPriority* priority = nullptr)
        : clock(mode), bus(clock, options) {
        make(folder, bus, priority);
    }
    // A core whose HID bus is `hid` (wrapping this core's emulated bus).
    Core(const fs::path& folder, VirtualClock::Mode mode, EmulatedBusOptions options,
         const std::function<HidBus&(EmulatedHidBus&)>& wrap)
        : clock(mode), bus(clock, options) {
        make(folder, wrap(bus));
    }

    void make(const fs::path& folder, HidBus& hid, WorkerPriority* priority = nullptr) {
        state = std::make_unique<DriverState>(
            folder, DriverPorts{hid, desktop, launcher, clock, messages, files, priority});
        state->channel.setObserver([this](std::span<const std::uint8_t> r) { sent.add(r); });
    }

    // Start-up before the window: workers, configuration and macros, discovery, apply.
    void startUp() {
        state->startWorkers();
        state->loadConfiguration();
        ASSERT_TRUE(state->findMouse());
        state->apply();
    }

    VirtualQ5& q5() { return bus.q5(); }

    std::vector<std::string> hostTimeline(Duration origin) {
        std::vector<std::string> out;
        for (HostEvent e : q5().hostLog()) {
            e.time -= origin;
            out.push_back(formatHostEvent(e));
        }
        return out;
    }

    VirtualClock clock;
    EmulatedHidBus bus;
    MemoryDesktopSettings desktop;
    test::RecordingLauncher launcher;
    RecordingSink messages;
    PosixFiles files;
    ReportLog sent;
    std::unique_ptr<DriverState> state;
};

using test::Ticker;

class ThreadedDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.writeConfig([](MouseSettings& s) {
            s.K[3] = 41;  // user macro 0
            s.DPI_SPEED = 2;
        });
        folder.writeUserMacros({makeMacro({{KEY_A, EVENT_DOWN, 30},
                                           {KEY_B, EVENT_DOWN, 40},
                                           {KEY_B, EVENT_UP, 0},
                                           {KEY_A, EVENT_UP, 100}}),
                                makeMacro({{KEY_A, EVENT_DOWN, 0},
                                           {CODE_LEFT_BUTTON, EVENT_DOWN, 60000},
                                           {KEY_B, EVENT_DOWN, 60000}})});
        folder.writeBuiltInMacros({makeMacro({{KEY_B, EVENT_DOWN, 15}, {KEY_B, EVENT_UP, 15}})});
    }

    ProgramFolder folder;
};

TEST_F(ThreadedDriver, StartUpThenAMacroButtonPlaysTheMacroOnTheHost) {
    Core core(folder.path, VirtualClock::Mode::Automatic);
    core.startUp();
    EXPECT_TRUE(core.messages.messages.empty());
    EXPECT_EQ(core.state->model.currentProfile, 1);
    EXPECT_EQ(core.state->userMacros.count(), 2);
    EXPECT_EQ(core.state->builtInMacros.count(), 1);
    EXPECT_EQ(core.desktop.speed, 4);
    EXPECT_EQ(core.q5().state().buttonValue[3], 0);  // left to the program
    ASSERT_EQ(core.sent.size(), APPLY_REPORTS);

    core.bus.waitForBlockedReads(1);
    core.q5().clearLogs();
    const Duration pressed = core.clock.now();
    ASSERT_TRUE(core.q5().press(3));
    core.sent.waitFor(APPLY_REPORTS + 6);  // four events and the release pair
    ASSERT_TRUE(core.state->flags.waitUntilIdle());
    ASSERT_TRUE(core.q5().release(3));

    EXPECT_EQ(core.hostTimeline(pressed), (std::vector<std::string>{
                                              "t=0.000 vendor report F5 01",
                                              "t=0.000 key down 0x04",
                                              "t=30.000 key down 0x05",
                                              "t=70.000 key up 0x05",
                                              "t=85.000 key up 0x04",
                                              "t=205.000 vendor report F5 80",
                                          }));
    const auto log = core.q5().featureLog();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[4].bytes, (Bytes{7, 0x16, 0, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(log[5].bytes, (Bytes{7, 0x15, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(log[5].time - log[4].time, 10ms);
    EXPECT_FALSE(core.state->flags.macroStopRequest());
}

// Remembers which threads asked to be raised.
class RecordingPriority final : public WorkerPriority {
  public:
    WorkerRaise raiseCurrentThread() override {
        std::lock_guard lock(mutex_);
        raised_.push_back(std::this_thread::get_id());
        return {};
    }
    WorkerRaise expectedRaise() override { return {}; }
    std::vector<std::thread::id> raised() {
        std::lock_guard lock(mutex_);
        return raised_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::thread::id> raised_;
};

TEST_F(ThreadedDriver, EachWorkerRaisesItsOwnThread) {
    RecordingPriority priority;
    Core core(folder.path, VirtualClock::Mode::Automatic, {}, &priority);
    core.startUp();
    std::mutex mutex;
    std::vector<std::thread::id> senders;
    core.state->channel.setObserver([&](std::span<const std::uint8_t> r) {
        {
            std::lock_guard lock(mutex);
            senders.push_back(std::this_thread::get_id());
        }
        core.sent.add(r);
    });
    core.bus.waitForBlockedReads(1);
    ASSERT_TRUE(core.q5().press(3));
    core.sent.waitFor(APPLY_REPORTS + 6);  // four events and the release pair
    ASSERT_TRUE(core.state->flags.waitUntilIdle());
    core.state->exitDriver();

    const std::vector<std::thread::id> raised = priority.raised();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_NE(raised[0], raised[1]);
    for (const std::thread::id id : raised) EXPECT_NE(id, std::this_thread::get_id());
    // The macro's reports went out from a raised thread (the leaving report from this one).
    std::lock_guard lock(mutex);
    ASSERT_GT(senders.size(), 1u);
    EXPECT_NE(std::find(raised.begin(), raised.end(), senders.front()), raised.end());
    EXPECT_EQ(senders.back(), std::this_thread::get_id());
}

TEST(ThreadedStartUp, WithoutConfigIniProfileOneGetsTheDefaultsAndApplyingWritesSixAndOne) {
    test::TempFolder empty{"kor_noconfig"};
    Core core(empty.path(), VirtualClock::Mode::Automatic);
    core.startUp();
    EXPECT_EQ(core.state->model.currentProfile, 1);
    EXPECT_EQ(core.state->model.language, 0);
    EXPECT_EQ(profileValues(core.state->model.settings), profileValues(defaultSettings()));
    EXPECT_EQ(core.desktop.speed, 8);  // pointer speed step 4
    EXPECT_EQ(core.desktop.lines, 3);  // three wheel lines
    // The mouse keeps its left click and every DPI level.
    const Q5State mouse = core.q5().state();
    EXPECT_EQ(mouse.buttonValue[0], 1);
    for (const DpiSlot& slot : mouse.dpiSlots) EXPECT_TRUE(slot.enabled);
    // The two missing macro files were each reported once.
    EXPECT_EQ(core.messages.messages,
              (std::vector<std::string>(2, std::string(MSG_FILE_NOT_FOUND))));

    std::vector<std::string> expected = {"[Init]", "CurConfig", "[Config6]"};
    expected.insert(expected.end(), PROFILE_KEYS.begin(), PROFILE_KEYS.end());
    expected.push_back("[Config1]");
    expected.insert(expected.end(), PROFILE_KEYS.begin(), PROFILE_KEYS.end());
    EXPECT_EQ(test::iniOutline(configPathOf(empty.path())), expected);
    PosixIniFiles ini;
    EXPECT_EQ(ini.get(configPathOf(empty.path()), "Init", "CurConfig", "", 5), "1");
}

TEST(ThreadedStartUp, NoMouseThenTheOrderlyEndStillEndsEverything) {
    for (const bool readOpenFails : {false, true}) {
        test::TempFolder empty{"kor_nomouse"};
        EmulatedBusOptions options;
        options.q5Plugged = readOpenFails;
        Core core(empty.path(), VirtualClock::Mode::Automatic, options);
        if (readOpenFails) {
            core.bus.failOpen(core.bus.q5InputPath(), {"Permission denied", true}, HidAccess::Read);
        }
        core.state->startWorkers();
        core.state->loadConfiguration();
        EXPECT_EQ(core.state->findMouse(), readOpenFails);
        core.desktop.speed = 3;
        core.state->exitDriver();  // must return although the reader has nothing to read
        EXPECT_EQ(core.desktop.speed, 10);
        // The leaving report is attempted even without a mouse, and reaches it when there is one.
        EXPECT_EQ(core.sent.size(), 1u);
        if (readOpenFails) {
            ASSERT_FALSE(core.q5().featureLog().empty());
            EXPECT_EQ(core.q5().featureLog().back().bytes[1], 0x20);
        }
    }
}

// The end of the program, or of the core, while a macro holds a key and a mouse button.
TEST_F(ThreadedDriver, EndingWhileAMacroPlaysReleasesEverythingFirst) {
    for (bool exitDriver : {true, false}) {
        Core core(folder.path, VirtualClock::Mode::Manual);
        core.startUp();
        core.state->model.settings.K[3] = 42;  // the macro holding A and the left button
        core.bus.waitForBlockedReads(1);
        core.q5().clearLogs();
        ASSERT_TRUE(core.q5().press(3));
        core.sent.waitFor(APPLY_REPORTS + 1);  // A down, then its 15 ms
        core.clock.waitForSleepers(1);
        core.clock.advance(15ms);
        core.sent.waitFor(APPLY_REPORTS + 2);  // the left button down, then 60 s
        core.clock.waitForSleepers(1);
        ASSERT_EQ(core.q5().state().heldKeys[0], KEY_A);

        if (exitDriver) {
            core.state->exitDriver();
            core.state->exitDriver();  // twice is harmless
            EXPECT_TRUE(core.state->exiting());
            EXPECT_EQ(core.desktop.speed, 10);
            EXPECT_FALSE(core.state->flags.macroPlaying());
            // The workers are gone: a press is no longer served.
            ASSERT_TRUE(core.q5().release(3));
            ASSERT_TRUE(core.q5().press(3));
        } else {
            core.state.reset();
        }

        std::vector<int> commands;
        const auto log = core.q5().featureLog();
        for (const auto& e : log) commands.push_back(e.bytes[1]);
        std::vector<int> expected = {0x15, 0x16, 0x16, 0x15};
        if (exitDriver) expected.push_back(0x20);
        EXPECT_EQ(commands, expected) << (exitDriver ? "ExitDriver" : "destroyed");
        EXPECT_EQ(log[2].bytes[3], 0xFF);
        EXPECT_EQ(log[3].bytes, (Bytes{7, 0x15, 0, 0, 0, 0, 0, 0}));
        const Q5State mouse = core.q5().state();
        EXPECT_EQ(mouse.heldKeys, (std::array<std::uint8_t, 6>{}));
        EXPECT_EQ(mouse.buttonByte, 0xFF);
        EXPECT_EQ(mouse.programLeft, exitDriver);
        std::vector<std::string> host;
        for (const HostEvent& e : core.q5().hostLog()) {
            const std::string line = formatHostEvent(e);
            host.push_back(line.substr(line.find(' ') + 1));
        }
        std::vector<std::string> expectedHost = {"vendor report F5 01", "key down 0x04",
                                                 "button down left", "button up left",
                                                 "key up 0x04"};
        if (exitDriver) {
            expectedHost.push_back("vendor report F5 80");
            expectedHost.push_back("vendor report F5 01");
        }
        EXPECT_EQ(host, expectedHost);
    }
}

TEST_F(ThreadedDriver, UnpluggingTheMouseMidMacroLeavesNothingStuck) {
    Core core(folder.path, VirtualClock::Mode::Manual);
    core.startUp();
    const std::string path = core.state->link.mouseInterfacePath();
    core.bus.waitForBlockedReads(1);
    ASSERT_TRUE(core.q5().press(3));
    core.sent.waitFor(APPLY_REPORTS + 1);
    core.clock.waitForSleepers(1);
    core.bus.unplug(core.bus.q5Device());
    {
        // The macro runs to its end (its reports now fail), the reader retries its dead handle.
        Ticker ticker(core.clock);
        core.sent.waitFor(APPLY_REPORTS + 6);
        ASSERT_TRUE(core.state->flags.waitUntilIdle());
    }
    EXPECT_FALSE(core.state->flags.macroStopRequest());
    // The mouse let go of everything when it lost power and stays in its power-on state.
    EXPECT_EQ(core.q5().state(), VirtualQ5::powerOnState());
    const auto host = core.q5().hostLog();
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(host.back().kind, HostEventKind::KeyUp);

    // Removal of the mouse ends the program without hanging on the sleeping reader.
    EXPECT_EQ(core.state->link.onDeviceChange(HidChange::Removal, path),
              DeviceChangeAction::ExitDriver);
    core.state->exitDriver();
    EXPECT_EQ(core.desktop.speed, 10);
}

// Input reports from a script in front of the mouse's own: any content and length, failed
// reads. When the script is done, reads go to the mouse again.
struct InputScript {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::optional<Bytes>> items;  // nothing: a failed read
    bool drained = false;
    std::function<void()> beforeEach;  // runs on the reader's thread before each item

    void waitDrained() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return drained; });
    }
};

class ScriptedReadDevice final : public HidDevice {
  public:
    ScriptedReadDevice(std::unique_ptr<HidDevice> inner, InputScript& script)
        : inner_(std::move(inner)), script_(script) {}
    std::optional<HidAttributes> attributes() override { return inner_->attributes(); }
    std::optional<HidCaps> capabilities() override { return inner_->capabilities(); }
    bool setFeature(std::span<const std::uint8_t> r) override { return inner_->setFeature(r); }
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer, std::stop_token stop) override {
        if (script_.beforeEach && !script_.drained) script_.beforeEach();
        {
            std::lock_guard lock(script_.mutex);
            if (!script_.items.empty()) {
                const std::optional<Bytes> item = std::move(script_.items.front());
                script_.items.pop_front();
                if (!item) return std::nullopt;
                const std::size_t n = std::min(buffer.size(), item->size());
                std::copy_n(item->begin(), n, buffer.begin());
                return n;
            }
            script_.drained = true;
            script_.cv.notify_all();
        }
        return inner_->read(buffer, stop);
    }

  private:
    std::unique_ptr<HidDevice> inner_;
    InputScript& script_;
};

class ScriptedBus final : public HidBus {
  public:
    ScriptedBus(EmulatedHidBus& inner, InputScript& script) : inner_(inner), script_(script) {}
    std::vector<std::string> interfaces() override { return inner_.interfaces(); }
    std::unique_ptr<HidDevice> open(const std::string& path, HidAccess access,
                                    HidOpenError* error) override {
        std::unique_ptr<HidDevice> device = inner_.open(path, access, error);
        if (device && access == HidAccess::Read && path == inner_.q5InputPath()) {
            return std::make_unique<ScriptedReadDevice>(std::move(device), script_);
        }
        return device;
    }
    void setListener(Listener listener) override { inner_.setListener(std::move(listener)); }

  private:
    EmulatedHidBus& inner_;
    InputScript& script_;
};

TEST_F(ThreadedDriver, StrangeInputReportsNeitherCrashNorLeaveFlagsOrKeysBehind) {
    for (int mode2 : {0, 1}) {
        folder.writeConfig([&](MouseSettings& s) {
            s.K = {41, 42, 24, 6, 14, 39, 31};
            s.MACRO_MODE2 = mode2;
        });
        InputScript script;
        std::mt19937 random(1234 + static_cast<unsigned>(mode2));
        auto byte = [&] { return static_cast<std::uint8_t>(random() & 0xFF); };
        auto chance = [&](unsigned percent) { return random() % 100 < percent; };
        for (int i = 0; i < 300; ++i) {
            if (chance(5)) {
                script.items.emplace_back(std::nullopt);
                continue;
            }
            Bytes r(random() % 300);
            for (auto& b : r) b = byte();
            if (!r.empty() && chance(80)) r[0] = INPUT_REPORT_ID;
            if (r.size() > 1 && chance(70)) r[1] = static_cast<std::uint8_t>(0xF1 + random() % 15);
            if (r.size() > 2 && chance(40)) r[2] = BUTTON_RELEASED;
            script.items.emplace_back(std::move(r));
        }
        // The last report stops whatever still plays.
        script.items.emplace_back(Bytes{INPUT_REPORT_ID, 0x10, 0});

        EmulatedBusOptions options;
        options.q5InputReportLength = 300;  // more than the input buffer holds
        std::unique_ptr<ScriptedBus> scripted;
        Core core(folder.path, VirtualClock::Mode::Automatic, options,
                  [&](EmulatedHidBus& bus) -> HidBus& {
                      scripted = std::make_unique<ScriptedBus>(bus, script);
                      return *scripted;
                  });
        // Now and then the next report waits until playback is idle, so that presses start
        // macros instead of only stopping them.
        std::mt19937 pace(99);
        script.beforeEach = [&] {
            if (pace() % 100 < 30) core.state->flags.waitUntilIdle();
        };
        core.startUp();
        script.waitDrained();
        ASSERT_TRUE(core.state->flags.waitUntilIdle());
        EXPECT_FALSE(core.state->flags.macroStopRequest()) << mode2;
        const Q5State mouse = core.q5().state();
        EXPECT_EQ(mouse.heldKeys, (std::array<std::uint8_t, 6>{})) << mode2;
        EXPECT_EQ(mouse.buttonByte, 0xFF) << mode2;
        EXPECT_GE(core.state->model.settings.DPI_LEVEL, 0);
        EXPECT_LT(core.state->model.settings.DPI_LEVEL, 4);

        // The script did make it play.
        const std::size_t before = core.sent.size();
        EXPECT_GT(before, APPLY_REPORTS + 20) << mode2;

        // The mouse's own press of the volume button is still served, once.
        core.q5().clearLogs();
        ASSERT_TRUE(core.q5().press(2));
        ASSERT_TRUE(core.q5().release(2));
        core.sent.waitFor(before + 1);
        ASSERT_TRUE(core.state->flags.waitUntilIdle());
        const auto sent = core.sent.all();
        EXPECT_EQ(sent.back()[1], 0x17) << mode2;
        core.state.reset();
        EXPECT_EQ(core.sent.size(), before + 1) << mode2;
    }
}

TEST_F(ThreadedDriver, ResetToDefaultsRewritesProfilesMacrosAndApplies) {
    // Factory sections and a current profile 3.
    for (int n = 2; n <= 5; ++n) {
        const std::string section = n == 5 ? "CfgReset_EN5" : "CfgReset" + std::to_string(n);
        ASSERT_TRUE(folder.ini.set(configPathOf(folder.path), section, "FIRE_TIME",
                                   std::to_string(100 + n)));
        ASSERT_TRUE(folder.ini.set(configPathOf(folder.path), section, "K0", "1"));
    }
    ASSERT_TRUE(folder.ini.set(configPathOf(folder.path), "Init", "CurConfig", "3"));
    const std::vector<MacroRecord> defaults = {
        makeMacro({{KEY_B, EVENT_DOWN, 20}}, 0, 0, u"default")};

    struct Case {
        const char* what;
        bool defaultFileThere;
    };
    for (const Case c :
         {Case{"default macros there", true}, Case{"default macros missing", false}}) {
        if (c.defaultFileThere) folder.writeDefaultMacros(defaults);
        const std::vector<MacroRecord> userBefore = folder.readUserMacros();
        Core core(folder.path, VirtualClock::Mode::Automatic);
        core.startUp();
        int refreshes = 0;
        core.state->resetToDefaults([&] { ++refreshes; });

        EXPECT_EQ(refreshes, 1) << c.what;
        EXPECT_EQ(core.sent.size(), 2 * APPLY_REPORTS) << c.what;
        const fs::path config = configPathOf(folder.path);
        MouseSettings expected1;
        putResetDefaults(expected1);
        EXPECT_EQ(profileValues(readProfileSection(folder.ini, config, "Config1")),
                  profileValues(expected1))
            << c.what;
        EXPECT_EQ(folder.ini.get(config, "Config5", "FIRE_TIME", "", 10), "105") << c.what;
        EXPECT_EQ(folder.ini.get(config, "Config3", "FIRE_TIME", "", 10), "103") << c.what;
        EXPECT_EQ(core.state->model.settings.FIRE_TIME, 103) << c.what;
        EXPECT_EQ(core.q5().state().fireInterval, 103 / 8) << c.what;
        EXPECT_EQ(profileValues(readProfileSection(folder.ini, config, "Config6")),
                  profileValues(readProfileSection(folder.ini, config, "Config3")))
            << c.what;
        if (c.defaultFileThere) {
            EXPECT_TRUE(core.messages.messages.empty()) << c.what;
            EXPECT_EQ(folder.readUserMacros(), defaults) << c.what;
            EXPECT_EQ(core.state->userMacros.count(), 1) << c.what;
        } else {
            EXPECT_EQ(core.messages.messages,
                      std::vector<std::string>{std::string(MSG_FILE_NOT_FOUND)})
                << c.what;
            // The user's macros stay, in the table and in their file.
            EXPECT_EQ(folder.readUserMacros(), userBefore) << c.what;
            EXPECT_EQ(core.state->userMacros.count(), static_cast<int>(userBefore.size()))
                << c.what;
        }
        fs::remove(defaultMacroFileOf(skinsFolderOf(folder.path), 1));
        folder.writeUserMacros(userBefore);
    }
}

// A save that cannot write its file: applying and resetting still do everything else and
// name the first file they could not write; a macro file that could not be saved gets the
// user's macros back into the table, as the file still holds them.
TEST(DriverReset, SavesThatFailNameTheirFile) {
    ProgramFolder folder;
    folder.writeConfig([](MouseSettings&) {});
    const std::vector<MacroRecord> user = {makeMacro({{KEY_A, EVENT_DOWN, 20}}, 0, 0, u"mine")};
    folder.writeUserMacros(user);
    folder.writeDefaultMacros({makeMacro({{KEY_B, EVENT_DOWN, 20}}, 0, 0, u"default")});
    const fs::path config = configPathOf(folder.path);
    const fs::path macros = userMacroFileOf(folder.path, 1);

    struct Case {
        const char* what;
        fs::path blocked;  // replaced by a folder, which no save can write
        std::optional<fs::path> applyFails;
        std::optional<fs::path> resetFails;
    };
    for (const Case& c : {Case{"config.ini", config, config, config},
                          Case{"macro file", macros, std::nullopt, macros}}) {
        Core core(folder.path, VirtualClock::Mode::Automatic);
        core.startUp();
        const fs::path kept = folder.path / "kept";
        fs::rename(c.blocked, kept);
        fs::create_directory(c.blocked);
        const std::size_t before = core.sent.size();

        EXPECT_EQ(core.state->apply().failedFile(), c.applyFails) << c.what;
        EXPECT_EQ(core.sent.size(), before + APPLY_REPORTS) << c.what;
        int refreshes = 0;
        EXPECT_EQ(core.state->resetToDefaults([&] { ++refreshes; }).failedFile(), c.resetFails)
            << c.what;
        EXPECT_EQ(core.sent.size(), before + 2 * APPLY_REPORTS) << c.what;
        const std::string firstName = core.state->userMacros.read(
            [](const UserMacros& m) { return utf16ToUtf8(m.records[0].nameText()); });
        EXPECT_EQ(firstName, c.blocked == macros ? "mine" : "default") << c.what;
        EXPECT_EQ(refreshes, c.blocked == macros ? 2 : 1) << c.what;

        fs::remove(c.blocked);
        fs::rename(kept, c.blocked);
        folder.writeUserMacros(user);
    }
}

// Everything at once: the window's thread applies, edits the macros and the bindings and
// reloads the macro file, the hand presses buttons, the reader reads and playback plays.
// Labelled for the ThreadSanitizer stage.
TEST(ThreadedCore, ApplyingEditingAndPlayingAtOnce) {
    ProgramFolder folder;
    folder.writeConfig([](MouseSettings& s) { s.K = {1, 41, 42, 24, 6, 14, 31}; });
    folder.writeUserMacros({makeMacro({{KEY_A, EVENT_DOWN, 20}, {KEY_A, EVENT_UP, 20}}),
                            makeMacro({{CODE_LEFT_BUTTON, EVENT_DOWN, 15},
                                       {KEY_B, EVENT_DOWN, 15},
                                       {CODE_LEFT_BUTTON, EVENT_UP, 15}})});
    folder.writeBuiltInMacros({makeMacro({{KEY_B, EVENT_DOWN, 15}})});
    Core core(folder.path, VirtualClock::Mode::Automatic);
    core.startUp();
    DriverState& state = *core.state;

    std::jthread hand([&] {
        for (int i = 0; i < 400; ++i) {
            const std::size_t button = 1 + static_cast<std::size_t>(i) % 6;
            core.q5().press(button);
            if (i % 3 != 0) core.q5().release(button);
        }
    });
    std::jthread window([&] {
        for (int i = 0; i < 40; ++i) {
            state.model.settings.MACRO_MODE2 = i % 2;
            state.model.settings.K[2] = i % 3 == 0 ? 41 : 42;
            state.userMacros.edit([&](UserMacros& m) {
                m.records[0].events[0].code = static_cast<std::uint8_t>(KEY_A + i % 20);
                m.records[0].setDelay(1, static_cast<std::uint16_t>(i));
                m.count = static_cast<std::int16_t>(1 + i % 2);
            });
            if (i % 5 == 0) state.loadUserMacrosOfLanguage();
            state.apply();
        }
    });
    hand.join();
    window.join();
    for (std::size_t b = 0; b < 7; ++b) core.q5().release(b);
    core.state.reset();

    const Q5State mouse = core.q5().state();
    EXPECT_EQ(mouse.heldKeys, (std::array<std::uint8_t, 6>{}));
    EXPECT_EQ(mouse.buttonByte, 0xFF);
    EXPECT_GE(core.sent.size(), 41 * APPLY_REPORTS);
}

}  // namespace
}  // namespace kor
