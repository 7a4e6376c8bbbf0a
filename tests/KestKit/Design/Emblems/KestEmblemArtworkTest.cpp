// Pixels read back from rendered emblems: where shapes land (no flip, no mirror, arcs turning the
// right way), what erasing leaves, and what each tone paints.
#include "EmblemPixels.h"
#include "KestKit/Design/Emblems/KestEmblemArtworkMedia.h"

#include <gtest/gtest.h>

namespace {

using A = KestAppIdentity;
using namespace EmblemPixels;

const QColor cutoutColor(238, 241, 247);

TEST(KestEmblemArtworkTest, LensmereOnGlassErasesPeaksAndSun) {
    const QImage emblem = render(A::lensmere);
    const double frame = alphaAt(emblem, {30, 32});
    EXPECT_NEAR(frame, 0.98, 0.01);
    EXPECT_EQ(alphaAt(emblem, {40, 62}), 0.0);                    // large peak
    EXPECT_NEAR(alphaAt(emblem, {63, 66}) / frame, 0.379, 0.02);  // small peak beside it
    EXPECT_NEAR(alphaAt(emblem, {63, 38}) / frame, 0.14, 0.02);   // sun, upper right
    // Mirrored or flipped, the frame would stand where the sun and the peaks are.
    EXPECT_NEAR(alphaAt(emblem, {37, 38}), frame, 0.01);
    EXPECT_NEAR(alphaAt(emblem, {40, 36}), frame, 0.01);
    EXPECT_EQ(alphaAt(emblem, {50, 80}), 0.0);  // outside the frame
}

TEST(KestEmblemArtworkTest, LensmereOnFlatPaintsEverythingOpaque) {
    const QImage emblem = render(A::lensmere, flat());
    EXPECT_TRUE(near(at(emblem, {63, 38}), QColor(255, 128, 0)));
    EXPECT_TRUE(near(at(emblem, {30, 32}), QColor(0, 0, 255)));
    // #EEF1F7 at 0.88 over blue.
    EXPECT_TRUE(near(at(emblem, {40, 62}), QColor(209, 212, 248)));
    for (double y = 28; y <= 72; y += 2)
        for (double x = 25; x <= 75; x += 2)
            ASSERT_EQ(at(emblem, {x, y}).alpha(), 255) << x << "," << y;
}

TEST(KestEmblemArtworkTest, HeadlinesHaloArcsAndStar) {
    const QImage glass = render(A::kestHeadlines);
    const QImage flatEmblem = render(A::kestHeadlines, flat());
    EXPECT_EQ(alphaAt(glass, {75, 40}), 0.0);  // back card, under the halo
    EXPECT_TRUE(near(at(flatEmblem, {75, 40}), QColor(0, 0, 255, 117))) << at(flatEmblem, {75, 40});
    EXPECT_EQ(alphaAt(glass, {74, 29}), 0.0);  // star centre
    EXPECT_TRUE(near(at(flatEmblem, {74, 29}), cutoutColor));
    // The inner arc runs from the top clockwise to the right: through -45°, not +45°.
    EXPECT_EQ(alphaAt(glass, {44.67, 56.33}), 0.0);
    EXPECT_NEAR(alphaAt(glass, {44.67, 79.67}), 0.98, 0.01);
    EXPECT_TRUE(near(at(flatEmblem, {44.67, 56.33}), QColor(226, 229, 247)));  // 0.95 over blue
}

TEST(KestEmblemArtworkTest, PilotSurferBandsHoleAndStar) {
    // Finely sampled: (50, 60) lies 0.2 units inside the ring's antialiased edge.
    const QImage glass = render(A::pilotSurfer, KestEmblemTone::whiteGlass(), 1000);
    const QImage flatEmblem = render(A::pilotSurfer, flat(), 1000);
    EXPECT_NEAR(alphaAt(glass, {42, 40}), 0.44, 0.01);  // band 2
    EXPECT_NEAR(alphaAt(glass, {66, 70}), 0.72, 0.01);  // band 3
    EXPECT_NEAR(alphaAt(flatEmblem, {42, 40}), 0.36, 0.01);
    EXPECT_NEAR(alphaAt(flatEmblem, {66, 70}), 0.68, 0.01);
    EXPECT_NEAR(alphaAt(glass, {50, 24}), 0.98, 0.01);  // band 1, just below its first point
    EXPECT_EQ(alphaAt(glass, {50, 19.5}), 0.0);
    EXPECT_EQ(alphaAt(glass, {50, 60}), 0.0);  // hole, outside ring and stars
    EXPECT_TRUE(near(at(flatEmblem, {50, 60}), cutoutColor));
    EXPECT_NEAR(alphaAt(glass, {50, 52.2}), 0.98, 0.01);  // large star
    EXPECT_TRUE(near(at(flatEmblem, {50, 52.2}), QColor(0, 0, 255)));
}

TEST(KestEmblemArtworkTest, PartialErasesKeepTheirShare) {
    // kestRecovery: the bands erase 0.62 of the ring on glass and are accent on a flat tone.
    const QImage recovery = render(A::kestRecovery);
    EXPECT_NEAR(alphaAt(recovery, {50, 28.5}) / 0.98, 0.38, 0.02);
    EXPECT_NEAR(alphaAt(recovery, {71.5, 50}) / 0.98, 0.38, 0.02);
    EXPECT_NEAR(alphaAt(recovery, {65.2, 34.8}), 0.98, 0.01);  // between bands
    EXPECT_TRUE(near(at(render(A::kestRecovery, flat()), {50, 71.5}), QColor(255, 128, 0)));

    // kestBastion: the block halves the crest on glass.
    EXPECT_NEAR(alphaAt(render(A::kestBastion), {50, 49}), 0.49, 0.01);
    EXPECT_TRUE(near(at(render(A::kestBastion, flat()), {50, 49}), QColor(255, 128, 0)));
    // The brick lines stay inside the crest on a flat tone, where they are painted.
    EXPECT_EQ(alphaAt(render(A::kestBastion, flat()), {24, 43}), 0.0);
}

TEST(KestEmblemArtworkTest, CratesFacesAndGaps) {
    const QImage glass = render(A::kestCrates);
    const QImage flatEmblem = render(A::kestCrates, flat());
    EXPECT_NEAR(alphaAt(glass, {63, 58.4}), 0.38, 0.01);
    EXPECT_TRUE(near(at(flatEmblem, {63, 58.4}), QColor(255, 128, 0, 235))) << at(flatEmblem, {63, 58.4});
    EXPECT_NEAR(alphaAt(glass, {36, 56}), 0.65, 0.01);
    EXPECT_NEAR(alphaAt(flatEmblem, {36, 56}), 0.72, 0.01);
    for (const QImage& emblem : {glass, flatEmblem}) {
        EXPECT_EQ(alphaAt(emblem, {62, 43}), 0.0);  // between top and right face
        EXPECT_EQ(alphaAt(emblem, {50, 62}), 0.0);  // between left and right face
    }
}

TEST(KestEmblemArtworkTest, SageNodesSitOnTheAngleTable) {
    const QImage emblem = render(A::kestSage, flat());
    const QPointF nodes[] = {{50, 26.5}, {70.35, 38.25}, {70.35, 61.75}, {50, 73.5}, {29.65, 61.75}, {29.65, 38.25}};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(near(at(emblem, nodes[i]), i % 2 ? QColor(255, 128, 0) : QColor(0, 0, 255))) << i;
}

TEST(KestEmblemArtworkTest, HalosOnlyOnGlass) {
    // kestTodo: the gap between the front and the back panel exists on glass only.
    EXPECT_EQ(alphaAt(render(A::kestTodo), {69, 40}), 0.0);
    EXPECT_TRUE(near(at(render(A::kestTodo, flat()), {69, 40}), QColor(0, 0, 255, 117)));
}

TEST(KestEmblemArtworkTest, MembersThatIgnoreTheGlassFlag) {
    for (const A member :
         {A::kestAutomate, A::kestPodium, A::kestVigil, A::kestRefresh, A::kestGrid, A::kestTranscode, A::kestFader,
          A::kestTunes, A::kestDictate, A::kestWhiteboard, A::kestTransfer, A::kestFetcher})
        EXPECT_EQ(render(member, flat()), render(member, flatColoursOnGlass())) << member.rawValue().toStdString();
    // And the opposite: a member that reads the flag does change with it.
    EXPECT_NE(render(A::kestCapture, flat()), render(A::kestCapture, flatColoursOnGlass()));
}

TEST(KestEmblemArtworkTest, ReaperNeverUsesTheAccent) {
    const KestEmblemTone other = KestEmblemTone::flatLight(QColor(0, 0, 255), QColor(0, 200, 0));
    EXPECT_EQ(render(A::kestReaper, flat()), render(A::kestReaper, other));
}

TEST(KestEmblemArtworkTest, DerivedShadesFollowTheLuma) {
    using namespace KestEmblemArtworkMedia;
    const DerivedShades nearWhite = arcadeShades(KestEmblemTone::flatLight(QColor(250, 250, 250), Qt::red));
    EXPECT_EQ(nearWhite.first, QColor(95, 134, 194));
    EXPECT_EQ(nearWhite.second, QColor(66, 98, 150));
    EXPECT_EQ(broadcastShades(KestEmblemTone::flatLight(Qt::white, Qt::red)).second, QColor(126, 156, 206));

    // Blue: 60 % of it with 40 % of #EEF1F7, opaque.
    const DerivedShades blue = arcadeShades(flat());
    EXPECT_TRUE(near(blue.first, QColor(95, 96, 252), 1));
    EXPECT_EQ(blue.first.alpha(), 255);
    // An invalid primary colour falls back to the defaults instead of black.
    const DerivedShades fallback = broadcastShades(KestEmblemTone::flatLight(QColor(), Qt::red));
    EXPECT_TRUE(near(fallback.first,
                     QColor::fromRgbF(0.44 * 0.15 + 0.56 * 238 / 255.0, 0.44 * 0.18 + 0.56 * 241 / 255.0,
                                      0.44 * 0.51 + 0.56 * 247 / 255.0),
                     1));
    // On glass the shades are translucent primaries.
    EXPECT_NEAR(arcadeShades(KestEmblemTone::whiteGlass()).second.alphaF(), 0.28, 1e-3);

    // Drawn: case 50 on a near-white primary shows a fixed blue facet.
    const QImage cube = render(A::kestArcadeMaker, KestEmblemTone::flatLight(QColor(250, 250, 250), Qt::red));
    EXPECT_TRUE(near(at(cube, {46, 27}), QColor(95, 134, 194)));  // corner piece of the top face
}

TEST(KestEmblemArtworkTest, ToneRolesTable) {
    const KestEmblemTone glass = KestEmblemTone::whiteGlass();
    const KestEmblemTone flatTone = flat();
    const struct {
        double alpha, glassStrength;
    } cutouts[] = {{0.1, 0.55}, {0.54, 0.621}, {0.7, 0.805}, {0.88, 1.0}, {1.0, 1.0}, {2.0, 1.0}};
    for (const auto& row : cutouts) {
        const KestFlatPaint onGlass = glass.cutout(row.alpha);
        EXPECT_TRUE(onGlass.isCutout());
        EXPECT_NEAR(onGlass.strength, row.glassStrength, 1e-9) << row.alpha;
        const KestFlatPaint onFlat = flatTone.cutout(row.alpha);
        EXPECT_FALSE(onFlat.isCutout());
        EXPECT_NEAR(onFlat.paintColor.alphaF(), std::min(row.alpha, 1.0), 1e-3);
    }
    EXPECT_NEAR(glass.onPrimaryAccent().strength, 0.86, 1e-9);  // exactly, not through cutout()
    EXPECT_EQ(flatTone.onPrimaryAccent().paintColor, QColor(255, 128, 0));
    EXPECT_NEAR(glass.soft().alphaF(), 0.16, 1e-3);
    EXPECT_NEAR(flatTone.soft().alphaF(), 0.11, 1e-3);
    EXPECT_NEAR(glass.stroke().alphaF(), 0.42, 1e-3);
    EXPECT_NEAR(flatTone.stroke().alphaF(), 0.28, 1e-3);
    EXPECT_FALSE(KestEmblemTone::withAlpha(QColor(), 0.5).isValid());
}

}  // namespace
