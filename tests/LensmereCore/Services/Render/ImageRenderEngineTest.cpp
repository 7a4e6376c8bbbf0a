/*
 * Drives one ImageRenderEngine per test with small generated images and checks what comes back
 * through sizes, sampled pixels, outcomes and QImage cache keys. An EditAdjustments record goes in
 * together with the source and a flag that says whether the crop counts; the later tests add a
 * view (a scale and a region) and a cancel token. The tests first take edits one at a time, where
 * the expected pixels can be worked out by hand, then combine them. The view tests use a plain
 * whole render as the reference and allow each byte to differ by one at most.
 */
#include "LensmereCore/Services/Render/ImageRenderEngine.h"

#include "KestImageCore/Render/RenderPipeline.h"
#include "KestImageCore/Render/ViewScale.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using TestImages::pixelAt;

// Four colours that differ clearly from one another, so a single sample from a quadrant tells
// which part of the source has landed there.
const QColor kTopLeft(220, 30, 30);
const QColor kTopRight(30, 200, 40);
const QColor kBottomLeft(40, 60, 210);
const QColor kBottomRight(230, 220, 40);

QImage quadrants(int width, int height) {
    return TestImages::makeQuadrants(width, height, kTopLeft, kTopRight, kBottomLeft, kBottomRight);
}

// Both sides are brought to one pixel format first, so a render that stores its result in another
// format still counts as equal. The size test comes first and spares the conversion when the sizes
// differ.
bool samePixels(const QImage& a, const QImage& b) {
    return a.size() == b.size() && a.convertToFormat(QImage::Format_RGBA8888_Premultiplied) ==
                                       b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// Samples at one quarter and three quarters of each side, well away from the seams, where an
// off-by-one or a blended edge could change the colour. For a 60 × 40 image the points are (15,
// 10) and (45, 30).
QColor centreOfQuadrant(const QImage& image, bool right, bool bottom) {
    return pixelAt(image, right ? image.width() * 3 / 4 : image.width() / 4,
                   bottom ? image.height() * 3 / 4 : image.height() / 4);
}

// A cube file that maps every colour to its inverse.
QString writeInvertingCube(const QTemporaryDir& dir) {
    // Two entries per axis describe only the eight corners of the colour cube; everything between
    // them is interpolated, and a straight inversion survives that exactly.
    QByteArray text("LUT_3D_SIZE 2\n");
    // Bit 0 of i is red, bit 1 green and bit 2 blue, because a cube file lists red fastest. Row 0
    // (black) becomes "1 1 1" and row 1 (pure red) becomes "0 1 1".
    for (int i = 0; i < 8; ++i)
        text += QByteArray::number(1 - (i & 1)) + ' ' + QByteArray::number(1 - ((i >> 1) & 1)) + ' ' +
                QByteArray::number(1 - ((i >> 2) & 1)) + '\n';
    const QString path = dir.filePath(QStringLiteral("invert.cube"));
    // A failed write gives a null string instead of a path, so the expected inverted colours would
    // then not appear in the test that uses it.
    return TestImages::writeBytes(path, text) ? path : QString();
}

}  // namespace

TEST(ImageRenderEngineTest, NothingToDoReturnsTheVerySameImage) {
    const ImageRenderEngine engine;
    // Copies of a QImage share one cache key until one of them is modified, so equal keys prove
    // that no new pixels were made, which equal pixels alone would not.
    const QImage source = TestImages::makeGradient(64, 48);
    EditAdjustments neutral;
    EXPECT_EQ(engine.render(source, neutral, true).cacheKey(), source.cacheKey());
    // Each of these differs from the default record yet asks for nothing: an intensity without a
    // table, four quarter turns that make a full circle, and an angle just below the 0.01 degrees
    // that the next test shows being rendered.
    neutral.customLUTIntensity = 0.3;
    neutral.quarterTurns = 4;
    neutral.straightenDegrees = 0.009;
    neutral.customLUTPath = QString();
    const ImageRenderResult result = engine.renderWithOutcome(source, neutral, true);
    EXPECT_EQ(result.outcome, ImageRenderOutcome::untouched);
    EXPECT_EQ(result.image.cacheKey(), source.cacheKey());
}

TEST(ImageRenderEngineTest, ARecordThatEndsUpDoingNothingStillGivesANewImage) {
    const ImageRenderEngine engine;
    const QImage source = quadrants(40, 30);
    // The crop is this record's only edit and is rendered with includeCrop off, so it counts as an
    // edit although no step is left to run.
    EditAdjustments cropOnly;
    cropOnly.cropRect = NormalizedCropRect(0.25, 0.25, 0.5, 0.5);
    // Amounts below zero must act like zero for these steps, not reverse them: a clarity of -1 may
    // not soften the picture.
    EditAdjustments negatives;
    negatives.noiseReduction = -0.5;
    negatives.clarity = -1;
    negatives.sharpness = -1;
    negatives.vignette = -1;
    negatives.grain = -1;
    EditAdjustments tinyStraighten;
    tinyStraighten.straightenDegrees = 0.01;
    // The outcome must be rendered and the cache key new even though the pixels match. A caller
    // can therefore not take "rendered" to mean that the picture looks different.
    const auto expectNewCopy = [&](const EditAdjustments& record, bool includeCrop) {
        const ImageRenderResult result = engine.renderWithOutcome(source, record, includeCrop);
        EXPECT_EQ(result.outcome, ImageRenderOutcome::rendered);
        EXPECT_NE(result.image.cacheKey(), source.cacheKey());
        EXPECT_TRUE(samePixels(result.image, source));
    };
    expectNewCopy(cropOnly, false);
    expectNewCopy(negatives, true);
    expectNewCopy(tinyStraighten, true);
}

TEST(ImageRenderEngineTest, CropTakesTopDownFractionsOfTheTurnedImage) {
    const ImageRenderEngine engine;
    const QImage source = quadrants(1000, 800);
    EditAdjustments record;
    record.cropRect = NormalizedCropRect(0, 0, 0.5, 0.5);
    const QImage topLeft = engine.render(source, record, true);
    EXPECT_TRUE(samePixels(topLeft, source.copy(0, 0, 500, 400)));
    // One clockwise turn first: the crop applies to the 800 × 1000 turned image, whose top-left
    // quarter shows the source's bottom-left.
    record.quarterTurns = 1;
    const QImage turned = engine.render(source, record, true);
    ASSERT_EQ(turned.size(), QSize(400, 500));
    EXPECT_EQ(centreOfQuadrant(turned, false, false), kBottomLeft);
    // Fractions that do not fall on whole pixels are widened to them.
    record.quarterTurns = 0;
    // The left edge falls at 100.3 and is moved out to 100, the right edge at 400.3 and is moved
    // out to 401, which gives 301 columns. The rows run from 200 to 400 exactly, so they stay 200.
    record.cropRect = NormalizedCropRect(0.1003, 0.25, 0.3, 0.25);
    EXPECT_EQ(engine.render(source, record, true).size(), QSize(301, 200));
}

TEST(ImageRenderEngineTest, ACropBelowTwoPixelsIsLeftOutButTheRestApplies) {
    const ImageRenderEngine engine;
    const QImage source = TestImages::makeSolid(20, 20, QColor(100, 100, 100));
    EditAdjustments record;
    record.cropRect = NormalizedCropRect(0.5, 0.5, 0.01, 0.01);  // clamped to 0.05 × 20 = 1 pixel
    // One stop doubles the stored channel value, 100 to 200. That shows the exposure still ran,
    // while the unchanged size shows the crop did not.
    record.exposure = 1;
    const QImage result = engine.render(source, record, true);
    EXPECT_EQ(result.size(), QSize(20, 20));
    EXPECT_EQ(pixelAt(result, 10, 10), QColor(200, 200, 200));
}

TEST(ImageRenderEngineTest, FlipsAndQuarterTurnsMoveTheQuadrants) {
    const ImageRenderEngine engine;
    const QImage source = quadrants(60, 40);
    // The expected values are the size after the turn and the source colours now found in the
    // upper left and upper right. Two neighbouring quadrants are enough to tell all eight flip and
    // turn combinations apart.
    struct Case {
        qint64 turns;
        bool flipH;
        bool flipV;
        QSize size;
        QColor topLeft;
        QColor topRight;
    };
    // In the last row the flip moves the bottom-right colour to the bottom left, and the clockwise
    // turn then carries it to the top left. Turning first would put the top-left colour there
    // instead.
    const Case cases[] = {
        {0, true, false, {60, 40}, kTopRight, kTopLeft},
        {0, false, true, {60, 40}, kBottomLeft, kBottomRight},
        {1, false, false, {40, 60}, kBottomLeft, kTopLeft},     // clockwise
        {5, false, false, {40, 60}, kBottomLeft, kTopLeft},     // 5 ≡ 1
        {-1, false, false, {40, 60}, kTopRight, kBottomRight},  // −1 ≡ 3
        {2, false, false, {60, 40}, kBottomRight, kBottomLeft},
        {1, true, false, {40, 60}, kBottomRight, kTopRight},  // the flip comes first
    };
    for (const Case& c : cases) {
        EditAdjustments record;
        record.quarterTurns = c.turns;
        record.flipHorizontal = c.flipH;
        record.flipVertical = c.flipV;
        const QImage result = engine.render(source, record, true);
        EXPECT_EQ(result.size(), c.size) << c.turns;
        EXPECT_EQ(centreOfQuadrant(result, false, false), c.topLeft) << c.turns << c.flipH;
        EXPECT_EQ(centreOfQuadrant(result, true, false), c.topRight) << c.turns << c.flipH;
    }
}

TEST(ImageRenderEngineTest, StraighteningTurnsClockwiseAndLeavesNoEmptyCorner) {
    const ImageRenderEngine engine;
    // A white horizontal bar through the middle of a black square.
    QImage bar = TestImages::makeSolid(101, 101, Qt::black);
    // Five rows centred on row 50, the middle of 101, so the bar runs through the point the
    // picture turns around and enlarging about that point does not shift it.
    for (int y = 48; y <= 52; ++y)
        for (int x = 0; x < 101; ++x)
            bar.setPixelColor(x, y, Qt::white);
    EditAdjustments record;
    // At 20 degrees a point 30 pixels from the centre moves by 30 × tan 20° ≈ 10.9 rows, hence the
    // offset of 11 at columns 80 and 20 below.
    record.straightenDegrees = 20;
    const QImage turned = engine.render(bar, record, true);
    ASSERT_EQ(turned.size(), bar.size());
    // Turned clockwise, the bar's right end goes down and its left end up.
    EXPECT_GT(pixelAt(turned, 80, 50 + 11).red(), 200);
    EXPECT_GT(pixelAt(turned, 20, 50 - 11).red(), 200);
    EXPECT_LT(pixelAt(turned, 80, 50 - 11).red(), 50);
    // A step of 100 visits only 0 and 100, that is, the four corner pixels, which a plain rotation
    // without enlargement would leave transparent.
    for (int y = 0; y < 101; y += 100)
        for (int x = 0; x < 101; x += 100)
            EXPECT_EQ(pixelAt(turned, x, y).alpha(), 255);
    // Just above the 0.01 degrees that left the pixels alone in the earlier test, the turn has to
    // show.
    record.straightenDegrees = 0.02;
    EXPECT_FALSE(samePixels(engine.render(bar, record, true), bar));
}

TEST(ImageRenderEngineTest, DoublingStopsAboveSixThousandPixels) {
    const ImageRenderEngine engine;
    EditAdjustments record;
    record.upscale2x = true;
    EXPECT_EQ(engine.render(TestImages::makeGradient(90, 60), record, true).size(), QSize(180, 120));
    // The limit itself is included: a side of exactly 6000 is still doubled, and the result may
    // then be longer than 6000.
    EXPECT_EQ(engine.render(TestImages::makeGradient(6000, 4), record, true).size(), QSize(12000, 8));
    EXPECT_EQ(engine.render(TestImages::makeGradient(7000, 4), record, true).size(), QSize(7000, 4));
    // The limit applies to the image after the crop.
    record.cropRect = NormalizedCropRect(0, 0, 0.5, 1);
    EXPECT_EQ(engine.render(TestImages::makeGradient(7000, 4), record, true).size(), QSize(7000, 8));
}

TEST(ImageRenderEngineTest, GammaIsLimitedAndAMissingTableDropsOutSilently) {
    const ImageRenderEngine engine;
    const QImage source = TestImages::makeGradient(32, 32);
    const auto withGamma = [&](double gamma) {
        EditAdjustments record;
        record.gamma = gamma;
        return engine.render(source, record, true);
    };
    // Gamma is held between 0.25 and 3, and zero or negative values end at the lower bound. The
    // last comparison shows that 2.5 is still inside the range and that gamma has an effect at
    // all.
    EXPECT_EQ(withGamma(5), withGamma(3));
    EXPECT_EQ(withGamma(0.1), withGamma(0.25));
    EXPECT_EQ(withGamma(-2), withGamma(0.25));
    EXPECT_NE(withGamma(3), withGamma(2.5));

    EditAdjustments record;
    record.exposure = 0.5;
    // The reference has the same exposure and no table, so equality means that an unreadable table
    // removes only its own step and leaves the other edits in place.
    const QImage withoutTable = engine.render(source, record, true);
    record.customLUTPath = QStringLiteral("/nonexistent/look.cube");
    EXPECT_EQ(engine.render(source, record, true), withoutTable);
}

TEST(ImageRenderEngineTest, ALookupTableAppliesAtItsIntensityAfterTheLook) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ImageRenderEngine engine;
    // These channels are 0.2, 0.4 and 0.6 of 255, so their inverses are whole numbers: 204, 153
    // and 102.
    const QImage source = TestImages::makeSolid(8, 8, QColor(51, 102, 153));
    EditAdjustments record;
    record.customLUTPath = writeInvertingCube(dir);
    EXPECT_EQ(pixelAt(engine.render(source, record, true), 3, 3), QColor(204, 153, 102));
    // Half intensity mixes source and table result evenly: (51 + 204) / 2 = 127.5 in each channel,
    // so either rounding must pass, hence the tolerance of 1.
    record.customLUTIntensity = 0.5;
    EXPECT_TRUE(TestImages::colorsClose(pixelAt(engine.render(source, record, true), 3, 3), QColor(128, 128, 128), 1));
    record.customLUTIntensity = 0;
    EXPECT_TRUE(samePixels(engine.render(source, record, true), source));
    // Three renders at different intensities used the same path, and one cached table serves them;
    // the intensity is not part of what is cached.
    EXPECT_EQ(engine.lutService().cachedTableCount(), 1);
}

TEST(ImageRenderEngineTest, EveryLookChangesThePictureAndTheBlackAndWhiteOnesAreGrey) {
    const ImageRenderEngine engine;
    const QImage source = TestImages::makeGradient(40, 30);
    // Running over all the cases means a preset added later is checked too, and one that has no
    // effect on the gradient fails here under its own raw value.
    for (const PhotoFilterPreset preset : allCases<PhotoFilterPreset>()) {
        if (preset == PhotoFilterPreset::original) continue;
        EditAdjustments record;
        record.filterPreset = preset;
        const QImage result = engine.render(source, record, true);
        EXPECT_EQ(result.size(), source.size());
        EXPECT_FALSE(samePixels(result, source)) << rawValue(preset).toStdString();
        if (preset == PhotoFilterPreset::noirBW || preset == PhotoFilterPreset::silverBW) {
            const QColor c = pixelAt(result, 30, 10);
            EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue()) << rawValue(preset).toStdString();
        }
    }
}

TEST(ImageRenderEngineTest, TheToneStepsMoveThePictureTheWayTheirNamesSay) {
    const ImageRenderEngine engine;
    // A mid grey leaves room to move both ways, and its equal channels mean that any difference
    // between red, green and blue comes from the step under test.
    const QImage grey = TestImages::makeSolid(16, 16, QColor(110, 110, 110));
    // Each call starts from a fresh record, so the edits do not add up from one check to the next.
    const auto rendered = [&](const std::function<void(EditAdjustments&)>& edit) {
        EditAdjustments record;
        edit(record);
        return pixelAt(engine.render(grey, record, true), 8, 8);
    };
    EXPECT_GT(rendered([](EditAdjustments& a) { a.exposure = 0.5; }).red(), 110);
    EXPECT_GT(rendered([](EditAdjustments& a) { a.brightness = 0.1; }).red(), 110);
    EXPECT_GT(rendered([](EditAdjustments& a) { a.shadows = 0.8; }).red(), 110);
    EXPECT_LT(rendered([](EditAdjustments& a) { a.gamma = 1.5; }).red(), 110);
    const QColor warm = rendered([](EditAdjustments& a) { a.warmth = 0.5; });
    EXPECT_GT(warm.red(), warm.blue());
    const QColor magenta = rendered([](EditAdjustments& a) { a.tint = 0.5; });
    EXPECT_LT(magenta.green(), magenta.red());
    EXPECT_EQ(rendered([](EditAdjustments& a) { a.invertColors = true; }), QColor(145, 145, 145));
    // The automatic enhancement stretches a flat grey picture with a little range.
    QImage dull(32, 32, QImage::Format_RGBA8888_Premultiplied);
    // Red runs from 90 to 121 across the width, a spread of 31, so a difference above 40 can only
    // come from stretching. Blue lies five higher throughout, which adds a slight cast.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            dull.setPixelColor(x, y, QColor(90 + x, 90 + x, 95 + x));
    EditAdjustments automatic;
    automatic.autoEnhanced = true;
    const QImage enhanced = engine.render(dull, automatic, true);
    EXPECT_GT(pixelAt(enhanced, 31, 0).red() - pixelAt(enhanced, 0, 0).red(), 40);
}

TEST(ImageRenderEngineTest, EveryStepTogetherRendersFiniteOpaquePixels) {
    const ImageRenderEngine engine;
    const QImage source = TestImages::makeGradient(240, 160);
    EditAdjustments all;
    all.exposure = 0.3;
    all.brightness = 0.05;
    all.contrast = 1.2;
    all.saturation = 1.1;
    all.vibrance = 0.4;
    all.warmth = 0.3;
    all.tint = -0.2;
    all.highlights = 0.6;
    all.shadows = 0.4;
    all.clarity = 0.7;
    all.sharpness = 0.8;
    all.gamma = 1.1;
    all.noiseReduction = 0.5;
    all.vignette = 0.6;
    all.grain = 0.5;
    all.invertColors = true;
    all.upscale2x = true;
    all.quarterTurns = 3;
    all.straightenDegrees = -4;
    all.flipHorizontal = true;
    all.flipVertical = true;
    all.cropRect = NormalizedCropRect(0.125, 0.125, 0.5, 0.5);
    all.filterPreset = PhotoFilterPreset::crisp;
    all.autoEnhanced = true;
    const QImage result = engine.render(source, all, true);
    // Turned to 160 × 240, cropped to 80 × 120, doubled.
    EXPECT_EQ(result.size(), QSize(160, 240));
    // The uneven strides spread the samples over the whole picture without reading every pixel. An
    // alpha below 255 would point to an edge left uncovered by the turn or by a blur.
    for (int y = 0; y < result.height(); y += 13)
        for (int x = 0; x < result.width(); x += 11)
            EXPECT_EQ(pixelAt(result, x, y).alpha(), 255);
    // Extreme and non-finite values do not crash and give pixels or the source.
    EditAdjustments wild;
    // No particular picture is expected here. The check is only that render hands back an image,
    // be it a result or the source, because its callers get no outcome to look at.
    wild.exposure = 1e30;
    wild.contrast = -1e9;
    wild.gamma = std::numeric_limits<double>::infinity();
    wild.straightenDegrees = std::numeric_limits<double>::quiet_NaN();
    wild.warmth = 1e12;
    wild.grain = 1e6;
    wild.cropRect.x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(engine.render(source, wild, true).isNull());
}

TEST(ImageRenderEngineTest, TinyEmptyAndHugeImagesNeverCrash) {
    const ImageRenderEngine engine;
    EditAdjustments record;
    record.exposure = 1;
    record.clarity = 1;
    record.straightenDegrees = 10;
    record.upscale2x = true;
    // A single pixel has no neighbours for clarity or the turn to draw on, so only the exposure
    // (60 to 120) and the doubling (1 × 1 to 2 × 2) can show.
    const QImage one = TestImages::makeSolid(1, 1, QColor(60, 60, 60));
    const ImageRenderResult tiny = engine.renderWithOutcome(one, record, true);
    EXPECT_EQ(tiny.outcome, ImageRenderOutcome::rendered);
    EXPECT_EQ(tiny.image.size(), QSize(2, 2));
    EXPECT_EQ(pixelAt(tiny.image, 1, 1), QColor(120, 120, 120));

    // With a null source there is nothing to hand back, so the failure carries a null image,
    // unlike the huge source below, which is returned along with the failure.
    const QImage empty;
    const ImageRenderResult none = engine.renderWithOutcome(empty, record, true);
    EXPECT_EQ(none.outcome, ImageRenderOutcome::failed);
    EXPECT_TRUE(none.image.isNull());

    // 30000 × 20000 (2.4 GB of pixels, never touched): the result would be too large to hold, so
    // the full-size road hears of the failure and the preview road gets the source back.
    const QImage huge(30000, 20000, QImage::Format_RGBA8888_Premultiplied);
    // The allocation depends on the machine, so a refusal here skips the rest of the test and does
    // not fail it.
    if (huge.isNull()) GTEST_SKIP() << "cannot reserve address space for the source";
    EditAdjustments exposure;
    exposure.exposure = 0.5;
    const ImageRenderResult failed = engine.renderWithOutcome(huge, exposure, true);
    EXPECT_EQ(failed.outcome, ImageRenderOutcome::failed);
    EXPECT_EQ(failed.image.cacheKey(), huge.cacheKey());
    EXPECT_EQ(engine.render(huge, exposure, true).cacheKey(), huge.cacheKey());
    // A small crop of it renders from the tiles it needs only.
    exposure.cropRect = NormalizedCropRect(0.5, 0.5, 0.05, 0.05);
    EXPECT_EQ(engine.render(huge, exposure, true).size(), QSize(1500, 1000));
}

TEST(ImageRenderEngineTest, ClippingOverlayPaintsClippedPixelsOnly) {
    const ImageRenderEngine engine;
    QImage image(4, 1, QImage::Format_RGBA8888_Premultiplied);
    uchar* p = image.scanLine(0);
    // Four pixels: white, black, a premultiplied white at alpha 10, and a mid tone. With the
    // limits 3 and 252 the first two get the highlight and shadow colours, while the third must
    // stay as it is even though its colour is full white once the alpha is divided out.
    const uchar pixels[16] = {255, 255, 255, 255, 0, 0, 0, 255, 10, 10, 10, 10, 120, 130, 140, 255};
    std::memcpy(p, pixels, 16);
    const QImage painted = engine.renderClippingOverlay(image, 3, 252);
    const uchar* q = painted.constScanLine(0);
    const uchar expected[16] = {255, 36, 48, 255, 0, 188, 255, 255, 10, 10, 10, 10, 120, 130, 140, 255};
    EXPECT_EQ(std::vector<uchar>(q, q + 16), std::vector<uchar>(expected, expected + 16));
    EXPECT_EQ(std::vector<uchar>(image.constScanLine(0), image.constScanLine(0) + 16),
              std::vector<uchar>(pixels, pixels + 16));  // the input is not painted on
    const QImage empty;
    EXPECT_EQ(engine.renderClippingOverlay(empty, 3, 252).cacheKey(), empty.cacheKey());
}

TEST(ImageRenderEngineTest, DifferenceMapAmplifiesWithinItsGainLimits) {
    const ImageRenderEngine engine;
    const QImage a = TestImages::makeSolid(20, 10, QColor(100, 100, 100));
    // Equal inputs give black that is still opaque, so the map can be shown as an ordinary
    // picture.
    const std::optional<QImage> same = engine.computeDifferenceMap(a, a, 4);
    ASSERT_TRUE(same);
    EXPECT_EQ(pixelAt(*same, 5, 5), QColor(0, 0, 0, 255));
    // The differences are +10, 0 and -10. The map takes their absolute value before the gain, so
    // red and blue come out alike.
    const QImage b = TestImages::makeSolid(20, 10, QColor(110, 100, 90));
    const auto at = [&](double gain) { return pixelAt(*engine.computeDifferenceMap(a, b, gain), 3, 3); };
    EXPECT_EQ(at(1), QColor(10, 0, 10));
    // A gain below 1 is raised to 1 and one above 10 is lowered to 10, so a gain of 50 gives 10 ×
    // 10 = 100 and not 255.
    EXPECT_EQ(at(0.5), at(1));
    EXPECT_EQ(at(4), QColor(40, 0, 40));
    EXPECT_EQ(at(50), at(10));
    EXPECT_EQ(at(10), QColor(100, 0, 100));
    // B of another size is stretched over A first.
    const QImage small = TestImages::makeSolid(5, 4, QColor(110, 100, 90));
    const std::optional<QImage> stretched = engine.computeDifferenceMap(a, small, 1);
    ASSERT_TRUE(stretched);
    EXPECT_EQ(stretched->size(), a.size());
    EXPECT_EQ(pixelAt(*stretched, 19, 9), QColor(10, 0, 10));
    // A null image on either side gives no map at all, so a caller has to test the optional before
    // using it.
    EXPECT_FALSE(engine.computeDifferenceMap(a, QImage(), 1));
    EXPECT_FALSE(engine.computeDifferenceMap(QImage(), a, 1));
}

TEST(ImageRenderEngineTest, RendersFromEveryPoolThreadAtOnceWithoutWaitingOnEachOther) {
    // The editor renders on the main thread while background tasks use the same engine; every pool
    // thread busy with a render of its own must not stall the renders' own parallel work.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ImageRenderEngine engine;
    const QImage source = TestImages::makeGradient(300, 200);
    EditAdjustments record;
    record.exposure = 0.4;
    record.clarity = 0.5;
    record.straightenDegrees = 3;
    record.customLUTPath = writeInvertingCube(dir);
    // This render comes before the parallel ones, so it serves as their reference and has already
    // used the lookup table once.
    const QImage expected = engine.render(source, record, true);
    QList<int> jobs;
    // Four jobs per pool thread keep the global pool full for the whole run. If a render waited
    // for a free pool thread to do its inner work, all of them would wait on each other and the
    // test would hang.
    for (int i = 0; i < 4 * QThreadPool::globalInstance()->maxThreadCount(); ++i)
        jobs << i;
    const QList<bool> same =
        QtConcurrent::blockingMapped(jobs, [&](int) { return engine.render(source, record, true) == expected; });
    EXPECT_EQ(same.count(true), jobs.size());
}

// ---- views: a region at a scale, and cancellation --------------------------------------------------

namespace {

// Gradients, a hard edge and seeded texture, so that every spatial step has something to move.
QImage photoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    // A fixed seed gives the same texture on every run, so a failure can be repeated. The 32-bit
    // state wraps around by design.
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top five bits give a noise value from 0 to 31; in a generator of this kind the
            // low bits repeat after far fewer steps.
            const int noise = int(state >> 27);
            // The clamp is needed on the right-hand side: at width 360 the last column reaches 199
            // + 40 + 31 = 270, which would wrap to 14 in a byte and make a false edge.
            line[4 * x] = uchar(std::clamp(x * 200 / width + (x > width / 2 ? 40 : 0) + noise, 0, 255));
            line[4 * x + 1] = uchar(std::clamp(y * 220 / height + noise, 0, 255));
            line[4 * x + 2] = uchar(std::clamp(120 + ((x / 9 + y / 7) % 2) * 60 - noise, 0, 255));
            line[4 * x + 3] = 255;
        }
    }
    return image;
}

// Gives the largest difference in any single byte, alpha included. Unequal sizes return 256, more
// than two bytes can differ by, so they fail every limit.
int worstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 4; ++i)
            worst = std::max(worst, std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i])));
    return worst;
}

struct SpatialEdit {
    const char* name = "";
    EditAdjustments edit;
};

// Each case is set on its own element in place: GCC 12 at -O3 takes a copy of a named record, its
// optional members and all, for a read of uninitialised memory (-Wmaybe-uninitialized).
std::vector<SpatialEdit> spatialEdits() {
    // The cases are filled by index, so a new one needs a larger count here. An element left
    // unfilled would be a neutral record, which the region test rejects because its render returns
    // the source itself.
    std::vector<SpatialEdit> edits(6);
    // These steps read neighbouring pixels, so a region is right at its borders only if pixels
    // from outside it are taken into account.
    const auto blurSteps = [](EditAdjustments& e) {
        e.noiseReduction = 0.8;
        e.clarity = 0.7;
        e.sharpness = 0.6;
    };
    edits[0].name = "blur-type steps";
    blurSteps(edits[0].edit);
    edits[1].name = "straighten";
    edits[1].edit.straightenDegrees = -7.5;
    edits[1].edit.exposure = 0.2;
    edits[2].name = "crop";
    edits[2].edit.cropRect = NormalizedCropRect(0.13, 0.21, 0.6, 0.55);
    edits[2].edit.clarity = 0.4;
    edits[3].name = "flips and a quarter turn";
    edits[3].edit.flipHorizontal = true;
    edits[3].edit.flipVertical = true;
    edits[3].edit.quarterTurns = 1;
    edits[3].edit.sharpness = 0.5;
    edits[4].name = "vignette and grain";
    // Both depend on where a pixel lies in the whole picture, so a region that counted from its
    // own corner would get its own vignette and a shifted grain.
    edits[4].edit.vignette = 0.9;
    edits[4].edit.grain = 0.7;
    EditAdjustments& everything = edits[5].edit;
    edits[5].name = "all of them with doubling";
    blurSteps(everything);
    everything.straightenDegrees = 4;
    everything.quarterTurns = 3;
    everything.flipHorizontal = true;
    everything.cropRect = NormalizedCropRect(0.1, 0.05, 0.8, 0.7);
    everything.vignette = 0.5;
    everything.upscale2x = true;
    return edits;
}

}  // namespace

TEST(ImageRenderEngineTest, ARegionEqualsTheSameRegionOfTheWholeRender) {
    const ImageRenderEngine engine;
    const QImage source = photoLike(360, 240);
    for (const SpatialEdit& edit : spatialEdits()) {
        const QImage whole = engine.render(source, edit.edit, true);
        ASSERT_NE(whole.cacheKey(), source.cacheKey()) << edit.name;
        // The size reported without rendering must agree with the real one, rounding of crop, turn
        // and doubling included, since regions are given in that space.
        EXPECT_EQ(engine.renderedSize(source, edit.edit, true), whole.size()) << edit.name;
        const int w = whole.width();
        const int h = whole.height();
        // The regions cover the first corner, the interior, the last corner and a strip three rows
        // high over the full width. At 360 × 240 the third is (319, 211, 41, 29) and ends exactly
        // on the last pixel.
        for (const QRect& region : {QRect(0, 0, w / 3, h / 4), QRect(w / 3, h / 3, w / 2, h / 3),
                                    QRect(w - 41, h - 29, 41, 29), QRect(0, h / 2, w, 3)}) {
            const ImageRenderResult part = engine.render(source, edit.edit, true, ImageRenderView{1, region});
            ASSERT_EQ(part.outcome, ImageRenderOutcome::rendered) << edit.name;
            EXPECT_LE(worstDifference(part.image, whole.copy(region)), 1)
                << edit.name << " at " << region.x() << "," << region.y();
        }
    }
}

TEST(ImageRenderEngineTest, AScaledViewEqualsTheWholeRenderResized) {
    const ImageRenderEngine engine;
    const QImage source = photoLike(360, 240);
    for (const SpatialEdit& edit : spatialEdits()) {
        const QImage whole = engine.render(source, edit.edit, true);
        // Three reductions and one enlargement; 0.37 is there because it gives no whole size, 360
        // × 0.37 = 133.2.
        for (const double scale : {0.25, 0.37, 0.5, 2.0}) {
            // The reference: the finished whole render, resampled on its own.
            RenderPipeline resize(whole);
            const std::optional<QSize> size = ViewScale::scaledSize(whole.size(), scale);
            ASSERT_TRUE(size);
            resize.addStage(std::make_unique<ViewScale>(*size));
            const QImage expected = resize.run();

            // An empty rectangle in the view stands for the whole picture at that scale.
            const ImageRenderResult all = engine.render(source, edit.edit, true, ImageRenderView{scale, {}});
            ASSERT_EQ(all.outcome, ImageRenderOutcome::rendered);
            EXPECT_LE(worstDifference(all.image, expected), 1) << edit.name << " × " << scale;
            // The region is counted in pixels of the scaled picture, not of the source: at 0.5 a
            // 360 × 240 render becomes 180 × 120 and the region is (45, 24, 90, 60).
            const QRect region(size->width() / 4, size->height() / 5, size->width() / 2, size->height() / 2);
            const ImageRenderResult part = engine.render(source, edit.edit, true, ImageRenderView{scale, region});
            EXPECT_LE(worstDifference(part.image, expected.copy(region)), 1) << edit.name << " × " << scale;
        }
    }
}

TEST(ImageRenderEngineTest, ViewsOfAnUneditedImageAreCutFromTheSourceAndBadViewsFail) {
    const ImageRenderEngine engine;
    const QImage source = photoLike(120, 80);
    const EditAdjustments neutral;
    const ImageRenderResult same = engine.render(source, neutral, true, ImageRenderView());
    EXPECT_EQ(same.outcome, ImageRenderOutcome::untouched);
    EXPECT_EQ(same.image.cacheKey(), source.cacheKey());
    // The outcome tells whether edits were applied, not whether the image is the source object: a
    // cut or scaled view of an unedited picture still reports untouched.
    const ImageRenderResult cut = engine.render(source, neutral, true, ImageRenderView{1, QRect(10, 20, 30, 40)});
    EXPECT_EQ(cut.outcome, ImageRenderOutcome::untouched);
    EXPECT_TRUE(samePixels(cut.image, source.copy(10, 20, 30, 40)));
    EXPECT_EQ(engine.render(source, neutral, true, ImageRenderView{0.5, {}}).image.size(), QSize(60, 40));

    EditAdjustments edit;
    edit.exposure = 0.5;
    // The first region starts at column 120, one past the last. The last one has no size but is
    // not at the origin, so it must fail and not pass for "the whole picture", although
    // QRect::isNull is true for both.
    for (const ImageRenderView& bad :
         {ImageRenderView{1, QRect(120, 0, 10, 10)}, ImageRenderView{0, {}}, ImageRenderView{-1, {}},
          ImageRenderView{std::nan(""), {}}, ImageRenderView{100, {}}, ImageRenderView{1, QRect(5, 5, 0, 0)}}) {
        const ImageRenderResult result = engine.render(source, edit, true, bad);
        EXPECT_EQ(result.outcome, ImageRenderOutcome::failed) << bad.scale;
        // A failed view gives a null image, whereas a failed full render hands the source back, so
        // callers of the view overload have to look at the outcome first.
        EXPECT_TRUE(result.image.isNull());
    }
    EXPECT_EQ(engine.render(QImage(), edit, true, ImageRenderView()).outcome, ImageRenderOutcome::failed);
}

TEST(ImageRenderEngineTest, ASupersededRenderIsCancelledAndGivesNoImage) {
    const ImageRenderEngine engine;
    const QImage source = photoLike(200, 150);
    EditAdjustments edit;
    edit.clarity = 0.5;
    // Taking a new token from the source makes the earlier one stale, so the first render below is
    // cancelled before it begins and the result does not depend on timing.
    KestCancelSource requests;
    const KestCancelToken first = requests.next();
    const KestCancelToken second = requests.next();  // a newer request supersedes the first
    const ImageRenderResult stale = engine.render(source, edit, true, ImageRenderView(), first);
    EXPECT_EQ(stale.outcome, ImageRenderOutcome::cancelled);
    EXPECT_TRUE(stale.image.isNull());
    const ImageRenderResult current = engine.render(source, edit, true, ImageRenderView(), second);
    EXPECT_EQ(current.outcome, ImageRenderOutcome::rendered);
    // Passing a token that is still current must not change the pixels compared with a render
    // without one.
    EXPECT_TRUE(samePixels(current.image, engine.render(source, edit, true)));
}
