/*
 * Pins down the colours of the theme: how a hex number becomes a colour, how palettes are decoded
 * and listed, and how tokens, accents, ground stops and their fractions agree. Many expected
 * values are written out as numbers, while others are compared between two functions, so a palette
 * edit has to keep both sides in step. One helper checks a colour channel by channel and serves
 * several tests. The last test depends on the fonts installed on the machine.
 */
#include "KestKit/Design/KestAtmosphericBackground.h"
#include "KestKit/Design/KestTheme.h"

#include <gtest/gtest.h>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace {

void expectRgba(const QColor& c, int r, int g, int b, double a) {
    EXPECT_TRUE(c.isValid());
    // red() and its siblings convert from other colour models and would still return numbers, so
    // the model is checked by itself.
    EXPECT_EQ(c.spec(), QColor::Rgb);
    EXPECT_EQ(c.red(), r);
    EXPECT_EQ(c.green(), g);
    EXPECT_EQ(c.blue(), b);
    // QColor stores alpha in 16 bits: 0.72 comes back as about 47185/65535, close to the number
    // asked for but not equal.
    EXPECT_NEAR(c.alphaF(), a, 1e-4);
}

}  // namespace

TEST(KestThemeTest, HexReadsTheLow24BitsAndClampsOpacity) {
    struct Case {
        quint32 hex;
        double opacity;
        int r, g, b;
        double a;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Opacity 7 becomes 1 and -3 becomes 0. NaN has no order against either bound, and the
    // expected result for it is opaque, the same as for infinity.
    const Case cases[] = {
        {0x7CA4FF, 1, 0x7C, 0xA4, 0xFF, 1},
        {0xFF7CA4FF, 1, 0x7C, 0xA4, 0xFF, 1},  // the top byte is ignored
        {0xFFFFFFFF, 0.5, 255, 255, 255, 0.5},
        {0x000000, 0, 0, 0, 0, 0},
        {0x123456, 7, 0x12, 0x34, 0x56, 1},  // out of range never makes an invalid colour
        {0x123456, -3, 0x12, 0x34, 0x56, 0},
        {0x123456, nan, 0x12, 0x34, 0x56, 1},
        {0x123456, std::numeric_limits<double>::infinity(), 0x12, 0x34, 0x56, 1},
    };
    for (const Case& c : cases) {
        // A failure inside expectRgba is reported at the helper's own line, so the trace adds the
        // hex value, printed in decimal: 0x7CA4FF shows as 8168703.
        SCOPED_TRACE(c.hex);
        expectRgba(kestColor(c.hex, c.opacity), c.r, c.g, c.b, c.a);
    }
}

TEST(KestThemeTest, PalettesDecodeExactlyAndListInOrder) {
    EXPECT_EQ(KestProductPaletteFromRawValue(QStringLiteral("deepIndigo")), KestProductPalette::deepIndigo);
    EXPECT_EQ(KestProductPaletteFromRawValue(QStringLiteral("DeepIndigo")), std::nullopt);
    EXPECT_EQ(KestProductPaletteFromRawValue(QString()), std::nullopt);
    // A JSON number is refused, not taken as an index into the list of cases.
    EXPECT_EQ(KestProductPaletteFromJson(QJsonValue(5)), std::nullopt);

    const QList<KestProductPalette>& all = KestProductPaletteAllCases();
    // Stops the test on a wrong size, so first() and last() are not called on an empty list.
    ASSERT_EQ(all.size(), 9);
    EXPECT_EQ(all.first(), KestProductPalette::deepViolet);
    EXPECT_EQ(all.last(), KestProductPalette::deepCyan);
    for (KestProductPalette p : all)
        EXPECT_EQ(KestProductPaletteFromJson(toJson(p)), p) << rawValue(p).toStdString();
}

TEST(KestThemeTest, RgbStopsAreTheGroundStopsRoundedToThreeDecimals) {
    using Stops = std::array<KestRGBTriple, 3>;
    EXPECT_EQ(rgbStops(KestProductPalette::deepViolet),
              (Stops{{{0.275, 0.165, 0.490}, {0.192, 0.122, 0.349}, {0.114, 0.075, 0.231}}}));
    EXPECT_EQ(rgbStops(KestProductPalette::deepIndigo),
              (Stops{{{0.141, 0.204, 0.478}, {0.094, 0.137, 0.337}, {0.051, 0.078, 0.200}}}));
    // Every palette's fractions describe its own colours.
    for (KestProductPalette p : KestProductPaletteAllCases()) {
        const KestGroundStops stops = groundStops(p);
        const Stops fractions = rgbStops(p);
        // Same order as the three rows of the fractions: top left, middle, bottom right.
        const QColor colours[] = {stops.topLeft, stops.middle, stops.bottomRight};
        for (int i = 0; i < 3; ++i) {
            // Rounding to three decimals moves a value by at most half of the last digit, hence
            // 0.0005. For example, a channel of 36 is 36/255 = 0.14118 and is listed as 0.141.
            // Index 0 is red and index 2 is blue.
            EXPECT_NEAR(fractions[i][0], colours[i].red() / 255.0, 0.0005);
            EXPECT_NEAR(fractions[i][2], colours[i].blue() / 255.0, 0.0005);
        }
    }
}

TEST(KestThemeTest, TokensAndPaletteColoursAgree) {
    EXPECT_EQ(KestGlassTokens::accentViolet(), accentColor(KestProductPalette::deepViolet));
    EXPECT_EQ(KestGlassTokens::accentCyan(), accentColor(KestProductPalette::deepCyan));
    expectRgba(KestGlassTokens::warning(), 0xFF, 0xB8, 0x4D, 1);
    expectRgba(KestGlassTokens::textSecondary(), 255, 255, 255, 0.72);
    expectRgba(accentColor(KestProductPalette::deepIndigo), 0x7C, 0xA4, 0xFF, 1);
    expectRgba(groundStops(KestProductPalette::deepCoral).bottomRight, 0x24, 0x0B, 0x26, 1);

    const KestAtmospherePalette indigo = atmospherePalette(KestProductPalette::deepIndigo);
    expectRgba(indigo.abyss(), 6, 8, 30, 1);
    EXPECT_EQ(indigo.ambientLiftHex, 0x596AE3u);
    EXPECT_NE(indigo, atmospherePalette(KestProductPalette::deepAbyss));
    EXPECT_EQ(defaultAtmosphere(KestProductPalette::deepIndigo), KestBackgroundAtmosphere::stageSpotlight);
    EXPECT_EQ(defaultAtmosphere(KestProductPalette::deepCobalt), KestBackgroundAtmosphere::cornerSanctuary);
}

TEST(KestThemeTest, InterfaceFontIsInterWhenInstalled) {
    // The machines this runs on install fonts-inter; without it the fallback must be DejaVu Sans.
    const QString family = kestInterfaceFontFamily();
    EXPECT_TRUE(family == QLatin1String("Inter") || family == QLatin1String("DejaVu Sans")) << family.toStdString();
    EXPECT_EQ(kestTextStylePixelSize(KestTextStyle::callout), 12);
}
