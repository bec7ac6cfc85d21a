#pragma once

#include <QImage>
#include <QPainterPath>
#include <vector>

#include "Kinds.h"
#include "Layouts.h"
#include "Style.h"
#include "config/SkinPictures.h"

namespace kor::skingen {

// The outline of the main window: a rectangle with its corners cut at 45 degrees.
QPainterPath windowShape(const Style& style);
QPainterPath warningShape(const Style& style);

// White outside the shape, black inside: the program cuts every pixel whose red, green and
// blue all exceed 100. Hard edges, no grey, so JPEG cannot move the outline.
QImage maskOf(const QSize& size, const QPainterPath& shape);

// One look of a page: the window frame, the page's panels and every item of the frame and of
// the page in that look. geometry gives the rectangles (the same in both languages).
QImage pagePicture(const Style& style, const LayoutSet& geometry, Page page, Look look,
                   const QColor& led);

// A popup of equal rows in one look.
QImage popupPicture(const Style& style, const PopupStyle& popup, Look look);

QImage warningPicture(const Style& style, const LayoutSet& geometry, Look look);

// The application icon, with a transparent background.
QImage appIcon(const Style& style);

// Draws the picture of picture with the shipped look.
QImage drawSkinPicture(const Style& style, const LayoutSet& geometry, const SkinPicture& picture);

// The LED colour of a picture.
QColor ledColour(const Style& style, LedColour led);

}  // namespace kor::skingen
