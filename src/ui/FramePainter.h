#pragma once

#include <QFont>
#include <QImage>

#include "ui/PictureCache.h"
#include "ui/logic/FramePlan.h"

namespace kor {

// Carries out a frame plan on `frame` (the drawing size, RGB32): the page's normal picture as
// background (black where it is missing), then the copies and fills in order, then the labels
// in `font`. A copy from a missing picture draws nothing.
void paintFrame(QImage& frame, const FramePlan& plan, PictureCache& pictures, const QFont& font);

}  // namespace kor
