#pragma once
// What every emblem drawing shares: the 100-unit canvas, the colour roles of a tone, the two kinds
// of paint, the painting operations and three reusable primitives.
//
// The canvas runs from (0, 0) at the top left to (100, 100), x to the right and y downwards, the
// same way as QPainter: a drawing receives a painter already mapped to canvas units and never flips
// it. Arc angles grow from +x towards +y (clockwise on screen); `KestFlatDraw::arc` turns them
// into Qt's counter-clockwise angles.
//
// A cut-out paint erases (CompositionMode_DestinationOut): it only means "remove what the emblem
// painted" when the painter draws into a layer image of its own, which is what the renderer does.
//
// Threading: plain values and free functions; safe from any thread on a painter that thread owns.
// Every painting operation saves and restores the painter, so a drawing leaves it as it found it.
#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <initializer_list>
#include <span>

class QPainter;

// How a shape is painted: with a colour, or by erasing what lies beneath with a strength 0…1.
struct KestFlatPaint {
    enum class Kind : quint8 { color, cutout };

    KestFlatPaint() = default;
    KestFlatPaint(const QColor& c) : paintColor(c) {}  // NOLINT: a colour is a paint
    static KestFlatPaint color(const QColor& c) { return KestFlatPaint(c); }
    static KestFlatPaint cutout(qreal strength) {
        KestFlatPaint paint;
        paint.kind = Kind::cutout;
        paint.strength = strength;
        return paint;
    }

    bool isCutout() const { return kind == Kind::cutout; }

    Kind kind = Kind::color;
    QColor paintColor;
    qreal strength = 0;
};

// A drawing's colours. P is the primary colour, A the accent colour.
struct KestEmblemTone {
    QColor primaryColor;
    QColor accentColor;
    bool isWhiteGlass = false;  // light details erase the shapes beneath instead of being painted

    // White at 0.98 and white at 0.72: the tone the renderer draws every emblem with.
    static const KestEmblemTone& whiteGlass();
    // The given colours on a light ground.
    static KestEmblemTone flatLight(const QColor& primary, const QColor& accent);

    // The light detail colour of the flat tone, #EEF1F7.
    static QColor cutoutColor() { return QColor::fromRgb(238, 241, 247); }

    QColor primary() const { return primaryColor; }
    QColor accent() const { return accentColor; }
    KestFlatPaint cutout(qreal alpha) const;  // flat: #EEF1F7 at alpha; glass: erase min(max(1.15 a, 0.55), 1)
    KestFlatPaint onPrimaryAccent() const;    // flat: A; glass: an erase of exactly 0.86
    QColor mid() const { return primaryAlpha(0.46); }
    QColor soft() const { return primaryAlpha(isWhiteGlass ? 0.16 : 0.11); }
    QColor stroke() const { return primaryAlpha(isWhiteGlass ? 0.42 : 0.28); }
    QColor primaryAlpha(qreal alpha) const { return withAlpha(primaryColor, alpha); }
    QColor accentAlpha(qreal alpha) const { return withAlpha(accentColor, alpha); }

    // A copy of the colour with its alpha replaced; the colour itself when it is invalid.
    static QColor withAlpha(const QColor& color, qreal alpha);
};

namespace KestFlatDraw {

// Painting operations. Fills use the non-zero winding rule; strokes have round caps and joins.
void fill(const QPainterPath& path, const KestFlatPaint& paint, QPainter& painter);
void fillEllipse(const QRectF& rect, const KestFlatPaint& paint, QPainter& painter);
void stroke(const QPainterPath& path, const QColor& color, qreal width, QPainter& painter);
void eraseStroke(const QPainterPath& path, qreal alpha, qreal width, QPainter& painter);
// A stroke with a paint: `stroke` for a colour, `eraseStroke` at the paint's strength for a cut-out.
void strokePaint(const QPainterPath& path, const KestFlatPaint& paint, qreal width, QPainter& painter);
// A cut-out of strength 1 in the shape, on white glass only: the gap around a front shape.
void halo(const QPainterPath& path, const KestEmblemTone& tone, QPainter& painter);

// Shapes that pick their colour by the tone's flag rather than by a role: P on white glass and
// A on a flat tone; P at 0.46 on white glass and A on a flat tone.
QColor primaryOnGlass(const KestEmblemTone& tone);
QColor midOnGlass(const KestEmblemTone& tone);
// A round accent badge, with its gap on white glass; the glyph on it is the caller's.
void badge(QPainter& painter, const KestEmblemTone& tone, QPointF centre, qreal diameter, qreal haloDiameter);
// The tick on a badge, erased (cut-out 1) around the badge's centre.
void tick(QPainter& painter, const KestEmblemTone& tone, QPointF centre, qreal width);

// Path builders in canvas units.
QPainterPath roundedRect(qreal x, qreal y, qreal w, qreal h, qreal r);
QRectF circle(qreal x, qreal y, qreal d);  // the square an ellipse is inscribed in
QRectF disc(QPointF centre, qreal d);      // the same, by centre and diameter
QPainterPath ellipse(const QRectF& rect);
QPainterPath polygon(std::initializer_list<QPointF> points);                     // closed
QPainterPath polyline(std::initializer_list<QPointF> points);                    // open
QPainterPath polygonFrom(std::span<const QPointF> points, QPointF offset = {});  // closed, each point moved by offset
QPainterPath segment(QPointF from, QPointF to);
// From `startDegrees` in the direction of increasing angle to `endDegrees`, angles growing from +x
// towards +y (clockwise on the y-down canvas).
QPainterPath arc(QPointF centre, qreal radius, qreal startDegrees, qreal endDegrees);
QPointF onCircle(QPointF centre, qreal radius, qreal degrees);

// Primitives.
void displayFrame(QPainter& painter, const KestEmblemTone& tone);  // a monitor
void foldedSheet(QPainter& painter, const KestEmblemTone& tone);   // a page with a folded corner
void splitShield(QPainter& painter, const KestEmblemTone& tone);   // a shield in two halves

}  // namespace KestFlatDraw
