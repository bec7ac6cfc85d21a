// tools/skingen as skin authors and tests use it: it reports the mistakes of a skin source
// and draws flat-colour test skins.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <fstream>
#include <sstream>
#include <string>

#include "config/FileSets.h"
#include "config/SkinItems.h"
#include "skin_helpers.h"

namespace kor::skintest {
namespace {

// Every test here runs the built skingen binary as a child process, looked for one level above
// OUT_DIR under tools/skingen.
const fs::path SKINGEN = OUT_DIR / ".." / "tools" / "skingen" / "skingen";
// The shipped skin source. Tests that edit it first copy it into a TempDir, so the tree under
// SOURCE_DIR itself is never written.
const fs::path SKIN_SOURCE = SOURCE_DIR / "resources" / "skin";

// status stays -1 when the tool times out or does not exit normally, so a test expecting 0, 1 or 2
// fails in those cases; err holds the tool's standard error, where its report goes.
struct ToolRun {
    int status = -1;
    std::string err;
};

// Runs skingen with args and waits up to 60 s. QT_QPA_PLATFORM=offscreen lets the tool's Qt code
// run without a display. A timeout gives a default ToolRun, with status -1 and an empty err; a
// crash gives -1 but keeps the stderr text.
ToolRun skingen(const QStringList& args) {
    ensureQtApp();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(SKINGEN.string()), args);
    if (!process.waitForFinished(60000)) return {};
    // exitCode() is used only on NormalExit; on a crash the tests get -1 instead.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError().toStdString()};
}

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Binary mode keeps line endings byte for byte, so the "\n" searches in withEntry and the style
// edits match what is on disk.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& file, const std::string& text) {
    // Parent folders are created first, so a test can write into a fresh temp tree, as the
    // flat-skin test does for INI_CN.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// Replaces the whole line of key in the first section that has it.
std::string withEntry(std::string text, const std::string& section, const std::string& key,
                      const std::string& value) {
    // The header must sit between two newlines, so a section on the file's very first line is
    // never matched and the text comes back unchanged. For example, section "BUTTONPOS" and key
    // "3" look for "\n[BUTTONPOS]\n" and then "\n3=" after it.
    const auto sectionAt = text.find("\n[" + section + "]\n");
    if (sectionAt == std::string::npos) return text;
    const auto keyAt = text.find("\n" + key + "=", sectionAt);
    if (keyAt == std::string::npos) return text;
    // The replaced span runs from just after the newline before the key to the next newline, e.g.
    // the whole "3=old" line. If the key line is last and has no newline, end is npos, and replace
    // clamps the huge length to the end of the text.
    const auto end = text.find('\n', keyAt + 1);
    return text.replace(keyAt + 1, end - keyAt - 1, key + "=" + value);
}

// In --check mode no output folder is given. The run must exit 0, and its stderr may hold other
// text as long as the word "error" never appears in it.
TEST(SkinTool, ShippedSourceChecksClean) {
    const ToolRun run =
        skingen({"--style", q(SKIN_SOURCE / "style.ini"), "--layouts", q(SKIN_SOURCE), "--check"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
}

// A skin author's mistakes: each is reported with its place, and nothing is written.
TEST(SkinTool, ReportsMistakesOfTheLayouts) {
    struct Case {
        std::string name;
        std::string file;  // relative to the skin source
        std::string section;
        std::string key;
        std::string value;
        std::string expected;  // in the report
    };
    // Each case breaks exactly one entry. The expected text is a substring of the report, so some
    // cases also pin the "file [section] key:" prefix and others only the message. The "huge
    // number" value 2147483000 still fits in a 32-bit int, yet it must be reported as out of
    // range.
    const Case CASES[] = {
        {"seven commas", "INI_EN/skin_main_en.ini", "BUTTONPOS", "3", "primary,546,552,110,34,A,b,",
         "[BUTTONPOS] 3: 'primary,546,552,110,34,A,b,' has 7 commas"},
        {"no number", "INI_CN/skin_color.ini", "BUTTONPOS", "2", "option,230,x,230,36,On,",
         "INI_CN/skin_color.ini [BUTTONPOS] 2: field 3 'x' is not a number"},
        {"unknown kind", "INI_EN/skin_advance_en.ini", "BUTTONPOS", "5", "knob,722,172,54,24,Set,",
         "unknown kind 'knob'"},
        {"overlap", "INI_EN/skin_main_en.ini", "BUTTONPOS", "2", "button,600,552,110,34,Cancel,",
         "overlaps INI_EN/skin_main_en.ini [BUTTONPOS] 3"},
        {"outside the shape", "INI_EN/skin_color_en.ini", "BUTTONPOS", "4",
         "heading,0,0,40,40,LED,", "[BUTTONPOS] 4: reacts to the mouse but leaves the shape"},
        {"languages differ", "INI_CN/skin_main.ini", "BUTTONPOS", "19",
         "link,466,15,80,26,官方网站,", "differs from the English layout"},
        {"huge number", "INI_EN/skin_main_en.ini", "BUTTONPOS", "0",
         "button,428,552,2147483000,34,Save,", "field 4 '2147483000' is out of range"},
        {"negative size", "INI_EN/LBWarning_en.ini", "BUTTONPOS", "1", "alert,190,98,-5,32,Cancel,",
         "negative width or height"},
        {"comma in a name", "INI_EN/skin_main_en.ini", "FUN_STRING", "21", "Home,page",
         "[FUN_STRING] 21: a function name cannot hold a comma"},
        {"control upside down", "INI_CN/skin_advance.ini", "MACRODISPLAY", "1",
         "list,218,352,392,162,,", "right and bottom must lie beyond left and top"},
    };
    // Each case starts from a fresh copy, so one case's edit cannot leak into the next.
    for (const Case& c : CASES) {
        TempDir dir;
        fs::copy(SKIN_SOURCE, dir.path() / "src", fs::copy_options::recursive);
        const fs::path file = dir.path() / "src" / c.file;
        const std::string original = readText(file);
        const std::string changed = withEntry(original, c.section, c.key, c.value);
        // This catches a case whose section or key is not in the file, which would otherwise run
        // the unchanged source and fail with a misleading report.
        ASSERT_NE(changed, original) << c.name << ": the case does not change the file";
        writeText(file, changed);
        const fs::path out = dir.path() / "out";
        // An output folder is given, unlike --check, so the tool would write pictures if it
        // accepted the source. Status 1 marks rejected content.
        const ToolRun run = skingen({"--style", q(dir.path() / "src" / "style.ini"), "--layouts",
                                     q(dir.path() / "src"), q(out)});
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.name << "\n" << run.err;
        // main_normal.jpg stands as a sample of the output; its absence shows that the run wrote
        // no pictures.
        EXPECT_FALSE(fs::exists(out / "main_normal.jpg")) << c.name;
    }
}

TEST(SkinTool, ReportsMissingFilesAndBadStyle) {
    struct Case {
        std::string name;
        // The removed file path is relative to the copied source, and an empty path removes
        // nothing.
        std::string remove;      // a file of the source to delete, or empty
        std::string styleLine;   // a line of style.ini to replace, or empty
        std::string styleValue;  // ... by this one
        std::string expected;
    };
    const Case CASES[] = {
        {"missing layout", "INI_CN/LBWarning.ini", "", "",
         "INI_CN/LBWarning.ini: layout file not found"},
        {"missing style", "style.ini", "", "", "style file not found"},
        {"bad colour", "", "teal=#007899", "teal=teal",
         "style [palette] teal: 'teal' is not a colour"},
        {"bad size", "", "size=800,600", "size=800", "style [window] size: '800' is not"},
    };
    for (const Case& c : CASES) {
        TempDir dir;
        const fs::path src = dir.path() / "src";
        fs::copy(SKIN_SOURCE, src, fs::copy_options::recursive);
        if (!c.remove.empty()) fs::remove(src / c.remove);
        if (!c.styleLine.empty()) {
            std::string style = readText(src / "style.ini");
            // styleLine must match a whole line between two newlines, so style.ini's first line
            // cannot be targeted and the ASSERT stops the case instead.
            const auto at = style.find("\n" + c.styleLine + "\n");
            ASSERT_NE(at, std::string::npos) << c.name;
            // The replace keeps the leading newline and swaps exactly the old line's characters,
            // e.g. the 12 characters of "teal=#007899" become "teal=teal".
            style.replace(at + 1, c.styleLine.size(), c.styleValue);
            writeText(src / "style.ini", style);
        }
        const ToolRun run =
            skingen({"--style", q(src / "style.ini"), "--layouts", q(src), q(dir.path() / "out")});
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.name << "\n" << run.err;
        EXPECT_FALSE(fs::exists(dir.path() / "out" / "main_normal.jpg")) << c.name;
    }
}

// Usage errors exit with 2, apart from the 1 used for content errors. The cases are: --flat with
// no folder, a size not in WxH form, --style and --layouts with neither --check nor an output
// folder, and an unknown option.
TEST(SkinTool, RejectsBadArguments) {
    const QStringList CASES[] = {
        {"--flat"},
        {"--flat", "/tmp/x", "--size", "800by600"},
        {"--style", q(SKIN_SOURCE / "style.ini"), "--layouts", q(SKIN_SOURCE)},
        {"--bogus"},
    };
    for (const auto& args : CASES) {
        EXPECT_EQ(skingen(args).status, 2) << args.join(' ').toStdString();
    }
}

// The documented flat colours: red by look, green and blue by item id.
QColor expectedFlat(int look, int id) {
    // Red depends only on the look: looks 0 ... 4 give 20, 70, 120, 170, 220. A negative id is the
    // background, with green and blue 0. Otherwise both stay within 40 ... 239; for id 25, green
    // is 40 + 1325 % 200 = 165 and blue is 40 + 2525 % 200 = 165.
    const int red = 20 + 50 * look;
    if (id < 0) return QColor(red, 0, 0);
    return QColor(red, 40 + (id * 53) % 200, 40 + (id * 101) % 200);
}

// Each channel may differ by the tolerance, since the pictures are JPEGs, whose lossy compression
// shifts colours slightly.
bool near(QRgb px, const QColor& c, int tolerance = 10) {
    return std::abs(qRed(px) - c.red()) <= tolerance &&
           std::abs(qGreen(px) - c.green()) <= tolerance &&
           std::abs(qBlue(px) - c.blue()) <= tolerance;
}

std::string describe(QRgb px) {
    return "(" + std::to_string(qRed(px)) + ", " + std::to_string(qGreen(px)) + ", " +
           std::to_string(qBlue(px)) + ")";
}

TEST(SkinTool, FlatSkinPaintsEachItemInItsLookColour) {
    TempDir dir;
    const fs::path skins = dir.path() / "skins";
    fs::create_directories(skins);
    // Only the English layouts are copied in; --flat draws its pictures into that same skins
    // folder.
    fs::copy(SKINS_DIR / "INI_EN", skins / "INI_EN", fs::copy_options::recursive);
    const ToolRun run = skingen({"--flat", q(skins), "--size", "800x600"});
    ASSERT_EQ(run.status, 0) << run.err;

    // The probe points come from the same layout files the tool reads, so each probe lands on the
    // centre of a drawn item.
    const auto l = loadLayouts(SKINS_DIR, 1).layouts;
    // Integer division, e.g. x 546 and width 110 give a centre x of 601.
    const auto centre = [](const SkinItem& item) {
        return QPoint(item.x + item.width / 2, item.y + item.height / 2);
    };
    struct Probe {
        std::string picture;
        QPoint at;
        int look;
        int id;
    };
    // The ids show the offsets the flat colours use per area: advanced items from 124, colour
    // items from 176, warning items from 189 and menu rows from 192. Menu row r is 26 px tall and
    // is probed at y = r * 26 + 13, with id 192 + r + 1. The purple probe at (4, 590) reads the
    // background.
    const Probe PROBES[] = {
        {"main_normal.jpg", centre(l.mainItems[25]), 0, 25},
        {"main_over.jpg", centre(l.mainItems[45]), 1, 45},
        {"main_down.jpg", centre(l.mainItems[mainitem::dpiGridCell(3, 11)]), 2, 113},
        {"advanced_over.jpg", centre(l.mainItems[4]), 1, 4},
        {"advanced_down.jpg", centre(l.advancedItems[30]), 2, 124 + 30},
        {"color_over_red.jpg", centre(l.colourItems[0]), 1, 176},
        {"color_normal_gray.jpg", centre(l.colourItems[11]), 3, 176 + 11},
        {"color_over_blue.jpg", centre(l.colourItems[11]), 4, 176 + 11},
        {"color_down_purple.jpg", QPoint(4, 590), 2, -1},
        {"menu_over.jpg", QPoint(90, 2 * 26 + 13), 1, 192 + 3},
        {"advanced menu_down.jpg", QPoint(90, 11 * 26 + 13), 2, 192 + 12},
        {"warning_over.jpg", centre(l.warningItems[1]), 1, 189 + 1},
    };
    for (const Probe& p : PROBES) {
        const QImage image = loadPicture(skins / p.picture);
        ASSERT_FALSE(image.isNull()) << p.picture;
        const QRgb px = image.pixel(p.at);
        EXPECT_TRUE(near(px, expectedFlat(p.look, p.id)))
            << p.picture << " at (" << p.at.x() << ", " << p.at.y() << "): " << describe(px);
    }
    // The masks keep the whole rectangle inside; the pictures have the mask's size.
    const QImage mask = loadPicture(skins / "main_mask.jpg");
    // The mask and the pictures take the size given by --size, and both corners lie inside the
    // mask.
    EXPECT_EQ(mask.size(), QSize(800, 600));
    EXPECT_TRUE(maskInside(mask, 0, 0));
    EXPECT_TRUE(maskInside(mask, 799, 599));
    EXPECT_EQ(loadPicture(skins / "advanced_over.jpg").size(), QSize(800, 600));
}

TEST(SkinTool, FlatSkinTakesTheWindowSizeAndReportsBrokenEntries) {
    TempDir dir;
    const fs::path skins = dir.path() / "skins";
    // Item 1 is broken: it is reported and left out, the rest is drawn.
    writeText(skins / "INI_CN" / "skin_main.ini",
              "[BUTTONPOS]\n0=b,10,10,20,20,x,\n1=b,60,60,20,\n");
    const ToolRun run = skingen({"--flat", q(skins), "--size", "120x90"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("INI_CN/skin_main.ini [BUTTONPOS] 1: '"), std::string::npos) << run.err;
    const QImage normal = loadPicture(skins / "main_normal.jpg");
    ASSERT_EQ(normal.size(), QSize(120, 90));
    // (20, 20) is the centre of item 0. (100, 70) lies outside every item, and (65, 65) lies where
    // item 1 would have been drawn, so both read as background.
    EXPECT_TRUE(near(normal.pixel(20, 20), expectedFlat(0, 0)));
    EXPECT_TRUE(near(normal.pixel(100, 70), expectedFlat(0, -1)));
    EXPECT_TRUE(near(normal.pixel(65, 65), expectedFlat(0, -1))) << "the broken item is left out";
}

}  // namespace
}  // namespace kor::skintest
