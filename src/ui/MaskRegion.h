#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

#include "config/SkinLayout.h"
#include "config/SkinPictures.h"

namespace kor {

// The mask rule (maskPixelOutside) for a pixel of a picture.
constexpr bool isOutsideMask(QRgb pixel) {
    return maskPixelOutside(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

// The shape of a window from its mask picture: every pixel inside by the mask rule. Built from
// the runs of inside pixels of each row; rows with the same runs share one band. The main
// window and the warning dialog take their shapes from it. Empty for a null picture.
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
