// skingen: draws the KOR_GMouse skin pictures at build time.
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Skin.h"

namespace {

using kor::skingen::Report;

// EXIT_SKIN_ERRORS covers both problems reported in the skin source and files that could not be
// written. EXIT_USAGE is returned only through usage().
constexpr int EXIT_SKIN_ERRORS = 1;
constexpr int EXIT_USAGE = 2;

// The help text states the flat-colour formula and ids, so it must stay in step with flatColour
// and the FLAT_ constants of Skin.h.
constexpr const char* HELP =
    R"(usage: skingen --style FILE --layouts DIR [--preview DIR] [--icon FILE] [--icon-theme DIR]
               OUTDIR
       skingen --style FILE --layouts DIR --check
       skingen --flat OUTDIR [--size WxH] [--quality Q]
       skingen --help

Draws the skin pictures of KOR_GMouse (headless; Qt's offscreen platform).

  --style FILE     the style description: palette, window outline, fonts, panels
  --layouts DIR    the folder holding INI_EN/ and INI_CN/ with the four layout files each;
                   the first field of each entry names the item's kind (see the style file)
  --preview DIR    also write a preview PNG per page and language (main_en.png, ...)
  --icon FILE      also write the application icon (PNG)
  --icon-theme DIR also draw the icon at each size of an icon theme:
                   DIR/NxN/apps/kor-gmouse.png for N = 16, 24, 32, 48, 64, 128, 256
  --check          check the layouts and the style only; write nothing
  OUTDIR           the skins folder the pictures are written to

Problems in the layouts or the style are printed as "skingen: error: ..." and
"skingen: warning: ..."; with any error nothing is written and the exit status is 1.

Flat-colour test skins (--flat OUTDIR): OUTDIR is a skins folder whose INI_EN/ (or, without
it, INI_CN/) layouts give the items. Every picture of the skin is written there with each
item one flat colour per look, painted in index order over a flat background:
  look:  normal 0, over 1, down 2, color_normal_gray 3, color_over_blue 4
         (color_normal_pink, color_over_red and color_down_purple are looks 0, 1, 2)
  id:    main items 0 + index, macro page items 124 + index, colour page items
         176 + index, warning items 189 + index, popup rows 192 + row (rows from 1)
  colour of the background:  red 20 + 50 * look, green 0, blue 0
  colour of an item:         red 20 + 50 * look, green 40 + (id * 53) % 200,
                             blue 40 + (id * 101) % 200
A page shows the frame (main items 0 ... 19) and its own table. The window is --size
(default 800x600), the popups 180 x 260 and 180 x 312 (rows of 26), the warning dialog
360 x 150; every mask is black (the whole rectangle inside). JPEG quality --quality
(default 95): compare colours with a tolerance of about 8. Problems in the layouts are
reported and the items concerned left out; the skin is written all the same.

Exit status: 0 done, 1 problems in the skin source or files not written, 2 bad arguments.
)";

// Paths stay unset until their option is given, which lets runFlat and runSkin tell absent options
// from given ones. size and quality are used only in flat mode, and their defaults match
// FlatOptions.
struct Options {
    std::optional<std::filesystem::path> style;
    std::optional<std::filesystem::path> layouts;
    std::optional<std::filesystem::path> preview;
    std::optional<std::filesystem::path> icon;
    std::optional<std::filesystem::path> iconTheme;
    std::optional<std::filesystem::path> out;
    std::optional<std::filesystem::path> flat;
    QSize size{800, 600};
    int quality = 95;
    bool check = false;
    bool help = false;
};

// Returns EXIT_USAGE so callers can return its result directly.
int usage(const std::string& problem) {
    std::fprintf(stderr, "skingen: %s\n(skingen --help shows the usage)\n", problem.c_str());
    return EXIT_USAGE;
}

std::optional<QSize> parseSize(const std::string& text) {
    const QStringList parts = QString::fromStdString(text).split('x');
    if (parts.size() != 2) return std::nullopt;
    bool okW = false;
    bool okH = false;
    const int w = parts[0].toInt(&okW);
    const int h = parts[1].toInt(&okH);
    // Both sides must be positive and at most 10000. '800x600' gives QSize(800, 600), while
    // '800X600', '800x' or '0x600' are refused, since the split is on lowercase 'x' only.
    if (!okW || !okH || w <= 0 || h <= 0 || w > 10000 || h > 10000) return std::nullopt;
    return QSize(w, h);
}

// Fills options from the arguments; returns an error text or nothing.
std::optional<std::string> parse(const std::vector<std::string>& args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // next consumes the following argument by advancing the loop index it captures by
        // reference, so a value is never read again as an option; a value may itself begin with
        // '-'.
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        // --help is only noted and parsing goes on, so a later bad argument is reported instead of
        // the help being shown.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--style" || a == "--layouts" || a == "--preview" || a == "--icon" ||
                   a == "--icon-theme" || a == "--flat" || a == "--size" || a == "--quality") {
            // A repeated option overrides the earlier value.
            const auto v = next();
            if (!v) return a + " needs a value";
            if (a == "--style") o.style = *v;
            if (a == "--layouts") o.layouts = *v;
            if (a == "--preview") o.preview = *v;
            if (a == "--icon") o.icon = *v;
            if (a == "--icon-theme") o.iconTheme = *v;
            if (a == "--flat") o.flat = *v;
            if (a == "--size") {
                const auto s = parseSize(*v);
                if (!s) return "--size wants WIDTHxHEIGHT, e.g. 800x600";
                o.size = *s;
            }
            if (a == "--quality") {
                bool ok = false;
                o.quality = QString::fromStdString(*v).toInt(&ok);
                if (!ok || o.quality < 1 || o.quality > 100) return "--quality wants 1 ... 100";
            }
        } else if (!a.empty() && a[0] == '-') {
            return "unknown option " + a;
        } else if (!o.out) {
            o.out = a;
        } else {
            return "more than one output folder";
        }
    }
    return std::nullopt;
}

int runFlat(const Options& o) {
    // Besides --flat, only --size and --quality are allowed, because the flat folder is both the
    // source of the layouts and the target. A plain output folder or any skin option is a usage
    // error.
    if (o.out || o.style || o.layouts || o.preview || o.icon || o.iconTheme || o.check) {
        return usage("--flat takes only --size and --quality");
    }
    Report report;
    kor::skingen::FlatOptions flat;
    flat.folder = *o.flat;
    flat.windowSize = o.size;
    flat.quality = o.quality;
    return kor::skingen::writeFlatSkin(flat, report) ? EXIT_SUCCESS : EXIT_SKIN_ERRORS;
}

int runSkin(const Options& o) {
    if (!o.style || !o.layouts) return usage("--style and --layouts are needed");
    if (!o.check && !o.out) return usage("no output folder");
    Report report;
    // Both languages are read from the same layouts folder: 1 selects English and 0 Chinese, the
    // same convention as Style::labelFont.
    const auto style = kor::skingen::loadStyle(*o.style, report);
    const auto english = kor::skingen::readLayoutSet(*o.layouts, 1, report, true);
    const auto chinese = kor::skingen::readLayoutSet(*o.layouts, 0, report, true);
    // checkSkin runs only when loading reported no errors. Warnings never count, so a skin with
    // only missing keys or over-wide labels is still written.
    if (report.errorCount() == 0) kor::skingen::checkSkin(style, english, chinese, report);
    if (report.errorCount() > 0) {
        std::fprintf(stderr, "skingen: %d error(s); nothing written\n", report.errorCount());
        return EXIT_SKIN_ERRORS;
    }
    if (o.check) return EXIT_SUCCESS;
    // Each write is attempted even when an earlier one failed. The call stands to the left of &&
    // ok, so it runs before ok is looked at, and any failure leaves ok false.
    bool ok = kor::skingen::writeSkinPictures(style, english, *o.out, report);
    if (o.preview)
        ok = kor::skingen::writePreviews(style, english, chinese, *o.preview, report) && ok;
    if (o.icon) ok = kor::skingen::writeIcon(style, *o.icon, report) && ok;
    if (o.iconTheme) ok = kor::skingen::writeIconTheme(style, *o.iconTheme, report) && ok;
    return ok ? EXIT_SUCCESS : EXIT_SKIN_ERRORS;
}

// Qt's own notes go to stderr, except the one about a missing XDG_RUNTIME_DIR, which a
// headless build always has and which says nothing about the skin.
void qtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Debug messages are dropped as well; every other message is printed with the skingen prefix.
    if (type == QtDebugMsg || text.startsWith("QStandardPaths:")) return;
    std::fprintf(stderr, "skingen: qt: %s\n", text.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv) {
    // Headless: drawing needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(qtMessage);
    // Qt takes some options (-style among them) out of argv; the tool's own come first.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Qt is given a count of 1, so it sees only the program name and no tool argument reaches Qt's
    // own parsing. qtArgc must live as long as app, because QGuiApplication keeps a reference to
    // it.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    Options options;
    if (auto problem = parse(args, options)) return usage(*problem);
    if (options.help) {
        std::fputs(HELP, stdout);
        return EXIT_SUCCESS;
    }
    // --flat selects flat mode whatever else is given; runFlat then refuses the other options.
    return options.flat ? runFlat(options) : runSkin(options);
}
