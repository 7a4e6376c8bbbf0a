#pragma once
// The thumbnails the filmstrip and the grid show, as `image://thumbs/<percent-encoded path>`.
// Pictures come from the view model's compressed thumbnails, which the browser bridge mirrors into the
// provider with `offer` and which are decoded here, on the provider's workers; a file the view model has no
// thumbnail for gets a bounded decode from the core. Each request is scaled to fill its requested size
// (aspect kept, centre cropped) and may round its corners ("?radius=7"), so the views need no clipping effect.
//
// Served pictures are cached by path, modification time, size in bytes of the file and the asked
// geometry, in a cache bounded in bytes (least recently used goes first). A file that changes on disk
// therefore never shows its old picture. The bound follows what the views show: each view says how many
// pixels its cells cover on screen, and the cache keeps a few screens of them (so cells scrolled away and
// back find their pictures), never less than a small floor.
//
// Threading: requests run on the kit's background pool, never on the GUI thread (the provider waits
// for its own on the way out); `offer`, `forget`
// and the cache are safe from any thread (one mutex).
#include "KestKit/Utilities/KestParallel.h"
#include "LensmereApp/ViewModels/Editor/ByteBoundedImageCache.h"
#include "LensmereApp/ViewModels/Editor/CompactThumbnail.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <list>
#include <memory>

class QQmlEngine;

struct ThumbnailCacheKey {
    QString path;
    qint64 modifiedMs = 0;
    qint64 fileSize = -1;
    QSize size;
    int radius = 0;
    friend bool operator==(const ThumbnailCacheKey&, const ThumbnailCacheKey&) = default;
};
size_t qHash(const ThumbnailCacheKey& key, size_t seed = 0);

class ThumbnailCache : public ByteBoundedImageCache<ThumbnailCacheKey> {
public:
    using Key = ThumbnailCacheKey;
    using ByteBoundedImageCache::ByteBoundedImageCache;
};

class ThumbnailImageProvider final : public QQuickAsyncImageProvider {
public:
    // The cache's bound before any view has said what it shows, and its floor after.
    static constexpr qint64 kMinimumByteBound = 4ll * 1024 * 1024;
    // How many screens of each view's cells the cache keeps.
    static constexpr int kScreensKept = 3;
    static constexpr int kDecodePixelSize = 220;
    static QString providerId() { return QStringLiteral("thumbs"); }
    // The address of a file's thumbnail; `revision` makes a changed picture a new address (Qt Quick
    // caches by address).
    static QString sourceFor(const QString& path, qint64 revision, int cornerRadius);

    explicit ThumbnailImageProvider(qint64 minimumByteBound = kMinimumByteBound);
    ~ThumbnailImageProvider() override;
    // Blocks until every request taken so far has run (tests; the destructor waits the same way).
    void waitForRequests() { requests_.wait(); }

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The view model's picture of a file (shared, not copied).
    void offer(const QString& path, const CompactThumbnail& thumbnail);
    void forget(const QString& path);
    CompactThumbnail offered(const QString& path) const;

    // The device pixels the cells of `view` cover on screen now (0 once it shows none); the cache's bound follows
    // the sum over the views.
    void setShownPixels(const QObject* view, qint64 pixels);

    ThumbnailCache& cache() { return *cache_; }
    // How many requests had to decode the file themselves.
    int decodeCount() const;

    // Everything one request does, on the calling thread: stat, cache, offered picture or decode,
    // scale and round. A null image when the file cannot be read.
    QImage produce(const QString& id, const QSize& requestedSize);

private:
    std::shared_ptr<ThumbnailCache> cache_;
    qint64 minimumByteBound_;
    struct Shown {
        QPointer<const QObject> view;  // a view gone no longer counts
        qint64 pixels = 0;
    };
    QHash<const QObject*, Shown> shown_;  // GUI thread
    mutable QMutex offeredMutex_;
    QHash<QString, CompactThumbnail> offered_;
    int decodes_ = 0;
    KestParallel::TaskGroup requests_;
};

// Installs the provider on an engine (which owns it) and returns it.
ThumbnailImageProvider* installThumbnailProvider(QQmlEngine* engine,
                                                 qint64 minimumByteBound = ThumbnailImageProvider::kMinimumByteBound);
// The provider installed on the engine of `object`'s QML context, if any.
ThumbnailImageProvider* thumbnailProviderFor(const QObject* object);
