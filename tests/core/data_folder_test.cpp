// Where the user's data lives: beside a program folder the user may change, else in the user's
// own folder, seeded once from the shipped files; and the core reading each file from the
// right one of the two folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/FileSets.h"
#include "core/DataFolder.h"
#include "core/DriverState.h"
#include "macro/MacroFiles.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/linux/PosixFiles.h"
#include "platform/linux/PosixFolderFiles.h"
#include "support/Fakes.h"
#include "support/Macros.h"
#include "support/TempFolder.h"

namespace kor {
namespace {

// The marker as the package writes it: comment lines, then the folder it belongs to.
std::string markerText(const std::filesystem::path& programFolder) {
    // The marker's last line names the program folder it sits in. A recursive copy elsewhere
    // therefore carries a marker naming the original folder, and the installed-folder test expects
    // such a copy to keep its data beside itself.
    return "# Installed program: each user's config.ini and macro files live in\n"
           "# $XDG_DATA_HOME/kor-gmouse (~/.local/share/kor-gmouse).\n" +
           programFolder.string() + "\n";
}

namespace fs = std::filesystem;
using test::makeMacro;

// A program folder with the shipped files (each holding its own name) and homes beside it.
class DataFolderTest : public ::testing::Test {
  protected:
    // Each shipped file holds "shipped " plus its own name, so reading a file back shows which
    // original was copied where. constMacro.dat is shipped too, yet the seeding test expects it
    // never to reach a user's folder.
    void SetUp() override {
        program = root / "opt" / "kor-gmouse";
        for (const char* name : {"config.ini", "Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            root.write(fs::path("opt") / "kor-gmouse" / name, std::string("shipped ") + name);
        }
        fs::create_directories(root / "home" / "ann");
        fs::create_directories(root / "home" / "bob");
    }
    // TearDown runs after each test body, even one that failed an assertion, so every test that
    // called makeReadOnly still leaves a tree that can be removed.
    void TearDown() override {
        // Writable again, so the temporary folder can go.
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
    }
    // Removing every write bit, but no read or search bit, leaves the program folder readable
    // while prepareDataFolder sees it as unwritable and must look for a per-user folder.
    void makeReadOnly() {
        fs::permissions(program,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    // The first field is the XDG_DATA_HOME value and the second is HOME, as the case names in
    // WhereTheUsersFolderIs show. Leaving the first empty lets HOME alone decide.
    UserEnvironment homeOf(const std::string& user) const {
        return {"", (root / "home" / user).string()};
    }
    // This is the HOME fallback the tests expect: <HOME>/.local/share/kor-gmouse.
    fs::path dataOf(const std::string& user) const {
        return root / "home" / user / ".local" / "share" / "kor-gmouse";
    }
    // Only the folder's top level is listed, and leftover temporary copies would appear here too.
    // Sorting makes comparisons independent of directory iteration order.
    std::vector<std::string> filesIn(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempFolder root{"kor_datafolder"};
    fs::path program;
    PosixFolderFiles files;
};

TEST_F(DataFolderTest, AWritableProgramFolderKeepsEverythingBesideTheExecutables) {
    // With no marker and a writable folder, program and data are the same folder, so the user's
    // home must stay untouched.
    const DataFolderChoice choice = prepareDataFolder(program, homeOf("ann"), files);
    EXPECT_FALSE(choice.perUser);
    EXPECT_EQ(choice.folders, ProgramFolders::same(program));
    EXPECT_TRUE(choice.problem.empty());
    EXPECT_FALSE(fs::exists(root / "home" / "ann" / ".local"));
}

TEST_F(DataFolderTest, AReadOnlyProgramFolderSeedsTheUsersOwnFolderOnce) {
    makeReadOnly();
    // The first start creates the user's folder and copies in only the user's own files:
    // config.ini and the two language macro files.
    const DataFolderChoice first = prepareDataFolder(program, homeOf("ann"), files);
    ASSERT_TRUE(first.perUser);
    EXPECT_TRUE(first.problem.empty()) << first.problem;
    EXPECT_EQ(first.folders.program, program);
    EXPECT_EQ(first.folders.data, dataOf("ann"));
    // The user's files, and only those: the built-in macros and the skins stay shared.
    EXPECT_EQ(filesIn(dataOf("ann")),
              (std::vector<std::string>{"Macro_CN.dat", "Macro_EN.dat", "config.ini"}));
    EXPECT_EQ(root.read(dataOf("ann") / "config.ini"), "shipped config.ini");
    EXPECT_EQ(root.read(dataOf("ann") / "Macro_EN.dat"), "shipped Macro_EN.dat");
    // Masking with perms::all and comparing to owner_all means rwx for the owner and nothing for
    // group or others, so other users cannot read this user's settings.
    EXPECT_EQ(fs::status(dataOf("ann")).permissions() & fs::perms::all, fs::perms::owner_all);

    // A second start keeps what the user changed, and brings back only what is missing.
    root.write(dataOf("ann") / "config.ini", "mine");
    fs::remove(dataOf("ann") / "Macro_CN.dat");
    // Seeding copies only files that are absent. A changed config.ini ("mine") survives, while the
    // deleted Macro_CN.dat comes back from the program folder.
    const DataFolderChoice second = prepareDataFolder(program, homeOf("ann"), files);
    EXPECT_EQ(second.folders, first.folders);
    EXPECT_TRUE(second.problem.empty()) << second.problem;
    EXPECT_EQ(root.read(dataOf("ann") / "config.ini"), "mine");
    EXPECT_EQ(root.read(dataOf("ann") / "Macro_CN.dat"), "shipped Macro_CN.dat");
    // No temporary copies left behind.
    EXPECT_EQ(filesIn(dataOf("ann")),
              (std::vector<std::string>{"Macro_CN.dat", "Macro_EN.dat", "config.ini"}));
}

TEST_F(DataFolderTest, TwoUsersNeverShareTheirFiles) {
    makeReadOnly();
    const DataFolderChoice ann = prepareDataFolder(program, homeOf("ann"), files);
    const DataFolderChoice bob = prepareDataFolder(program, homeOf("bob"), files);
    EXPECT_NE(ann.folders.data, bob.folders.data);
    root.write(ann.folders.data / "config.ini", "ann's");
    // Preparing bob again after ann has written her file shows that bob's copy was seeded from the
    // program folder, not from ann's folder.
    prepareDataFolder(program, homeOf("bob"), files);
    EXPECT_EQ(root.read(bob.folders.data / "config.ini"), "shipped config.ini");
    EXPECT_EQ(root.read(ann.folders.data / "config.ini"), "ann's");
}

TEST_F(DataFolderTest, WhereTheUsersFolderIs) {
    makeReadOnly();
    const std::string home = (root / "home" / "ann").string();
    const std::string xdg = (root / "xdg").string();
    // Each case gives the environment, the data folder it must yield and whether a problem is
    // reported. For example, {"", "home/ann"} has a relative HOME, so no per-user folder can be
    // named: data falls back to the program folder, perUser stays true and problem is set.
    const struct {
        const char* what;
        UserEnvironment env;
        fs::path data;
        bool problem;
    } cases[] = {
        {"XDG_DATA_HOME", {xdg, home}, root / "xdg" / "kor-gmouse", false},
        {"relative XDG_DATA_HOME is ignored", {"xdg", home}, dataOf("ann"), false},
        {"HOME only", {"", home}, dataOf("ann"), false},
        {"relative HOME is ignored", {"", "home/ann"}, program, true},
        {"no home at all", {"", ""}, program, true},
    };
    for (const auto& c : cases) {
        // chooseDataFolder only decides, unlike prepareDataFolder, which the check after the loop
        // confirms by finding no xdg folder created.
        const DataFolderChoice choice = chooseDataFolder(program, c.env, files);
        EXPECT_TRUE(choice.perUser) << c.what;
        EXPECT_EQ(choice.folders.data, c.data) << c.what;
        EXPECT_EQ(choice.folders.program, program) << c.what;
        EXPECT_EQ(!choice.problem.empty(), c.problem) << c.what;
    }
    // Choosing alone creates nothing.
    EXPECT_FALSE(fs::exists(root / "xdg"));
}

TEST_F(DataFolderTest, AnInstalledFolderIsPerUserEvenForWhoMayWriteItButACopyIsNot) {
    // Here the program folder stays writable, so only the marker can make the choice per-user.
    root.write(program / std::string(INSTALLED_MARKER), markerText(program));
    const DataFolderChoice installed = prepareDataFolder(program, homeOf("ann"), files);
    EXPECT_TRUE(installed.perUser);
    EXPECT_EQ(installed.folders.data, dataOf("ann"));

    // A copy of the installed folder elsewhere keeps its data beside itself.
    const fs::path copy = root / "copy";
    fs::copy(program, copy, fs::copy_options::recursive);
    // bob's home was never prepared. This still works because chooseDataFolder only computes
    // paths.
    const DataFolderChoice copied = chooseDataFolder(copy, homeOf("bob"), files);
    EXPECT_FALSE(copied.perUser);
    EXPECT_EQ(copied.folders, ProgramFolders::same(copy));
}

TEST_F(DataFolderTest, AFileInTheWayIsReportedAndTheShippedFileIsNotForcedIn) {
    makeReadOnly();
    // Something that is not a folder where the user's folder should be.
    root.write(root / "home" / "ann" / ".local" / "share" / "kor-gmouse", "a file");
    // The existing file blocks creating the folder: the choice stays per-user and reports a
    // problem. The file's contents, checked below, show nothing was copied over it.
    const DataFolderChoice choice = prepareDataFolder(program, homeOf("ann"), files);
    EXPECT_TRUE(choice.perUser);
    EXPECT_FALSE(choice.problem.empty());
    EXPECT_EQ(root.read(dataOf("ann")), "a file");
}

// A program folder with the built-in and default macros and the skins, and a data folder with
// config.ini and the user macros: each file is read from and saved to its own folder.
TEST(DriverFolders, SettingsAndUserMacrosInTheDataFolderSkinsAndBuiltInsInTheProgramFolder) {
    test::TempFolder root{"kor_driverfolders"};
    const fs::path program = root / "program";
    const fs::path data = root / "data";
    fs::create_directories(program);
    fs::create_directories(data);
    PosixIniFiles ini;
    // Records are copied to the front of the table's fixed array and count is set to how many
    // there are, so a list must not exceed that array's size.
    const auto writeMacros = [&](const fs::path& file, const std::vector<MacroRecord>& records) {
        fs::create_directories(file.parent_path());
        MacroTable table;
        table.edit([&](UserMacros& m) {
            std::copy(records.begin(), records.end(), m.records.begin());
            m.count = static_cast<std::int16_t>(records.size());
        });
        ASSERT_TRUE(saveUserMacros(file, table, ini));
    };
    // Each file gets a distinct first key code (4 built-in, 5 and 6 user, 7 default), so reading a
    // table back shows which folder it came from.
    writeMacros(builtInMacroFileOf(program), {makeMacro({{4, EVENT_DOWN, 15}})});
    writeMacros(userMacroFileOf(data, 1),
                {makeMacro({{5, EVENT_DOWN, 15}}), makeMacro({{6, EVENT_DOWN, 15}})});
    const std::vector<MacroRecord> defaults = {makeMacro({{7, EVENT_DOWN, 20}}, 0, 0, u"def")};
    writeMacros(defaultMacroFileOf(skinsFolderOf(program), 1), defaults);
    // Selection 1 makes the core use user macro file 1, which the path check below shows is
    // Macro_EN.dat in the data folder.
    ASSERT_TRUE(ini.set(configPathOf(data), INIT_SECTION, VER_SEL_KEY, "1"));

    VirtualClock clock(VirtualClock::Mode::Automatic);
    EmulatedHidBus bus(clock);
    MemoryDesktopSettings desktop;
    test::RecordingMessages messages;
    // The launcher only has to exist for the driver's ports; this test never launches anything.
    struct : Launcher {
        void launchCalculator() override {}
        void launchCommandPrompt() override {}
        void openUrl(const std::string&) override {}
    } launcher;
    PosixFiles files;
    DriverState state(ProgramFolders{program, data},
                      DriverPorts{bus, desktop, launcher, clock, messages, files});
    EXPECT_EQ(state.dataFolder(), data);
    EXPECT_EQ(state.programFolder(), program);
    EXPECT_EQ(state.skinsFolder(), program / "skins");

    // Two user macros and a built-in with code 4, with no messages, show that each file was found
    // in its own folder.
    state.loadConfiguration();
    EXPECT_EQ(state.macroFilePath(), data / "Macro_EN.dat");
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(state.userMacros.count(), 2);
    EXPECT_EQ(state.builtInMacros.contents().records[0].events[0].code, 4);
    ASSERT_TRUE(state.findMouse());
    // Applying saves config.ini to the data folder only; the program folder gets no copy.
    EXPECT_TRUE(state.apply().ok());
    EXPECT_TRUE(fs::exists(configPathOf(data)));
    EXPECT_FALSE(fs::exists(configPathOf(program)));

    // Reset reads the default macros from the program's skins folder and saves them as the user's
    // file in the data folder, replacing the two user macros with the single default.
    state.resetToDefaults();
    EXPECT_TRUE(messages.messages.empty());
    MacroTable saved;
    loadUserMacros(userMacroFileOf(data, 1), saved, ini, messages);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.contents().records[0], defaults[0]);
    EXPECT_FALSE(fs::exists(userMacroFileOf(program, 1)));
    state.exitDriver();
}

}  // namespace
}  // namespace kor
