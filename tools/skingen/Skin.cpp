/*
 * Writes the generator's output: the skin pictures as JPEG, six previews as PNG, the application
 * icon at one or several sizes, and flat-colour skins. Each writer creates its folder first and
 * routes every failure into the Report. A preview starts from the Normal page picture, copies in
 * pieces of the Down picture for the states a fresh profile shows, then writes labels over it and
 * clears everything outside the window shape. A flat skin replaces painting with one computed
 * colour per item.
 */
#include "Skin.h"

#include <QFontMetrics>
#include <QPainter>
#include <array>
#include <system_error>

#include "config/SkinItems.h"
#include "platform/linux/PosixFiles.h"

namespace kor::skingen {

namespace {

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

bool makeFolder(const std::filesystem::path& folder, Report& report) {
    // create_directories succeeds on a folder that already exists, and the error_code form reports
    // a failure instead of throwing.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        report.error(pathText(folder), QString::fromStdString("cannot create: " + ec.message()));
        return false;
    }
    return true;
}

bool save(const QImage& image, const std::filesystem::path& file, const char* format, int quality,
          Report& report) {
    // JPEG holds no alpha, so the image goes to RGB32 first; quality -1 asks Qt for its default.
    const QImage out =
        format == std::string_view("JPG") ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!out.save(pathText(file), format, quality)) {
        report.error(pathText(file), "cannot write the picture");
        return false;
    }
    return true;
}

// --- previews ------------------------------------------------------------------------------

// The settings a fresh profile holds, which the previews show.
constexpr std::array<int, 7> DEFAULT_BUTTON_FUNCTIONS = {1, 3, 2, 5, 4, 16, 15};
constexpr std::array<int, 4> DEFAULT_DPI_SET = {3, 6, 8, 10};
constexpr int DEFAULT_POINTER_SPEED = 4;
constexpr int DEFAULT_WHEEL_SPEED = 2;
constexpr int DEFAULT_FIRE_TIME = 50;
constexpr int DEFAULT_DPI_READOUT = 800;

void copyItem(QPainter& p, const QImage& from, const QRect& rect) {
    // Copies the rect of from to the same place, so an item's Down look replaces its Normal look;
    // items with an empty rect, such as absent ones, are skipped.
    if (!rect.isEmpty()) p.drawImage(rect.topLeft(), from, rect);
}

void copyItem(QPainter& p, const QImage& from, const std::vector<Item>& items, int index) {
    copyItem(p, from, items[static_cast<std::size_t>(index)].rect);
}

// Writes a label the way the program does: centred, or from 5 pixels in and centred
// vertically, in white.
void label(QPainter& p, const QRect& r, const QString& text, bool centred) {
    const QFontMetrics fm(p.font());
    // Centred: rect x 10, width 100 and text 40 px wide give left 40; otherwise the text starts 5
    // px in. The baseline is the centred text's top plus the ascent.
    const int left = centred ? r.x() + (r.width() - fm.horizontalAdvance(text)) / 2 : r.x() + 5;
    const int top = r.y() + (r.height() - fm.height()) / 2;
    p.drawText(QPoint(left, top + fm.ascent()), text);
}

}  // namespace

bool writeSkinPictures(const Style& style, const LayoutSet& geometry,
                       const std::filesystem::path& folder, Report& report) {
    if (!makeFolder(folder, report)) return false;
    bool ok = true;
    for (const SkinPicture& picture : SKIN_PICTURES) {
        // save comes before && ok, so every picture is still written after one fails, and the
        // result is false if any failed.
        ok = save(drawSkinPicture(style, geometry, picture), folder / std::string(picture.file),
                  "JPG", style.jpegQuality, report) &&
             ok;
    }
    return ok;
}

QImage previewOf(const Style& style, const LayoutSet& set, Page page) {
    const QColor pink = style.led.normalPink;
    const QImage normal = pagePicture(style, set, page, Look::Normal, pink);
    // The Down look with the purple LED is the source of every selected state copied in below.
    const QImage down = pagePicture(style, set, page, Look::Down, style.led.downPurple);
    QImage frame = normal;
    QPainter p(&frame);
    const auto& main = set.main;

    // Frame: profile 1, the page's tab and the language in use.
    copyItem(p, down, main, mainitem::profileTab(1));
    const int pageTab = page == Page::Main    ? mainitem::PAGE_TAB_MAIN
                        : page == Page::Macro ? mainitem::PAGE_TAB_MACRO
                                              : mainitem::PAGE_TAB_COLOUR;
    copyItem(p, down, main, pageTab);
    copyItem(p, down, main,
             set.language != 0 ? mainitem::LANGUAGE_ENGLISH : mainitem::LANGUAGE_CHINESE);

    switch (page) {
        case Page::Main:
            copyItem(p, down, main, mainitem::dpiSelect(0));
            for (int level = 0; level < mainitem::DPI_LEVELS; ++level) {
                // Each level fills cells 0 to its default inclusive, inset one pixel at left,
                // right and top: level 0 with 3 fills four cells, the last level with 10 fills
                // eleven.
                for (int s = 0; s <= DEFAULT_DPI_SET[static_cast<std::size_t>(level)]; ++s) {
                    const QRect c =
                        main[static_cast<std::size_t>(mainitem::dpiGridCell(level, s))].rect;
                    p.fillRect(QRect(c.x() + 1, c.y() + 1, c.width() - 2, c.height() - 1),
                               style.palette.level[static_cast<std::size_t>(level)]);
                }
                copyItem(p, down, main, mainitem::dpiEnable(level));
            }
            copyItem(p, down, main, mainitem::WHEEL_MODE_FIRST);
            break;
        case Page::Macro: {
            const auto& adv = set.advanced;
            // The default pointer speed 4 selects the fifth item of the speed row.
            copyItem(p, down, adv, advanceditem::POINTER_SPEED_FIRST + DEFAULT_POINTER_SPEED);
            copyItem(p, down, adv, advanceditem::WHEEL_SPEED_FIRST + DEFAULT_WHEEL_SPEED);
            QRect bar = adv[advanceditem::FIRE_TIME_BAR].rect;
            // The bar is cut to 50 of 300 parts: a 240 px bar shows 40 px; multiplying before
            // dividing keeps the integer result close.
            bar.setWidth(DEFAULT_FIRE_TIME * bar.width() / 300);
            copyItem(p, down, bar);
            break;
        }
        case Page::Colour:
            copyItem(p, down, set.colour, colouritem::LED_MODE_FIRST);
            break;
    }

    p.setFont(style.labelFont(set.language));
    p.setPen(style.palette.text);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Frame labels go on every page, all centred.
    for (int k = mainitem::FRAME_FIRST; k <= mainitem::FRAME_LAST; ++k) {
        label(p, main[static_cast<std::size_t>(k)].rect, main[static_cast<std::size_t>(k)].label,
              true);
    }
    switch (page) {
        case Page::Main:
            for (int k = mainitem::FRAME_LAST + 1; k < mainitem::LABEL_COUNT; ++k) {
                const Item& item = main[static_cast<std::size_t>(k)];
                // Button-row items show the name of their default function: the first shows
                // functionNames[1], the second functionNames[3], and so on, written from 5 px in
                // rather than centred.
                if (k >= mainitem::BUTTON_ROW_FIRST && k <= mainitem::BUTTON_ROW_LAST) {
                    const int code = DEFAULT_BUTTON_FUNCTIONS[static_cast<std::size_t>(
                        k - mainitem::BUTTON_ROW_FIRST)];
                    label(p, item.rect, set.functionNames[static_cast<std::size_t>(code)], false);
                } else {
                    label(p, item.rect, item.label, true);
                }
            }
            break;
        case Page::Macro:
            for (const Item& item : set.advanced) {
                QString text = item.label;
                // The record label, the fire-time readout and the two counters get fixed text here
                // instead of the layout's label.
                if (item.index == advanceditem::RECORD) text = set.language ? "Record" : "录制";
                if (item.index == advanceditem::FIRE_TIME_READOUT) {
                    text = QString::number(DEFAULT_FIRE_TIME) + "ms";
                }
                if (item.index == advanceditem::DOWN_COUNT) text = "[↓]0";
                if (item.index == advanceditem::UP_COUNT) text = "[↑]0";
                label(p, item.rect, text, true);
            }
            break;
        case Page::Colour:
            for (const Item& item : set.colour) {
                label(p, item.rect,
                      item.index == colouritem::DPI_READOUT ? QString::number(DEFAULT_DPI_READOUT)
                                                            : item.label,
                      true);
            }
            break;
    }
    // Painting has to end before frame is converted below, since p still draws on it.
    p.end();
    // Outside the window's shape the preview is transparent, as on the screen.
    QImage shaped = frame.convertToFormat(QImage::Format_ARGB32);
    QPainter cut(&shaped);
    QPainterPath outside;
    outside.addRect(QRectF(shaped.rect()));
    // The whole rectangle minus the window shape; Clear mode makes those pixels fully transparent
    // instead of blending.
    outside = outside.subtracted(windowShape(style));
    cut.setCompositionMode(QPainter::CompositionMode_Clear);
    cut.fillPath(outside, Qt::transparent);
    return shaped;
}

bool writePreviews(const Style& style, const LayoutSet& english, const LayoutSet& chinese,
                   const std::filesystem::path& folder, Report& report) {
    if (!makeFolder(folder, report)) return false;
    struct Preview {
        Page page;
        const char* name;
    };
    constexpr Preview PAGES[] = {
        {Page::Main, "main"}, {Page::Macro, "advanced"}, {Page::Colour, "color"}};
    bool ok = true;
    // English then Chinese, three pages each, from main_en.png to color_cn.png.
    for (const LayoutSet* set : {&english, &chinese}) {
        for (const Preview& page : PAGES) {
            const std::string file =
                std::string(page.name) + (set->language != 0 ? "_en.png" : "_cn.png");
            ok = save(previewOf(style, *set, page.page), folder / file, "PNG", -1, report) && ok;
        }
    }
    return ok;
}

bool writeIcon(const Style& style, const std::filesystem::path& file, Report& report) {
    // A bare file name has no parent, so no folder is made for it.
    if (file.has_parent_path() && !makeFolder(file.parent_path(), report)) return false;
    return save(appIcon(style), file, "PNG", -1, report);
}

bool writeIconTheme(const Style& style, const std::filesystem::path& folder, Report& report) {
    bool ok = true;
    for (const int size : ICON_THEME_SIZES) {
        // Drawn at each size rather than scaled, so the small ones stay sharp.
        Style sized = style;
        // A copy per size keeps the caller's style unchanged; a size of 48 writes to
        // folder/48x48/apps/, named after ICON_THEME_NAME.
        sized.iconSize = size;
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        ok = writeIcon(sized, folder / name / "apps" / (std::string(ICON_THEME_NAME) + ".png"),
                       report) &&
             ok;
    }
    return ok;
}

// --- flat-colour skins -------------------------------------------------------------------

QColor flatColour(int look, int id) {
    // Red marks the look: look 0 gives 20, look 1 gives 70. Green and blue spread ids over 40 ...
    // 239: id 3 gives green 40 + 159 = 199 and blue 40 + 303 % 200 = 143. A negative id keeps only
    // the red.
    const int red = 20 + 50 * look;
    if (id < 0) return QColor(red, 0, 0);
    return QColor(red, 40 + (id * 53) % 200, 40 + (id * 101) % 200);
}

namespace {

int flatLook(const SkinPicture& picture) {
    // Gray and blue LED pictures get their own looks; the others use the Look's numeric value.
    if (picture.led == LedColour::Gray) return FLAT_LOOK_GRAY;
    if (picture.led == LedColour::Blue) return FLAT_LOOK_BLUE;
    return static_cast<int>(picture.look);
}

QImage flatPicture(QSize size, int look) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(flatColour(look, FLAT_BACKGROUND));
    return image;
}

void fillItems(QImage& image, const std::vector<Item>& items, std::size_t first, std::size_t last,
               int look, int idOffset) {
    QPainter p(&image);
    // last is inclusive; the size check also ends the loop when a caller passes size() - 1 of an
    // empty table, which wraps to the largest size_t.
    for (std::size_t i = first; i <= last && i < items.size(); ++i) {
        if (items[i].rect.isEmpty()) continue;
        // The id is the table's offset plus the item index, so each item's colour follows from its
        // table and position.
        p.fillRect(items[i].rect, flatColour(look, idOffset + static_cast<int>(i)));
    }
}

QImage flatPopup(const PopupStyle& popup, int look) {
    QImage image = flatPicture(popup.size(), look);
    QPainter p(&image);
    for (int row = 1; row <= popup.rows; ++row) {
        // Each row gets its own id, FLAT_POPUP_ROW_ID plus the 1-based row.
        p.fillRect(QRect(0, (row - 1) * popup.rowHeight, popup.width, popup.rowHeight),
                   flatColour(look, FLAT_POPUP_ROW_ID + row));
    }
    return image;
}

QImage flatMask(QSize size) {
    QImage mask(size, QImage::Format_RGB32);
    // All black keeps every pixel, so flat windows are plain rectangles.
    mask.fill(Qt::black);
    return mask;
}

}  // namespace

bool writeFlatSkin(const FlatOptions& options, Report& report) {
    // The English layouts when present, else the Chinese ones.
    const int language =
        PosixFiles().isReadableFile(options.folder / layoutFile(1, Table::Main)) ? 1 : 0;
    // The language check joins the relative layout path to the folder, with 1 for English; strict
    // is off, so items the flat skin leaves out keep empty rects and get no fill.
    const LayoutSet set = readLayoutSet(options.folder, language, report, false);
    // Popup and warning sizes come from a default Style; only the main window's size is an option.
    const Style defaults;
    bool ok = makeFolder(options.folder, report);
    for (const SkinPicture& picture : SKIN_PICTURES) {
        // Unlike writeSkinPictures, ok is overwritten by each save and checked first, so a failed
        // folder or save stops the remaining pictures.
        if (!ok) break;
        const int look = flatLook(picture);
        QImage image;
        switch (picture.window) {
            case SkinWindow::Main:
                if (picture.mask) {
                    image = flatMask(options.windowSize);
                    break;
                }
                image = flatPicture(options.windowSize, look);
                // Frame items go on every main-window picture; the page's own table follows them.
                fillItems(image, set.main, 0, mainitem::FRAME_LAST, look, FLAT_MAIN_ID);
                if (picture.page == Page::Main) {
                    fillItems(image, set.main, mainitem::FRAME_LAST + 1, set.main.size() - 1, look,
                              FLAT_MAIN_ID);
                } else if (picture.page == Page::Macro) {
                    fillItems(image, set.advanced, 0, set.advanced.size() - 1, look,
                              FLAT_ADVANCED_ID);
                } else {
                    fillItems(image, set.colour, 0, set.colour.size() - 1, look, FLAT_COLOUR_ID);
                }
                break;
            case SkinWindow::Menu:
                image =
                    picture.mask ? flatMask(defaults.menu.size()) : flatPopup(defaults.menu, look);
                break;
            case SkinWindow::SubMenu:
                image = picture.mask ? flatMask(defaults.submenu.size())
                                     : flatPopup(defaults.submenu, look);
                break;
            case SkinWindow::Warning:
                if (picture.mask) {
                    image = flatMask(defaults.warningSize);
                    break;
                }
                image = flatPicture(defaults.warningSize, look);
                fillItems(image, set.warning, 0, set.warning.size() - 1, look, FLAT_WARNING_ID);
                break;
        }
        ok =
            save(image, options.folder / std::string(picture.file), "JPG", options.quality, report);
    }
    return ok;
}

}  // namespace kor::skingen
