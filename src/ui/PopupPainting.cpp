/*
 * Drawing helpers for the skinned popups: screenAreaAt picks the usable area of a screen, and
 * drawRows builds a popup from drawBase, copyArea and drawCentredText in that order, so the
 * highlight and the texts land on top of the base picture.
 */
#include "ui/PopupPainting.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kor {

ScreenArea screenAreaAt(QPoint at, const QWidget* near) {
    QScreen* screen = QGuiApplication::screenAt(at);
    // Falls back to `near`'s screen and then to the primary screen when no screen contains the
    // point.
    if (screen == nullptr && near != nullptr) screen = near->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    const QRect r = screen->availableGeometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace kor

namespace kor::popuppaint {

void drawBase(QPainter& p, const QImage& picture, QSize size) {
    p.fillRect(QRect(QPoint(0, 0), size), FALLBACK_BACKGROUND);
    if (picture.isNull()) return;
    p.drawImage(QPoint(0, 0), picture);
    // The window may be taller than the picture (the line below the last row): that part
    // continues the picture's bottom row.
    const int lastRow = picture.height() - 1;
    // For example, with a 40-pixel picture and a size 42 high, rows 40 and 41 each copy picture
    // row 39.
    for (int y = picture.height(); y < size.height(); ++y) {
        p.drawImage(QRect(0, y, picture.width(), 1), picture,
                    QRect(0, lastRow, picture.width(), 1));
    }
}

void copyArea(QPainter& p, const QImage& look, const QRect& area) {
    if (look.isNull()) return;
    // Clipping to the picture keeps an area that reaches past it from reading outside the image.
    const QRect part = area.intersected(look.rect());
    if (part.isEmpty()) return;
    p.drawImage(part.topLeft(), look, part);
}

void drawCentredText(QPainter& p, const QRect& area, const QString& text) {
    if (text.isEmpty()) return;
    const QFontMetrics fm = p.fontMetrics();
    // Example: an area at x 10, 100 wide, with text 60 wide gives x = 30; the ascent is added to y
    // because drawText places its baseline.
    const int x = area.x() + (area.width() - fm.horizontalAdvance(text)) / 2;
    const int y = area.y() + (area.height() - fm.height()) / 2;
    p.drawText(QPoint(x, y + fm.ascent()), text);
}

void drawRows(QPainter& p, QSize size, const PopupPictures& pictures, const PopupMetrics& m,
              int hoverRow, bool pressed, const QFont& font, std::span<const QString> texts) {
    const auto rowArea = [&m](int row) {
        // Rows count from 1: with rowHeight 20, row 3 spans y 40 to 59.
        return QRect(0, (row - 1) * m.rowHeight, m.width, m.rowHeight);
    };
    drawBase(p, pictures.normal, size);
    // A hoverRow of 0 or beyond m.rows draws no highlight; the text colours then stay white.
    if (hoverRow >= 1 && hoverRow <= m.rows) {
        copyArea(p, pressed ? pictures.down : pictures.over, rowArea(hoverRow));
    }
    p.setFont(font);
    const int rows = std::min(m.rows, static_cast<int>(texts.size()));
    for (int row = 1; row <= rows; ++row) {
        p.setPen(row == hoverRow ? TEXT_HOVER : TEXT_NORMAL);
        drawCentredText(p, rowArea(row), texts[static_cast<std::size_t>(row - 1)]);
    }
}

}  // namespace kor::popuppaint
