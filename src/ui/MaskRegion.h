#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

#include "config/SkinLayout.h"

namespace kor {

// The mask rule: a pixel whose red, green and blue all exceed 100 is outside the window.
constexpr bool isOutsideMask(QRgb pixel) {
    return qRed(pixel) > 100 && qGreen(pixel) > 100 && qBlue(pixel) > 100;
}

// The shape of a window from its mask picture: every pixel inside by the mask rule. Built from
// the runs of inside pixels of each row; rows with the same runs share one band.
QRegion BuildMaskRegion(const QImage& mask);

// The main window's shape, made once at start-up.
struct WindowShape {
    QSize size;                   // the drawing size: the mask's
    QRegion windowRegion;         // the window's shape
    QRegion advancedPaintRegion;  // repainted on the macro page: the shape without its controls
};

// The shape from the mask and the macro page's control rectangles: the name edit, the event
// list and the macro list are combined with the shape by exclusive or (so a part of a control
// outside the shape is added). Without a mask picture the window is the rectangle of
// `fallbackSize`.
WindowShape buildWindowShape(const QImage& mask, const SkinLayouts& layouts, QSize fallbackSize);

}  // namespace kor
