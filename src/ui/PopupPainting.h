#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <functional>
#include <span>
#include <string_view>

#include "ui/logic/PopupLogic.h"

class QWidget;

// What the skinned popups and the warning dialog share: where pictures come from and a few
// drawing steps.

namespace kor {

// Gives a skin picture by its name (config/SkinPictures.h): a null image when the file is
// missing or cannot be decoded. The program may cache what it returns.
using SkinPictureGetter = std::function<QImage(std::string_view name)>;

// The look of a skinned popup, decoded once when it opens.
struct PopupPictures {
    QImage mask;
    QImage normal;
    QImage over;
    QImage down;
};

// The usable area of the screen showing the global point `at`; when no screen shows it, that of
// `near`'s screen or of the primary screen. Empty when there is no screen at all.
ScreenArea screenAreaAt(QPoint at, const QWidget* near = nullptr);

namespace popuppaint {

// Drawn where a picture is missing, so that the texts stay readable.
inline const QColor FALLBACK_BACKGROUND{0, 120, 153};
inline const QColor TEXT_NORMAL{255, 255, 255};
inline const QColor TEXT_HOVER{255, 0, 0};

// Fills `size` with the picture from (0, 0); rows below the picture repeat its last row, and
// with no picture the fallback colour is drawn.
void drawBase(QPainter& p, const QImage& picture, QSize size);

// Copies `area` from `look` to the same place (a plain copy), when the picture holds it.
void copyArea(QPainter& p, const QImage& look, const QRect& area);

// Draws one line of text centred in `area` the way the skinned windows place their labels:
// x = left + (width - text width) / 2, y = top + (height - text height) / 2.
void drawCentredText(QPainter& p, const QRect& area, const QString& text);

// Draws a popup of `m.rows` rows into `size`: the normal picture (drawBase), row `hoverRow`
// (from 1) copied from the over picture, or the down picture while `pressed`, and the text of
// each row centred in it in `font`, red in the hovered row and white elsewhere. Row r shows
// texts[r - 1]; rows beyond the texts show none.
void drawRows(QPainter& p, QSize size, const PopupPictures& pictures, const PopupMetrics& m,
              int hoverRow, bool pressed, const QFont& font, std::span<const QString> texts);

}  // namespace popuppaint

}  // namespace kor
