#pragma once

#include <QColor>
#include <QFont>
#include <QLine>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <filesystem>
#include <vector>

#include "Report.h"

namespace kor::skingen {

// Every colour the skin uses; the one place for the palette. Read from [palette] of the style
// file; the values here are the defaults for a missing key.
struct Palette {
    QColor windowTop{0x11, 0x19, 0x22};
    QColor windowBottom{0x06, 0x09, 0x0d};
    QColor header{0x0b, 0x11, 0x17};
    QColor panel{0x10, 0x18, 0x20};
    QColor panelEdge{0x1f, 0x33, 0x40};
    QColor text{0xff, 0xff, 0xff};
    QColor textDim{0x7d, 0x93, 0xa1};
    QColor accent{0x00, 0xc8, 0xff};
    QColor teal{0x00, 0x78, 0x99};  // the menus' band
    QColor tealDark{0x00, 0x4d, 0x63};
    QColor blue{0x00, 0x00, 0xff};  // the menus' highlight runs from blue ...
    QColor cyan{0x00, 0xff, 0xff};  // ... to cyan
    QColor hoverTop{0x0b, 0x2f, 0x7a};
    QColor hoverBottom{0x08, 0x66, 0x7c};
    QColor glow{0x00, 0xe5, 0xff};
    QColor pressTop{0x00, 0x3a, 0x4d};
    QColor pressBottom{0x00, 0x78, 0x99};
    QColor control{0x17, 0x22, 0x2c};
    QColor controlBottom{0x0f, 0x17, 0x1e};
    QColor controlEdge{0x2c, 0x44, 0x55};
    QColor well{0x00, 0x00, 0x00};
    QColor wellEdge{0x25, 0x56, 0x6e};
    QColor alert{0xff, 0x00, 0x00};
    QColor alertFill{0x1c, 0x10, 0x13};
    QColor alertHover{0x4a, 0x0c, 0x14};
    QColor record{0xff, 0x2a, 0x2a};
    // The fill colours of the DPI levels, as the program paints the step grid.
    std::array<QColor, 4> level{QColor(0, 0, 255), QColor(255, 0, 255), QColor(255, 0, 0),
                                QColor(128, 0, 255)};
};

// The LED preview colour of each colour-page picture.
struct LedColours {
    QColor normalPink{255, 0, 255};
    QColor overRed{255, 0, 0};
    QColor downPurple{128, 0, 255};
    QColor normalGray{140, 140, 140};
    QColor overBlue{0, 0, 255};
};

// A popup made of equal rows.
struct PopupStyle {
    int width = 180;
    int rowHeight = 26;
    int rows = 10;
    std::vector<int> groupRows;  // 1-based rows that open a group (drawn with a mark)

    QSize size() const { return {width, rowHeight * rows}; }
};

// Decoration of one page: panels behind its items and thin leader lines.
struct PageDecor {
    std::vector<QRect> panels;
    std::vector<QLine> lines;
};

struct Style {
    Palette palette;
    LedColours led;

    QString englishFamily = "Liberation Sans";
    int englishPixels = 12;
    int englishStretch = 118;
    QString chineseFamily = "WenQuanYi Zen Hei";
    int chinesePixels = 12;
    QString decorFamily = "Liberation Sans";

    QSize windowSize{800, 600};
    int chamferLarge = 28;
    int chamferSmall = 14;
    QString title = "KOR G-MOUSE";
    QString subtitle;
    QRect header{0, 0, 800, 54};
    QRect footer{0, 544, 800, 56};
    QRect sidebar;
    QRect emblem;

    PageDecor mainDecor;
    PageDecor advancedDecor;
    PageDecor colourDecor;

    PopupStyle menu{180, 26, 10, {7, 8, 9, 10}};
    PopupStyle submenu{180, 26, 12, {}};

    QSize warningSize{360, 150};
    int warningChamfer = 12;
    QString warningTitle = "KOR G-MOUSE";

    int iconSize = 256;
    int jpegQuality = 92;

    // The font the program draws labels with in a language (nonzero: English).
    QFont labelFont(int language) const;
    // A font of the decoration family.
    QFont decorFont(int pixels, int weight = QFont::Normal) const;
};

// Reads the style file. A missing file, a missing key or a bad value is reported; bad or
// missing values keep their defaults.
Style loadStyle(const std::filesystem::path& file, Report& report);

}  // namespace kor::skingen
