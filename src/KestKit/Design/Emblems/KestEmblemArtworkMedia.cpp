/*
 * Draws flat emblems by layering filled and stroked shapes on a painter whose units put the middle
 * of the picture at (50, 50). The drawings take their colours from the tone and paint back to
 * front, so the order of calls decides what stays visible. Two of them need an extra pair of
 * shades: arcadeShades and broadcastShades take it from the tone on white glass, and otherwise
 * pass a constant rule to derive, which picks fixed colours for a bright primary or mixes a darker
 * one into the cutout colour. Apart from those constant rules, nothing is kept between calls.
 */
#include "KestKit/Design/Emblems/KestEmblemArtworkMedia.h"

#include <QPainter>
#include <array>

using namespace KestFlatDraw;

namespace KestEmblemArtworkMedia {

namespace {

// The numbers behind one emblem's pair of shades. Shares run from 0 to 1, and a larger share stays
// closer to the primary, so with a dark primary 0.60 gives a darker shade than 0.42.
struct ShadeRule {
    std::array<qreal, 3> defaults;     // used when the primary colour has no RGB components
    QColor brightFirst, brightSecond;  // for a primary colour of luma above 0.72
    qreal firstShare, secondShare;     // otherwise: this share of P, the rest #EEF1F7
};

// Blends each channel linearly and returns an opaque colour, since no alpha is passed on. A red of
// 0.17 at share 0.60 against a light red of 0.9 gives 0.60 * 0.17 + 0.40 * 0.9 = 0.462. While the
// share and both inputs lie in 0 to 1, so does the result, which is the range fromRgbF expects.
QColor mixWithCutout(const std::array<qreal, 3>& rgb, qreal share) {
    const QColor light = KestEmblemTone::cutoutColor();
    auto mix = [&](qreal p, float l) { return static_cast<float>(share * p + (1 - share) * l); };
    return QColor::fromRgbF(mix(rgb[0], light.redF()), mix(rgb[1], light.greenF()), mix(rgb[2], light.blueF()));
}

// Picks one of two ways by the brightness of the primary. The alpha of the primary plays no part,
// because only its three colour channels are read.
DerivedShades derive(const KestEmblemTone& tone, const ShadeRule& rule) {
    std::array<qreal, 3> rgb = rule.defaults;
    // An invalid colour leaves the defaults in place, and these go through the same brightness
    // test. The arcade defaults have a luma of about 0.24 and the broadcast ones about 0.21, so
    // both end up mixed.
    if (tone.primaryColor.isValid()) {
        // Converting first lets a colour held as HSV or another model give its red, green and
        // blue.
        const QColor p = tone.primaryColor.toRgb();
        rgb = {p.redF(), p.greenF(), p.blueF()};
    }
    const qreal luma = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
    // A bright primary mixed with the light cutout colour would give two pale shades with little
    // contrast, hence the fixed pair. Pure yellow has a luma of 0.886 and takes it; (0.9, 0.7,
    // 0.2) comes to about 0.703 and is still mixed. Exactly 0.72 is mixed too.
    if (luma > 0.72) return {rule.brightFirst, rule.brightSecond};
    return {mixWithCutout(rgb, rule.firstShare), mixWithCutout(rgb, rule.secondShare)};
}

}  // namespace

// On white glass the shades come from the tone and the rule is not consulted. Otherwise a dark
// primary gives a first shade darker than the second, while the fixed bright pair has the lighter
// colour first.
DerivedShades arcadeShades(const KestEmblemTone& tone) {
    if (tone.isWhiteGlass) return {tone.mid(), tone.primaryAlpha(0.28)};
    static const ShadeRule rule{{0.17, 0.21, 0.54}, QColor(95, 134, 194), QColor(66, 98, 150), 0.60, 0.42};
    return derive(tone, rule);
}

// With a dark primary the first shade, at share 0.44, is the lighter one; in the fixed bright pair
// it is the darker one. On white glass the two are equal.
DerivedShades broadcastShades(const KestEmblemTone& tone) {
    if (tone.isWhiteGlass) return {tone.mid(), tone.mid()};
    static const ShadeRule rule{{0.15, 0.18, 0.51}, QColor(112, 144, 196), QColor(126, 156, 206), 0.44, 0.56};
    return derive(tone, rule);
}

// The second peak overlaps the first between x 47 and 57 at the base, so it must follow it to read
// as a separate layer. The circle's position is the top left of its box: 57.2 + 11.6 / 2 puts the
// centre at (63, 38).
void drawLensmere(QPainter& painter, const KestEmblemTone& tone) {
    fill(roundedRect(22, 25, 56, 50, 9), tone.primary(), painter);
    fill(polygon({{28, 69}, {44, 46}, {57, 69}}), tone.cutout(0.88), painter);
    fill(polygon({{47, 69}, {60, 52}, {72, 69}}), tone.cutout(0.54), painter);
    fillEllipse(circle(57.2, 32.2, 11.6), tone.onPrimaryAccent(), painter);
}

void drawKestCapture(QPainter& painter, const KestEmblemTone& tone) {
    // Each row is one corner, listed end, bend, end. The corners mirror each other about 50, as 24
    // + 76 = 100, so moving one means moving the other three.
    static constexpr std::array<std::array<QPointF, 3>, 4> brackets{{
        {{{24, 37}, {24, 24}, {37, 24}}},
        {{{63, 24}, {76, 24}, {76, 37}}},
        {{{76, 63}, {76, 76}, {63, 76}}},
        {{{37, 76}, {24, 76}, {24, 63}}},
    }};
    for (const auto& b : brackets)
        stroke(polyline({b[0], b[1], b[2]}), tone.primary(), 4.6, painter);
    // The larger disc goes first, or it would hide the smaller one.
    fillEllipse(disc({50, 50}, 28), tone.mid(), painter);
    fillEllipse(disc({50, 50}, 15), primaryOnGlass(tone), painter);
}

void drawKestViewfinder(QPainter& painter, const KestEmblemTone& tone) {
    const QPointF centre(50, 50);
    fillEllipse(disc(centre, 52), tone.primary(), painter);
    // Each blade runs from radius 10.5 to radius 25.5 while turning 48 degrees, which gives the
    // slant; blade 1 goes from 60 to 108 degrees. The body has radius 26, so the outer end stops
    // just inside its rim.
    for (int k = 0; k < 6; ++k) {
        const QPainterPath blade = segment(onCircle(centre, 10.5, k * 60.0), onCircle(centre, 25.5, k * 60.0 + 48));
        // On white glass the blade is erased from the body already painted, so the body has to
        // come first. On a flat tone the same line is painted in the cutout colour.
        if (tone.isWhiteGlass)
            eraseStroke(blade, 1, 2.6, painter);
        else
            stroke(blade, KestEmblemTone::cutoutColor(), 2.6, painter);
    }
    // The radius is 10.5, exactly where the blades begin, so this disc has to come after them to
    // cover their inner ends.
    fillEllipse(disc(centre, 21), tone.cutout(1), painter);
    fillEllipse(disc(centre, 13), tone.accent(), painter);
}

// The clips of the two upper tracks leave x 42 to 50 free, and the playhead is centred in that gap
// at x 46. It is painted last because it crosses the third bar, which has no gap.
void drawKestTrimmer(QPainter& painter, const KestEmblemTone& tone) {
    fill(roundedRect(21, 31, 21, 11, 3.4), tone.primary(), painter);
    fill(roundedRect(50, 31, 29, 11, 3.4), tone.primaryAlpha(0.38), painter);
    fill(roundedRect(21, 46.5, 21, 11, 3.4), tone.primaryAlpha(0.32), painter);
    fill(roundedRect(50, 46.5, 29, 11, 3.4), tone.primary(), painter);
    fill(roundedRect(21, 62, 44, 8, 3), tone.primaryAlpha(0.24), painter);
    fill(roundedRect(44.5, 26, 3, 48, 1.5), primaryOnGlass(tone), painter);
    fill(polygon({{40.6, 22.5}, {51.4, 22.5}, {46, 29.8}}), primaryOnGlass(tone), painter);
}

void drawKestTheater(QPainter& painter, const KestEmblemTone& tone) {
    fill(roundedRect(21, 26, 58, 48, 9), tone.primary(), painter);
    fill(polygon({{43, 38}, {62, 48.5}, {43, 59}}), tone.cutout(1), painter);
    // Track and progress share their left edge, height and radius, so the second covers the first
    // exactly for 22 of its 42 units, about 52 %.
    fill(roundedRect(29, 65, 42, 3.6, 1.8), tone.cutout(0.45), painter);
    fill(roundedRect(29, 65, 22, 3.6, 1.8), tone.onPrimaryAccent(), painter);
}

// The second arc and its head are the first pair turned half a circle about (50, 50): the angles
// differ by 180 degrees, and head corner (74, 34) becomes (26, 66). A change to one pair has to be
// repeated in the other to keep the symmetry.
void drawKestTranscode(QPainter& painter, const KestEmblemTone& tone) {
    const QPointF centre(50, 50);
    stroke(arc(centre, 24, -145, -20), tone.primary(), 5, painter);
    fill(polygon({{74, 34}, {73, 47}, {62, 41}}), tone.primary(), painter);
    stroke(arc(centre, 24, 35, 160), tone.mid(), 5, painter);
    fill(polygon({{26, 66}, {27, 53}, {38, 59}}), tone.mid(), painter);
    fill(polygon({{50, 40.5}, {59.5, 50}, {50, 59.5}, {40.5, 50}}), tone.accent(), painter);
}

// The sheet must be down before the text lines, which are cutouts in it. Each radius is half the
// bar height, which makes the ends round.
void drawKestPaper(QPainter& painter, const KestEmblemTone& tone) {
    foldedSheet(painter, tone);
    fill(roundedRect(35, 47.5, 22, 4.2, 2.1), tone.cutout(0.55), painter);
    fill(roundedRect(35, 56, 30, 4.2, 2.1), tone.cutout(0.55), painter);
    fill(roundedRect(35, 64.5, 17, 4.2, 2.1), tone.cutout(0.55), painter);
}

void drawKestLater(QPainter& painter, const KestEmblemTone& tone) {
    fill(roundedRect(22, 27, 26, 46, 6), tone.primary(), painter);
    fill(roundedRect(52, 27, 26, 46, 6), tone.mid(), painter);
    fill(roundedRect(28, 40, 14, 3.6, 1.8), tone.cutout(0.7), painter);
    fill(roundedRect(28, 49, 14, 3.6, 1.8), tone.cutout(0.55), painter);
    fill(roundedRect(28, 58, 10, 3.6, 1.8), tone.cutout(0.55), painter);
    // The ribbon hangs from the top edge of the right panel at y 27 and has to follow that panel.
    // Its notch comes from the middle point, 4.5 units higher than the two lower tips.
    fill(polygon({{59, 27}, {69, 27}, {69, 48}, {64, 43.5}, {59, 48}}), primaryOnGlass(tone), painter);
}

void drawKestFader(QPainter& painter, const KestEmblemTone& tone) {
    // The level is a height measured up from y 75. The knob position is stored apart and not
    // derived from it, so a new level needs a new knobY as well.
    struct Channel {
        qreal x, level, knobX, knobY;
        bool accentFill;
    };
    static constexpr std::array<Channel, 3> channels{{
        {29.8, 33, 25, 37.5, true},
        {47.8, 18, 43, 53.5, false},
        {65.8, 39, 61, 32, true},
    }};
    // Within a channel the order has to be track, level, knob, as each covers part of the one
    // before.
    for (const Channel& c : channels)
        fill(roundedRect(c.x, 25, 4.4, 50, 2.2), tone.primaryAlpha(0.24), painter);
    // Subtracting the level turns a height into a top edge, since y grows downwards: level 33
    // starts at y 42 and ends at 75. Its knob spans 37.5 to 44.9 and so sits over that top edge.
    for (const Channel& c : channels)
        fill(roundedRect(c.x, 75 - c.level, 4.4, c.level, 2.2), c.accentFill ? tone.accent() : tone.primaryAlpha(0.8),
             painter);
    for (const Channel& c : channels)
        fill(roundedRect(c.knobX, c.knobY, 14, 7.4, 2.6), tone.primary(), painter);
}

// Each stem ends at the height of its note head's centre, 67 on the left and 61 on the right, and
// lies along the head's right side. The beam follows the stems so that it covers their tops.
void drawKestTunes(QPainter& painter, const KestEmblemTone& tone) {
    fill(roundedRect(37, 29, 5.5, 38, 2.75), tone.primary(), painter);
    fill(roundedRect(65, 24, 5.5, 37, 2.75), tone.primary(), painter);
    fill(polygon({{37, 29}, {70.5, 22}, {70.5, 31}, {37, 38}}), tone.accent(), painter);
    fillEllipse(circle(24.7, 58.2, 17.6), tone.primary(), painter);
    fillEllipse(circle(52.7, 52.2, 17.6), tone.primary(), painter);
}

void drawKestDictate(QPainter& painter, const KestEmblemTone& tone) {
    fill(roundedRect(41.5, 23, 17, 30, 8.5), tone.primary(), painter);
    // Angles grow clockwise on screen, so 10 to 170 degrees is the lower bow. Its lowest point is
    // 46 + 15 = 61, where the stem begins.
    stroke(arc({50, 46}, 15, 10, 170), tone.mid(), 4.2, painter);
    stroke(segment({50, 61}, {50, 72}), tone.primary(), 4.2, painter);
    stroke(segment({40, 73}, {60, 73}), tone.primary(), 4.4, painter);
    fill(roundedRect(23, 37, 4.8, 18, 2.4), tone.accent(), painter);
    fill(roundedRect(72.2, 37, 4.8, 18, 2.4), tone.accent(), painter);
}

void drawKestSonic(QPainter& painter, const KestEmblemTone& tone) {
    struct Bar {
        qreal centreX, height;
        bool strong;
    };
    static constexpr std::array<Bar, 7> bars{{
        {24, 18, false},
        {32.5, 32, true},
        {41, 46, true},
        {49.5, 38, false},
        {58, 50, true},
        {66.5, 28, false},
        {75, 16, false},
    }};
    // Bars are centred on y 50, so a height of 46 runs from 27 to 73. The minimum keeps the radius
    // within half the height; it would matter for a bar shorter than 5.2, and the shortest here is
    // 16.
    for (const Bar& bar : bars)
        fill(roundedRect(bar.centreX - 2.6, 50 - bar.height / 2, 5.2, bar.height, std::min(2.6, bar.height / 2)),
             bar.strong ? tone.primary() : tone.mid(), painter);
    // The marker shares its centre, x 49.5, with the fourth bar and must follow the bars to stay
    // visible across it.
    fill(roundedRect(48.1, 21, 2.8, 58, 1.4), primaryOnGlass(tone), painter);
}

// The straight line ends in the centres of the two accent circles, (29, 32) and (71, 68). The
// curve ends close to the centres of the two squares. Painting these marks last hides the line
// ends.
void drawKestWhiteboard(QPainter& painter, const KestEmblemTone& tone) {
    stroke(segment({29, 32}, {71, 68}), tone.mid(), 2.6, painter);
    QPainterPath curve;
    curve.moveTo(26, 71);
    curve.cubicTo(26, 32, 74, 68, 74, 29);
    stroke(curve, tone.primary(), 4.8, painter);
    fillEllipse(circle(23.8, 26.8, 10.4), tone.accent(), painter);
    fillEllipse(circle(65.8, 62.8, 10.4), tone.accent(), painter);
    fill(roundedRect(21, 66, 10.5, 10.5, 2.6), tone.primary(), painter);
    fill(roundedRect(68.5, 23.5, 10.5, 10.5, 2.6), tone.primary(), painter);
}

// The first three circles share the centre (50, 52.5) and shrink from 27 to 17.6 to 8.8, so they
// must be painted in that order to leave rings. Their positions are top left corners, so a new
// diameter also needs a new position.
void drawKestGallery(QPainter& painter, const KestEmblemTone& tone) {
    fill(roundedRect(37, 25, 26, 10, 4), tone.mid(), painter);
    fill(roundedRect(21, 32, 58, 41, 9), tone.primary(), painter);
    fillEllipse(circle(36.5, 39, 27), tone.cutout(1), painter);
    fillEllipse(circle(41.2, 43.7, 17.6), tone.primary(), painter);
    fillEllipse(circle(45.6, 48.1, 8.8), tone.onPrimaryAccent(), painter);
    fillEllipse(circle(66.2, 37.2, 5.6), tone.onPrimaryAccent(), painter);
}

void drawKestArcadeMaker(QPainter& painter, const KestEmblemTone& tone) {
    // The cube's three faces, each a parallelogram from a corner along two edges; facets are
    // given in those edge fractions, cut at 36 % and 64 %.
    struct Face {
        // A point is the origin plus fractions of the two edges. On the top face (.36, .36) gives
        // (50, 31.44), and (1, 1) gives the cube's centre (50, 50).
        QPointF origin, alongU, alongV;
        QPointF at(qreal u, qreal v) const { return origin + u * alongU + v * alongV; }
    };
    // Six corners of a hexagon of radius 29 about the centre: 29 * cos 30° = 25.11 across and 29 /
    // 2 = 14.5 up or down.
    const QPointF top(50, 21), upperRight(75.11, 35.5), lowerRight(75.11, 64.5), bottom(50, 79), lowerLeft(24.89, 64.5),
        upperLeft(24.89, 35.5), centre(50, 50);
    const Face topFace{top, upperRight - top, upperLeft - top};
    const Face leftFace{centre, upperLeft - centre, bottom - centre};
    const Face rightFace{centre, upperRight - centre, bottom - centre};

    // The values index the colour array in the loop below, so both must keep the same order.
    enum Paint : quint8 { primary, accent, firstShade, secondShade };
    struct Facet {
        const Face* face;
        Paint paint;
        int count;
        // Facets with fewer than six corners leave the remaining slots at (0, 0). The count keeps
        // the loop from drawing lines to them.
        std::array<QPointF, 6> corners;  // (u, v) pairs
    };
    const DerivedShades shades = arcadeShades(tone);
    // The facets of a face tile it without overlapping, so translucent shades do not build up.
    // Cutting off a corner at .64 therefore takes two entries: the clipped shape and the triangle
    // that fills the corner.
    const std::array<Facet, 11> facets{{
        {&topFace, primary, 6, {{{.36, 0}, {1, 0}, {1, 1}, {0, 1}, {0, .36}, {.36, .36}}}},
        {&topFace, firstShade, 4, {{{0, 0}, {.36, 0}, {.36, .36}, {0, .36}}}},
        {&rightFace, firstShade, 4, {{{0, 0}, {1, 0}, {1, .36}, {0, .36}}}},
        {&rightFace, primary, 5, {{{0, .36}, {1, .36}, {1, .64}, {.64, 1}, {0, 1}}}},
        {&rightFace, secondShade, 3, {{{1, .64}, {1, 1}, {.64, 1}}}},
        {&leftFace, accent, 4, {{{0, 0}, {.36, 0}, {.36, .36}, {0, .36}}}},
        {&leftFace, firstShade, 4, {{{.36, 0}, {1, 0}, {1, .36}, {.36, .36}}}},
        {&leftFace, firstShade, 4, {{{.64, .36}, {1, .36}, {1, .64}, {.64, 1}}}},
        {&leftFace, secondShade, 3, {{{1, .64}, {1, 1}, {.64, 1}}}},
        {&leftFace, firstShade, 5, {{{0, .36}, {.64, .36}, {.64, 1}, {.36, 1}, {0, .64}}}},
        {&leftFace, secondShade, 3, {{{0, .64}, {.36, 1}, {0, 1}}}},
    }};
    for (const Facet& facet : facets) {
        QPainterPath path;
        bool first = true;
        for (int i = 0; i < facet.count; ++i) {
            const QPointF uv = facet.corners[i];
            const QPointF point = facet.face->at(uv.x(), uv.y());
            if (first)
                path.moveTo(point);
            else
                path.lineTo(point);
            first = false;
        }
        path.closeSubpath();
        const QColor colors[] = {tone.primary(), tone.accent(), shades.first, shades.second};
        fill(path, colors[facet.paint], painter);
    }
}

void drawKestBroadcast(QPainter& painter, const KestEmblemTone& tone) {
    const DerivedShades shades = broadcastShades(tone);
    // The clip must not reach the body or the caller, so it is undone right after the two
    // antennas. Intersecting narrows a clip the caller may have set instead of replacing it.
    painter.save();
    // The antennas end inside the body: they are clipped to the band above its top edge.
    painter.setClipRect(QRectF(0, 0, 100, 31.5), Qt::IntersectClip);
    stroke(segment({41, 21.8}, {48.2, 31.8}), shades.first, 3.2, painter);
    stroke(segment({59, 21.8}, {51.8, 31.8}), shades.first, 3.2, painter);
    painter.restore();
    fill(roundedRect(19.5, 31.5, 61, 40.5, 7), tone.primary(), painter);
    fill(roundedRect(24.8, 36.8, 40.5, 29.9, 4.2), tone.cutout(1), painter);
    // The triangle's tip at y 51.75 is the middle of the screen, 36.8 + 29.9 / 2.
    fill(polygon({{40.2, 44.2}, {53.2, 51.75}, {40.2, 59.3}}), tone.primary(), painter);
    fill(roundedRect(69.2, 38.2, 6.2, 6.2, 3.1), tone.onPrimaryAccent(), painter);
    for (const qreal y : {50.0, 55.5, 61.0})
        fill(roundedRect(69.2, y, 6.2, 2.5, 1.25), tone.cutout(0.55), painter);
    fill(roundedRect(35.5, 76.2, 29, 3.8, 1.9), shades.second, painter);
}

}  // namespace KestEmblemArtworkMedia
