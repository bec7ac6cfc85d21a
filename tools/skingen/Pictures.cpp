/*
 * Paints the skin's pictures with QPainter: each page of the main window in one look, the menu and
 * submenu popups, the warning window, the black-and-white masks of these windows and the
 * application icon. drawSkinPicture picks among them from a SkinPicture's window and mask flag. A
 * page picture is built in layers: the frame, a clip to the chamfered window shape, the page's
 * decor panels, the control wells on the macro page and finally the items through paintItem.
 * Colours come from the Style's palette and item rectangles from the LayoutSet.
 */
#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "config/SkinItems.h"

namespace kor::skingen {

namespace {

// Returns a copy of c with alpha a in 0 ... 1, leaving the palette colour itself untouched.
QColor alpha(QColor c, qreal a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

// A polygon with its four corners cut: large cuts top-left and bottom-right, small ones
// top-right and bottom-left.
QPainterPath chamfered(const QRectF& r, qreal large, qreal small) {
    // Traced for r from (0,0) to (100,50) with large 10 and small 4: (10,0), (96,0), (100,4),
    // (100,40), (90,50), (4,50), (0,46), (0,10), then closed back to the start.
    QPainterPath path;
    path.moveTo(r.left() + large, r.top());
    path.lineTo(r.right() - small, r.top());
    path.lineTo(r.right(), r.top() + small);
    path.lineTo(r.right(), r.bottom() - large);
    path.lineTo(r.right() - large, r.bottom());
    path.lineTo(r.left() + small, r.bottom());
    path.lineTo(r.left(), r.bottom() - small);
    path.lineTo(r.left(), r.top() + large);
    path.closeSubpath();
    return path;
}

void panel(QPainter& p, const QRect& rect, const Palette& pal) {
    // Moving the rectangle in by half a pixel puts the 1 px edge on pixel centres, so it draws as
    // one sharp line.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, pal.panel.lighter(112));
    g.setColorAt(1, pal.panel);
    p.setPen(QPen(pal.panelEdge, 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 6, 6);
    // Corner brackets, top-left and bottom-right.
    p.setPen(QPen(alpha(pal.accent, 0.8), 2, Qt::SolidLine, Qt::FlatCap));
    // Each bracket arm runs from 4 to 12 px along its edge, leaving the first 4 px free where the
    // rounded corner bends.
    const qreal len = 12;
    const QRectF c = r.adjusted(1, 1, -1, -1);
    p.drawLine(QPointF(c.left(), c.top() + len), QPointF(c.left(), c.top() + 4));
    p.drawLine(QPointF(c.left() + 4, c.top()), QPointF(c.left() + len, c.top()));
    p.drawLine(QPointF(c.right(), c.bottom() - len), QPointF(c.right(), c.bottom() - 4));
    p.drawLine(QPointF(c.right() - 4, c.bottom()), QPointF(c.right() - len, c.bottom()));
}

void accentLine(QPainter& p, const QRectF& r, const Palette& pal) {
    // Transparent blue at the left end and transparent cyan at the right, so the line fades out at
    // both ends.
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, alpha(pal.blue, 0));
    g.setColorAt(0.25, pal.blue);
    g.setColorAt(0.75, pal.cyan);
    g.setColorAt(1, alpha(pal.cyan, 0));
    p.fillRect(r, g);
}

void paintFrame(QPainter& p, const Style& style) {
    const Palette& pal = style.palette;
    // Everything outside the shape stays the black fill, since the clip set next limits all later
    // painting here; save and restore keep that clip from outlasting the call.
    const QRectF window(QPointF(0, 0), QSizeF(style.windowSize));
    const QPainterPath shape = windowShape(style);
    p.fillRect(window, Qt::black);
    p.save();
    p.setClipPath(shape);
    QLinearGradient bg(window.topLeft(), window.bottomLeft());
    bg.setColorAt(0, pal.windowTop);
    bg.setColorAt(1, pal.windowBottom);
    p.fillRect(window, bg);

    // Header: a darker band with fine diagonal hatching and a glowing lower edge.
    const QRectF header = style.header;
    p.fillRect(header, pal.header);
    p.setPen(QPen(QColor(255, 255, 255, 7), 1));
    // Lines start one header height left of the band so the 45 degree strokes also reach its left
    // corner; each rises header.height over header.height, 7 px apart.
    for (qreal x = header.left() - header.height(); x < header.right(); x += 7) {
        p.drawLine(QPointF(x, header.bottom()), QPointF(x + header.height(), header.top()));
    }
    QLinearGradient haze(header.bottomLeft(), header.bottomLeft() + QPointF(0, 8));
    haze.setColorAt(0, alpha(pal.accent, 0.18));
    haze.setColorAt(1, alpha(pal.accent, 0));
    p.fillRect(QRectF(header.left(), header.bottom() + 1, header.width(), 8), haze);
    accentLine(p, QRectF(header.left(), header.bottom() - 1, header.width(), 2), pal);

    // Title: slanted marks, then the name in blue-to-cyan and the product line below it.
    p.setPen(Qt::NoPen);
    // Three parallelograms 7 px apart, each more opaque than the last: alpha 0.35, 0.6 and 0.85.
    for (int i = 0; i < 3; ++i) {
        QPainterPath mark;
        const qreal x = 40 + i * 7;
        mark.moveTo(x + 6, 12);
        mark.lineTo(x + 10, 12);
        mark.lineTo(x + 4, 42);
        mark.lineTo(x, 42);
        mark.closeSubpath();
        p.fillPath(mark, alpha(pal.accent, 0.35 + 0.25 * i));
    }
    QFont titleFont = style.decorFont(24, QFont::Bold);
    titleFont.setItalic(true);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    QPainterPath title;
    title.addText(QPointF(72, 31), titleFont, style.title);
    // The gradient spans just the text's width, measured from the path, so the colour runs from
    // text to accent across the title whatever its length.
    QLinearGradient tg(QPointF(72, 0), QPointF(72 + title.boundingRect().width(), 0));
    tg.setColorAt(0, pal.text);
    tg.setColorAt(0.6, pal.glow);
    tg.setColorAt(1, pal.accent);
    // Antialiasing is switched on only here, so the background, header, hatching and haze above
    // are drawn without it.
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(title, tg);
    QFont sub = style.decorFont(9);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    p.setFont(sub);
    p.setPen(pal.textDim);
    p.drawText(QPointF(74, 45), style.subtitle);

    // Footer band.
    const QRectF footer = style.footer;
    QLinearGradient fg(footer.topLeft(), footer.bottomLeft());
    fg.setColorAt(0, alpha(pal.header, 0.9));
    fg.setColorAt(1, pal.header);
    p.fillRect(footer, fg);
    p.fillRect(QRectF(footer.left(), footer.top(), footer.width(), 1), alpha(pal.panelEdge, 0.9));
    // Four marks 9 px apart with alpha 0.3 to 0.75, lying 16 to 34 px below the footer's top.
    for (int i = 0; i < 4; ++i) {
        QPainterPath mark;
        const qreal x = 34 + i * 9;
        mark.moveTo(x + 6, footer.top() + 16);
        mark.lineTo(x + 10, footer.top() + 16);
        mark.lineTo(x + 4, footer.top() + 34);
        mark.lineTo(x, footer.top() + 34);
        mark.closeSubpath();
        p.fillPath(mark, alpha(pal.teal, 0.3 + 0.15 * i));
    }

    // An empty sidebar or emblem rectangle in the style leaves that part out.
    if (!style.sidebar.isEmpty()) panel(p, style.sidebar, pal);
    if (!style.emblem.isEmpty()) {
        paintMouse(p, style.emblem, alpha(pal.teal, 0.7), pal.panel, 1.2);
    }

    // The outline of the window, drawn inside the shape.
    QLinearGradient edge(window.topLeft(), window.bottomRight());
    edge.setColorAt(0, pal.accent);
    edge.setColorAt(0.5, pal.teal);
    edge.setColorAt(1, pal.accent);
    // The clip cuts off the outer half of the 3 px pen, leaving 1.5 px visible inside the shape.
    p.setPen(QPen(QBrush(edge), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.restore();
}

QPainterPath wholeRect(const QSize& size) {
    QPainterPath path;
    path.addRect(QRectF(QPointF(0, 0), QSizeF(size)));
    return path;
}

// The macro page uses the advanced decor; a value outside the enum falls back to the main one.
const PageDecor& decorOf(const Style& style, Page page) {
    switch (page) {
        case Page::Main:
            return style.mainDecor;
        case Page::Macro:
            return style.advancedDecor;
        case Page::Colour:
            return style.colourDecor;
    }
    return style.mainDecor;
}

void paintDecor(QPainter& p, const Style& style, const PageDecor& decor) {
    const Palette& pal = style.palette;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (const QRect& r : decor.panels) panel(p, r, pal);
    for (const QLine& l : decor.lines) {
        p.setPen(QPen(alpha(pal.glow, 0.45), 1));
        // The half-pixel shift keeps the 1 px line crisp; each line ends in a dot of radius 2 at
        // p2.
        p.drawLine(QLineF(l).translated(0.5, 0.5));
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(pal.glow, 0.8));
        p.drawEllipse(QPointF(l.p2()) + QPointF(0.5, 0.5), 2, 2);
    }
    p.restore();
}

// Page::Macro maps to the advanced table; a value outside the enum gets main.
const std::vector<Item>& pageItems(const LayoutSet& set, Page page) {
    switch (page) {
        case Page::Main:
            return set.main;
        case Page::Macro:
            return set.advanced;
        case Page::Colour:
            return set.colour;
    }
    return set.main;
}

// A triangle of height size centred on c, with an exclamation stroke and dot in the text colour.
void warningMark(QPainter& p, const QPointF& c, qreal size, const Palette& pal) {
    QPainterPath tri;
    tri.moveTo(c.x(), c.y() - size / 2);
    tri.lineTo(c.x() + size / 2, c.y() + size / 2 - 1);
    tri.lineTo(c.x() - size / 2, c.y() + size / 2 - 1);
    tri.closeSubpath();
    p.setPen(QPen(pal.alert, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(alpha(pal.alert, 0.25));
    p.drawPath(tri);
    p.setPen(QPen(pal.text, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x(), c.y() - size * 0.12), QPointF(c.x(), c.y() + size * 0.16));
    p.drawPoint(QPointF(c.x(), c.y() + size * 0.32));
}

}  // namespace

// LedColour::None and values outside the enum give an invalid default QColor.
QColor ledColour(const Style& style, LedColour led) {
    switch (led) {
        case LedColour::None:
            return {};
        case LedColour::Pink:
            return style.led.normalPink;
        case LedColour::Red:
            return style.led.overRed;
        case LedColour::Purple:
            return style.led.downPurple;
        case LedColour::Gray:
            return style.led.normalGray;
        case LedColour::Blue:
            return style.led.overBlue;
    }
    return {};
}

QPainterPath windowShape(const Style& style) {
    return chamfered(QRectF(QPointF(0, 0), QSizeF(style.windowSize)), style.chamferLarge,
                     style.chamferSmall);
}

QPainterPath warningShape(const Style& style) {
    return chamfered(QRectF(QPointF(0, 0), QSizeF(style.warningSize)), style.warningChamfer,
                     style.warningChamfer);
}

QImage maskOf(const QSize& size, const QPainterPath& shape) {
    // RGB32 has no alpha, and with antialiasing off every pixel is pure white or pure black.
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(shape);
    return mask;
}

QImage pagePicture(const Style& style, const LayoutSet& geometry, Page page, Look look,
                   const QColor& led) {
    QImage image(style.windowSize, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintFrame(p, style);
    // The clip is set after the frame so decor and items cannot spill past the window shape into
    // the black corners.
    p.setClipPath(windowShape(style));
    paintDecor(p, style, decorOf(style, page));
    // Wells come before the items, so an item overlapping a well paints on top of it.
    if (page == Page::Macro) {
        for (const Control& c : geometry.controls) paintWell(p, c.rect, style);
    }
    const PaintEnv env{style, look, led};
    // The frame items, main indices FRAME_FIRST to FRAME_LAST, appear on every page and are
    // indexed in geometry.main directly, which needs main to hold the full item count that
    // readLayoutSet gives it.
    for (int i = mainitem::FRAME_FIRST; i <= mainitem::FRAME_LAST; ++i) {
        paintItem(p, geometry.main[static_cast<std::size_t>(i)], env);
    }
    const auto& items = pageItems(geometry, page);
    // On the main page the frame items were just painted, so the loop starts after FRAME_LAST; the
    // other pages paint their whole table.
    const std::size_t first = page == Page::Main ? mainitem::FRAME_LAST + 1 : 0;
    for (std::size_t i = first; i < items.size(); ++i) paintItem(p, items[i], env);
    return image;
}

QImage popupPicture(const Style& style, const PopupStyle& popup, Look look) {
    const Palette& pal = style.palette;
    QImage image(popup.size(), QImage::Format_RGB32);
    // Teal shows wherever the rows do not reach.
    image.fill(pal.teal);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = popup.width;
    const qreal h = popup.rowHeight;
    // Rows count from 1: row 3 with rowHeight 24 covers y 48 to 72.
    for (int row = 1; row <= popup.rows; ++row) {
        const QRectF r(0, (row - 1) * h, w, h);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        switch (look) {
            case Look::Normal:
                g.setColorAt(0, pal.teal.lighter(108));
                g.setColorAt(1, pal.teal.darker(118));
                break;
            case Look::Over:
                // The highlight of the program's menus: blue at the top to cyan at the bottom.
                g.setColorAt(0, pal.blue);
                g.setColorAt(1, pal.cyan);
                break;
            case Look::Down:
                g.setColorAt(0, pal.blue.darker(150));
                g.setColorAt(1, pal.teal);
                break;
        }
        p.fillRect(r, g);
        // A dark line on each row's bottom pixel and a faint light one on its top give the row a
        // bevel.
        p.fillRect(QRectF(r.left(), r.bottom() - 1, w, 1), QColor(0, 0, 0, 90));
        p.fillRect(QRectF(r.left(), r.top(), w, 1), QColor(255, 255, 255, 30));
        const bool group =
            std::find(popup.groupRows.begin(), popup.groupRows.end(), row) != popup.groupRows.end();
        if (group) {
            // The mark of a row that opens a group.
            QPainterPath mark;
            // A right-pointing chevron 12 px from the right edge, dimmer in the Normal look than
            // in Over and Down.
            const QPointF c(w - 12, r.center().y());
            mark.moveTo(c + QPointF(-2, -4));
            mark.lineTo(c + QPointF(2, 0));
            mark.lineTo(c + QPointF(-2, 4));
            p.setPen(QPen(look == Look::Normal ? alpha(pal.text, 0.7) : pal.text, 1.6,
                          Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(mark);
            // groupRows is non-empty here because the row was found in it; its first row, unless
            // that is row 1, gets a cyan separator along the row's top.
            if (row == popup.groupRows.front() && row > 1) {
                p.fillRect(QRectF(6, r.top(), w - 12, 1), alpha(pal.cyan, 0.8));
            }
        }
    }
    // Side edges.
    p.fillRect(QRectF(0, 0, 2, image.height()), pal.accent);
    p.fillRect(QRectF(w - 1, 0, 1, image.height()), alpha(pal.accent, 0.6));
    return image;
}

QImage warningPicture(const Style& style, const LayoutSet& geometry, Look look) {
    const Palette& pal = style.palette;
    QImage image(style.warningSize, QImage::Format_RGB32);
    // The black fill plus the clip to the warning shape leave the cut corners black, as in the
    // main window.
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = warningShape(style);
    const QRectF r(QPointF(0, 0), QSizeF(style.warningSize));
    p.setClipPath(shape);
    QLinearGradient bg(r.topLeft(), r.bottomLeft());
    bg.setColorAt(0, pal.windowTop);
    bg.setColorAt(1, pal.windowBottom);
    p.fillRect(r, bg);
    // Title strip with the warning mark.
    const QRectF strip(0, 0, r.width(), 26);
    p.fillRect(strip, pal.header);
    QLinearGradient line(strip.bottomLeft(), strip.bottomRight());
    line.setColorAt(0, alpha(pal.alert, 0));
    line.setColorAt(0.3, pal.alert);
    line.setColorAt(1, alpha(pal.alert, 0));
    p.fillRect(QRectF(0, strip.bottom() - 1, r.width(), 1), line);
    // The mark sits at x 28, centred in the 26 px strip; the title text starts at 44, after it.
    warningMark(p, QPointF(28, 13), 14, pal);
    QFont font = style.decorFont(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(font);
    p.setPen(pal.textDim);
    p.drawText(QRectF(44, 0, r.width() - 60, 26), Qt::AlignVCenter | Qt::AlignLeft,
               style.warningTitle);
    p.setPen(QPen(alpha(pal.alert, 0.8), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    // The warning window has no LED, so the env carries an invalid QColor.
    const PaintEnv env{style, look, {}};
    for (const Item& item : geometry.warning) paintItem(p, item, env);
    return image;
}

QImage appIcon(const Style& style) {
    const Palette& pal = style.palette;
    const int n = style.iconSize;
    const qreal s = n;
    // Premultiplied ARGB filled transparent, so everything outside the chamfered plate stays
    // see-through.
    QImage image(n, n, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Every measure is a fraction of the size, so the same drawing serves any iconSize.
    const QRectF plate(s * 0.04, s * 0.04, s * 0.92, s * 0.92);
    const QPainterPath outline = chamfered(plate, s * 0.16, s * 0.07);
    QRadialGradient bg(plate.center() - QPointF(0, s * 0.1), s * 0.7);
    bg.setColorAt(0, pal.panel.lighter(160));
    bg.setColorAt(1, pal.windowBottom);
    p.fillPath(outline, bg);
    QLinearGradient edge(plate.topLeft(), plate.bottomRight());
    edge.setColorAt(0, pal.blue);
    edge.setColorAt(1, pal.cyan);
    p.setPen(QPen(QBrush(edge), s * 0.035));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);

    const QRectF mouse(s * 0.31, s * 0.17, s * 0.38, s * 0.64);
    // Four glow passes from wide and faint to narrow and strong: at size 64 the pen widths are
    // about 6.1, 4.6, 3.1 and 1.5 px with alpha 0.12, 0.24, 0.36 and 0.48.
    for (int i = 4; i >= 1; --i) {
        p.setPen(QPen(alpha(pal.glow, 0.12 * (5 - i)), s * 0.012 * i * 2));
        p.drawPath(mousePath(mouse));
    }
    paintMouse(p, mouse, pal.cyan, pal.panel, s * 0.018);
    // The logo glow sits on the mouse's centre line, 72 percent of the way down.
    QRadialGradient logo(QPointF(mouse.center().x(), mouse.top() + mouse.height() * 0.72),
                         s * 0.06);
    logo.setColorAt(0, pal.text);
    logo.setColorAt(0.5, pal.glow);
    logo.setColorAt(1, alpha(pal.glow, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(logo);
    p.drawEllipse(logo.center(), s * 0.06, s * 0.06);
    return image;
}

QImage drawSkinPicture(const Style& style, const LayoutSet& geometry, const SkinPicture& picture) {
    // A window's mask and its pictures share one size; a value outside the enum gives a null
    // QImage.
    switch (picture.window) {
        case SkinWindow::Main:
            if (picture.mask) return maskOf(style.windowSize, windowShape(style));
            return pagePicture(style, geometry, picture.page, picture.look,
                               ledColour(style, picture.led));
        case SkinWindow::Menu:
            // Only the size of the popup masks is used; black keeps every pixel inside.
            if (picture.mask) return maskOf(style.menu.size(), wholeRect(style.menu.size()));
            return popupPicture(style, style.menu, picture.look);
        case SkinWindow::SubMenu:
            // Submenu masks follow the menu's: all black over the submenu's size.
            if (picture.mask) return maskOf(style.submenu.size(), wholeRect(style.submenu.size()));
            return popupPicture(style, style.submenu, picture.look);
        case SkinWindow::Warning:
            if (picture.mask) return maskOf(style.warningSize, warningShape(style));
            return warningPicture(style, geometry, picture.look);
    }
    return {};
}

}  // namespace kor::skingen
