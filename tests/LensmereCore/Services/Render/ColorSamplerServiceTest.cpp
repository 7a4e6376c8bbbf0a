/*
 * Runs the colour sampler on small images built in memory, whose stored bytes are known exactly,
 * so that an expected colour can be worked out by hand. One helper stores a single premultiplied
 * pixel for the alpha arithmetic; the other encodes column and row in the colour, so a sampled
 * colour tells which pixel was read. Positions are fractions of the width and height, and the
 * result is an optional that stays empty when there is nothing to sample. The text tests build
 * colours directly and need no image.
 */
#include "LensmereCore/Services/Render/ColorSamplerService.h"

#include <gtest/gtest.h>
#include <QImage>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// A 1 × 1 image holding exactly these premultiplied bytes.
QImage premultipliedPixel(uchar r, uchar g, uchar b, uchar a) {
    // A new QImage of this kind has uninitialised memory, so all four bytes must be written.
    // Writing them raw also allows values no conversion would produce, such as red 200 with alpha
    // 100.
    QImage image(1, 1, QImage::Format_RGBA8888_Premultiplied);
    uchar* bytes = image.scanLine(0);
    bytes[0] = r;
    bytes[1] = g;
    bytes[2] = b;
    bytes[3] = a;
    return image;
}

// Every pixel distinct: red = column × 10, green = row × 10, opaque.
QImage grid(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // The cast keeps the low eight bits, so red equals column × 10 only up to column 25.
            // The 50 × 50 grid below is read at pixel 0 and does not meet this.
            row[4 * x] = static_cast<uchar>(x * 10);
            row[4 * x + 1] = static_cast<uchar>(y * 10);
            row[4 * x + 2] = 7;
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

}  // namespace

TEST(ColorSamplerServiceTest, UnpremultipliesPartialAlphaWithTruncatingIntegerArithmetic) {
    const ColorSamplerService sampler;
    struct Case {
        SampledColor stored;
        SampledColor expected;
    };
    // A channel is stored × 255 / alpha. Stored 50 at alpha 200 gives 63.75, so 63 tells
    // truncation from rounding, and 200 at alpha 100 gives 510, which must stop at 255.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},            // fully transparent: as stored
        {{128, 0, 0, 128}, {255, 0, 0, 128}},    // half-transparent pure red
        {{100, 50, 1, 200}, {127, 63, 1, 200}},  // 127.5, 63.75 and 1.275 truncate
        {{200, 0, 0, 100}, {255, 0, 0, 100}},    // an invalid premultiplied value is capped
        {{12, 34, 56, 255}, {12, 34, 56, 255}},  // opaque: as stored
    };
    for (const Case& c : cases) {
        const auto sampled =
            sampler.sampleColor(premultipliedPixel(static_cast<uchar>(c.stored.r), static_cast<uchar>(c.stored.g),
                                                   static_cast<uchar>(c.stored.b), static_cast<uchar>(c.stored.a)),
                                0.5, 0.5);
        ASSERT_TRUE(sampled.has_value());
        EXPECT_EQ(*sampled, c.expected) << c.stored.r << "," << c.stored.a;
    }
    EXPECT_EQ(sampler.sampleColor(premultipliedPixel(0, 0, 0, 0), 0, 0)->hexString(), "#000000");
}

TEST(ColorSamplerServiceTest, SamplesStraightAlphaAndGreyImagesThroughThePremultipliedBitmap) {
    const ColorSamplerService sampler;
    QImage straight(1, 1, QImage::Format_ARGB32);
    // Premultiplying gives red 128, and 128 × 255 / 128 is 255 again, so this value survives the
    // round trip exactly.
    straight.setPixel(0, 0, qRgba(255, 0, 0, 128));
    EXPECT_EQ(sampler.sampleColor(straight, 0, 0), (SampledColor{255, 0, 0, 128}));

    QImage grey(2, 2, QImage::Format_Grayscale8);
    grey.fill(90);
    EXPECT_EQ(sampler.sampleColor(grey, 0.9, 0.9), (SampledColor{90, 90, 90, 255}));
}

TEST(ColorSamplerServiceTest, PicksTheFlooredPixelAndClampsToTheEdges) {
    const ColorSamplerService sampler;
    const QImage image = grid(5, 4);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y;
        int column, row;
    };
    // On 5 columns 0.199 gives 0.995, hence column 0, while 0.2 gives exactly 1. Position 1.0
    // gives 5, one past the end, and is drawn back to 4. The infinities and 1e300 fit no int, so
    // they must be limited before the conversion.
    const Case cases[] = {
        {0.0, 0.0, 0, 0},   {0.199, 0.249, 0, 0}, {0.2, 0.25, 1, 1}, {1.0, 1.0, 4, 3},
        {0.999, 0.5, 4, 2}, {-3.0, 7.0, 0, 3},    {inf, -inf, 4, 0}, {1e300, -1e300, 4, 0},
    };
    for (const Case& c : cases) {
        const auto sampled = sampler.sampleColor(image, c.x, c.y);
        ASSERT_TRUE(sampled.has_value()) << c.x << "," << c.y;
        EXPECT_EQ(*sampled, (SampledColor{c.column * 10, c.row * 10, 7, 255})) << c.x << "," << c.y;
    }
    // (0.01, 0.01) of a 50 × 50 image is the top-left pixel; the top row is row 0.
    const auto corner = sampler.sampleColor(grid(50, 50), 0.01, 0.01);
    EXPECT_EQ(corner, (SampledColor{0, 0, 7, 255}));
}

TEST(ColorSamplerServiceTest, GivesNoneForAnEmptyImageOrAPositionThatIsNotANumber) {
    const ColorSamplerService sampler;
    EXPECT_FALSE(sampler.sampleColor(QImage(), 0.5, 0.5).has_value());
    EXPECT_FALSE(sampler.sampleColor(QImage(0, 3, QImage::Format_ARGB32), 0.5, 0.5).has_value());
    // NaN compares false with every bound, so clamping alone would not catch it; either coordinate
    // being NaN must give an empty result.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(sampler.sampleColor(grid(3, 3), nan, 0.5).has_value());
    EXPECT_FALSE(sampler.sampleColor(grid(3, 3), 0.5, nan).has_value());
}

TEST(ColorSamplerServiceTest, FormatsHexRgbAndHslTexts) {
    struct Case {
        SampledColor color;
        const char* hex;
        const char* rgb;
        const char* hsl;
    };
    // For 10, 171, 205 the spread is 195: hue is 60 × (4 − 161 / 195) = 190.46, saturation 195 /
    // 215 = 90.7% and lightness 215 / 510 = 42.2%, each rounded to the nearest whole number. Greys
    // have no spread and give hue and saturation 0. Alpha does not appear in the texts.
    const Case cases[] = {
        {{255, 128, 0, 255}, "#FF8000", "rgb(255, 128, 0)", "hsl(30, 100%, 50%)"},
        {{0, 0, 0, 255}, "#000000", "rgb(0, 0, 0)", "hsl(0, 0%, 0%)"},
        {{255, 255, 255, 0}, "#FFFFFF", "rgb(255, 255, 255)", "hsl(0, 0%, 100%)"},
        {{0, 0, 255, 255}, "#0000FF", "rgb(0, 0, 255)", "hsl(240, 100%, 50%)"},
        {{255, 0, 255, 255}, "#FF00FF", "rgb(255, 0, 255)", "hsl(300, 100%, 50%)"},
        {{0, 255, 0, 255}, "#00FF00", "rgb(0, 255, 0)", "hsl(120, 100%, 50%)"},
        // Red is largest and blue exceeds green: the remainder is negative and 360 is added.
        {{255, 0, 128, 255}, "#FF0080", "rgb(255, 0, 128)", "hsl(330, 100%, 50%)"},
        {{10, 171, 205, 255}, "#0AABCD", "rgb(10, 171, 205)", "hsl(190, 91%, 42%)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.hexString(), QString::fromLatin1(c.hex));
        EXPECT_EQ(c.color.rgbString(), QString::fromLatin1(c.rgb));
        EXPECT_EQ(c.color.hslString(), QString::fromLatin1(c.hsl));
    }
}

TEST(ColorSamplerServiceTest, TextsDoNotDependOnTheProcessLocale) {
    // The returned pointer may be overwritten by the next setlocale call, so the name is copied
    // into a string.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup generates de_DE.UTF-8";
    const SampledColor color{10, 171, 205, 255};
    const QString hsl = color.hslString();
    const QString rgb = color.rgbString();
    // The locale belongs to the whole process, so it is restored before the checks and later tests
    // do not inherit it.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(hsl, "hsl(190, 91%, 42%)");
    EXPECT_EQ(rgb, "rgb(10, 171, 205)");
}
