/*
 * Tests the colour steps on float RGBA pixels, without an image or a renderer except where
 * automatic enhancement analyses one. The helpers hand a row of pixels to a step's apply and
 * return the changed copy, so the same samples can go through many steps. Expected values are
 * worked out by hand where the formula is exact; elsewhere the tests check direction, order or
 * limits. Values outside 0 to 1 matter: several steps must pass them on unclipped, or joining
 * steps into one matrix would change the result.
 */
#include "KestImageCore/Render/AutoEnhancement.h"
#include "KestImageCore/Render/ColourKernels.h"
#include "KestImageCore/Render/PhotoEffect.h"

#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <vector>

namespace {

using Pixel = std::array<float, 4>;

// A spread of colours: greys, weak and strong colours, the ends of the range.
const std::vector<Pixel> kSamples{
    {0, 0, 0, 1},          {1, 1, 1, 1},          {0.5f, 0.5f, 0.5f, 1},  {0.2f, 0.25f, 0.3f, 1},
    {0.9f, 0.1f, 0.1f, 1}, {0.1f, 0.8f, 0.3f, 1}, {0.6f, 0.55f, 0.5f, 1}, {0.05f, 0.02f, 0.9f, 1},
};

// Takes the pixels by value, so the caller's row is untouched. The row must not be empty, since
// front() is used to reach the floats. The position gives the start column, the row, and the
// picture's width and height; it matters to steps that depend on place, such as the vignette and
// the grain.
std::vector<Pixel> applied(const ColourStep& step, std::vector<Pixel> pixels, PixelRowPosition at = {0, 0, 1, 1}) {
    step.apply(pixels.front().data(), int(pixels.size()), at);
    return pixels;
}

// Runs a single pixel as if it were a 1 × 1 picture.
Pixel one(const ColourStep& step, Pixel pixel) {
    return applied(step, {pixel}).front();
}

// The gap between the largest and smallest channel, not divided by brightness. It is 0 for a grey.
float saturationOf(const Pixel& p) {
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
}

// Alpha is compared too, so a step that disturbs it fails here.
void expectNear(const Pixel& actual, const Pixel& expected, float tolerance = 1e-5f) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[size_t(c)], expected[size_t(c)], tolerance) << "channel " << c;
}

// Uses a tighter tolerance than the other checks, because a neutral step should add no more than
// rounding noise.
void expectUnchanged(const ColourStep& step) {
    const std::vector<Pixel> out = applied(step, kSamples);
    for (size_t i = 0; i < kSamples.size(); ++i)
        expectNear(out[i], kSamples[i], 1e-6f);
}

}  // namespace

TEST(ColourKernelsTest, NeutralValuesChangeNothing) {
    expectUnchanged(ExposureAdjust(ExposureAdjust::kNeutralEV));
    expectUnchanged(ColourControls(ColourControls::kNeutralBrightness, ColourControls::kNeutralContrast,
                                   ColourControls::kNeutralSaturation));
    expectUnchanged(Vibrance(Vibrance::kNeutralAmount));
    // There is no neutral constant here: the step is neutral when source and target are the same
    // white.
    expectUnchanged(TemperatureAndTint(6500, 0, 6500, 0));
    expectUnchanged(
        HighlightShadowAdjust(HighlightShadowAdjust::kNeutralHighlights, HighlightShadowAdjust::kNeutralShadows));
    expectUnchanged(GammaAdjust(GammaAdjust::kNeutralPower));
    expectUnchanged(ColourMatrix(ColourMatrix::kIdentityRed, ColourMatrix::kIdentityGreen, ColourMatrix::kIdentityBlue,
                                 ColourMatrix::kIdentityAlpha, ColourMatrix::kNeutralBias));
    expectUnchanged(Vignette(Vignette::kNeutralIntensity, 2));
    expectUnchanged(AutoEnhancement(AutoEnhancement::Parameters{}));
}

// Fusing works only because the steps do not clip in between. An exposure of 0.7 multiplies white
// by about 1.62, and the later steps need that excess. The controls appear twice and the invert
// sits in the middle, so a wrong order of composition would show.
TEST(ColourKernelsTest, AffineStepsFuseIntoOneMatrixWithTheSameResult) {
    const ExposureAdjust exposure(0.7f);
    const ColourControls controls(0.05f, 1.2f, 0.6f);
    const TemperatureAndTint balance(8000, 20, 6500, 0);
    const ColourInvert invert;
    const std::vector<const ColourStep*> steps{&exposure, &controls, &balance, &invert, &controls};
    // The default value has to be the identity, as it is the start of the chain.
    ColourAffine fused;
    for (const ColourStep* step : steps) {
        ASSERT_TRUE(step->affine());
        // The first argument is applied first and the second after it; swapping them would reverse
        // the chain.
        fused = ColourAffine::compose(fused, *step->affine());
    }
    const AffineColour once(fused);
    for (const Pixel& sample : kSamples) {
        Pixel stepwise = sample;
        for (const ColourStep* step : steps)
            stepwise = one(*step, stepwise);
        expectNear(one(once, sample), stepwise, 1e-5f);
    }
    // These two return an empty optional because no matrix can express them: vibrance depends on
    // each pixel's own saturation, and gamma is a power.
    EXPECT_FALSE(Vibrance(0.5f).affine());
    EXPECT_FALSE(GammaAdjust(2).affine());
}

TEST(ColourKernelsTest, ExposureMultipliesByTwoToTheEV) {
    // One stop doubles, and 0.6 becomes 1.2 without being cut at white. In the next line two stops
    // down divide by 4, while alpha stays at 0.5.
    expectNear(one(ExposureAdjust(1), {0.2f, 0.3f, 0.6f, 1}), {0.4f, 0.6f, 1.2f, 1});
    expectNear(one(ExposureAdjust(-2), {0.8f, 0.4f, 0.2f, 0.5f}), {0.2f, 0.1f, 0.05f, 0.5f});
}

// The order shows in the last case: 0.5 + 0.1 = 0.6, then (0.6 - 0.5) × 2 + 0.5 = 0.7. With
// contrast first, the result would be 0.6.
TEST(ColourKernelsTest, ColourControlsSaturateThenBrightenThenContrast) {
    const Pixel colour{0.8f, 0.4f, 0.2f, 1};
    // Saturation 0 must collapse a colour to this very luma, so the expected value uses the
    // kernels' own weights.
    const float grey = ColourKernels::luma(colour.data());
    expectNear(one(ColourControls(0, 1, 0), colour), {grey, grey, grey, 1});
    expectNear(one(ColourControls(0.1f, 1, 1), colour), {0.9f, 0.5f, 0.3f, 1});
    // Contrast pivots about mid-grey: 0.5 stays, 0.75 moves to 1.
    expectNear(one(ColourControls(0, 2, 1), {0.5f, 0.75f, 0.25f, 1}), {0.5f, 1.0f, 0.0f, 1});
    // Brightness applies before contrast.
    expectNear(one(ColourControls(0.1f, 2, 1), {0.5f, 0.5f, 0.5f, 1}), {0.7f, 0.7f, 0.7f, 1});
}

TEST(ColourKernelsTest, VibranceFavoursWeakColours) {
    const Vibrance vibrance(0.8f);
    const Pixel weak{0.55f, 0.5f, 0.45f, 1};
    const Pixel strong{0.9f, 0.1f, 0.1f, 1};
    // The gain is the saturation after the step divided by that before it, which makes a weak
    // colour (0.1) comparable with a strong one (0.8).
    const float weakGain = saturationOf(one(vibrance, weak)) / saturationOf(weak);
    const float strongGain = saturationOf(one(vibrance, strong)) / saturationOf(strong);
    EXPECT_GT(weakGain, strongGain);
    EXPECT_GT(strongGain, 1.0f);
    expectNear(one(vibrance, {0.3f, 0.3f, 0.3f, 1}), {0.3f, 0.3f, 0.3f, 1});  // greys stay grey
    expectNear(one(vibrance, {1, 0, 0, 1}), {1, 0, 0, 1});                    // full colour stays
    // A negative amount works the other way and drains colour.
    EXPECT_LT(saturationOf(one(Vibrance(-0.8f), weak)), saturationOf(weak));
}

TEST(ColourKernelsTest, TemperatureAndTintAdaptTheNeutralToWhite) {
    // 6500 K on the locus sits close to the sRGB white.
    const std::array<double, 2> white = TemperatureAndTint::whitePoint(6500, 0);
    // These are xy chromaticities. The tolerance is tight enough to tell the locus from the
    // daylight white, whose y is about 0.329.
    EXPECT_NEAR(white[0], 0.3135, 0.002);
    EXPECT_NEAR(white[1], 0.3237, 0.002);
    const Pixel grey{0.5f, 0.5f, 0.5f, 1};
    // A bluer source neutral (warmth > 0) is taken out: the picture turns warmer, and more so the
    // further the neutral is from the target.
    const Pixel warm = one(TemperatureAndTint(8900, 0, 6500, 0), grey);
    const Pixel warmer = one(TemperatureAndTint(11000, 0, 6500, 0), grey);
    EXPECT_GT(warm[0], warm[2]);
    EXPECT_GT(warmer[0] - warmer[2], warm[0] - warm[2]);
    const Pixel cool = one(TemperatureAndTint(4100, 0, 6500, 0), grey);
    EXPECT_LT(cool[0], cool[2]);
    // A greener source neutral (tint > 0) is taken out: the picture turns magenta.
    const Pixel magenta = one(TemperatureAndTint(6500, 80, 6500, 0), grey);
    EXPECT_LT(magenta[1], magenta[0]);
    EXPECT_LT(magenta[1], magenta[2]);
    // The source white itself maps to the target's white.
    const TemperatureAndTint there(8900, 0, 6500, 0);
    const TemperatureAndTint back(6500, 0, 8900, 0);
    expectNear(one(back, one(there, {0.3f, 0.6f, 0.2f, 1})), {0.3f, 0.6f, 0.2f, 1}, 1e-4f);
}

TEST(ColourKernelsTest, HighlightsAndShadowsMoveTheirRangeAndKeepTheEnds) {
    // The first argument is highlights, the second shadows. Highlights rest at 1 and shadows at 0,
    // so this curve only lifts the dark end and the next one only lowers the bright end.
    const HighlightShadowAdjust lift(1, 1);
    const HighlightShadowAdjust recover(0, 0);
    EXPECT_GT(lift.mapLuminance(0.2f), 0.2f);
    EXPECT_NEAR(lift.mapLuminance(0.95f), 0.95f, 0.01f);
    EXPECT_LT(recover.mapLuminance(0.8f), 0.8f);
    EXPECT_NEAR(recover.mapLuminance(0.1f), 0.1f, 0.003f);
    // Amounts of ±5 lie far outside the working range. The curve must still keep black and white
    // fixed and never fall, since a falling stretch would swap darker and lighter tones.
    for (const HighlightShadowAdjust& curve :
         {lift, recover, HighlightShadowAdjust(-5, -5), HighlightShadowAdjust(5, 5)}) {
        EXPECT_FLOAT_EQ(curve.mapLuminance(0), 0);
        EXPECT_FLOAT_EQ(curve.mapLuminance(1), 1);
        // Monotonic even for amounts far outside the sliders.
        for (int i = 1; i <= 100; ++i)
            EXPECT_GE(curve.mapLuminance(i / 100.0f), curve.mapLuminance((i - 1) / 100.0f));
    }
}

TEST(ColourKernelsTest, GammaRaisesEachChannelToThePower) {
    expectNear(one(GammaAdjust(2), {0.5f, 0.25f, 1, 1}), {0.25f, 0.0625f, 1, 1});
    // A negative value keeps its sign and the power acts on its size: -0.25 gives -0.5. A plain
    // pow would return NaN for a negative base with this exponent.
    expectNear(one(GammaAdjust(0.5f), {0.25f, -0.25f, 0, 1}), {0.5f, -0.5f, 0, 1});
    expectNear(one(GammaAdjust(2), {1.5f, 2, 1, 1}), {2.25f, 4, 1, 1});  // beyond white: exact
    // The tabulated curve stays far within one 8-bit level of the exact power.
    for (const float power : {0.25f, 0.8f, 1.1f, 3.0f}) {
        const GammaAdjust gamma(power);
        // Tracks the largest error over 100001 points from 0 to 1. The limit of 2e-4 is about a
        // twentieth of an 8-bit level, which is 1/255 or 0.0039.
        double worst = 0;
        for (int i = 0; i <= 100000; ++i) {
            const float x = float(i) / 100000.0f;
            worst = std::max(worst, std::fabs(double(gamma.map(x)) - std::pow(double(x), double(power))));
        }
        EXPECT_LT(worst, 2e-4) << power;
    }
}

TEST(ColourKernelsTest, InvertIsOneMinusEachChannel) {
    const ColourInvert invert;
    expectNear(one(invert, {0.2f, 0.7f, 1, 0.5f}), {0.8f, 0.3f, 0, 0.5f});
    // Inverting twice must return the start values, which fails if the first pass clips.
    const std::vector<Pixel> twice = applied(invert, applied(invert, kSamples));
    for (size_t i = 0; i < kSamples.size(); ++i)
        expectNear(twice[i], kSamples[i]);
}

TEST(ColourKernelsTest, ColourMatrixIsExactDotProductsPlusBias) {
    // The first four arguments are the weights for output red, green, blue and alpha, each over
    // the input's four channels; the last is the bias. Red is 0.25 + 2 × 0.5 + 0.1 = 1.35, again
    // beyond white, and blue is taken from alpha alone.
    const ColourMatrix matrix({1, 2, 0, 0}, {0, 0.5f, 0.25f, 0}, {0, 0, 0, 1}, {0, 0, 0, 0.14f}, {0.1f, 0, -0.5f, 0});
    const Pixel out = one(matrix, {0.25f, 0.5f, 1, 0.5f});
    EXPECT_FLOAT_EQ(out[0], 0.25f + 1.0f + 0.1f);
    EXPECT_FLOAT_EQ(out[1], 0.25f + 0.25f);
    EXPECT_FLOAT_EQ(out[2], 0.5f - 0.5f);
    EXPECT_FLOAT_EQ(out[3], 0.07f);
}

TEST(ColourKernelsTest, LookupTableInterpolatesTrilinearlyAndMixes) {
    // A 3-entry table that squares each channel at its entries (0, 0.5, 1 → 0, 0.25, 1).
    std::vector<float> data;
    // Squares of the entry positions 0, 0.5 and 1. The loops below let red vary fastest and blue
    // slowest, so a lookup with its axes swapped would return swapped channels.
    const float levels[3] = {0, 0.25f, 1};
    for (int b = 0; b < 3; ++b)
        for (int g = 0; g < 3; ++g)
            for (int r = 0; r < 3; ++r)
                data.insert(data.end(), {levels[r], levels[g], levels[b], 1});
    // The 27 entries of 4 floats make 432 bytes. QByteArray copies them, so the table does not
    // depend on the vector.
    const QByteArray bytes(reinterpret_cast<const char*>(data.data()), qsizetype(data.size() * sizeof(float)));
    // At entries the table's value; between them the straight line (0.75 lies between 0.25 and 1).
    expectNear(one(CubeLUTLookup(3, bytes, 1), {0.5f, 0.75f, 1.5f, 1}), {0.25f, 0.625f, 1, 1});
    // The last argument mixes input and table: half of 0.5 plus half of 0.25 is 0.375.
    expectNear(one(CubeLUTLookup(3, bytes, 0.5f), {0.5f, 0, 1, 1}), {0.375f, 0, 1, 1});
    // Values below the table and NaN both read its first entry, so neither can turn into an index
    // outside the table.
    expectNear(one(CubeLUTLookup(3, bytes, 1), {-1, std::nanf(""), 0, 1}), {0, 0, 0, 1});
}

TEST(ColourKernelsTest, VignetteDarkensTowardsTheCornersOnly) {
    const Vignette vignette(0.8f, 2);
    std::vector<Pixel> row(101, Pixel{0.6f, 0.6f, 0.6f, 1});
    // Row 50 of 101 passes through the exact centre, while row 0 starts in a corner. The same
    // pixels differ only by the position given.
    const std::vector<Pixel> middle = applied(vignette, row, {0, 50, 101, 101});
    const std::vector<Pixel> top = applied(vignette, row, {0, 0, 101, 101});
    EXPECT_FLOAT_EQ(middle[50][0], 0.6f);        // the centre is untouched
    EXPECT_NEAR(top[0][0], 0.6f * 0.2f, 0.01f);  // a corner loses the intensity
    // Walks from the centre to the right edge. Equal neighbours are allowed, so a flat middle is
    // fine, but brightness may not rise again.
    for (size_t x = 51; x < row.size(); ++x)
        EXPECT_LE(middle[x][0], middle[x - 1][0]);
    // Full intensity must leave the corner darker than 0.8 does.
    EXPECT_LT(applied(Vignette(1.0f, 2), row, {0, 0, 101, 101})[0][0], top[0][0]);
}

TEST(ColourKernelsTest, GrainIsAFixedZeroMeanFieldThatGrowsWithItsStrength) {
    // The noise is a function of the position alone, so drawing the same place again gives the
    // same grain; neighbouring columns still differ.
    EXPECT_EQ(FilmGrain::randomAt(17, 4), FilmGrain::randomAt(17, 4));
    EXPECT_NE(FilmGrain::randomAt(17, 4), FilmGrain::randomAt(18, 4));
    // Measures the mean and variance of the green channel over 4000 pixels that start as mid-grey.
    // The variance is the mean square minus the squared mean.
    const auto statistics = [](float alpha) {
        std::vector<Pixel> row(4000, Pixel{0.5f, 0.5f, 0.5f, 1});
        const std::vector<Pixel> out = applied(FilmGrain(alpha, 1.4f), row, {0, 3, 4000, 10});
        double sum = 0, squares = 0;
        for (const Pixel& p : out) {
            sum += p[1];
            squares += double(p[1]) * p[1];
            // Grain must leave opacity exactly as it was.
            EXPECT_EQ(p[3], 1.0f);
        }
        const double mean = sum / double(out.size());
        return std::pair{mean, squares / double(out.size()) - mean * mean};
    };
    const auto [weakMean, weakVariance] = statistics(0.07f);
    const auto [strongMean, strongVariance] = statistics(0.14f);
    EXPECT_NEAR(weakMean, 0.5, 0.01);
    EXPECT_NEAR(strongMean, 0.5, 0.01);
    EXPECT_GT(weakVariance, 0);
    // Doubling the strength would raise the variance about fourfold if the noise scales with it;
    // asking for more than double leaves room for chance.
    EXPECT_GT(strongVariance, 2 * weakVariance);
}

TEST(ColourKernelsTest, PhotographicLooksHaveTheirCharacter) {
    const auto looked = [](PhotoEffect::Look look, Pixel p) { return one(PhotoEffect(look), p); };
    const Pixel colour{0.7f, 0.45f, 0.3f, 1};
    for (const PhotoEffect::Look mono : {PhotoEffect::Look::noir, PhotoEffect::Look::tonal}) {
        // Both monochrome looks must give equal channels even for a clearly coloured input.
        const Pixel grey = looked(mono, colour);
        EXPECT_FLOAT_EQ(grey[0], grey[1]);
        EXPECT_FLOAT_EQ(grey[1], grey[2]);
    }
    // Noir's contrast is strong, tonal's soft: the spread of a dark and a light grey.
    const auto spread = [&](PhotoEffect::Look look) {
        return looked(look, {0.7f, 0.7f, 0.7f, 1})[0] - looked(look, {0.3f, 0.3f, 0.3f, 1})[0];
    };
    EXPECT_GT(spread(PhotoEffect::Look::noir), 0.45f);
    EXPECT_LT(spread(PhotoEffect::Look::tonal), 0.4f);
    const Pixel grey{0.5f, 0.5f, 0.5f, 1};
    // A neutral grey shows a look's tint directly, because any difference between red and blue
    // must come from the look.
    const Pixel instant = looked(PhotoEffect::Look::instant, grey);
    EXPECT_GT(instant[0], instant[2]);  // warm
    const Pixel process = looked(PhotoEffect::Look::process, grey);
    EXPECT_GT(process[2], process[0]);  // cool
    EXPECT_GT(spread(PhotoEffect::Look::process), 0.4f);
    EXPECT_GT(saturationOf(looked(PhotoEffect::Look::chrome, colour)), saturationOf(colour));
    const Pixel faded = looked(PhotoEffect::Look::fade, colour);
    EXPECT_LT(saturationOf(faded), saturationOf(colour));
    EXPECT_GT(looked(PhotoEffect::Look::fade, {0, 0, 0, 1})[0], 0.05f);  // lifted blacks
}

TEST(ColourKernelsTest, AutomaticEnhancementStretchesDullImagesAndLeavesGoodOnesAlmostAlone) {
    // A flat, dark, greyish ramp: 0.2 … 0.45 in luma.
    QImage dull(64, 64, QImage::Format_RGBA8888_Premultiplied);
    QImage good(64, 64, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The ramp runs from 51 to 114. Red is 6 above and blue 6 below, a faint tint that
            // gives vibrance something to strengthen.
            const int v = 51 + x;
            dull.setPixelColor(x, y, QColor(v + 6, v, v - 6));
            // Half a full grey ramp, half strong colours.
            good.setPixelColor(x, y,
                               x < 32 ? QColor(x * 255 / 31, x * 255 / 31, x * 255 / 31)
                                      : QColor::fromHsv((x * 11 + y) % 360, 220, 220));
        }
    }
    const AutoEnhancement::Parameters fix = AutoEnhancement::analyse(dull);
    // Both ends must move inwards, since the picture uses neither deep black nor bright white.
    EXPECT_GT(fix.black, 0.1f);
    EXPECT_LT(fix.white, 0.9f);
    EXPECT_LT(fix.gamma, 1.0f);  // the dark median is raised
    EXPECT_GT(fix.vibrance, 0.0f);
    // The grey half reaches both 0 and 255 and the other half is already colourful, so levels and
    // vibrance must stay exactly neutral. Gamma is not checked.
    const AutoEnhancement::Parameters keep = AutoEnhancement::analyse(good);
    EXPECT_FLOAT_EQ(keep.black, 0);
    EXPECT_FLOAT_EQ(keep.white, 1);
    EXPECT_FLOAT_EQ(keep.vibrance, 0);
    // A null image has no pixels to measure and yields parameters that change nothing.
    EXPECT_TRUE(AutoEnhancement::analyse(QImage()).isNeutral());
    // A grey at the white point must land on 1 whatever the other values are: 1 to any power is 1,
    // and vibrance leaves greys alone.
    const Pixel stretched = one(AutoEnhancement(fix), {fix.white, fix.white, fix.white, 1});
    EXPECT_NEAR(stretched[0], 1.0f, 1e-5f);
}
