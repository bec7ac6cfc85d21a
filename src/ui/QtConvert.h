#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <string_view>

#include "config/SkinLayout.h"
#include "ui/logic/Rgb.h"

// The few conversions between the program's own types and Qt's that the Qt side needs
// everywhere.

namespace kor {

// Text the program keeps as UTF-8.
inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A skinned item's rectangle.
inline QRect toQRect(const SkinItem& item) {
    return QRect(item.x, item.y, item.width, item.height);
}

// A child control's rectangle by its edges, right and bottom outside it.
inline QRect toQRect(const SkinRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// A colour of the drawing rules.
inline QColor colourOf(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

}  // namespace kor
