/*
 * Renders annotations onto small synthetic images and checks single pixels, luma ranges or whole
 * images against values worked out by hand. The tests build their items with item(), override
 * fields where a case needs it, and keep the unannotated base as the reference. Coordinates are
 * fractions of the image, so on a 1000-pixel base 0.1 means pixel 100. The base is chosen to
 * expose the effect: stripes show lost detail, gradients show where cells begin, and flat fills
 * show drawn ink.
 */
#include "LensmereCore/Services/Markup/AnnotationRenderer.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <cmath>
#include <limits>

namespace {

// Each call makes a fresh id, so a selection id matches one item unless a test copies it. Points,
// text and step index keep their defaults, and tools that need them must have them set by the
// caller.
AnnotationItem item(AnnotationTool tool, NormalizedPoint start, NormalizedPoint end, RGBAColor color = RGBAColor::red) {
    AnnotationItem result;
    result.id = QUuid::createUuid();
    result.tool = tool;
    result.start = start;
    result.end = end;
    result.color = color;
    result.lineWidth = 4;
    result.redactStrength = 0.6;
    return result;
}

// Vertical stripes two pixels wide: any blur or pixelation shows.
QImage stripes(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        // Writing whole 32-bit words relies on little-endian order: the format stores R, G, B, A
        // by byte, so the top 0xFF is alpha and black stays opaque.
        quint32* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = (x / 2) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    return image;
}

// The weights add up to 1000, so the result stays within 0 to 255: white gives 255 and pure red
// 255 × 299 / 1000 = 76.
int luma(const QColor& c) {
    return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000;
}

// Darkest and brightest luma inside a rectangle.
std::pair<int, int> lumaRange(const QImage& image, const QRect& rect) {
    // The limits start crossed, so the first pixel sets both. The rectangle must be non-empty and
    // inside the image, since an empty one would return {255, 0}.
    int low = 255, high = 0;
    // QRect's bottom() and right() are inclusive, hence <=: a rectangle at 420 with height 20 ends
    // at row 439.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const int l = luma(TestImages::pixelAt(image, x, y));
            low = std::min(low, l);
            high = std::max(high, l);
        }
    return {low, high};
}

}  // namespace

TEST(AnnotationRenderer, EmptyListReturnsTheInputAndSelectItemsRedraw) {
    const QImage base = TestImages::makeGradient(300, 200);
    const AnnotationRenderer renderer;
    // Equal cache keys mean the very same image data came back, which comparing pixels could not
    // tell from a copy.
    EXPECT_EQ(renderer.render({}, base).cacheKey(), base.cacheKey());
    // A select item adds no ink, but the list is no longer empty, so the result is a new image
    // with equal pixels.
    const QImage redrawn = renderer.render({item(AnnotationTool::select, {0.1, 0.1}, {0.5, 0.5})}, base);
    EXPECT_NE(redrawn.cacheKey(), base.cacheKey());
    EXPECT_EQ(redrawn.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(redrawn, base);
}

TEST(AnnotationRenderer, OverlappingSpotlightsDarkenTheirOverlapAgain) {
    const QImage base = TestImages::makeSolid(1000, 1000, Qt::white);
    // The boxes cover 100 to 500 and 300 to 700. The expected picture is one veil filled by the
    // even-odd rule: a point outside lies in one shape and is dark, inside one box in two and is
    // clear, inside both in three and is dark again.
    const QImage result = AnnotationRenderer().render({item(AnnotationTool::spotlight, {0.1, 0.1}, {0.5, 0.5}),
                                                       item(AnnotationTool::spotlight, {0.3, 0.3}, {0.7, 0.7})},
                                                      base);
    // One veil leaves 255 × 0.44 = 112. Two stacked veils would leave about 49, so the overlap
    // must be darkened once only.
    const int veiled = int(std::lround(255 * (1 - 0.56)));
    EXPECT_EQ(TestImages::pixelAt(result, 200, 200), QColor(255, 255, 255));  // inside one box
    EXPECT_NEAR(TestImages::pixelAt(result, 400, 400).red(), veiled, 2);      // inside both
    EXPECT_NEAR(TestImages::pixelAt(result, 900, 900).red(), veiled, 2);      // outside
    EXPECT_GT(TestImages::pixelAt(result, 100, 300).red(), TestImages::pixelAt(result, 90, 300).red() + 50);  // outline
}

TEST(AnnotationRenderer, LoupesShowRedactedPixelsAndVectorItemsLieOnTop) {
    const QImage base = stripes(1000, 1000);
    const AnnotationItem arrow = item(AnnotationTool::arrow, {0.3, 0.5}, {0.7, 0.5}, RGBAColor::red);
    const AnnotationItem redaction = item(AnnotationTool::blurRedact, {0.35, 0.35}, {0.65, 0.65});
    const AnnotationItem loupe = item(AnnotationTool::magnifier, {0.5, 0.45}, {0.5, 0.55}, RGBAColor::white);
    const AnnotationRenderer renderer;
    // The loupe is centred on (500, 450) and reaches to (500, 550), so its radius is 100. The
    // farthest corner of this rectangle is about 42 pixels from the centre, and the whole loupe
    // lies within the redaction at 350 to 650.
    const QRect insideLoupe(470, 420, 60, 20);  // above the arrow, inside the 100-pixel loupe

    // This is the control: without a redaction the stripes must survive magnification, or the low
    // contrast checked later would prove nothing.
    const QImage plain = renderer.render({loupe}, base);
    const auto [plainLow, plainHigh] = lumaRange(plain, insideLoupe);
    EXPECT_GT(plainHigh - plainLow, 200);  // magnified stripes

    const QImage redacted = renderer.render({arrow, redaction, loupe}, base);
    const auto [low, high] = lumaRange(redacted, insideLoupe);
    EXPECT_LT(high - low, 40);  // the loupe magnifies the blurred pixels
    // The arrow, listed first, is still drawn over the loupe.
    const QColor onArrow = TestImages::pixelAt(redacted, 520, 500);
    // This point is on the arrow's shaft and about 54 pixels from the loupe's centre. Stripes are
    // grey at any blur, so high red with low green can only be the arrow.
    EXPECT_GT(onArrow.red(), 200);
    EXPECT_LT(onArrow.green(), 100);
}

TEST(AnnotationRenderer, RedactionStrengthHasAFloorAndRedactionsCompound) {
    const QImage base = stripes(500, 300);
    const AnnotationRenderer renderer;
    AnnotationItem weak = item(AnnotationTool::blurRedact, {0.2, 0.2}, {0.6, 0.8});
    // Copied before the strengths are set, so the two items differ in strength alone and equal
    // results show that 0.1 is raised to the same floor as 0.2.
    AnnotationItem floor = weak;
    weak.redactStrength = 0.1;
    floor.redactStrength = 0.2;
    const QImage once = renderer.render({weak}, base);
    EXPECT_EQ(once, renderer.render({floor}, base));
    EXPECT_NE(once, base);
    // Outside the area nothing changes.
    EXPECT_EQ(TestImages::pixelAt(once, 20, 20), TestImages::pixelAt(base, 20, 20));
    // The area spans x 100 to 300 and y 60 to 240, so this point shares its rows but lies 100
    // pixels to its right.
    EXPECT_EQ(TestImages::pixelAt(once, 400, 150), TestImages::pixelAt(base, 400, 150));
    // The same area twice is blurred twice over.
    EXPECT_NE(renderer.render({weak, floor}, base), once);
}

TEST(AnnotationRenderer, PixelationCellsAreAnchoredOnTheAreaCentre) {
    const QImage base = TestImages::makeGradient(500, 500);
    AnnotationItem pixelate = item(AnnotationTool::pixelateRedact, {0.2, 0.2}, {0.6, 0.6});
    pixelate.redactStrength = 1;  // cells of max(1 × 500 × 0.03, 10) = 15 pixels
    const QImage result = AnnotationRenderer().render({pixelate}, base);
    // The area is 100…300 with its centre at 200: cells run 200…214, 215…229, 185…199.
    EXPECT_EQ(TestImages::pixelAt(result, 200, 250), TestImages::pixelAt(result, 214, 250));
    // A grid starting at the area's corner would have cells 190…204 and 205…219, and one starting
    // at the image's origin 195…209 and 210…224. Either would put 200 and 214 in different cells.
    EXPECT_NE(TestImages::pixelAt(result, 214, 250), TestImages::pixelAt(result, 215, 250));
    EXPECT_NE(TestImages::pixelAt(result, 199, 250), TestImages::pixelAt(result, 200, 250));
    EXPECT_EQ(TestImages::pixelAt(result, 185, 250), TestImages::pixelAt(result, 199, 250));
    // The cell 95…109 straddles the left edge at 100. It is cut there, so column 99 keeps its own
    // colour.
    EXPECT_EQ(TestImages::pixelAt(result, 99, 250), TestImages::pixelAt(base, 99, 250));
}

TEST(AnnotationRenderer, TextLabelsPickDarkOrLightTextByLuma) {
    // Mid grey has luma 128, so the background alone can satisfy neither the dark nor the light
    // limit below.
    const QImage base = TestImages::makeSolid(1000, 600, QColor(128, 128, 128));
    const AnnotationRenderer renderer;
    const QRect label(112, 112, 60, 20);  // inside the padded label, over the letters
    for (const auto& [color, darkText] : {std::pair{RGBAColor::yellow, true}, std::pair{RGBAColor::blue, false}}) {
        AnnotationItem text = item(AnnotationTool::text, {0.1, 100.0 / 600}, {0.1, 100.0 / 600}, color);
        text.text = QStringLiteral("  HHHH\n");
        const QImage result = renderer.render({text}, base);
        const auto [low, high] = lumaRange(result, label);
        if (darkText) {
            EXPECT_LT(low, 60);
        } else {
            EXPECT_GT(high, 230);
        }
    }
    AnnotationItem blank = item(AnnotationTool::text, {0.1, 0.1}, {0.1, 0.1});
    blank.text = QStringLiteral(" \n\t ");
    // Text of whitespace only must not leave an empty padded label behind.
    EXPECT_EQ(renderer.render({blank}, base), base);
}

TEST(AnnotationRenderer, StepBadgesScaleWithTheImage) {
    const AnnotationRenderer renderer;
    for (const int side : {1000, 4000}) {
        SCOPED_TRACE(side);
        const QImage base = TestImages::makeSolid(side, side, Qt::white);
        AnnotationItem badge = item(AnnotationTool::stepNumber, {0.5, 0.5}, {0.5, 0.5}, RGBAColor::blue);
        badge.stepIndex = 7;
        const QImage result = renderer.render({badge}, base);
        const int radius = side == 4000 ? 80 : 20;  // max(20 s, 14)
        const int c = side / 2;
        // The sample sits at 80% of the radius, beside the digit rather than on it: column 484 for
        // the small image, 1936 for the large one. A badge that stayed at radius 20 would miss the
        // latter.
        const QColor inside = TestImages::pixelAt(result, c - int(radius * 0.8), c);
        EXPECT_TRUE(TestImages::colorsClose(inside, RGBAColor::blue.cgColor().toRgb(), 8))
            << inside.name().toStdString();
        EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(result, c, c - radius - radius / 2), Qt::white, 8));
    }
}

TEST(AnnotationRenderer, StrokesHaveAFloorOfTwoPixels) {
    // A 400-pixel preview: s = 0.5, so a line width of 3 strokes at max(1.5, 2) = 2 pixels.
    const QImage base = TestImages::makeSolid(400, 400, Qt::white);
    AnnotationItem line = item(AnnotationTool::line, {0.1, 0.25}, {0.9, 0.25}, RGBAColor::black);
    line.lineWidth = 3;
    const QImage result = AnnotationRenderer().render({line}, base);
    // The line is centred on y = 100, so two pixels fill rows 99 and 100 completely. A stroke of
    // 1.5 would cover only three quarters of each and leave a luma near 64, above the limit; a
    // wider one would tint rows 98 or 101.
    EXPECT_LT(luma(TestImages::pixelAt(result, 200, 99)), 60);
    EXPECT_LT(luma(TestImages::pixelAt(result, 200, 100)), 60);
    EXPECT_EQ(TestImages::pixelAt(result, 200, 98), QColor(255, 255, 255));
    EXPECT_EQ(TestImages::pixelAt(result, 200, 101), QColor(255, 255, 255));
}

TEST(AnnotationRenderer, SelectionOutlineOnlyForTheFirstMatchingItem) {
    const QImage base = TestImages::makeSolid(1000, 1000, Qt::white);
    AnnotationItem first = item(AnnotationTool::rectangle, {0.2, 0.2}, {0.4, 0.4});
    AnnotationItem second = item(AnnotationTool::rectangle, {0.6, 0.6}, {0.8, 0.8});
    // Ids are normally unique. Sharing one here shows that the search stops at the first match.
    second.id = first.id;
    const AnnotationRenderer renderer;
    const QImage plain = renderer.render({first, second}, base);
    const QImage selected = renderer.render({first, second}, base, first.id);
    // The outline runs 6 s outside the box, dashed from its top-left corner.
    const QColor dash = TestImages::pixelAt(selected, 197, 194);
    // The sample is 3 pixels along the top edge from the outline's corner at (194, 194), which is
    // within the first dash.
    EXPECT_TRUE(TestImages::colorsClose(dash, QColor::fromRgbF(0.22f, 0.62f, 1.0f), 30)) << dash.name().toStdString();
    EXPECT_EQ(TestImages::pixelAt(plain, 197, 194), QColor(255, 255, 255));
    EXPECT_EQ(TestImages::pixelAt(selected, 597, 594), QColor(255, 255, 255));  // not the second item
    // An id that matches no item is ignored and gives the plain rendering.
    EXPECT_EQ(renderer.render({first, second}, base, QUuid::createUuid()), plain);
}

TEST(AnnotationRenderer, BadCoordinatesDrawNothingAndNeverCrash) {
    const QImage base = TestImages::makeGradient(320, 240);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QList<AnnotationItem> items;
    for (const AnnotationTool tool : allCases<AnnotationTool>()) {
        // Each point pairs one bad coordinate with a finite one, so checking only x or only y
        // would not catch both.
        AnnotationItem bad = item(tool, {nan, 0.5}, {0.5, inf});
        bad.points = {{nan, nan}, {0.2, 0.2}};
        bad.text = QStringLiteral("label");
        bad.lineWidth = nan;
        bad.redactStrength = nan;
        items.append(bad);
    }
    // Selecting the first bad item also sends its box through the outline code, which must draw
    // nothing either.
    const QImage result = AnnotationRenderer().render(items, base, items.first().id);
    EXPECT_EQ(result, base);

    // Far outside the image, and absurdly large: drawn (clipped) without trouble.
    QList<AnnotationItem> far;
    for (const AnnotationTool tool : allCases<AnnotationTool>()) {
        AnnotationItem big = item(tool, {-1e9, -3}, {1e9, 7});
        big.points = {{-1e9, 0.5}, {1e9, 0.5}, {0.5, 1e12}};
        big.text = QStringLiteral("far");
        big.lineWidth = 1e9;
        // The minimum has no positive counterpart in 64 bits, so negating it would overflow.
        big.stepIndex = std::numeric_limits<qint64>::min();
        far.append(big);
    }
    const QImage drawn = AnnotationRenderer().render(far, base, far.first().id);
    // Only the size is checked here, because the test leaves open what such items look like once
    // clipped.
    EXPECT_EQ(drawn.size(), base.size());

    // Every tool on a single pixel.
    QList<AnnotationItem> all;
    for (const AnnotationTool tool : allCases<AnnotationTool>()) {
        AnnotationItem one = item(tool, {0.2, 0.2}, {0.8, 0.8});
        one.points = {{0.1, 0.1}, {0.9, 0.9}};
        one.text = QStringLiteral("x");
        all.append(one);
    }
    // On one pixel every item is smaller than a pixel, where sizes rounded down could become zero.
    const QImage pixel = TestImages::makeSolid(1, 1, Qt::white);
    EXPECT_EQ(AnnotationRenderer().render(all, pixel, all.first().id).size(), QSize(1, 1));
}
