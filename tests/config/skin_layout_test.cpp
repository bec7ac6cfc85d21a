/*
 * Tests LoadSkinLayouts, which fills a SkinLayouts with the main, colour, advanced and warning
 * items, function names and control rectangles from the four layout files of one language. It also
 * tests SkinItem::contains and the mainitem numbering helpers. SetUp writes a Chinese and an
 * English set whose labels carry a prefix and whose x values are shifted by 1000 for English, so
 * every checked value shows which file it came from. Individual tests then overwrite or remove one
 * file, load, and inspect chosen entries, the recorded messages and the end count.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "config/SkinLayout.h"
#include "platform/linux/PosixFiles.h"
#include "skin_layout_fixture.h"

namespace kor {
namespace {

using namespace kor::testing;

// Item i sits at (offset + i, 2i), so CN mainItems[123] is expected at (123, 246).
const SkinSetStyle CHINESE{"CN", 0};
const SkinSetStyle ENGLISH{"EN", 1000};

class SkinLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Languages 0 and 1 write into INI_CN and INI_EN, so both sets exist side by side and the
        // language value alone picks one.
        writeLayoutSet(folder, "skins", 0, CHINESE);
        writeLayoutSet(folder, "skins", 1, ENGLISH);
    }
    std::filesystem::path skins() const { return folder.path() / "skins"; }
    // Every call loads into the same layouts member, so a test can load twice and look at what the
    // second load left.
    void load(int language) { LoadSkinLayouts(reader, skins(), language, layouts); }

    TempFolder folder;
    PosixIniFiles ini;
    RecordingSink sink;
    RecordingEnd end;
    SkinEntryReader reader{ini, sink, end};
    SkinLayouts layouts;
};

TEST_F(SkinLayoutTest, LoadsEveryTableOfTheChineseSet) {
    load(0);
    EXPECT_EQ(layouts.mainItems[0], (SkinItem{0, 0, 10, 5, "CN-main-0"}));
    EXPECT_EQ(layouts.mainItems[123], (SkinItem{123, 246, 10, 5, "CN-main-123"}));
    EXPECT_EQ(layouts.functionNames[1], "CN-fn-1");
    EXPECT_EQ(layouts.functionNames[54], "CN-fn-54");
    EXPECT_EQ(layouts.advancedItems[51], (SkinItem{51, 102, 10, 5, "CN-adv-51"}));
    // The EDIT keys 3 and 4 and the MACRODISPLAY keys 1 and 2 give the four control rectangles,
    // taken from fields 1 to 4 of each entry.
    EXPECT_EQ(layouts.repeatCountEditRect, (SkinRect{0, 100, 40, 120}));
    EXPECT_EQ(layouts.macroNameEditRect, (SkinRect{0, 130, 60, 150}));
    EXPECT_EQ(layouts.macroListRect, (SkinRect{0, 200, 80, 300}));
    EXPECT_EQ(layouts.eventListRect, (SkinRect{0, 310, 90, 400}));
    EXPECT_EQ(layouts.colourItems[12], (SkinItem{12, 24, 10, 5, "CN-colour-12"}));
    EXPECT_EQ(layouts.warningItems[2], (SkinItem{2, 4, 10, 5, "CN-warn-2"}));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(end.exitCount, 0);
}

TEST_F(SkinLayoutTest, LanguagePicksTheFileSet) {
    // Language 2 must read the EN set. The final 0 checks that loading CN after EN replaces every
    // checked table.
    const std::pair<int, const char*> cases[] = {{0, "CN"}, {1, "EN"}, {2, "EN"}, {0, "CN"}};
    for (const auto& [language, prefix] : cases) {
        load(language);
        const std::string p = prefix;
        EXPECT_EQ(layouts.mainItems[25].label, p + "-main-25") << language;
        EXPECT_EQ(layouts.functionNames[7], p + "-fn-7") << language;
        EXPECT_EQ(layouts.advancedItems[4].label, p + "-adv-4") << language;
        EXPECT_EQ(layouts.colourItems[9].label, p + "-colour-9") << language;
        EXPECT_EQ(layouts.warningItems[0].label, p + "-warn-0") << language;
        EXPECT_EQ(layouts.macroListRect.left, p == "EN" ? 1000 : 0) << language;
    }
}

TEST_F(SkinLayoutTest, MissingKeyGivesEmptyItemOthersLoad) {
    std::string text = mainLayoutText(CHINESE);
    const std::string line7 = "7=b,7,14,10,5,CN-main-7,0\n";
    // Removes key 7 only, so its neighbours must still load.
    text.erase(text.find(line7), line7.size());
    folder.write("skins/INI_CN/skin_main.ini", text);
    load(0);
    // An empty item is expected to contain no point, not even (0, 0).
    EXPECT_EQ(layouts.mainItems[7], SkinItem{});
    EXPECT_FALSE(layouts.mainItems[7].contains(0, 0));
    EXPECT_EQ(layouts.mainItems[6].label, "CN-main-6");
    EXPECT_EQ(layouts.mainItems[8].label, "CN-main-8");
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(SkinLayoutTest, FunctionNamesTakeFieldOneAndEntryZeroStaysEmpty) {
    // Names take the first text, so "name,more" gives "name". Entry 0 stays empty even though the
    // file has key 0, and both "3=" and the absent key 4 give "".
    folder.write("skins/INI_CN/skin_main.ini",
                 "[FUN_STRING]\n0=zero\n1=name,more\n2=Left Click\n3=\n");
    load(0);
    EXPECT_EQ(layouts.functionNames[0], "");
    EXPECT_EQ(layouts.functionNames[1], "name");
    EXPECT_EQ(layouts.functionNames[2], "Left Click");
    EXPECT_EQ(layouts.functionNames[3], "");
    EXPECT_EQ(layouts.functionNames[4], "");
}

TEST_F(SkinLayoutTest, ButtonPosAndControlRectExamples) {
    folder.write("skins/INI_CN/skin_main.ini", "[BUTTONPOS]\n30=any,10,20,30,40,word,tail\n");
    // Key 4's texts " 7", "-3", "9q" and "" are expected to give 7, −3, 9 and 0.
    folder.write("skins/INI_CN/skin_advance.ini", "[EDIT]\n3=any,10,20,30,40\n4=x, 7,-3,9q,\n");
    load(0);
    const SkinItem& item = layouts.mainItems[30];
    // The BUTTONPOS texts after the first are x, y, width, height and label, and the seventh text
    // is not used.
    EXPECT_EQ(item, (SkinItem{10, 20, 30, 40, "word"}));
    // Covers x 10 ... 39 and y 20 ... 59.
    EXPECT_TRUE(item.contains(10, 20));
    EXPECT_TRUE(item.contains(39, 59));
    // The right and bottom edges are exclusive: x + width = 40 and y + height = 60 lie outside.
    EXPECT_FALSE(item.contains(40, 59));
    EXPECT_FALSE(item.contains(39, 60));
    EXPECT_FALSE(item.contains(9, 20));
    // A control from (10, 20) to (30, 40).
    EXPECT_EQ(layouts.repeatCountEditRect, (SkinRect{10, 20, 30, 40}));
    // Numbers are read as the C library reads them.
    EXPECT_EQ(layouts.macroNameEditRect, (SkinRect{7, -3, 9, 0}));
}

TEST_F(SkinLayoutTest, MalformedEntryShowsMessageAndLoadGoesOn) {
    folder.write("skins/INI_CN/skin_color.ini",
                 "[BUTTONPOS]\n0=b,1,2,3,4,Lab,x,y\n1=b,5,6,7,8,Next,0\n");
    load(0);
    EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(MSG_INI_ERROR)});
    EXPECT_EQ(layouts.colourItems[0], (SkinItem{1, 2, 3, 4, "Lab"}));
    EXPECT_EQ(layouts.colourItems[1], (SkinItem{5, 6, 7, 8, "Next"}));
    EXPECT_EQ(layouts.warningItems[1].label, "CN-warn-1");
    EXPECT_EQ(end.exitCount, 0);
}

TEST_F(SkinLayoutTest, MissingFileEndsProgramAfterTheFilesBeforeIt) {
    load(1);  // tables hold the English set first
    // The colour file is second in the load order, so only the main file is read before the end.
    std::filesystem::remove(skins() / "INI_CN" / "skin_color.ini");
    load(0);
    EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(MSG_FILE_NOT_FOUND)});
    EXPECT_EQ(end.exitCount, 1);
    // Main comes before colour and loads; colour, macro page and warning read nothing.
    EXPECT_EQ(layouts.mainItems[3].label, "CN-main-3");
    EXPECT_EQ(layouts.functionNames[5], "CN-fn-5");
    // These are expected empty, not still holding the English values from the first load.
    EXPECT_EQ(layouts.colourItems[3], SkinItem{});
    EXPECT_EQ(layouts.advancedItems[3], SkinItem{});
    EXPECT_EQ(layouts.eventListRect, SkinRect{});
    EXPECT_EQ(layouts.warningItems[0], SkinItem{});
}

struct ContainsCase {
    SkinItem item;
    std::int32_t px, py;
    bool inside;
};

TEST(SkinItem, Contains) {
    // A zero or negative width or height contains nothing. Near the int32 limits, x + width would
    // overflow, yet the result must not wrap: an item at INT32_MIN of size INT32_MAX covers up to
    // −2 but not −1.
    const ContainsCase cases[] = {
        {{0, 0, 1, 1, ""}, 0, 0, true},
        {{0, 0, 0, 5, ""}, 0, 0, false},
        {{0, 0, 5, 0, ""}, 0, 0, false},
        {{10, 10, -5, 5, ""}, 8, 11, false},
        {{-10, -10, 5, 5, ""}, -6, -6, true},
        {{-10, -10, 5, 5, ""}, -5, -6, false},
        // Huge numbers from a file must not wrap around.
        {{INT32_MAX - 1, 0, INT32_MAX, 1, ""}, INT32_MAX, 0, true},
        {{INT32_MAX, 0, INT32_MAX, 1, ""}, INT32_MIN, 0, false},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, ""}, -2, -2, true},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, ""}, -1, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.item.contains(c.px, c.py), c.inside)
            << c.item.x << "," << c.item.y << " " << c.item.width << "x" << c.item.height
            << " point " << c.px << "," << c.py;
    }
}

TEST(SkinItems, NumbersOfTheDpiGridAndRowHighlights) {
    // The expected cells fit 66 + 12 × row + column: (2, 0) gives 90 and (2, 11) gives 101, and
    // the last cell is 113.
    EXPECT_EQ(mainitem::dpiGridCell(0, 0), 66);
    EXPECT_EQ(mainitem::dpiGridCell(2, 0), 90);
    EXPECT_EQ(mainitem::dpiGridCell(2, 11), 101);
    EXPECT_EQ(mainitem::DPI_GRID_LAST, 113);
    EXPECT_EQ(mainitem::rowHighlight(mainitem::buttonRow(0)), 115);
    EXPECT_EQ(mainitem::rowHighlight(mainitem::BUTTON_ROW_LAST), mainitem::ROW_HIGHLIGHT_LAST);
    EXPECT_EQ(mainitem::profileTab(5), mainitem::PROFILE_TAB_LAST);
}

}  // namespace
}  // namespace kor
