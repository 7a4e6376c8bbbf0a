/*
 * Checks text recognition, feature prints and image registration by calling static functions of
 * KestVisionServices on pictures built in memory. The retry order is tested without an engine,
 * through a callback that records each attempt and throws on demand. The other tests pass images
 * through the real calls: text pages from RecognitionImages, and drawings from scene(), which
 * repeats the same picture for the same size so that two calls can differ by a known shift alone.
 * Their results are mostly compared within tolerances, while null, blank and one-pixel images
 * probe the edges.
 */
#include "KestKit/AI/KestVisionServices.h"
#include "support/RecognitionImages.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <vector>

namespace {

using Level = KestVisionServices::Level;

// A photo-like picture with detail at every scale (smooth gradient, discs, hard edges), offset by
// (dx, dy) pixels: what sits at (x, y) in the unshifted picture sits at (x + dx, y + dy).
QImage scene(int width, int height, int dx = 0, int dy = 0,
             QImage::Format format = QImage::Format_RGBA8888_Premultiplied) {
    QImage image(width, height, format);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, width, height);
    ground.setColorAt(0, QColor(30, 60, 140));
    ground.setColorAt(1, QColor(230, 180, 60));
    // The gradient is painted before the translation, so it covers the whole image for any shift;
    // painted after it, a strip of the new QImage would keep uninitialised pixels. Only the discs
    // and the rectangle move.
    painter.fillRect(image.rect(), ground);
    painter.translate(dx, dy);
    // The fixed seed makes calls with the same size draw the same discs. The arithmetic wraps at
    // 32 bits, and the shift drops the low bits, which repeat quickly in such a generator; the 24
    // bits left fit an int.
    quint32 seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < 80; ++i) {
        painter.setBrush(QColor::fromHsv(int(next() % 360), 200, 230));
        painter.setPen(Qt::NoPen);
        const int r = 8 + int(next() % 40);
        painter.drawEllipse(QPoint(int(next() % unsigned(width)), int(next() % unsigned(height))), r, r);
    }
    // The rectangle sits off centre, so turning the picture by 180 degrees moves it. At 1200 x 800
    // it starts at (400, 200) and is 240 wide and 266 high.
    painter.fillRect(QRect(width / 3, height / 4, width / 5, height / 3), Qt::black);
    return image;
}

}  // namespace

TEST(KestVisionServicesTest, TextRecognitionFallsBackTwiceAndReportsTheLastError) {
    struct Run {
        bool accurate;
        int failures;  // attempts that throw before one succeeds
        std::vector<std::pair<Level, bool>> expected;
    };
    // An accurate run first switches to CPU only and then drops to the fast level. A fast run has
    // no lower level, so its third attempt repeats the second.
    const Run runs[] = {
        {true, 0, {{Level::accurate, false}}},
        {true, 1, {{Level::accurate, false}, {Level::accurate, true}}},
        {false, 2, {{Level::fast, false}, {Level::fast, true}, {Level::fast, true}}},
        {true, 2, {{Level::accurate, false}, {Level::accurate, true}, {Level::fast, true}}},
    };
    for (const Run& run : runs) {
        std::vector<std::pair<Level, bool>> seen;
        const KestOCRResult result = KestVisionServices::recognizeWithFallback(
            [&](Level level, bool cpuOnly) {
                seen.emplace_back(level, cpuOnly);
                // The attempt is recorded before this check, so numbers start at 1: with two
                // failures, attempts 1 and 2 throw and attempt 3 returns.
                if (int(seen.size()) <= run.failures) throw KestError(QStringLiteral("attempt %1").arg(seen.size()));
                return KestOCRResult{{{"ok", QRectF(0, 0, 1, 1), 1}}};
            },
            run.accurate);
        EXPECT_EQ(seen, run.expected);
        EXPECT_EQ(result.fullText(), "ok");
    }
    try {
        int count = 0;
        KestVisionServices::recognizeWithFallback(
            [&](Level, bool) -> KestOCRResult { throw KestError(QStringLiteral("attempt %1").arg(++count)); }, true);
        ADD_FAILURE();
    } catch (const KestError& error) {
        EXPECT_EQ(error.description(), "attempt 3");
    }
    // "en-US", "EN_gb" and "eng" collapse into one "eng" at its first position; the path-like
    // entry and "xx-YY" add nothing.
    EXPECT_EQ(KestVisionServices::tesseractLanguages({"en-US", "tr", "EN_gb", "eng", "zh-Hant", "../../etc", "xx-YY"}),
              "eng+tur+chi_tra");
    EXPECT_EQ(KestVisionServices::tesseractLanguages({}), "eng+tur");
}

TEST(KestVisionServicesTest, ReadsLinesWithBoxesFromTheLowerLeft) {
    const QImage page =
        RecognitionImages::makeTextPage({"Harbour lights", "", "", "", "Evening tide"}, 40, QSize(900, 600));
    for (const bool accurate : {true, false}) {
        const KestOCRResult result = KestVisionServices::recognizeText(page, {"en-US"}, accurate);
        // Stops the test on a wrong count, because both lines are indexed below.
        ASSERT_EQ(result.lines.size(), 2) << result.fullText().toStdString();
        EXPECT_EQ(result.fullText(), "Harbour lights\nEvening tide");
        const QRectF first = result.lines[0].boundingBox;
        const QRectF second = result.lines[1].boundingBox;
        // The first line is near the top, so its box is higher up in a frame whose y points up.
        EXPECT_GT(first.y(), second.y());
        // With y pointing up, y + height is the top edge, as a fraction of the page height.
        EXPECT_GT(first.y() + first.height(), 0.8);
        EXPECT_GT(first.x(), 0.0);
        EXPECT_LT(first.right(), 0.6);
        EXPECT_GT(result.lines[0].confidence, 0.5f);
        EXPECT_LE(result.lines[0].confidence, 1.0f);
    }
    QImage blank(64, 64, QImage::Format_RGBA8888_Premultiplied);
    blank.fill(Qt::black);
    // A picture without text gives an empty result, not an error.
    EXPECT_TRUE(KestVisionServices::recognizeText(blank, {}, true).lines.isEmpty());
    QImage one(1, 1, QImage::Format_RGBA8888_Premultiplied);
    one.fill(Qt::white);
    EXPECT_TRUE(KestVisionServices::recognizeText(one, {}, false).lines.isEmpty());
}

TEST(KestVisionServicesTest, FeaturePrintsAreCloseForTheSamePictureOnly) {
    const QImage original = scene(1200, 800);
    const KestFeaturePrint print = KestVisionServices::featurePrint(original);
    EXPECT_EQ(print.distance(print), 0);
    // The same picture in another pixel layout and smaller is the same print or nearly.
    EXPECT_LE(print.distance(KestVisionServices::featurePrint(original.convertToFormat(QImage::Format_ARGB32))), 2);
    EXPECT_LE(print.distance(KestVisionServices::featurePrint(
                  original.scaled(600, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))),
              10);
    EXPECT_LE(print.distance(KestVisionServices::featurePrint(original.convertToFormat(QImage::Format_Grayscale8))),
              10);
    // Another picture is far.
    EXPECT_GT(print.distance(KestVisionServices::featurePrint(original.mirrored(true, true))), 16);

    QImage black(300, 200, QImage::Format_RGB32);
    black.fill(Qt::black);
    QImage dot(1, 1, QImage::Format_RGBA8888);
    dot.fill(Qt::red);
    EXPECT_NO_THROW(KestVisionServices::featurePrint(black));
    EXPECT_NO_THROW(KestVisionServices::featurePrint(dot));
    try {
        KestVisionServices::featurePrint(QImage());
        ADD_FAILURE();
    } catch (const KestVisionError& error) {
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(error.description(), "Could not compute image feature print.");
    }
}

TEST(KestVisionServicesTest, OffsetAlignsTheSecondImageOntoTheFirstWithYUp) {
    const QImage base = scene(640, 480);
    const QImage moved = scene(640, 480, 12, 7);  // content 12 px right and 7 px down
    const QPointF there = KestVisionServices::translationalOffset(base, moved);
    // The offset is the move that brings the second image back onto the first: 12 px left is -12,
    // and 7 px up is +7 because y points up.
    EXPECT_NEAR(there.x(), -12, 0.6);
    EXPECT_NEAR(there.y(), 7, 0.6);
    const QPointF back = KestVisionServices::translationalOffset(moved, base);
    EXPECT_NEAR(back.x(), 12, 0.6);
    EXPECT_NEAR(back.y(), -7, 0.6);
    // Large images are registered smaller; the offset is still in pixels of the first.
    const QPointF large = KestVisionServices::translationalOffset(scene(2400, 1600), scene(2400, 1600, -30, 20));
    EXPECT_NEAR(large.x(), 30, 3);
    EXPECT_NEAR(large.y(), 20, 3);

    QImage black(100, 100, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QPointF none = KestVisionServices::translationalOffset(black, black);
    // Two flat images match equally well at many shifts, so only finite numbers are required.
    EXPECT_TRUE(std::isfinite(none.x()) && std::isfinite(none.y()));
    EXPECT_EQ(KestVisionServices::translationalOffset(QImage(1, 1, QImage::Format_RGB32), base), QPointF(0, 0));
    EXPECT_THROW(KestVisionServices::translationalOffset(QImage(), base), KestVisionError);
}
