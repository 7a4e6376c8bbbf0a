/*
 * Checks the conversions between libvips images and QImage in both directions, with straight and
 * with premultiplied alpha. Inputs are flat images built in memory, so an expected pixel can be
 * worked out by hand, and results are read back as raw RGBA bytes or through libvips' own
 * getpoint. Tolerances of one or two levels allow for rounding in alpha multiplication and colour
 * conversion; cases that need no such arithmetic demand exact bytes.
 */
#include "KestImageCore/Core/KestVipsBridge.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <vips/vips8>

using vips::VImage;

namespace {

// Makes a flat image with one band per entry of `values`, by adding the vector to a black image
// band by band. The final copy only relabels the colour space; it converts no pixel, so `values`
// must already be in the units of `interpretation`.
VImage constant(int width, int height, std::vector<double> values, VipsBandFormat format,
                VipsInterpretation interpretation) {
    // libvips has to be initialised before the first VImage operation, and this helper runs before
    // the bridge itself is called.
    KestVipsBridge::ensureStarted();
    return (VImage::black(width, height, VImage::option()->set("bands", int(values.size()))) + values)
        .cast(format)
        .copy(VImage::option()->set("interpretation", interpretation));
}

// The four premultiplied bytes at (x, y).
std::array<int, 4> bytesAt(const QImage& image, int x, int y) {
    const uchar* p = image.constScanLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(KestVipsBridgeTest, ConvertsAnyBandLayoutAndDepthToPremultipliedSRGB) {
    struct Case {
        const char* name;
        VImage image;
        std::array<int, 4> expected;
        int tolerance;
    };
    // Grey is expected in all three colour bytes, and a missing alpha becomes 255. Colours are
    // multiplied by alpha: 200 × 128 / 255 is about 100. Sixteen-bit values scale down by 257, so
    // 32896 becomes 128. The multiband case has no colour meaning, and its three bands are
    // expected to pass through as RGB.
    const std::vector<Case> cases{
        {"grey", constant(4, 3, {100}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W), {100, 100, 100, 255}, 0},
        {"grey + alpha",
         constant(4, 3, {200, 128}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W),
         {100, 100, 100, 128},
         1},
        {"rgb", constant(4, 3, {10, 20, 30}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB), {10, 20, 30, 255}, 0},
        {"rgba transparent",
         constant(4, 3, {250, 20, 30, 0}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB),
         {0, 0, 0, 0},
         0},
        {"rgba half",
         constant(4, 3, {255, 0, 100, 128}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB),
         {128, 0, 50, 128},
         1},
        {"16-bit rgb",
         constant(4, 3, {65535, 0, 32896}, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16),
         {255, 0, 128, 255},
         1},
        {"16-bit grey",
         constant(4, 3, {65535}, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_GREY16),
         {255, 255, 255, 255},
         0},
        {"float scRGB",
         constant(4, 3, {1.0, 0.0, 0.0}, VIPS_FORMAT_FLOAT, VIPS_INTERPRETATION_scRGB),
         {255, 0, 0, 255},
         1},
        {"Lab white", constant(4, 3, {100, 0, 0}, VIPS_FORMAT_FLOAT, VIPS_INTERPRETATION_LAB), {255, 255, 255, 255}, 2},
        {"multiband 3", constant(4, 3, {1, 2, 3}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_MULTIBAND), {1, 2, 3, 255}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = KestVipsBridge::toQImage(c.image);
        ASSERT_EQ(image.size(), QSize(4, 3));
        EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
        const auto bytes = bytesAt(image, 2, 1);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(bytes[i], c.expected[i], c.tolerance) << "byte " << i;
    }
}

// The bounds are loose because the exact colours depend on the profile: no ink has to come out
// near white and full ink near black. Swapped ink polarity would fail both checks.
TEST(KestVipsBridgeTest, CmykWithoutProfileUsesTheBuiltInProfile) {
    const QImage image =
        KestVipsBridge::toQImage(constant(4, 3, {0, 0, 0, 0}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_CMYK));
    ASSERT_FALSE(image.isNull());
    const auto paper = bytesAt(image, 0, 0);
    EXPECT_GT(paper[0], 230);
    EXPECT_GT(paper[1], 230);
    EXPECT_GT(paper[2], 230);
    const QImage ink =
        KestVipsBridge::toQImage(constant(4, 3, {255, 255, 255, 255}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_CMYK));
    EXPECT_LT(bytesAt(ink, 0, 0)[0], 60);
}

TEST(KestVipsBridgeTest, FromQImageIsStraightAlphaAndOwnsItsPixels) {
    // Declared outside the block so that it outlives the source image; a conversion that merely
    // pointed at the QImage's buffer would read freed memory at getpoint.
    std::optional<VImage> converted;
    {
        const QImage source = TestImages::makeSolid(6, 5, QColor(255, 0, 0, 128));
        converted = KestVipsBridge::fromQImage(source);
    }  // the QImage is gone; the vips image must still read valid pixels
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->bands(), 4);
    EXPECT_EQ(converted->format(), VIPS_FORMAT_UCHAR);
    EXPECT_EQ(converted->interpretation(), VIPS_INTERPRETATION_sRGB);
    const std::vector<double> pixel = converted->getpoint(3, 2);
    // Straight alpha keeps red at 255 beside alpha 128; a premultiplied result would show 128
    // here.
    EXPECT_NEAR(pixel[0], 255, 1);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_NEAR(pixel[3], 128, 1);
    EXPECT_FALSE(KestVipsBridge::fromQImage(QImage()).has_value());
}

TEST(KestVipsBridgeTest, RoundTripKeepsOpaquePixelsExactly) {
    // The odd width matters for the RGB888 copy below: 37 × 3 = 111 bytes a row, which QImage pads
    // to 112. Code that took the rows as tightly packed would shift each following row by a byte.
    const QImage gradient = TestImages::makeGradient(37, 23);
    const std::optional<VImage> converted = KestVipsBridge::fromQImage(gradient);
    ASSERT_TRUE(converted);
    const QImage back = KestVipsBridge::toQImage(*converted);
    ASSERT_EQ(back.size(), gradient.size());
    EXPECT_EQ(back, gradient);
    // Other QImage layouts convert too, with their own stride.
    const QImage rgb888 = gradient.convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(KestVipsBridge::toQImage(*KestVipsBridge::fromQImage(rgb888)), gradient);
}

TEST(KestVipsBridgeTest, PremultipliedViewsShareAndClampBack) {
    const QImage source = TestImages::makeSolid(4, 4, QColor(255, 0, 0, 128));
    const std::optional<VImage> view = KestVipsBridge::premultipliedView(source);
    ASSERT_TRUE(view);
    // The view shows red as stored, already multiplied by alpha: 128, where fromQImage would give
    // 255.
    EXPECT_NEAR(view->getpoint(1, 1)[0], 128, 1);
    // A channel above its alpha (as Lanczos ringing makes) is clamped to the alpha.
    const VImage overshoot = constant(2, 2, {200, 10, 0, 100}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB);
    const QImage clamped = KestVipsBridge::fromPremultiplied(overshoot);
    ASSERT_EQ(clamped.format(), QImage::Format_RGBA8888_Premultiplied);
    // Only red exceeds the alpha of 100, so 200 drops to 100 while 10 and 0 stay. Without the
    // clamp the pixel would break the rule of the premultiplied format that no channel exceeds its
    // alpha.
    EXPECT_EQ(bytesAt(clamped, 0, 0), (std::array<int, 4>{100, 10, 0, 100}));
    // Three bands carry no alpha to clamp against, so the result is a null image rather than an
    // opaque one.
    EXPECT_TRUE(
        KestVipsBridge::fromPremultiplied(constant(2, 2, {1, 2, 3}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB))
            .isNull());
}
