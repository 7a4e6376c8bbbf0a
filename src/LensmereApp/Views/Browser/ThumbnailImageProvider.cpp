#include "LensmereApp/Views/Browser/ThumbnailImageProvider.h"

#include "KestImageCore/Decode/KestImageSource.h"
#include "KestKit/Utilities/KestParallel.h"

#include <vips/vips.h>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <atomic>
#include <cmath>

// --- cache ---

size_t qHash(const ThumbnailCacheKey& key, size_t seed) {
    return qHashMulti(seed, key.path, key.modifiedMs, key.fileSize, key.size.width(), key.size.height(), key.radius);
}

// --- geometry of one request ---

namespace {

struct Request {
    QString path;
    int radius = 0;
};

Request parseId(const QString& id) {
    // The id is "<percent-encoded path>?radius=N"; the path itself may hold '?', so split at the last one.
    Request request;
    const qsizetype query = id.lastIndexOf(QLatin1Char('?'));
    const QString encodedPath = query < 0 ? id : id.left(query);
    request.path = QUrl::fromPercentEncoding(encodedPath.toUtf8());
    if (query >= 0) {
        const QUrlQuery q(id.mid(query + 1));
        request.radius = std::clamp(q.queryItemValue(QStringLiteral("radius")).toInt(), 0, 256);
    }
    return request;
}

// The picture scaled to cover `size` and cropped to it around its centre; an invalid or empty size keeps it.
QImage fill(const QImage& image, QSize size) {
    if (image.isNull()) return image;
    if (size.width() <= 0 && size.height() <= 0) return image;
    // One side open: keep the picture's aspect ratio.
    if (size.width() <= 0)
        size.setWidth(std::max(1, int(std::lround(double(size.height()) * image.width() / image.height()))));
    if (size.height() <= 0)
        size.setHeight(std::max(1, int(std::lround(double(size.width()) * image.height() / image.width()))));
    size = size.boundedTo(QSize(2048, 2048));
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                     size.height());
    return scaled.copy(crop);
}

QImage rounded(const QImage& image, int radius) {
    if (radius <= 0 || image.isNull()) return image;
    QImage out(image.size(), QImage::Format_RGBA8888_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(out.rect()), radius, radius);
    painter.setClipPath(path);
    painter.drawImage(0, 0, image);
    return out;
}

class ThumbnailResponse final : public QQuickImageResponse {
public:
    ThumbnailResponse(ThumbnailImageProvider* provider, QString id, QSize requestedSize)
        : provider_(provider), id_(std::move(id)), requestedSize_(requestedSize) {}
    QQuickTextureFactory* textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }
    QString errorString() const override { return error_; }
    void cancel() override { cancelled_.store(true); }

    void run() {
        // Below the GUI thread and the image in view, like every background decode.
        KestParallel::lowerThisThreadsPriority();
        // A cell that scrolled away before its turn skips the work.
        if (!cancelled_.load()) {
            image_ = provider_->produce(id_, requestedSize_);
            if (image_.isNull()) error_ = QStringLiteral("No thumbnail for %1").arg(id_);
        } else {
            error_ = QStringLiteral("cancelled");
        }
        Q_EMIT finished();
    }

private:
    ThumbnailImageProvider* provider_;
    QString id_;
    QSize requestedSize_;
    QImage image_;
    QString error_;
    std::atomic<bool> cancelled_{false};
};

// A bounded decode of the file itself; the thread's libvips pixel buffers are let go with the decoder, as
// every decode of the window does (requests run on many pool threads).
QImage decodeThumbnail(const QString& path) {
    QImage image;
    {
        const std::optional<KestImageSource> file = KestImageSource::open(path);
        if (file) image = file->createThumbnail(ThumbnailImageProvider::kDecodePixelSize);
    }
    vips_thread_shutdown();
    return image;
}

}  // namespace

// --- provider ---

QString ThumbnailImageProvider::sourceFor(const QString& path, qint64 revision, int cornerRadius) {
    return QStringLiteral("image://thumbs/") + QString::fromLatin1(QUrl::toPercentEncoding(path)) +
           QStringLiteral("?radius=%1&r=%2").arg(cornerRadius).arg(revision);
}

ThumbnailImageProvider::ThumbnailImageProvider(qint64 minimumByteBound)
    : cache_(std::make_shared<ThumbnailCache>(minimumByteBound)), minimumByteBound_(minimumByteBound) {}

// Requests still running use the provider.
ThumbnailImageProvider::~ThumbnailImageProvider() {
    requests_.wait();
}

QQuickImageResponse* ThumbnailImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
    auto* response = new ThumbnailResponse(this, id, requestedSize);
    // Decodes are file and CPU bound: they share the background pool with reading ahead and scans,
    // below the renders of the image in view.
    requests_.start(KestParallel::Pool::background, [response] { response->run(); });
    return response;
}

void ThumbnailImageProvider::offer(const QString& path, const CompactThumbnail& thumbnail) {
    QMutexLocker lock(&offeredMutex_);
    offered_.insert(path, thumbnail);
}

void ThumbnailImageProvider::forget(const QString& path) {
    QMutexLocker lock(&offeredMutex_);
    offered_.remove(path);
}

CompactThumbnail ThumbnailImageProvider::offered(const QString& path) const {
    QMutexLocker lock(&offeredMutex_);
    return offered_.value(path);
}

void ThumbnailImageProvider::setShownPixels(const QObject* view, qint64 pixels) {
    if (pixels > 0)
        shown_.insert(view, {view, pixels});
    else
        shown_.remove(view);
    qint64 shown = 0;
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (!it->view) {
            it = shown_.erase(it);
            continue;
        }
        shown += it->pixels;
        ++it;
    }
    // Served pictures have four bytes a pixel.
    cache_->setByteBound(std::max(minimumByteBound_, shown * 4 * kScreensKept));
}

int ThumbnailImageProvider::decodeCount() const {
    QMutexLocker lock(&offeredMutex_);
    return decodes_;
}

QImage ThumbnailImageProvider::produce(const QString& id, const QSize& requestedSize) {
    const Request request = parseId(id);
    const QFileInfo info(request.path);
    if (request.path.isEmpty() || !info.isFile()) return {};
    ThumbnailCache::Key key{request.path, info.lastModified().toMSecsSinceEpoch(), info.size(), requestedSize,
                            request.radius};
    if (QImage hit = cache_->find(key); !hit.isNull()) return hit;

    QImage source = offered(request.path).image();
    if (source.isNull()) {
        {
            QMutexLocker lock(&offeredMutex_);
            ++decodes_;
        }
        source = decodeThumbnail(request.path);
        if (source.isNull()) return {};
    }
    const QImage served = rounded(fill(source, requestedSize), request.radius);
    cache_->insert(key, served);
    return served;
}

ThumbnailImageProvider* installThumbnailProvider(QQmlEngine* engine, qint64 minimumByteBound) {
    if (!engine) return nullptr;
    engine->removeImageProvider(ThumbnailImageProvider::providerId());
    auto* provider = new ThumbnailImageProvider(minimumByteBound);
    engine->addImageProvider(ThumbnailImageProvider::providerId(), provider);
    return provider;
}

ThumbnailImageProvider* thumbnailProviderFor(const QObject* object) {
    QQmlEngine* engine = object ? qmlEngine(object) : nullptr;
    if (!engine) return nullptr;
    return dynamic_cast<ThumbnailImageProvider*>(engine->imageProvider(ThumbnailImageProvider::providerId()));
}
