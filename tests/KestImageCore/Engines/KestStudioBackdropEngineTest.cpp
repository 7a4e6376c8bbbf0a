/*
 * Composites small, plainly coloured subjects onto preset canvases and reads single pixels back to
 * check geometry and colour. The tests start from options with every extra switched off and then
 * turn on the one under examination, such as a shadow, rounded corners or a text line. Expected
 * positions follow from the canvas side and the padding: 0.1 of a 2000-pixel canvas puts a square
 * subject on columns and rows 200 to 1799. The first test covers the option and preset values
 * themselves, with their JSON form.
 */
#include "KestImageCore/Engines/KestStudioBackdropEngine.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QPainter>

using namespace TestImages;

namespace {

// White is the primary colour and black the secondary; shadow, corner rounding and text are off.
// The values are given by position, and neighbours share a type (two colours, several numbers), so
// a swapped pair would still compile.
KestStudioBackdropOptions plain(const QString& preset, double padding,
                                KestBackdropKind kind = KestBackdropKind::transparent) {
    return {kind, KestRGBAColor::white(), KestRGBAColor::black(), preset, padding, false, 0.5, 8, 0, QString()};
}

int alphaAt(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

// The subject's horizontal extent along row y: first and last column whose colour is pure red.
std::pair<int, int> redSpan(const QImage& image, int y) {
    // Both stay -1 when the row has no pure red pixel. Blended edge pixels do not count, and a gap
    // inside the span goes unnoticed.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) == qRgba(255, 0, 0, 255)) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return {first, last};
}

}  // namespace

TEST(KestStudioBackdropOptionsTest, KindsPresetsAndCoding) {
    QStringList kinds;
    for (const KestBackdropKind kind : allCases<KestBackdropKind>()) {
        kinds << rawValue(kind);
        EXPECT_EQ(fromRawValue<KestBackdropKind>(id(kind)), kind);
    }
    // The lists are compared in order, so reordering the cases fails here as surely as renaming
    // one.
    EXPECT_EQ(kinds, QStringList({"transparent", "solidColor", "studioGradient", "deepSeaGlass"}));

    QStringList ids;
    for (const KestCanvasPreset& preset : KestCanvasPreset::allPresets())
        ids << preset.id;
    EXPECT_EQ(ids, QStringList(
                       {"original", "amazon", "trendyol", "etsy", "ig-square", "ig-portrait", "appstore", "social-x"}));
    // Index 3 relies on the order that was just checked.
    const KestCanvasPreset& etsy = KestCanvasPreset::allPresets()[3];
    EXPECT_EQ(etsy, (KestCanvasPreset{"etsy", QString::fromUtf8("Etsy Listing (2000×1600)"), 2000, 1600, 0.12}));
    EXPECT_EQ(KestCanvasPreset::fromJson(etsy.toJson()), etsy);
    QJsonObject fractional = etsy.toJson();
    // A size with a fraction is refused, not rounded.
    fractional.insert("width", 2000.5);
    EXPECT_FALSE(KestCanvasPreset::fromJson(fractional));

    KestStudioBackdropOptions options = plain("etsy", 0.1, KestBackdropKind::studioGradient);
    options.watermarkText = "© Kestrolyn";
    EXPECT_EQ(KestStudioBackdropOptions::fromJson(options.toJson()), options);
    // Keys come out in alphabetical order and without spaces. Only the first 60 characters are
    // compared, which ends the expected text in the middle of the kind's value.
    EXPECT_EQ(KestJSONWriter::compact(options.toJson()).left(60),
              R"({"cornerRadius":0,"enableStudioShadow":false,"kind":"studioG)");
    // Each key is required: removing any one of them makes decoding fail instead of falling back
    // to a default.
    for (const char* key : {"kind", "primaryColor", "secondaryColor", "presetID", "paddingFraction",
                            "enableStudioShadow", "shadowOpacity", "shadowBlur", "cornerRadius", "watermarkText"}) {
        // A fresh copy for each round, so that exactly one key is missing at a time.
        QJsonObject missing = options.toJson();
        missing.remove(key);
        EXPECT_FALSE(KestStudioBackdropOptions::fromJson(missing)) << key;
    }
    QJsonObject unknown = options.toJson();
    unknown.insert("kind", "marble");
    EXPECT_FALSE(KestStudioBackdropOptions::fromJson(unknown));
}

TEST(KestStudioBackdropEngineTest, CanvasSizeFollowsThePreset) {
    const KestStudioBackdropEngine engine;
    QImage subject = makeSolid(300, 200, Qt::transparent);
    // The painter is a temporary that ends with this statement, so drawing is finished before the
    // image is used.
    QPainter(&subject).fillRect(QRect(100, 50, 50, 40), Qt::red);
    // Trimming is on and only 50 × 40 pixels are opaque, yet the canvas keeps the full 300 × 200:
    // its size comes from the subject before trimming.
    EXPECT_EQ(engine.composite(subject, plain("original", 0), true).size(), QSize(300, 200));
    // An unknown preset id behaves like the original size.
    EXPECT_EQ(engine.composite(subject, plain("nowhere", 0), false).size(), QSize(300, 200));
    EXPECT_EQ(engine.composite(subject, plain("amazon", 0), false).size(), QSize(2000, 2000));
    EXPECT_EQ(engine.composite(subject, plain("social-x", 0), false).size(), QSize(1600, 900));
}

TEST(KestStudioBackdropEngineTest, PaddingFitsAndCentresTheSubject) {
    const KestStudioBackdropEngine engine;
    const QImage subject = makeSolid(100, 50, Qt::red);
    struct Case {
        double padding;
        int first, last;  // columns of the subject on a 2000-pixel canvas
    };
    // Padding is taken on each side: 0.1 × 2000 = 200 leaves columns 200 to 1799. It is held to
    // 0…0.35, so 0.5 gives the same 700-pixel margin as 0.35, and -0.2 fills the whole width.
    for (const Case& c : {Case{0.1, 200, 1799}, Case{0.5, 700, 1299}, Case{0.35, 700, 1299}, Case{-0.2, 0, 1999}}) {
        const QImage canvas = engine.composite(subject, plain("amazon", c.padding), false);
        const auto [first, last] = redSpan(canvas, 1000);
        EXPECT_EQ(first, c.first) << c.padding;
        EXPECT_EQ(last, c.last) << c.padding;
        // The subject is twice as wide as it is high, so half its height is a quarter of its
        // width. For padding 0.1 that is 1600 / 4 = 400, and row 598 lies just above the top edge
        // at 600.
        EXPECT_EQ(alphaAt(canvas, 1000, 1000 - (c.last - c.first + 1) / 4 - 2), 0) << c.padding;
    }
}

TEST(KestStudioBackdropEngineTest, TrimmingCropsToTheOpaquePixels) {
    const KestStudioBackdropEngine engine;
    QImage subject = makeSolid(400, 400, Qt::transparent);
    QPainter(&subject).fillRect(QRect(0, 0, 100, 50), Qt::red);
    subject.setPixelColor(399, 399, QColor(0, 0, 0, 15));  // too faint to count
    // Trimmed, the 100 × 50 block fills 1600 pixels of the canvas' width.
    const auto trimmed = redSpan(engine.composite(subject, plain("amazon", 0.1), true), 1000);
    EXPECT_EQ(trimmed, std::make_pair(200, 1799));
    // Untrimmed, the block keeps its place in the 400 × 400 subject.
    const QImage whole = engine.composite(subject, plain("amazon", 0.1), false);
    // The 400-pixel subject is scaled by 4 to 1600, which puts the red block on columns 200 to 599
    // and rows 200 to 399. The point (300, 250) is inside it and the centre of the canvas is not.
    EXPECT_EQ(whole.pixel(300, 250), qRgba(255, 0, 0, 255));
    EXPECT_EQ(alphaAt(whole, 1000, 1000), 0);
    // Nothing opaque enough: the whole subject is used.
    const QImage faint = makeSolid(40, 40, QColor(0, 0, 0, 10));
    // Alpha 10 is below what trimming counts, so switching it on must change nothing.
    EXPECT_EQ(engine.composite(faint, plain("amazon", 0.1), true),
              engine.composite(faint, plain("amazon", 0.1), false));
}

TEST(KestStudioBackdropEngineTest, Backgrounds) {
    const KestStudioBackdropEngine engine;
    // A fully transparent subject leaves the background visible everywhere, so any pixel can be
    // sampled.
    const QImage subject = makeSolid(10, 10, Qt::transparent);
    KestStudioBackdropOptions options = plain("ig-square", 0.1, KestBackdropKind::solidColor);
    options.primaryColor = KestRGBAColor(0, 0.5, 1, 0.5);
    const QColor solid = pixelAt(engine.composite(subject, options, false), 3, 3);
    // The canvas keeps the colour's own alpha: 0.5 × 255 rounds to 128 and is not flattened onto
    // an opaque ground.
    EXPECT_TRUE(colorsClose(solid, QColor(0, 128, 255, 128), 2));

    options.kind = KestBackdropKind::studioGradient;
    options.primaryColor = KestRGBAColor(1, 0, 0, 1);
    options.secondaryColor = KestRGBAColor(0, 0, 1, 1);
    const QImage gradient = engine.composite(subject, options, false);
    // The gradient runs from the primary colour at the top left to the secondary at the bottom
    // right.
    EXPECT_TRUE(colorsClose(pixelAt(gradient, 0, 0), Qt::red, 3));
    EXPECT_TRUE(colorsClose(pixelAt(gradient, 1079, 1079), Qt::blue, 3));

    // The options still hold the red and blue set for the gradient, so the values below are those
    // of the glass backdrop with that pair.
    options.kind = KestBackdropKind::deepSeaGlass;
    const QImage glass = engine.composite(subject, options, false);
    EXPECT_TRUE(colorsClose(pixelAt(glass, 0, 0), QColor(70, 42, 125), 2));
    EXPECT_TRUE(colorsClose(pixelAt(glass, 1079, 1079), QColor(11, 33, 36), 2));
}

TEST(KestStudioBackdropEngineTest, ShadowsOnTransparentAndSolidCanvases) {
    const KestStudioBackdropEngine engine;
    const QImage subject = makeSolid(100, 100, Qt::red);
    // On a 2000 canvas with padding 0.1 the subject spans rows 200…1799.
    KestStudioBackdropOptions options = plain("amazon", 0.1);
    options.enableStudioShadow = true;
    options.shadowOpacity = 0.6;
    options.shadowBlur = 0;  // a hard shadow, moved down by the smallest drop of 4 pixels
    const QImage hard = engine.composite(subject, options, false);
    // Full shadow strength is 0.6 × 255 = 153. The subject ends at row 1799, so a drop of 4 shows
    // rows 1800 to 1803 and nothing from 1804 on.
    EXPECT_NEAR(alphaAt(hard, 1000, 1800), 153, 1);
    EXPECT_NEAR(alphaAt(hard, 1000, 1803), 153, 1);
    EXPECT_EQ(alphaAt(hard, 1000, 1804), 0);
    EXPECT_EQ(alphaAt(hard, 1000, 1830), 0);  // transparent: no contact shadow

    options.shadowBlur = 40;  // σ 20, dropped 10: the shadow's edge (half strength) lies 10 below
    const QImage soft = engine.composite(subject, options, false);
    // Row 1809 is the subject's last row plus the drop of 10. The wide tolerance allows for the
    // steep slope at the middle of the blur.
    EXPECT_NEAR(alphaAt(soft, 1000, 1809), 153 / 2, 10);
    EXPECT_GT(alphaAt(soft, 1000, 1805), alphaAt(soft, 1000, 1815));

    options.kind = KestBackdropKind::solidColor;
    // With no blur the dropped shadow ends at row 1803 again, so any darkening at row 1815 has to
    // come from the contact shadow.
    options.shadowBlur = 0;
    const QImage floor = engine.composite(subject, options, false);
    EXPECT_LT(pixelAt(floor, 1000, 1815).red(), 250);  // the contact shadow under the subject
    // Column 100 is left of the subject, which starts at 200, so the canvas there must still be
    // exactly white.
    EXPECT_EQ(pixelAt(floor, 100, 1815), Qt::white);
}

TEST(KestStudioBackdropEngineTest, CornersRoundAboveHalfAPixel) {
    const KestStudioBackdropEngine engine;
    const QImage subject = makeSolid(100, 100, Qt::red);
    KestStudioBackdropOptions options = plain("amazon", 0.1);
    options.cornerRadius = 0.5;
    // (200, 200) is the subject's top left pixel, the first to lose coverage when corners are
    // rounded. A radius of exactly 0.5 still leaves it square.
    EXPECT_EQ(alphaAt(engine.composite(subject, options, false), 200, 200), 255);
    options.cornerRadius = 0.6;
    EXPECT_LT(alphaAt(engine.composite(subject, options, false), 200, 200), 250);
    options.cornerRadius = 40;
    const QImage rounded = engine.composite(subject, options, false);
    // The corner's arc is centred on (240, 240). Pixel (202, 202) is about 53 from there, beyond
    // the radius of 40, while the centre itself is fully covered.
    EXPECT_EQ(alphaAt(rounded, 202, 202), 0);
    EXPECT_EQ(alphaAt(rounded, 240, 240), 255);
}

TEST(KestStudioBackdropEngineTest, TextLineSitsInTheLowerRightCorner) {
    const KestStudioBackdropEngine engine;
    const QImage subject = makeSolid(50, 50, Qt::transparent);
    KestStudioBackdropOptions options = plain("ig-square", 0.1, KestBackdropKind::solidColor);
    const QImage bare = engine.composite(subject, options, false);
    options.watermarkText = "  \n ";
    // Text of nothing but whitespace draws nothing, so the canvas must match the bare one exactly.
    EXPECT_EQ(engine.composite(subject, options, false), bare);

    options.watermarkText = "  Kestrolyn Studio\n";
    const QImage marked = engine.composite(subject, options, false);
    // Starts as a null rectangle; uniting it with one-pixel rectangles grows it to the bounds of
    // everything the text touched.
    QRect changed;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1080; ++x)
            if (marked.pixel(x, y) != bare.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    // Stops here if no text was drawn, since the edges of an empty rectangle would make the checks
    // below meaningless.
    ASSERT_FALSE(changed.isEmpty());
    // 25.92-pixel text: its right end 24 pixels from the edge, its baseline 20 above the bottom.
    EXPECT_NEAR(changed.right(), 1080 - 24, 3);
    // The baseline is at row 1060. The 8 pixels below it leave room for the tail of the y, and the
    // 28 above it for the tall letters.
    EXPECT_LE(changed.bottom(), 1080 - 20 + 8);
    EXPECT_GE(changed.top(), 1080 - 20 - 28);
    EXPECT_GT(changed.width(), 100);
}

TEST(KestStudioBackdropEngineTest, BadInputNeverCrashes) {
    const KestStudioBackdropEngine engine;
    // The original preset takes its size from the subject, so an empty subject gives no canvas at
    // all. A preset with a fixed size still gives its full canvas.
    EXPECT_TRUE(engine.composite(QImage(), plain("original", 0.1), true).isNull());
    EXPECT_EQ(engine.composite(QImage(), plain("amazon", 0.1), true).size(), QSize(2000, 2000));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Combines NaN, huge values and a one-pixel subject in a single call. Only the size is
    // checked, as the pixels have no agreed meaning here.
    KestStudioBackdropOptions options = plain("ig-square", nan, KestBackdropKind::studioGradient);
    options.enableStudioShadow = true;
    options.shadowBlur = 1e12;
    options.shadowOpacity = nan;
    options.cornerRadius = 1e9;
    EXPECT_EQ(engine.composite(makeSolid(1, 1, Qt::red), options, true).size(), QSize(1080, 1080));
}
