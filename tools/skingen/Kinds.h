#pragma once

#include <QColor>
#include <QPainter>
#include <QString>

#include "Layouts.h"
#include "Style.h"
#include "config/SkinPictures.h"

namespace kor::skingen {

// The three looks every skinned window is painted in.

// What a painting routine needs besides the item.
struct PaintEnv {
    const Style& style;
    Look look;
    QColor led;  // the LED preview colour of the picture being painted
};

using KindRoutine = void (*)(QPainter&, const Item&, const PaintEnv&);

struct KindInfo {
    const char* name;
    KindRoutine paint;
    bool paintsLabel;  // the routine paints the item's label into the picture
};

// The routine of a kind, or nullptr for an unknown kind.
const KindInfo* findKind(const QString& name);

// Paints one item in the look of env. Unknown kinds paint nothing (the checks report them).
void paintItem(QPainter& p, const Item& item, const PaintEnv& env);

// The sunken well around a child control's rectangle.
void paintWell(QPainter& p, const QRect& rect, const Style& style);

// Shared shapes, also used by the decoration.
QPainterPath mousePath(const QRectF& r);
void paintMouse(QPainter& p, const QRectF& r, const QColor& line, const QColor& fill,
                qreal lineWidth);

}  // namespace kor::skingen
