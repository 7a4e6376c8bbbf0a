/*
 * Checks how a background is chosen and composed. An atmosphere is resolved from palette and
 * program identifier; the composer turns the result into a base canvas and an ordered set of glow
 * lobes, which motion may then shift; and the gradient factory spreads each peak opacity over nine
 * stops. The grain tile is tested separately, against fixed bytes. Most expectations are exact
 * numbers, so a change to a formula, a table or the order of the cases shows up here.
 */
#include "KestKit/Design/KestAtmosphericBackground.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <numbers>

using A = KestBackgroundAtmosphere;
using P = KestProductPalette;

TEST(KestAtmosphereTest, Fnv1aMatchesKnownHashes) {
    // Empty input must return the FNV-1a offset basis unchanged, as no byte has been mixed in.
    EXPECT_EQ(kestFNV1a64(QByteArray()), 0xcbf29ce484222325ULL);
    EXPECT_EQ(kestFNV1a64("com.kestrolyn.demo"), 0x20de88622b0c26f8ULL);
}

// A concrete atmosphere is returned as it is. For automatic, an identifier under the maker's
// prefix selects one of the five concrete cases by the remainder of its hash; other identifiers,
// or none, fall back to the palette. For com.kestrolyn.demo the hash above leaves 4 when divided
// by 5, which selects the last case, stageSpotlight.
TEST(KestAtmosphereTest, ResolutionFollowsPrefixAndHash) {
    struct Case {
        A atmosphere;
        P palette;
        // Having no identifier and having an empty one are different inputs, but both end at the
        // palette's choice.
        std::optional<QString> identifier;
        A expected;
    };
    const Case cases[] = {
        {A::stageSpotlight, P::deepViolet, std::nullopt, A::stageSpotlight},
        {A::horizonDrift, P::deepIndigo, QStringLiteral("com.kestrolyn.demo"), A::horizonDrift},
        {A::automatic, P::deepIndigo, std::nullopt, A::stageSpotlight},
        {A::automatic, P::deepViolet, QStringLiteral("com.kestrolyn.demo"), A::stageSpotlight},  // remainder 4
        {A::automatic, P::deepViolet, QStringLiteral("dev.kestrolyn.demo"), A::horizonDrift},    // remainder 2
        {A::automatic, P::deepIndigo, QStringLiteral("com.kestrolyn."), A::sidebarBloom},        // remainder 0
        {A::automatic, P::deepIndigo, QStringLiteral("\tCOM.KESTROLYN.DEMO\n"), A::stageSpotlight},
        {A::automatic, P::deepAmber, QStringLiteral("org.example.viewer"), A::horizonDrift},
        {A::automatic, P::deepAmber, QStringLiteral("com.kestrolyn"), A::horizonDrift},  // no dot after the maker
        {A::automatic, P::deepCobalt, QString(), A::cornerSanctuary},
        {A::automatic, P::deepCobalt, QStringLiteral("...."), A::cornerSanctuary},
    };
    for (const Case& c : cases) {
        // Several rows expect the same atmosphere, so the trace names the identifier that failed.
        SCOPED_TRACE(c.identifier.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(resolved(c.atmosphere, c.palette, c.identifier), c.expected);
    }
}

TEST(KestAtmosphereTest, TheProgramsIdentifierPicksItsOwnAtmosphere) {
    EXPECT_EQ(KestAppInfo::program().identifier, QLatin1String("com.kestrolyn.lensmere"));
    // Indigo's own fallback is stageSpotlight, so sidebarBloom shows that the program's identifier
    // was really used.
    EXPECT_EQ(resolved(A::automatic, P::deepIndigo), A::sidebarBloom);
    // A test can stand in for the program.
    EXPECT_EQ(resolved(A::automatic, P::deepIndigo, KestAppInfo{QStringLiteral("dev.kestrolyn.demo"), {}, {}}),
              A::horizonDrift);
    EXPECT_EQ(resolved(A::automatic, P::deepIndigo, KestAppInfo{}), A::stageSpotlight);
}

TEST(KestAtmosphereTest, OddIdentifiersStillResolveToAConcreteCase) {
    const QString tenKilobytes = QStringLiteral("com.kestrolyn.") + QString(10 * 1024, QChar(u'ä'));
    // Covers great length, letters outside ASCII, a character stored as a surrogate pair, an
    // embedded NUL and a lone space. The outcome itself is not pinned, just that it is a concrete
    // case.
    const QString identifiers[] = {tenKilobytes, QStringLiteral("com.kestrolyn.фото.写真.𝔘"),
                                   QStringLiteral("com.kestrolyn.\u0000x"), QStringLiteral(" ")};
    for (const QString& id : identifiers) {
        const A a = resolved(A::automatic, P::deepCoral, id);
        EXPECT_NE(a, A::automatic);
        EXPECT_TRUE(KestBackgroundAtmosphereConcreteCases().contains(a));
    }
}

TEST(KestAtmosphereTest, EnumerationsDecodeExactly) {
    EXPECT_EQ(KestBackgroundAtmosphereConcreteCases().size(), 5);
    // The order is part of the contract: remainder 0 selects this first case, so reordering the
    // list would give programs a different background.
    EXPECT_EQ(KestBackgroundAtmosphereConcreteCases().first(), A::sidebarBloom);
    // Raw values are matched with their exact case; a near miss gives no value instead of a
    // default.
    EXPECT_EQ(KestBackgroundAtmosphereFromRawValue(QStringLiteral("StageSpotlight")), std::nullopt);
    EXPECT_EQ(KestBackgroundMotionFromRawValue(QStringLiteral("static")), KestBackgroundMotion::static_);
    EXPECT_EQ(rawValue(KestBackgroundMotion::static_), QLatin1String("static"));
    EXPECT_EQ(KestBackgroundMotionFromJson(QJsonValue(QStringLiteral("oceanDrift"))), KestBackgroundMotion::oceanDrift);
    EXPECT_EQ(KestGlowColorRoleFromRawValue(QStringLiteral("abyssShadow")), KestGlowColorRole::abyssShadow);
    for (A a : KestBackgroundAtmosphereAllCases())
        EXPECT_EQ(KestBackgroundAtmosphereFromJson(toJson(a)), a);
}

TEST(KestAtmosphereTest, BaseCanvasPicksTonesAndMiddleStop) {
    using namespace KestAtmosphereComposer;
    // The composer accepts automatic without resolving it and treats it as sidebarBloom. The lobes
    // follow the same rule, so canvas and glow still match.
    EXPECT_EQ(baseCanvas(A::automatic), baseCanvas(A::sidebarBloom));
    const KestAtmospherePalette tones = atmospherePalette(P::deepIndigo);
    const QColor shadow = tones.shadow(), abyss = tones.abyss();

    const KestBaseCanvasSpec corner = baseCanvas(A::cornerSanctuary);
    EXPECT_EQ(corner.locations(), (std::array<double, 3>{0, 0.52, 1}));
    EXPECT_EQ(corner.colors(tones), (std::array<QColor, 3>{shadow, abyss, shadow}));

    const KestBaseCanvasSpec horizon = baseCanvas(A::horizonDrift);
    EXPECT_EQ(horizon.startPoint, QPointF(0.5, 0));
    EXPECT_EQ(horizon.locations()[1], 0.62);
    // With the same tone at the first two stops, the canvas stays even down to 0.62 and fades to
    // shadow below that. stageSpotlight is the reverse: it fades first and then stays even.
    EXPECT_EQ(horizon.colors(tones), (std::array<QColor, 3>{abyss, abyss, shadow}));
    EXPECT_EQ(baseCanvas(A::stageSpotlight).colors(tones), (std::array<QColor, 3>{shadow, abyss, abyss}));
}

TEST(KestAtmosphereTest, LobesComeInStackingOrder) {
    using namespace KestAtmosphereComposer;
    EXPECT_EQ(lobes(A::automatic), lobes(A::sidebarBloom));
    for (A a : KestBackgroundAtmosphereConcreteCases()) {
        // The shadow comes first and alone is checked as not scaling with intensity, so turning
        // the glow up does not deepen it.
        const auto list = lobes(a);
        EXPECT_EQ(list[0].role, KestGlowColorRole::abyssShadow);
        EXPECT_FALSE(list[0].scalesWithIntensity);
        EXPECT_EQ(list[1].role, KestGlowColorRole::primaryBloom);
        EXPECT_EQ(list[3].role, KestGlowColorRole::ambientLift);
        EXPECT_TRUE(list[3].scalesWithIntensity);
        EXPECT_EQ(list[2].radiusY, 0.42);
    }
    const KestRegionalGlowLobe expected{KestGlowColorRole::ambientLift, {0.88, 0.88}, 0.30, 0.28, 0.42, true};
    EXPECT_EQ(lobes(A::stageSpotlight)[3], expected);
    EXPECT_EQ(lobes(A::auroraCanopy)[0].center, QPointF(0.48, 0.88));
    EXPECT_EQ(hexForRole(atmospherePalette(P::deepCyan), KestGlowColorRole::abyssShadow), 0x030F17u);
}

TEST(KestAtmosphereTest, AnimatedLobeFollowsTheMotionFormula) {
    using namespace KestAtmosphereComposer;
    const KestRegionalGlowLobe central{KestGlowColorRole::primaryBloom, {0.5, 0.5}, 0.3, 0.4, 0.7, true};
    // Without motion the lobe comes back unchanged, whatever the time is.
    EXPECT_EQ(animatedLobe(central, 0, 12.5, KestBackgroundMotion::static_), central);

    const KestRegionalGlowLobe moved = animatedLobe(central, 0, 0, KestBackgroundMotion::oceanDrift);
    // At time 0 the centre moves by 0.0528 across and 0.074 down, to about (0.553, 0.574): the
    // drift does not start from rest.
    EXPECT_NEAR(moved.center.x() - 0.5, 0.24 * 0.22, 1e-12);
    EXPECT_NEAR(moved.center.y() - 0.5, 0.74 * 0.10, 1e-12);
    EXPECT_DOUBLE_EQ(moved.radiusX, 0.3);  // w = sin 0 = 0
    EXPECT_DOUBLE_EQ(moved.peakOpacity, 0.7);

    // At the crest of the breath an ambient lobe would pass 0.82 and is held there.
    const KestRegionalGlowLobe ambient{KestGlowColorRole::ambientLift, {0.1, 0.9}, 0.3, 0.3, 0.8, true};
    // The breath is a sine of 0.72 × time, so it peaks at (π / 2) / 0.72, about 2.18. There the
    // base of 0.8 would rise above the limit.
    const double crest = (std::numbers::pi / 2) / 0.72;
    EXPECT_DOUBLE_EQ(animatedLobe(ambient, 0, crest, KestBackgroundMotion::oceanDrift).peakOpacity, 0.82);

    const KestRegionalGlowLobe shadow{KestGlowColorRole::abyssShadow, {0.5, 0.5}, 0.4, 0.4, 0.74, false};
    const KestRegionalGlowLobe drifted = animatedLobe(shadow, 0, 0, KestBackgroundMotion::oceanDrift);
    // The shadow drifts by just 0.03 here and keeps its radius and opacity, so the dark area does
    // not pulse with the glow.
    EXPECT_NEAR(drifted.center.y(), 0.53, 1e-12);
    EXPECT_EQ(drifted.peakOpacity, 0.74);
    EXPECT_EQ(drifted.radiusX, 0.4);

    // Non-finite time or a huge index give a value, never a crash.
    const KestRegionalGlowLobe odd =
        animatedLobe(central, -7, std::numeric_limits<double>::infinity(), KestBackgroundMotion::oceanDrift);
    // The sine of infinity is not a number, so the role is compared and no position is promised.
    EXPECT_EQ(odd.role, central.role);
}

TEST(KestAtmosphereTest, RadialColorsFallOffFromAClampedPeak) {
    using namespace KestRetinaGradientFactory;
    EXPECT_EQ(radialLocations()[6], 0.83);
    // A peak of 1.4 is held at 1, so the alphas equal the falloff weights themselves. QColor
    // stores 16 bits per channel, hence the small tolerance.
    const auto full = radialColors(0x3442C2, 1.4);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(full[i].alphaF(), falloffWeights()[i], 1e-4);
        // Even the fully transparent last stop keeps the colour; a transparent black there would
        // be a different colour to fade towards.
        EXPECT_EQ(full[i].rgb() & 0xFFFFFF, 0x3442C2u);
    }
    EXPECT_EQ(full[8].alpha(), 0);
    // NaN fails ordinary comparisons, so a simple clamp could let it through; it must end as zero
    // opacity, like a negative peak.
    for (double peak : {-0.2, std::numeric_limits<double>::quiet_NaN()})
        for (const QColor& c : radialColors(0x3442C2, peak))
            EXPECT_EQ(c.alpha(), 0);
    // Half the peak times the second weight, 0.9, gives 0.45.
    EXPECT_NEAR(radialColors(0xFFFFFF, 0.5)[1].alphaF(), 0.45, 1e-4);
}

TEST(KestAtmosphereTest, GrainTileIsTheFixedGeneratorsOutput) {
    const QImage& tile = KestMicroGrainCache::tileImage();
    ASSERT_FALSE(tile.isNull());
    EXPECT_EQ(tile.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(tile.size(), QSize(128, 128));
    const uchar* first = tile.constScanLine(0);
    // The first bytes fix the generator's start and order, which the sum below cannot see, since
    // swapped bytes add up to the same total.
    EXPECT_EQ((std::array<int, 4>{first[0], first[1], first[2], first[3]}), (std::array<int, 4>{175, 217, 160, 240}));
    qint64 sum = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            sum += tile.constScanLine(y)[x];
    EXPECT_EQ(sum, 2091187);  // mean ≈ 127.6
    // Row 1 starts with byte 128, not a padding byte.
    EXPECT_EQ(tile.constScanLine(1)[0], KestMicroGrainCache::makeTile().constScanLine(1)[0]);
}
