#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <filesystem>

#include "Layouts.h"
#include "Pictures.h"
#include "Report.h"
#include "Style.h"

namespace kor::skingen {

// Checks what the program relies on and reports every breach: known kinds; the same
// rectangles and kinds in both languages (the pictures are shared); items inside the window;
// items that react to the mouse inside the window's shape and not overlapping one another;
// child controls on the page. Labels too wide for their place are warnings.
void checkSkin(const Style& style, const LayoutSet& english, const LayoutSet& chinese,
               Report& report);

// Writes every picture of the skin into folder as JPEG. Returns false (reported) when a file
// cannot be written.
bool writeSkinPictures(const Style& style, const LayoutSet& geometry,
                       const std::filesystem::path& folder, Report& report);

// A typical frame of a page as the program shows it (profile 1, the reset settings, labels
// drawn where the program draws them), for documentation.
QImage previewOf(const Style& style, const LayoutSet& set, Page page);

// Writes main_en.png, advanced_en.png, color_en.png and the _cn ones into folder.
bool writePreviews(const Style& style, const LayoutSet& english, const LayoutSet& chinese,
                   const std::filesystem::path& folder, Report& report);

bool writeIcon(const Style& style, const std::filesystem::path& file, Report& report);

// The sizes of the application icon in an icon theme, and its name there.
inline constexpr int ICON_THEME_SIZES[] = {16, 24, 32, 48, 64, 128, 256};
inline constexpr const char* ICON_THEME_NAME = "kor-gmouse";
// Draws the icon at each of ICON_THEME_SIZES into folder/NxN/apps/kor-gmouse.png.
bool writeIconTheme(const Style& style, const std::filesystem::path& folder, Report& report);

// Flat-colour test skins: every picture name of the skin, each item one flat colour per look.
struct FlatOptions {
    std::filesystem::path folder;  // the skins folder: layouts are read from and pictures
                                   // written to it
    QSize windowSize{800, 600};
    int quality = 95;
};

// Look numbers of the flat colours: normal 0, over 1, down 2, the grey LED picture 3, the
// blue LED picture 4.
inline constexpr int FLAT_LOOK_GRAY = 3;
inline constexpr int FLAT_LOOK_BLUE = 4;

// Item ids of the flat colours: the index in its table plus the table's offset; popup rows
// are numbered from 1.
inline constexpr int FLAT_MAIN_ID = 0;
inline constexpr int FLAT_ADVANCED_ID = 124;
inline constexpr int FLAT_COLOUR_ID = 176;
inline constexpr int FLAT_WARNING_ID = 189;
inline constexpr int FLAT_POPUP_ROW_ID = 192;
inline constexpr int FLAT_BACKGROUND = -1;

// The flat colour of an item id (or FLAT_BACKGROUND) in a look:
// red = 20 + 50 * look; background green = blue = 0; an item's green = 40 + (id * 53) % 200,
// blue = 40 + (id * 101) % 200.
QColor flatColour(int look, int id);

bool writeFlatSkin(const FlatOptions& options, Report& report);

}  // namespace kor::skingen
