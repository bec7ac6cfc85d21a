// Window regions from mask pictures: the same pixels as the per-pixel rule, the macro page's
// repaint region, the drawing size.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRegion>
#include <random>

#include "ui/MaskRegion.h"

namespace kor {
namespace {

// The rule pixel by pixel: start from the rectangle and cut every light pixel.
QRegion perPixelRegion(const QImage& mask) {
    QRegion region(0, 0, mask.width(), mask.height());
    for (int x = 0; x < mask.width(); ++x) {
        for (int y = 0; y < mask.height(); ++y) {
            if (isOutsideMask(mask.pixel(x, y))) region = region.xored(QRegion(x, y, 1, 1));
        }
    }
    return region;
}

TEST(MaskRegion, SameAsThePerPixelRule) {
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        QImage mask(37 + round * 5, 23 + round * 3, QImage::Format_RGB32);
        // Blobs and runs, so that rows repeat and differ.
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                const bool light =
                    round % 2 == 0 ? (random() % 4 == 0) : ((x / 7 + y / (3 + round)) % 3 == 0);
                const int v = light ? 101 + static_cast<int>(random() % 155)
                                    : static_cast<int>(random() % 101);
                mask.setPixel(x, y, qRgb(v, light ? v : 255, light ? 200 : v));
            }
        }
        EXPECT_EQ(BuildMaskRegion(mask), perPixelRegion(mask)) << round;
    }
}

TEST(MaskRegion, LightMeansAllThreeAboveOneHundred) {
    QImage mask(3, 1, QImage::Format_RGB32);
    mask.setPixel(0, 0, qRgb(101, 101, 101));  // outside
    mask.setPixel(1, 0, qRgb(101, 101, 100));  // inside
    mask.setPixel(2, 0, qRgb(255, 255, 100));  // inside
    EXPECT_EQ(BuildMaskRegion(mask), QRegion(1, 0, 2, 1));

    QImage white(40, 30, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_TRUE(BuildMaskRegion(white).isEmpty());
    EXPECT_TRUE(BuildMaskRegion(QImage()).isEmpty());
    // Any picture format reads the same.
    QImage indexed = white.convertToFormat(QImage::Format_Grayscale8);
    indexed.setPixel(5, 5, 0);
    EXPECT_EQ(BuildMaskRegion(indexed), QRegion(5, 5, 1, 1));
}

TEST(MaskRegion, ShapeTakesItsSizeFromTheMaskAndLeavesTheControlsOut) {
    QImage mask(700, 500, QImage::Format_RGB32);
    mask.fill(Qt::black);
    mask.fill(Qt::black);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) mask.setPixel(x, y, qRgb(255, 255, 255));  // a cut corner
    }
    SkinLayouts layouts;
    layouts.macroNameEditRect = {100, 100, 200, 120};
    layouts.eventListRect = {300, 100, 400, 300};
    layouts.macroListRect = {690, 490, 720, 520};    // partly outside the window
    layouts.repeatCountEditRect = {10, 10, 50, 50};  // stays in
    const WindowShape shape = buildWindowShape(mask, layouts, QSize(1, 1));
    EXPECT_EQ(shape.size, QSize(700, 500));
    const QRegion expectedWindow = QRegion(0, 0, 700, 500).subtracted(QRegion(0, 0, 10, 10));
    EXPECT_EQ(shape.windowRegion, expectedWindow);
    EXPECT_FALSE(shape.advancedPaintRegion.contains(QPoint(150, 110)));
    EXPECT_FALSE(shape.advancedPaintRegion.contains(QPoint(350, 200)));
    EXPECT_FALSE(shape.advancedPaintRegion.contains(QPoint(695, 495)));
    EXPECT_TRUE(shape.advancedPaintRegion.contains(QPoint(710, 510)));  // outside part added
    EXPECT_TRUE(shape.advancedPaintRegion.contains(QPoint(20, 20)));
    EXPECT_FALSE(shape.advancedPaintRegion.contains(QPoint(5, 5)));

    // Without a mask: the whole rectangle of the fallback size.
    const WindowShape plain = buildWindowShape(QImage(), layouts, QSize(640, 480));
    EXPECT_EQ(plain.size, QSize(640, 480));
    EXPECT_EQ(plain.windowRegion, QRegion(0, 0, 640, 480));
}

}  // namespace
}  // namespace kor
