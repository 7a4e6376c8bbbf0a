/*
 * Checks how animated files are turned into composited frames with playable delays, and which
 * files are refused as animations. The helpers first build input in memory: small APNG files are
 * assembled chunk by chunk around pixel data from Qt's PNG encoder, and seeded noise supplies
 * frames that compress badly. The service tests then write files into a temporary directory, load
 * them through the service with a frame limit, and compare counts, delays and single pixels. A few
 * checks call the APNG decoder directly, to reach its memory bound and frame count without a file.
 */
#include "LensmereCore/Services/Render/AnimatedImageService.h"

#include "KestImageCore/Decode/AnimationFormats/APNGDecoder.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <array>

namespace {

using TestImages::pixelAt;

// ---- a small APNG writer: each frame's pixels through Qt's PNG encoder, the animation chunks by hand.

quint32 crc32(const QByteArray& bytes) {
    // CRC-32 as PNG defines it, computed one bit at a time: start from all ones, shift right with
    // the reflected polynomial, and invert at the end. A decoder that verifies checksums would
    // reject the chunks if any of these three differed.
    quint32 crc = 0xFFFFFFFFU;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320U ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFU;
}

QByteArray be32(quint32 v) {
    // PNG stores integers with the high byte first. Starting from a QByteArray makes each + append
    // a byte; adding bare chars would sum them as integers.
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}
QByteArray be16(quint16 v) {
    return QByteArray(1, char(v >> 8)) + char(v);
}

QByteArray chunk(const char* type, const QByteArray& data) {
    // The checksum covers the type and the data but not the length, so those two are joined first.
    // The type must have exactly four characters.
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + body + be32(crc32(body));
}

// The concatenated image data of `image` encoded as 8-bit RGBA PNG.
QByteArray imageData(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Only the pixel data survives this function, not the encoder's own header, so the layout must
    // match the 8-bit RGBA that makeApng declares.
    image.convertToFormat(QImage::Format_RGBA8888).save(&buffer, "PNG");
    QByteArray data;
    // The walk starts after the 8-byte signature. A chunk takes 12 bytes besides its data: 4 for
    // length, 4 for type and 4 for checksum. An encoder may split the image over several IDAT
    // chunks, so all of them are joined.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = (quint32(uchar(png[at])) << 24) | (quint32(uchar(png[at + 1])) << 16) |
                               (quint32(uchar(png[at + 2])) << 8) | uchar(png[at + 3]);
        if (png.mid(at + 4, 4) == "IDAT") data += png.mid(at + 8, length);
        at += 12 + length;
    }
    return data;
}

// One animation frame and its fcTL settings. The tests fill it by position, so the order of the
// fields matters.
struct ApngFrame {
    QImage image;
    // Offset of the frame's top left corner on the canvas; the frame may be smaller than the
    // canvas.
    quint32 x = 0;
    quint32 y = 0;
    // The delay in seconds is numerator over denominator, so the defaults give 0.1 s.
    quint16 delayNumerator = 1;
    quint16 delayDenominator = 10;
    quint8 dispose = 0;  // 0 none, 1 background, 2 previous
    quint8 blend = 0;    // 0 source, 1 over
};

// Builds a whole APNG. Without hiddenDefault the first frame doubles as the PNG's ordinary image;
// with it, that image stands before the first fcTL and so is not part of the animation.
QByteArray makeApng(QSize canvas, const QList<ApngFrame>& frames, const QImage& hiddenDefault = QImage()) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header = be32(quint32(canvas.width())) + be32(quint32(canvas.height()));
    // Bit depth 8, colour type 6 (RGBA), then default compression and filtering and no
    // interlacing. The explicit length keeps the zero bytes, which would otherwise end the string.
    header += QByteArray("\x08\x06\x00\x00\x00", 5);
    out += chunk("IHDR", header);
    // The second number is the play count, where 0 means repeat forever.
    out += chunk("acTL", be32(quint32(frames.size())) + be32(0));
    if (!hiddenDefault.isNull()) out += chunk("IDAT", imageData(hiddenDefault));
    // fcTL and fdAT chunks share one running number, while IDAT has none. Three frames give 0,
    // then 1 and 2, then 3 and 4; with a hidden image the first frame also uses fdAT, giving 0 and
    // 1, 2 and 3, 4 and 5.
    quint32 sequence = 0;
    for (int i = 0; i < frames.size(); ++i) {
        const ApngFrame& f = frames[i];
        QByteArray control = be32(sequence++) + be32(quint32(f.image.width())) + be32(quint32(f.image.height())) +
                             be32(f.x) + be32(f.y) + be16(f.delayNumerator) + be16(f.delayDenominator);
        control += char(f.dispose);
        control += char(f.blend);
        out += chunk("fcTL", control);
        const QByteArray data = imageData(f.image);
        if (i == 0 && hiddenDefault.isNull())
            out += chunk("IDAT", data);
        else
            out += chunk("fdAT", be32(sequence++) + data);
    }
    out += chunk("IEND", {});
    return out;
}

// Opaque random pixels hardly compress, so the encoded data is long enough for a cut near the end
// of a file to land inside the last frame.
QImage noise(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y,
                                QColor(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256))));
    return image;
}

std::vector<double> delaysOf(const AnimatedImageSequence& sequence) {
    std::vector<double> delays;
    for (const AnimatedFrame& frame : sequence.frames)
        delays.push_back(frame.delaySeconds);
    return delays;
}

// GoogleTest builds a new fixture for each test, so file names can repeat between tests; the
// directory is removed with the fixture.
class AnimatedImageServiceTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
    AnimatedImageService service_;
};

}  // namespace

TEST(AnimatedFrameTest, DelaysAreLimitedToTwentyMillisecondsAndFiveSeconds) {
    EXPECT_DOUBLE_EQ(AnimatedFrame(QImage(), 0.015).delaySeconds, 0.02);
    EXPECT_DOUBLE_EQ(AnimatedFrame(QImage(), 12).delaySeconds, 5);
    EXPECT_DOUBLE_EQ(AnimatedFrame(QImage(), 0.3).delaySeconds, 0.3);
    EXPECT_DOUBLE_EQ(AnimatedFrame(QImage(), -1).delaySeconds, 0.02);
}

TEST_F(AnimatedImageServiceTest, GIFFramesCarryTheirDelays) {
    const QList<QImage> frames{TestImages::makeSolid(12, 8, Qt::red), TestImages::makeSolid(12, 8, Qt::blue),
                               TestImages::makeSolid(12, 8, Qt::green)};
    ASSERT_TRUE(TestImages::writeFrames(path("zero.gif"), frames, 0));
    ASSERT_TRUE(TestImages::writeFrames(path("long.gif"), frames, 12000));
    ASSERT_TRUE(TestImages::writeFrames(path("normal.gif"), frames, 70));
    const std::optional<AnimatedImageSequence> zero = service_.loadAnimationIfAnimated(path("zero.gif"), 180);
    ASSERT_TRUE(zero);
    EXPECT_EQ(delaysOf(*zero), (std::vector<double>{0.1, 0.1, 0.1}));  // "as fast as possible" plays at 0.1 s
    EXPECT_EQ(delaysOf(*service_.loadAnimationIfAnimated(path("long.gif"), 180)), (std::vector<double>{5, 5, 5}));
    const std::optional<AnimatedImageSequence> normal = service_.loadAnimationIfAnimated(path("normal.gif"), 180);
    ASSERT_TRUE(normal);
    EXPECT_NEAR(normal->frames[1].delaySeconds, 0.07, 1e-9);
    EXPECT_EQ(normal->frameCount(), 3);
    EXPECT_TRUE(normal->isAnimated());
    EXPECT_EQ(normal->frames[1].image.size(), QSize(12, 8));
    EXPECT_EQ(normal->frames[1].image.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_TRUE(TestImages::colorsClose(pixelAt(normal->frames[1].image, 5, 5), Qt::blue, 8));
    EXPECT_TRUE(TestImages::colorsClose(pixelAt(normal->frames[2].image, 11, 7), Qt::green, 8));
}

TEST_F(AnimatedImageServiceTest, DecodingStopsAtTheRequestedAndTheAbsoluteFrameLimit) {
    QList<QImage> frames;
    // The colour changes at every step, so no two neighbouring frames are identical.
    for (int i = 0; i < 300; ++i)
        frames << TestImages::makeSolid(8, 8, QColor(i % 256, (i * 7) % 256, 90));
    ASSERT_TRUE(TestImages::writeFrames(path("long.gif"), frames, 40));
    EXPECT_EQ(service_.loadAnimationIfAnimated(path("long.gif"), 180)->frameCount(), 180);
    // A request above the absolute limit is lowered to it rather than refused.
    EXPECT_EQ(service_.loadAnimationIfAnimated(path("long.gif"), 5000)->frameCount(), kMaxAnimationFrames);
    EXPECT_EQ(service_.loadAnimationIfAnimated(path("long.gif"), 2)->frameCount(), 2);
    // One frame is not an animation, so a limit below two gives no result even for an animated
    // file.
    EXPECT_FALSE(service_.loadAnimationIfAnimated(path("long.gif"), 1));
    EXPECT_FALSE(service_.loadAnimationIfAnimated(path("long.gif"), 0));
    EXPECT_FALSE(service_.loadAnimationIfAnimated(path("long.gif"), -3));
}

TEST_F(AnimatedImageServiceTest, AGIFWithOneUndecodableFrameOfTwoIsStill) {
    ASSERT_TRUE(TestImages::writeFrames(path("two.gif"), {noise(32, 32, 1), noise(32, 32, 2)}, 100));
    const QByteArray whole = TestImages::readBytes(path("two.gif"));
    // The last 40 bytes hold the GIF's trailer and the end of the second frame's data, so only the
    // first frame stays whole.
    ASSERT_TRUE(TestImages::writeBytes(path("cut.gif"), whole.left(whole.size() - 40)));
    EXPECT_TRUE(service_.loadAnimationIfAnimated(path("two.gif"), 180));
    EXPECT_FALSE(service_.loadAnimationIfAnimated(path("cut.gif"), 180));
}

TEST_F(AnimatedImageServiceTest, OtherMultiImageFilesPlayAtTheDefaultDelay) {
    ASSERT_TRUE(TestImages::writeFrames(
        path("pages.tif"), {TestImages::makeSolid(10, 6, Qt::red), TestImages::makeSolid(10, 6, Qt::blue)}));
    const std::optional<AnimatedImageSequence> pages = service_.loadAnimationIfAnimated(path("pages.tif"), 180);
    ASSERT_TRUE(pages);
    // TIFF pages carry no delay, so each gets 0.1 s.
    EXPECT_EQ(delaysOf(*pages), (std::vector<double>{0.1, 0.1}));
    EXPECT_EQ(pixelAt(pages->frames[1].image, 3, 3), QColor(Qt::blue));

    ASSERT_TRUE(TestImages::writeFrames(path("anim.webp"), {noise(16, 16, 4), noise(16, 16, 5), noise(16, 16, 6)}, 15));
    const std::optional<AnimatedImageSequence> webp = service_.loadAnimationIfAnimated(path("anim.webp"), 180);
    ASSERT_TRUE(webp);
    EXPECT_EQ(delaysOf(*webp), (std::vector<double>{0.02, 0.02, 0.02}));  // 15 ms is shown for 20 ms
}

TEST_F(AnimatedImageServiceTest, StillAndUnreadableFilesAreNotAnimations) {
    ASSERT_TRUE(TestImages::writeImage(path("still.png"), TestImages::makeGradient(8, 8)));
    ASSERT_TRUE(TestImages::writeImage(path("still.jpg"), TestImages::makeGradient(8, 8)));
    ASSERT_TRUE(TestImages::writeFrames(path("one.gif"), {TestImages::makeSolid(8, 8, Qt::red)}));
    // A 16 by 16 header whose flags announce a 256-colour table, followed by just four bytes.
    ASSERT_TRUE(TestImages::writeBytes(path("junk.gif"), QByteArray("GIF89a\x10\x00\x10\x00\xff\x00\x00junk", 17)));
    ASSERT_TRUE(TestImages::writeBytes(path("empty.png"), QByteArray()));
    {
        // A document of two pages is not an animation.
        QPdfWriter pdf(path("pages.pdf"));
        // Declared after the writer, so it is destroyed first. Both end with this block, which
        // completes the PDF before it is loaded.
        QPainter painter(&pdf);
        painter.fillRect(0, 0, 100, 100, Qt::red);
        pdf.newPage();
        painter.fillRect(0, 0, 100, 100, Qt::blue);
    }
    for (const char* name : {"still.png", "still.jpg", "one.gif", "junk.gif", "empty.png", "missing.gif", "pages.pdf"})
        EXPECT_FALSE(service_.loadAnimationIfAnimated(path(QString::fromLatin1(name)), 180)) << name;
    EXPECT_FALSE(service_.loadAnimationIfAnimated(dir_.path(), 180));
}

TEST_F(AnimatedImageServiceTest, AnimatedPNGFramesAreCompositedWithTheirBlendAndDispose) {
    QImage halfBlue(2, 2, QImage::Format_RGBA8888);
    halfBlue.fill(QColor(0, 0, 255, 128));
    // Fields after the image are x, y, delay numerator, delay denominator, dispose and blend. Each
    // frame is drawn on what the previous frame's dispose left behind, so the four must be read in
    // order.
    const QList<ApngFrame> frames{
        {TestImages::makeSolid(8, 8, Qt::red), 0, 0, 3, 200, 0, 0},           // 0.015 s
        {halfBlue, 2, 2, 12, 1, 2, 1},                                        // 12 s, restored after
        {TestImages::makeSolid(1, 1, Qt::green), 0, 0, 0, 0, 1, 0},           // 0 s, cleared after
        {TestImages::makeSolid(1, 1, QColor(0, 0, 0, 0)), 7, 7, 1, 0, 0, 1},  // 1/100 s
    };
    ASSERT_TRUE(TestImages::writeBytes(path("anim.png"), makeApng({8, 8}, frames)));
    const std::optional<AnimatedImageSequence> sequence = service_.loadAnimationIfAnimated(path("anim.png"), 180);
    ASSERT_TRUE(sequence);
    ASSERT_EQ(sequence->frameCount(), 4);
    // 3/200 s is raised to 0.02 and 12 s is lowered to 5. A zero denominator counts as 100, so the
    // last frame asks for 0.01 s; like the zero delay it plays at 0.1 s, not at the 0.02 s
    // minimum.
    EXPECT_EQ(delaysOf(*sequence), (std::vector<double>{0.02, 5, 0.1, 0.1}));
    EXPECT_EQ(pixelAt(sequence->frames[0].image, 5, 5), QColor(Qt::red));
    // Half-transparent blue over red.
    EXPECT_TRUE(TestImages::colorsClose(pixelAt(sequence->frames[1].image, 3, 3), QColor(127, 0, 128), 2));
    // The blue square covers only pixels 2 and 3 in each direction, so this one keeps the red of
    // the first frame.
    EXPECT_EQ(pixelAt(sequence->frames[1].image, 1, 1), QColor(Qt::red));
    // The blue square was restored away; the green pixel replaced red.
    EXPECT_EQ(pixelAt(sequence->frames[2].image, 3, 3), QColor(Qt::red));
    EXPECT_EQ(pixelAt(sequence->frames[2].image, 0, 0), QColor(Qt::green));
    // The green pixel was cleared to transparent after its frame.
    EXPECT_EQ(pixelAt(sequence->frames[3].image, 0, 0).alpha(), 0);
    // A fully transparent pixel blended over red changes nothing; with source blending it would
    // have replaced the red.
    EXPECT_EQ(pixelAt(sequence->frames[3].image, 7, 7), QColor(Qt::red));
}

TEST_F(AnimatedImageServiceTest, AnimatedPNGSkipsItsHiddenDefaultImageAndBrokenFrames) {
    const QList<ApngFrame> frames{
        {TestImages::makeSolid(6, 6, Qt::red)}, {TestImages::makeSolid(6, 6, Qt::blue)}, {noise(6, 6, 9)}};
    const QByteArray apng = makeApng({6, 6}, frames, TestImages::makeSolid(6, 6, Qt::white));
    ASSERT_TRUE(TestImages::writeBytes(path("hidden.png"), apng));
    const std::optional<AnimatedImageSequence> sequence = service_.loadAnimationIfAnimated(path("hidden.png"), 180);
    ASSERT_TRUE(sequence);
    ASSERT_EQ(sequence->frameCount(), 3);
    // The first frame is red, so the white default image was skipped and not merely left
    // uncounted.
    EXPECT_EQ(pixelAt(sequence->frames[0].image, 2, 2), QColor(Qt::red));

    // The last frame cut off in its data: left out. A corrupt middle frame: left out, and the frames
    // after it still decode.
    ASSERT_TRUE(TestImages::writeBytes(path("cut.png"), apng.left(apng.size() - 30)));
    EXPECT_EQ(service_.loadAnimationIfAnimated(path("cut.png"), 180)->frameCount(), 2);
    QByteArray corrupt = apng;
    // With a hidden default image all three frames use fdAT, so the second one belongs to the blue
    // frame.
    const qsizetype second = corrupt.indexOf("fdAT", corrupt.indexOf("fdAT") + 4);
    ASSERT_GT(second, 0);
    // The fdAT name follows a 4-byte length and the 38-byte fcTL chunk, so 30 bytes back is the
    // top byte of the width in the blue frame's fcTL. The change makes the width enormous and
    // leaves that chunk's checksum stale.
    corrupt[second - 30] = char(corrupt[second - 30] ^ 0x5A);  // inside the blue frame's data
    ASSERT_TRUE(TestImages::writeBytes(path("corrupt.png"), corrupt));
    const std::optional<AnimatedImageSequence> mended = service_.loadAnimationIfAnimated(path("corrupt.png"), 180);
    ASSERT_TRUE(mended);
    EXPECT_EQ(mended->frameCount(), 2);
    EXPECT_EQ(pixelAt(mended->frames[0].image, 2, 2), QColor(Qt::red));

    // The memory bound counts whole canvases.
    EXPECT_EQ(APNGDecoder::decode(apng, 180, 6 * 6 * 4 * 2).size(), 2U);
    EXPECT_EQ(APNGDecoder::announcedFrameCount(apng), 3);
    // Signature and IHDR fill 33 bytes, so 40 bytes end inside the type name of acTL, before any
    // frame.
    EXPECT_TRUE(APNGDecoder::decode(apng.left(40), 180, qint64(1) << 30).empty());
    // A header claiming an enormous canvas is refused before anything is allocated.
    const QByteArray huge = makeApng({0x7FFFFFFF, 0x7FFFFFFF}, frames);
    EXPECT_TRUE(APNGDecoder::decode(huge, 180, qint64(1) << 30).empty());
    ASSERT_TRUE(TestImages::writeBytes(path("huge.png"), huge));
    EXPECT_FALSE(service_.loadAnimationIfAnimated(path("huge.png"), 180));
}
