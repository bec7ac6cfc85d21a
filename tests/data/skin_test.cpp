// The shipped skin in build/out/skins: its pictures, its layout tables in both languages and
// how they fit together.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "config/FileSets.h"
#include "config/SkinItems.h"
#include "korctl/Korctl.h"
#include "skin_helpers.h"

namespace kor::skintest {
namespace {

// Language numbers handed to loadLayouts and used as the suite parameter. languageName maps any
// nonzero value to English, so 1 and 0 give the instantiated tests the suffixes English and
// Chinese.
constexpr int ENGLISH = 1;
constexpr int CHINESE = 0;

// These eleven names are the pictures drawn in the main window. PICTURE_GROUPS checks each of them
// against main_mask.jpg. HitItemsChangeLookWhenHoveredOrPressed and the LED tests take their
// normal, over and down looks from this set.
const std::vector<std::string> WINDOW_PICTURES = {
    "main_normal.jpg",       "main_over.jpg",       "main_down.jpg",
    "advanced_normal.jpg",   "advanced_over.jpg",   "advanced_down.jpg",
    "color_normal_pink.jpg", "color_over_red.jpg",  "color_down_purple.jpg",
    "color_normal_gray.jpg", "color_over_blue.jpg",
};

// Pictures that must share the size of a mask picture.
struct PictureGroup {
    // File name under SKINS_DIR of the picture whose width and height the others must match.
    std::string mask;
    // Names of the pictures that must have exactly the mask's size.
    std::vector<std::string> pictures;
};

// The four groups hold 1+11, 1+3, 1+3 and 1+2 names, 23 in all, which is the count
// EveryPictureExistsAndDecodes asserts. The names with a space are file names as they stand.
const std::vector<PictureGroup> PICTURE_GROUPS = {
    {"main_mask.jpg", WINDOW_PICTURES},
    {"menu_mask.jpg", {"menu_normal.jpg", "menu_over.jpg", "menu_down.jpg"}},
    {"advanced menu_mask.jpg",
     {"advanced menu_normal.jpg", "advanced menu_over.jpg", "advanced menu_down.jpg"}},
    {"warning_mask.jpg", {"warning_normal.jpg", "warning_over.jpg"}},
};

// Flattens the groups in order, each mask before its pictures. A name listed twice would appear
// twice, so the count of 23 would change.
std::vector<std::string> allPictures() {
    std::vector<std::string> names;
    for (const auto& g : PICTURE_GROUPS) {
        names.push_back(g.mask);
        names.insert(names.end(), g.pictures.begin(), g.pictures.end());
    }
    return names;
}

// Used only to name the parameterised tests. Any language number other than 0 reads as English.
std::string languageName(int language) {
    return language != 0 ? "English" : "Chinese";
}

TEST(SkinSet, EveryPictureExistsAndDecodes) {
    const auto names = allPictures();
    // ASSERT stops here if a group gains or loses a name. After that, each missing picture is
    // reported on its own, because EXPECT does not stop the loop.
    ASSERT_EQ(names.size(), 23u);
    for (const auto& name : names) {
        const QImage image = loadPicture(SKINS_DIR / name);
        EXPECT_FALSE(image.isNull()) << name << " is missing or does not decode";
    }
}

TEST(SkinSet, PicturesHaveTheSizeOfTheirMask) {
    for (const auto& group : PICTURE_GROUPS) {
        // A mask that fails to decode ends the test, because comparing sizes against it would
        // report every picture of its group as well.
        const QImage mask = loadPicture(SKINS_DIR / group.mask);
        ASSERT_FALSE(mask.isNull()) << group.mask;
        for (const auto& name : group.pictures) {
            EXPECT_EQ(loadPicture(SKINS_DIR / name).size(), mask.size())
                << name << " against " << group.mask;
        }
    }
}

// The bounds are inclusive: a mask 900 wide and 700 high still passes.
TEST(SkinSet, MainWindowIsAboutEightHundredBySixHundred) {
    const QImage mask = loadPicture(SKINS_DIR / "main_mask.jpg");
    EXPECT_GE(mask.width(), 700);
    EXPECT_LE(mask.width(), 900);
    EXPECT_GE(mask.height(), 500);
    EXPECT_LE(mask.height(), 700);
}

// The popups read their row height as the mask's height divided by the number of rows, and
// live in windows of 300 x 300 (10 rows plus one line) and 300 x 400 (up to 12 rows).
TEST(SkinSet, PopupPicturesDivideIntoTheirRows) {
    // The mask file name, the number of rows the popup divides it into, and the height of the
    // window the popup lives in.
    struct Popup {
        std::string mask;
        int rows;
        int windowHeight;
    };
    // Worked bounds: 10 rows in 300 allow a row height of at most 29, since 10*29+1 = 291 and
    // 10*30+1 = 301. 12 rows in 400 allow at most 33, since 12*33+1 = 397. The closing equality
    // then holds both popups to one height between 16 and 29.
    const Popup POPUPS[] = {{"menu_mask.jpg", 10, 300}, {"advanced menu_mask.jpg", 12, 400}};
    for (const auto& popup : POPUPS) {
        const QImage mask = loadPicture(SKINS_DIR / popup.mask);
        ASSERT_FALSE(mask.isNull()) << popup.mask;
        // An exact division keeps the integer row height below from dropping pixels at the bottom
        // of the mask.
        EXPECT_EQ(mask.height() % popup.rows, 0) << popup.mask;
        const int rowHeight = mask.height() / popup.rows;
        EXPECT_GE(rowHeight, 16) << popup.mask << ": rows too low for a label";
        // The +1 is the extra line of the window beyond its rows.
        EXPECT_LE(popup.rows * rowHeight + 1, popup.windowHeight) << popup.mask;
        EXPECT_LE(mask.width(), 300) << popup.mask;
    }
    // The group popup lines up with the main one when the rows are equally high.
    EXPECT_EQ(loadPicture(SKINS_DIR / "menu_mask.jpg").height() / 10,
              loadPicture(SKINS_DIR / "advanced menu_mask.jpg").height() / 12);
}

// Light outside, dark inside, and clearly so: moving the cut level from 60 to 180 moves the
// outline by at most a pixel per side of each row.
TEST(SkinSet, MasksAreTwoToneAndShaped) {
    // Each C string of the list is copied into a std::string, so the path concatenation with
    // SKINS_DIR works.
    for (const std::string name : {"main_mask.jpg", "warning_mask.jpg"}) {
        const QImage mask = loadPicture(SKINS_DIR / name);
        ASSERT_FALSE(mask.isNull()) << name;
        // Generalises maskInside's level of 100: a pixel is outside only when red, green and blue
        // all exceed the level.
        const auto insideAt = [&](int x, int y, int level) {
            const QRgb px = mask.pixel(x, y);
            return !(qRed(px) > level && qGreen(px) > level && qBlue(px) > level);
        };
        // Raising the level from 60 to 180 can only turn outside pixels into inside ones, so loose
        // is never below strict. Their difference counts the mid-tone pixels of the row. A soft
        // edge of three grey pixels gives 3 and fails. The limit of 2 is for the whole row,
        // however many runs of inside pixels it has.
        for (int y = 0; y < mask.height(); ++y) {
            int strict = 0;
            int loose = 0;
            for (int x = 0; x < mask.width(); ++x) {
                strict += insideAt(x, y, 60) ? 1 : 0;
                loose += insideAt(x, y, 180) ? 1 : 0;
            }
            // ASSERT reports only the first blurred row instead of hundreds, but it also skips the
            // remaining masks.
            ASSERT_LE(loose - strict, 2) << name << " row " << y;
        }
        const int w = mask.width();
        const int h = mask.height();
        // These probes use the program's own level through maskInside. Only the centre and two
        // opposite corners are probed.
        EXPECT_TRUE(maskInside(mask, w / 2, h / 2)) << name << ": centre";
        EXPECT_FALSE(maskInside(mask, 0, 0)) << name << ": a corner is cut";
        EXPECT_FALSE(maskInside(mask, w - 1, h - 1)) << name << ": a corner is cut";
    }
}

// Parameterised by language number. SetUp runs before each test, so every test gets freshly loaded
// tables and its own recorded messages.
class SkinLayoutSet : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        // loadLayouts collects the reader's messages and whether a program end began, through the
        // recording fakes. LoadsWithoutAMessage inspects both.
        loaded_ = loadLayouts(SKINS_DIR, GetParam());
        mask_ = loadPicture(SKINS_DIR / "main_mask.jpg");
        warningMask_ = loadPicture(SKINS_DIR / "warning_mask.jpg");
        // A fatal failure in SetUp keeps gtest from running the test body, so no test ever reads a
        // null mask.
        ASSERT_FALSE(mask_.isNull());
        ASSERT_FALSE(warningMask_.isNull());
    }
    // Read-only access to the tables loaded for this test's language.
    const SkinLayouts& layouts() const { return loaded_.layouts; }

    // Tables plus the reader's messages for GetParam()'s language.
    LoadedLayouts loaded_;
    // The main window's cut mask. Every page of the main window is checked against it.
    QImage mask_;
    // The warning window has its own mask, so warning items are checked against this one.
    QImage warningMask_;
};

// Joins the messages one per line, so a failure prints each of them.
TEST_P(SkinLayoutSet, LoadsWithoutAMessage) {
    std::string shown;
    for (const auto& m : loaded_.messages) shown += m + "\n";
    EXPECT_TRUE(loaded_.messages.empty()) << shown;
    // True when the reader began ending the program while the tables loaded.
    EXPECT_FALSE(loaded_.programEnded);
}

// A named area of one window.
struct Area {
    // Table name and index, such as "mainItems 7", used only in failure messages.
    std::string name;
    QRect rect;
    // True when the program tests this area against the mouse on its page.
    bool hit;
};

// Names every item by table and index, and marks the indices from firstHit to lastHit inclusive as
// hit. With 0 and 5, items 0 to 5 are hit and item 6 onward are not. The auto parameter lets the
// function take any table that rectOf accepts.
std::vector<Area> itemsOf(const std::string& table, const auto& items, int firstHit, int lastHit) {
    std::vector<Area> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int n = static_cast<int>(i);
        out.push_back(
            {table + " " + std::to_string(n), rectOf(items[i]), n >= firstHit && n <= lastHit});
    }
    return out;
}

// The areas of each page as the program tests them: hit items react to the mouse.
std::vector<std::pair<std::string, std::vector<Area>>> pagesOf(const SkinLayouts& l) {
    using namespace mainitem;
    // The first FRAME_LAST+1 main items form the frame shared by every page. resize drops the
    // rest. On a shorter table it would pad with default Areas, whose null rects every check
    // skips.
    auto frame = itemsOf("mainItems", l.mainItems, 0, FRAME_LAST);
    frame.resize(FRAME_LAST + 1);
    // The main page keeps every main item, but only those up to HIT_LAST_MAIN_PAGE count as hit.
    // The rest are still checked for lying inside the window.
    auto main = itemsOf("mainItems", l.mainItems, 0, HIT_LAST_MAIN_PAGE);
    // The macro page starts from a copy of the frame and adds the advanced items, hit up to
    // advanceditem::HIT_LAST.
    auto macro = frame;
    for (auto& a : itemsOf("advancedItems", l.advancedItems, 0, advanceditem::HIT_LAST)) {
        macro.push_back(a);
    }
    // The child controls take the mouse wherever they are.
    macro.push_back({"repeatCountEditRect", rectOf(l.repeatCountEditRect), true});
    macro.push_back({"macroNameEditRect", rectOf(l.macroNameEditRect), true});
    macro.push_back({"macroListRect", rectOf(l.macroListRect), true});
    macro.push_back({"eventListRect", rectOf(l.eventListRect), true});
    // The colour page also starts from the frame, then adds the colour items hit up to
    // colouritem::HIT_LAST.
    auto colour = frame;
    for (auto& a : itemsOf("colourItems", l.colourItems, 0, colouritem::HIT_LAST)) {
        colour.push_back(a);
    }
    // Each page is checked on its own, so areas are compared for overlap only within one page.
    return {{"main page", main}, {"macro page", macro}, {"colour page", colour}};
}

// QRect's right and bottom are inclusive, so an item at x 10 with width 5 checks columns 10 to 14.
// The containment test runs first, so pixel() is never asked for a point outside the picture.
bool insideShape(const QImage& mask, const QRect& r) {
    if (!mask.rect().contains(r)) return false;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!maskInside(mask, x, y)) return false;
        }
    }
    return true;
}

TEST_P(SkinLayoutSet, EveryItemLiesInsideTheWindow) {
    for (const auto& [page, areas] : pagesOf(layouts())) {
        for (const auto& a : areas) {
            // Empty rects belong to items without a place. EveryUsedItemHasAPlace catches the used
            // ones.
            if (a.rect.isEmpty()) continue;
            EXPECT_TRUE(mask_.rect().contains(a.rect)) << page << ": " << a.name;
        }
    }
    // Items after the hit-tested ones of the main page (highlights and the unused ones).
    for (std::size_t i = mainitem::HIT_LAST_MAIN_PAGE + 1; i < layouts().mainItems.size(); ++i) {
        const QRect r = rectOf(layouts().mainItems[i]);
        if (!r.isEmpty()) {
            EXPECT_TRUE(mask_.rect().contains(r)) << "mainItems " << i;
        }
    }
    // Every warning item is checked against the warning window's own mask rectangle, with no
    // skipping of empty ones.
    for (std::size_t i = 0; i < layouts().warningItems.size(); ++i) {
        EXPECT_TRUE(warningMask_.rect().contains(rectOf(layouts().warningItems[i])))
            << "warningItems " << i;
    }
}

TEST_P(SkinLayoutSet, ItemsThatReactToTheMouseLieInsideTheShape) {
    for (const auto& [page, areas] : pagesOf(layouts())) {
        for (const auto& a : areas) {
            // Only areas that react to the mouse must lie wholly on the shape. Other areas only
            // need to be inside the window rectangle.
            if (!a.hit || a.rect.isEmpty()) continue;
            EXPECT_TRUE(insideShape(mask_, a.rect)) << page << ": " << a.name;
        }
    }
    // Of the warning items, only CONFIRM and REFUSE are tested against the shape.
    for (std::size_t i : {warningitem::CONFIRM, warningitem::REFUSE}) {
        EXPECT_TRUE(insideShape(warningMask_, rectOf(layouts().warningItems[i])))
            << "warningItems " << i;
    }
}

TEST_P(SkinLayoutSet, ItemsThatReactToTheMouseDoNotOverlap) {
    for (const auto& [page, areas] : pagesOf(layouts())) {
        // Each unordered pair of hit, non-empty areas of a page is compared once, with j starting
        // after i.
        for (std::size_t i = 0; i < areas.size(); ++i) {
            if (!areas[i].hit || areas[i].rect.isEmpty()) continue;
            for (std::size_t j = i + 1; j < areas.size(); ++j) {
                if (!areas[j].hit || areas[j].rect.isEmpty()) continue;
                EXPECT_FALSE(areas[i].rect.intersects(areas[j].rect))
                    << page << ": " << areas[i].name << " and " << areas[j].name;
            }
        }
    }
    // The warning window's check covers only its two buttons.
    const auto& w = layouts().warningItems;
    EXPECT_FALSE(rectOf(w[warningitem::CONFIRM]).intersects(rectOf(w[warningitem::REFUSE])));
}

// Every item the program uses has a place; only 122 and 123 are unused.
TEST_P(SkinLayoutSet, EveryUsedItemHasAPlace) {
    for (std::size_t i = 0; i < layouts().mainItems.size(); ++i) {
        // Per the comment above, these two indices are the unused ones and may stay empty.
        if (i == 122 || i == 123) continue;
        EXPECT_FALSE(rectOf(layouts().mainItems[i]).isEmpty()) << "mainItems " << i;
    }
    for (std::size_t i = 0; i < layouts().advancedItems.size(); ++i) {
        EXPECT_FALSE(rectOf(layouts().advancedItems[i]).isEmpty()) << "advancedItems " << i;
    }
    for (std::size_t i = 0; i < layouts().colourItems.size(); ++i) {
        EXPECT_FALSE(rectOf(layouts().colourItems[i]).isEmpty()) << "colourItems " << i;
    }
}

// The macro page's lists and edits are big enough to use and keep clear of each other and of
// the labels drawn on the page.
TEST_P(SkinLayoutSet, MacroPageControlsSitOnThePage) {
    const auto& l = layouts();
    // A control's name, its rectangle from the tables and the smallest width and height it is
    // allowed.
    struct Control {
        std::string name;
        QRect rect;
        int minWidth;
        int minHeight;
    };
    // The edits need a height of at least 16 and the two lists at least 120 by 120.
    const Control CONTROLS[] = {
        {"repeatCountEditRect", rectOf(l.repeatCountEditRect), 30, 16},
        {"macroNameEditRect", rectOf(l.macroNameEditRect), 80, 16},
        {"macroListRect", rectOf(l.macroListRect), 120, 120},
        {"eventListRect", rectOf(l.eventListRect), 120, 120},
    };
    for (const auto& c : CONTROLS) {
        EXPECT_GE(c.rect.width(), c.minWidth) << c.name;
        EXPECT_GE(c.rect.height(), c.minHeight) << c.name;
        // Every advanced item is compared, hit or not, along with the frame items 0 to FRAME_LAST.
        // Empty items have no pixels, so intersects never counts them as covered.
        for (std::size_t i = 0; i < l.advancedItems.size(); ++i) {
            EXPECT_FALSE(c.rect.intersects(rectOf(l.advancedItems[i])))
                << c.name << " covers advancedItems " << i;
        }
        for (int i = 0; i <= mainitem::FRAME_LAST; ++i) {
            EXPECT_FALSE(c.rect.intersects(rectOf(l.mainItems[static_cast<std::size_t>(i)])))
                << c.name << " covers mainItems " << i;
        }
    }
}

// The function popups index functionNames: rows 1 ... 10 and the group entries 11 ... 16,
// 21 ... 30 and 31 ... 38; the buttons' rows show names up to 40.
TEST_P(SkinLayoutSet, FunctionNamesCoverEveryCodeAUserCanMeet) {
    // Code 0 must have no name, and codes 1 to 40 must each have one.
    const auto& names = layouts().functionNames;
    EXPECT_TRUE(names[0].empty());
    for (int code = 1; code <= 40; ++code) {
        EXPECT_FALSE(names[static_cast<std::size_t>(code)].empty()) << "code " << code;
    }
    // Names in one popup must tell its rows apart.
    const auto distinct = [&](int first, int last) {
        // Copies the names from first to last inclusive and sorts them, so any duplicate lands
        // next to its twin. distinct(1, 10) copies ten names.
        std::vector<std::string> v(names.begin() + first, names.begin() + last + 1);
        std::sort(v.begin(), v.end());
        return std::adjacent_find(v.begin(), v.end()) == v.end();
    };
    EXPECT_TRUE(distinct(1, 10)) << "main popup";
    EXPECT_TRUE(distinct(11, 16)) << "group of row 7";
    EXPECT_TRUE(distinct(21, 30)) << "group of row 8";
    EXPECT_TRUE(distinct(31, 38)) << "group of row 10";
}

// Runs every SkinLayoutSet test once per language. The generator turns the parameter into the
// suffix English or Chinese.
INSTANTIATE_TEST_SUITE_P(BothLanguages, SkinLayoutSet, ::testing::Values(ENGLISH, CHINESE),
                         [](const auto& param) { return languageName(param.param); });

// The pictures are shared, so both languages must place every item alike.
TEST(SkinSet, BothLanguagesPlaceItemsAlike) {
    // Each language is loaded separately, each with its own recorders.
    const auto en = loadLayouts(SKINS_DIR, ENGLISH).layouts;
    const auto cn = loadLayouts(SKINS_DIR, CHINESE).layouts;
    const auto same = [](const auto& a, const auto& b, const std::string& table) {
        // Compares item by item over the length of the first table.
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(rectOf(a[i]), rectOf(b[i])) << table << " " << i;
        }
    };
    same(en.mainItems, cn.mainItems, "mainItems");
    same(en.advancedItems, cn.advancedItems, "advancedItems");
    same(en.colourItems, cn.colourItems, "colourItems");
    same(en.warningItems, cn.warningItems, "warningItems");
    EXPECT_EQ(rectOf(en.macroListRect), rectOf(cn.macroListRect));
    EXPECT_EQ(rectOf(en.eventListRect), rectOf(cn.eventListRect));
    EXPECT_EQ(rectOf(en.macroNameEditRect), rectOf(cn.macroNameEditRect));
    EXPECT_EQ(rectOf(en.repeatCountEditRect), rectOf(cn.repeatCountEditRect));
    // And the labels are the language's own.
    EXPECT_NE(en.mainItems[mainitem::SAVE].label, cn.mainItems[mainitem::SAVE].label);
    EXPECT_NE(en.functionNames[1], cn.functionNames[1]);
}

// The built-in macros (codes 31 ... 38) carry the names of the built-in macro source, in
// its order.
TEST(SkinSet, BuiltInMacroNamesMatchTheMacroSource) {
    std::ifstream in(SOURCE_DIR / "resources/macros/builtin.txt");
    ASSERT_TRUE(in) << "resources/macros/builtin.txt";
    std::vector<std::string> macros;
    // Captures the quoted text after "macro" at the start of a line, after optional blanks. A line
    // reading macro "abc" yields abc. Lines without a quoted name are ignored.
    const std::regex line(R"re(^\s*macro\s+"([^"]*)")re");
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        if (std::regex_search(text, m, line)) macros.push_back(m[1]);
    }
    // There must be exactly eight macros, one for each of codes 31 to 38.
    ASSERT_EQ(macros.size(), 8u);
    const auto names = loadLayouts(SKINS_DIR, ENGLISH).layouts.functionNames;
    for (std::size_t i = 0; i < macros.size(); ++i) {
        // Order matters: the i-th macro of the source must be the name of code 31+i.
        EXPECT_EQ(names[31 + i], macros[i]) << "code " << 31 + i;
    }
}

// The LED preview area (colourItems 11) shows the colour each picture is named after.
TEST(SkinSet, LedPreviewShowsTheColourOfItsPicture) {
    // Picture name, the accepted hue range in degrees, and whether the preview must be grey
    // instead of coloured.
    struct Case {
        std::string picture;
        double hueFrom;  // degrees; a range through 0 when hueFrom > hueTo
        double hueTo;
        bool gray;
    };
    // The red case wraps through 0: its range runs from 345 up to 360 and from 0 to 15.
    const Case CASES[] = {
        {"color_normal_pink.jpg", 285, 340, false}, {"color_over_red.jpg", 345, 15, false},
        {"color_down_purple.jpg", 255, 285, false}, {"color_over_blue.jpg", 225, 250, false},
        {"color_normal_gray.jpg", 0, 0, true},
    };
    // Uses the English table, since BothLanguagesPlaceItemsAlike requires both languages to place
    // items alike.
    const QRect area = rectOf(loadLayouts(SKINS_DIR, ENGLISH).layouts.colourItems[11]);
    ASSERT_FALSE(area.isEmpty());
    for (const auto& c : CASES) {
        const QImage image = loadPicture(SKINS_DIR / c.picture);
        ASSERT_FALSE(image.isNull()) << c.picture;
        // The mean colour of the lit pixels.
        double r = 0, g = 0, b = 0;
        int lit = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb px = image.pixel(x, y);
                // Pixels whose brightest channel is below 90 count as unlit and are left out of
                // the mean.
                if (std::max({qRed(px), qGreen(px), qBlue(px)}) < 90) continue;
                r += qRed(px);
                g += qGreen(px);
                b += qBlue(px);
                ++lit;
            }
        }
        // More than a twentieth of the area must be lit. An area of 40 by 20 needs more than 40
        // lit pixels.
        ASSERT_GT(lit, area.width() * area.height() / 20) << c.picture << ": too little light";
        const QColor mean =
            QColor::fromRgbF(static_cast<float>(r / lit / 255), static_cast<float>(g / lit / 255),
                             static_cast<float>(b / lit / 255));
        if (c.gray) {
            // For grey, only a saturation below 0.15 is required, and the hue is not checked.
            EXPECT_LT(mean.hsvSaturationF(), 0.15) << c.picture;
            continue;
        }
        EXPECT_GT(mean.hsvSaturationF(), 0.5) << c.picture;
        // hsvHueF gives a fraction of a turn, so multiplying by 360 yields degrees.
        const double hue = mean.hsvHueF() * 360;
        // With hueFrom above hueTo, either side of 0 is accepted. For 345 to 15, a hue of 5 passes
        // and a hue of 200 fails.
        const bool inRange = c.hueFrom <= c.hueTo ? hue >= c.hueFrom && hue <= c.hueTo
                                                  : hue >= c.hueFrom || hue <= c.hueTo;
        EXPECT_TRUE(inRange) << c.picture << ": hue " << hue;
    }
}

// Outside the LED preview the colour pictures of one look are the same picture.
TEST(SkinSet, LedPicturesDifferOnlyInThePreview) {
    // Only the LED preview area, widened by the margin below, may differ between the two pictures
    // of a pair.
    const QRect area = rectOf(loadLayouts(SKINS_DIR, ENGLISH).layouts.colourItems[11]);
    const std::pair<std::string, std::string> PAIRS[] = {
        {"color_normal_pink.jpg", "color_normal_gray.jpg"},
        {"color_over_red.jpg", "color_over_blue.jpg"},
    };
    for (const auto& [a, b] : PAIRS) {
        const QImage one = loadPicture(SKINS_DIR / a);
        const QImage two = loadPicture(SKINS_DIR / b);
        ASSERT_EQ(one.size(), two.size());
        int differing = 0;
        // Widens the area by 16 pixels on each side.
        const QRect margin = area.adjusted(-16, -16, 16, 16);  // JPEG blocks around the area
        for (int y = 0; y < one.height(); ++y) {
            for (int x = 0; x < one.width(); ++x) {
                if (margin.contains(x, y)) continue;
                const QRgb p = one.pixel(x, y);
                const QRgb q = two.pixel(x, y);
                // A pixel differs when its three channel differences sum to more than 24. A 10,
                // 10, 5 difference sums to 25 and counts, while 8, 8, 8 sums to 24 and does not.
                if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                        std::abs(qBlue(p) - qBlue(q)) >
                    24) {
                    ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0) << a << " and " << b;
    }
}

// The over and down looks differ from the normal look on every item that reacts to the mouse,
// so a hovered or pressed item is seen.
TEST(SkinSet, HitItemsChangeLookWhenHoveredOrPressed) {
    // The three looks of one page, and which item table besides the frame belongs to it.
    struct Page {
        std::string normal, over, down;
        int table;  // 0 main, 1 macro, 2 colour
    };
    const Page PAGES[] = {
        {"main_normal.jpg", "main_over.jpg", "main_down.jpg", 0},
        {"advanced_normal.jpg", "advanced_over.jpg", "advanced_down.jpg", 1},
        {"color_normal_pink.jpg", "color_over_red.jpg", "color_down_purple.jpg", 2}};
    const auto l = loadLayouts(SKINS_DIR, ENGLISH).layouts;
    // The mean, per pixel, of the summed channel differences. The max with 1 keeps an empty rect
    // from dividing by zero.
    const auto difference = [](const QImage& a, const QImage& b, const QRect& r) {
        long sum = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                       std::abs(qBlue(p) - qBlue(q));
            }
        }
        return static_cast<double>(sum) / std::max(1, r.width() * r.height());
    };
    for (const auto& page : PAGES) {
        const QImage normal = loadPicture(SKINS_DIR / page.normal);
        const QImage over = loadPicture(SKINS_DIR / page.over);
        const QImage down = loadPicture(SKINS_DIR / page.down);
        std::vector<std::pair<std::string, QRect>> items;
        // The main page tests its items up to HIT_LAST_MAIN_PAGE. The macro and colour pages test
        // only the frame plus their own table.
        const int frameLast = page.table == 0 ? mainitem::HIT_LAST_MAIN_PAGE : mainitem::FRAME_LAST;
        for (int i = 0; i <= frameLast; ++i) {
            items.push_back({"mainItems " + std::to_string(i),
                             rectOf(l.mainItems[static_cast<std::size_t>(i)])});
        }
        if (page.table == 1) {
            for (int i = 0; i <= advanceditem::HIT_LAST; ++i) {
                items.push_back({"advancedItems " + std::to_string(i),
                                 rectOf(l.advancedItems[static_cast<std::size_t>(i)])});
            }
        }
        if (page.table == 2) {
            for (int i = 0; i <= colouritem::HIT_LAST; ++i) {
                items.push_back({"colourItems " + std::to_string(i),
                                 rectOf(l.colourItems[static_cast<std::size_t>(i)])});
            }
        }
        for (const auto& [name, r] : items) {
            // A mean of more than 6 is needed. For an item of 10 by 10, the summed difference must
            // exceed 600.
            EXPECT_GT(difference(normal, over, r), 6.0) << page.over << ": " << name;
            EXPECT_GT(difference(normal, down, r), 6.0) << page.down << ": " << name;
        }
    }
}

// korctl's own check of the shipped folder, for both languages.
TEST(SkinSet, KorctlLayoutCheckIsClean) {
    std::ostringstream out;
    std::ostringstream err;
    // korctl's output and error text are captured and printed only when the exit status is not
    // EXIT_OK.
    const int status =
        korctl::run({"layout", "check", "--folder", OUT_DIR.string()}, OUT_DIR, out, err);
    EXPECT_EQ(status, korctl::EXIT_OK) << out.str() << err.str();
}

}  // namespace
}  // namespace kor::skintest
