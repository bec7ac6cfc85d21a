/*
 * Exercises korctl layout check on a generated skin folder. SetUp writes the Chinese and English
 * layout sets and the 23 JPEG headers the check expects, and a clean folder must give only the
 * summary line. Each problem case spoils one thing through edit, picture or a file operation, then
 * checks that the exact problem lines and the counted summary come out. check runs the command
 * with --folder pointing at the temporary folder and splits stdout into lines, so expectations
 * compare whole lines in order. Further tests cover spare items, missing files, an unreadable mask
 * and bad arguments.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config/jpeg_fixture.h"
#include "config/skin_layout_fixture.h"
#include "korctl/Korctl.h"

namespace kor {
namespace {

using kor::testing::asText;
using kor::testing::jpegHeader;
using kor::testing::SkinSetStyle;
using kor::testing::TempFolder;

// 23 is the number of pictures SetUp writes; EmptyFolderListsEveryFile relies on both counts.
constexpr const char* CLEAN_SUMMARY = "layout check: no problems (8 layout files, 23 pictures)";

// Window sizes that hold every item of the generated layouts (English x offset 1000).
constexpr int MAIN_W = 1200, MAIN_H = 500;
// The warning pictures are only 20 high, so an item with a negative y already lies outside them.
constexpr int WARN_W = 1100, WARN_H = 20;
constexpr int MENU_W = 120, MENU_H = 200;

// lines holds stdout split into lines without their newlines; err holds the whole of stderr.
struct CheckResult {
    int status;
    std::vector<std::string> lines;
    std::string err;
};

// The helpers are public so that the problem cases below can spoil the skin.
class LayoutCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kor::testing::writeLayoutSet(folder, "skins", 0, SkinSetStyle{"CN", 0});
        // The English set is shifted by x 1000, which is why the main pictures are 1200 wide.
        kor::testing::writeLayoutSet(folder, "skins", 1, SkinSetStyle{"EN", 1000});
        const std::pair<const char*, std::pair<int, int>> pictures[] = {
            {"main_mask.jpg", {MAIN_W, MAIN_H}},
            {"main_normal.jpg", {MAIN_W, MAIN_H}},
            {"main_over.jpg", {MAIN_W, MAIN_H}},
            {"main_down.jpg", {MAIN_W, MAIN_H}},
            {"advanced_normal.jpg", {MAIN_W, MAIN_H}},
            {"advanced_over.jpg", {MAIN_W, MAIN_H}},
            {"advanced_down.jpg", {MAIN_W, MAIN_H}},
            {"color_normal_pink.jpg", {MAIN_W, MAIN_H}},
            {"color_over_red.jpg", {MAIN_W, MAIN_H}},
            {"color_down_purple.jpg", {MAIN_W, MAIN_H}},
            {"color_normal_gray.jpg", {MAIN_W, MAIN_H}},
            {"color_over_blue.jpg", {MAIN_W, MAIN_H}},
            {"menu_mask.jpg", {MENU_W, MENU_H}},
            {"menu_normal.jpg", {MENU_W, MENU_H}},
            {"menu_over.jpg", {MENU_W, MENU_H}},
            {"menu_down.jpg", {MENU_W, MENU_H}},
            {"advanced menu_mask.jpg", {MENU_W, 240}},
            {"advanced menu_normal.jpg", {MENU_W, 240}},
            {"advanced menu_over.jpg", {MENU_W, 240}},
            {"advanced menu_down.jpg", {MENU_W, 240}},
            {"warning_mask.jpg", {WARN_W, WARN_H}},
            {"warning_normal.jpg", {WARN_W, WARN_H}},
            {"warning_over.jpg", {WARN_W, WARN_H}},
        };
        // Each picture is only a JPEG header carrying its size, which is enough for the check to
        // read width and height.
        for (const auto& [name, size] : pictures) picture(name, size.first, size.second);
    }

  public:
    // Also overwrites an existing picture, which the size-mismatch cases use.
    void picture(const std::string& name, int width, int height) {
        folder.write("skins/" + name, asText(jpegHeader(width, height)));
    }

    // Replaces the first occurrence of from in a file of the folder.
    void edit(const std::string& relative, const std::string& from, const std::string& to) {
        const auto file = folder.path() / relative;
        std::ifstream in(file, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto at = text.find(from);
        // A failed ASSERT_NE returns from edit only: the calling test goes on with the file
        // unchanged and is marked failed.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        folder.write(relative, text);
    }

    // --folder is appended after the given arguments, so even the bad-argument cases carry it.
    // "/nonexistent" is passed as run's second argument.
    CheckResult check(std::vector<std::string> args = {"layout", "check"}) {
        args.push_back("--folder");
        args.push_back(folder.path().string());
        std::ostringstream out, err;
        CheckResult result{korctl::run(args, "/nonexistent", out, err), {}, err.str()};
        std::istringstream lines(out.str());
        // getline drops the newlines, so each line is compared without its terminator.
        for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
        return result;
    }

    TempFolder folder;
};

TEST_F(LayoutCheckTest, CleanSkinPasses) {
    const CheckResult run = check();
    EXPECT_EQ(run.status, korctl::EXIT_OK);
    EXPECT_EQ(run.lines, std::vector<std::string>{CLEAN_SUMMARY});
    EXPECT_EQ(run.err, "");
}

// problems lists the expected lines in output order; the test adds the summary line itself.
struct ProblemCase {
    const char* name;
    std::function<void(LayoutCheckTest&)> spoil;
    std::vector<std::string> problems;
};

const std::string CN_MAIN = "skins/INI_CN/skin_main.ini";
const std::string EN_MAIN = "skins/INI_EN/skin_main_en.ini";
const std::string EN_ADV = "skins/INI_EN/skin_advance_en.ini";
const std::string CN_WARN = "skins/INI_CN/LBWarning.ini";

// Each case breaks one thing in the clean skin and lists every line it should cause. Moving
// English item 7 to x 1195 with width 10 reaches x 1205, past main_mask's 1200. A y of -2 puts a
// warning item above its picture, and an EDIT bottom of 501 passes the height of 500. Blanking the
// width both fails the number and leaves a 0x5 rectangle, so one edit gives two lines.
std::vector<ProblemCase> problemCases() {
    // Renaming [EDIT] to [EDITS] hides the whole section, so keys 3 and 4 are both reported
    // missing; 260 characters pass the 259 limit in LongValue.
    return {
        {"MissingKey",
         [](auto& t) { t.edit(CN_MAIN, "7=b,7,14,10,5,CN-main-7,0\n", ""); },
         {CN_MAIN + ": [BUTTONPOS] 7: missing"}},
        {"MoreThanSixCommas",
         [](auto& t) { t.edit(CN_MAIN, "CN-main-7,0", "CN-main-7,0,1"); },
         {CN_MAIN + ": [BUTTONPOS] 7: more than six commas"}},
        {"NotANumber",
         [](auto& t) { t.edit(EN_MAIN, "7=b,1007,14,", "7=b,1007,1x,"); },
         {EN_MAIN + ": [BUTTONPOS] 7: field 3 (y) is not a number: '1x'"}},
        {"TwoSigns",
         [](auto& t) { t.edit(EN_MAIN, "7=b,1007,14,", "7=b,1007,+-14,"); },
         {EN_MAIN + ": [BUTTONPOS] 7: field 3 (y) is not a number: '+-14'"}},
        {"FunctionNameWithAComma",
         [](auto& t) { t.edit(EN_MAIN, "5=EN-fn-5\n", "5=EN-fn-5,extra\n"); },
         {EN_MAIN + ": [FUN_STRING] 5: name holds a comma; only \"EN-fn-5\" is shown"}},
        {"EmptyNumberAndEmptyRectangle",
         [](auto& t) { t.edit(EN_MAIN, "7=b,1007,14,10,5,", "7=b,1007,14,,5,"); },
         {EN_MAIN + ": [BUTTONPOS] 7: field 4 (width) is not a number: ''",
          EN_MAIN + ": [BUTTONPOS] 7: empty rectangle 1007,14 0x5"}},
        {"NegativeHeight",
         [](auto& t) { t.edit(CN_MAIN, "7=b,7,14,10,5,", "7=b,7,14,10,-5,"); },
         {CN_MAIN + ": [BUTTONPOS] 7: empty rectangle 7,14 10x-5"}},
        {"EmptyValue",
         [](auto& t) { t.edit(CN_MAIN, "7=b,7,14,10,5,CN-main-7,0", "7="); },
         {CN_MAIN + ": [BUTTONPOS] 7: empty value"}},
        {"ItemOutsideMainPicture",
         [](auto& t) { t.edit(EN_MAIN, "7=b,1007,", "7=b,1195,"); },
         {EN_MAIN + ": [BUTTONPOS] 7: rectangle 1195,14 10x5 lies outside main_mask.jpg "
                    "(1200x500)"}},
        {"ItemAboveWarningPicture",
         [](auto& t) { t.edit(CN_WARN, "1=b,1,2,", "1=b,1,-2,"); },
         {CN_WARN + ": [BUTTONPOS] 1: rectangle 1,-2 10x5 lies outside warning_mask.jpg "
                    "(1100x20)"}},
        {"EmptyControlRect",
         [](auto& t) { t.edit(EN_ADV, "1=m,1000,200,1080,300", "1=m,1000,200,1000,300"); },
         {EN_ADV + ": [MACRODISPLAY] 1: empty rectangle (1000,200)-(1000,300)"}},
        {"ControlRectOutsidePicture",
         [](auto& t) { t.edit(EN_ADV, "4=e,1000,130,1060,150", "4=e,1000,130,1060,501"); },
         {EN_ADV + ": [EDIT] 4: rectangle (1000,130)-(1060,501) lies outside main_mask.jpg "
                   "(1200x500)"}},
        {"MissingControlRect",
         [](auto& t) { t.edit(EN_ADV, "[EDIT]", "[EDITS]"); },
         {EN_ADV + ": [EDIT] 3: missing", EN_ADV + ": [EDIT] 4: missing"}},
        {"EmptyFunctionNames",
         [](auto& t) {
             // An empty name and a name that starts with a comma both count as empty, and deleting
             // key 54 makes it missing.
             t.edit(CN_MAIN, "3=CN-fn-3\n", "3=\n");
             t.edit(CN_MAIN, "4=CN-fn-4\n", "4=,more\n");
             t.edit(CN_MAIN, "54=CN-fn-54\n", "");
         },
         {CN_MAIN + ": [FUN_STRING] 3: empty function name",
          CN_MAIN + ": [FUN_STRING] 4: empty function name",
          CN_MAIN + ": [FUN_STRING] 54: missing"}},
        {"LongValue",
         [](auto& t) { t.edit(CN_MAIN, "CN-main-9,", std::string(260, 'L') + ","); },
         {CN_MAIN + ": [BUTTONPOS] 9: value longer than 259 characters is cut"}},
        {"MissingPicture",
         [](auto& t) { std::filesystem::remove(t.folder.path() / "skins/advanced menu_over.jpg"); },
         {"skins/advanced menu_over.jpg: missing picture"}},
        {"PictureNameWithoutTheBlank",
         [](auto& t) {
             // The picture is renamed with an underscore in place of the blank, and the check
             // still reports the blank form as missing, so the name must match exactly.
             std::filesystem::rename(t.folder.path() / "skins/advanced menu_down.jpg",
                                     t.folder.path() / "skins/advanced_menu_down.jpg");
         },
         {"skins/advanced menu_down.jpg: missing picture"}},
        {"NotAJpeg",
         [](auto& t) { t.folder.write("skins/menu_over.jpg", "\x89PNG\r\n"); },
         {"skins/menu_over.jpg: not a JPEG whose size can be read"}},
        {"LookOfOtherSize",
         [](auto& t) { t.picture("color_over_blue.jpg", 1199, 500); },
         {"skins/color_over_blue.jpg: size 1199x500 differs from main_mask.jpg (1200x500)"}},
        {"WarningLookOfOtherSize",
         [](auto& t) { t.picture("warning_over.jpg", 1100, 21); },
         {"skins/warning_over.jpg: size 1100x21 differs from warning_mask.jpg (1100x20)"}},
    };
}

class LayoutProblemTest : public LayoutCheckTest,
                          public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(LayoutProblemTest, ListsEachProblemWithFileAndKey) {
    const ProblemCase& c = GetParam();
    // spoil runs on the fixture after SetUp, so each case starts from the clean skin.
    c.spoil(*this);
    const CheckResult run = check();
    EXPECT_EQ(run.status, korctl::EXIT_FAILED);
    std::vector<std::string> expected = c.problems;
    const std::size_t n = c.problems.size();
    // "problem" is singular only for one. None of these cases removes a layout file, so the
    // missing count is 0 in every case.
    expected.push_back("layout check: " + std::to_string(n) + (n == 1 ? " problem" : " problems") +
                       ", 0 missing layout files");
    EXPECT_EQ(run.lines, expected);
}

// The case name becomes the test's suffix, so it must keep to letters, digits and underscores as
// gtest requires.
std::string problemName(const ::testing::TestParamInfo<ProblemCase>& p) {
    return p.param.name;
}

INSTANTIATE_TEST_SUITE_P(Skins, LayoutProblemTest, ::testing::ValuesIn(problemCases()),
                         problemName);

TEST_F(LayoutCheckTest, UnusedMainItemsMayBeEmpty) {
    // Items of kind spare with an all-zero rectangle and empty fields are not reported. Item 121
    // keeps kind b, so its 0x0 rectangle is reported.
    edit(CN_MAIN, "122=b,122,244,10,5,CN-main-122,0", "122=spare,0,0,0,0,,");
    edit(CN_MAIN, "123=b,123,246,10,5,CN-main-123,0", "123=spare,0,0,0,0,,");
    edit(CN_MAIN, "121=b,121,242,10,5,CN-main-121,0", "121=b,0,0,0,0,,");
    const CheckResult run = check();
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{CN_MAIN + ": [BUTTONPOS] 121: empty rectangle 0,0 0x0",
                                        "layout check: 1 problem, 0 missing layout files"}));
}

TEST_F(LayoutCheckTest, MissingLayoutFileFails) {
    // A missing layout file counts both as a problem and as a missing layout file.
    std::filesystem::remove(folder.path() / "skins/INI_EN/skin_color_en.ini");
    const CheckResult run = check();
    EXPECT_EQ(run.status, korctl::EXIT_FAILED);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"skins/INI_EN/skin_color_en.ini: missing layout file",
                                        "layout check: 1 problem, 1 missing layout file"}));
}

TEST_F(LayoutCheckTest, EmptyFolderListsEveryFile) {
    std::filesystem::remove_all(folder.path() / "skins");
    const CheckResult run = check();
    EXPECT_EQ(run.status, korctl::EXIT_FAILED);
    // 8 missing layout files, 23 missing pictures and the summary. The layout files come first, so
    // index 8 is the first picture.
    ASSERT_EQ(run.lines.size(), 8u + 23u + 1u);
    EXPECT_EQ(run.lines.front(), "skins/INI_EN/skin_main_en.ini: missing layout file");
    EXPECT_EQ(run.lines[8], "skins/main_mask.jpg: missing picture");
    EXPECT_EQ(run.lines.back(), "layout check: 31 problems, 8 missing layout files");
}

TEST_F(LayoutCheckTest, UnreadableMaskStillChecksTheLooks) {
    // An empty mask has no readable size, so the pictures and items that would be compared with it
    // are not reported one by one.
    folder.write("skins/main_mask.jpg", "");
    const CheckResult run = check();
    EXPECT_EQ(run.status, korctl::EXIT_FAILED);
    // Without the mask's size nothing is compared with it; the rest is still checked.
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"skins/main_mask.jpg: not a JPEG whose size can be read",
                                        "layout check: 1 problem, 0 missing layout files"}));
}

TEST_F(LayoutCheckTest, BadArguments) {
    // layout with no subcommand, an unknown subcommand and a trailing argument. check appends
    // --folder to each, and nothing may reach stdout.
    const std::vector<std::vector<std::string>> cases = {
        {"layout"}, {"layout", "verify"}, {"layout", "check", "extra"}};
    for (const auto& args : cases) {
        const CheckResult run = check(args);
        EXPECT_EQ(run.status, korctl::EXIT_ERROR) << args.size();
        EXPECT_TRUE(run.lines.empty());
        EXPECT_NE(run.err.find("usage: korctl layout check"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace kor
