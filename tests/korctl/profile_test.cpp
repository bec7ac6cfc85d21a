/*
 * Tests the "profile show" command, which reads one profile section of config.ini in the given
 * folder and prints 23 KEY=value lines in a fixed order. The tests cover hand-edited values,
 * missing sections, the "--reset" factory sections chosen by VER_SEL, bad arguments, and an
 * unwritable stdout. They also check parseNumber directly. Each test writes config.ini into the
 * KorctlFolder's temporary directory before running the command through it.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korctl/Korctl.h"
#include "support/Korctl.h"
#include "support/TempFolder.h"

namespace kor::korctl {
namespace {

namespace fs = std::filesystem;

using Result = test::KorctlResult;

class ProfileCommandTest : public ::testing::Test {
  protected:
    // Binary mode writes the text exactly as given, with "\n" endings only.
    void writeConfig(const std::string& text) {
        std::ofstream(dir / "config.ini", std::ios::binary) << text;
    }
    Result run(std::vector<std::string> args) { return korctl_.run(std::move(args)); }

    test::KorctlFolder korctl_{"kor_profile"};
    const test::TempFolder& dir = korctl_.dir;
};

// The 23 lines of a profile whose values are given in write order.
std::string lines(const std::vector<int>& v) {
    // This array fixes the output order that every expected string follows.
    const char* keys[] = {
        "K0",         "K1",          "K2",           "K3",          "K4",       "K5",
        "K6",         "DPI_LEVEL",   "WHEEL_STATUS", "MACRO_MODE2", "DPI_SET0", "DPI_SET_EN0",
        "DPI_SET1",   "DPI_SET_EN1", "DPI_SET2",     "DPI_SET_EN2", "DPI_SET3", "DPI_SET_EN3",
        "LED_STATUS", "DPI_SPEED",   "WHEEL_SPEED",  "USB_SPEED",   "FIRE_TIME"};
    std::string text;
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        // Values missing from `v` print as 0, so lines({9}) is K0=9 followed by 22 lines of "=0".
        text += std::string(keys[i]) + "=" + std::to_string(i < v.size() ? v[i] : 0) + "\n";
    }
    return text;
}

// Profile 2 is read from the argument, not from CurConfig, and [Config3] is ignored. The expected
// values show how the command reads the edits: lower-case k0 is found, "15abc" reads 15, K6 keeps
// -15, DPI_SET0=265 shows 9, DPI_SET_EN0=7 shows 1, the absent DPI_SET_EN3 shows 0, and
// FIRE_TIME=123456 shows 1234.
TEST_F(ProfileCommandTest, ShowsTheProfileInWriteOrderAsLoadingReadsIt) {
    // Keys out of order, lower case, hand-edited values.
    writeConfig(
        "[Init]\nCurConfig=2\nVER_SEL=1\n"
        "[Config2]\nFIRE_TIME=123456\nk0=1\nK1=3\nK2=2\nK3=15abc\nK4=4\nK5=16\nK6=-15\n"
        "DPI_LEVEL=1\nWHEEL_STATUS=1\nMACRO_MODE2=1\nDPI_SET0=265\nDPI_SET_EN0=7\n"
        "DPI_SET1=6\nDPI_SET_EN1=0\nDPI_SET2=15\nDPI_SET_EN2=1\nDPI_SET3=10\n"
        "LED_STATUS=9\nDPI_SPEED=4\nWHEEL_SPEED=2\nUSB_SPEED=2\n"
        "[Config3]\nK0=99\n");
    const Result r = run({"profile", "show", "2"});
    EXPECT_EQ(r.status, EXIT_OK);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, lines({1, 3, 2,  15, 4,  16, -15, 1, 1, 1, 9,   1,
                            6, 0, 15, 1,  10, 0,  9,   4, 2, 2, 1234}));
}

// Profiles 0, 1 and 3 have no section, so each shows the same default values.
TEST_F(ProfileCommandTest, MissingSectionShowsTheDefaults) {
    writeConfig("[Init]\nCurConfig=1\n[Config2]\nK0=9\n");
    const std::string defaults =
        lines({1, 3, 2, 5, 4, 16, 15, 0, 0, 0, 3, 1, 6, 1, 8, 1, 10, 1, 0, 4, 2, 2, 50});
    for (const char* n : {"0", "1", "3"}) {
        const Result r = run({"profile", "show", n});
        EXPECT_EQ(r.status, EXIT_OK) << n;
        EXPECT_EQ(r.out, defaults) << n;
    }
    EXPECT_EQ(run({"profile", "show", "4", "--reset"}).out, defaults);  // no CfgReset4
    // A section that exists but lacks keys is not filled with defaults: only K0 is set, and every
    // other key shows 0.
    EXPECT_EQ(run({"profile", "show", "2"}).out, lines({9}));           // missing keys read 0
}

// With --reset, VER_SEL 1 (and 257) reads [CfgReset_EN5], while 0, 2 and an empty value read
// [CfgReset5]. Profile 3 with VER_SEL 1 still reads [CfgReset3] because no CfgReset_EN3 exists.
// The [Config5] value of 1 never appears.
TEST_F(ProfileCommandTest, ResetReadsTheFactorySectionOfTheConfiguredLanguage) {
    struct Case {
        const char* verSel;
        int profile;
        int fireTime;
    };
    const Case cases[] = {
        {"1", 5, 555}, {"0", 5, 105}, {"2", 5, 105}, {"257", 5, 555},  // low 8 bits: 1
        {"1", 3, 103}, {"", 5, 105},
    };
    for (const auto& c : cases) {
        writeConfig(std::string("[Init]\nVER_SEL=") + c.verSel +
                    "\n[Config5]\nFIRE_TIME=1\n[CfgReset3]\nFIRE_TIME=103\n"
                    "[CfgReset5]\nFIRE_TIME=105\n[CfgReset_EN5]\nFIRE_TIME=555\n");
        // The reset sections set only FIRE_TIME, so the other 22 keys are expected to show 0.
        std::vector<int> expected(23, 0);
        expected[22] = c.fireTime;
        const Result r = run({"profile", "show", std::to_string(c.profile), "--reset"});
        EXPECT_EQ(r.status, EXIT_OK) << c.verSel;
        EXPECT_EQ(r.out, lines(expected)) << "VER_SEL=" << c.verSel << " profile " << c.profile;
    }
    // --reset may come before the number too.
    EXPECT_EQ(run({"profile", "show", "--reset", "3"}).out,
              run({"profile", "show", "3", "--reset"}).out);
}

// config.ini exists, so each failure here comes from the arguments. Profiles 8 and -1 are
// rejected, while 0 to 5 are accepted in the other tests.
TEST_F(ProfileCommandTest, BadRequestsGiveOneErrorLine) {
    writeConfig("[Config1]\nK0=1\n");
    const std::vector<std::vector<std::string>> cases = {
        {"profile"},
        {"profile", "list"},
        {"profile", "show"},
        {"profile", "show", "8"},
        {"profile", "show", "-1"},
        {"profile", "show", "x"},
        {"profile", "show", "1.5"},
        {"profile", "show", "+-0"},  // one sign at most
        {"profile", "show", "-+5"},
        {"profile", "show", "--1"},
        {"profile", "show", "++1"},
        {"profile", "show", "1", "extra"},
        {"profile", "show", "1", "2"},
        {"profile", "show", "1", "--reset", "--reset"},
        {"profile", "show", "1", "--all"},
    };
    for (const auto& args : cases) {
        const Result r = run(args);
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(r.status, EXIT_ERROR) << joined;
        EXPECT_EQ(r.out, "") << joined;
        ASSERT_FALSE(r.err.empty()) << joined;
        // The first newline must be the last character, so each case prints exactly one line
        // ending in '\n'.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << joined << ": " << r.err;
    }
}

// A number may have at most one leading sign and then only digits; leading zeros are allowed. The
// 20-digit case is too large for a long.
TEST(KorctlNumbers, OneSignAtMostThenDigitsOnly) {
    struct Case {
        const char* text;
        bool ok;
        long value;
    };
    const Case cases[] = {
        {"0", true, 0},     {"+7", true, 7},
        {"-12", true, -12}, {"007", true, 7},
        {"", false, 0},     {"+", false, 0},
        {"-", false, 0},    {"+-0", false, 0},
        {"-+5", false, 0},  {"--1", false, 0},
        {"++1", false, 0},  {" 1", false, 0},
        {"1 ", false, 0},   {"1.5", false, 0},
        {"9q", false, 0},   {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // The value starts at 42 so the test can tell whether a failed parse wrote to it.
        long value = 42;
        EXPECT_EQ(parseNumber(c.text, value), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(value, c.ok ? c.value : 42) << "'" << c.text << "'";  // untouched on failure
    }
}

// This test runs the built binary through the shell so stdout can go to /dev/full, where every
// write fails. The folder path is single-quoted for the shell.
TEST_F(ProfileCommandTest, OutputThatCannotBeWrittenIsAFailure) {
    writeConfig("[Config1]\nK0=1\n");
    const std::string command = std::string(KOR_KORCTL) + " profile show 1 --folder '" +
                                dir.path().string() + "' >/dev/full 2>/dev/null";
    const int raw = std::system(command.c_str());
    // The status can only be read with WEXITSTATUS after WIFEXITED shows a normal exit.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), EXIT_FAILED);
    // The same to a place that takes it succeeds.
    EXPECT_EQ(std::system((std::string(KOR_KORCTL) + " profile show 1 --folder '" +
                           dir.path().string() + "' >/dev/null")
                              .c_str()),
              0);
}

// No config.ini is written here. The error must name the file on one line, and reading must not
// create it.
TEST_F(ProfileCommandTest, MissingConfigFileIsAnError) {
    const Result r = run({"profile", "show", "1"});
    EXPECT_EQ(r.status, EXIT_ERROR);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("config.ini"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_FALSE(fs::exists(dir / "config.ini"));  // looking never creates it
}

}  // namespace
}  // namespace kor::korctl
