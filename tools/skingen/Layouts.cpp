/*
 * Reads a skin's four layout INI files for one language into Items, function names and
 * child-control rectangles, reporting each problem it meets into a Report. readLayoutSet builds
 * one TableReader and asks it for each table in turn; the reader holds the skins folder, language,
 * strict flag and INI reader that all its calls share. A BUTTONPOS value must hold exactly six
 * commas, and fields 2 to 5 are parsed as bounded integers. A bad entry is reported and left
 * absent rather than stopping the read.
 */
#include "Layouts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "config/FileSets.h"
#include "config/SkinEntry.h"
#include "config/SkinItems.h"
#include "config/SkinLayout.h"
#include "platform/Ini.h"
#include "platform/linux/PosixFiles.h"

namespace kor::skingen {

namespace {

constexpr std::size_t VALUE_CHARS = SKIN_ENTRY_BUFFER_CHARS;
// Far beyond any window, and small enough that x + width never overflows.
constexpr int MAX_COORDINATE = 100000;

// Maps a table to its layout; a value outside the enum falls out of the switch and gets Main.
Layout layoutOf(Table table) {
    switch (table) {
        case Table::Main:
            return Layout::Main;
        case Table::Advanced:
            return Layout::Advanced;
        case Table::Colour:
            return Layout::Colour;
        case Table::Warning:
            return Layout::Warning;
    }
    return Layout::Main;
}

// The fixed number of items each table is read into, whatever the file holds; a value outside the
// enum gets 0.
int itemCount(Table table) {
    switch (table) {
        case Table::Main:
            return MAIN_ITEM_COUNT;
        case Table::Advanced:
            return ADVANCED_ITEM_COUNT;
        case Table::Colour:
            return COLOUR_ITEM_COUNT;
        case Table::Warning:
            return WARNING_ITEM_COUNT;
    }
    return 0;
}

// The relative layout path as text, used as the location prefix of messages.
QString fileName(int language, Table table) {
    return QString::fromStdString(layoutFile(language, table).generic_string());
}

// A whole decimal number with an optional sign and blanks around it.
std::optional<int> number(const std::string& field) {
    // toInt fails on empty text, on letters, on a fraction such as "3.5" and on values beyond int,
    // so all of these give nothing.
    bool ok = false;
    const int v = QString::fromStdString(field).trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// Reads the entries of one language; each call names the table it wants, and every call goes
// through the same ini_ reader and report_.
class TableReader {
  public:
    TableReader(const std::filesystem::path& skinsFolder, int language, Report& report, bool strict)
        : skinsFolder_(skinsFolder), language_(language), report_(report), strict_(strict) {}

    // Each call reports afresh in strict mode, so a missing main file is reported by both
    // items(Table::Main) and functionNames().
    bool fileExists(Table table) {
        if (ini_.exists(skinsFolder_ / layoutFile(language_, table))) return true;
        if (strict_) report_.error(fileName(language_, table), "layout file not found");
        return false;
    }

    // The split value of a key, or nothing when the key is missing or malformed.
    std::optional<SkinEntryFields> entry(Table table, std::string_view section, int key,
                                         const QString& where) {
        const auto file = skinsFolder_ / layoutFile(language_, table);
        // An absent key reads as the empty default, so a key present with an empty value is
        // treated as missing too.
        const std::string value = ini_.get(file, section, std::to_string(key), "", VALUE_CHARS);
        if (value.empty()) {
            if (strict_) report_.error(where, "missing");
            return std::nullopt;
        }
        // Commas are counted before splitting: a well-formed "button,10,20,80,24,OK," has six, the
        // last closing the label, so a label holding a comma is rejected here.
        const auto commas = std::count(value.begin(), value.end(), ',');
        if (commas != 6) {
            report_.error(where, QString("'%1' has %2 commas; an entry is "
                                         "kind,x,y,width,height,label, (six commas)")
                                     .arg(QString::fromStdString(value))
                                     .arg(commas));
            return std::nullopt;
        }
        return splitSkinEntry(value).fields;
    }

    // Fields 2 ... 5 as numbers, or nothing (reported).
    std::optional<std::array<int, 4>> numbers(const SkinEntryFields& fields, const QString& where) {
        // fields[1] to fields[4] are x, y, width, height for BUTTONPOS, or left, top, right,
        // bottom for controls; messages number fields from 1, hence i + 2.
        std::array<int, 4> v{};
        for (std::size_t i = 0; i < 4; ++i) {
            auto n = number(fields[i + 1]);
            if (!n) {
                report_.error(where, QString("field %1 '%2' is not a number")
                                         .arg(i + 2)
                                         .arg(QString::fromStdString(fields[i + 1])));
                return std::nullopt;
            }
            // With x and width both at the bound, x + width is 200000, well inside int.
            if (*n < -MAX_COORDINATE || *n > MAX_COORDINATE) {
                report_.error(where, QString("field %1 '%2' is out of range (%3 ... %4)")
                                         .arg(i + 2)
                                         .arg(*n)
                                         .arg(-MAX_COORDINATE)
                                         .arg(MAX_COORDINATE));
                return std::nullopt;
            }
            v[i] = *n;
        }
        return v;
    }

    std::vector<Item> items(Table table) {
        // The vector always has the table's full item count with every index set, so callers can
        // index by item number even when the file or an entry is missing; such items keep present
        // false and an empty rect.
        std::vector<Item> out(static_cast<std::size_t>(itemCount(table)));
        const bool exists = fileExists(table);
        for (int i = 0; i < itemCount(table); ++i) {
            Item& item = out[static_cast<std::size_t>(i)];
            item.index = i;
            if (!exists) continue;
            const QString where = whereOf(language_, table, i);
            auto fields = entry(table, SECTION_BUTTONPOS, i, where);
            if (!fields) continue;
            auto v = numbers(*fields, where);
            if (!v) continue;
            // Only the size is checked for sign; x and y may be negative within the coordinate
            // bound.
            if ((*v)[2] < 0 || (*v)[3] < 0) {
                report_.error(where, "negative width or height");
                continue;
            }
            const QString kind = QString::fromStdString((*fields)[0]).trimmed();
            // Split at the first colon only: "led:pink:2" gives kind "led" and arg "pink:2"; with
            // no colon arg stays a null string.
            const qsizetype colon = kind.indexOf(':');
            item.present = true;
            item.kind = colon < 0 ? kind : kind.left(colon);
            item.arg = colon < 0 ? QString() : kind.mid(colon + 1);
            item.rect = QRect((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
            // The label is kept untrimmed, so spaces around it reach the picture.
            item.label = QString::fromStdString((*fields)[5]);
        }
        return out;
    }

    std::vector<QString> functionNames() {
        // Sized to the function-code range with key 0 never read, so entry 0 stays empty and
        // function codes index the vector directly.
        std::vector<QString> names(FUNCTION_NAME_COUNT);
        if (!fileExists(Table::Main)) return names;
        const auto file = skinsFolder_ / layoutFile(language_, Table::Main);
        for (int k = 1; k < FUNCTION_NAME_COUNT; ++k) {
            const std::string value =
                ini_.get(file, SECTION_FUN_STRING, std::to_string(k), "", VALUE_CHARS);
            const QString where =
                QString("%1 [FUN_STRING] %2").arg(fileName(language_, Table::Main)).arg(k);
            if (value.empty()) {
                if (strict_) report_.error(where, "missing function name");
                continue;
            }
            // A comma is reported, but the first split field is still stored as the name.
            if (value.find(',') != std::string::npos) {
                report_.error(where, "a function name cannot hold a comma");
            }
            names[static_cast<std::size_t>(k)] =
                QString::fromStdString(splitSkinEntry(value).fields[0]);
        }
        return names;
    }

    std::vector<Control> controls() {
        struct Key {
            std::string_view section;
            int key;
        };
        constexpr Key KEYS[] = {
            {SECTION_EDIT, advanceditem::REPEAT_COUNT_EDIT_KEY},
            {SECTION_EDIT, advanceditem::MACRO_NAME_EDIT_KEY},
            {SECTION_MACRODISPLAY, advanceditem::MACRO_LIST_KEY},
            {SECTION_MACRODISPLAY, advanceditem::EVENT_LIST_KEY},
        };
        std::vector<Control> out;
        // Checked with ini_.exists instead of fileExists, so a missing advanced file is not
        // reported again; items(Table::Advanced) already does that in strict mode.
        if (!ini_.exists(skinsFolder_ / layoutFile(language_, Table::Advanced))) return out;
        for (const auto& k : KEYS) {
            const QString section =
                QString::fromLatin1(k.section.data(), static_cast<qsizetype>(k.section.size()));
            const QString where =
                QString("%1 [%2] %3").arg(fileName(language_, Table::Advanced), section).arg(k.key);
            auto fields = entry(Table::Advanced, k.section, k.key, where);
            if (!fields) continue;
            auto v = numbers(*fields, where);
            if (!v) continue;
            // For controls the four numbers are edges, not a size: left 10 and right 110 give
            // width 100, and equal edges are rejected as an empty control.
            const auto [left, top, right, bottom] = *v;
            if (right <= left || bottom <= top) {
                report_.error(where, "right and bottom must lie beyond left and top");
                continue;
            }
            out.push_back({section, k.key, QString::fromStdString((*fields)[0]).trimmed(),
                           QRect(left, top, right - left, bottom - top)});
        }
        return out;
    }

  private:
    PosixIniFiles ini_;
    std::filesystem::path skinsFolder_;
    int language_;
    Report& report_;
    bool strict_;
};

}  // namespace

// A value outside the enum falls back to main.
const std::vector<Item>& LayoutSet::table(Table t) const {
    switch (t) {
        case Table::Main:
            return main;
        case Table::Advanced:
            return advanced;
        case Table::Colour:
            return colour;
        case Table::Warning:
            return warning;
    }
    return main;
}

std::filesystem::path layoutFile(int language, Table table) {
    // An empty base folder keeps the result relative to the skins folder, which callers join to it
    // themselves.
    return layoutFileOf({}, language, layoutOf(table));
}

QString whereOf(int language, Table table, int key) {
    return QString("%1 [BUTTONPOS] %2").arg(fileName(language, table)).arg(key);
}

LayoutSet readLayoutSet(const std::filesystem::path& skinsFolder, int language, Report& report,
                        bool strict) {
    // The read order fixes the order of messages in the report; function names are read right
    // after the main items, from the same file.
    TableReader reader(skinsFolder, language, report, strict);
    LayoutSet set;
    set.language = language;
    set.main = reader.items(Table::Main);
    set.functionNames = reader.functionNames();
    set.advanced = reader.items(Table::Advanced);
    set.controls = reader.controls();
    set.colour = reader.items(Table::Colour);
    set.warning = reader.items(Table::Warning);
    return set;
}

}  // namespace kor::skingen
