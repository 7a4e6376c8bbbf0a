/*
 * Draws an emblem into a bitmap and serves repeated requests from a shared cache. A cached request
 * is reduced to a pixel side and a key, and is then answered from the cache, made to wait for the
 * thread already drawing that key, or drawn by the caller itself. The uncached image function does
 * the drawing for both the cache and the PNG encoder, and hands the choice of artwork to
 * drawFlatEmblem. The mutex is held around the bookkeeping but not while drawing.
 */
#include "KestKit/Design/Emblems/KestEmblemRenderer.h"

#include "KestKit/Design/Emblems/KestEmblemArtworkMedia.h"
#include "KestKit/Design/Emblems/KestEmblemArtworkProductivity.h"
#include "KestKit/Design/Emblems/KestEmblemArtworkSystemNet.h"

#include <QBuffer>
#include <QCache>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace KestEmblemRenderer {

namespace {

// Relaxed order is enough: the number stands alone and no other data is published through it.
std::atomic<quint64> drawCount{0};

// The mutex guards both containers, and `finished` is waited on with it. Images go in at QCache's
// default cost of 1, so the limit counts images, and the least recently used are dropped beyond
// it.
struct ImageCache {
    QMutex mutex;
    QWaitCondition finished;
    QCache<QString, KestEmblemImage> images{cacheCountLimit};
    QSet<QString> inProgress;
};

ImageCache& sharedCache() {
    // Constructed on first use; C++ makes that initialisation happen once even when several
    // threads arrive together.
    static ImageCache cache;
    return cache;
}

void drawAtelier(QPainter& painter, const KestEmblemTone& tone) {
    using namespace KestFlatDraw;
    // The frame goes first, as its translucent screen would otherwise tint the triangle and the
    // dot. The triangle is centred on the screen's middle height, 25 + 39 / 2 = 44.5.
    displayFrame(painter, tone);
    fill(polygon({{44, 36.5}, {60, 44.5}, {44, 52.5}}), tone.primary(), painter);
    fillEllipse(circle(27.8, 30.3, 6.4), tone.accent(), painter);
}

}  // namespace

bool drawFlatEmblem(KestAppIdentity member, QPainter& painter, const KestEmblemTone& tone) {
    // A true answer here ends the search, so this set takes precedence over the switch below.
    if (KestEmblemArtworkProductivity::draw(member, painter, tone)) return true;
    using namespace KestEmblemArtworkMedia;
    switch (member) {
        case KestAppIdentity::lensmere:
            drawLensmere(painter, tone);
            return true;
        case KestAppIdentity::kestCapture:
            drawKestCapture(painter, tone);
            return true;
        case KestAppIdentity::kestViewfinder:
            drawKestViewfinder(painter, tone);
            return true;
        case KestAppIdentity::kestAtelier:
            drawAtelier(painter, tone);
            return true;
        case KestAppIdentity::kestTrimmer:
            drawKestTrimmer(painter, tone);
            return true;
        case KestAppIdentity::kestTheater:
            drawKestTheater(painter, tone);
            return true;
        case KestAppIdentity::kestTranscode:
            drawKestTranscode(painter, tone);
            return true;
        case KestAppIdentity::kestPaper:
            drawKestPaper(painter, tone);
            return true;
        case KestAppIdentity::kestLater:
            drawKestLater(painter, tone);
            return true;
        case KestAppIdentity::kestFader:
            drawKestFader(painter, tone);
            return true;
        case KestAppIdentity::kestTunes:
            drawKestTunes(painter, tone);
            return true;
        case KestAppIdentity::kestDictate:
            drawKestDictate(painter, tone);
            return true;
        case KestAppIdentity::kestSonic:
            drawKestSonic(painter, tone);
            return true;
        case KestAppIdentity::kestWhiteboard:
            drawKestWhiteboard(painter, tone);
            return true;
        case KestAppIdentity::kestGallery:
            drawKestGallery(painter, tone);
            return true;
        case KestAppIdentity::kestArcadeMaker:
            drawKestArcadeMaker(painter, tone);
            return true;
        case KestAppIdentity::kestBroadcast:
            drawKestBroadcast(painter, tone);
            return true;
        // A member without a case goes on to the last set, whose answer becomes the result.
        default:
            break;
    }
    return KestEmblemArtworkSystemNet::draw(member, painter, tone);
}

QImage image(KestAppIdentity member, const KestEmblemTone& tone, int pixelSide) {
    if (pixelSide <= 0) return {};
    const int n = std::min(pixelSide, maximumPixelSide);
    // The raster engine composites ARGB32 premultiplied natively; the result is converted in place
    // (same depth) to the RGBA8888 that crosses module borders. Measured a third faster than
    // painting on RGBA8888 directly.
    QImage bitmap(n, n, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return {};
    // A new QImage holds uninitialised pixels, and the drawing relies on starting from full
    // transparency.
    bitmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the bitmap is converted; an image must not
        // change format while it is being painted on.
        QPainter painter(&bitmap);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // Canvas (50, 50) to the centre, 60 units to 88 % of the side; both are y-down.
        const qreal s = n * 0.88 / 60.0;
        // The last transform applies to a point first: move (50, 50) to the origin, scale, then
        // move to the centre. At n = 104 the scale is about 1.525, so (20, 50) lands near (6.2,
        // 52). The bitmap shows about 15.9 to 84.1 of the canvas at any size, and anything outside
        // is clipped.
        painter.translate(n / 2.0, n / 2.0);
        painter.scale(s, s);
        painter.translate(-50, -50);
        drawFlatEmblem(member, painter, tone);
    }
    drawCount.fetch_add(1, std::memory_order_relaxed);
    bitmap.convertTo(QImage::Format_RGBA8888_Premultiplied);
    return bitmap;
}

qreal effectivePointSize(qreal pointSize) {
    // Comparisons with NaN are false, so std::max would hand a NaN on; it has to be caught first.
    if (!std::isfinite(pointSize)) return 10;
    return std::max(pointSize, 10.0);
}

qreal effectiveScale(qreal scale) {
    if (!std::isfinite(scale)) return 1;
    return std::clamp(scale, 1.0, 3.0);
}

int pixelSide(qreal pointSize, qreal scale) {
    // std::round rounds halves away from zero; the bound comes before the conversion to int so
    // that 10^9 points never overflow.
    const double pixels = std::round(effectivePointSize(pointSize) * effectiveScale(scale));
    // 52 points at scale 2 give 104, 10 points at scale 1 are raised to 16, and 10^9 points stop
    // at 2048.
    const double bounded = std::clamp(pixels, double(minimumCachedPixelSide), double(maximumPixelSide));
    return static_cast<int>(bounded);
}

QString cacheKey(KestAppIdentity member, int side, bool asTemplate) {
    // The point size is not part of the key: 52 points at scale 2 and 104 points at scale 1 share
    // one entry.
    return member.rawValue() + u'_' + QString::number(side) + u'_' +
           (asTemplate ? QStringLiteral("tpl") : QStringLiteral("glass"));
}

KestEmblemImage image(KestAppIdentity member, qreal pointSize, qreal scale, bool asTemplate) {
    const qreal points = effectivePointSize(pointSize);
    const int side = pixelSide(pointSize, scale);
    const QString key = cacheKey(member, side, asTemplate);

    ImageCache& cache = sharedCache();
    {
        QMutexLocker lock(&cache.mutex);
        for (;;) {
            // Copied while the lock is held, because the cache owns the object and a later insert
            // may delete it. The pixels are shared, so the copy is cheap.
            if (const KestEmblemImage* hit = cache.images.object(key)) return *hit;
            if (!cache.inProgress.contains(key)) break;
            // Waiting releases the mutex and takes it again on waking. The loop then checks
            // afresh, since the wake may be for another key, or the image may have failed or
            // already been dropped.
            cache.finished.wait(&cache.mutex);
        }
        // Claims the key: other requests for it wait until it is removed below.
        cache.inProgress.insert(key);
    }

    // Drawn outside the lock, so that other keys are drawn meanwhile on other threads.
    KestEmblemImage result;
    result.pointSize = points;
    result.isTemplate = asTemplate;
    result.image = image(member, KestEmblemTone::whiteGlass(), side);
    // The ratio comes from the final side, not the requested scale: 10 points at scale 1 give 16
    // pixels and a ratio of 1.6, still 10 logical pixels wide.
    if (!result.image.isNull()) result.image.setDevicePixelRatio(side / points);

    QMutexLocker lock(&cache.mutex);
    // An image that could not be allocated is not kept: the next request tries again.
    if (!result.image.isNull()) cache.images.insert(key, new KestEmblemImage(result));
    // Released under the same lock as the insert, so a woken thread finds either the image or a
    // free key. After a failure one waiter claims the key and the others wait again.
    cache.inProgress.remove(key);
    cache.finished.wakeAll();
    return result;
}

std::optional<QByteArray> pngData(KestAppIdentity member, int pixelSize) {
    const QImage bitmap = image(member, KestEmblemTone::whiteGlass(), pixelSize);
    if (bitmap.isNull()) return std::nullopt;
    // Declared before the buffer, which writes into it through a pointer and so must not outlive
    // it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(bitmap)) return std::nullopt;
    return bytes;
}

quint64 bitmapDrawCount() {
    return drawCount.load(std::memory_order_relaxed);
}

}  // namespace KestEmblemRenderer
