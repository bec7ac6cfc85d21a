/*
 * Checks a skin's layouts and reports errors and warnings to a Report. For each language,
 * checkSkin checks the item kinds, the placement of items inside the window and the warning dialog
 * and against their shapes, and the label widths under the label font; it then compares the two
 * languages, which share one set of pictures. Placement also tests, page by page, that nothing
 * reacting to the mouse overlaps anything else on the same page. Every check only reports, so one
 * failing check does not stop the others.
 */
#include <QFontMetrics>
#include <QPainterPath>
#include <algorithm>

#include "Kinds.h"
#include "Pictures.h"
#include "Skin.h"
#include "config/SkinItems.h"

namespace kor::skingen {

namespace {

struct TableInfo {
    Table table;
    int labelsDrawnBelow;  // the program draws the labels of items 0 ... this - 1
};

// Used by checkKinds, checkSameGeometry and checkLabelWidths; for the main table only items below
// mainitem::LABEL_COUNT have their label drawn by the program.
constexpr TableInfo TABLES[] = {
    {Table::Main, mainitem::LABEL_COUNT},
    {Table::Advanced, ADVANCED_ITEM_COUNT},
    {Table::Colour, COLOUR_ITEM_COUNT},
    {Table::Warning, WARNING_ITEM_COUNT},
};

// An item or control that reacts to the mouse on one window.
struct Hit {
    QString name;
    QRect rect;
};

QString itemName(int language, Table table, int index) {
    return whereOf(language, table, index);
}

void checkKinds(const LayoutSet& set, Report& report) {
    for (const TableInfo& t : TABLES) {
        for (const Item& item : set.table(t.table)) {
            if (!item.present) continue;
            const QString where = itemName(set.language, t.table, item.index);
            const KindInfo* kind = findKind(item.kind);
            // An unknown kind skips that kind's remaining checks for the item.
            if (kind == nullptr) {
                report.error(where, QString("unknown kind '%1'").arg(item.kind));
                continue;
            }
            // Warns only when the kind paints a label, the program also draws one at that index,
            // and the label is not empty.
            if (kind->paintsLabel && item.index < t.labelsDrawnBelow && !item.label.isEmpty()) {
                report.warning(
                    where,
                    QString("kind '%1' paints the label the program draws too").arg(item.kind));
            }
            if (item.kind == "selector") {
                bool ok = false;
                const int level = item.arg.toInt(&ok);
                // The argument must parse as an integer from 0 to 3; e.g. selector:4 or selector:x
                // is an error.
                if (!ok || level < 0 || level > 3) {
                    report.error(where, "a selector names its level: selector:0 ... selector:3");
                }
            }
        }
    }
    for (const Control& c : set.controls) {
        // A control of another kind is only warned about, not rejected.
        if (c.kind != "edit" && c.kind != "list") {
            report.warning(QString("[%1] %2").arg(c.section).arg(c.key),
                           QString("control kind '%1' is neither edit nor list").arg(c.kind));
        }
    }
}

// The pictures are shared by both languages, so every rectangle and kind must agree.
void checkSameGeometry(const LayoutSet& en, const LayoutSet& cn, Report& report) {
    for (const TableInfo& t : TABLES) {
        const auto& a = en.table(t.table);
        const auto& b = cn.table(t.table);
        // Items are compared by position up to the shorter table; an item absent in either
        // language is skipped.
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (!a[i].present || !b[i].present) continue;
            if (a[i].rect != b[i].rect || a[i].kind != b[i].kind || a[i].arg != b[i].arg) {
                // Reported under the Chinese item's name, since the message measures it against
                // the English layout.
                report.error(itemName(cn.language, t.table, a[i].index),
                             "differs from the English layout in kind or rectangle; both "
                             "languages share the pictures");
            }
        }
    }
    // Controls are matched by their position in the list, not by section or key.
    for (std::size_t i = 0; i < en.controls.size() && i < cn.controls.size(); ++i) {
        if (en.controls[i].rect != cn.controls[i].rect) {
            report.error(QString("[%1] %2").arg(cn.controls[i].section).arg(cn.controls[i].key),
                         "control rectangle differs between the languages");
        }
    }
}

bool insideMask(const QImage& mask, const QRect& rect) {
    // A rectangle reaching past the mask image fails outright; QRect's right and bottom are
    // inclusive, so the loops visit every pixel of rect.
    if (!QRect(QPoint(0, 0), mask.size()).contains(rect)) return false;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb px = mask.pixel(x, y);
            // A pixel with all three channels above 100 counts as outside the shape; e.g.
            // (120,120,120) fails, while (255,0,0) passes because its green is not above 100.
            if (qRed(px) > 100 && qGreen(px) > 100 && qBlue(px) > 100) return false;
        }
    }
    return true;
}

void checkHits(const std::vector<Hit>& hits, const QImage& mask, const QString& window,
               Report& report) {
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // Empty rectangles take part in neither the shape test nor the overlap test.
        if (hits[i].rect.isEmpty()) continue;
        if (!insideMask(mask, hits[i].rect)) {
            report.error(hits[i].name,
                         QString("reacts to the mouse but leaves the shape of the %1").arg(window));
        }
        // Each pair is tested once, starting from i + 1, and reported under the earlier hit's
        // name.
        for (std::size_t j = i + 1; j < hits.size(); ++j) {
            if (hits[j].rect.isEmpty()) continue;
            if (hits[i].rect.intersects(hits[j].rect)) {
                report.error(hits[i].name, QString("overlaps %1").arg(hits[j].name));
            }
        }
    }
}

void addItems(std::vector<Hit>& hits, const LayoutSet& set, Table table, int first, int last) {
    const auto& items = set.table(table);
    // first and last are both inclusive and clipped to the table's size; presence is not checked
    // here, only the emptiness of the rectangle in checkHits.
    for (int i = first; i <= last && i < static_cast<int>(items.size()); ++i) {
        hits.push_back({itemName(set.language, table, i), items[static_cast<std::size_t>(i)].rect});
    }
}

void checkPlacement(const Style& style, const LayoutSet& set, Report& report) {
    const QRect window(QPoint(0, 0), style.windowSize);
    // The main, macro and colour pages are measured against the main window's size; warning items
    // are measured against the dialog's size below.
    for (Table t : {Table::Main, Table::Advanced, Table::Colour}) {
        for (const Item& item : set.table(t)) {
            if (item.present && !item.rect.isEmpty() && !window.contains(item.rect)) {
                report.error(itemName(set.language, t, item.index),
                             "lies (partly) outside the window");
            }
        }
    }
    const QRect dialog(QPoint(0, 0), style.warningSize);
    for (const Item& item : set.warning) {
        if (item.present && !item.rect.isEmpty() && !dialog.contains(item.rect)) {
            report.error(itemName(set.language, Table::Warning, item.index),
                         "lies (partly) outside the warning dialog");
        }
    }

    // The mask is rendered once and shared by the three pages of the window.
    const QImage mask = maskOf(style.windowSize, windowShape(style));
    // Main page: every item up to the last hit-tested one.
    std::vector<Hit> main;
    addItems(main, set, Table::Main, 0, mainitem::HIT_LAST_MAIN_PAGE);
    checkHits(main, mask, "window", report);
    // Macro page: the frame, the page's items and its four child controls.
    std::vector<Hit> advanced;
    // The frame items show on the macro and colour pages too, so each page is checked with them;
    // pages are checked apart, so items of different pages may overlap.
    addItems(advanced, set, Table::Main, mainitem::FRAME_FIRST, mainitem::FRAME_LAST);
    addItems(advanced, set, Table::Advanced, 0, advanceditem::HIT_LAST);
    for (const Control& c : set.controls) {
        advanced.push_back({QString("macro page [%1] %2").arg(c.section).arg(c.key), c.rect});
    }
    checkHits(advanced, mask, "window", report);
    // Colour page.
    std::vector<Hit> colour;
    addItems(colour, set, Table::Main, mainitem::FRAME_FIRST, mainitem::FRAME_LAST);
    addItems(colour, set, Table::Colour, 0, colouritem::HIT_LAST);
    checkHits(colour, mask, "window", report);
    // Warning dialog: its two buttons.
    std::vector<Hit> warning;
    // CONFIRM to REFUSE inclusive, tested against the dialog's own shape.
    addItems(warning, set, Table::Warning, warningitem::CONFIRM, warningitem::REFUSE);
    checkHits(warning, maskOf(style.warningSize, warningShape(style)), "warning dialog", report);
}

void fits(const QFontMetrics& fm, const QString& text, int room, const QString& where,
          Report& report) {
    const int width = fm.horizontalAdvance(text);
    // A label that is too wide is only a warning, not an error.
    if (width > room) {
        report.warning(where,
                       QString("'%1' is %2 pixels wide; %3 fit").arg(text).arg(width).arg(room));
    }
}

void checkLabelWidths(const Style& style, const LayoutSet& set, Report& report) {
    const QFontMetrics fm(style.labelFont(set.language));
    for (const TableInfo& t : TABLES) {
        for (const Item& item : set.table(t.table)) {
            if (!item.present || item.index >= t.labelsDrawnBelow) continue;
            fits(fm, item.label, item.rect.width(), itemName(set.language, t.table, item.index),
                 report);
        }
    }
    // Any language other than 0 is treated as English here.
    const bool english = set.language != 0;
    // Labels the program writes itself.
    struct Dynamic {
        Table table;
        int index;
        QString text;
    };
    // The widest texts the program may write into these items; the Record and Stop captions must
    // both fit the same RECORD rectangle.
    const Dynamic DYNAMIC[] = {
        {Table::Advanced, advanceditem::RECORD, english ? "Record" : "录制"},
        {Table::Advanced, advanceditem::RECORD, english ? "Stop" : "停止"},
        {Table::Advanced, advanceditem::FIRE_TIME_READOUT, "300ms"},
        {Table::Advanced, advanceditem::DOWN_COUNT, "[↓]255"},
        {Table::Advanced, advanceditem::UP_COUNT, "[↑]255"},
        {Table::Colour, colouritem::DPI_READOUT, "4800"},
    };
    for (const Dynamic& d : DYNAMIC) {
        const auto& items = set.table(d.table);
        fits(fm, d.text, items[static_cast<std::size_t>(d.index)].rect.width(),
             itemName(set.language, d.table, d.index), report);
    }
    // Function names: in the button rows (5 pixels in, clear of the drop-down mark) and in
    // the popups.
    const int rowRoom = set.main[mainitem::BUTTON_ROW_FIRST].rect.width() - 5 - 22;
    for (int code = 1; code <= 40; ++code) {
        const QString where = QString("function name %1").arg(code);
        const QString& name = set.functionNames[static_cast<std::size_t>(code)];
        fits(fm, name, rowRoom, where, report);
        // Codes 1 to 10 are also checked against the menu's width, codes above 10 against the
        // submenu's, each less 16 pixels.
        const bool mainRow = code <= 10;
        fits(fm, name, (mainRow ? style.menu.width : style.submenu.width) - 16, where, report);
    }
}

}  // namespace

void checkSkin(const Style& style, const LayoutSet& english, const LayoutSet& chinese,
               Report& report) {
    // Each language is checked on its own first; the two are compared afterwards.
    for (const LayoutSet* set : {&english, &chinese}) {
        checkKinds(*set, report);
        checkPlacement(style, *set, report);
        checkLabelWidths(style, *set, report);
    }
    checkSameGeometry(english, chinese, report);
}

}  // namespace kor::skingen
