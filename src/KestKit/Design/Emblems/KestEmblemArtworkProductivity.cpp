/*
 * Paints the emblem of one application member per call. The public draw function maps the member
 * to its own private drawing and reports whether there was one. Each drawing layers shapes back to
 * front on a canvas centred at (50, 50), with colours from the tone, and where sheets or badges
 * overlap it often puts a slightly larger halo under the upper shape to keep a margin around it.
 * Plain colours are stroked with stroke and cutouts with strokePaint. No drawing keeps state, and
 * the one that moves the painter's coordinates restores them.
 */
#include "KestKit/Design/Emblems/KestEmblemArtworkProductivity.h"

#include <QPainter>
#include <array>

using namespace KestFlatDraw;

namespace KestEmblemArtworkProductivity {

namespace {

// Two rows of a wide and a narrow tile, with the order swapped in the second row. Widths 34 and 20
// plus a gap of 4 make both rows 58 wide, so widening one tile means narrowing its neighbour.
void drawKestWorkbench(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(21, 24, 34, 24.5, 6), t.primary(), p);
    fill(roundedRect(27, 35, 22, 3, 1.5), t.cutout(0.65), p);
    fill(roundedRect(59, 24, 20, 24.5, 6), t.accent(), p);
    fill(roundedRect(21, 51.5, 20, 24.5, 6), t.mid(), p);
    fill(roundedRect(45, 51.5, 34, 24.5, 6), t.mid(), p);
    fill(roundedRect(51, 62.5, 22, 3, 1.5), t.cutout(0.65), p);
}

void drawClipRelay(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(22, 24, 38, 44, 8), t.mid(), p);
    fill(roundedRect(34, 34, 40, 44, 8), t.primary(), p);
    fill(roundedRect(41, 52, 24, 3.6, 1.8), t.cutout(0.75), p);
    fill(roundedRect(41, 60, 17, 3.6, 1.8), t.cutout(0.6), p);
    // The badge comes after both sheets because it covers the front sheet's upper right corner.
    // The arrow is centred on it at y 30, and shaft and head meet in the same point (73, 30).
    fill(roundedRect(58, 20, 20, 20, 5.5), t.accent(), p);
    strokePaint(segment({62.5, 30}, {73, 30}), t.cutout(1), 2.6, p);
    strokePaint(polyline({{69, 26}, {73, 30}, {69, 34}}), t.cutout(1), 2.6, p);
}

void drawTagScrubber(QPainter& p, const KestEmblemTone& t) {
    // The same box serves fill and outline. The outline comes second, since half its width lies
    // inside the disc and would otherwise be painted over.
    const QRectF ring = disc({50, 50}, 46);
    fillEllipse(ring, t.soft(), p);
    stroke(ellipse(ring), t.primary(), 4.5, p);
    fillEllipse(disc({50, 50}, 24), t.mid(), p);
    fillEllipse(disc({50, 50}, 10), t.primary(), p);
    // One path is stroked twice: the wide cutout first, then the narrower line. That leaves a gap
    // of (8.6 - 4.4) / 2 = 2.1 units on either side, which separates the bar from the rings it
    // crosses.
    const QPainterPath diagonal = segment({27, 73}, {73, 27});
    strokePaint(diagonal, t.cutout(1), 8.6, p);
    stroke(diagonal, primaryOnGlass(t), 4.4, p);
}

// The three slabs are centred on x 50 and widen downwards from 32 to 44 to 56. Each starts 2 units
// below the one above, so changing a height shifts those under it.
void drawClutterSweep(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(34, 24, 32, 12, 5), t.primaryAlpha(0.28), p);
    fill(roundedRect(28, 38, 44, 14, 6), t.mid(), p);
    fill(roundedRect(22, 54, 56, 22, 8), t.primary(), p);
    fill(roundedRect(38, 62, 24, 5, 2.5), t.onPrimaryAccent(), p);
}

void drawMassRetitle(QPainter& p, const KestEmblemTone& t) {
    const QPainterPath field = roundedRect(22, 24, 56, 20, 6);
    fill(field, t.soft(), p);
    stroke(field, t.primary(), 3, p);
    fill(roundedRect(28, 31.5, 26, 5, 2.5), t.primary(), p);
    // The caret stands 3 units to the right of the text bar, which ends at x 54. The two bars in
    // the bottom row keep the same gap.
    fill(roundedRect(57, 28, 3, 12, 1.5), t.accent(), p);
    fill(roundedRect(22, 50, 56, 10, 5), t.primary(), p);
    fill(roundedRect(22, 65, 38, 10, 5), t.mid(), p);
    fill(roundedRect(63, 65, 15, 10, 5), t.accent(), p);
}

void drawStashLedge(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(38, 20, 24, 12, 4), t.mid(), p);
    stroke(segment({50, 34}, {50, 52}), primaryOnGlass(t), 4.2, p);
    stroke(polyline({{42.5, 45}, {50, 52.5}, {57.5, 45}}), primaryOnGlass(t), 4.2, p);
    // The tray stays an open path, so the stroke leaves its top free. Left and right mirror about
    // x 50, as 23 + 77 = 100. The control points lie 5.5 units along each 8-unit corner, a little
    // further than for a circle, which makes the corners squarer.
    QPainterPath tray;
    tray.moveTo(23, 54);
    tray.lineTo(23, 68);
    tray.cubicTo(23, 73.5, 25.5, 76, 31, 76);
    tray.lineTo(69, 76);
    tray.cubicTo(74.5, 76, 77, 73.5, 77, 68);
    tray.lineTo(77, 54);
    stroke(tray, t.primary(), 5.5, p);
}

void drawKestStarter(QPainter& p, const KestEmblemTone& t) {
    // The outlines are 4.6 wide, so 2.3 units lie outside each square. The centre square starts
    // only 2 units from the corner squares; their rounded corners are what keeps the strokes
    // apart, by about 2.4 units along the diagonal. Smaller radii or wider strokes would close
    // that gap.
    for (const QPointF corner : {QPointF(23, 23), QPointF(60, 23), QPointF(23, 60), QPointF(60, 60)})
        stroke(roundedRect(corner.x(), corner.y(), 17, 17, 6.5), t.primary(), 4.6, p);
    const QPainterPath centre = roundedRect(42, 42, 16, 16, 3.5);
    fill(centre, midOnGlass(t), p);
    stroke(centre, t.primary(), 4.6, p);
}

void drawKestSnippet(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(25, 28, 50, 50, 8), t.primary(), p);
    // The halo reaches 1.5 units beyond the clip on each side. It has to come after the sheet,
    // whose top edge the clip straddles, and before the clip itself.
    halo(roundedRect(37.5, 20.5, 25, 15, 5.5), t, p);
    fill(roundedRect(39, 22, 22, 12, 4.5), t.accent(), p);
    fill(roundedRect(44, 26.5, 12, 3, 1.5), t.cutout(0.85), p);
    fill(roundedRect(33, 44, 34, 4, 2), t.cutout(0.7), p);
    fill(roundedRect(33, 53, 28, 4, 2), t.cutout(0.55), p);
    fill(roundedRect(33, 62, 20, 4, 2), t.cutout(0.55), p);
}

void drawKestJotter(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(26, 21, 48, 58, 8.5), t.primary(), p);
    fill(roundedRect(33, 30, 34, 4, 2), t.cutout(0.75), p);
    fill(roundedRect(33, 38.5, 34, 4, 2), t.cutout(0.55), p);
    fill(roundedRect(33, 50, 16, 4, 2), t.cutout(0.9), p);
    fill(roundedRect(33, 58.5, 16, 4, 2), t.cutout(0.9), p);
    // The box stands beside the two short lines, which end at x 49 to leave it room; the two lines
    // above use the full width.
    fill(roundedRect(53, 48, 14, 15, 3.5), t.onPrimaryAccent(), p);
}

void drawKestMemoPro(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(22, 21, 46, 52, 8.5), t.primary(), p);
    fill(roundedRect(29, 31, 32, 4, 2), t.cutout(0.72), p);
    fill(roundedRect(29, 40, 32, 4, 2), t.cutout(0.56), p);
    fill(roundedRect(29, 49, 22, 4, 2), t.cutout(0.56), p);
    // The badge overlaps the sheet's lower right corner, so a halo 2 units larger goes between
    // them. The plus is centred on the badge at (67, 67) with arms of 5.5.
    halo(roundedRect(53, 53, 28, 28, 8), t, p);
    fill(roundedRect(55, 55, 24, 24, 7), t.accent(), p);
    strokePaint(segment({67, 61.5}, {67, 72.5}), t.cutout(1), 3.4, p);
    strokePaint(segment({61.5, 67}, {72.5, 67}), t.cutout(1), 3.4, p);
}

void drawKestSeek(QPainter& p, const KestEmblemTone& t) {
    // The handle starts about 18.4 units from the lens centre. The ring, painted later, covers
    // radius 14.25 to 19.75 and so hides the joint.
    stroke(segment({58, 58}, {73, 73}), t.primary(), 7.5, p);
    const QRectF lens = disc({45, 45}, 34);
    fillEllipse(lens, t.soft(), p);
    stroke(ellipse(lens), t.primary(), 5.5, p);
    // With angles growing clockwise on screen, 210 to 270 degrees is the upper left part of the
    // lens, and radius 11.5 keeps the glint clear of the ring.
    stroke(arc({45, 45}, 11.5, 210, 270), t.accent(), 3.6, p);
}

void drawKestAutomate(QPainter& p, const KestEmblemTone& t) {
    // Both branches start at (38, 50) and are stroked as one path, so the stretch they share is
    // painted once, not as two layers.
    QPainterPath curves;
    curves.moveTo(38, 50);
    curves.cubicTo(48, 50, 51, 34, 61, 34);
    curves.moveTo(38, 50);
    curves.cubicTo(48, 50, 51, 66, 61, 66);
    stroke(curves, t.mid(), 4, p);
    // The boxes come after the curves and cover their ends: x 38 lies inside the left box, and
    // (61, 34) and (61, 66) lie inside the right ones.
    fill(roundedRect(23, 40, 20, 20, 6), t.primary(), p);
    fill(roundedRect(57, 24, 20, 20, 6), t.accent(), p);
    fill(roundedRect(57, 56, 20, 20, 6), t.primary(), p);
}

// One tall tile beside two squares: 26 + 4 + 26 gives the full height of 56, and the same sum
// gives the width.
void drawKestPodium(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(22, 22, 26, 56, 6.5), t.primary(), p);
    fill(roundedRect(52, 22, 26, 26, 6.5), t.accent(), p);
    fill(roundedRect(52, 52, 26, 26, 6.5), t.mid(), p);
}

// Each sheet lies 7 units left of and 9 below the one behind it, and the colours strengthen
// towards the front.
void drawKestSheaf(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(36, 21, 42, 36, 7), t.primaryAlpha(0.26), p);
    fill(roundedRect(29, 30, 42, 38, 7), t.mid(), p);
    fill(roundedRect(22, 39, 42, 38, 7), t.primary(), p);
    fill(roundedRect(29, 48, 14, 5, 2.5), t.onPrimaryAccent(), p);
    fill(roundedRect(29, 58, 26, 4, 2), t.cutout(0.7), p);
}

void drawKestBubble(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(21, 22, 58, 22, 11), t.primary(), p);
    fillEllipse(disc({36, 33}, 7), t.cutout(1), p);
    fillEllipse(disc({50, 33}, 7), t.onPrimaryAccent(), p);
    fillEllipse(disc({64, 33}, 7), t.cutout(1), p);
    // The tail starts at y 43, one unit above the bubble's lower edge, so that no seam shows
    // between the two.
    fill(polygon({{33, 43}, {44, 43}, {35, 51}}), t.primary(), p);
    fill(roundedRect(21, 56, 58, 9, 4.5), t.mid(), p);
    fill(roundedRect(21, 69, 36, 9, 4.5), t.accent(), p);
}

void drawKestIsland(QPainter& p, const KestEmblemTone& t) {
    const QPainterPath screen = roundedRect(21, 26, 58, 40, 8);
    fill(screen, t.soft(), p);
    stroke(screen, t.primary(), 3.2, p);
    // The tab hangs from the screen's top edge and is painted after the outline, so it covers the
    // outline there.
    fill(roundedRect(36, 26, 28, 11, 5), t.primary(), p);
    fillEllipse(disc({42, 31.5}, 5.5), t.onPrimaryAccent(), p);
    fill(roundedRect(47, 30, 12, 3, 1.5), t.cutout(0.85), p);
    fill(roundedRect(36, 70, 28, 5, 2.5), t.mid(), p);
}

void drawKestPomodoro(QPainter& p, const KestEmblemTone& t) {
    const QPointF centre(50, 53);
    fill(roundedRect(45, 20, 10, 6, 2.5), t.primary(), p);
    const QRectF dial = disc(centre, 46);
    fillEllipse(dial, t.soft(), p);
    stroke(ellipse(dial), t.mid(), 4.8, p);
    // The arc starts at twelve o'clock and covers 125 of 360 degrees, about 35 %. It follows the
    // dial's ring at the same radius but is 5.2 wide against 4.8, so no edge of the ring shows
    // beside it.
    stroke(arc(centre, 23, -90, 35), primaryOnGlass(t), 5.2, p);
    stroke(segment(centre, {50, 39}), t.primary(), 3.8, p);
    stroke(segment(centre, {60, 58}), t.primary(), 3.6, p);
    // The hub comes last to hide where the two hands meet.
    fillEllipse(disc(centre, 6), t.accent(), p);
}

void drawKestTodo(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(30, 20, 46, 46, 8), t.mid(), p);
    // The halo reaches 2 units beyond the front sheet on each side. Painted between the two
    // sheets, it leaves a margin that sets them apart.
    halo(roundedRect(20, 28, 50, 52, 9.5), t, p);
    fill(roundedRect(22, 30, 46, 48, 8), t.primary(), p);
    // Entries belong to rows by index, so both paint arrays and the widths need one value per row.
    // The paints fade downwards.
    const std::array<KestFlatPaint, 3> bullets{t.onPrimaryAccent(), t.cutout(0.75), t.cutout(0.55)};
    const std::array<KestFlatPaint, 3> lines{t.cutout(0.88), t.cutout(0.72), t.cutout(0.55)};
    static constexpr std::array<qreal, 3> lineWidths{24, 20, 14};
    for (int row = 0; row < 3; ++row) {
        // Rows lie 12 units apart, at y 41, 53 and 65. Half the line's height is subtracted below
        // so that line and bullet share a centre.
        const qreal y = 41 + 12 * row;
        fillEllipse(disc({30, y}, 6), bullets[row], p);
        fill(roundedRect(36, y - 1.5, lineWidths[row], 3, 1.5), lines[row], p);
    }
    // The badge covers the sheet's lower right corner, so it follows the rows, and the tick has to
    // follow the badge. The lines shorten towards that corner; the last one ends at x 50.
    badge(p, t, {67, 67}, 20, 25);
    tick(p, t, {67, 67}, 3.4);
}

void drawKestVigil(QPainter& p, const KestEmblemTone& t) {
    stroke(segment({40, 20.5}, {40, 27}), t.accent(), 3.6, p);
    stroke(segment({48, 18.5}, {48, 28}), t.accent(), 3.6, p);
    stroke(segment({56, 20.5}, {56, 27}), t.accent(), 3.6, p);
    // The handle is a full rounded outline whose left part lies under the cup. The cup must come
    // second to cover x 58 to 64.
    stroke(roundedRect(58, 38, 15, 18, 6), t.primary(), 4.2, p);
    fill(roundedRect(26, 33, 38, 32, 9), t.primary(), p);
    fill(roundedRect(22, 69, 52, 6, 3), t.mid(), p);
}

// Each knob shares its centre with the rounded end of its bar: 78 - 11 = 67 on the right, 22 + 11
// = 33 on the left. The lower switch is paler and its knob has no accent dot.
void drawKestTuner(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(22, 24, 56, 22, 11), t.primary(), p);
    fillEllipse(disc({67, 35}, 16), t.cutout(1), p);
    fillEllipse(disc({67, 35}, 7), t.accent(), p);
    fill(roundedRect(22, 54, 56, 22, 11), t.primaryAlpha(0.32), p);
    fillEllipse(disc({33, 65}, 16), t.cutout(1), p);
}

void drawKestUtility(QPainter& p, const KestEmblemTone& t) {
    stroke(segment({30, 30}, {71, 71}), t.accent(), 6.5, p);
    fillEllipse(disc({30, 30}, 11), t.accent(), p);
    // The wrench crosses the rod in a gap of its own.
    strokePaint(segment({45, 55}, {55, 45}), t.cutout(1), 11, p);
    stroke(segment({31, 69}, {67, 33}), t.primary(), 7.8, p);
    fillEllipse(disc({67, 33}, 21), t.primary(), p);
    // Moving the origin to the wrench head first makes the turn happen about the head. With the
    // two calls swapped the offset itself would be turned, and the slot would land near (70.7,
    // -24), off the canvas.
    p.save();
    p.translate(67, 33);
    p.rotate(-45);
    // After the turn the local x axis points up and to the right, away from the handle. The slot
    // runs from 2 to 14 along it and the head's radius is 10.5, so the jaw is open at its outer
    // end.
    fill(roundedRect(2, -4.2, 12, 8.4, 2), t.cutout(1), p);
    p.restore();
}

void drawKestRefresh(QPainter& p, const KestEmblemTone& t) {
    const QPointF centre(50, 50);
    constexpr qreal start = -42;
    // The arc runs clockwise from -42 to 242 degrees, and 242 is the same direction as -118, so a
    // gap of 76 degrees remains at the top for the arrow head.
    stroke(arc(centre, 24, start, 242), t.primary(), 5.2, p);
    // The head sits on the arc's start and points back along it, into the gap.
    const QPointF tip = onCircle(centre, 24, start) - 8 * (onCircle({0, 0}, 1, start + 90));
    // A unit circle around the origin turns an angle into a direction, and start + 90 is the
    // direction in which the arc runs. From the arc's start at about (67.8, 33.9) the tip lies 8
    // units back, near (62.5, 28.0), and the base 2 units forward, so head and arc overlap without
    // a seam.
    const QPointF base = onCircle(centre, 24, start) + 2 * (onCircle({0, 0}, 1, start + 90));
    // This points along the radius, at a right angle to the arc, and makes the head 12 units wide.
    const QPointF across = 6 * onCircle({0, 0}, 1, start);
    fill(polygon({tip, base + across, base - across}), t.primary(), p);
    stroke(segment({50, 62}, {50, 40}), t.accent(), 5, p);
    stroke(polyline({{42.5, 47.5}, {50, 40}, {57.5, 47.5}}), t.accent(), 5, p);
}

void drawKestArchive(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(22, 24, 56, 15, 5), t.primary(), p);
    fill(roundedRect(22, 42.5, 56, 15, 5), t.mid(), p);
    fill(roundedRect(22, 61, 56, 15, 5), t.primary(), p);
    // The halo goes over the three shelves and under the band, leaving 2.5 units free at the sides
    // and 2 at the top and bottom. The band runs past the shelves at both ends.
    halo(roundedRect(41, 19.5, 18, 61, 5), t, p);
    fill(roundedRect(43.5, 21.5, 13, 57, 3.5), t.accent(), p);
    fill(roundedRect(46.5, 46, 7, 4, 2), t.cutout(1), p);
}

void drawKestSage(QPainter& p, const KestEmblemTone& t) {
    // Six directions 60 degrees apart, starting at the top. Even entries become primary dots and
    // odd ones accent dots, so the colours alternate around the ring only while the count is even.
    static constexpr std::array<qreal, 6> angles{-90, -30, 30, 90, 150, 210};
    const QPointF hub(50, 50);
    // The spokes have a loop of their own so that the dots and the hub, painted later, cover both
    // of their ends.
    for (const qreal a : angles)
        stroke(segment(hub, onCircle(hub, 23.5, a)), t.mid(), 3, p);
    for (std::size_t i = 0; i < angles.size(); ++i)
        fillEllipse(disc(onCircle(hub, 23.5, angles[i]), 11), i % 2 == 0 ? t.primary() : t.accent(), p);
    fillEllipse(disc(hub, 19), t.primary(), p);
    fillEllipse(disc(hub, 7.6), t.cutout(1), p);
}

void drawKestPost(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(31, 21, 38, 30, 4), midOnGlass(t), p);
    // The halo starts at y 34, so of the letter behind the envelope only y 21 to 34 stays visible
    // at full strength.
    halo(roundedRect(20, 34, 60, 44, 9.5), t, p);
    fill(roundedRect(22, 36, 56, 40, 8), t.primary(), p);
    strokePaint(polyline({{26, 39}, {50, 56}, {74, 39}}), t.cutout(1), 3.6, p);
}

// Two columns of 26.5 with a gap of 3 add up to the header's 56. The rows below the header are
// also 3 units apart.
void drawKestGrid(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(22, 22, 56, 12, 5), t.primary(), p);
    fill(roundedRect(22, 38, 26.5, 18, 5), t.mid(), p);
    fill(roundedRect(51.5, 38, 26.5, 18, 5), t.accent(), p);
    fill(roundedRect(22, 59, 26.5, 18, 5), t.primaryAlpha(0.28), p);
    fill(roundedRect(51.5, 59, 26.5, 18, 5), t.mid(), p);
}

void drawKestNavigator(QPainter& p, const KestEmblemTone& t) {
    // The tab reaches 4 units into the bar below it, and the panes start 4 units above the bar's
    // lower edge, so the parts join without gaps.
    fill(roundedRect(22, 23, 22, 9, 3), t.mid(), p);
    fill(roundedRect(22, 28, 56, 12, 5), t.mid(), p);
    fill(roundedRect(22, 36, 27, 40, 6), t.primary(), p);
    fill(roundedRect(51, 36, 27, 40, 6), t.primaryAlpha(0.75), p);
    fill(roundedRect(57, 44, 15, 4.5, 2.25), t.onPrimaryAccent(), p);
    fill(roundedRect(57, 53, 11, 4, 2), t.cutout(0.7), p);
}

void drawKestAllround(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(40, 21, 38, 27, 10), t.mid(), p);
    fill(polygon({{63, 47}, {72, 47}, {71, 55}}), t.mid(), p);
    // The halo is built like the bubble, from a body and a tail, with both parts enlarged so that
    // the margin follows the tail too. The body grows by 2 units on each side. When the front
    // shape moves, these numbers have to move with it.
    QPainterPath frontHalo = roundedRect(19, 34, 46, 34, 12.5);
    frontHalo.addPath(polygon({{26.5, 64}, {40.5, 64}, {26, 78}}));
    halo(frontHalo, t, p);
    QPainterPath front = roundedRect(21, 36, 42, 30, 11);
    front.addPath(polygon({{28, 64}, {38, 64}, {27.5, 75}}));
    fill(front, t.primary(), p);
    fillEllipse(disc({32, 51}, 6), t.cutout(0.88), p);
    fillEllipse(disc({42, 51}, 6), t.onPrimaryAccent(), p);
    fillEllipse(disc({52, 51}, 6), t.cutout(0.88), p);
    // The badge stands on the rear bubble's upper right and carries no sign.
    badge(p, t, {71, 26}, 12, 16);
}

// Sheets, halo and badge use the same measures as drawKestTodo. The text lines narrow from 32 to
// 26 to 18 towards the badge corner.
void drawKestOptical(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(30, 20, 46, 46, 8), t.mid(), p);
    halo(roundedRect(20, 28, 50, 52, 9.5), t, p);
    fill(roundedRect(22, 30, 46, 48, 8), t.primary(), p);
    fill(roundedRect(29, 38, 22, 5, 2.5), t.onPrimaryAccent(), p);
    fill(roundedRect(29, 48, 32, 3.6, 1.8), t.cutout(0.84), p);
    fill(roundedRect(29, 56, 26, 3.6, 1.8), t.cutout(0.72), p);
    fill(roundedRect(29, 64, 18, 3.6, 1.8), t.cutout(0.6), p);
    badge(p, t, {67, 67}, 20, 25);
    tick(p, t, {67, 67}, 3.3);
}

void drawKestRaster(QPainter& p, const KestEmblemTone& t) {
    // The outline has two peaks, at (37, 56) and (53, 58), on a base at y 72, which lies 4 units
    // above the front sheet's lower edge.
    static constexpr std::array<QPointF, 5> mountain{{{26, 72}, {37, 56}, {46, 65}, {53, 58}, {60, 72}}};
    fill(roundedRect(34, 20, 44, 34, 6.5), t.primaryAlpha(0.3), p);
    fill(roundedRect(28, 28, 44, 36, 6.5), t.mid(), p);
    halo(roundedRect(20, 34, 50, 44, 8), t, p);
    fill(roundedRect(22, 36, 46, 40, 6.5), t.primary(), p);
    fillEllipse(disc({31, 45}, 7), t.onPrimaryAccent(), p);
    fill(polygonFrom(mountain), t.cutout(0.84), p);
    // The badge comes after the three sheets because it overlaps them. Its two full bars run from
    // x 62.5 to 73.5 and so are centred on it at x 68; the last is shorter but starts at the same
    // edge.
    badge(p, t, {68, 28}, 18, 23);
    fill(roundedRect(62.5, 23.5, 11, 2.6, 1.3), t.cutout(1), p);
    fill(roundedRect(62.5, 27, 11, 2.6, 1.3), t.cutout(0.88), p);
    fill(roundedRect(62.5, 30.5, 8, 2.6, 1.3), t.cutout(0.75), p);
}

void drawKestReplica(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(36, 21, 42, 42, 10.5), t.primaryAlpha(0.28), p);
    // Three equal squares step 7 units left and down. A halo before the second and another before
    // the third separate each from what lies below it, so each halo must directly precede its own
    // square.
    halo(roundedRect(27, 26, 46, 46, 11.5), t, p);
    fill(roundedRect(29, 28, 42, 42, 10.5), t.mid(), p);
    halo(roundedRect(20, 33, 46, 46, 11.5), t, p);
    fill(roundedRect(22, 35, 42, 42, 10.5), t.primary(), p);
    fill(roundedRect(32, 45, 5, 22, 2.5), t.cutout(0.86), p);
    fill(roundedRect(41, 45, 5, 22, 2.5), t.onPrimaryAccent(), p);
    badge(p, t, {66, 66}, 20, 25);
    // The two bars cross in the badge's centre: 64.5 + 3 / 2 and 59 + 14 / 2 both give 66.
    fill(roundedRect(64.5, 59, 3, 14, 1.5), t.cutout(1), p);
    fill(roundedRect(59, 64.5, 14, 3, 1.5), t.cutout(1), p);
}

void drawKestDocuments(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(32, 20, 42, 50, 7), t.mid(), p);
    // The margin around the front sheet is 2 units on each side. The pill and the dot at the
    // bottom share the centre line y 67.5.
    halo(roundedRect(22, 28, 46, 52, 8.5), t, p);
    fill(roundedRect(24, 30, 42, 48, 7), t.primary(), p);
    fill(roundedRect(31, 39, 28, 3.6, 1.8), t.cutout(0.9), p);
    fill(roundedRect(31, 47, 28, 3.6, 1.8), t.cutout(0.74), p);
    fill(roundedRect(31, 55, 20, 3.6, 1.8), t.cutout(0.74), p);
    fill(roundedRect(31, 65, 14, 5, 2.5), t.onPrimaryAccent(), p);
    fillEllipse(disc({55, 67.5}, 5), t.onPrimaryAccent(), p);
}

void drawKestStickers(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(20, 31, 60, 38, 9.5), t.primary(), p);
    fillEllipse(disc({30, 50}, 9), t.cutout(1), p);
    struct Stripe {
        qreal x, width;
    };
    // The widths vary but the gaps do not: each stripe starts 3 units after the previous one ends,
    // as in 40 + 6 + 3 = 49. A new width therefore shifts the stripes after it. The paints below
    // pair up with the stripes by index.
    static constexpr std::array<Stripe, 4> stripes{{{40, 6}, {49, 3}, {55, 7}, {65, 4}}};
    const std::array<KestFlatPaint, 4> paints{t.cutout(0.92), t.cutout(0.78), t.cutout(0.92), t.onPrimaryAccent()};
    for (std::size_t i = 0; i < stripes.size(); ++i)
        fill(roundedRect(stripes[i].x, 38, stripes[i].width, 24, 1.5), paints[i], p);
}

void drawKestHeadlines(QPainter& p, const KestEmblemTone& t) {
    // Four tips 5.4 units from (74, 29) alternate with inner points 1.6 units away on both axes.
    // That centre is also the centre of the accent circle, 65.8 + 16.4 / 2 and 20.8 + 16.4 / 2.
    static constexpr std::array<QPointF, 8> star{{
        {74, 23.6},
        {75.6, 27.4},
        {79.4, 29},
        {75.6, 30.6},
        {74, 34.4},
        {72.4, 30.6},
        {68.6, 29},
        {72.4, 27.4},
    }};
    // The dot and both arcs share this centre. With angles growing clockwise, -90 to 0 is the
    // quarter to the upper right.
    const QPointF centre(33, 68);
    fill(roundedRect(26, 19, 54, 48, 10.5), t.mid(), p);
    halo(roundedRect(18, 27, 58, 56, 12), t, p);
    fill(roundedRect(20, 29, 54, 52, 10.5), t.primary(), p);
    fillEllipse(circle(27.8, 62.8, 10.4), t.onPrimaryAccent(), p);
    strokePaint(arc(centre, 16.5, -90, 0), t.cutout(0.95), 5.2, p);
    strokePaint(arc(centre, 28.5, -90, 0), t.cutout(0.76), 5.2, p);
    // The halo has radius 10.2 against the circle's 8.2, and their boxes differ so that both stay
    // centred on (74, 29). It must follow the sheets, which the circle overlaps.
    halo(ellipse(circle(63.8, 18.8, 20.4)), t, p);
    fillEllipse(circle(65.8, 20.8, 16.4), t.accent(), p);
    fill(polygonFrom(star), t.cutout(1), p);
}

void drawKestTray(QPainter& p, const KestEmblemTone& t) {
    fill(roundedRect(16, 24, 68, 17, 6.5), t.primary(), p);
    // The cutout starts one unit above the bar's top edge, so no thin strip of the bar remains
    // there.
    fill(roundedRect(40, 23, 20, 8, 3), t.cutout(1), p);
    fill(roundedRect(23, 33, 14, 3.6, 1.8), t.cutout(0.84), p);
    fillEllipse(disc({67, 32.5}, 4.6), t.onPrimaryAccent(), p);
    fillEllipse(disc({74, 32.5}, 4.6), t.cutout(0.92), p);
    // The connector spans the gap between the bar's lower edge at y 41 and the panel's upper edge
    // at 48. The panel follows and covers its lower end.
    stroke(segment({50, 41}, {50, 48}), t.accent(), 3.8, p);
    fill(roundedRect(24, 48, 52, 30, 7), t.mid(), p);
    const QPainterPath inner = roundedRect(29, 53, 42, 20, 4.5);
    fill(inner, t.soft(), p);
    stroke(inner, t.primary(), 2.4, p);
    const std::array<QColor, 4> tiles{t.primary(), t.accent(), t.primary(), t.primaryAlpha(0.6)};
    // Tiles 7 wide at a step of 9 leave gaps of 2 and run from x 33 to 67, which is 4 units inside
    // the frame on both sides.
    for (int i = 0; i < 4; ++i)
        fill(roundedRect(33 + 9 * i, 57, 7, 12, 2), tiles[i], p);
}

}  // namespace

// Returns true once the member's emblem is painted. For a member without a case it returns false
// and leaves the painter untouched, so the caller can tell that nothing was drawn.
bool draw(KestAppIdentity member, QPainter& p, const KestEmblemTone& t) {
    using A = KestAppIdentity;
    switch (member) {
        case A::kestWorkbench:
            drawKestWorkbench(p, t);
            return true;
        case A::clipRelay:
            drawClipRelay(p, t);
            return true;
        case A::tagScrubber:
            drawTagScrubber(p, t);
            return true;
        case A::clutterSweep:
            drawClutterSweep(p, t);
            return true;
        case A::massRetitle:
            drawMassRetitle(p, t);
            return true;
        case A::stashLedge:
            drawStashLedge(p, t);
            return true;
        case A::kestStarter:
            drawKestStarter(p, t);
            return true;
        case A::kestSnippet:
            drawKestSnippet(p, t);
            return true;
        case A::kestJotter:
            drawKestJotter(p, t);
            return true;
        case A::kestMemoPro:
            drawKestMemoPro(p, t);
            return true;
        case A::kestSeek:
            drawKestSeek(p, t);
            return true;
        case A::kestAutomate:
            drawKestAutomate(p, t);
            return true;
        case A::kestPodium:
            drawKestPodium(p, t);
            return true;
        case A::kestSheaf:
            drawKestSheaf(p, t);
            return true;
        case A::kestBubble:
            drawKestBubble(p, t);
            return true;
        case A::kestIsland:
            drawKestIsland(p, t);
            return true;
        case A::kestPomodoro:
            drawKestPomodoro(p, t);
            return true;
        case A::kestTodo:
            drawKestTodo(p, t);
            return true;
        case A::kestVigil:
            drawKestVigil(p, t);
            return true;
        case A::kestTuner:
            drawKestTuner(p, t);
            return true;
        case A::kestUtility:
            drawKestUtility(p, t);
            return true;
        case A::kestRefresh:
            drawKestRefresh(p, t);
            return true;
        case A::kestArchive:
            drawKestArchive(p, t);
            return true;
        case A::kestSage:
            drawKestSage(p, t);
            return true;
        case A::kestPost:
            drawKestPost(p, t);
            return true;
        case A::kestGrid:
            drawKestGrid(p, t);
            return true;
        case A::kestNavigator:
            drawKestNavigator(p, t);
            return true;
        case A::kestAllround:
            drawKestAllround(p, t);
            return true;
        case A::kestOptical:
            drawKestOptical(p, t);
            return true;
        case A::kestRaster:
            drawKestRaster(p, t);
            return true;
        case A::kestReplica:
            drawKestReplica(p, t);
            return true;
        case A::kestDocuments:
            drawKestDocuments(p, t);
            return true;
        case A::kestStickers:
            drawKestStickers(p, t);
            return true;
        case A::kestHeadlines:
            drawKestHeadlines(p, t);
            return true;
        case A::kestTray:
            drawKestTray(p, t);
            return true;
        // Because of this default, a compiler's check for unhandled enumerators usually stays
        // silent: a new member without a case shows up only as a false result at run time.
        default:
            return false;
    }
}

}  // namespace KestEmblemArtworkProductivity
