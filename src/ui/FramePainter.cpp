/*
 * Paints a FramePlan into a frame image with one QPainter in two passes. The first replaces
 * pixels: the page's normal picture, then each plan operation in order, either a colour fill or a
 * copy of the same rectangle from another picture of the page. The second blends each non-empty
 * label over the result, centred or inset from the left and centred vertically in its item.
 */
#include "ui/FramePainter.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include "ui/QtConvert.h"

namespace kor {

namespace {

QRect rectOf(const FrameRect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

void paintFrame(QImage& frame, const FramePlan& plan, PictureCache& pictures, const QFont& font) {
    QPainter painter(&frame);
    // Source mode copies pixels, alpha included, instead of blending, so fills and copies replace
    // what lies under them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage& background = pictures.picture(pictureFileOf(plan.page, FramePicture::Normal));
    if (background.isNull()) {
        frame.fill(Qt::black);
    } else {
        painter.drawImage(QPoint(0, 0), background);
    }

    for (const FrameOp& op : plan.ops) {
        const QRect rect = rectOf(op.rect);
        if (rect.isEmpty()) continue;
        if (op.kind == FrameOp::Kind::Fill) {
            painter.fillRect(rect, colourOf(op.colour));
            continue;
        }
        const QImage& source = pictures.picture(pictureFileOf(plan.page, op.picture));
        // The source rectangle equals the target position, so each picture is taken to line up
        // with the frame pixel for pixel.
        if (!source.isNull()) painter.drawImage(rect.topLeft(), source, rect);
    }

    // Labels blend, so antialiased text edges mix with the pixels below.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (const FrameLabel& label : plan.labels) {
        if (label.text.empty()) continue;
        const QString text = toQString(label.text);
        const QRect item = rectOf(label.item);
        // Centred: an item at x 10, 100 wide, with text 40 wide gives left = 10 + 30 = 40.
        const int left = label.align == LabelAlign::Centred
                             ? item.x() + (item.width() - metrics.horizontalAdvance(text)) / 2
                             : item.x() + LABEL_LEFT_INSET;
        const int top = item.y() + (item.height() - metrics.height()) / 2;
        painter.setPen(colourOf(label.colour));
        // drawText takes a baseline, so the text's top plus the font ascent.
        painter.drawText(QPoint(left, top + metrics.ascent()), text);
    }
}

}  // namespace kor
