/*
 * Checks the renderer from request to pixels: how points and scale become a bitmap side, how
 * member, side and template flag become a cache key, and what the artwork does to a painter. The
 * cache and the draw counter live as long as the process, so the tests share them. Those that
 * count draws therefore compare differences and derive their sides from a run number. The PNG and
 * image provider tests use the renderer's own bitmaps as their reference.
 */
#include "KestKit/Design/Emblems/KestEmblemRenderer.h"

#include "EmblemPixels.h"
#include "KestKit/Design/Emblems/KestEmblemArtworkProductivity.h"
#include "KestKit/Design/Emblems/KestEmblemArtworkSystemNet.h"
#include "KestKit/Design/Emblems/KestEmblemImageProvider.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QThread>
#include <atomic>
#include <limits>
#include <vector>

namespace {

using A = KestAppIdentity;
namespace R = KestEmblemRenderer;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Points that are zero, negative or not finite count as 10, a scale above 3 counts as 3 (10 at 4
// gives 30), and a scale that is not finite counts as 1 (30 at infinity gives 30). The product is
// rounded, 10.25 × 2 = 20.5 to 21, then held between 16 and 2048, so 700 × 3 = 2100 becomes 2048.
TEST(KestEmblemRendererTest, PixelSideRules) {
    const struct {
        double points, scale;
        int side;
    } rows[] = {
        {52, 2, 104},  {10, 1, 16},   {5, 1, 16},    {10.25, 2, 21}, {10, 0.5, 16},  {10, 4, 30},
        {40, 1, 40},   {20, 2, 40},   {0, 2, 20},    {-7, 2, 20},    {nan, 2, 20},   {inf, 2, 20},
        {-inf, 3, 30}, {10, nan, 16}, {30, inf, 30}, {1e9, 1, 2048}, {1e9, 3, 2048}, {700, 3, 2048},
    };
    for (const auto& row : rows)
        EXPECT_EQ(R::pixelSide(row.points, row.scale), row.side) << row.points << " pt at " << row.scale;
    // The key holds the pixel side, not points and scale, so requests that come to the same side
    // share one entry. The suffix keeps template images apart.
    EXPECT_EQ(R::cacheKey(A::lensmere, 104, false), "lensmere_104_glass");
    EXPECT_EQ(R::cacheKey(A::kestTunerTV, 16, true), "kesttunertv_16_tpl");
}

TEST(KestEmblemRendererTest, CachedImagesCarrySideFlagAndFirstPointSize) {
    // This has to be the first request for the 40-pixel key: the entry keeps the point size it was
    // made with, so asking for 20 points at scale 2 beforehand would store 20.
    const KestEmblemImage first = R::image(A::kestGrid, 40, 1, false);
    ASSERT_FALSE(first.image.isNull());
    EXPECT_EQ(first.image.size(), QSize(40, 40));
    EXPECT_EQ(first.image.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_DOUBLE_EQ(first.pointSize, 40);
    EXPECT_DOUBLE_EQ(first.image.deviceIndependentSize().width(), 40);

    // Same pixel side from another point size: the very same image, with the first request's size.
    const KestEmblemImage second = R::image(A::kestGrid, 20, 2, false);
    // QImage::cacheKey identifies the pixel data itself, so equal keys mean a shared image and not
    // merely an equal one.
    EXPECT_EQ(second.image.cacheKey(), first.image.cacheKey());
    EXPECT_DOUBLE_EQ(second.pointSize, 40);

    const KestEmblemImage asTemplate = R::image(A::kestGrid, 40, 1, true);
    EXPECT_TRUE(asTemplate.isTemplate);
    EXPECT_FALSE(first.isTemplate);
    EXPECT_NE(asTemplate.image.cacheKey(), first.image.cacheKey());
    // The template flag changes the entry, not the drawing: separate data, identical pixels.
    EXPECT_EQ(asTemplate.image, first.image);
}

TEST(KestEmblemRendererTest, BadSizesGiveBoundedImagesWithoutCrashing) {
    for (const double points : {0.0, -5.0, nan, inf, -inf, 1e9})
        for (const double scale : {0.5, 4.0, nan, -inf}) {
            const KestEmblemImage emblem = R::image(A::kestSage, points, scale, false);
            ASSERT_FALSE(emblem.image.isNull());
            EXPECT_EQ(emblem.image.width(), R::pixelSide(points, scale));
            EXPECT_LE(emblem.image.width(), R::maximumPixelSide);
            EXPECT_TRUE(std::isfinite(emblem.pointSize));
            EXPECT_TRUE(std::isfinite(emblem.image.devicePixelRatio()));
        }
    // The overload that takes a pixel side has no fallback: zero or less gives a null image, while
    // the points overload above replaces bad sizes.
    EXPECT_TRUE(R::image(A::kestSage, KestEmblemTone::whiteGlass(), 0).isNull());
    EXPECT_TRUE(R::image(A::kestSage, KestEmblemTone::whiteGlass(), -3).isNull());
    EXPECT_EQ(R::image(A::kestSage, KestEmblemTone::whiteGlass(), 1 << 30).width(), R::maximumPixelSide);
}

TEST(KestEmblemRendererTest, PngDataRoundTripsAndRefusesEmptySides) {
    EXPECT_FALSE(R::pngData(A::lensmere, 0).has_value());
    EXPECT_FALSE(R::pngData(A::lensmere, -1).has_value());
    // Sides 1 and 7 stay below the 16-pixel minimum of pixelSide, which does not apply here; 5000
    // meets the upper limit and comes out as 2048.
    for (const int side : {1, 7, 104, 5000}) {
        const auto png = R::pngData(A::lensmere, side);
        ASSERT_TRUE(png.has_value()) << side;
        // QBuffer wants a non-const array, but the reader opens it read-only, so the PNG bytes are
        // not changed.
        QBuffer buffer(const_cast<QByteArray*>(&*png));
        QImageReader reader(&buffer, "png");
        const QImage decoded = reader.read();
        ASSERT_FALSE(decoded.isNull()) << side;
        EXPECT_EQ(decoded.width(), std::min(side, R::maximumPixelSide));
        if (side == 104) {  // the same pixels as the bitmap
            EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGBA8888_Premultiplied),
                      R::image(A::lensmere, KestEmblemTone::whiteGlass(), 104));
        }
    }
}

TEST(KestEmblemRendererTest, CacheKeepsAtMostItsCountLimit) {
    // 256 other keys push the first one out; asking for it again draws it again. Each run of the
    // test takes keys no earlier run used, since the cache lives as long as the process.
    static int run = 0;
    // Run 0 uses side 16 and sides from 100, run 1 side 17 and sides from 356. Starting at 16
    // matters, as smaller sides would be raised to 16 and share a key.
    const int first = 16 + run, others = 100 + R::cacheCountLimit * run;
    ++run;
    const quint64 before = R::bitmapDrawCount();
    R::image(A::kestPodium, first, 1, false);
    for (int i = 0; i < R::cacheCountLimit; ++i)
        R::image(A::kestSheaf, others + i, 1, true);
    const quint64 filled = R::bitmapDrawCount();
    // One draw for the first key plus one for each filler: had a key been cached already, the
    // difference would be smaller.
    EXPECT_EQ(filled - before, quint64(R::cacheCountLimit + 1));
    R::image(A::kestPodium, first, 1, false);
    EXPECT_EQ(R::bitmapDrawCount(), filled + 1);
}

TEST(KestEmblemRendererTest, ConcurrentRequestsDrawEachKeyOnce) {
    static int run = 0;
    const double points = 33 + run++;  // a side no earlier request used
    const quint64 before = R::bitmapDrawCount();
    std::atomic<int> ready{0};
    std::vector<std::unique_ptr<QThread>> threads;
    // Sized before the threads start, so each thread appends to its own inner vector and the outer
    // one never reallocates under them.
    std::vector<std::vector<qint64>> seen(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(QThread::create([&, t] {
            ready.fetch_add(1);
            // Spins until all eight threads have arrived, so that their first requests for the
            // same key overlap instead of finding it already cached.
            while (ready.load() < 8) {
            }
            for (int k = 0; k < 16; ++k)
                seen[t].push_back(R::image(A::allCases()[k], points, 1, false).image.cacheKey());
        }));
    for (auto& thread : threads)
        thread->start();
    for (auto& thread : threads)
        thread->wait();
    // Eight threads ask for 16 keys each, 128 requests in all, yet a key being drawn by one thread
    // must not be drawn again by another.
    EXPECT_EQ(R::bitmapDrawCount() - before, 16u);
    for (int t = 1; t < 8; ++t)
        EXPECT_EQ(seen[t], seen[0]);
}

// Every member, both tones: something is drawn, nothing of it would fall outside the bitmap's
// window, and the painter comes back as it was given.
TEST(KestEmblemRendererTest, EveryMemberDrawsInsideItsCanvasAndRestoresThePainter) {
    const int n = 200;  // 2 pixels per unit: the whole canvas and a margin beyond it
    for (const KestEmblemTone& tone : {KestEmblemTone::whiteGlass(), EmblemPixels::flat()}) {
        for (const A member : A::allCases()) {
            const std::string name = member.rawValue().toStdString();
            QImage layer(n, n, QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            QPainter painter(&layer);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(2, 2);
            // A pen and brush unlike the painter's defaults, so artwork that resets them instead
            // of restoring them is noticed.
            painter.setPen(QPen(Qt::red, 0.5));
            painter.setBrush(Qt::green);
            const QTransform transform = painter.transform();
            const QPen pen = painter.pen();
            const QBrush brush = painter.brush();
            EXPECT_TRUE(R::drawFlatEmblem(member, painter, tone)) << name;
            EXPECT_EQ(painter.transform(), transform) << name;
            EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver) << name;
            EXPECT_EQ(painter.pen(), pen) << name;
            EXPECT_EQ(painter.brush(), brush) << name;
            EXPECT_FALSE(painter.hasClipping()) << name;
            // Painting has to be finished before the layer's pixels are read.
            painter.end();

            // The renderer shows canvas units 15.9 to 84.1; allow the half pixel of antialiasing.
            int painted = 0;
            // Starts as a null rectangle, which a union ignores, so the box grows from the first
            // painted pixel and not from the origin.
            QRect box;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    if (qAlpha(layer.pixel(x, y)) > 8) {
                        ++painted;
                        box |= QRect(x, y, 1, 1);
                    }
            EXPECT_GT(painted, 40 * 40) << name;
            // At 2 pixels per unit, 15.9 becomes 31.8 and 84.1 becomes 168.2; with the half pixel
            // allowed, the outermost pixels are 31 and 168. The exception below follows the same
            // way: 14.4 gives 28.8, so row 28.
            EXPECT_GE(box.left(), 31) << name;
            // kestHosting's outer arc is given as radius 19 about (50, 35): its top, 14.4, is the one
            // stroke the bitmap's edge trims.
            EXPECT_GE(box.top(), member == A::kestHosting ? 28 : 31) << name;
            EXPECT_LE(box.right(), 168) << name;
            EXPECT_LE(box.bottom(), 168) << name;
        }
    }
}

TEST(KestEmblemRendererTest, SetsAnswerOnlyForTheirOwnMembers) {
    for (const A member : A::allCases()) {
        for (const bool productivity : {true, false}) {
            QImage layer(100, 100, QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            QPainter painter(&layer);
            const bool drew = productivity
                                  ? KestEmblemArtworkProductivity::draw(member, painter, KestEmblemTone::whiteGlass())
                                  : KestEmblemArtworkSystemNet::draw(member, painter, KestEmblemTone::whiteGlass());
            painter.end();
            // Indexes 35 to 51 belong to neither set, so both calls must return false for them.
            const bool own = productivity ? member.index() <= 34 : member.index() >= 52;
            EXPECT_EQ(drew, own) << member.rawValue().toStdString();
            // Returning false is not enough: a set that declines must also leave the canvas
            // untouched, with no partial drawing.
            if (!own) {
                QImage empty(100, 100, QImage::Format_ARGB32_Premultiplied);
                empty.fill(Qt::transparent);
                EXPECT_EQ(layer, empty) << member.rawValue().toStdString();
            }
        }
    }
}

TEST(KestEmblemRendererTest, ImageProviderServesWellFormedIdsOnly) {
    KestEmblemImageProvider provider;
    QSize size;
    const QImage emblem = provider.requestImage("lensmere/glass/52", &size, {});
    EXPECT_EQ(size, QSize(104, 104));
    EXPECT_EQ(emblem, R::image(A::lensmere, 52, 2, false).image);
    // An id is member/style/points, drawn at scale 2. Six points give 20 pixels, as many as 10
    // points would.
    EXPECT_EQ(provider.requestImage("kesttunertv/tpl/6", &size, {}).size(), QSize(20, 20));
    for (const char* bad : {"", "lensmere", "Lensmere/glass/52", "lensmere/flat/52", "lensmere/glass/abc",
                            "lensmere/glass/nan", "lensmere/glass/1e999", "kestvoyager/glass/52", "a/b/c/d"}) {
        const QImage image = provider.requestImage(bad, &size, {});
        if (QString(bad).endsWith("nan") || QString(bad).endsWith("1e999")) {
            // A null image has width 0, so this bound accepts a refusal as well as a replaced
            // size.
            EXPECT_LE(image.width(), R::maximumPixelSide) << bad;  // a number, just not a finite one
        } else {
            EXPECT_TRUE(image.isNull()) << bad;
        }
    }
}

}  // namespace
