/*
 * Checks what StudioEffectsService draws, the watermark and the beautify frame, together with its
 * histogram and wallpaper colours, by rendering small synthetic images and probing the pixels that
 * come back. A test takes settings from watermark() or frame(), changes the fields it is about,
 * and compares sizes, colours or peak brightness with numbers worked out from the layout rules.
 * Where nothing is to be drawn, equal cache keys show that the input itself was returned. Much of
 * the frame arithmetic rests on the default padding and corner radius, so a change to those
 * defaults moves the expected coordinates.
 */
#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "LensmereCore/Services/Markup/StudioEffectsService.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <cmath>
#include <limits>

namespace {

// White text on a dark image lets brightest() measure the drawing directly: a fully covered pixel
// reads about 255 times the opacity.
WatermarkSettings watermark(WatermarkPosition position, double opacity = 1) {
    WatermarkSettings settings;
    settings.enabled = true;
    settings.text = QStringLiteral("KESTROLYN");
    settings.opacity = opacity;
    settings.color = RGBAColor::white;
    settings.position = position;
    return settings;
}

// Returns the peak red value in the area, which is enough because the images probed are black or
// grey and the text is white. The area is clipped to the image first, so a rectangle reaching past
// an edge is harmless and one wholly outside gives 0.
int brightest(const QImage& image, const QRect& rect) {
    int best = 0;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, TestImages::pixelAt(image, x, y).red());
    return best;
}

// Padding, corner radius and shadow stay at their defaults. The sizes expected below show that the
// default padding is 8 % of the longer side, 80 for 1000 pixels and 32 for 400, but at least 24.
BeautifySettings frame() {
    BeautifySettings settings;
    settings.enabled = true;
    return settings;
}

}  // namespace

TEST(StudioEffectsService, WatermarkThatDrawsNothingReturnsTheInput) {
    const QImage image = TestImages::makeSolid(200, 100, Qt::black);
    const StudioEffectsService service;
    WatermarkSettings blank = watermark(WatermarkPosition::center);
    // Text made of white space alone counts as no text, even though the watermark is enabled.
    blank.text = QStringLiteral("  \n\t ");
    // QImage shares its pixels between copies, and a copy keeps the cache key until it is
    // modified. Equal keys therefore prove that nothing was painted or converted, which comparing
    // pixels could not show.
    EXPECT_EQ(service.applyWatermark(blank, image).cacheKey(), image.cacheKey());
    WatermarkSettings off = watermark(WatermarkPosition::center);
    off.enabled = false;
    EXPECT_EQ(service.applyWatermark(off, image).cacheKey(), image.cacheKey());
}

TEST(StudioEffectsService, WatermarkSitsInsideItsMarginAtTheCorner) {
    // Longest side 400: s = 0.5, so the text is max(28 × 0.5, 12) = 14 px with a margin of 18.
    const QImage image = TestImages::makeSolid(400, 300, Qt::black);
    const QImage result = StudioEffectsService().applyWatermark(watermark(WatermarkPosition::bottomRight), image);
    ASSERT_EQ(result.size(), image.size());
    EXPECT_EQ(result.format(), QImage::Format_RGBA8888_Premultiplied);
    // The probe covers columns 300 to 381 and rows 266 to 281, so it ends exactly where the
    // 18-pixel margins begin. The 14-pixel text has to be inside it.
    EXPECT_GT(brightest(result, QRect(300, 300 - 18 - 16, 400 - 18 - 300, 16)), 200);  // the text
    // Just the outer 12 of the 18 margin pixels are probed, which leaves 6 for soft glyph edges
    // and the shadow.
    EXPECT_LT(brightest(result, QRect(400 - 12, 0, 12, 300)), 8);                      // right margin
    EXPECT_LT(brightest(result, QRect(0, 300 - 12, 400, 12)), 8);                      // bottom margin
    EXPECT_LT(brightest(result, QRect(0, 0, 250, 250)), 8);                            // elsewhere

    const QImage topLeft = StudioEffectsService().applyWatermark(watermark(WatermarkPosition::topLeft), image);
    EXPECT_GT(brightest(topLeft, QRect(18, 18, 80, 16)), 200);
    // Rows 0 to 13 must stay dark. The text starts at row 18, so four rows are left as slack.
    EXPECT_LT(brightest(topLeft, QRect(0, 0, 400, 14)), 8);
}

TEST(StudioEffectsService, WatermarkOpacityIsClampedToItsRange) {
    const QImage image = TestImages::makeSolid(400, 300, Qt::black);
    const StudioEffectsService service;
    const QRect text(100, 120, 200, 60);
    // Opacity 0 still draws at 0.05 (and casts no shadow); 1.5 draws at full strength.
    const int faint = brightest(service.applyWatermark(watermark(WatermarkPosition::center, 0), image), text);
    // White at opacity 0.05 over black gives 0.05 × 255 = 12.75, so the accepted range of 8 to 16
    // leaves room for antialiasing and rounding.
    EXPECT_GE(faint, 8);
    EXPECT_LE(faint, 16);
    EXPECT_GT(brightest(service.applyWatermark(watermark(WatermarkPosition::center, 1.5), image), text), 240);
    // NaN compares false with everything, so it can slip through a clamp built on comparisons. The
    // call has to return an image of the right size for a NaN opacity and font size.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    WatermarkSettings broken = watermark(WatermarkPosition::center, nan);
    broken.fontSize = nan;
    EXPECT_EQ(service.applyWatermark(broken, image).size(), image.size());
}

TEST(StudioEffectsService, TiledWatermarkCoversEvenATinyImage) {
    const QImage image = TestImages::makeSolid(40, 30, Qt::black);
    const QImage result = StudioEffectsService().applyWatermark(watermark(WatermarkPosition::tiledDiagonal), image);
    EXPECT_GT(brightest(result, result.rect()), 100);
    const QImage pixel = TestImages::makeSolid(1, 1, Qt::black);
    EXPECT_EQ(StudioEffectsService().applyWatermark(watermark(WatermarkPosition::tiledDiagonal), pixel).size(),
              QSize(1, 1));
    // A single pixel shows the smallest padding: 24 + 1 + 24 = 49.
    EXPECT_EQ(StudioEffectsService().applyBeautifyFrame(frame(), pixel).size(), QSize(49, 49));
    const QImage large = TestImages::makeSolid(1200, 800, Qt::black);
    const QImage tiled = StudioEffectsService().applyWatermark(watermark(WatermarkPosition::tiledDiagonal), large);
    // Text in every quarter of the image.
    for (const QRect& quarter :
         {QRect(0, 0, 600, 400), QRect(600, 0, 600, 400), QRect(0, 400, 600, 400), QRect(600, 400, 600, 400)})
        EXPECT_GT(brightest(tiled, quarter), 200);
}

TEST(StudioEffectsService, WatermarkShowsOnGreyscaleAndIndexedImages) {
    QImage grey(300, 200, QImage::Format_Grayscale8);
    grey.fill(20);
    // QPainter cannot paint on an indexed image, and a palette of greys might hold no white. The
    // service therefore has to convert before drawing, which the format check confirms.
    QImage indexed = TestImages::makeSolid(300, 200, QColor(20, 20, 20)).convertToFormat(QImage::Format_Indexed8);
    for (const QImage& source : {grey, indexed}) {
        const QImage result = StudioEffectsService().applyWatermark(watermark(WatermarkPosition::center), source);
        EXPECT_EQ(result.format(), QImage::Format_RGBA8888_Premultiplied);
        EXPECT_GT(brightest(result, QRect(50, 80, 200, 40)), 200);
    }
    BeautifySettings settings = frame();
    const QImage framed = StudioEffectsService().applyBeautifyFrame(settings, grey);
    EXPECT_EQ(framed.format(), QImage::Format_RGBA8888_Premultiplied);
}

TEST(StudioEffectsService, FrameCanvasFollowsPaddingRatioAndBar) {
    const QImage image = TestImages::makeSolid(1000, 500, QColor(250, 0, 0));
    const StudioEffectsService service;
    // With the ratio fixed to 1:1 the shorter side grows to match the longer one. The extra height
    // is split evenly: (1160 - 500) / 2 = 330 above and below the box. The shadow is off so that
    // it cannot tint the pixels probed outside the box.
    BeautifySettings square = frame();
    square.aspectRatio = BeautifyAspectRatio::ratio1x1;
    square.shadowIntensity = 0;
    const QImage result = service.applyBeautifyFrame(square, image);
    // p = 80; 1160 × 660 grows to 1160 × 1160; the box sits at x0 = 80, 330 from the bottom.
    ASSERT_EQ(result.size(), QSize(1160, 1160));
    EXPECT_EQ(TestImages::pixelAt(result, 580, 580), QColor(250, 0, 0));
    // Column 103 on the box's second row lies just past the 22-pixel corner, so the image colour
    // must already be there.
    EXPECT_EQ(TestImages::pixelAt(result, 81 + 22, 331), QColor(250, 0, 0));
    // These three probes sit ten pixels outside the box, whose left edge is at 80, top at 330 and
    // bottom at 830.
    EXPECT_NE(TestImages::pixelAt(result, 70, 580), QColor(250, 0, 0));
    EXPECT_NE(TestImages::pixelAt(result, 580, 320), QColor(250, 0, 0));
    EXPECT_NE(TestImages::pixelAt(result, 580, 840), QColor(250, 0, 0));
    EXPECT_NE(TestImages::pixelAt(result, 81, 331), QColor(250, 0, 0));  // the 22-pixel rounded corner

    BeautifySettings bar = frame();
    bar.showWindowBar = true;
    bar.shadowIntensity = 0;
    const QImage withBar = service.applyBeautifyFrame(bar, image);
    // b = 32: 1160 × 692, the box's top at 80, the bar above the image.
    ASSERT_EQ(withBar.size(), QSize(1160, 692));
    // The bar fills rows 80 to 111, so row 96 is its middle. Row 113 below is the image's second
    // row.
    EXPECT_TRUE(
        TestImages::colorsClose(TestImages::pixelAt(withBar, 580, 96), QColor::fromRgbF(0.13f, 0.14f, 0.16f), 2));
    EXPECT_EQ(TestImages::pixelAt(withBar, 580, 113), QColor(250, 0, 0));
    // Dots 11.52 px wide, 19.008 px apart, the first from 16.64 px inside the box.
    EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(withBar, 102, 96), QColor::fromRgbF(1, 0.37f, 0.34f), 6));
    // The dot centres follow from the measures above: 80 + 16.64 + 5.76 = 102.4, then 121.4 and
    // 140.4, each 19.008 further on.
    EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(withBar, 121, 96), QColor::fromRgbF(1, 0.74f, 0.18f), 6));
    EXPECT_TRUE(
        TestImages::colorsClose(TestImages::pixelAt(withBar, 140, 96), QColor::fromRgbF(0.15f, 0.79f, 0.25f), 6));

    BeautifySettings tight = frame();
    tight.padding = 0;
    // Padding 0 is raised to the minimum of 24 a side, giving 100 + 48 = 148. NaN settings below
    // must end at the same size.
    EXPECT_EQ(service.applyBeautifyFrame(tight, TestImages::makeSolid(100, 100, Qt::red)).size(), QSize(148, 148));
    tight.padding = std::numeric_limits<double>::quiet_NaN();
    tight.cornerRadius = std::numeric_limits<double>::quiet_NaN();
    tight.shadowIntensity = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(service.applyBeautifyFrame(tight, TestImages::makeSolid(100, 100, Qt::red)).size(), QSize(148, 148));
}

TEST(StudioEffectsService, FrameShadowOnlyAboveItsThresholdAndNothingWhenOff) {
    const QImage image = TestImages::makeSolid(400, 300, Qt::white);
    const StudioEffectsService service;
    BeautifySettings settings = frame();
    settings.shadowIntensity = 0.01;
    const QImage none = service.applyBeautifyFrame(settings, image);
    settings.shadowIntensity = 0;
    // QImage compares pixels here, so an intensity of 0.01 has to render exactly like 0.
    EXPECT_EQ(service.applyBeautifyFrame(settings, image), none);
    settings.shadowIntensity = 0.8;
    const QImage shadowed = service.applyBeautifyFrame(settings, image);
    ASSERT_EQ(shadowed.size(), none.size());
    // Below the box the shadow darkens the wallpaper.
    const QColor plain = TestImages::pixelAt(none, 232, 300 + 32 + 10);
    // The box ends at row 331, so row 342 is well inside the shadow, and column 232 is the middle
    // of the 464-pixel canvas.
    const QColor dark = TestImages::pixelAt(shadowed, 232, 300 + 32 + 10);
    EXPECT_LT(dark.red() + dark.green() + dark.blue(), plain.red() + plain.green() + plain.blue() - 30);

    BeautifySettings off = frame();
    off.enabled = false;
    EXPECT_EQ(service.applyBeautifyFrame(off, image).cacheKey(), image.cacheKey());
    BeautifySettings huge = frame();
    // A canvas this large cannot be allocated, and the service answers by returning the input
    // unchanged.
    huge.padding = 1e12;
    EXPECT_EQ(service.applyBeautifyFrame(huge, image).cacheKey(), image.cacheKey());
}

TEST(StudioEffectsService, HistogramIsTheCodecEnginesAndWallpapersAreFixed) {
    const QImage image = TestImages::makeGradient(300, 200);
    const ImageHistogram histogram = StudioEffectsService().computeHistogram(image, 48);
    // The service must hand on the engine's numbers for the same bin count, not compute a
    // histogram of its own.
    const KestImageRGBHistogram engine = KestImageCodecEngine().computeHistogram(image, 48);
    EXPECT_EQ(histogram.red, engine.red);
    EXPECT_EQ(histogram.luma, engine.luma);
    EXPECT_EQ(ImageHistogram::empty().red, std::vector<double>(48, 0.0));
    EXPECT_EQ(ImageHistogram::empty().luma.size(), 48u);
    const auto colors = StudioEffectsService::wallpaperColors(BeautifyWallpaper::sunsetCoral);
    EXPECT_EQ(colors[1], QColor::fromRgbF(0.94f, 0.26f, 0.44f, 1));
    EXPECT_EQ(StudioEffectsService::wallpaperColors(BeautifyWallpaper::midnightSlate)[2],
              QColor::fromRgbF(0.06f, 0.07f, 0.1f, 1));
}

// Every pixel of a translucent image comes through once, over the box's fill, whether or not a bar
// sits above it: a row drawn twice or left out where the corner rows meet the rest shows here.
TEST(StudioEffectsService, FrameDrawsEachImageRowOnceOverTheBox) {
    QImage source = TestImages::makeGradient(400, 300).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // All four bytes are halved, alpha included. That keeps each colour value at or below its
    // alpha, as a premultiplied format requires.
    for (int y = 0; y < source.height(); ++y) {
        uchar* row = source.scanLine(y);
        for (int x = 0; x < 4 * source.width(); ++x)
            row[x] = uchar(row[x] / 2);  // half transparent
    }
    for (const bool bar : {false, true}) {
        SCOPED_TRACE(bar ? "with bar" : "without bar");
        BeautifySettings settings = frame();
        settings.showWindowBar = bar;
        const QImage framed = StudioEffectsService().applyBeautifyFrame(settings, source);
        // p = 32 and, with the bar, b = 28: the image's top-left corner sits at (32, 32 + b).
        const QPoint at(32, bar ? 60 : 32);
        ASSERT_EQ(framed.size(), QSize(464, bar ? 392 : 364));
        QImage expected(source.size(), QImage::Format_RGBA8888_Premultiplied);
        expected.fill(QColor::fromRgbF(0.1f, 0.1f, 0.12f));
        // The reference is one plain source-over draw on the box's fill. The temporary painter is
        // destroyed at the end of the statement, so the drawing is complete before the pixels are
        // read.
        QPainter(&expected).drawImage(0, 0, source);
        // The 8.8-px corners rounded up with a pixel to spare; the outline touches the edge pixels.
        const int corner = 11;
        // Differences are counted and checked once, so a shifted row gives one number instead of
        // thousands of failures.
        int wrong = 0;
        // With a bar the image's top edge touches the bar, not the outline, so row 0 can be
        // compared as well.
        for (int y = bar ? 0 : 1; y < source.height() - 1; ++y) {
            // Under a bar the image's top corners are square, so just the last 11 rows need the
            // wide margin. In those rows columns 11 to 388 are compared, elsewhere 1 to 398.
            const bool nearCorner = (!bar && y < corner) || y >= source.height() - corner;
            for (int x = nearCorner ? corner : 1; x < source.width() - (nearCorner ? corner : 1); ++x)
                wrong += framed.pixel(at.x() + x, at.y() + y) != expected.pixel(x, y);
        }
        EXPECT_EQ(wrong, 0);
    }
}
