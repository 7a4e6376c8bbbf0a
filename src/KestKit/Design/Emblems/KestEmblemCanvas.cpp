/*
 * Turns canvas shapes and tone colours into QPainter calls for the emblem drawings. A drawing
 * builds a path, picks a paint from the tone, and hands both to a fill or stroke, which puts a
 * colour or an erase into the painter between a save and a restore. Paint order carries meaning: a
 * cut-out removes what is already there, so shapes go on from back to front and a gap comes before
 * the shape it surrounds. The three composed primitives at the end are built from the same
 * operations.
 */
#include "KestKit/Design/Emblems/KestEmblemCanvas.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

const KestEmblemTone& KestEmblemTone::whiteGlass() {
    // Built once, on the first call, and kept for the life of the process, so callers may hold the
    // reference.
    static const KestEmblemTone tone{QColor::fromRgbF(1, 1, 1, 0.98f), QColor::fromRgbF(1, 1, 1, 0.72f), true};
    return tone;
}

KestEmblemTone KestEmblemTone::flatLight(const QColor& primary, const QColor& accent) {
    return KestEmblemTone{primary, accent, false};
}

QColor KestEmblemTone::withAlpha(const QColor& color, qreal alpha) {
    if (!color.isValid()) return color;
    QColor copy = color;
    // The alpha replaces the old one and is not multiplied with it: the white-glass primary at
    // 0.98 asked for 0.46 comes back at 0.46.
    copy.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return copy;
}

KestFlatPaint KestEmblemTone::cutout(qreal alpha) const {
    // On glass 0.4 becomes 0.46 and is raised to 0.55, 0.8 becomes 0.92, and 0.9 becomes 1.035 and
    // is cut to 1.
    if (isWhiteGlass) return KestFlatPaint::cutout(std::min(std::max(alpha * 1.15, 0.55), 1.0));
    return KestFlatPaint::color(withAlpha(cutoutColor(), alpha));
}

KestFlatPaint KestEmblemTone::onPrimaryAccent() const {
    // The strength goes in directly. Passing 0.86 through the tone's own cutout would scale it to
    // 0.989.
    return isWhiteGlass ? KestFlatPaint::cutout(0.86) : KestFlatPaint::color(accentColor);
}

namespace KestFlatDraw {

namespace {

// Erasing paints black at the strength with destination-out: what remains is alpha × (1 − strength).
void applyPaint(QPainter& painter, const KestFlatPaint& paint) {
    if (paint.isCutout()) {
        // The mode is still set on return, so callers wrap this in save and restore; otherwise
        // later colour fills would erase as well.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // Destination-out reads only the alpha of the source, so the black has no effect on the
        // result.
        painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(paint.strength, 0.0, 1.0))));
    } else {
        painter.setBrush(paint.paintColor);
    }
    // With a pen left on, drawing the shape would also outline it and make it larger than its
    // path.
    painter.setPen(Qt::NoPen);
}

void strokeWith(const QPainterPath& path, const QColor& color, qreal width, QPainter& painter, bool erase) {
    painter.save();
    if (erase) painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath also fills with the current brush and treats open paths as closed, so a brush left
    // set would fill a tick or an arc.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

}  // namespace

void fill(const QPainterPath& path, const KestFlatPaint& paint, QPainter& painter) {
    painter.save();
    applyPaint(painter, paint);
    // The path is copied because its own rule may be odd-even, Qt's default, under which
    // overlapping parts wound the same way would leave a hole.
    QPainterPath winding = path;
    winding.setFillRule(Qt::WindingFill);
    painter.drawPath(winding);
    painter.restore();
}

void fillEllipse(const QRectF& rect, const KestFlatPaint& paint, QPainter& painter) {
    painter.save();
    applyPaint(painter, paint);
    painter.drawEllipse(rect);
    painter.restore();
}

void stroke(const QPainterPath& path, const QColor& color, qreal width, QPainter& painter) {
    strokeWith(path, color, width, painter, false);
}

void eraseStroke(const QPainterPath& path, qreal alpha, qreal width, QPainter& painter) {
    strokeWith(path, QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(alpha, 0.0, 1.0))), width, painter, true);
}

void strokePaint(const QPainterPath& path, const KestFlatPaint& paint, qreal width, QPainter& painter) {
    if (paint.isCutout())
        eraseStroke(path, paint.strength, width, painter);
    else
        stroke(path, paint.paintColor, width, painter);
}

void halo(const QPainterPath& path, const KestEmblemTone& tone, QPainter& painter) {
    // Must run before the front shape is painted, since it erases whatever is already inside the
    // path.
    if (tone.isWhiteGlass) fill(path, KestFlatPaint::cutout(1), painter);
}

QColor primaryOnGlass(const KestEmblemTone& tone) {
    return tone.isWhiteGlass ? tone.primary() : tone.accent();
}

QColor midOnGlass(const KestEmblemTone& tone) {
    return tone.isWhiteGlass ? tone.mid() : tone.accent();
}

void badge(QPainter& painter, const KestEmblemTone& tone, QPointF centre, qreal diameter, qreal haloDiameter) {
    // The erase comes first and the disc goes into the hole. A diameter of 20 with a halo of 26
    // leaves a clear ring 3 units wide.
    halo(ellipse(disc(centre, haloDiameter)), tone, painter);
    fillEllipse(disc(centre, diameter), tone.accent(), painter);
}

void tick(QPainter& painter, const KestEmblemTone& tone, QPointF centre, qreal width) {
    const QPointF c = centre;
    // On glass cutout(1) scales to 1.15 and is cut back to 1, a full erase; on a flat tone the
    // tick is painted in the light detail colour.
    strokePaint(polyline({c + QPointF(-5.5, 0), c + QPointF(-1.5, 4), c + QPointF(5.5, -3.5)}), tone.cutout(1), width,
                painter);
}

QPainterPath roundedRect(qreal x, qreal y, qreal w, qreal h, qreal r) {
    QPainterPath path;
    // Like the drawing model the emblems were designed in, a radius larger than half a side is
    // limited to it, so a radius of half the height makes a capsule.
    const qreal limited = std::min({r, w / 2, h / 2});
    // A bar of 24 by 4.6 with radius 2.3 sits exactly at the limit and gets fully round ends.
    path.addRoundedRect(QRectF(x, y, w, h), limited, limited);
    return path;
}

QRectF circle(qreal x, qreal y, qreal d) {
    return QRectF(x, y, d, d);
}

QRectF disc(QPointF centre, qreal d) {
    return QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d);
}

QPainterPath ellipse(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path = polyline(points);
    // Closing gives the last corner a join when the path is stroked, where an open path would show
    // two caps.
    path.closeSubpath();
    return path;
}

QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        // Without the initial move, Qt would start the line at (0, 0). An empty list gives an
        // empty path.
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

QPainterPath polygonFrom(std::span<const QPointF> points, QPointF offset) {
    QPainterPath path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            path.moveTo(points[i] + offset);
        else
            path.lineTo(points[i] + offset);
    }
    path.closeSubpath();
    return path;
}

QPainterPath segment(QPointF from, QPointF to) {
    return polyline({from, to});
}

QPainterPath arc(QPointF centre, qreal radius, qreal startDegrees, qreal endDegrees) {
    // Qt counts angles counter-clockwise on screen, the canvas clockwise: both are negated.
    qreal sweep = std::fmod(endDegrees - startDegrees, 360.0);
    // fmod keeps the sign of the difference: from 300 to 30 degrees gives -270, which becomes a
    // sweep of 90 through +x.
    if (sweep < 0) sweep += 360.0;
    // From 0 to 360 also leaves a remainder of 0 but means a full turn; only equal angles give an
    // empty sweep.
    if (sweep == 0 && endDegrees != startDegrees) sweep = 360.0;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // Moving to the start of the arc first keeps arcTo from joining it to the origin with a line.
    path.arcMoveTo(box, -startDegrees);
    path.arcTo(box, -startDegrees, -sweep);
    return path;
}

QPointF onCircle(QPointF centre, qreal radius, qreal degrees) {
    const qreal radians = degrees * std::numbers::pi / 180.0;
    // The sine is added because y grows downwards: 90 degrees at radius 10 around (50, 50) gives
    // (50, 60), the same sense as in arc.
    return {centre.x() + radius * std::cos(radians), centre.y() + radius * std::sin(radians)};
}

void displayFrame(QPainter& painter, const KestEmblemTone& tone) {
    const QPainterPath screen = roundedRect(21, 25, 58, 39, 8.5);
    fill(screen, tone.soft(), painter);
    // The outline is centred on the edge, so its 3 units reach 1.5 beyond the screen, from 19.5 to
    // 80.5 across.
    stroke(screen, tone.primary(), 3, painter);
    fill(roundedRect(38, 70, 24, 4.6, 2.3), tone.primaryAlpha(0.82), painter);
}

void foldedSheet(QPainter& painter, const KestEmblemTone& tone) {
    QPainterPath page;
    page.moveTo(33, 22);
    // The top edge stops at 56 and the next line runs 17 across and 17 down, which cuts the corner
    // at 45 degrees. The other three corners are curves of 6 units.
    page.lineTo(56, 22);
    page.lineTo(73, 39);
    page.lineTo(73, 72);
    page.cubicTo(73, 75.3, 70.3, 78, 67, 78);
    page.lineTo(33, 78);
    page.cubicTo(29.7, 78, 27, 75.3, 27, 72);
    page.lineTo(27, 28);
    page.cubicTo(27, 24.7, 29.7, 22, 33, 22);
    page.closeSubpath();
    fill(page, tone.primary(), painter);

    // The flap shares the page's diagonal edge and lies wholly inside the page, so on glass there
    // is paint beneath it to erase.
    QPainterPath fold;
    fold.moveTo(56, 22);
    fold.lineTo(56, 34);
    fold.cubicTo(56, 36.8, 58.2, 39, 61, 39);
    fold.lineTo(73, 39);
    fold.closeSubpath();
    // A strength of 0.55 leaves 45 % of the page beneath, so its 0.98 alpha drops to about 0.44.
    fill(fold, tone.isWhiteGlass ? KestFlatPaint::cutout(0.55) : KestFlatPaint(tone.accent()), painter);
}

void splitShield(QPainter& painter, const KestEmblemTone& tone) {
    // The halves mirror each other about x = 50, 48.7 against 51.3, which leaves a gap of 2.6
    // units; move a point in one and its partner must follow.
    QPainterPath left;
    left.moveTo(48.7, 23);
    left.lineTo(27, 31.4);
    left.cubicTo(27, 49.4, 33.8, 65.4, 48.7, 76);
    left.closeSubpath();
    fill(left, tone.primary(), painter);

    QPainterPath right;
    right.moveTo(51.3, 23);
    right.lineTo(73, 31.4);
    right.cubicTo(73, 49.4, 66.2, 65.4, 51.3, 76);
    right.closeSubpath();
    fill(right, tone.mid(), painter);
}

}  // namespace KestFlatDraw
