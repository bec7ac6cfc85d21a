/*
 * Tests the "macros show" command of korctl end to end. Each test writes a macro file into the
 * temporary folder that a KorctlFolder owns, runs the command there, and compares its exit status,
 * stdout and stderr with the expected text. Macro values are strings of three-digit fields, and
 * zeros() pads them out to their full length.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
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

// Returns three '0' characters per field, so zeros(2) is "000000"; zeros(253 * 4) adds 253 groups
// as wide as each four-field event group before it.
std::string zeros(int fields) {
    std::string s;
    for (int i = 0; i < fields; ++i) s += "000";
    return s;
}

// "M1": plays once; A down + 30 ms, A up + 30 ms.
const std::string M1 =
    "077000049000" + zeros(36) + "000001000002" + "065001030000" + "065002030000" + zeros(253 * 4);

// A name with a quote and a tab, repeat on 5 times, one left-button press of 300 ms and one
// event with code 88, which a file stores as virtual key 88 and so reads back as X (27).
const std::string ODD = "034000009000120000" + zeros(34) + "001005000002" + "240001044001" +
                        "088002000000" + zeros(253 * 4);

class MacrosCommandTest : public ::testing::Test {
  protected:
    // macroNum is written from `count`, not from values.size(), so a test can declare fewer macros
    // than it writes lines. Lines are numbered from 0 and end in CRLF.
    fs::path write(const std::string& name, int count, const std::vector<std::string>& values) {
        std::string text = "[Macros]\r\nmacroNum=" + std::to_string(count) + "\r\n";
        for (std::size_t i = 0; i < values.size(); ++i)
            text += std::to_string(i) + "=" + values[i] + "\r\n";
        // Binary mode keeps the "\r\n" endings byte for byte. The returned path is absolute
        // because the folder's path is.
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    Result run(std::vector<std::string> args) { return korctl_.run(std::move(args)); }

    // dir is a reference into korctl_, so it must stay declared after korctl_, which is
    // initialized first.
    test::KorctlFolder korctl_{"kor_macros"};
    const test::TempFolder& dir = korctl_.dir;
};

// The name of the second macro is printed with its quote escaped as \" and its tab as \x09. Each
// event line shows its index, stored code, the field after it, the delay and a key name.
TEST_F(MacrosCommandTest, ShowsEachMacroAndItsEvents) {
    write("Macro_EN.dat", 2, {M1, ODD});
    const Result r = run({"macros", "show", "Macro_EN.dat"});
    EXPECT_EQ(r.status, EXIT_OK);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "macro 0 name=\"M1\" repeat=off count=1 events=2\n"
              "  0 4 1 30ms A\n"
              "  1 4 2 30ms A\n"
              "macro 1 name=\"\\\"\\x09x\" repeat=on count=5 events=2\n"
              "  0 240 1 300ms L-KEY\n"
              "  1 27 2 0ms X\n");
}

// Here the command gets the absolute path returned by write instead of a bare name. A count of 0
// prints nothing, even though the file still holds one value line.
TEST_F(MacrosCommandTest, TakesAnAbsolutePathAndAnEmptyFile) {
    const fs::path f = write("elsewhere.dat", 0, {M1});
    const Result r = run({"macros", "show", f.string()});
    EXPECT_EQ(r.status, EXIT_OK);
    EXPECT_EQ(r.out, "");
}

// Both files hold the same 13 values, so only the file name can account for the difference:
// Macro_CN.dat shows macros up to 11, while constMacro.dat also shows macro 12.
TEST_F(MacrosCommandTest, LoadsTheBuiltInFileIntoItsThirteenSlots) {
    write("Macro_CN.dat", 13, std::vector<std::string>(13, M1));
    write("constMacro.dat", 13, std::vector<std::string>(13, M1));
    const Result user = run({"macros", "show", "Macro_CN.dat"});
    const Result builtIn = run({"macros", "show", "constMacro.dat"});
    EXPECT_EQ(user.status, EXIT_OK);
    EXPECT_EQ(builtIn.status, EXIT_OK);
    EXPECT_NE(user.out.find("macro 11 "), std::string::npos);
    EXPECT_EQ(user.out.find("macro 12 "), std::string::npos);
    EXPECT_NE(builtIn.out.find("macro 12 "), std::string::npos);
}

// A missing file gives one stderr line naming it, and running the command does not create the
// file.
TEST_F(MacrosCommandTest, MissingFileIsOneLineOnStderr) {
    const Result r = run({"macros", "show", "nothing.dat"});
    EXPECT_EQ(r.status, EXIT_ERROR);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("nothing.dat"), std::string::npos);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(dir / "nothing.dat"));
}

// m.dat exists, so each failure here comes from the arguments alone. The argument count labels any
// failing case.
TEST_F(MacrosCommandTest, RejectsBadArguments) {
    write("m.dat", 1, {M1});
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"macros"},
                                               {"macros", "show"},
                                               {"macros", "list", "m.dat"},
                                               {"macros", "show", "m.dat", "extra"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, EXIT_ERROR) << args.size();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage"), std::string::npos);
    }
}

}  // namespace
}  // namespace kor::korctl
