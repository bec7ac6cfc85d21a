/*
 * Reads the style file into a Style, starting from the defaults in Style.h and overwriting a field
 * only when its key holds a valid value. StyleReader wraps one INI file and the shared Report. Its
 * value() fetches the raw text, and the typed readers parse that text with parseColour or
 * parseInts. They then either write through an out reference or return an optional, and report a
 * bad value as an error naming the section and key. loadStyle walks the sections in a fixed order,
 * using the PALETTE_KEYS and LED_KEYS tables to map key names to members through pointers to
 * members.
 */
#include "Style.h"

#include <optional>
#include <string>

#include "platform/Ini.h"
#include "platform/linux/PosixFiles.h"

namespace kor::skingen {

namespace {

// The character limit passed to the INI reader for each value.
constexpr std::size_t VALUE_CHARS = 1024;

// Palette keys and the member each one sets.
struct ColourKey {
    const char* name;
    // A pointer to member, so one loop in loadStyle can set any palette field:
    // style.palette.*member picks the field named by the key.
    QColor Palette::*member;
};

// Key names as written in [palette]. The four level colours are not listed here because loadStyle
// reads them as level0 ... level3 into the array.
constexpr ColourKey PALETTE_KEYS[] = {
    {"windowTop", &Palette::windowTop},
    {"windowBottom", &Palette::windowBottom},
    {"header", &Palette::header},
    {"panel", &Palette::panel},
    {"panelEdge", &Palette::panelEdge},
    {"text", &Palette::text},
    {"textDim", &Palette::textDim},
    {"accent", &Palette::accent},
    {"teal", &Palette::teal},
    {"tealDark", &Palette::tealDark},
    {"blue", &Palette::blue},
    {"cyan", &Palette::cyan},
    {"hoverTop", &Palette::hoverTop},
    {"hoverBottom", &Palette::hoverBottom},
    {"glow", &Palette::glow},
    {"pressTop", &Palette::pressTop},
    {"pressBottom", &Palette::pressBottom},
    {"control", &Palette::control},
    {"controlBottom", &Palette::controlBottom},
    {"controlEdge", &Palette::controlEdge},
    {"well", &Palette::well},
    {"wellEdge", &Palette::wellEdge},
    {"alert", &Palette::alert},
    {"alertFill", &Palette::alertFill},
    {"alertHover", &Palette::alertHover},
    {"record", &Palette::record},
};

struct LedKey {
    const char* name;
    QColor LedColours::*member;
};

// Keys of the [led] section; each fills one LedColours member the same way PALETTE_KEYS fills
// Palette.
constexpr LedKey LED_KEYS[] = {
    {"color_normal_pink", &LedColours::normalPink}, {"color_over_red", &LedColours::overRed},
    {"color_down_purple", &LedColours::downPurple}, {"color_normal_gray", &LedColours::normalGray},
    {"color_over_blue", &LedColours::overBlue},
};

// Accepts only '#' followed by six characters, parsed as one hexadecimal number; for example
// '#00c8ff' gives red 0x00, green 0xc8, blue 0xff. QColor::fromRgb ignores the alpha byte, so the
// result is opaque. Text such as '00c8ff' or '#0c8f' yields nothing.
std::optional<QColor> parseColour(const QString& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    bool ok = false;
    const uint rgb = text.mid(1).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// Exactly count integers separated by commas.
std::optional<std::vector<int>> parseInts(const QString& text, qsizetype count) {
    const QStringList parts = text.split(',');
    // A count of 0 accepts any number of parts, which popup uses for groupRows. Example: '10, 20'
    // with count 2 splits into '10' and ' 20', which are trimmed to give {10, 20}; '10,20,30' with
    // count 2 fails.
    if (count > 0 && parts.size() != count) return std::nullopt;
    std::vector<int> values;
    for (const QString& part : parts) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        // One part that is not a number fails the whole text, so no partial list is ever returned.
        if (!ok) return std::nullopt;
        values.push_back(v);
    }
    return values;
}

// Reads keys of the style file and reports what is wrong with them.
class StyleReader {
  public:
    StyleReader(const std::filesystem::path& file, Report& report) : file_(file), report_(report) {}

    // An empty result from the INI reader counts as a missing key. A missing required key is only
    // a warning, and the caller keeps its default. Optional keys are silent, which lets decor
    // probe numbered keys until one is absent.
    std::optional<QString> value(const char* section, const char* key, bool required = true) {
        const std::string text = ini_.get(file_, section, key, "", VALUE_CHARS);
        if (text.empty()) {
            if (required) report_.warning(where(section, key), "missing; the default is used");
            return std::nullopt;
        }
        return QString::fromStdString(text);
    }

    // out is left untouched when the key is missing or its text is not a colour, so the default
    // survives; only the bad text is reported, as an error.
    void colour(const char* section, const char* key, QColor& out) {
        if (auto text = value(section, key)) {
            if (auto c = parseColour(*text)) {
                out = *c;
            } else {
                bad(section, key, *text, "a colour #RRGGBB");
            }
        }
    }

    // low and high are inclusive. A value outside them, or text holding more than one
    // comma-separated number, is an error and out keeps its value.
    void integer(const char* section, const char* key, int& out, int low, int high) {
        if (auto text = value(section, key)) {
            auto v = parseInts(*text, 1);
            if (v && (*v)[0] >= low && (*v)[0] <= high) {
                out = (*v)[0];
            } else {
                bad(section, key, *text, QString("a number %1 ... %2").arg(low).arg(high));
            }
        }
    }

    void text(const char* section, const char* key, QString& out) {
        if (auto t = value(section, key)) out = *t;
    }

    // Both parts must be positive: '800,600' sets 800x600, while '800,0' is reported and out is
    // kept.
    void size(const char* section, const char* key, QSize& out) {
        if (auto text = value(section, key)) {
            auto v = parseInts(*text, 2);
            if (v && (*v)[0] > 0 && (*v)[1] > 0) {
                out = QSize((*v)[0], (*v)[1]);
            } else {
                bad(section, key, *text, "width,height");
            }
        }
    }

    // x and y may be any integers, even negative; only width and height must be positive. Unlike
    // the out-parameter readers it returns the rectangle, so the caller decides whether to store
    // it.
    std::optional<QRect> rect(const char* section, const std::string& key, bool required) {
        if (auto text = value(section, key.c_str(), required)) {
            auto v = parseInts(*text, 4);
            if (v && (*v)[2] > 0 && (*v)[3] > 0) return QRect((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
            bad(section, key.c_str(), *text, "x,y,width,height");
        }
        return std::nullopt;
    }

    std::optional<QLine> line(const char* section, const std::string& key) {
        if (auto text = value(section, key.c_str(), false)) {
            // The points are not range-checked; any four integers are accepted.
            if (auto v = parseInts(*text, 4)) return QLine((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
            bad(section, key.c_str(), *text, "x1,y1,x2,y2");
        }
        return std::nullopt;
    }

    // panel1, panel2, ... and line1, line2, ... up to the first missing number.
    PageDecor decor(const char* section) {
        PageDecor d;
        // A bad entry also ends the loop, because rect returns nothing after reporting it. So with
        // panel1 and panel3 but no panel2, only panel1 is kept and panel3 is never read.
        for (int i = 1;; ++i) {
            auto r = rect(section, "panel" + std::to_string(i), false);
            if (!r) break;
            d.panels.push_back(*r);
        }
        for (int i = 1;; ++i) {
            auto l = line(section, "line" + std::to_string(i));
            if (!l) break;
            d.lines.push_back(*l);
        }
        return d;
    }

    void popup(const char* section, PopupStyle& out) {
        integer(section, "width", out.width, 16, 1000);
        integer(section, "rowHeight", out.rowHeight, 8, 200);
        integer(section, "rows", out.rows, 1, 40);
        // groupRows is optional. When present it replaces the whole default list (for the menu {7,
        // 8, 9, 10}) rather than adding to it, and its row numbers are not checked against rows.
        if (auto text = value(section, "groupRows", false)) {
            auto v = parseInts(*text, 0);
            if (v) {
                out.groupRows = *v;
            } else {
                bad(section, "groupRows", *text, "row numbers separated by commas");
            }
        }
    }

  private:
    static QString where(const char* section, const char* key) {
        // Gives locations such as 'style [window] size' for every report.
        return QString("style [%1] %2").arg(section, key);
    }
    void bad(const char* section, const char* key, const QString& text, const QString& wanted) {
        report_.error(where(section, key), QString("'%1' is not %2").arg(text, wanted));
    }

    PosixIniFiles ini_;
    std::filesystem::path file_;
    Report& report_;
};

}  // namespace

QFont Style::labelFont(int language) const {
    // Any nonzero language picks the English family and size, and 0 picks the Chinese ones. Only
    // English gets the stretch: the default 118 widens glyphs to 118 percent.
    QFont font(language != 0 ? englishFamily : chineseFamily);
    font.setPixelSize(language != 0 ? englishPixels : chinesePixels);
    if (language != 0) font.setStretch(englishStretch);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QFont Style::decorFont(int pixels, int weight) const {
    QFont font(decorFamily);
    font.setPixelSize(pixels);
    // The int is cast to QFont::Weight without a check.
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

Style loadStyle(const std::filesystem::path& file, Report& report) {
    Style style;
    // Without a readable file the result is all defaults and a single error, so runSkin stops
    // instead of warning once per key.
    if (!PosixFiles().isReadableFile(file)) {
        report.error(QString::fromStdString(file.string()), "style file not found");
        return style;
    }
    StyleReader r(file, report);
    for (const auto& key : PALETTE_KEYS) r.colour("palette", key.name, style.palette.*key.member);
    // level0 ... level3 fill the four DPI level colours in index order.
    for (int i = 0; i < 4; ++i) {
        const std::string key = "level" + std::to_string(i);
        r.colour("palette", key.c_str(), style.palette.level[static_cast<std::size_t>(i)]);
    }
    for (const auto& key : LED_KEYS) r.colour("led", key.name, style.led.*key.member);

    r.text("fonts", "english", style.englishFamily);
    r.integer("fonts", "englishPixels", style.englishPixels, 6, 64);
    r.integer("fonts", "englishStretch", style.englishStretch, 50, 200);
    r.text("fonts", "chinese", style.chineseFamily);
    r.integer("fonts", "chinesePixels", style.chinesePixels, 6, 64);
    r.text("fonts", "decor", style.decorFamily);

    r.size("window", "size", style.windowSize);
    r.integer("window", "chamferLarge", style.chamferLarge, 0, 200);
    r.integer("window", "chamferSmall", style.chamferSmall, 0, 200);
    r.text("window", "title", style.title);
    r.text("window", "subtitle", style.subtitle);
    // header and footer are required, so their absence warns. sidebar and emblem are optional and
    // stay empty QRects when absent.
    if (auto rc = r.rect("window", "header", true)) style.header = *rc;
    if (auto rc = r.rect("window", "footer", true)) style.footer = *rc;
    if (auto rc = r.rect("window", "sidebar", false)) style.sidebar = *rc;
    if (auto rc = r.rect("window", "emblem", false)) style.emblem = *rc;

    // The page sections are named main, advanced and color; each collects its own numbered panels
    // and lines.
    style.mainDecor = r.decor("main");
    style.advancedDecor = r.decor("advanced");
    style.colourDecor = r.decor("color");

    r.popup("menu", style.menu);
    r.popup("submenu", style.submenu);

    r.size("warning", "size", style.warningSize);
    r.integer("warning", "chamfer", style.warningChamfer, 0, 100);
    r.text("warning", "title", style.warningTitle);

    r.integer("icon", "size", style.iconSize, 16, 1024);
    r.integer("jpeg", "quality", style.jpegQuality, 50, 100);
    return style;
}

}  // namespace kor::skingen
