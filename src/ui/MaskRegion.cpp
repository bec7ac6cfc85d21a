/*
 * Turns a mask picture into a QRegion: each row is scanned for runs of inside pixels, and a row
 * whose runs equal the previous band's grows that band's rectangles by one pixel instead of adding
 * new ones. buildWindowShape wraps this for the main window, falling back to a plain rectangle
 * without a mask, and derives the region repainted on the macro page from it.
 */
#include "ui/MaskRegion.h"

#include <QRect>
#include <utility>
#include <vector>

#include "ui/QtConvert.h"

namespace kor {

namespace {

using Runs = std::vector<std::pair<int, int>>;  // [begin, end) of inside pixels

// Fills `runs` with half-open spans of inside pixels; e.g. a row outside, inside, inside, outside,
// inside of width 5 gives [1,3) and [4,5), and an all-outside row gives none.
void insideRuns(const QRgb* line, int width, Runs& runs) {
    runs.clear();
    int x = 0;
    while (x < width) {
        while (x < width && isOutsideMask(line[x])) ++x;
        if (x == width) break;
        const int begin = x;
        while (x < width && !isOutsideMask(line[x])) ++x;
        runs.emplace_back(begin, x);
    }
}

}  // namespace

QRegion BuildMaskRegion(const QImage& picture) {
    if (picture.isNull()) return {};
    // Other formats are converted so that every scan line can be read as 32-bit QRgb values.
    const QImage mask =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    const int width = mask.width();
    // Bands in the order QRegion keeps them: top to bottom, left to right, no two touching
    // side by side, all rectangles of a band of the same height.
    std::vector<QRect> rects;
    std::size_t bandStart = 0;
    Runs runs;
    Runs bandRuns;
    for (int y = 0; y < mask.height(); ++y) {
        insideRuns(reinterpret_cast<const QRgb*>(mask.constScanLine(y)), width, runs);
        // An empty row never extends a band, and because it becomes the band's runs, rows on
        // either side of a gap are never merged.
        if (!runs.empty() && runs == bandRuns) {
            for (std::size_t i = bandStart; i < rects.size(); ++i) {
                rects[i].setHeight(rects[i].height() + 1);
            }
            continue;
        }
        bandStart = rects.size();
        for (const auto& [begin, end] : runs) rects.emplace_back(begin, y, end - begin, 1);
        // The new row's runs become the band's; the old vector is reused, since insideRuns clears
        // it.
        std::swap(bandRuns, runs);
    }
    QRegion region;
    if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

WindowShape buildWindowShape(const QImage& mask, const SkinLayouts& layouts, QSize fallbackSize) {
    WindowShape shape;
    if (mask.isNull()) {
        shape.size = fallbackSize;
        shape.windowRegion = QRegion(QRect(QPoint(0, 0), fallbackSize));
    } else {
        shape.size = mask.size();
        shape.windowRegion = BuildMaskRegion(mask);
    }
    shape.advancedPaintRegion = shape.windowRegion.xored(toQRect(layouts.macroNameEditRect))
                                    .xored(toQRect(layouts.eventListRect))
                                    .xored(toQRect(layouts.macroListRect));
    return shape;
}

}  // namespace kor
