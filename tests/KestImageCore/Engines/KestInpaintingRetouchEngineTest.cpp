/*
 * Checks which pixels an erase repaints and what colours they receive. Most cases start from
 * seeded opaque noise, run eraseMaskedRegions with a few brush points and a pass count, then list
 * the pixels that differ from the input. That list is compared with a disc worked out by hand,
 * which pins down the brush radius and the untouched border. Brush points come from the
 * constructor, which clamps them, or from JSON, which does not, so extreme values reach the engine
 * through the second path.
 */
#include "KestImageCore/Engines/KestInpaintingRetouchEngine.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>

using namespace TestImages;

namespace {

// Seeded noise: a brushed pixel practically never keeps its exact colour, so the set of changed
// pixels is the brushed set.
QImage noise(int width, int height) {
    // The constructor leaves the buffer uninitialised, so the loops must write every byte of every
    // pixel.
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        uchar* p = image.scanLine(y);
        // x counts bytes, four to a pixel. Alpha is fixed at 255, where premultiplied and plain
        // colours are the same, so the random values are valid as they stand.
        for (int x = 0; x < width * 4; x += 4) {
            p[x] = uchar(random.bounded(256));
            p[x + 1] = uchar(random.bounded(256));
            p[x + 2] = uchar(random.bounded(256));
            p[x + 3] = 255;
        }
    }
    return image;
}

// Points are listed row by row, left to right. The expected lists below are built in the same
// order, so the vectors can be compared directly without sorting. The images must have equal
// sizes, because the loops use only the first one's.
std::vector<QPoint> changedPixels(const QImage& before, const QImage& after) {
    std::vector<QPoint> changed;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) changed.emplace_back(x, y);
    return changed;
}

// The optional is dereferenced unchecked, so pass only values that fromJson accepts.
KestBrushStrokePoint decoded(double x, double y, double radius) {
    return *KestBrushStrokePoint::fromJson(QJsonObject{{"x", x}, {"y", y}, {"normalizedRadius", radius}});
}

}  // namespace

TEST(KestBrushStrokePointTest, InitializerClampsAndDecodingDoesNot) {
    // The constructor limits both coordinates to 0…1 and the radius to at least 0.004: -1 becomes
    // 0, 2 becomes 1 and 0.0001 becomes 0.004.
    EXPECT_EQ(KestBrushStrokePoint(-1, 2, 0.0001), decoded(0, 1, 0.004));
    EXPECT_EQ(KestBrushStrokePoint(0.5, 0.25, 1), decoded(0.5, 0.25, 0.25));
    const KestBrushStrokePoint loose = decoded(5, -3, 2);
    EXPECT_EQ(loose.x, 5);
    EXPECT_EQ(loose.normalizedRadius, 2);
    EXPECT_EQ(KestBrushStrokePoint::fromJson(loose.toJson()), loose);
    EXPECT_FALSE(KestBrushStrokePoint::fromJson(QJsonObject{{"x", 0.5}, {"y", 0.5}}));
    // A number written as a string is refused rather than converted.
    EXPECT_FALSE(KestBrushStrokePoint::fromJson(QJsonObject{{"x", "0.5"}, {"y", 0.5}, {"normalizedRadius", 0.1}}));
}

TEST(KestInpaintingRetouchEngineTest, NothingToEraseReturnsTheSameImage) {
    const KestInpaintingRetouchEngine engine;
    const QImage image = noise(40, 30);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Equal cache keys mean that the result shares the input's pixel data, which is stricter than
    // equal pixels. The cases cover an empty list, centres far outside the image, NaN as centre or
    // radius, and coordinates too large for an int.
    for (const auto& strokes : std::vector<std::vector<KestBrushStrokePoint>>{{},
                                                                              {decoded(5, 5, 0.1)},
                                                                              {decoded(-3, 0.5, 0.1)},
                                                                              {decoded(nan, 0.5, 0.1)},
                                                                              {decoded(0.5, 0.5, nan)},
                                                                              {decoded(1e300, -1e300, 1e300)}})
        EXPECT_EQ(engine.eraseMaskedRegions(image, strokes, 36).cacheKey(), image.cacheKey());
    // A huge decoded radius brushes every inner pixel.
    const QImage everything = engine.eraseMaskedRegions(image, {decoded(0.5, 0.5, 1e9)}, 12);
    // The outermost ring is never painted, so 40 × 30 leaves 38 × 28 = 1064 pixels. The noise
    // makes each of them show up as changed.
    EXPECT_EQ(changedPixels(image, everything).size(), size_t(38 * 28));
    // Images too small to have an inner pixel.
    const QImage tiny = noise(2, 9);
    // With a width of 2, both columns belong to the border.
    EXPECT_EQ(engine.eraseMaskedRegions(tiny, {KestBrushStrokePoint(0.5, 0.5, 0.25)}, 36).cacheKey(), tiny.cacheKey());
    EXPECT_TRUE(engine.eraseMaskedRegions(QImage(), {KestBrushStrokePoint(0.5, 0.5, 0.25)}, 36).isNull());
}

TEST(KestInpaintingRetouchEngineTest, CornerBrushSparesTheOuterRing) {
    const QImage image = noise(1000, 800);
    const QImage result =
        KestInpaintingRetouchEngine().eraseMaskedRegions(image, {KestBrushStrokePoint(0, 0, 0.004)}, 36);
    // The radius is 0.004 × 1000 = 4 pixels, measured on the longer side; the height would give
    // 3.2. The loops start at 1 because row 0 and column 0 are border, which leaves 8 pixels of
    // the quarter disc.
    std::vector<QPoint> expected;
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 4; ++x)
            if (x * x + y * y <= 16) expected.emplace_back(x, y);
    EXPECT_EQ(changedPixels(image, result), expected);
}

TEST(KestInpaintingRetouchEngineTest, TinyRadiiStillBrushTwoPixels) {
    const QImage image = noise(100, 100);
    const QImage result = KestInpaintingRetouchEngine().eraseMaskedRegions(image, {decoded(0.5, 0.5, 0.0001)}, 36);
    // 0.0001 × 100 is only 0.01 pixel, yet the brush acts with a radius of 2, which covers 13
    // pixels around (50, 50).
    std::vector<QPoint> expected;
    for (int y = 48; y <= 52; ++y)
        for (int x = 48; x <= 52; ++x)
            if ((x - 50) * (x - 50) + (y - 50) * (y - 50) <= 4) expected.emplace_back(x, y);
    EXPECT_EQ(changedPixels(image, result), expected);
}

TEST(KestInpaintingRetouchEngineTest, PassCountIsLimited) {
    const KestInpaintingRetouchEngine engine;
    const QImage image = noise(120, 90);
    const std::vector<KestBrushStrokePoint> strokes{KestBrushStrokePoint(0.5, 0.5, 0.1)};
    // 12 is the lowest pass count that takes effect, so 0 and 5 must give this very image.
    const QImage twelve = engine.eraseMaskedRegions(image, strokes, 12);
    EXPECT_EQ(engine.eraseMaskedRegions(image, strokes, 0), twelve);
    EXPECT_EQ(engine.eraseMaskedRegions(image, strokes, 5), twelve);
    // This shows that the count matters between the limits; without it, an engine that ignored the
    // count would pass the test.
    EXPECT_NE(engine.eraseMaskedRegions(image, strokes, 36), twelve);
    EXPECT_EQ(engine.eraseMaskedRegions(image, strokes, 500), engine.eraseMaskedRegions(image, strokes, 96));
}

TEST(KestInpaintingRetouchEngineTest, FillFollowsTheSurroundings) {
    // A horizontal ramp with a painted blemish: the membrane fill restores the ramp closely.
    QImage ramp(200, 100, QImage::Format_RGBA8888_Premultiplied);
    // Red rises and blue falls by one per column, so each inner pixel is the mean of its
    // neighbours, the state a membrane fill settles into. The width of 200 keeps both channels
    // within 0…255.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            ramp.setPixelColor(x, y, QColor(x, 100, 255 - x));
    QImage blemished = ramp;
    for (int y = 45; y < 55; ++y)
        for (int x = 95; x < 105; ++x)
            blemished.setPixelColor(x, y, Qt::black);
    // The radius is 0.05 × 200 = 10 pixels, while the block's farthest corner lies about 7.1 from
    // the centre. The whole blemish is therefore brushed and no black is left around the hole to
    // bleed into the fill.
    const QImage result =
        KestInpaintingRetouchEngine().eraseMaskedRegions(blemished, {KestBrushStrokePoint(0.5, 0.5, 0.05)}, 96);
    for (const QPoint& p : {QPoint(100, 50), QPoint(96, 46), QPoint(104, 53)})
        EXPECT_TRUE(colorsClose(pixelAt(result, p.x(), p.y()), pixelAt(ramp, p.x(), p.y()), 4))
            << p.x() << "," << p.y();
}

TEST(KestInpaintingRetouchEngineTest, AlphaStaysAndOnlyBrushedPixelsChange) {
    QImage image = noise(200, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixelColor(x, y, Qt::transparent);
    // Two strokes far apart share one box; the pixels between them do not change.
    const std::vector<KestBrushStrokePoint> strokes{KestBrushStrokePoint(0.2, 0.5, 0.05),
                                                    KestBrushStrokePoint(0.8, 0.5, 0.05)};
    // The strokes are centred on (40, 50), in the transparent half, and (160, 50), in the opaque
    // half, each with a radius of 0.05 × 200 = 10.
    const QImage result = KestInpaintingRetouchEngine().eraseMaskedRegions(image, strokes, 36);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(qAlpha(result.pixel(x, y)), qAlpha(image.pixel(x, y)));
    for (const QPoint& p : changedPixels(image, result)) {
        const bool nearFirst = std::hypot(p.x() - 40, p.y() - 50) <= 10;
        const bool nearSecond = std::hypot(p.x() - 160, p.y() - 50) <= 10;
        EXPECT_TRUE(nearFirst || nearSecond) << p.x() << "," << p.y();
    }
    EXPECT_EQ(result.pixel(40, 50), image.pixel(40, 50));  // transparent stays transparent black
    // Proves that the brush did something; the checks above would also pass on an unchanged image.
    EXPECT_NE(result.pixel(160, 50), image.pixel(160, 50));
}
