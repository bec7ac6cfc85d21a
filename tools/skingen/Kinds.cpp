/*
 * Paints the look of each named control kind of a skin into a QPainter, one routine per kind, each
 * drawing its rectangle in one of three looks: Normal, Over or Down. paintItem is the entry point:
 * it finds the routine for the item's kind through findKind in the KINDS table, clips to the
 * item's rectangle and turns on antialiasing before calling it. The routines share small helpers
 * (gradients, the inset rounded box, the inner glow, the standard control fill) and read colours
 * only from the style's palette or fixed values. paintWell draws a framed well around a given
 * rectangle, and mousePath and paintMouse draw the mouse outline used by the mouse and LED kinds.
 */
#include "Kinds.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace kor::skingen {

namespace {

// The colour is taken by value, so the caller's colour is untouched; setAlphaF replaces the alpha
// rather than scaling it, so a half-transparent input given 0.8 ends up at 0.8.
QColor alpha(QColor c, qreal a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

// Runs from the rectangle's top edge to its bottom edge in painter coordinates, so the gradient
// follows the rectangle wherever it sits; outside that span the end colours are padded.
QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Same as vertical but from the left edge to the right edge.
QLinearGradient horizontal(const QRectF& r, const QColor& left, const QColor& right) {
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, left);
    g.setColorAt(1, right);
    return g;
}

// A rounded box with a one-pixel edge drawn inside the rectangle.
void box(QPainter& p, const QRectF& r, qreal radius, const QBrush& fill, const QColor& edge) {
    // Insetting by half a pixel puts the centre of a one-pixel pen on pixel centres inside r, so
    // the edge is crisp and stays within the rectangle and its clip.
    const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
    // A fully transparent edge colour turns the outline off entirely instead of stroking an
    // invisible line.
    p.setPen(edge.alpha() == 0 ? QPen(Qt::NoPen) : QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(inner, radius, radius);
}

// A soft glow just inside the edge.
void innerGlow(QPainter& p, const QRectF& r, qreal radius, const QColor& c) {
    p.setBrush(Qt::NoBrush);
    // Three rings, each one pixel further in at insets 1.5, 2.5 and 3.5, with alpha 0.45, 0.225
    // and 0.15, so the glow fades towards the middle.
    for (int i = 1; i <= 3; ++i) {
        p.setPen(QPen(alpha(c, 0.45 / i), 1));
        const qreal d = 0.5 + i;
        // The corner radius shrinks with the inset so the rings follow the outer curve; it is
        // clamped at zero for small radii, e.g. radius 2 gives 1, 0, 0.
        p.drawRoundedRect(r.adjusted(d, d, -d, -d), std::max(0.0, radius - i),
                          std::max(0.0, radius - i));
    }
}

// The standard fill and edge of a control in each look.
struct ControlLook {
    // Gradient colours from top to bottom, and the one-pixel outline colour passed to box.
    QColor top, bottom, edge;
    // Whether innerGlow is drawn over the fill; only the Over look sets it.
    bool glow;
};

ControlLook controlLook(const Palette& pal, Look look) {
    switch (look) {
        case Look::Normal:
            return {pal.control, pal.controlBottom, pal.controlEdge, false};
        case Look::Over:
            return {pal.hoverTop, pal.hoverBottom, pal.glow, true};
        case Look::Down:
            return {pal.pressTop, pal.pressBottom, pal.accent, false};
    }
    // Reached only for a Look value outside the three cases; it falls back to the Normal colours.
    return {pal.control, pal.controlBottom, pal.controlEdge, false};
}

// The shared fallback body of many kinds: a rounded box with the look's vertical gradient, the
// glow rings when hovered, and in Normal a highlight line.
void plainControl(QPainter& p, const QRectF& r, qreal radius, const PaintEnv& env) {
    const ControlLook l = controlLook(env.style.palette, env.look);
    box(p, r, radius, vertical(r, l.top, l.bottom), l.edge);
    if (l.glow) innerGlow(p, r, radius, env.style.palette.glow);
    if (env.look == Look::Normal) {
        // A faint light line along the top edge.
        p.setPen(QPen(QColor(255, 255, 255, 16), 1));
        // The line stops one radius short of each end so it does not cross the rounded corners;
        // 1.5 puts a one-pixel line on the second pixel row.
        p.drawLine(QPointF(r.left() + radius, r.top() + 1.5),
                   QPointF(r.right() - radius, r.top() + 1.5));
    }
}

void centredText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                 const QColor& colour) {
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

// --- the routines ------------------------------------------------------------------------

void paintButton(QPainter& p, const Item& item, const PaintEnv& env) {
    plainControl(p, item.rect, 4, env);
}

// Only the resting look differs from a plain button: a teal gradient with a slightly transparent
// accent edge and a brighter highlight; hover and press use plainControl like any button.
void paintPrimary(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    if (env.look == Look::Normal) {
        box(p, r, 4, vertical(r, pal.teal, pal.tealDark), alpha(pal.accent, 0.8));
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.drawLine(QPointF(r.left() + 4, r.top() + 1.5), QPointF(r.right() - 4, r.top() + 1.5));
    } else {
        plainControl(p, r, 4, env);
    }
}

// A side tab: box with a coloured strip down its left edge; pressed shows a wider cyan strip and a
// pointer mark.
void paintTab(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    QColor strip = pal.controlEdge;
    switch (env.look) {
        case Look::Normal:
            box(p, r, 3, vertical(r, pal.control, pal.controlBottom), pal.controlEdge);
            break;
        case Look::Over:
            box(p, r, 3, horizontal(r, pal.hoverTop, pal.hoverBottom), pal.glow);
            innerGlow(p, r, 3, pal.glow);
            strip = pal.glow;
            break;
        case Look::Down:
            box(p, r, 3, horizontal(r, pal.teal, pal.tealDark), pal.accent);
            strip = pal.cyan;
            break;
    }
    // The strip leaves five pixels at top and bottom, so a 40-pixel tab gets a 30-pixel strip; it
    // is 4 wide when pressed, 3 otherwise.
    p.fillRect(QRectF(r.left() + 1, r.top() + 5, env.look == Look::Down ? 4 : 3, r.height() - 10),
               strip);
    if (env.look == Look::Down) {
        // A small pointer on the right: this profile is the one in use.
        QPainterPath mark;
        const qreal cy = r.center().y();
        // An open chevron six pixels wide and ten tall, ending six pixels in from the right edge.
        mark.moveTo(r.right() - 12, cy - 5);
        mark.lineTo(r.right() - 6, cy);
        mark.lineTo(r.right() - 12, cy + 5);
        p.setPen(QPen(pal.cyan, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(mark);
    }
}

void paintPageTab(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    QPainterPath shape;
    // The shape reaches six pixels below the rectangle, so its lower rounded corners fall outside
    // the clip set next and only the top corners show.
    shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, 6), 6, 6);  // rounded on top only
    // Saved and restored because the clip set here would otherwise stay on the painter for the
    // rest of the item.
    p.save();
    p.setClipRect(r);
    QColor line = pal.controlEdge;
    qreal lineWidth = 2;
    switch (env.look) {
        case Look::Normal:
            p.setPen(QPen(pal.controlEdge, 1));
            p.setBrush(vertical(r, pal.control, pal.controlBottom));
            break;
        case Look::Over:
            p.setPen(QPen(pal.glow, 1));
            p.setBrush(vertical(r, pal.hoverTop, pal.hoverBottom));
            line = pal.glow;
            break;
        case Look::Down:
            p.setPen(QPen(pal.accent, 1));
            p.setBrush(vertical(r, pal.teal, pal.tealDark));
            line = pal.cyan;
            lineWidth = 3;
            break;
    }
    p.drawPath(shape);
    // A bar along the bottom edge; the pressed tab uses a thicker, cyan bar.
    p.fillRect(QRectF(r.left(), r.bottom() + 1 - lineWidth, r.width(), lineWidth), line);
    if (env.look != Look::Normal) {
        // Hover and press add a wash rising from the bottom edge, 35% of the line colour fading to
        // nothing 40% of the way up; the padded upper part stays fully transparent.
        QLinearGradient g(r.bottomLeft(), r.topLeft());
        g.setColorAt(0, alpha(line, 0.35));
        g.setColorAt(0.4, alpha(line, 0));
        p.fillRect(r, g);
    }
    p.restore();
}

void paintLang(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    // A pill shape: the radius is half the height less one, e.g. a 24-pixel-high rectangle gets
    // radius 11, which still fits the half-pixel-inset box.
    const qreal radius = r.height() / 2 - 1;
    switch (env.look) {
        case Look::Normal:
            box(p, r, radius, pal.controlBottom, pal.controlEdge);
            break;
        case Look::Over:
            box(p, r, radius, vertical(r, pal.hoverTop, pal.hoverBottom), pal.glow);
            break;
        case Look::Down:
            box(p, r, radius, vertical(r, pal.teal, pal.tealDark), pal.cyan);
            break;
    }
}

// A link is an outline-only pill at rest and looks exactly like a language chip when hovered or
// pressed.
void paintLink(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    const qreal radius = r.height() / 2 - 1;
    if (env.look == Look::Normal) {
        box(p, r, radius, Qt::NoBrush, alpha(pal.controlEdge, 0.9));
    } else {
        paintLang(p, item, env);
    }
}

// Background of the two window buttons; hot is the fill of the over look.
void windowButton(QPainter& p, const QRectF& r, const PaintEnv& env, const QColor& hot) {
    // Normal draws no background, so at rest only the glyph shows over whatever lies beneath.
    switch (env.look) {
        case Look::Normal:
            break;
        case Look::Over:
            // Hover lightens the top of the gradient by 15% and uses a 60% lighter edge at 90%
            // opacity.
            box(p, r, 4, vertical(r, hot.lighter(115), hot), alpha(hot.lighter(160), 0.9));
            break;
        case Look::Down:
            box(p, r, 4, vertical(r, hot.darker(160), hot.darker(120)), hot);
            break;
    }
}

// Dim glyph at rest, full text colour when hovered or pressed; shared by both window buttons.
QColor glyphColour(const PaintEnv& env) {
    return env.look == Look::Normal ? env.style.palette.textDim : env.style.palette.text;
}

void paintMinimise(QPainter& p, const Item& item, const PaintEnv& env) {
    const QRectF r = item.rect;
    windowButton(p, r, env, env.style.palette.hoverBottom);
    const QPointF c = r.center();
    // A bar 12 pixels wide and 2 high, three pixels below the centre.
    p.fillRect(QRectF(c.x() - 6, c.y() + 3, 12, 2), glyphColour(env));
}

void paintClose(QPainter& p, const Item& item, const PaintEnv& env) {
    const QRectF r = item.rect;
    // The close button's hover colour is a fixed red rather than a palette colour.
    windowButton(p, r, env, QColor(0xb0, 0x12, 0x28));
    const QPointF c = r.center();
    p.setPen(QPen(glyphColour(env), 2, Qt::SolidLine, Qt::RoundCap));
    // Two diagonals with round caps, each spanning ten pixels, crossing at the centre.
    p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
    p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
}

// A line of the given thickness along the bottom of r whose colour fades from transparent at both
// ends to full strength in the middle.
void headingLine(QPainter& p, const QRectF& r, const QColor& c, qreal width) {
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, alpha(c, 0));
    g.setColorAt(0.5, c);
    g.setColorAt(1, alpha(c, 0));
    p.fillRect(QRectF(r.left(), r.bottom() + 1 - width, r.width(), width), g);
}

void paintHeading(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    switch (env.look) {
        case Look::Normal:
            headingLine(p, r, alpha(pal.accent, 0.75), 1);
            break;
        case Look::Over:
            // Hover adds a faint glow wash darkening downwards, from transparent at the top to 16%
            // at the bottom.
            p.fillRect(r, vertical(r, alpha(pal.glow, 0), alpha(pal.glow, 0.16)));
            headingLine(p, r, pal.glow, 2);
            break;
        case Look::Down:
            p.fillRect(r, vertical(r, alpha(pal.accent, 0.08), alpha(pal.accent, 0.26)));
            headingLine(p, r, pal.cyan, 2);
            break;
    }
}

// Captions use the resting heading line in every look.
void paintCaption(QPainter& p, const Item& item, const PaintEnv& env) {
    headingLine(p, item.rect, alpha(env.style.palette.accent, 0.75), 1);
}

void paintLabel(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    // At rest a label draws nothing; only hover and press show a backdrop.
    if (env.look == Look::Normal) return;
    const qreal a = env.look == Look::Over ? 0.12 : 0.22;
    // The edge is three times as opaque as the fill: 0.36 on hover, 0.66 when pressed.
    box(p, item.rect, 3, alpha(pal.glow, a), alpha(pal.glow, a * 3));
}

// Used by kinds that leave the area as it is, such as text and spare.
void paintNothing(QPainter&, const Item&, const PaintEnv&) {}

// A V eight pixels wide and four tall, centred on c.
void chevronDown(QPainter& p, const QPointF& c, const QColor& colour) {
    QPainterPath v;
    v.moveTo(c + QPointF(-4, -2));
    v.lineTo(c + QPointF(0, 2));
    v.lineTo(c + QPointF(4, -2));
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);
}

void paintRow(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    switch (env.look) {
        case Look::Normal:
            // Unlike plainControl, the resting gradient is reversed, darker at the top, so a row
            // reads as sunken.
            box(p, r, 3, vertical(r, pal.controlBottom, pal.control), pal.controlEdge);
            break;
        case Look::Over:
            box(p, r, 3, horizontal(r, pal.hoverTop, pal.hoverBottom), pal.glow);
            innerGlow(p, r, 3, pal.glow);
            break;
        case Look::Down:
            box(p, r, 3, horizontal(r, pal.pressTop, pal.pressBottom), pal.accent);
            break;
    }
    // A two-pixel accent bar on the left, inset four pixels top and bottom; teal at rest, cyan
    // otherwise.
    p.fillRect(QRectF(r.left() + 1, r.top() + 4, 2, r.height() - 8),
               env.look == Look::Normal ? pal.teal : pal.cyan);
    // The drop-down mark, in a small separated box on the right.
    const qreal x = r.right() - 20;
    p.setPen(QPen(alpha(env.look == Look::Normal ? pal.controlEdge : pal.glow, 0.9), 1));
    // The divider sits 20 pixels from the right edge; the chevron is placed 10.5 pixels right of
    // it, in the middle of that 20-pixel box.
    p.drawLine(QPointF(x + 0.5, r.top() + 5), QPointF(x + 0.5, r.bottom() - 4));
    chevronDown(p, QPointF(x + 10.5, r.center().y() + 0.5),
                env.look == Look::Normal ? pal.textDim : pal.text);
}

// A radio option: control background with a ring near the left, filled with a lit dot when
// pressed.
void paintOption(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    if (env.look == Look::Down) {
        box(p, r, 4, vertical(r, pal.teal, pal.tealDark), pal.accent);
    } else {
        plainControl(p, r, 4, env);
    }
    // The ring centre sits 14 pixels in from the left; the half-pixel vertical shift helps the
    // 1.5-pixel pen sit evenly.
    const QPointF c(r.left() + 14, r.center().y() + 0.5);
    p.setPen(QPen(env.look == Look::Normal ? pal.textDim : pal.glow, 1.5));
    p.setBrush(pal.controlBottom);
    p.drawEllipse(c, 5.5, 5.5);
    if (env.look == Look::Down) {
        // The dot's radial gradient runs from the text colour at the centre to cyan at radius 4,
        // just past the 3.5-pixel dot.
        QRadialGradient g(c, 4);
        g.setColorAt(0, pal.text);
        g.setColorAt(1, pal.cyan);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, 3.5, 3.5);
    }
}

// A toggle switch where the Down look is the on state; the knob moves to the right end when on.
void paintSwitch(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    // Inset by one pixel all round, then made fully rounded with radius equal to half the inset
    // height.
    const QRectF r = QRectF(item.rect).adjusted(1, 1, -1, -1);
    const qreal radius = r.height() / 2;
    const bool on = env.look == Look::Down;
    if (on) {
        box(p, r, radius, horizontal(r, pal.teal, pal.accent), pal.cyan);
    } else {
        box(p, r, radius, pal.controlBottom, env.look == Look::Over ? pal.glow : pal.controlEdge);
    }
    // The knob diameter leaves two pixels above and below; e.g. a 24-pixel item gives a 22-pixel
    // track and an 18-pixel knob centred 11 pixels from the track's left end when off.
    const qreal d = r.height() - 4;
    const QPointF c = on ? QPointF(r.right() - 2 - d / 2, r.center().y())
                         : QPointF(r.left() + 2 + d / 2, r.center().y());
    // The gradient centre is shifted up and left by a sixth of the diameter, giving the knob a
    // highlight on that side.
    QRadialGradient g(c - QPointF(d / 6, d / 6), d / 2);
    // Hover brightens the off knob to the text colour; only the resting off knob uses the dim
    // colour.
    const QColor knob = on ? pal.text : (env.look == Look::Over ? pal.text : pal.textDim);
    g.setColorAt(0, knob);
    g.setColorAt(1, knob.darker(140));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, d / 2, d / 2);
}

void paintCheck(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    const bool on = env.look == Look::Down;
    if (on) {
        box(p, r, 4, vertical(r, pal.teal, pal.tealDark), pal.accent);
    } else {
        plainControl(p, r, 4, env);
    }
    // A 13-pixel square box placed 8 pixels from the left and centred vertically.
    const QRectF b(r.left() + 8, r.center().y() - 6.5, 13, 13);
    box(p, b, 2, on ? QBrush(pal.cyan) : QBrush(pal.controlBottom),
        on ? pal.cyan : (env.look == Look::Over ? pal.glow : pal.textDim));
    if (on) {
        QPainterPath tick;
        // The tick runs from the middle of the left side down to near the bottom, then up to the
        // top right, inset about three pixels.
        tick.moveTo(b.left() + 3, b.center().y());
        tick.lineTo(b.left() + 5.5, b.bottom() - 3.5);
        tick.lineTo(b.right() - 3, b.top() + 3.5);
        p.setPen(QPen(pal.tealDark.darker(150), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
}

// A round level selector whose pressed fill colour comes from the palette's level list, indexed by
// item.arg.
void paintSelector(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    // The circle fits the shorter side less one pixel, so a 30 by 26 rectangle gives radius 12.
    const qreal radius = std::min(r.width(), r.height()) / 2 - 1;
    const QPointF c = r.center() + QPointF(0.5, 0.5);
    // The index is clamped to 0 to 3 before indexing pal.level, e.g. an arg of "7" gives 3; text
    // that is not a number converts to 0.
    const int level = std::clamp(item.arg.toInt(), 0, 3);
    QColor text = pal.textDim;
    switch (env.look) {
        case Look::Normal:
            p.setPen(QPen(pal.controlEdge, 1.5));
            p.setBrush(pal.controlBottom);
            break;
        case Look::Over:
            p.setPen(QPen(pal.glow, 1.5));
            p.setBrush(pal.hoverTop);
            text = pal.text;
            break;
        case Look::Down: {
            const QColor lit = pal.level[static_cast<std::size_t>(level)];
            // The pressed fill is brighter at the centre, 150% of the level colour, fading to the
            // plain colour at the rim.
            QRadialGradient g(c, radius);
            g.setColorAt(0, lit.lighter(150));
            g.setColorAt(1, lit);
            p.setPen(QPen(pal.text, 1.5));
            p.setBrush(g);
            text = pal.text;
            break;
        }
    }
    p.drawEllipse(c, radius - 0.5, radius - 0.5);
    // The text rectangle is grown by one pixel right and down to match the half-pixel shift of the
    // circle's centre.
    centredText(p, r.adjusted(0, 0, 1, 1), item.label, env.style.decorFont(11, QFont::Bold), text);
}

void paintCell(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    // The resting colours are fixed values, not palette entries.
    QColor fill = QColor(0x0c, 0x13, 0x19);
    QColor edge = QColor(0x24, 0x36, 0x44);
    if (env.look == Look::Over) {
        fill = pal.hoverTop.darker(140);
        edge = pal.glow;
    } else if (env.look == Look::Down) {
        fill = pal.pressTop;
        edge = pal.cyan;
    }
    // The program fills the inside from one pixel in on the left, top and right down to the
    // bottom edge, so the edge is drawn on those three sides.
    p.fillRect(r, fill);
    // The left and top edges are one-pixel bars inside r; the right edge bar starts at r.right().
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), edge);
    p.fillRect(QRectF(r.left(), r.top(), 1, r.height()), edge);
    p.fillRect(QRectF(r.right(), r.top(), 1, r.height()), edge);
}

// A row of words spread in equal columns, with a label backdrop when hovered or pressed.
void paintScale(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    if (env.look != Look::Normal) paintLabel(p, item, env);
    // Empty words from repeated spaces are skipped; an empty label returns after any backdrop is
    // drawn.
    const QStringList words = item.label.split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    // Each word gets an equal share of the width, e.g. "1 2 3 4" in 200 pixels gives four 50-pixel
    // columns.
    const qreal column = r.width() / static_cast<qreal>(words.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QRectF cell(r.left() + column * static_cast<qreal>(i), r.top(), column, r.height());
        centredText(p, cell, words[i], env.style.decorFont(10),
                    env.look == Look::Normal ? pal.textDim : pal.text);
    }
}

// A round labelled marker laid out like the selector, but its colours come from fixed palette
// entries rather than a level index.
void paintMarker(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    const QPointF c = r.center() + QPointF(0.5, 0.5);
    const qreal radius = std::min(r.width(), r.height()) / 2 - 1;
    QColor text = pal.textDim;
    switch (env.look) {
        case Look::Normal:
            p.setPen(QPen(pal.controlEdge, 1.5));
            p.setBrush(pal.controlBottom);
            break;
        case Look::Over: {
            // Hover fills with a radial gradient from the glow colour at the centre to blue at the
            // rim.
            QRadialGradient g(c, radius);
            g.setColorAt(0, pal.glow);
            g.setColorAt(1, pal.blue);
            p.setPen(QPen(pal.cyan, 1.5));
            p.setBrush(g);
            text = pal.text;
            break;
        }
        case Look::Down:
            p.setPen(QPen(pal.accent, 1.5));
            p.setBrush(pal.teal);
            text = pal.text;
            break;
    }
    p.drawEllipse(c, radius - 0.5, radius - 0.5);
    centredText(p, r.adjusted(0, 0, 1, 1), item.label, env.style.decorFont(11, QFont::Bold), text);
}

void paintMouseItem(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    // Inset by three pixels so the outline's pen and side buttons stay inside the clipped item.
    const QRectF r = QRectF(item.rect).adjusted(3, 3, -3, -3);
    switch (env.look) {
        case Look::Normal:
            paintMouse(p, r, pal.teal, pal.control, 1.5);
            break;
        case Look::Over:
            paintMouse(p, r, pal.glow, pal.hoverTop.darker(160), 2);
            break;
        case Look::Down:
            paintMouse(p, r, pal.cyan, pal.pressTop, 2);
            break;
    }
}

void paintStep(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    if (env.look == Look::Down) {
        // The pressed gradient runs from accent to teal, brighter than the usual teal to dark teal
        // press.
        box(p, r, 3, vertical(r, pal.accent, pal.teal), pal.cyan);
    } else {
        plainControl(p, r, 3, env);
    }
}

// A horizontal bar with nine tick marks; Down shows it filled.
void paintBar(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    switch (env.look) {
        case Look::Normal:
            box(p, r, 3, vertical(r, QColor(0x04, 0x07, 0x0a), pal.controlBottom), pal.controlEdge);
            break;
        case Look::Over:
            box(p, r, 3, vertical(r, QColor(0x04, 0x07, 0x0a), pal.hoverTop), pal.glow);
            innerGlow(p, r, 3, pal.glow);
            break;
        case Look::Down: {
            // Filled: the menus' blue-to-cyan, running along the bar.
            box(p, r, 3, horizontal(r, pal.blue, pal.cyan), pal.cyan);
            // A translucent white band over the upper half of the filled bar, inset two pixels,
            // acts as a gloss.
            p.fillRect(QRectF(r.left() + 2, r.top() + 2, r.width() - 4, r.height() / 2 - 2),
                       QColor(255, 255, 255, 40));
            break;
        }
    }
    // Ticks every tenth of the bar.
    p.setPen(QPen(env.look == Look::Down ? QColor(0, 0, 0, 70) : alpha(pal.textDim, 0.35), 1));
    for (int i = 1; i < 10; ++i) {
        // Flooring then adding half a pixel puts each one-pixel tick on a pixel centre, e.g. left
        // 10 and width 105 gives x 20.5 for the first tick.
        const qreal x = std::floor(r.left() + r.width() * i / 10) + 0.5;
        // Ticks are three pixels tall, ending two pixels above the bottom.
        p.drawLine(QPointF(x, r.bottom() - 5), QPointF(x, r.bottom() - 2));
    }
}

void paintReadout(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    // Only the edge changes with the look; the near-black fill is the same in all three.
    const QColor edge =
        env.look == Look::Normal ? pal.wellEdge : (env.look == Look::Over ? pal.glow : pal.accent);
    box(p, r, 3, vertical(r, QColor(0x01, 0x03, 0x05), QColor(0x06, 0x0b, 0x10)), edge);
    // A dark line just inside the top edge makes the readout look recessed.
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.drawLine(QPointF(r.left() + 3, r.top() + 1.5), QPointF(r.right() - 3, r.top() + 1.5));
}

void paintRecord(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    if (env.look == Look::Down) {
        // Pressed uses the record colour heavily darkened, from 420% darker at the top to 250% at
        // the bottom, with the full colour as edge.
        box(p, r, 4, vertical(r, pal.record.darker(420), pal.record.darker(250)), pal.record);
    } else {
        plainControl(p, r, 4, env);
    }
    // The dot centre is 16 pixels from the left; the halo and dot share it.
    const QPointF c(r.left() + 16, r.center().y() + 0.5);
    if (env.look != Look::Normal) {
        // Hover and press add a ten-pixel halo fading from 60% record colour to nothing before the
        // dot is drawn on top.
        QRadialGradient halo(c, 10);
        halo.setColorAt(0, alpha(pal.record, 0.6));
        halo.setColorAt(1, alpha(pal.record, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(c, 10, 10);
    }
    p.setPen(Qt::NoPen);
    // At rest the dot is a darker record colour; otherwise it is the full colour.
    p.setBrush(env.look == Look::Normal ? pal.record.darker(130) : pal.record);
    p.drawEllipse(c, 5, 5);
}

// A lit mouse preview: the glow colour comes from env.led, falling back to the second palette
// level colour when it is invalid, and is the same in every look.
void paintLed(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    const QColor led = env.led.isValid() ? env.led : pal.level[1];
    box(p, r, 6, QColor(0x04, 0x06, 0x09), pal.panelEdge);
    const QPointF c = r.center();
    // The halo radius is 55% of the longer side, so it reaches the corners of a roughly square
    // rectangle.
    QRadialGradient halo(c, std::max(r.width(), r.height()) * 0.55);
    halo.setColorAt(0, alpha(led, 0.75));
    halo.setColorAt(0.55, alpha(led, 0.30));
    halo.setColorAt(1, alpha(led, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);

    // The mouse takes 46% of the width and 74% of the height, centred in the rectangle.
    const qreal mw = r.width() * 0.46;
    const qreal mh = r.height() * 0.74;
    const QRectF mouse(c.x() - mw / 2, c.y() - mh / 2, mw, mh);
    // The glow of the light strips around the body.
    for (int i = 4; i >= 1; --i) {
        p.setPen(QPen(alpha(led, 0.16 * (5 - i)), i * 3.0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(mousePath(mouse));
    }
    // The body is drawn last over the glow strokes, covering their inner half with its dark fill.
    paintMouse(p, mouse, led.lighter(130), QColor(0x0d, 0x12, 0x18), 2.5);
    // The lit logo on the palm.
    const QPointF logo(c.x(), mouse.top() + mh * 0.72);
    QRadialGradient g(logo, mw * 0.16);
    g.setColorAt(0, led.lighter(170));
    g.setColorAt(0.6, led);
    g.setColorAt(1, alpha(led, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(logo, mw * 0.16, mw * 0.16);
}

void paintMessage(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    // Messages draw the same translucent panel in every look.
    box(p, item.rect, 4, alpha(pal.panel, 0.8), alpha(pal.panelEdge, 0.8));
}

void paintAlert(QPainter& p, const Item& item, const PaintEnv& env) {
    const Palette& pal = env.style.palette;
    const QRectF r = item.rect;
    switch (env.look) {
        case Look::Normal:
            box(p, r, 4, vertical(r, pal.alertFill.lighter(130), pal.alertFill),
                alpha(pal.alert, 0.45));
            break;
        case Look::Over:
            box(p, r, 4, vertical(r, pal.alertHover.lighter(140), pal.alertHover), pal.alert);
            innerGlow(p, r, 4, pal.alert);
            break;
        case Look::Down:
            // Pressed reverses the hover gradient so the lighter colour is at the bottom.
            box(p, r, 4, vertical(r, pal.alertHover, pal.alertHover.lighter(130)), pal.alert);
            break;
    }
}

// Name to routine lookup used by findKind; several names share a routine, e.g. spin reuses
// paintButton and text and spare draw nothing. The entries marked true are selector, scale and
// marker, the three routines that draw item.label.
constexpr KindInfo KINDS[] = {
    {"button", paintButton, false},     {"primary", paintPrimary, false},
    {"tab", paintTab, false},           {"pagetab", paintPageTab, false},
    {"lang", paintLang, false},         {"link", paintLink, false},
    {"minimise", paintMinimise, false}, {"close", paintClose, false},
    {"heading", paintHeading, false},   {"caption", paintCaption, false},
    {"label", paintLabel, false},       {"text", paintNothing, false},
    {"row", paintRow, false},           {"option", paintOption, false},
    {"switch", paintSwitch, false},     {"check", paintCheck, false},
    {"selector", paintSelector, true},  {"cell", paintCell, false},
    {"scale", paintScale, true},        {"marker", paintMarker, true},
    {"mouse", paintMouseItem, false},   {"step", paintStep, false},
    {"bar", paintBar, false},           {"spin", paintButton, false},
    {"readout", paintReadout, false},   {"record", paintRecord, false},
    {"led", paintLed, false},           {"alert", paintAlert, false},
    {"message", paintMessage, false},   {"spare", paintNothing, false},
};

}  // namespace

// A linear, case-sensitive scan of KINDS; unknown names give nullptr. The returned pointer points
// into the static table, so it stays valid for the whole run.
const KindInfo* findKind(const QString& name) {
    for (const auto& k : KINDS) {
        if (name == QLatin1String(k.name)) return &k;
    }
    return nullptr;
}

void paintItem(QPainter& p, const Item& item, const PaintEnv& env) {
    // Items that are not present, have an empty rectangle or name an unknown kind are skipped
    // without touching the painter.
    if (!item.present || item.rect.isEmpty()) return;
    const KindInfo* kind = findKind(item.kind);
    if (kind == nullptr) return;
    // The routines change pen, brush, font and sometimes the clip without resetting them; save and
    // restore keep those changes from reaching the next item.
    p.save();
    // Each item stays inside its own rectangle: a glow must never reach a neighbour, whose
    // rectangle the program copies on its own.
    p.setClipRect(item.rect);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    kind->paint(p, item, env);
    p.restore();
}

// Draws a framed well: a rounded frame three pixels outside rect, then rect filled with the well
// colour, so only a three-pixel border of the frame shows. It paints outside rect, so the caller
// must leave that margin.
void paintWell(QPainter& p, const QRect& rect, const Style& style) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect).adjusted(-3, -3, 3, 3);
    box(p, outer, 4, style.palette.controlBottom, style.palette.wellEdge);
    p.fillRect(rect, style.palette.well);
    p.restore();
}

// A closed mouse outline in r, traced clockwise from the top centre in six cubic curves. The
// control points mirror across the centre line, x fractions 0.94 and 0.06 and so on, so the shape
// is symmetric; it is widest near 76% of the height.
QPainterPath mousePath(const QRectF& r) {
    const qreal x = r.left();
    const qreal y = r.top();
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal cx = x + w / 2;
    QPainterPath path;
    path.moveTo(cx, y);
    path.cubicTo(x + w * 0.80, y, x + w * 0.93, y + h * 0.10, x + w * 0.94, y + h * 0.30);
    path.cubicTo(x + w * 0.95, y + h * 0.48, x + w * 1.00, y + h * 0.60, x + w * 0.99,
                 y + h * 0.76);
    path.cubicTo(x + w * 0.97, y + h * 0.95, x + w * 0.74, y + h, cx, y + h);
    path.cubicTo(x + w * 0.26, y + h, x + w * 0.03, y + h * 0.95, x + w * 0.01, y + h * 0.76);
    path.cubicTo(x, y + h * 0.60, x + w * 0.05, y + h * 0.48, x + w * 0.06, y + h * 0.30);
    path.cubicTo(x + w * 0.07, y + h * 0.10, x + w * 0.20, y, cx, y);
    path.closeSubpath();
    return path;
}

// Draws the outline from mousePath with a gradient body and the button details in the line colour;
// saved and restored because it antialiases and clips to the body.
void paintMouse(QPainter& p, const QRectF& r, const QColor& line, const QColor& fill,
                qreal lineWidth) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal x = r.left();
    const qreal y = r.top();
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal cx = x + w / 2;
    const QPainterPath body = mousePath(r);
    p.setPen(QPen(line, lineWidth));
    p.setBrush(vertical(r, fill.lighter(130), fill.darker(130)));
    p.drawPath(body);
    // Clipping to the body keeps the details inside the outline; the side buttons start two
    // percent left of r, so only their inner part shows.
    p.setClipPath(body);
    // Split of the two main buttons and their lower edge.
    QPen thin(line, std::max(1.0, lineWidth * 0.7));
    p.setPen(thin);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(cx, y), QPointF(cx, y + h * 0.09));
    QPainterPath lower;
    lower.moveTo(x, y + h * 0.40);
    // The curve dips towards the middle: with ends at 40% of the height and the control point at
    // 48%, its midpoint is at 44%.
    lower.quadTo(cx, y + h * 0.48, x + w, y + h * 0.40);
    p.drawPath(lower);
    // Wheel, the two DPI buttons behind it, and the side buttons.
    p.setBrush(alpha(line, 0.35));
    // The wheel is filled at 35% opacity; the shapes after it are outlines only.
    p.drawRoundedRect(QRectF(cx - w * 0.07, y + h * 0.10, w * 0.14, h * 0.17), w * 0.05, w * 0.05);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(cx - w * 0.06, y + h * 0.30, w * 0.12, h * 0.05), 2, 2);
    p.drawRoundedRect(QRectF(cx - w * 0.06, y + h * 0.37, w * 0.12, h * 0.05), 2, 2);
    p.drawRoundedRect(QRectF(x - w * 0.02, y + h * 0.46, w * 0.10, h * 0.10), 2, 2);
    p.drawRoundedRect(QRectF(x - w * 0.02, y + h * 0.58, w * 0.10, h * 0.10), 2, 2);
    p.restore();
}

}  // namespace kor::skingen
