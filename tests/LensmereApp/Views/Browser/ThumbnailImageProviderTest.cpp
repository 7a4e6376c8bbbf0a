// The thumbnail provider: the view model's picture is served without a decode, a changed file is a new cache
// entry, the cache keeps under its byte bound, and names that need escaping reach the right file.
#include "LensmereApp/Views/Browser/ThumbnailImageProvider.h"

#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QQuickImageResponse>
#include <QTemporaryDir>
#include <memory>
#include <mutex>
#include <vector>

namespace {

QString idOf(const QString& source) {
    return source.mid(QStringLiteral("image://thumbs/").size());
}

}  // namespace

TEST(ThumbnailImageProvider, ServesTheOfferedPictureScaledToFillAndDecodesOnlyWithoutOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.png");
    ASSERT_TRUE(TestImages::writeImage(path, TestImages::makeSolid(80, 40, Qt::blue)));
    ThumbnailImageProvider provider;
    provider.offer(path, CompactThumbnail::fromImage(TestImages::makeSolid(60, 30, Qt::red)));

    const QImage served = provider.produce(idOf(ThumbnailImageProvider::sourceFor(path, 1, 0)), QSize(20, 20));
    EXPECT_EQ(served.size(), QSize(20, 20));
    EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(served, 10, 10), Qt::red, 3));
    EXPECT_EQ(provider.decodeCount(), 0);

    // No picture from the view model: a bounded decode of the file itself.
    provider.forget(path);
    const QImage decoded = provider.produce(idOf(ThumbnailImageProvider::sourceFor(path, 2, 4)), QSize(30, 0));
    EXPECT_EQ(decoded.size(), QSize(30, 15));
    EXPECT_EQ(TestImages::pixelAt(decoded, 15, 7), QColor(Qt::blue));
    EXPECT_EQ(TestImages::pixelAt(decoded, 0, 0).alpha(), 0);  // the rounded corner
    EXPECT_EQ(provider.decodeCount(), 1);

    // Missing and unreadable files give no picture, never a crash.
    EXPECT_TRUE(provider.produce(idOf(ThumbnailImageProvider::sourceFor(dir.filePath("gone.png"), 0, 0)), {}).isNull());
    ASSERT_TRUE(TestImages::writeBytes(dir.filePath("junk.png"), "not an image"));
    EXPECT_TRUE(provider.produce(idOf(ThumbnailImageProvider::sourceFor(dir.filePath("junk.png"), 0, 0)), {}).isNull());
    EXPECT_TRUE(provider.produce(QString(), QSize(10, 10)).isNull());
}

TEST(ThumbnailImageProvider, AChangedFileIsANewEntryAndNamesNeedingEscapesReachTheirFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("it's \"odd\"\n?#%.png");
    ASSERT_TRUE(TestImages::writeImage(path, TestImages::makeSolid(40, 40, Qt::green)));
    ThumbnailImageProvider provider;
    const QString id = idOf(ThumbnailImageProvider::sourceFor(path, 0, 0));
    EXPECT_EQ(TestImages::pixelAt(provider.produce(id, QSize(10, 10)), 5, 5), QColor(Qt::green));
    EXPECT_EQ(provider.cache().count(), 1);

    // Same path, new contents of another size: the old picture must not be served.
    ASSERT_TRUE(TestImages::writeImage(path, TestImages::makeSolid(50, 44, Qt::yellow)));
    EXPECT_EQ(TestImages::pixelAt(provider.produce(id, QSize(10, 10)), 5, 5), QColor(Qt::yellow));
    EXPECT_EQ(provider.cache().count(), 2);
}

TEST(ThumbnailCache, KeepsUnderItsByteBoundDroppingTheLeastRecentlyUsed) {
    const QImage tile = TestImages::makeSolid(16, 16, Qt::white);  // 1 KiB
    ThumbnailCache cache(3 * tile.sizeInBytes());
    auto key = [](int i) { return ThumbnailCache::Key{QStringLiteral("/p/%1").arg(i), 1, 2, QSize(16, 16), 0}; };
    for (int i = 0; i < 3; ++i)
        cache.insert(key(i), tile);
    EXPECT_FALSE(cache.find(key(0)).isNull());  // 0 is now the most recent
    cache.insert(key(3), tile);
    EXPECT_LE(cache.bytes(), cache.byteBound());
    EXPECT_TRUE(cache.find(key(1)).isNull());
    EXPECT_FALSE(cache.find(key(0)).isNull());
    // Each field of the key tells entries apart.
    ThumbnailCache::Key other = key(0);
    other.modifiedMs = 9;
    EXPECT_TRUE(cache.find(other).isNull());
    other = key(0);
    other.fileSize = 9;
    EXPECT_TRUE(cache.find(other).isNull());
    // A picture larger than the bound is never kept.
    cache.insert(key(9), TestImages::makeSolid(64, 64, Qt::white));
    EXPECT_TRUE(cache.find(key(9)).isNull());
    EXPECT_LE(cache.bytes(), cache.byteBound());
}

// The decodes run below the GUI thread, each worker at its own lower priority (a pool-wide QThread priority has
// no effect on Linux). A response finishes on its worker, where the priority is read.
TEST(ThumbnailImageProvider, DecodesRunBelowNormalPriority) {
    QTemporaryDir dir;
    ThumbnailImageProvider provider;
    std::mutex mutex;
    QList<int> seen;
    std::vector<std::unique_ptr<QQuickImageResponse>> responses;
    for (int i = 0; i < 24; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(TestImages::writeImage(path, TestImages::makeSolid(400, 300, Qt::blue)));
        QQuickImageResponse* response =
            provider.requestImageResponse(idOf(ThumbnailImageProvider::sourceFor(path, 0, 0)), QSize(40, 40));
        QObject::connect(
            response, &QQuickImageResponse::finished, response,
            [&] {
                const std::lock_guard<std::mutex> lock(mutex);
                seen << ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
            },
            Qt::DirectConnection);
        responses.emplace_back(response);
    }
    provider.waitForRequests();
    const std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(seen.isEmpty());
    for (int nice : seen)
        EXPECT_GE(nice, 10);
}

// The served pictures kept follow what the views show: a few screens of each view's cells, summed over the views,
// never below the floor; a view that goes no longer counts, and a smaller bound lets pictures go at once.
TEST(ThumbnailImageProvider, TheCacheBoundFollowsTheCellsTheViewsShow) {
    const qint64 floor = 64 * 1024;
    ThumbnailImageProvider provider(floor);
    EXPECT_EQ(provider.cache().byteBound(), floor);
    QObject strip;
    auto grid = std::make_unique<QObject>();
    const qint64 perPixel = 4 * ThumbnailImageProvider::kScreensKept;
    provider.setShownPixels(&strip, 1000 * 52);
    provider.setShownPixels(grid.get(), 1000 * 700);
    EXPECT_EQ(provider.cache().byteBound(), perPixel * (1000 * 52 + 1000 * 700));

    const QImage tile = TestImages::makeSolid(100, 100, Qt::white);  // 40 kB
    for (int i = 0; i < 40; ++i)
        provider.cache().insert({QStringLiteral("/p/%1").arg(i), 1, 2, QSize(100, 100), 0}, tile);
    EXPECT_EQ(provider.cache().count(), 40);
    grid.reset();
    provider.setShownPixels(&strip, 1000 * 52);
    EXPECT_EQ(provider.cache().byteBound(), perPixel * 1000 * 52);
    EXPECT_LE(provider.cache().bytes(), provider.cache().byteBound());
    provider.setShownPixels(&strip, 0);
    EXPECT_EQ(provider.cache().byteBound(), floor);
    EXPECT_LE(provider.cache().bytes(), floor);
}
