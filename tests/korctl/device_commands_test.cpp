// korctl apply and korctl play on the virtual mouse.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/FileSets.h"
#include "config/SettingsRules.h"
#include "korctl/Korctl.h"
#include "macro/KeyNames.h"
#include "macro/MacroFiles.h"
#include "platform/Ini.h"
#include "platform/linux/PosixFiles.h"
#include "support/Korctl.h"
#include "support/Macros.h"
#include "support/TempFolder.h"

namespace kor::korctl {
namespace {

namespace fs = std::filesystem;
using test::Ev;
using test::makeMacro;

using Result = test::KorctlResult;

// Keys A and B, 30 + 40 + 15 + 100 ms, once.
const MacroRecord KEYS_MACRO =
    makeMacro({{4, EVENT_DOWN, 30}, {5, EVENT_DOWN, 40}, {5, EVENT_UP, 0}, {4, EVENT_UP, 100}});
// A left click of 20 ms, twice.
const MacroRecord CLICK_MACRO =
    makeMacro({{CODE_LEFT_BUTTON, EVENT_DOWN, 20}, {CODE_LEFT_BUTTON, EVENT_UP, 20}}, 1, 2);

// std::getline drops each newline, so text ending in '\n' gives no empty last line, and empty text
// gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, which
// q5Attached relies on for nodes without a uevent file.
std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DeviceCommandsTest : public ::testing::Test {
  protected:
    // config.ini with profile `profile` current, written by the program's own saver.
    void writeConfig(int profile, int language, const std::function<void(MouseSettings&)>& edit) {
        // Starts from the reset defaults, applies the test's edits, saves them as profile
        // `profile` with the program's own saver, and then marks that profile and language as
        // current in the INIT section. The language selects which user macro file play reads.
        SettingsModel model;
        putResetDefaults(model.settings);
        edit(model.settings);
        ConfigFile config(ini, model, dir);
        ASSERT_TRUE(config.saveProfile(config.configPath(), profile));
        ASSERT_TRUE(
            ini.set(config.configPath(), INIT_SECTION, CUR_CONFIG_KEY, std::to_string(profile)));
        ASSERT_TRUE(
            ini.set(config.configPath(), INIT_SECTION, VER_SEL_KEY, std::to_string(language)));
    }
    void writeMacros(const fs::path& file, const std::vector<MacroRecord>& records) {
        ASSERT_TRUE(test::writeMacroFile(file, records, ini));
    }
    // Language 1 gets KEYS_MACRO as user macro 0 and CLICK_MACRO as 1. Language 0 gets one macro,
    // a key-6 press of 15 ms, and the built-in file gets the click.
    void writeAllMacros() {
        writeMacros(userMacroFileOf(dir, 1), {KEYS_MACRO, CLICK_MACRO});
        writeMacros(userMacroFileOf(dir, 0), {makeMacro({{6, EVENT_DOWN, 15}})});
        writeMacros(builtInMacroFileOf(dir), {CLICK_MACRO});
    }

    Result run(std::vector<std::string> args) { return korctl_.run(std::move(args)); }

    test::KorctlFolder korctl_{"kor_devcmd"};
    // dir refers into korctl_, so korctl_ must be declared, and therefore constructed, first.
    const test::TempFolder& dir = korctl_.dir;
    PosixIniFiles ini;
};

TEST_F(DeviceCommandsTest, ApplyEmulatePrintsTheReportsAndTheMouseAndSavesAsApplying) {
    writeConfig(2, 1, [](MouseSettings& s) {
        s.K[3] = 41;
        s.WHEEL_STATUS = 1;
        s.DPI_LEVEL = 1;
        s.DPI_SET_EN[2] = 0;
        s.LED_STATUS = 2;
        s.FIRE_TIME = 300;
        s.DPI_SPEED = 5;
        s.WHEEL_SPEED = 4;
    });
    writeAllMacros();
    const Result r = run({"apply", "--emulate"});
    EXPECT_EQ(r.status, EXIT_OK);
    EXPECT_EQ(r.err, "");
    // K[3] = 41 becomes device value 0 on physical code 5. DPI_LEVEL 1 gives 0x41, DPI_SET_EN[2] =
    // 0 leaves enable mask 0x0B with slot 2 off, LED_STATUS 2 gives LED code 6, and FIRE_TIME 300
    // goes out as interval 37. The desktop line reports the desktop's own settings, which apply
    // never touches.
    EXPECT_EQ(linesOf(r.out), (std::vector<std::string>{
                                  "07 10 01 01 00 00 00 00",
                                  "07 10 03 03 00 00 00 00",
                                  "07 10 02 02 00 00 00 00",
                                  "07 10 05 00 00 00 00 00",
                                  "07 10 04 04 00 00 00 00",
                                  "07 10 06 0C 00 00 00 00",
                                  "07 10 08 0B 00 00 00 00",
                                  "07 11 01 00 00 00 00 00",
                                  "07 09 41 48 0B 00 00 00",
                                  "07 09 41 79 0B 00 00 00",
                                  "07 09 41 BA 0B 00 00 00",
                                  "07 09 41 EB 0B 00 00 00",
                                  "07 13 7F 16 0B 00 00 00",
                                  "07 12 00 25 00 00 00 00",
                                  "desktop (left alone by korctl): pointer speed 10, wheel scroll "
                                  "lines 5",
                                  "virtual mouse:",
                                  "  button values: 1 3 2 0 4 12 11",
                                  "  dpi slots: step 4 on, step 7 on, step 11 off, step 14 on",
                                  "  dpi level: 1",
                                  "  wheel mode: 1",
                                  "  led code: 6",
                                  "  fire interval: 37 (296 ms)",
                              }));
    // The applied settings are also saved as Config6, a copy of Config2, with FIRE_TIME kept at
    // the configured 300 rather than the 296 ms the mouse got.
    const fs::path config = configPathOf(dir);
    EXPECT_EQ(readCurConfig(ini, config), 2);
    EXPECT_EQ(profileValues(readProfileSection(ini, config, "Config6")),
              profileValues(readProfileSection(ini, config, "Config2")));
    EXPECT_EQ(ini.get(config, "Config6", "FIRE_TIME", "", 10), "300");
}

TEST_F(DeviceCommandsTest, ApplyRefusesWhatItCannotDo) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool withConfig;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"no config.ini",
         {"apply", "--emulate"},
         false,
         EXIT_ERROR,
         "korctl apply: no config.ini in '" + dir.path().string() + "'\n"},
        {"unknown word",
         {"apply", "now", "--emulate"},
         true,
         EXIT_ERROR,
         "korctl apply: unknown word 'now' (usage: korctl apply [--emulate])\n"},
    };
    for (const Case& c : cases) {
        // Removing the file each round gives the first case no config.ini; fs::remove of a missing
        // file just returns false.
        fs::remove(configPathOf(dir));
        if (c.withConfig) writeConfig(1, 1, [](MouseSettings&) {});
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        // Nothing was applied, so nothing was saved.
        EXPECT_EQ(ini.get(configPathOf(dir), "Config6", "K0", "none", 10), "none") << c.what;
    }
}

// While it lives, every write of a file beyond `bytes` fails, as on a full disk (the limit
// holds for root too, unlike a read-only folder).
class FileSizeLimit {
  public:
    // The old limits are kept for the destructor. SIGXFSZ is ignored so that a write past the
    // limit fails instead of ending the process. Only the soft limit is lowered, and ok() reports
    // whether that worked.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);  // a failed write instead of the signal
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The file-size limit comes back before the signal handler, so the limit is lifted before the
    // signal is watched again.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    // Copying is deleted so that the restore in the destructor runs only once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

  private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
    bool ok_ = false;
};

// The limit lives only inside the inner block, so the second apply runs with room again.
TEST_F(DeviceCommandsTest, ApplyThatCannotSaveSaysSoWithStatusOne) {
    writeConfig(1, 1, [](MouseSettings&) {});
    writeAllMacros();
    const std::string before = fileText(configPathOf(dir));
    Result r{};
    {
        FileSizeLimit full(16);
        ASSERT_TRUE(full.ok());
        r = run({"apply", "--emulate"});
    }
    EXPECT_EQ(r.status, EXIT_FAILED);
    EXPECT_EQ(r.err, "korctl apply: could not save '" + configPathOf(dir).string() +
                         "' (read-only folder or disk full?); it does not hold what was "
                         "applied\n");
    // The reports were already printed, so the mouse got the settings; only the save failed, and
    // the file on disk is exactly as before.
    EXPECT_EQ(linesOf(r.out).front(), "07 10 01 01 00 00 00 00");  // the mouse got the settings
    EXPECT_EQ(fileText(configPathOf(dir)), before);
    // With room again, the same apply saves and succeeds.
    r = run({"apply", "--emulate"});
    EXPECT_EQ(r.status, EXIT_OK);
    EXPECT_NE(fileText(configPathOf(dir)), before);
}

// Scans the sysfs hidraw nodes for a uevent holding the mouse's vendor and product ids. The
// error_code overload makes a missing directory end the loop with false instead of throwing.
bool q5Attached() {
    std::error_code ec;
    for (const auto& node : fs::directory_iterator("/sys/class/hidraw", ec)) {
        const std::string uevent = fileText(node.path() / "device" / "uevent");
        if (uevent.find("000018F8:00001286") != std::string::npos) return true;
    }
    return false;
}

TEST_F(DeviceCommandsTest, ApplyWithoutAMouseOnTheRealBusEndsWithStatusThree) {
    // A real mouse would make apply succeed, so the test only runs where none is attached.
    if (q5Attached()) GTEST_SKIP() << "a KALDO MONTEV Q5 is plugged in here";
    writeConfig(1, 1, [](MouseSettings&) {});
    writeAllMacros();
    const std::string before = fileText(configPathOf(dir));
    const Result r = run({"apply"});
    EXPECT_EQ(r.status, EXIT_NO_MOUSE);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "korctl apply: no KALDO MONTEV Q5 mouse found\n");
    // Without a mouse, nothing is printed and the config file is left as it was.
    EXPECT_EQ(fileText(configPathOf(dir)), before);
}

TEST_F(DeviceCommandsTest, ApplyHelpSaysTheDesktopIsLeftAlone) {
    const Result r = run({"apply", "--help"});
    EXPECT_EQ(r.status, EXIT_OK);
    EXPECT_NE(r.out.find("never changes the desktop"), std::string::npos) << r.out;
}

TEST_F(DeviceCommandsTest, PlayPrintsTheHostTimelineOfOnePress) {
    struct Case {
        const char* what;
        int mode2;
        std::vector<std::string> args;
        std::vector<std::string> timeline;
    };
    // Without --hold the release report comes at 0 and the macro still plays through. Without loop
    // mode a hold changes only when the release report is sent. In loop mode the macro repeats
    // while held; the release at 250 ms lets the pass in progress finish, so B and A still go up
    // at 275 and 290.
    const Case cases[] = {
        {"keys, released at once",
         0,
         {"0"},
         {"t=0.000 vendor report F5 01", "t=0.000 vendor report F5 80", "t=0.000 key down A",
          "t=30.000 key down B", "t=70.000 key up B", "t=85.000 key up A"}},
        {"two clicks",
         0,
         {"1"},
         {"t=0.000 vendor report F5 01", "t=0.000 vendor report F5 80", "t=0.000 button down left",
          "t=20.000 button up left", "t=60.000 button down left", "t=80.000 button up left"}},
        {"held 100 ms without loop mode: the release changes nothing",
         0,
         {"0", "--hold", "100"},
         {"t=0.000 vendor report F5 01", "t=0.000 key down A", "t=30.000 key down B",
          "t=70.000 key up B", "t=85.000 key up A", "t=100.000 vendor report F5 80"}},
        {"held past the end",
         0,
         {"1", "--hold=500"},
         {"t=0.000 vendor report F5 01", "t=0.000 button down left", "t=20.000 button up left",
          "t=60.000 button down left", "t=80.000 button up left", "t=500.000 vendor report F5 80"}},
        {"loop mode: released in the second pass",
         1,
         {"0", "--hold", "250"},
         {"t=0.000 vendor report F5 01", "t=0.000 key down A", "t=30.000 key down B",
          "t=70.000 key up B", "t=85.000 key up A", "t=205.000 key down A", "t=235.000 key down B",
          "t=250.000 vendor report F5 80", "t=275.000 key up B", "t=290.000 key up A"}},
    };
    writeAllMacros();
    for (const Case& c : cases) {
        // The config is rewritten for each case, with the loop flag MACRO_MODE2 set from mode2.
        writeConfig(1, 1, [&](MouseSettings& s) { s.MACRO_MODE2 = c.mode2; });
        const std::string before = fileText(configPathOf(dir));
        std::vector<std::string> args = {"play", "--emulate"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = run(args);
        EXPECT_EQ(r.status, EXIT_OK) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(linesOf(r.out), c.timeline) << c.what;
        // The binding was for this run only.
        EXPECT_EQ(fileText(configPathOf(dir)), before) << c.what;
    }
}

TEST_F(DeviceCommandsTest, PlayTakesTheMacrosOfTheConfiguredLanguage) {
    writeAllMacros();
    writeConfig(1, 0, [](MouseSettings&) {});
    // Language 0 reads the other user macro file, whose only macro presses key 6, shown as C.
    const Result r = run({"play", "0", "--emulate"});
    EXPECT_EQ(r.status, EXIT_OK);
    EXPECT_EQ(linesOf(r.out), (std::vector<std::string>{
                                  "t=0.000 vendor report F5 01", "t=0.000 vendor report F5 80",
                                  "t=0.000 key down C", "t=35.000 key up C"}));
}

TEST_F(DeviceCommandsTest, PlayRefusesBadArgumentsWithOneLine) {
    writeAllMacros();
    writeConfig(1, 1, [](MouseSettings&) {});
    // Argument errors end with this usage line. The missing-macro error instead names the file and
    // how many macros it holds.
    const std::string usage = " (usage: korctl play N --emulate [--hold MS])\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // A word that starts with '-' is read as an unknown option, not a number, so -1, -+0 and --1
    // are unknown words in place of N. After --hold, any value that is not a plain number in range
    // gets the range message.
    const Case cases[] = {
        {{"play", "2", "--emulate"},
         "korctl play: no user macro 2: " + userMacroFileOf(dir, 1).string() +
             " holds 2 macros (0 ... 1)\n"},
        {{"play", "1"}, "korctl play: plays only on the virtual mouse: add --emulate" + usage},
        {{"play", "--emulate"}, "korctl play: missing N, the user macro to play" + usage},
        {{"play", "x", "--emulate"}, "korctl play: N must be a number, not 'x'" + usage},
        {{"play", "-1", "--emulate"}, "korctl play: unknown word '-1'" + usage},
        {{"play", "0", "--emulate", "--hold", "-5"},
         "korctl play: --hold takes 0 ... 3600000 ms, not '-5'" + usage},
        {{"play", "0", "--emulate", "--hold"},
         "korctl play: --hold needs a number of milliseconds" + usage},
        {{"play", "0", "1", "--emulate"}, "korctl play: unknown word '1'" + usage},
        // Two signs are no number, wherever a number goes.
        {{"play", "+-0", "--emulate"}, "korctl play: N must be a number, not '+-0'" + usage},
        {{"play", "-+0", "--emulate"}, "korctl play: unknown word '-+0'" + usage},
        {{"play", "--1", "--emulate"}, "korctl play: unknown word '--1'" + usage},
        {{"play", "0", "--emulate", "--hold", "+-0"},
         "korctl play: --hold takes 0 ... 3600000 ms, not '+-0'" + usage},
        {{"play", "0", "--emulate", "--hold=-+5"},
         "korctl play: --hold takes 0 ... 3600000 ms, not '-+5'" + usage},
        {{"play", "0", "--emulate", "--hold", "--1"},
         "korctl play: --hold takes 0 ... 3600000 ms, not '--1'" + usage},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        // Every refusal exits with EXIT_ERROR and prints nothing on stdout, only the one error
        // line.
        EXPECT_EQ(r.status, EXIT_ERROR) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
}  // namespace kor::korctl
