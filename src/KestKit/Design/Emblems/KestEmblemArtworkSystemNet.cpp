/*
 * Draws flat emblems with a QPainter, one routine per roster member, on a canvas whose centre is
 * (50, 50). `draw` picks the routine, which paints back to front with path helpers and colours
 * taken from the tone, and reports whether the member was one of its own. Order matters inside
 * each routine: a cut-out acts on what is already painted, so anything meant to show inside a hole
 * has to come after it. Coordinates are literal and many are tied to each other, so moving one
 * shape usually means moving its partners. No state is kept between calls.
 */
#include "KestKit/Design/Emblems/KestEmblemArtworkSystemNet.h"

#include <QPainter>
#include <array>
#include <cmath>
#include <utility>

using namespace KestFlatDraw;

namespace KestEmblemArtworkSystemNet {

namespace {

// An erase of exactly `strength` on glass (not the tone's cut-out rule), the accent on a flat tone.
KestFlatPaint eraseOnGlass(const KestEmblemTone& t, qreal strength) {
    // The strength counts only on glass. On a flat tone it is dropped and the result is the plain
    // accent, so callers get a coloured mark where glass gets a partial erase.
    return t.isWhiteGlass ? KestFlatPaint::cutout(strength) : KestFlatPaint(t.accent());
}

// `halfDiagonal` runs from the centre to a corner, so a value of 11 gives a shape 22 units across.
// The corners go top, right, bottom, left.
QPainterPath diamond(QPointF centre, qreal halfDiagonal) {
    const qreal c = centre.x(), m = centre.y(), h = halfDiagonal;
    return polygon({{c, m - h}, {c + h, m}, {c, m + h}, {c - h, m}});
}

// The shield-like outline four members start from.
QPainterPath crest() {
    // The outline mirrors about x = 50, from 27 to 73, and its point is at y = 76.5. Its users
    // place rings, joints and hands by these numbers, so a change here has to be checked in each
    // of them.
    QPainterPath path;
    path.moveTo(50, 22.5);
    path.lineTo(73, 31.2);
    path.cubicTo(73, 49.6, 65.8, 65.8, 50, 76.5);
    path.cubicTo(34.2, 65.8, 27, 49.6, 27, 31.2);
    path.closeSubpath();
    return path;
}

// An arrow: shaft from `from` to `to` and an open head at `to`, `head` units long.
void arrow(QPainter& p, QPointF from, QPointF to, qreal head, const QColor& color, qreal width) {
    // `from` and `to` must differ, because the direction is divided by the length between them.
    stroke(segment(from, to), color, width, p);
    const QPointF d = to - from;
    const qreal length = std::hypot(d.x(), d.y());
    const QPointF unit = d / length, normal(-unit.y(), unit.x());
    // Each barb end lies `head` units back along the shaft and `head` units to the side, which
    // makes the barbs slant at 45 degrees. From (32, 39.5) to (67, 39.5) with a head of 5.5, the
    // unit vector is (1, 0) and the barb ends are (61.5, 45) and (61.5, 34).
    stroke(polyline({to - head * unit + head * normal, to, to - head * unit - head * normal}), color, width, p);
}

void drawKestPurge(QPainter& p, const KestEmblemTone& t) {
    // Angles are degrees with 0 to the right and -90 at the top, growing clockwise on screen. This
    // arc ends at 280, which is the same as -80, so the accent arc from -50 to 20 leaves gaps of
    // 30 and 25 degrees between the two.
    stroke(arc({50, 50}, 24, 45, 280), t.primary(), 5.5, p);
    stroke(arc({50, 50}, 24, -50, 20), t.accent(), 5.5, p);
    fill(diamond({50, 50}, 11), t.primary(), p);
    fill(diamond({50, 50}, 4.8), t.cutout(1), p);
}

void drawKestMemory(QPainter& p, const KestEmblemTone& t) {
    for (int i = 0; i < 3; ++i) {
        // Gives 38, 50 and 62, so one pass sets a pin at the same offset on all four sides.
        const qreal at = 38 + 12 * i;
        stroke(segment({at, 22}, {at, 30}), t.mid(), 3.8, p);
        stroke(segment({at, 70}, {at, 78}), t.mid(), 3.8, p);
        stroke(segment({22, at}, {30, at}), t.mid(), 3.8, p);
        stroke(segment({70, at}, {78, at}), t.mid(), 3.8, p);
    }
    // Spans 30 to 70 on both axes, exactly where the inner ends of the pins stop. Resizing it
    // means moving the pins too.
    fill(roundedRect(30, 30, 40, 40, 8), t.primary(), p);
    fill(roundedRect(40.5, 40.5, 19, 19, 4.5), t.onPrimaryAccent(), p);
}

void drawKestSensors(QPainter& p, const KestEmblemTone& t) {
    const QRectF face = disc({50, 50}, 50);
    fillEllipse(face, t.soft(), p);
    stroke(ellipse(face), t.primary(), 4.2, p);
    stroke(polyline({{27, 52}, {37, 52}, {43, 36}, {51, 63}, {57, 45}, {62, 52}, {73, 52}}), t.primary(), 4, p);
    // Sits on the third vertex of the trace, so both points have to move together. It is painted
    // after the line to cover the peak.
    fillEllipse(disc({43, 36}, 6.4), t.accent(), p);
}

void drawKestReaper(QPainter& p, const KestEmblemTone& t) {
    fill(polygon({{39, 23}, {61, 23}, {77, 39}, {77, 61}, {61, 77}, {39, 77}, {23, 61}, {23, 39}}), t.primary(), p);
    strokePaint(segment({40, 40}, {60, 60}), t.cutout(1), 5.8, p);
    strokePaint(segment({60, 40}, {40, 60}), t.cutout(1), 5.8, p);
}

void drawKestBattery(QPainter& p, const KestEmblemTone& t) {
    const QPainterPath body = roundedRect(21, 33, 52, 34, 8);
    fill(body, t.soft(), p);
    stroke(body, t.primary(), 3.8, p);
    // The body ends at x = 73 and its 3.8 pen adds 1.9, so the outline reaches 74.9 and joins this
    // piece, which starts at 74.5.
    fill(roundedRect(74.5, 43, 4.5, 14, 2), t.primary(), p);
    fill(polygon({{51, 37}, {39, 52}, {47.5, 52}, {45, 63}, {57, 47}, {48.5, 47}}), primaryOnGlass(t), p);
}

void drawKestBrightness(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(34, 22, 44, 32, 7), t.mid(), p);
    // The halo outline is 2 units larger on each side than the front plate that follows. It has to
    // come between the two plates: after the back one, which it borders, and before the front one,
    // which it would otherwise touch.
    halo(roundedRect(20, 30, 52, 38, 8.5), t, p);
    fill(roundedRect(22, 32, 48, 34, 7), t.primary(), p);
    // Centred on the front plate: 22 + 48 / 2 = 46 and 32 + 34 / 2 = 49. The accent disc follows,
    // since this cut-out would take it away if it came later.
    fillEllipse(disc({46, 49}, 16.4), t.cutout(1), p);
    fillEllipse(disc({46, 49}, 8.4), t.accent(), p);
    fill(roundedRect(34, 70, 24, 5, 2.5), t.primaryAlpha(0.8), p);
}

void drawKestKeymap(QPainter& p, const KestEmblemTone& t) {
    // The corner radius of 16 is half the width of 32, so the ends are full half circles.
    fill(roundedRect(26, 24, 32, 52, 16), t.primary(), p);
    fill(roundedRect(38.5, 31, 7, 10, 3.5), t.onPrimaryAccent(), p);
    strokePaint(segment({26, 45}, {58, 45}), t.cutout(0.5), 2.2, p);
    stroke(arc({64, 49}, 9, -42, 42), t.accent(), 3.4, p);
    stroke(arc({64, 49}, 15, -42, 42), t.mid(), 3.4, p);
}

void drawPilotSurfer(QPainter& p, const KestEmblemTone& t) {
    // Three bent bars in isometric projection, from one design whose centre (31.95, 33.4) is
    // moved to the canvas centre.
    static constexpr std::array<std::array<QPointF, 8>, 3> bands{{
        {{{31.95, 3.93},
          {46.21, 12.7},
          {46.21, 28.72},
          {60.73, 37.39},
          {49.34, 43.59},
          {34.02, 34.57},
          {34.07, 18.85},
          {20.96, 10.63}}},
        {{{17.69, 12.39},
          {29.83, 19.8},
          {29.83, 34.67},
          {13.65, 44.25},
          {13.71, 59.01},
          {1.81, 51.66},
          {1.86, 38.05},
          {17.69, 28.47}}},
        {{{31.95, 38.1},
          {48.48, 47.98},
          {62.19, 40.27},
          {62.19, 51.66},
          {48.08, 60.07},
          {31.9, 50.8},
          {16.28, 59.62},
          {16.33, 47.27}}},
    }};
    // The shift is (18.05, 16.6), so the first point (31.95, 3.93) lands at (50, 20.53). Only the
    // bars use it; the shapes after them are already in canvas coordinates.
    const QPointF shift(50 - 31.95, 50 - 33.4);
    // Paired with `bands` by index, so the order here decides which bar gets which strength. A
    // further bar needs a further colour.
    const std::array<QColor, 3> paints{
        t.primary(),
        t.primaryAlpha(t.isWhiteGlass ? 0.44 : 0.36),
        t.primaryAlpha(t.isWhiteGlass ? 0.72 : 0.68),
    };
    for (std::size_t i = 0; i < bands.size(); ++i)
        fill(polygonFrom(bands[i], shift), paints[i], p);

    // `circle` takes the top left corner and the diameter, so this hole and the ring after it
    // share the centre (50, 52.2). The hole has radius 10.6 and the ring's outer edge is 8.7 + 0.7
    // = 9.4, which leaves a gap of 1.2 between the bars and the ring.
    fillEllipse(circle(39.4, 41.6, 21.2), t.cutout(1), p);
    stroke(ellipse(circle(41.3, 43.5, 17.4)), t.stroke(), 1.4, p);

    // A four-pointed star about (49.1, 52.9) with arms of 5.8. The control points lie only 1.16
    // from the centre on each axis, which pulls the sides inwards; moving them outwards would
    // fatten the star.
    QPainterPath large;
    large.moveTo(49.1, 47.1);
    large.quadTo(50.26, 51.74, 54.9, 52.9);
    large.quadTo(50.26, 54.06, 49.1, 58.7);
    large.quadTo(47.94, 54.06, 43.3, 52.9);
    large.quadTo(47.94, 51.74, 49.1, 47.1);
    large.closeSubpath();
    fill(large, t.primary(), p);

    // The same construction about (54.1, 48.3) with arms of 2.3. Its tips stay within 7.5 of the
    // ring's centre, inside the ring's inner edge at 8.
    QPainterPath small;
    small.moveTo(54.1, 46);
    small.quadTo(54.606, 47.794, 56.4, 48.3);
    small.quadTo(54.606, 48.806, 54.1, 50.6);
    small.quadTo(53.594, 48.806, 51.8, 48.3);
    small.quadTo(53.594, 47.794, 54.1, 46);
    small.closeSubpath();
    fill(small, t.isWhiteGlass ? t.primaryAlpha(0.75) : t.accent(), p);
}

void drawKestTelepresence(QPainter& p, const KestEmblemTone& t) {
    displayFrame(p, t);
    // The two arrows run in opposite directions on separate rows, and the head's side is worked
    // out from the direction, so swapping the end points is enough to turn one round.
    arrow(p, {32, 39.5}, {67, 39.5}, 5.5, t.primary(), 3.4);
    arrow(p, {68, 50}, {33, 50}, 5.5, t.accent(), 3.4);
}

void drawKestPairing(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(22, 26, 24, 48, 6.5), t.primary(), p);
    fill(roundedRect(30, 31, 8, 3, 1.5), t.cutout(0.75), p);
    stroke(arc({52, 50}, 7.5, -45, 45), t.accent(), 3.6, p);
    // Reaches x = 52 + 13.5 = 65.5, and half the pen takes it to 67.3, just short of the
    // right-hand plate at 68. A larger radius or pen would run into it.
    stroke(arc({52, 50}, 13.5, -45, 45), t.accent(), 3.6, p);
    fill(roundedRect(68, 30, 11, 40, 4), t.mid(), p);
}

void drawKestTransfer(QPainter& p, const KestEmblemTone& t) {
    const QPointF centre(28, 72);
    // The arcs share a centre at the lower left and cover the upper right quarter, from -90 to 0,
    // less 4 degrees at each end.
    stroke(arc(centre, 44, -86, -4), t.mid(), 5, p);
    stroke(arc(centre, 30, -86, -4), t.primary(), 5.2, p);
    stroke(arc(centre, 16.5, -86, -4), t.accent(), 5.2, p);
    fillEllipse(disc(centre, 13), t.primary(), p);
}

void drawKestPackets(QPainter& p, const KestEmblemTone& t) {
    const QPointF node(50, 40);
    // Both ranges are 42 degrees either side of an axis: 0 for the right-hand waves, and 180 for
    // the left-hand ones, giving 138 to 222.
    for (const auto& [from, to] : {std::pair{-42.0, 42.0}, std::pair{138.0, 222.0}}) {
        stroke(arc(node, 13, from, to), t.accent(), 3.8, p);
        stroke(arc(node, 22, from, to), t.mid(), 3.8, p);
    }
    fillEllipse(disc(node, 11.6), primaryOnGlass(t), p);
    // Starts just below the node, whose lower edge is at 40 + 11.6 / 2 = 45.8.
    stroke(segment({50, 46}, {50, 75}), t.primary(), 5, p);
    stroke(segment({37, 75}, {63, 75}), t.primary(), 5, p);
}

void drawKestResolver(QPainter& p, const KestEmblemTone& t) {
    splitShield(p, t);
    // The link and the three discs are all cut out at full strength, so they merge into one
    // opening where they overlap. The accent goes in last and leaves a rim of (14.8 - 9.6) / 2 =
    // 2.6 around itself.
    strokePaint(segment({38, 49}, {62, 49}), t.cutout(1), 3.4, p);
    fillEllipse(disc({38, 49}, 9), t.cutout(1), p);
    fillEllipse(disc({62, 49}, 9), t.cutout(1), p);
    fillEllipse(disc({50, 49}, 14.8), t.cutout(1), p);
    fillEllipse(disc({50, 49}, 9.6), t.accent(), p);
}

void drawKestInterceptor(QPainter& p, const KestEmblemTone& t) {
    // The second argument of `disc` is a diameter: 45 about x = 47 gives 24.5 to 69.5, which are
    // the ends of the horizontal line. The upright ellipse uses the same top and height, so all
    // three change together.
    const QRectF globe = disc({47, 48}, 45);
    fillEllipse(globe, t.soft(), p);
    stroke(ellipse(globe), t.primary(), 3.8, p);
    stroke(segment({24.5, 48}, {69.5, 48}), t.primary(), 2.8, p);
    stroke(ellipse(QRectF(36, 25.5, 22, 45)), t.primary(), 2.8, p);
    // Clears the globe's lines around the diamond, 2 units beyond it at each corner, so it has to
    // follow the globe and precede the diamond.
    halo(diamond({66, 65}, 13.5), t, p);
    fill(diamond({66, 65}, 11.5), t.accent(), p);
    fillEllipse(disc({66, 65}, 5), t.cutout(1), p);
}

void drawKestOnion(QPainter& p, const KestEmblemTone& t) {
    fill(crest(), t.primary(), p);
    strokePaint(ellipse(disc({50, 48}, 29)), t.cutout(0.7), 3, p);
    strokePaint(ellipse(disc({50, 48}, 17)), t.cutout(0.9), 3, p);
    fillEllipse(disc({50, 48}, 6), t.onPrimaryAccent(), p);
}

void drawKestFetcher(QPainter& p, const KestEmblemTone& t) {
    stroke(polyline({{41, 27}, {50, 35}, {59, 27}}), t.accent(), 4.4, p);
    // A head of 9 puts the barb ends at (41, 55) and (59, 55), as wide as the chevron above it.
    arrow(p, {50, 39}, {50, 64}, 9, t.primary(), 5.5);
    fill(roundedRect(26, 70, 48, 6, 3), t.mid(), p);
}

void drawKestSwarm(QPainter& p, const KestEmblemTone& t) {
    const QRectF ring = disc({50, 50}, 52);
    fillEllipse(ring, t.soft(), p);
    stroke(ellipse(ring), t.primary(), 4, p);
    arrow(p, {41, 36}, {41, 63}, 5.5, t.primary(), 4.4);
    arrow(p, {59, 64}, {59, 37}, 5.5, t.accent(), 4.4);
}

void drawKestRequester(QPainter& p, const KestEmblemTone& t) {
    fill(polygon({{22, 46}, {76, 24}, {47, 53}}), t.primary(), p);
    fill(polygon({{47, 53}, {76, 24}, {56, 76}}), t.mid(), p);
    // Runs along the edge the two facets share but stops at (74, 26), 2 units short of the tip on
    // each axis, so that the cut does not blunt the point.
    strokePaint(segment({47, 53}, {74, 26}), t.cutout(1), 2.2, p);
    fill(roundedRect(22, 58, 14, 3.6, 1.8), t.accent(), p);
    fill(roundedRect(26, 65.5, 12, 3.6, 1.8), t.accent(), p);
}

void drawKestConsole(QPainter& p, const KestEmblemTone& t) {
    const QPainterPath window = roundedRect(21, 25, 58, 50, 11);
    fill(window, t.soft(), p);
    stroke(window, t.stroke(), 1.6, p);
    fill(polygon({{31, 39.5}, {35, 36}, {47, 48}, {35, 60}, {31, 56.5}, {39.5, 48}}), t.primary(), p);
    fill(roundedRect(50, 56, 16, 4.5, 2.25), t.accent(), p);
}

void drawKestQuery(QPainter& p, const KestEmblemTone& t) {
    // The rows are 14 high and 18 apart, which leaves gaps of 4, and a radius of 7 rounds their
    // ends completely. The marks inside use absolute positions and do not follow a row that is
    // moved.
    fill(roundedRect(25, 25, 50, 14, 7), t.primary(), p);
    fill(roundedRect(25, 43, 50, 14, 7), t.mid(), p);
    fill(roundedRect(25, 61, 50, 14, 7), t.primary(), p);
    fillEllipse(disc({33, 32}, 5), t.cutout(1), p);
    fillEllipse(disc({33, 50}, 5), t.cutout(1), p);
    fill(roundedRect(30, 66, 18, 4, 2), t.onPrimaryAccent(), p);
}

void drawKestHosting(QPainter& p, const KestEmblemTone& t) {
    stroke(arc({50, 35}, 12, -135, -45), t.accent(), 3.6, p);
    stroke(arc({50, 35}, 19, -135, -45), t.mid(), 3.2, p);
    fill(roundedRect(22, 41, 56, 16.5, 6), t.primary(), p);
    // The mark and the bar beside it are centred 8.25 below the top of their box, at 41 + 8.25 =
    // 49.25. The lower box repeats this at 60 + 8.25 = 68.25.
    fillEllipse(disc({30, 49.25}, 5), t.onPrimaryAccent(), p);
    fill(roundedRect(37, 47.5, 22, 3.5, 1.75), t.cutout(0.75), p);
    fill(roundedRect(22, 60, 56, 16.5, 6), t.mid(), p);
    fillEllipse(disc({30, 68.25}, 5), t.cutout(1), p);
    fill(roundedRect(37, 66.5, 22, 3.5, 1.75), t.cutout(0.65), p);
}

void drawKestSafe(QPainter& p, const KestEmblemTone& t) {
    static constexpr std::array<QPointF, 4> keyholeFoot{{{46.5, 49}, {53.5, 49}, {55, 61}, {45, 61}}};
    splitShield(p, t);
    fillEllipse(disc({50, 45}, 14.4), t.cutout(1), p);
    // The foot starts at y = 49, inside the disc that ends at 45 + 7.2 = 52.2, so the two cuts
    // join into one keyhole. The accent must follow both.
    fill(polygonFrom(keyholeFoot), t.cutout(1), p);
    fillEllipse(disc({50, 45}, 6.8), t.accent(), p);
}

void drawKestCrates(QPainter& p, const KestEmblemTone& t) {
    fill(polygon({{50, 22.5}, {72.5, 35}, {50, 47}, {27.5, 35}}), t.primary(), p);
    // The left face stops at x = 48 and the right one starts at 52, mirrored about x = 50, so a
    // gap of 4 forms the front edge. On glass the faces differ only by the alpha of the primary;
    // on a flat tone the right face takes the accent instead.
    fill(polygon({{25.5, 38}, {48, 50.3}, {48, 75.5}, {25.5, 62.6}}), t.primaryAlpha(t.isWhiteGlass ? 0.65 : 0.72), p);
    fill(polygon({{74.5, 38}, {52, 50.3}, {52, 75.5}, {74.5, 62.6}}),
         t.isWhiteGlass ? t.primaryAlpha(0.38) : t.accentAlpha(0.92), p);
    strokePaint(segment({55.5, 58.5}, {71, 50}), t.cutout(0.65), 2.5, p);
    strokePaint(segment({55.5, 66.5}, {71, 58}), t.cutout(0.65), 2.5, p);
}

void drawKestVolumes(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(25, 22, 50, 56, 9), t.primary(), p);
    fill(polygon({{50, 35}, {61, 47}, {39, 47}}), t.cutout(0.9), p);
    fill(roundedRect(33, 53, 34, 4.5, 2.25), t.cutout(0.75), p);
    fill(roundedRect(33, 62, 22, 4.5, 2.25), t.onPrimaryAccent(), p);
    fillEllipse(disc({64, 69}, 5), t.cutout(1), p);
}

void drawKestRepos(QPainter& p, const KestEmblemTone& t) {
    stroke(segment({36, 30}, {36, 70}), t.primary(), 5, p);
    QPainterPath branch;
    branch.moveTo(36, 66);
    branch.cubicTo(36, 52, 64, 56, 64, 40);
    stroke(branch, t.accent(), 5, p);
    // The nodes come after the lines and cover their ends. Each centre is then cut through node
    // and line alike, so drawing the lines later would put them back across the holes.
    for (const auto& [centre, color] :
         {std::pair{QPointF(36, 30), t.primary()}, std::pair{QPointF(36, 70), t.primary()},
          std::pair{QPointF(64, 40), t.accent()}}) {
        fillEllipse(disc(centre, 15), color, p);
        fillEllipse(disc(centre, 6), t.cutout(1), p);
    }
}

void drawKestBastion(QPainter& p, const KestEmblemTone& t) {
    const QPainterPath outline = crest();
    fill(outline, t.primary(), p);
    // On a flat tone the joints are painted, so they are kept inside the crest.
    p.save();
    // The joints run from x = 20 to 80 while the crest spans only 27 to 73, so the clip is what
    // trims them. `Qt::IntersectClip` also respects a clip the caller has set, and the restore
    // brings that one back.
    p.setClipPath(outline, Qt::IntersectClip);
    for (const auto& [from, to] :
         {std::pair{QPointF(20, 43), QPointF(80, 43)}, std::pair{QPointF(20, 55), QPointF(80, 55)},
          std::pair{QPointF(50, 20), QPointF(50, 43)}, std::pair{QPointF(41, 43), QPointF(41, 55)},
          std::pair{QPointF(59, 43), QPointF(59, 55)}})
        strokePaint(segment(from, to), t.cutout(1), 2.6, p);
    p.restore();
    // Fills the middle brick up to its joints. Their centre lines are at x = 41 and 59 and y = 43
    // and 55, and half of the 2.6 pen is 1.3, so the space starts at (42.3, 44.3) and measures 18
    // - 2.6 = 15.4 by 12 - 2.6 = 9.4.
    fill(roundedRect(42.3, 44.3, 15.4, 9.4, 1), eraseOnGlass(t, 0.5), p);
}

void drawKestHypervisor(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(28, 62, 44, 14, 5), t.mid(), p);
    halo(roundedRect(20, 22, 60, 47, 9.5), t, p);
    fill(roundedRect(22, 24, 56, 43, 8), t.primary(), p);
    // The opening and the accent square share the plate's centre, (50, 45.5), which leaves an even
    // margin of 4.5 between them.
    fill(roundedRect(41, 36.5, 18, 18, 4.5), t.cutout(1), p);
    fill(roundedRect(45.5, 41, 9, 9, 2), t.accent(), p);
}

void drawKestHandheld(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(44, 22, 30, 50, 7.5), t.mid(), p);
    // Drawn over the rear plate and 2 units larger than the front one on each side, so the two
    // stay apart where they overlap.
    halo(roundedRect(24, 26, 34, 54, 8.5), t, p);
    fill(roundedRect(26, 28, 30, 50, 7.5), t.primary(), p);
    fill(roundedRect(35.5, 33, 11, 3, 1.5), t.cutout(0.75), p);
    fillEllipse(disc({41, 58}, 16.4), t.cutout(1), p);
    fillEllipse(disc({41, 58}, 8.8), t.accent(), p);
}

void drawKestRecovery(QPainter& p, const KestEmblemTone& t) {
    stroke(ellipse(circle(28.5, 28.5, 43)), t.primary(), 10.5, p);
    // Four marks of 24 degrees, one on each axis, follow the ring's own centre line at radius 43 /
    // 2 = 21.5. Their pen is 11 against the ring's 10.5, so they overlap it by 0.25 on each side
    // and leave no thin edge of primary. They do not overlap each other, so a partial erase is
    // applied once at any spot.
    for (const qreal centre : {-90.0, 90.0, 0.0, 180.0})
        strokePaint(arc({50, 50}, 21.5, centre - 12, centre + 12), eraseOnGlass(t, 0.62), 11, p);
}

void drawKestDriveHealth(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(22, 22, 56, 56, 10), t.primary(), p);
    strokePaint(ellipse(disc({50, 44}, 28)), t.cutout(0.42), 3, p);
    // Crosses the ring on purpose of position: it runs from x = 30 to 70 about the same centre
    // (50, 44), while the ring covers 36 to 64.
    strokePaint(polyline({{30, 44}, {40, 44}, {45, 34}, {52, 54}, {57, 40}, {61, 44}, {70, 44}}), t.cutout(1), 3.5, p);
    fill(roundedRect(30, 66, 24, 4.5, 2.25), t.onPrimaryAccent(), p);
    fillEllipse(disc({66, 68.25}, 5), t.cutout(1), p);
}

void drawKestTunnel(QPainter& p, const KestEmblemTone& t) {
    splitShield(p, t);
    // Its half width is 8 and its half height 9, so `diamond`, which uses one value for both,
    // cannot produce it.
    fill(polygon({{50, 39.5}, {58, 48.5}, {50, 57.5}, {42, 48.5}}), t.onPrimaryAccent(), p);
}

void drawKestSnapshot(QPainter& p, const KestEmblemTone& t) {
    static constexpr std::array<QPointF, 3> head{{{37, 43}, {44.5, 36.5}, {45, 44.5}}};
    fill(crest(), t.primary(), p);
    // Sweeps 275 degrees clockwise and ends at 225, near (41.2, 40.2). The fixed triangle `head`
    // is placed over that end, so a new radius, centre or end angle needs new triangle points.
    strokePaint(arc({50, 49}, 12.5, -50, 225), t.cutout(0.92), 3.4, p);
    fill(polygonFrom(head), t.cutout(0.92), p);
    strokePaint(polyline({{50, 41.5}, {50, 49.5}, {56.5, 53}}), t.cutout(1), 3.4, p);
    fillEllipse(disc({50, 49.5}, 4.4), t.accent(), p);
}

void drawKestGuardian(QPainter& p, const KestEmblemTone& t) {
    const QPointF centre(50, 48.5);
    fill(crest(), t.primary(), p);
    strokePaint(arc(centre, 13.5, 0, 270), t.cutout(0.95), 2.8, p);
    // The cut ring leaves the quarter from -90 to 0 open. This arc fills it with 8 degrees to
    // spare at each end, so the two do not touch.
    strokePaint(arc(centre, 13.5, -82, -8), t.onPrimaryAccent(), 3.6, p);
    // The ticks lie outside the ring, from 16.5 to 19.5 units out; the top one runs from (50, 32)
    // to (50, 29).
    for (const qreal a : {-90.0, 90.0, 180.0, 0.0})
        strokePaint(segment(onCircle(centre, 16.5, a), onCircle(centre, 19.5, a)), t.cutout(1), 2.5, p);
    // Points at -45 degrees, the middle of the accent quarter. The hub is cut after it, so the
    // hand's inner end disappears under the hub.
    strokePaint(segment(centre, onCircle(centre, 10, -45)), t.cutout(1), 3.2, p);
    fillEllipse(disc(centre, 7), t.cutout(1), p);
    fillEllipse(disc(centre, 3.4), primaryOnGlass(t), p);
}

void drawKestRemover(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(44, 21, 12, 5, 2.5), t.accent(), p);
    fill(roundedRect(25, 27, 50, 6, 3), t.primary(), p);
    // Tapers from 42 units wide at the top to rounded lower corners. It starts at y = 37, 4 below
    // the lid, which ends at 33.
    QPainterPath body;
    body.moveTo(29, 37);
    body.lineTo(71, 37);
    body.lineTo(67, 70);
    body.cubicTo(66.5, 74, 64.5, 76, 61, 76);
    body.lineTo(39, 76);
    body.cubicTo(35.5, 76, 33.5, 74, 33, 70);
    body.closeSubpath();
    fill(body, t.primary(), p);
    strokePaint(segment({42, 48}, {58, 64}), t.cutout(1), 4.4, p);
    strokePaint(segment({58, 48}, {42, 64}), t.cutout(1), 4.4, p);
    fill(diamond({73, 22}, 4), t.accent(), p);
}

void drawKestTunerAndroid(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(27, 21, 34, 58, 9.5), t.primary(), p);
    fill(roundedRect(39, 25, 10, 2.6, 1.3), t.cutout(0.82), p);
    // Opens the screen inside the body, so the rows have to be painted after it or they would be
    // cut away.
    fill(roundedRect(31, 30, 26, 38, 3.5), t.cutout(0.92), p);
    fill(roundedRect(34, 34, 20, 6, 2), t.primary(), p);
    fill(roundedRect(34, 43, 20, 4, 2), t.mid(), p);
    fill(roundedRect(34, 50, 14, 4, 2), t.mid(), p);
    fill(roundedRect(39, 71.5, 10, 3, 1.5), t.cutout(0.75), p);
    // The badge covers part of the body and comes after it. The tick takes the same centre, so
    // change both points together.
    badge(p, t, {67, 65}, 20, 25);
    tick(p, t, {67, 65}, 3.6);
}

void drawKestTunerTV(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(17, 22, 66, 44, 8), t.primary(), p);
    fill(roundedRect(22, 27, 56, 34, 4), t.cutout(0.92), p);
    fill(roundedRect(26, 31, 22, 15, 2.5), t.primary(), p);
    fill(roundedRect(51, 31, 22, 15, 2.5), t.mid(), p);
    fill(roundedRect(26, 50, 36, 3.5, 1.75), t.mid(), p);
    fill(roundedRect(26, 55.5, 24, 3.5, 1.75), t.mid(), p);
    // Fills the space between the panel, which ends at 22 + 44 = 66, and the foot, which starts at
    // 72. A change to either height has to be carried through here.
    fill(roundedRect(46, 66, 8, 6, 1.5), t.primary(), p);
    fill(roundedRect(36, 72, 28, 4.5, 2.25), t.primary(), p);
    badge(p, t, {70, 64}, 19, 24);
    tick(p, t, {70, 64}, 3.6);
}

void drawKestTunerWindows(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(22, 22, 26, 26, 5.5), t.primary(), p);
    // Tiles are 26 wide with a gap of 4, so the second column and row start at 22 + 26 + 4 = 52.
    // The badge later covers part of the lower right tile.
    fill(roundedRect(52, 22, 26, 26, 5.5), t.mid(), p);
    fill(roundedRect(22, 52, 26, 26, 5.5), t.mid(), p);
    fill(roundedRect(52, 52, 26, 26, 5.5), t.primary(), p);
    fill(roundedRect(27, 29, 16, 3.5, 1.75), t.cutout(0.85), p);
    fill(roundedRect(27, 36, 11, 3.5, 1.75), t.cutout(0.65), p);
    badge(p, t, {67, 67}, 20, 25);
    tick(p, t, {67, 67}, 3.8);
}

void drawKestCellar(QPainter& p, const KestEmblemTone& t) {
    QPainterPath bowl;
    bowl.moveTo(28, 22);
    bowl.lineTo(64, 22);
    bowl.lineTo(64, 38);
    bowl.cubicTo(64, 48, 56, 54, 46, 54);
    bowl.cubicTo(36, 54, 28, 48, 28, 38);
    bowl.closeSubpath();
    fill(bowl, t.primary(), p);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            fill(roundedRect(36 + 10.8 * column, 27 + 10.8 * row, 9.2, 9.2, 2), t.cutout(row == 0 ? 0.94 : 0.76), p);
    // Starts at y = 53, one unit above the bowl's lowest point, so no gap opens between them, and
    // ends at 68 where the foot begins.
    fill(roundedRect(43.5, 53, 5, 15, 2), t.primary(), p);
    fill(roundedRect(33, 68, 26, 5, 2.5), t.primary(), p);
    badge(p, t, {67, 65}, 20, 25);
    fill(polygon({{63.5, 59.5}, {73, 65}, {63.5, 70.5}}), t.cutout(1), p);
}

void drawKestInspector(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(21, 22, 50, 38, 7), t.primary(), p);
    fill(roundedRect(25.5, 26.5, 41, 29, 3.5), t.cutout(0.92), p);
    stroke(polyline({{29, 43}, {36, 43}, {40, 35}, {46, 50}, {51, 39}, {55, 43}, {63, 43}}), t.primary(), 3.2, p);
    fill(roundedRect(33, 64, 26, 5, 2.5), t.mid(), p);
    // Separates the front device from the screen and its stand, which are already painted. It is 2
    // units larger on each side than the accent plate that follows.
    halo(roundedRect(56, 48, 25, 32, 8), t, p);
    fill(roundedRect(58, 50, 21, 28, 6.5), t.accent(), p);
    fill(roundedRect(64.5, 53.5, 8, 2.5, 1.25), t.cutout(0.75), p);
    tick(p, t, {68.5, 65}, 3.8);
}

}  // namespace

// The result tells the caller whether anything was drawn, so a `false` lets it treat the member as
// not handled here. A new emblem needs both a routine and a case: because of the `default`, a
// forgotten case raises no ordinary compiler warning and simply returns false.
bool draw(KestAppIdentity member, QPainter& p, const KestEmblemTone& t) {
    using A = KestAppIdentity;
    switch (member) {
        case A::kestPurge:
            drawKestPurge(p, t);
            return true;
        case A::kestMemory:
            drawKestMemory(p, t);
            return true;
        case A::kestSensors:
            drawKestSensors(p, t);
            return true;
        case A::kestReaper:
            drawKestReaper(p, t);
            return true;
        case A::kestBattery:
            drawKestBattery(p, t);
            return true;
        case A::kestBrightness:
            drawKestBrightness(p, t);
            return true;
        case A::kestKeymap:
            drawKestKeymap(p, t);
            return true;
        case A::pilotSurfer:
            drawPilotSurfer(p, t);
            return true;
        case A::kestTelepresence:
            drawKestTelepresence(p, t);
            return true;
        case A::kestPairing:
            drawKestPairing(p, t);
            return true;
        case A::kestTransfer:
            drawKestTransfer(p, t);
            return true;
        case A::kestPackets:
            drawKestPackets(p, t);
            return true;
        case A::kestResolver:
            drawKestResolver(p, t);
            return true;
        case A::kestInterceptor:
            drawKestInterceptor(p, t);
            return true;
        case A::kestOnion:
            drawKestOnion(p, t);
            return true;
        case A::kestFetcher:
            drawKestFetcher(p, t);
            return true;
        case A::kestSwarm:
            drawKestSwarm(p, t);
            return true;
        case A::kestRequester:
            drawKestRequester(p, t);
            return true;
        case A::kestConsole:
            drawKestConsole(p, t);
            return true;
        case A::kestQuery:
            drawKestQuery(p, t);
            return true;
        case A::kestHosting:
            drawKestHosting(p, t);
            return true;
        case A::kestSafe:
            drawKestSafe(p, t);
            return true;
        case A::kestCrates:
            drawKestCrates(p, t);
            return true;
        case A::kestVolumes:
            drawKestVolumes(p, t);
            return true;
        case A::kestRepos:
            drawKestRepos(p, t);
            return true;
        case A::kestBastion:
            drawKestBastion(p, t);
            return true;
        case A::kestHypervisor:
            drawKestHypervisor(p, t);
            return true;
        case A::kestHandheld:
            drawKestHandheld(p, t);
            return true;
        case A::kestRecovery:
            drawKestRecovery(p, t);
            return true;
        case A::kestDriveHealth:
            drawKestDriveHealth(p, t);
            return true;
        case A::kestTunnel:
            drawKestTunnel(p, t);
            return true;
        case A::kestSnapshot:
            drawKestSnapshot(p, t);
            return true;
        case A::kestGuardian:
            drawKestGuardian(p, t);
            return true;
        case A::kestRemover:
            drawKestRemover(p, t);
            return true;
        case A::kestTunerAndroid:
            drawKestTunerAndroid(p, t);
            return true;
        case A::kestTunerTV:
            drawKestTunerTV(p, t);
            return true;
        case A::kestTunerWindows:
            drawKestTunerWindows(p, t);
            return true;
        case A::kestCellar:
            drawKestCellar(p, t);
            return true;
        case A::kestInspector:
            drawKestInspector(p, t);
            return true;
        default:
            return false;
    }
}

}  // namespace KestEmblemArtworkSystemNet
