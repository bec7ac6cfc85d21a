#pragma once

#include <QRect>
#include <QString>
#include <filesystem>
#include <vector>

#include "Report.h"

namespace kor::skingen {

// The four item tables of a skin.
enum class Table { Main, Advanced, Colour, Warning };

// One "BUTTONPOS" entry as the generator sees it: the program's rectangle and label plus the
// kind the skin author wrote in the first field ("selector:2" gives kind "selector", arg "2").
struct Item {
    int index = -1;
    bool present = false;  // the key exists in the file
    QString kind;
    QString arg;
    QRect rect;
    QString label;
};

// A child control's rectangle ("EDIT" or "MACRODISPLAY"), with its kind.
struct Control {
    QString section;
    int key = 0;
    QString kind;
    QRect rect;
};

// Everything the layout files of one language hold.
struct LayoutSet {
    int language = 1;  // nonzero: English
    std::vector<Item> main;
    std::vector<Item> advanced;
    std::vector<Item> colour;
    std::vector<Item> warning;
    std::vector<QString> functionNames;  // indexed by function code, entry 0 empty
    std::vector<Control> controls;       // repeat count edit, name edit, macro list, event list

    const std::vector<Item>& table(Table t) const;
};

// Reads the four layout files of a language from skinsFolder (which holds INI_EN and INI_CN).
// Every problem is reported: a missing file or key, a value that is not "kind,x,y,w,h,label,"
// (six commas), a field that is not a number, a negative size. With strict off, missing files
// and keys are not reported (test skins may leave items out).
LayoutSet readLayoutSet(const std::filesystem::path& skinsFolder, int language, Report& report,
                        bool strict);

// The layout file of a table, relative to the skins folder ("INI_EN/skin_main_en.ini").
std::filesystem::path layoutFile(int language, Table table);

// Where an entry is, for messages: "INI_EN/skin_main_en.ini [BUTTONPOS] 12".
QString whereOf(int language, Table table, int key);

}  // namespace kor::skingen
