/*
 * Exercises the loader's single entry point for decoding a path: which failure it reports when
 * there are no pixels, and what size, format and frame it returns when there are. Both tests write
 * their files into a temporary folder and then run a table of name, request and expected outcome
 * through `load`. Around the tables they check the neighbouring ways into a file, `open` and
 * `loadFrames`, which have to agree with `load` on the same inputs.
 */
#include "KestImageCore/Decode/KestImageLoader.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace TestImages;

namespace {

class KestImageLoaderTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test has its own folder, deleted
    // with its contents when the fixture goes. Names may therefore repeat between tests.
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(KestImageLoaderTest, SaysWhyAFileGaveNoPixels) {
    ASSERT_TRUE(writeBytes(path("empty.jpg"), QByteArray()));
    ASSERT_TRUE(writeBytes(path("notes.jpg"), "hello, this is a text file\n"));
    // This begins like a JPEG but holds no picture, so it must be reported as corrupt, while the
    // plain text under a .jpg name is unsupported. The pair separates a recognised but broken file
    // from an unrecognised one.
    ASSERT_TRUE(writeBytes(path("damaged.jpg"), QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(600, '\x01')));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.jpg"));
    // A FIFO named like an image: opening it for reading would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.jpg")).constData(), 0644), 0);
    // 33 bytes claiming a 20000 × 20000 canvas.
    ASSERT_TRUE(
        writeBytes(path("bomb.gif"), QByteArray("GIF89a\x10\x00\x0c\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                                                "\x2c\x1f\x4e\x1f\x4e\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                                                33)));
    ASSERT_TRUE(writeJpeg(path("still.jpg"), makeGradient(40, 30)));

    struct Case {
        const char* name;
        KestDecodeRequest request;
        KestDecodeFailure failure;
    };
    // An empty request means the defaults. A path that runs through a regular file,
    // still.jpg/inner.jpg, counts as missing. A small maxPixelSize does not rescue the huge
    // canvas, since the limit concerns the source and not the result. A still image has frame 0
    // alone, so both 1 and -1 are refused.
    const Case cases[] = {
        {"missing.jpg", {}, KestDecodeFailure::missing},
        {"missing/inner.jpg", {}, KestDecodeFailure::missing},
        {"still.jpg/inner.jpg", {}, KestDecodeFailure::missing},
        {"folder.jpg", {}, KestDecodeFailure::notRegularFile},
        {"pipe.jpg", {}, KestDecodeFailure::notRegularFile},
        {"pipe.jpg", {.maxPixelSize = 64}, KestDecodeFailure::notRegularFile},
        {"empty.jpg", {}, KestDecodeFailure::empty},
        {"notes.jpg", {}, KestDecodeFailure::unsupported},
        {"damaged.jpg", {}, KestDecodeFailure::corrupt},
        {"bomb.gif", {}, KestDecodeFailure::tooLarge},
        {"bomb.gif", {.maxPixelSize = 220}, KestDecodeFailure::tooLarge},
        {"still.jpg", {.frame = 1}, KestDecodeFailure::noSuchFrame},
        {"still.jpg", {.frame = -1}, KestDecodeFailure::noSuchFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KestDecodeResult result = KestImageLoader::load(path(c.name), c.request);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_TRUE(result.image.isNull());
        EXPECT_FALSE(kestDecodeFailureText(result.failure).isEmpty());
    }
    EXPECT_EQ(KestImageLoader::load(QString()).failure, KestDecodeFailure::missing);
    // Every other road into a file refuses the FIFO the same way, without blocking.
    KestDecodeFailure failure = KestDecodeFailure::none;
    // `failure` starts as none, so the next check also proves that `open` filled it in.
    EXPECT_FALSE(KestImageLoader::open(path("pipe.jpg"), &failure));
    EXPECT_EQ(failure, KestDecodeFailure::notRegularFile);
    EXPECT_FALSE(KestImageSource::open(path("pipe.jpg")));
    EXPECT_TRUE(KestImageLoader::loadFrames(path("pipe.jpg"), 10, 1 << 20).frames.empty());
}

TEST_F(KestImageLoaderTest, DecodesUprightBoundedAndByFrame) {
    // Stored 40 × 20, orientation 6: upright it stands 20 × 40.
    ASSERT_TRUE(writeJpeg(path("turned.jpg"), makeGradient(40, 20), 95, 6));
    // The link's target is relative and resolves from the link's own folder, so the test does not
    // depend on the working directory.
    ASSERT_EQ(::symlink("turned.jpg", QFile::encodeName(path("link.jpg")).constData()), 0);
    ASSERT_TRUE(writeFrames(path("two.gif"), {makeSolid(16, 8, Qt::red), makeSolid(16, 8, Qt::blue)}, 70));

    struct Case {
        const char* name;
        KestDecodeRequest request;
        QSize size;
    };
    // The bound applies to the longer side after turning: 20 × 40 bounded to 10 is scaled by a
    // quarter to 5 × 10. A bound of 400 does not enlarge. Designated initialisers have to follow
    // the order in which the request declares its fields, hence maxPixelSize before frame.
    const Case cases[] = {
        {"turned.jpg", {}, {20, 40}},
        {"link.jpg", {}, {20, 40}},
        {"turned.jpg", {.upright = false}, {40, 20}},
        {"turned.jpg", {.maxPixelSize = 10}, {5, 10}},
        {"turned.jpg", {.maxPixelSize = 400}, {20, 40}},
        {"two.gif", {.frame = 1}, {16, 8}},
        {"two.gif", {.maxPixelSize = 4, .frame = 1}, {4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KestDecodeResult result = KestImageLoader::load(path(c.name), c.request);
        ASSERT_TRUE(result.ok()) << kestDecodeFailureText(result.failure).toStdString();
        EXPECT_EQ(result.image.size(), c.size);
        EXPECT_EQ(result.image.format(), QImage::Format_RGBA8888_Premultiplied);
    }
    const KestDecodeResult second = KestImageLoader::load(path("two.gif"), {.frame = 1});
    // The count describes the whole file even when one frame was asked for; the blue pixel shows
    // that index 1 is the second frame.
    EXPECT_EQ(second.imageCount, 2);
    EXPECT_TRUE(colorsClose(pixelAt(second.image, 8, 4), Qt::blue, 8));

    const KestAnimation animation = KestImageLoader::loadFrames(path("two.gif"), 10, 1 << 20);
    EXPECT_EQ(animation.format, KestAnimation::Format::gif);
    ASSERT_EQ(animation.frames.size(), 2u);
    // The frames were written with a delay of 70 milliseconds, reported here in seconds.
    EXPECT_EQ(animation.frames[1].delaySeconds, 0.07);
    // A still picture gives an empty list, not an animation of one frame.
    EXPECT_TRUE(KestImageLoader::loadFrames(path("turned.jpg"), 10, 1 << 20).frames.empty());
}
