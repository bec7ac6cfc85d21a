#pragma once

#include <QColor>

#include "ui/logic/Rgb.h"

namespace kor {

// The Qt colour of a colour of the drawing rules.
inline QColor colourOf(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

}  // namespace kor
