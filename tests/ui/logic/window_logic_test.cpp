// The main window's logic on the virtual mouse, with a recording window, prompts and tray: the
// start-up sequence, saves that fail, the tray, the language switch, unplugging, the settings
// files and the LED preview's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/FileSets.h"
#include "config/SettingsRules.h"
#include "core/DriverState.h"
#include "device/DeviceValues.h"
#include "macro/MacroFiles.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"
#include "platform/linux/PosixFiles.h"
#include "support/Fakes.h"
#include "support/ShippedFolder.h"
#include "support/ShippedMenus.h"
#include "support/Ticker.h"
#include "support/UiFakes.h"
#include "ui/logic/MainWindowLogic.h"
#include "ui/logic/Texts.h"

namespace kor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::RecordingPrompts;
using test::RecordingTray;

// The number of feature reports one apply sends to the virtual mouse. The start-up test checks the
// first apply against it, and the profile tab test expects the log to grow by exactly this many
// after an Apply click.
constexpr std::size_t APPLY_REPORTS = 14;

// The window as the logic sees it: every call recorded.
class RecordingHost : public WindowHost {
  public:
    // Only what the tests check leaves a trace. Skin and invalidation calls bump counters, the
    // rest push strings onto calls, and paintNow leaves nothing at all.
    void setTitle(std::string_view t) override { title = t; }
    void addAboutItem(std::string_view text) override { aboutItems.emplace_back(text); }
    // The layouts passed in are ignored here; the tests read them through logic.layouts() instead.
    void prepareSkin(const SkinLayouts&) override { ++skinsPrepared; }
    void skinChanged() override { ++skinChanges; }
    // Every area counts alike, so this counter cannot tell a whole-window invalidation from a
    // macro-page one.
    void invalidate(PaintArea) override { ++invalidations; }
    void paintNow() override {}
    void startWindowMove() override { calls.push_back("move"); }
    void minimise() override { calls.push_back("minimise"); }
    // hideWindow and showRestored keep visible in step with the logic's requests, so tray and page
    // tests can check the window's state without searching calls.
    void hideWindow() override {
        visible = false;
        calls.push_back("hide");
    }
    void showRestored() override {
        visible = true;
        calls.push_back("show");
    }
    // The offset of (1000, 2000) keeps a screen point apart from the window point it came from.
    // For example, window point (10, 20) becomes (1010, 2020); the popup and warning checks build
    // their expected points the same way.
    ScreenPoint toScreen(WindowPoint p) const override { return {p.x + 1000, p.y + 2000}; }
    void createMacroControls(const SkinLayouts&) override { calls.push_back("controls"); }
    void destroyMacroControls() override { calls.push_back("no controls"); }
    void updateMacroControls() override { calls.push_back("macro controls"); }
    // Item number and screen point go into one string, so a test can count exact matches with
    // std::count.
    void showFunctionPopup(int item, ScreenPoint at) override {
        calls.push_back("popup " + std::to_string(item) + " at " + std::to_string(at.x) + "," +
                        std::to_string(at.y));
    }
    void closeFunctionPopup() override { calls.push_back("close popup"); }
    // Marking the window invisible here means a tray double click after the end still finds
    // visible false.
    void destroyWindow() override {
        destroyed = true;
        visible = false;
        calls.push_back("destroy");
    }

    std::string title;
    std::vector<std::string> aboutItems;
    int skinsPrepared = 0;
    int skinChanges = 0;
    int invalidations = 0;
    // Starts true: before any hide or show call, the window counts as shown.
    bool visible = true;
    bool destroyed = false;
    // An ordered record of every call that carries a string. Tests count entries in it, or clear
    // it to watch only what follows.
    std::vector<std::string> calls;
};

using test::Ticker;

// The program below the window, on a copy of the shipped data folder and the virtual mouse.
struct Rig {
    // Members are built in declaration order, not in the order of this list. So folder, files,
    // ini, clock, bus and the fakes exist before state and logic take references to them, and
    // reordering the fields would hand those two unbuilt objects. The repaint callback captures
    // this and counts into an atomic, so it can be bumped from a thread other than the test's. The
    // default menus are the shipped ones; the tray test passes an empty MenuResources.
    explicit Rig(EmulatedBusOptions options = {}, MenuResources menus = test::shippedMenus())
        : clock(VirtualClock::Mode::Manual),
          bus(clock, options),
          state(folder.path(), DriverPorts{bus, desktop, launcher, clock, prompts, files}),
          logic(
              state, prompts, tray, host, [this](PaintArea) { ++repaints; }, std::move(menus)) {}

    // The Ticker exists only while startUp runs and is destroyed before start returns. The default
    // action shows the plug-in message; EndQuietly is the choice of an automatic start.
    bool start(NoMouseAction noMouse = NoMouseAction::ShowPlugInMessage) {
        Ticker ticker(clock);
        return logic.startUp(noMouse);
    }
    // Reads the logic's current layouts on each call, so after a language switch it returns the
    // reloaded item.
    const SkinItem& mainItem(int i) const {
        return logic.layouts().mainItems[static_cast<std::size_t>(i)];
    }
    // Integer halves: an item at x 10 with width 11 gives a centre x of 10 + 5 = 15.
    static WindowPoint centre(const SkinItem& item) {
        return {item.x + item.width / 2, item.y + item.height / 2};
    }
    // The move comes first so hover and press see the same item. Press and release at one point,
    // so actions that run on the release (Apply, Leave, profile tabs) run as well.
    void click(const SkinItem& item) {
        logic.mouseMove(centre(item));
        logic.press(centre(item));
        logic.release(centre(item));
    }
    void clickMain(int i) { click(mainItem(i)); }
    // Returns the log by value, so a size taken earlier does not follow later reports.
    std::vector<FeatureLogEntry> reports() { return bus.q5().featureLog(); }
    // The configuration file inside the copied folder. setLanguage writes its language key before
    // start, so startUp reads it.
    fs::path config() const { return configPathOf(folder.path()); }
    void setLanguage(int language) {
        // ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(ini.set(config(), INIT_SECTION, VER_SEL_KEY, std::to_string(language)));
    }
    // No save can write a file a folder stands in for.
    void blockConfig() {
        // The real file is kept aside and an empty directory takes its path, so any later write to
        // that path fails.
        fs::rename(config(), folder / "config.kept");
        fs::create_directory(config());
    }

    // Declared first, so the folder exists before state reads its path and is destroyed last,
    // after logic and state.
    test::ShippedFolder folder;
    PosixFiles files;
    PosixIniFiles ini;
    // Manual mode: virtual time moves only when a test calls advance.
    VirtualClock clock;
    EmulatedHidBus bus;
    MemoryDesktopSettings desktop;
    test::RecordingLauncher launcher;
    RecordingPrompts prompts;
    RecordingTray tray;
    RecordingHost host;
    std::atomic<int> repaints{0};
    DriverState state;
    MainWindowLogic logic;
};

TEST(WindowStartUp, WithTheMouseAppliesAndAddsTheTrayIcon) {
    Rig rig;
    // Language 1 gives the English texts, as the English tray menu compared below shows.
    rig.setLanguage(1);
    ASSERT_TRUE(rig.start());
    EXPECT_EQ(rig.host.title, WINDOW_TITLE);
    EXPECT_EQ(rig.host.skinsPrepared, 1);
    EXPECT_EQ(rig.tray.adds, 1);
    EXPECT_EQ(rig.tray.tip, WINDOW_TITLE);
    EXPECT_EQ(rig.tray.menu, *test::shippedMenus().menu(menuid::TRAY_ENGLISH));
    // The About item's text comes from the program's strings.
    EXPECT_EQ(rig.host.aboutItems, std::vector<std::string>{"&About KOR_GMouse..."});
    EXPECT_TRUE(rig.prompts.messages.empty());
    // The first apply: fourteen reports, the last the fire interval.
    const auto reports = rig.reports();
    ASSERT_EQ(reports.size(), APPLY_REPORTS);
    // Each report's command sits in bytes[1].
    EXPECT_EQ(reports.back().bytes[1], CMD_FIRE_TIME);
    for (const auto& r : reports) EXPECT_TRUE(r.applied);
    // Start-up loads profile 1.
    EXPECT_EQ(rig.state.model.currentProfile, 1);
    // The interface path recorded here is what the unplug test later hands back to onDeviceChange.
    EXPECT_FALSE(rig.state.link.mouseInterfacePath().empty());
}

TEST(WindowStartUp, WithoutTheMouseSaysSoInTheLanguageAndEnds) {
    struct Case {
        int language;
        std::string message;
    };
    // Each case builds a fresh rig, so nothing carries over from the other language.
    for (const Case& c : {Case{1, "Please plug-in【KALDO MONTEV Q5】USB Mouse"},
                          Case{0, "请插入【KALDO MONTEV Q5】USB鼠标"}}) {
        EmulatedBusOptions options;
        options.q5Plugged = false;
        Rig rig(options);
        rig.setLanguage(c.language);
        EXPECT_FALSE(rig.start());
        EXPECT_EQ(rig.prompts.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(rig.tray.adds, 0);  // no icon left behind
        EXPECT_FALSE(rig.tray.present);
        // Even a failed start destroys the window.
        EXPECT_TRUE(rig.host.destroyed);
        // hasBegun turns true once the end is under way; the tray and device tests show it false
        // while the program runs.
        EXPECT_TRUE(rig.logic.hasBegun());
        // The desktop pointer speed reads 10 after this end, as it does after an exit from the
        // tray.
        EXPECT_EQ(rig.desktop.speed, 10);
    }
}

TEST(WindowStartUp, AnAutomaticStartWithoutTheMouseEndsWithoutAWord) {
    EmulatedBusOptions options;
    options.q5Plugged = false;
    Rig rig(options);
    EXPECT_FALSE(rig.start(NoMouseAction::EndQuietly));
    EXPECT_TRUE(rig.prompts.messages.empty());
    EXPECT_EQ(rig.tray.adds, 0);
    EXPECT_TRUE(rig.host.destroyed);
    EXPECT_TRUE(rig.logic.hasBegun());
}

TEST(WindowStartUp, MissingLayoutFileEndsBeforeLookingForTheMouse) {
    Rig rig;
    rig.setLanguage(1);
    // Removing one of the English layout files makes start-up fail on the file check.
    fs::remove(rig.folder / "skins" / "INI_EN" / "skin_color_en.ini");
    EXPECT_FALSE(rig.start());
    EXPECT_EQ(rig.prompts.messages, std::vector<std::string>{std::string(MSG_FILE_NOT_FOUND)});
    EXPECT_TRUE(rig.host.destroyed);
    EXPECT_EQ(rig.host.skinsPrepared, 0);
    EXPECT_EQ(rig.tray.adds, 0);
    // Nothing was sent to the mouse, and a second copy's request shows nothing.
    EXPECT_TRUE(rig.reports().empty());
    // After such an end, a request to show the window produces no show call.
    rig.logic.showWindow();
    EXPECT_EQ(std::count(rig.host.calls.begin(), rig.host.calls.end(), "show"), 0);
}

// A save that fails says so once, naming the file; the settings stay as they were.
TEST(WindowSaves, FailingSavesTellTheUserOnceNamingTheFile) {
    struct Case {
        const char* what;
        int item;
    };
    const Case cases[] = {{"save", mainitem::SAVE},
                          {"apply", mainitem::APPLY},
                          {"leave", mainitem::LEAVE},
                          {"reset", mainitem::RESET}};
    // A fresh rig per case, because blockConfig leaves the path unusable for the rest of a rig's
    // life.
    for (const Case& c : cases) {
        Rig rig;
        rig.setLanguage(1);
        ASSERT_TRUE(rig.start());
        // A change made before the failed save; only the SAVE case checks that it stays.
        rig.state.model.settings.FIRE_TIME = 123;
        rig.blockConfig();
        rig.clickMain(c.item);
        const std::string expected = "Could not save " + rig.config().string();
        EXPECT_EQ(rig.prompts.messages, std::vector<std::string>{expected}) << c.what;
        if (c.item == mainitem::SAVE) {
            EXPECT_EQ(rig.state.model.settings.FIRE_TIME, 123);
        }
    }

    // Export to a file that cannot be written names that file, in Chinese too.
    Rig rig;
    rig.setLanguage(0);
    ASSERT_TRUE(rig.start());
    // The parent folder does not exist, so the write cannot succeed.
    const fs::path nowhere = rig.folder / "missing-folder" / "mine.ini";
    // Queued answers feed the next file dialogs in order; with none queued a dialog counts as
    // cancelled, as the next test relies on.
    rig.prompts.fileAnswers.push_back(nowhere);
    rig.clickMain(mainitem::EXPORT_SETTINGS);
    EXPECT_EQ(rig.prompts.messages, std::vector<std::string>{"无法保存 " + nowhere.string()});
}

TEST(WindowSettingsFiles, ImportAndExportUseTheDialogsAndCancelDoesNothing) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    const int fireTime = rig.state.model.settings.FIRE_TIME;
    // Cancelled: nothing changes, nothing is written.
    rig.clickMain(mainitem::IMPORT_SETTINGS);
    rig.clickMain(mainitem::EXPORT_SETTINGS);
    // Both dialogs are recorded even though both were cancelled.
    ASSERT_EQ(rig.prompts.requests.size(), 2u);
    const FileRequest& open = rig.prompts.requests[0];
    const FileRequest& save = rig.prompts.requests[1];
    EXPECT_EQ(open.kind, FileRequest::Kind::Open);
    EXPECT_EQ(save.kind, FileRequest::Kind::Save);
    for (const FileRequest& r : rig.prompts.requests) {
        // A filter in "description|pattern||" form.
        EXPECT_EQ(r.filter, "All Files(*.ini)|*.ini||");
        EXPECT_EQ(r.folder, rig.folder.path());
    }
    // The open dialog has no default extension and no overwrite prompt; the save dialog appends
    // ini and asks before overwriting.
    EXPECT_EQ(open.defaultExtension, "");
    EXPECT_FALSE(open.promptOverwrite);
    EXPECT_EQ(save.defaultExtension, "ini");
    EXPECT_TRUE(save.promptOverwrite);
    EXPECT_EQ(rig.state.model.settings.FIRE_TIME, fireTime);

    // Exported, changed, imported back.
    const fs::path file = rig.folder / "mine.ini";
    // Two answers: the export takes the first, the import the second.
    rig.prompts.fileAnswers = {file, file};
    rig.clickMain(mainitem::EXPORT_SETTINGS);
    ASSERT_TRUE(fs::exists(file));
    // Changed after the export, so the import is seen to bring the old value back.
    rig.state.model.settings.FIRE_TIME = fireTime + 40;
    rig.clickMain(mainitem::IMPORT_SETTINGS);
    EXPECT_EQ(rig.state.model.settings.FIRE_TIME, fireTime);
    EXPECT_TRUE(rig.prompts.messages.empty());
}

TEST(WindowTray, DoubleClickShowsRightReleaseOpensTheMenuExitEnds) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    // Closing hides the window to the tray instead of ending the program.
    rig.logic.closeRequested();
    EXPECT_FALSE(rig.host.visible);
    EXPECT_TRUE(rig.tray.present);
    EXPECT_EQ(rig.tray.adds, 1);  // the icon stays single

    rig.tray.click(TrayClick::Other);  // a single left click
    EXPECT_FALSE(rig.host.visible);
    EXPECT_EQ(rig.tray.popUps, 0);
    rig.tray.click(TrayClick::LeftDoubleClick);
    EXPECT_TRUE(rig.host.visible);
    rig.tray.click(TrayClick::RightRelease);
    EXPECT_EQ(rig.tray.popUps, 1);
    // Hidden again, so the Chinese show command below has something to show.
    rig.logic.closeRequested();
    rig.tray.choose(32837);  // 显示窗口
    EXPECT_TRUE(rig.host.visible);

    rig.tray.choose(32800);  // Exit Driver
    EXPECT_TRUE(rig.host.destroyed);
    EXPECT_FALSE(rig.tray.present);
    EXPECT_EQ(rig.desktop.speed, 10);
    const auto reports = rig.reports();
    ASSERT_FALSE(reports.empty());
    // The last report sent at the end carries CMD_LEAVING.
    EXPECT_EQ(reports.back().bytes[1], CMD_LEAVING);
    // The virtual mouse records that the program left.
    EXPECT_TRUE(rig.bus.q5().state().programLeft);
    // After the end nothing more happens.
    rig.tray.click(TrayClick::LeftDoubleClick);
    EXPECT_FALSE(rig.host.visible);
}

TEST(WindowTray, MenusOfBothLanguagesComeFromTheProgramsMenus) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    // Reads the entries under the menu's first top-level item; at(0) throws on a menu without
    // items.
    const auto items = [](const MenuDefinition& menu) {
        std::vector<std::pair<std::string, int>> out;
        for (const MenuItemDefinition& item : menu.items.at(0).items) {
            out.emplace_back(item.text, item.id);
        }
        return out;
    };
    using Items = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(items(rig.logic.trayMenu(1)),
              (Items{{"Show Window", 32801}, {"Exit Driver", 32800}}));
    EXPECT_EQ(items(rig.logic.trayMenu(0)), (Items{{"显示窗口   ", 32837}, {"关闭驱动", 32838}}));
    // Both languages' ids lead to the same commands; other menus' ids do nothing here.
    rig.tray.choose(32805);  // a context menu command
    // The English show id, 32801, shows the window just as the Chinese 32837 did above.
    rig.tray.choose(32801);
    EXPECT_TRUE(rig.host.visible);
    EXPECT_FALSE(rig.logic.hasBegun());
    // The Chinese exit id, 32838, ends the program just as 32800 does.
    rig.tray.choose(32838);
    EXPECT_TRUE(rig.logic.hasBegun());

    // Menus that lack them (never the program's own) leave an empty menu and no About item.
    Rig bare({}, MenuResources{});
    ASSERT_TRUE(bare.start());
    EXPECT_TRUE(bare.tray.menu.items.empty());
    EXPECT_TRUE(bare.host.aboutItems.empty());
}

TEST(WindowLanguage, SwitchReloadsLayoutsMacrosAndMenuButKeepsTheShape) {
    Rig rig;
    rig.setLanguage(1);
    ASSERT_TRUE(rig.start());
    // Taken while English is loaded, to compare after each switch.
    const std::string englishLabel = rig.mainItem(mainitem::RESET).label;
    const auto englishMacros = rig.state.userMacros.contents();
    rig.clickMain(mainitem::LANGUAGE_CHINESE);
    EXPECT_EQ(rig.state.model.language, 0);
    // The choice is written to the configuration file at once.
    EXPECT_EQ(rig.ini.get(rig.config(), INIT_SECTION, VER_SEL_KEY, "", 5), "0");
    EXPECT_NE(rig.mainItem(mainitem::RESET).label, englishLabel);
    EXPECT_EQ(rig.tray.menu, *test::shippedMenus().menu(menuid::TRAY_CHINESE));
    // One load at start-up plus one per switch: 2 here, 3 after switching back.
    EXPECT_EQ(rig.tray.menuLoads, 2);
    // The Chinese macro file's first record differs from the English one.
    EXPECT_NE(rig.state.userMacros.contents().records[0], englishMacros.records[0]);
    // A switch calls skinChanged rather than preparing the skin again.
    EXPECT_EQ(rig.host.skinsPrepared, 1);
    EXPECT_EQ(rig.host.skinChanges, 1);
    rig.clickMain(mainitem::LANGUAGE_ENGLISH);
    EXPECT_EQ(rig.mainItem(mainitem::RESET).label, englishLabel);
    EXPECT_EQ(rig.tray.menu, *test::shippedMenus().menu(menuid::TRAY_ENGLISH));
    EXPECT_EQ(rig.tray.menuLoads, 3);
    EXPECT_TRUE(rig.prompts.messages.empty());
}

TEST(WindowDevice, UnpluggingTheMouseEndsTheProgramOthersDoNot) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    // Another device's interface: nothing.
    rig.logic.onDeviceChange(HidChange::Removal, "/virtual/keyboard#0");
    EXPECT_FALSE(rig.logic.hasBegun());
    // The mouse's own interface path, recorded at start-up, ends the program.
    rig.logic.onDeviceChange(HidChange::Removal, rig.state.link.mouseInterfacePath());
    EXPECT_TRUE(rig.logic.hasBegun());
    EXPECT_TRUE(rig.host.destroyed);
    EXPECT_FALSE(rig.tray.present);
}

TEST(WindowPages, LeaveReturnsToTheAppliedSettingsKeepingTheDpiLevel) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    // The applied value, kept to compare after Leave.
    const std::int32_t k2 = rig.state.model.settings.K[2];
    rig.state.model.settings.K[2] = 31;
    rig.state.model.settings.DPI_LEVEL = 2;  // as the mouse's own DPI button would
    // Leave restores the applied button assignments but keeps the level the mouse moved to.
    rig.clickMain(mainitem::LEAVE);
    EXPECT_EQ(rig.state.model.settings.K[2], k2);
    EXPECT_EQ(rig.state.model.settings.DPI_LEVEL, 2);
    EXPECT_FALSE(rig.host.visible);
    EXPECT_TRUE(rig.tray.present);
    // Exactly one hide, so Leave does not hide the window twice.
    EXPECT_EQ(std::count(rig.host.calls.begin(), rig.host.calls.end(), "hide"), 1);
}

TEST(WindowPages, ProfileTabLoadsTheProfileWithoutSendingIt) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    // The report count after start-up; a profile tab click must not add to it.
    const std::size_t sent = rig.reports().size();
    rig.clickMain(mainitem::profileTab(3));
    EXPECT_EQ(rig.state.model.currentProfile, 3);
    // The loaded settings match what is stored in the Config3 section of the configuration file.
    EXPECT_EQ(profileValues(rig.state.model.settings),
              profileValues(readProfileSection(rig.ini, rig.config(), "Config3")));
    EXPECT_EQ(rig.reports().size(), sent);
    rig.clickMain(mainitem::APPLY);
    EXPECT_EQ(rig.reports().size(), sent + APPLY_REPORTS);
    // Apply writes the current profile, 3, into the configuration file.
    EXPECT_EQ(rig.ini.get(rig.config(), INIT_SECTION, CUR_CONFIG_KEY, "", 5), "3");
}

TEST(WindowPages, FunctionPopupAsksFirstForTheOnlyLeftClick) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    rig.state.model.settings.K = {1, 3, 2, 5, 4, 16, 15};
    const SkinItem& row0 = rig.mainItem(mainitem::buttonRow(0));
    // The popup opens just below row 0: the row's left edge and bottom edge, mapped by toScreen.
    const std::string popup = "popup 25 at " + std::to_string(row0.x + 1000) + "," +
                              std::to_string(row0.y + row0.height + 2000);
    // With the warning answered no, no popup opens.
    rig.prompts.warningAnswer = false;
    rig.clickMain(mainitem::buttonRow(0));
    ASSERT_EQ(rig.prompts.warnings.size(), 1u);
    // The warning is shown at the same screen point as the popup.
    EXPECT_EQ(rig.prompts.warnings[0], (ScreenPoint{row0.x + 1000, row0.y + row0.height + 2000}));
    EXPECT_EQ(std::count(rig.host.calls.begin(), rig.host.calls.end(), popup), 0);
    rig.prompts.warningAnswer = true;
    rig.clickMain(mainitem::buttonRow(0));
    EXPECT_EQ(std::count(rig.host.calls.begin(), rig.host.calls.end(), popup), 1);
    // Another button: no question.
    rig.clickMain(mainitem::buttonRow(3));
    // Row 3 asks nothing: the count stays at the 2 from the two row-0 clicks.
    EXPECT_EQ(rig.prompts.warnings.size(), 2u);
}

// A press that opens a modal dialog does not see its release (the dialog does): the pressed
// look ends with the dialog. A press that opens nothing modal keeps it until the release.
TEST(WindowPages, PressedLookEndsWithTheDialogThePressOpened) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    rig.state.model.settings.K = {1, 3, 2, 5, 4, 16, 15};
    struct Case {
        int item;
        bool dialog;
    };
    for (const Case c : {Case{mainitem::buttonRow(0), true}, Case{mainitem::IMPORT_SETTINGS, true},
                         Case{mainitem::EXPORT_SETTINGS, true},
                         Case{mainitem::buttonRow(2), false},  // the popup is not modal
                         Case{mainitem::dpiGridCell(0, 3), false}}) {
        // Whether the dialog is answered yes or no, the pressed look is gone once the release is
        // done.
        for (const bool answer : {false, true}) {
            rig.prompts.warningAnswer = answer;
            const WindowPoint at = Rig::centre(rig.mainItem(c.item));
            rig.logic.mouseMove(at);
            rig.logic.press(at);
            // Right after a press that opened a dialog, itemPressed is already false.
            EXPECT_EQ(rig.logic.controller().itemPressed, !c.dialog) << c.item;
            rig.logic.release(at);
            EXPECT_FALSE(rig.logic.controller().itemPressed);
        }
    }
}

// The function popup closes when the window goes out of sight (it would come back with it,
// away from its row) and at the end.
TEST(WindowPages, FunctionPopupClosesWhenTheWindowGoesOrEnds) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    const auto closes = [&] {
        return std::count(rig.host.calls.begin(), rig.host.calls.end(), "close popup");
    };
    rig.clickMain(mainitem::buttonRow(2));  // a press on the main page closes any popup first
    const auto atStart = closes();
    EXPECT_EQ(atStart, 1);
    // Minimising closes the popup once more.
    rig.logic.windowVisible(false);  // minimised
    EXPECT_EQ(closes(), atStart + 1);
    rig.logic.windowVisible(true);
    // The CLOSE click's press and the move to the tray each close the popup, hence atStart + 3.
    rig.clickMain(mainitem::CLOSE);  // to the tray: its press closes it too
    EXPECT_EQ(closes(), atStart + 3);
    // The end closes it a fourth time.
    rig.logic.exitDriver();
    EXPECT_EQ(closes(), atStart + 4);
}

TEST(WindowPages, WebSiteItemOpensTheUserGuide) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    rig.clickMain(mainitem::WEB_SITE);
    ASSERT_EQ(rig.launcher.urls.size(), 1u);
    EXPECT_EQ(rig.launcher.urls[0], fileUrlOf(rig.folder / "user-guide.html"));
    // Percent-encoding: a space becomes %20, and the UTF-8 bytes of ü become %C3%BC.
    EXPECT_EQ(fileUrlOf("/a b/ü.html"), "file:///a%20b/%C3%BC.html");
}

// The main page's button rows name the user macro slots, a slot freed by a delete too; the
// popups list the defined macros only.
TEST(WindowPages, MainPageFrameNamesEveryUserMacroSlot) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    // Record 11 keeps a name although count 1 leaves only record 0 defined.
    rig.state.userMacros.edit([](UserMacros& m) {
        m.records[0].setName(u"宏 one");
        m.records[11].setName(u"freed");
        m.count = 1;
    });
    const FrameInputs in = rig.logic.frameInputs();
    EXPECT_EQ(in.userMacroNames[0], "宏 one");
    EXPECT_EQ(in.userMacroNames[11], "freed");
    // userMacroNames lists only the first count records: one name here.
    EXPECT_EQ(rig.logic.userMacroNames(), std::vector<std::string>{"宏 one"});
    // No other page shows the button rows.
    rig.clickMain(mainitem::PAGE_TAB_MACRO);
    ASSERT_EQ(rig.logic.controller().page, Page::Macro);
    // On the macro page every slot name is empty.
    for (const std::string& name : rig.logic.frameInputs().userMacroNames) EXPECT_EQ(name, "");
}

// The macro page's items reach the editor; import and export ask for a macro file first, and
// neither asks while recording.
TEST(WindowMacroPage, ItemsDriveTheEditorAndTheMacroFileDialogs) {
    Rig rig;
    rig.setLanguage(1);
    ASSERT_TRUE(rig.start());
    rig.clickMain(mainitem::PAGE_TAB_MACRO);
    // After the move to the macro page the editor must exist and show its page.
    MacroEditor* editor = rig.logic.macroEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->pageShown());
    const auto item = [&](int i) {
        return rig.logic.layouts().advancedItems[static_cast<std::size_t>(i)];
    };
    // Cancelled dialogs change nothing.
    rig.click(item(advanceditem::IMPORT_MACROS));
    rig.click(item(advanceditem::EXPORT_MACROS));
    ASSERT_EQ(rig.prompts.requests.size(), 2u);
    for (const FileRequest& r : rig.prompts.requests) {
        EXPECT_EQ(r.filter, "All Files(*.dat)|*.dat||");
        EXPECT_EQ(r.folder, rig.folder.path());
    }
    EXPECT_EQ(rig.prompts.requests[0].kind, FileRequest::Kind::Open);
    EXPECT_EQ(rig.prompts.requests[0].defaultExtension, "");
    EXPECT_EQ(rig.prompts.requests[1].kind, FileRequest::Kind::Save);
    EXPECT_EQ(rig.prompts.requests[1].defaultExtension, "dat");
    EXPECT_TRUE(rig.prompts.requests[1].promptOverwrite);

    // Exported, a macro deleted, imported back.
    const auto before = rig.state.userMacros.contents();
    ASSERT_GT(before.count, 0);
    const fs::path file = rig.folder / "mine.dat";
    // A single answer, for the export click.
    rig.prompts.fileAnswers = {file};
    rig.click(item(advanceditem::EXPORT_MACROS));
    ASSERT_TRUE(fs::exists(file));
    // Deleting drops the count by one, so the import is seen to restore it.
    rig.click(item(advanceditem::DELETE_MACRO));
    EXPECT_EQ(rig.state.userMacros.count(), before.count - 1);
    rig.prompts.fileAnswers = {file};
    rig.click(item(advanceditem::IMPORT_MACROS));
    EXPECT_EQ(rig.state.userMacros.count(), before.count);
    // After the import, the editor's view lists one line per macro.
    EXPECT_EQ(editor->view().macroLines.size(), static_cast<std::size_t>(before.count));

    // Record/Stop, with its caption, and no dialogs meanwhile.
    const auto updates = std::count(rig.host.calls.begin(), rig.host.calls.end(), "macro controls");
    rig.click(item(advanceditem::RECORD));
    EXPECT_TRUE(editor->recording());
    EXPECT_TRUE(rig.logic.frameInputs().recordingActive);
    EXPECT_GT(std::count(rig.host.calls.begin(), rig.host.calls.end(), "macro controls"), updates);
    rig.click(item(advanceditem::IMPORT_MACROS));
    rig.click(item(advanceditem::EXPORT_MACROS));
    // Still 4: two cancelled dialogs, one export and one import. The two clicks during the
    // recording asked nothing.
    EXPECT_EQ(rig.prompts.requests.size(), 4u);
    rig.click(item(advanceditem::RECORD));
    EXPECT_FALSE(editor->recording());

    // Loop mode on the page, and the repeat look of the selected macro in the frame.
    rig.click(item(advanceditem::REPEAT_MODE));
    EXPECT_TRUE(rig.logic.frameInputs().selectedMacroRepeats);
    // Loop mode sets MACRO_MODE2 to 1, and the frame no longer shows the selected macro as
    // repeating.
    rig.click(item(advanceditem::LOOP_MODE));
    EXPECT_EQ(rig.state.model.settings.MACRO_MODE2, 1);
    EXPECT_FALSE(rig.logic.frameInputs().selectedMacroRepeats);
    EXPECT_TRUE(rig.prompts.messages.empty());
}

// Whatever takes the page or the window away ends a recording, keeps what was recorded in the
// macro file of the language it was recorded in, and tells the window (which lets the keyboard
// go).
TEST(WindowMacroPage, RecordingEndsWithThePageTheWindowAndTheProgram) {
    struct Case {
        const char* what;
        std::function<void(Rig&)> end;
    };
    const Case cases[] = {
        {"hide", [](Rig& rig) { rig.logic.closeRequested(); }},
        {"minimise", [](Rig& rig) { rig.logic.windowVisible(false); }},
        {"main page", [](Rig& rig) { rig.clickMain(mainitem::PAGE_TAB_MAIN); }},
        {"language", [](Rig& rig) { rig.clickMain(mainitem::LANGUAGE_CHINESE); }},
        {"exit", [](Rig& rig) { rig.tray.choose(32800); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.setLanguage(1);
        ASSERT_TRUE(rig.start());
        rig.clickMain(mainitem::PAGE_TAB_MACRO);
        MacroEditor& editor = *rig.logic.macroEditor();
        rig.click(rig.logic.layouts().advancedItems[advanceditem::RECORD]);
        ASSERT_TRUE(editor.recording());
        // The slot being recorded, read back from the macro file after the end.
        const int macro = editor.recorder().macro();
        constexpr std::uint32_t XKB_A = 38;
        editor.keyEvent({true, XKB_A});
        // The 120 ms between down and up become the first event's delay.
        rig.clock.advance(120ms);
        editor.keyEvent({false, XKB_A});
        // Cleared so the check below sees only calls made by the ending.
        rig.host.calls.clear();
        c.end(rig);
        EXPECT_FALSE(editor.recording());
        EXPECT_FALSE(rig.logic.frameInputs().recordingActive);
        EXPECT_NE(std::find(rig.host.calls.begin(), rig.host.calls.end(), "macro controls"),
                  rig.host.calls.end());
        MacroTable file;
        // Language 1's macro file: what was recorded is kept in the file of the language it was
        // recorded in, even after a switch.
        loadUserMacros(userMacroFileOf(rig.folder.path(), 1), file, rig.ini, rig.prompts);
        const MacroRecord r = file.snapshot(macro);
        ASSERT_EQ(r.eventCount, 2);
        // The record holds code 4, not the 38 the key event carried.
        EXPECT_EQ(r.events[0].code, 4);  // A
        EXPECT_EQ(r.events[0].type, EVENT_DOWN);
        EXPECT_EQ(r.events[1].code, 4);
        EXPECT_EQ(r.events[1].type, EVENT_UP);
        EXPECT_EQ(r.delay(0), 120);
    }
}

// The preview runs only while the colour page is in sight.
TEST(ThreadedWindowPages, LedPreviewRunsOnlyOnTheColourPageInSight) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    EXPECT_FALSE(rig.logic.ledPreviewRunning());
    rig.clickMain(mainitem::PAGE_TAB_COLOUR);
    EXPECT_TRUE(rig.logic.ledPreviewRunning());
    // Hiding the window stops the preview even though the colour page stays selected.
    rig.logic.closeRequested();
    EXPECT_FALSE(rig.logic.ledPreviewRunning());
    rig.logic.showWindow();
    // Showing the window again restarts it, since the colour page is still the current page.
    EXPECT_TRUE(rig.logic.ledPreviewRunning());
    rig.clickMain(mainitem::PAGE_TAB_MACRO);
    EXPECT_FALSE(rig.logic.ledPreviewRunning());
    rig.clickMain(mainitem::PAGE_TAB_COLOUR);
    EXPECT_TRUE(rig.logic.ledPreviewRunning());
    // The end stops the preview as well.
    rig.logic.exitDriver();
    EXPECT_FALSE(rig.logic.ledPreviewRunning());
}

}  // namespace
}  // namespace kor
