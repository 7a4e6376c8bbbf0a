/*
 * Tests the image source against real files: it opens a path, reads the header properties, then
 * decodes the whole image, an upright version or a bounded thumbnail. The usual picture has four
 * differently coloured quadrants, so sampling their centres reveals wrong colours as well as a
 * flip or turn. Opening may fail with no value, while a failed decode gives a null image, and the
 * tests keep these two outcomes apart. Files are generated in a temporary folder per test,
 * covering formats, damage, orientation, profiles, multiple frames, camera raw and use from
 * several threads.
 */
#include "KestImageCore/Decode/KestImageSource.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <thread>

using namespace TestImages;

namespace {

// Saturated colours stay far apart even with the wide tolerance of 40 used for lossy formats, so
// one quadrant cannot pass for another.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);

QImage quadrants(int width, int height) {
    return makeQuadrants(width, height, kRed, kGreen, kBlue, kWhite);
}

// The colours at the centres of the four quadrants: top-left, top-right, bottom-left, bottom-right.
std::array<QColor, 4> quadrantColours(const QImage& image) {
    // Sampling at the centres keeps clear of the borders, where lossy compression and scaling mix
    // neighbouring colours. For 64 × 48 the points are (16, 12), (48, 12), (16, 36) and (48, 36).
    // Tests index the result by position, so this order must stay as it is.
    const int w = image.width();
    const int h = image.height();
    return {pixelAt(image, w / 4, h / 4), pixelAt(image, 3 * w / 4, h / 4), pixelAt(image, w / 4, 3 * h / 4),
            pixelAt(image, 3 * w / 4, 3 * h / 4)};
}

class KestImageSourceTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

}  // namespace

// Each format of the chain: written by a library other than the decoder that reads it, then
// opened (header), decoded whole and as a thumbnail.
TEST_F(KestImageSourceTest, DecodesEveryFormatOfTheChain) {
    struct Case {
        const char* name;
        // The writers take different arguments, so each is wrapped to a common path-and-image
        // form. A false return stops the test, which keeps a failed write from looking like a
        // decoder fault.
        std::function<bool(const QString&, const QImage&)> write;
        // Largest accepted difference from the original colour, as passed to colorsClose.
        int tolerance;
        // Depth expected in the header properties; the decoded image is 8 bits a channel
        // regardless.
        int bits;
    };
    // A tolerance of 0 demands the exact colours back, 8 leaves room for a palette, and 40 for
    // compression loss. The last entry has the same pixels stored at 16 bits, to show that the
    // reported depth comes from the file.
    const std::vector<Case> cases{
        {"q.jpg", [](auto& p, auto& i) { return writeJpeg(p, i, 95); }, 40, 8},
        {"q.png", [](auto& p, auto& i) { return writeImage(p, i); }, 0, 8},
        {"q.webp", [](auto& p, auto& i) { return writeImage(p, i); }, 40, 8},
        {"q.tif", [](auto& p, auto& i) { return writeImage(p, i); }, 0, 8},
        {"q.gif", [](auto& p, auto& i) { return writeImage(p, i); }, 8, 8},
        {"q.heic", [](auto& p, auto& i) { return writeImage(p, i); }, 40, 8},
        {"q.avif", [](auto& p, auto& i) { return writeImage(p, i); }, 40, 8},
        {"q.jxl", [](auto& p, auto& i) { return writeImage(p, i); }, 40, 8},
        {"q.jp2", [](auto& p, auto& i) { return writeImage(p, i); }, 40, 8},
        {"q.ppm", [](auto& p, auto& i) { return writeImage(p, i); }, 0, 8},
        {"q.bmp", [](auto& p, auto& i) { return writeWithQt(p, i, "bmp"); }, 0, 8},
        {"q.ico", [](auto& p, auto& i) { return writeWithQt(p, i, "ico"); }, 0, 8},
        {"q.tga", [](auto& p, auto& i) { return writeWithMagick(p, i, "TGA"); }, 0, 8},
        {"q.psd", [](auto& p, auto& i) { return writeWithMagick(p, i, "PSD"); }, 0, 8},
        {"q.png16.png", [](auto& p, auto& i) { return writePng16(p, i); }, 0, 16},
    };
    const QImage image = quadrants(64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        ASSERT_TRUE(c.write(file, image));
        // Names come from the table and differ, so no case can read a file left by an earlier one.
        const std::optional<KestImageSource> source = KestImageSource::open(file);
        ASSERT_TRUE(source.has_value());
        EXPECT_EQ(source->path(), file);
        EXPECT_EQ(source->properties().pixelWidth, 64);
        EXPECT_EQ(source->properties().pixelHeight, 48);
        EXPECT_EQ(source->properties().colorModel.value_or(""), "RGB");
        EXPECT_EQ(source->properties().bitsPerComponent, c.bits);
        EXPECT_EQ(source->imageCount(), 1);

        const QImage decoded = source->createImage();
        ASSERT_EQ(decoded.size(), QSize(64, 48));
        EXPECT_EQ(decoded.format(), QImage::Format_RGBA8888_Premultiplied);
        const auto colours = quadrantColours(decoded);
        EXPECT_TRUE(colorsClose(colours[0], kRed, c.tolerance)) << colours[0].name().toStdString();
        EXPECT_TRUE(colorsClose(colours[1], kGreen, c.tolerance)) << colours[1].name().toStdString();
        EXPECT_TRUE(colorsClose(colours[2], kBlue, c.tolerance)) << colours[2].name().toStdString();
        EXPECT_TRUE(colorsClose(colours[3], kWhite, c.tolerance)) << colours[3].name().toStdString();

        const QImage thumbnail = source->createThumbnail(32);
        // 64 × 48 bounded to 32 halves both sides. The extra 10 in the colour check below allows
        // for resampling on top of the format's own loss.
        EXPECT_EQ(thumbnail.size(), QSize(32, 24));
        EXPECT_EQ(thumbnail.format(), QImage::Format_RGBA8888_Premultiplied);
        EXPECT_TRUE(colorsClose(quadrantColours(thumbnail)[1], kGreen, c.tolerance + 10));
    }
}

TEST_F(KestImageSourceTest, SvgIsRenderedAtItsOwnSize) {
    ASSERT_TRUE(writeBytes(path("v.svg"),
                           "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                           "<rect width='40' height='20' fill='#00ff00'/></svg>"));
    const auto source = KestImageSource::open(path("v.svg"));
    ASSERT_TRUE(source);
    const QImage image = source->createImage();
    ASSERT_EQ(image.size(), QSize(40, 20));
    EXPECT_TRUE(colorsClose(pixelAt(image, 20, 10), kGreen, 2));
    // A vector drawing could be rendered sharply at 1000 pixels, but the rule against enlarging
    // holds here too: the declared 40 × 20 is the limit.
    EXPECT_EQ(source->createThumbnail(1000).size(), QSize(40, 20));
}

TEST_F(KestImageSourceTest, ChoosesTheDecoderByContentNotByName) {
    const QImage image = quadrants(40, 30);
    ASSERT_TRUE(writeImage(path("real.png"), image));
    QFile::copy(path("real.png"), path("named.jpg"));
    QFile::copy(path("real.png"), path("no-extension"));
    ASSERT_TRUE(writeJpeg(path("real.jpg"), image));
    QFile::copy(path("real.jpg"), path("named.png"));
    // The names mislead in both directions, PNG data as .jpg and JPEG data as .png, and one has no
    // extension at all. The tolerance of 40 is needed for the JPEG data.
    for (const char* name : {"named.jpg", "no-extension", "named.png"}) {
        SCOPED_TRACE(name);
        const auto source = KestImageSource::open(path(name));
        ASSERT_TRUE(source);
        const QImage decoded = source->createImage();
        ASSERT_EQ(decoded.size(), QSize(40, 30));
        EXPECT_TRUE(colorsClose(quadrantColours(decoded)[0], kRed, 40));
    }
}

TEST_F(KestImageSourceTest, FileNamesAreNeverReadAsLoaderOptions) {
    // libvips reads "name[options]"; ImageMagick reads "format:name" and "name[frame]".
    const QImage image = quadrants(40, 30);
    // Each name has the shape of an option, a format prefix or a list reference. Reading it that
    // way would open another file, pick a page or fail, instead of finding the plain picture.
    for (const char* name : {"shot[1].png", "shot[page=2]", "png:shot.png", "@list.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeImage(path("plain.png"), image));
        QFile::remove(path(name));
        // The picture is written under a plain name and then renamed, so the writer never has to
        // cope with the odd name. QFile::rename does not overwrite, hence the removal first.
        ASSERT_TRUE(QFile::rename(path("plain.png"), path(name)));
        const auto source = KestImageSource::open(path(name));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->createImage().size(), QSize(40, 30));
        // The thumbnail is checked separately because it can take another path into the decoder,
        // where the file name would be parsed again.
        EXPECT_EQ(source->createThumbnail(20).size(), QSize(20, 15));
    }
}

TEST_F(KestImageSourceTest, BadInputGivesNoneOrANullImageNeverACrash) {
    ASSERT_TRUE(writeBytes(path("empty.jpg"), QByteArray()));
    ASSERT_TRUE(writeBytes(path("notes.jpg"), "hello, this is a text file\n"));
    ASSERT_TRUE(writeBytes(path("noise.png"), QByteArray(4096, '\x5a')));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.jpg"));
    // Covers an empty file, text, bytes of no image format, a folder and a missing path. Each must
    // be turned away at opening, so callers never hold a source for them.
    for (const char* name : {"empty.jpg", "notes.jpg", "noise.png", "folder.jpg", "missing.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(KestImageSource::open(path(name)).has_value());
    }
}

TEST_F(KestImageSourceTest, TruncatedFilesNeverCrash) {
    const QImage image = makeGradient(300, 200);
    ASSERT_TRUE(writeJpeg(path("full.jpg"), image));
    ASSERT_TRUE(writeImage(path("full.png"), image));
    ASSERT_TRUE(writeImage(path("full.webp"), image));
    ASSERT_TRUE(writeImage(path("full.tif"), image));
    // Two frames, so that asking for index 1 below reaches a real second frame in the GIF, while
    // for the single-image files it is out of range.
    ASSERT_TRUE(writeFrames(path("full.gif"), {image, makeSolid(300, 200, kBlue)}));
    for (const char* format : {"jpg", "png", "webp", "tif", "gif"}) {
        const QString full = path(QString("full.") + format);
        const qint64 size = QFileInfo(full).size();
        // The cuts fall inside the first few bytes, near the header, in the middle of the data and
        // one byte before the end, to reach different stages of the decoders.
        for (const qint64 keep : {qint64(10), qint64(200), size / 2, size - 1}) {
            SCOPED_TRACE(std::string(format) + " keeping " + std::to_string(keep));
            const QString cut = path(QString("cut.") + format);
            ASSERT_TRUE(writeTruncatedCopy(full, cut, keep));
            const auto source = KestImageSource::open(cut);
            // Refusing a cut file at opening is a valid outcome; the checks below apply when the
            // header could still be read.
            if (!source) continue;
            // The header survived: whatever is decoded is whole-sized or nothing.
            for (const QImage& decoded :
                 {source->createImage(), source->createOrientedImage(), source->createImage(1)}) {
                if (!decoded.isNull()) {
                    EXPECT_EQ(decoded.format(), QImage::Format_RGBA8888_Premultiplied);
                }
            }
            const QImage thumbnail = source->createThumbnail(64);
            if (!thumbnail.isNull()) {
                // A thumbnail from damaged data may be missing, but when there is one it still has
                // to respect the bound.
                EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 64);
            }
        }
    }
}

TEST_F(KestImageSourceTest, TruncatedJpegKeepsItsPartialImage) {
    ASSERT_TRUE(writeJpeg(path("full.jpg"), makeGradient(300, 200)));
    ASSERT_TRUE(writeTruncatedCopy(path("full.jpg"), path("cut.jpg"), QFileInfo(path("full.jpg")).size() / 2));
    const auto source = KestImageSource::open(path("cut.jpg"));
    ASSERT_TRUE(source);
    const QImage decoded = source->createImage();
    // The size stays that of the header although half the data is gone, so a damaged photo can
    // still be shown in its full frame.
    ASSERT_EQ(decoded.size(), QSize(300, 200));
    // The top rows were in the file.
    EXPECT_TRUE(colorsClose(pixelAt(decoded, 150, 2), QColor(128, 2, 128), 12));
}

TEST_F(KestImageSourceTest, RefusesToDecodeACanvasOfGigapixelsClaimedByATinyFile) {
    // 33 bytes: a one-pixel frame placed at (19999, 19999) makes a 20000 × 20000 canvas, which
    // the GIF decoder would allocate whole (1.6 GB), thumbnail or not.
    const QByteArray gif(
        "GIF89a\x10\x00\x0c\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
        "\x2c\x1f\x4e\x1f\x4e\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
        33);
    ASSERT_TRUE(writeBytes(path("bomb.gif"), gif));
    const auto source = KestImageSource::open(path("bomb.gif"));
    // Opening succeeds because it needs the header alone, and the claimed size can be reported.
    // The refusal comes at decoding, in all three calls, before 400 million pixels are allocated.
    ASSERT_TRUE(source);
    EXPECT_EQ(source->properties().pixelWidth, 20000);
    EXPECT_EQ(source->properties().pixelHeight, 20000);
    EXPECT_TRUE(source->createImage().isNull());
    EXPECT_TRUE(source->createOrientedImage().isNull());
    EXPECT_TRUE(source->createThumbnail(220).isNull());
}

// Exif orientation: stored quadrants red | green over blue | white, and where each lands upright.
TEST_F(KestImageSourceTest, AppliesAllEightOrientations) {
    // The values are the indices of quadrantColours, so a corner can be used directly to look up
    // its sampled colour.
    enum Corner { TL, TR, BL, BR };
    // For each orientation, the upright corner of the stored top-left, top-right, bottom-left.
    const std::array<std::array<Corner, 3>, 9> landing{{
        {TL, TR, BL},  // unused
        {TL, TR, BL},  // 1
        {TR, TL, BR},  // 2 mirrored left-right
        {BR, BL, TR},  // 3 rotated 180°
        {BL, BR, TL},  // 4 mirrored top-bottom
        {TL, BL, TR},  // 5 transposed
        {TR, BR, TL},  // 6 rotated 90° clockwise
        {BR, TR, BL},  // 7 transversed
        {BL, TL, BR},  // 8 rotated 90° anticlockwise
    }};
    const QImage stored = quadrants(64, 48);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const QString file = path(QString("o%1.jpg").arg(orientation));
        ASSERT_TRUE(writeJpeg(file, stored, 95, orientation));
        const auto source = KestImageSource::open(file);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->properties().orientation.value_or(0), orientation);
        EXPECT_EQ(source->properties().pixelWidth, 64);
        // createImage and the pixel properties describe the picture as stored: whatever the
        // orientation, the size stays 64 × 48 and red stays top-left. Callers that want it upright
        // use the other two methods.
        EXPECT_EQ(source->createImage().size(), QSize(64, 48));
        EXPECT_TRUE(colorsClose(quadrantColours(source->createImage())[TL], kRed, 40));

        // Orientations 5 to 8 exchange rows and columns, so width and height swap; 1 to 4 keep
        // them.
        const bool swapped = orientation >= 5;
        const QSize upright = swapped ? QSize(48, 64) : QSize(64, 48);
        const QImage oriented = source->createOrientedImage();
        const QImage thumbnail = source->createThumbnail(32);
        ASSERT_EQ(oriented.size(), upright);
        ASSERT_EQ(thumbnail.size(), swapped ? QSize(24, 32) : QSize(32, 24));
        // The thumbnail must land its corners exactly as the full upright image does. Checking
        // sizes alone would miss a mirror image or a half turn.
        for (const QImage& image : {oriented, thumbnail}) {
            const auto colours = quadrantColours(image);
            const auto& land = landing[size_t(orientation)];
            EXPECT_TRUE(colorsClose(colours[land[0]], kRed, 40)) << colours[land[0]].name().toStdString();
            EXPECT_TRUE(colorsClose(colours[land[1]], kGreen, 40)) << colours[land[1]].name().toStdString();
            EXPECT_TRUE(colorsClose(colours[land[2]], kBlue, 40)) << colours[land[2]].name().toStdString();
        }
    }
}

// These formats carry the orientation in their own metadata rather than a JPEG's Exif segment.
// With value 6 the stored top-left red has to appear top-right, index 1.
TEST_F(KestImageSourceTest, OrientationOfTiffAndWebp) {
    for (const char* name : {"o6.tif", "o6.webp"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeImage(path(name), quadrants(64, 48), 6));
        const auto source = KestImageSource::open(path(name));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->properties().orientation.value_or(0), 6);
        const QImage oriented = source->createOrientedImage();
        ASSERT_EQ(oriented.size(), QSize(48, 64));
        EXPECT_TRUE(colorsClose(quadrantColours(oriented)[1], kRed, 40));
    }
}

TEST_F(KestImageSourceTest, ThumbnailsAreBoundedAndNeverEnlarged) {
    ASSERT_TRUE(writeJpeg(path("wide.jpg"), makeGradient(600, 400)));
    ASSERT_TRUE(writeJpeg(path("tall.jpg"), makeGradient(400, 600)));
    ASSERT_TRUE(writeImage(path("small.png"), makeGradient(100, 50)));
    const auto wide = KestImageSource::open(path("wide.jpg"));
    const auto tall = KestImageSource::open(path("tall.jpg"));
    const auto small = KestImageSource::open(path("small.png"));
    ASSERT_TRUE(wide && tall && small);
    // The longer side takes the bound and the other is rounded: 400 × 220 / 600 = 146.7, giving
    // 147.
    EXPECT_EQ(wide->createThumbnail(220).size(), QSize(220, 147));
    EXPECT_EQ(tall->createThumbnail(220).size(), QSize(147, 220));
    // One pixel below the original size still has to be scaled, while 600 and above return the
    // picture at its own size.
    EXPECT_EQ(wide->createThumbnail(599).size().width(), 599);
    EXPECT_EQ(wide->createThumbnail(600).size(), QSize(600, 400));
    EXPECT_EQ(wide->createThumbnail(5000).size(), QSize(600, 400));
    EXPECT_EQ(small->createThumbnail(220).size(), QSize(100, 50));
    // The shorter side would be 0.67 of a pixel; it must come out as 1, since an image with a zero
    // side is null.
    EXPECT_EQ(wide->createThumbnail(1).size(), QSize(1, 1));
    // A bound of zero or less asks for no picture and gives a null image, not the full size.
    EXPECT_TRUE(wide->createThumbnail(0).isNull());
    EXPECT_TRUE(wide->createThumbnail(-4).isNull());
}

TEST_F(KestImageSourceTest, ReadsHeaderProperties) {
    ASSERT_TRUE(writeJpegWithExif(path("exif.jpg"), makeGradient(40, 30), "Kest One", true));
    ASSERT_TRUE(writeJpegWithExif(path("nogps.jpg"), makeGradient(40, 30), "Kest Two", false));
    ASSERT_TRUE(writeWithResolution(path("dpi.png"), makeGradient(40, 30), 300));
    ASSERT_TRUE(writeImage(path("plain.png"), makeGradient(40, 30)));
    ASSERT_TRUE(writeImage(path("alpha.png"), makeSolid(40, 30, QColor(255, 0, 0, 128))));
    ASSERT_TRUE(writeGrayPng(path("gray16.png"), 40, 30, true));
    ASSERT_TRUE(writeCmyk(path("cmyk.jpg"), 40, 30, 0, 255, 255, 0));

    const auto exif = KestImageSource::open(path("exif.jpg"));
    ASSERT_TRUE(exif);
    EXPECT_EQ(exif->properties().cameraModel.value_or(""), "Kest One");
    EXPECT_TRUE(exif->properties().hasGPS);
    // Compared with an optional holding false, so an unknown alpha would fail: the header has to
    // state that there is none.
    EXPECT_EQ(exif->properties().hasAlpha, std::optional<bool>(false));
    const auto noGps = KestImageSource::open(path("nogps.jpg"));
    ASSERT_TRUE(noGps);
    EXPECT_FALSE(noGps->properties().hasGPS);
    EXPECT_EQ(noGps->properties().cameraModel.value_or(""), "Kest Two");

    const auto dpi = KestImageSource::open(path("dpi.png"));
    ASSERT_TRUE(dpi);
    ASSERT_TRUE(dpi->properties().dpiWidth.has_value());
    // PNG stores whole pixels per metre, so 300 dpi does not come back exactly; 0.5 covers the
    // rounding.
    EXPECT_NEAR(*dpi->properties().dpiWidth, 300.0, 0.5);
    const auto plain = KestImageSource::open(path("plain.png"));
    ASSERT_TRUE(plain);
    // Absent metadata stays empty instead of being replaced by a default, so callers can tell "not
    // stated" from a real value.
    EXPECT_FALSE(plain->properties().dpiWidth.has_value());
    EXPECT_FALSE(plain->properties().orientation.has_value());
    EXPECT_FALSE(plain->properties().cameraModel.has_value());
    EXPECT_FALSE(plain->properties().profileName.has_value());

    const auto alpha = KestImageSource::open(path("alpha.png"));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->properties().hasAlpha, std::optional<bool>(true));
    const QImage translucent = alpha->createImage();
    // Premultiplied: half-transparent red is stored as (128, 0, 0, 128).
    EXPECT_NEAR(pixelAt(translucent, 5, 5).red(), 255, 2);
    // Bytes 20 and 23 are red and alpha of the pixel at x = 5, four bytes a pixel. The stored red
    // is 128, while pixelAt above reports the straight colour, 255.
    EXPECT_NEAR(translucent.constScanLine(5)[20], 128, 1);
    EXPECT_NEAR(translucent.constScanLine(5)[23], 128, 1);

    const auto gray = KestImageSource::open(path("gray16.png"));
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->properties().colorModel.value_or(""), "Gray");
    EXPECT_EQ(gray->properties().bitsPerComponent, 16);
    const QImage ramp = gray->createImage();
    ASSERT_EQ(ramp.size(), QSize(40, 30));
    // The ramp runs from black at the left to white at the right; its ends show that the 16-bit
    // range was scaled to 8 bits and not cut off.
    EXPECT_TRUE(colorsClose(pixelAt(ramp, 39, 0), kWhite, 1));
    EXPECT_TRUE(colorsClose(pixelAt(ramp, 0, 0), QColor(0, 0, 0), 1));

    const auto cmyk = KestImageSource::open(path("cmyk.jpg"));
    ASSERT_TRUE(cmyk);
    EXPECT_EQ(cmyk->properties().colorModel.value_or(""), "CMYK");
    // Magenta and yellow ink make red, through libvips' CMYK profile.
    for (const QImage& image : {cmyk->createImage(), cmyk->createThumbnail(20)}) {
        // The limits ask only for a clear red, because the exact shade depends on the profile.
        // Full decode and thumbnail are both checked, as either could skip the conversion.
        const QColor red = pixelAt(image, 5, 5);
        EXPECT_GT(red.red(), 180) << red.name().toStdString();
        EXPECT_LT(red.green(), 90) << red.name().toStdString();
        EXPECT_LT(red.blue(), 90) << red.name().toStdString();
    }
}

TEST_F(KestImageSourceTest, EmbeddedProfilesAreConvertedToSRGB) {
    // Linear-light 128 is sRGB-encoded 188: a decoder that ignored the profile would give 128.
    const QByteArray profile = makeLinearSRGBProfile();
    // Without a profile the files would be plain sRGB and the test would prove nothing.
    ASSERT_FALSE(profile.isEmpty());
    for (const char* name : {"linear.png", "linear.jpg", "linear.tif"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeWithProfile(path(name), makeSolid(40, 30, QColor(128, 128, 128)), profile));
        const auto source = KestImageSource::open(path(name));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->properties().profileName.value_or(""), "Kest linear sRGB");
        // 128 / 255 is 0.502 of linear light, which the sRGB curve encodes as about 0.737, or 188.
        // Converting twice would overshoot it just as ignoring the profile would fall short.
        for (const QImage& image : {source->createImage(), source->createThumbnail(20)}) {
            EXPECT_TRUE(colorsClose(pixelAt(image, 5, 5), QColor(188, 188, 188), 3))
                << pixelAt(image, 5, 5).name().toStdString();
        }
    }
}

TEST_F(KestImageSourceTest, DecodesEachFrameOfAnimationsAndPages) {
    const QList<QImage> frames{makeSolid(30, 20, kRed), makeSolid(30, 20, kGreen), makeSolid(30, 20, kBlue)};
    for (const char* name : {"anim.gif", "anim.webp", "pages.tif"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeFrames(path(name), frames));
        const auto source = KestImageSource::open(path(name));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->imageCount(), 3);
        // The height is that of one frame. libvips can load several pages as one tall strip, which
        // would give 60 here.
        EXPECT_EQ(source->properties().pixelHeight, 20);
        const QColor expected[] = {kRed, kGreen, kBlue};
        for (int index = 0; index < 3; ++index) {
            // Each index must give its own colour: returning the first frame each time would fail
            // at index 1.
            const QImage frame = source->createImage(index);
            ASSERT_EQ(frame.size(), QSize(30, 20));
            EXPECT_TRUE(colorsClose(pixelAt(frame, 15, 10), expected[index], 10));
        }
        // Valid indices run from 0 to imageCount() - 1; outside them the result is a null image,
        // not the nearest frame.
        EXPECT_TRUE(source->createImage(3).isNull());
        EXPECT_TRUE(source->createImage(-1).isNull());
        EXPECT_EQ(source->createThumbnail(15).size(), QSize(15, 10));
    }
}

TEST_F(KestImageSourceTest, CameraRawUsesLibrawAndThePreviewOnlyWhenLargeEnough) {
    // The preview is yellow and the raw data quadrants, so each decode shows where it came from.
    // libvips would read the TIFF container's first page: the preview.
    const QImage raw = quadrants(96, 64);
    // The preview is half the size of the raw picture, 48 × 32 against 96 × 64, so a thumbnail
    // bound can be chosen on either side of it.
    ASSERT_TRUE(writeDng(path("shot.dng"), raw, makeSolid(48, 32, QColor(255, 255, 0)), 1));
    const auto source = KestImageSource::open(path("shot.dng"));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->properties().pixelWidth, 96);
    EXPECT_EQ(source->properties().pixelHeight, 64);
    EXPECT_EQ(source->properties().cameraModel.value_or(""), "Kestrolyn TestCam");
    EXPECT_EQ(source->properties().orientation.value_or(0), 1);

    const QImage whole = source->createImage();
    ASSERT_EQ(whole.size(), QSize(96, 64));
    const auto colours = quadrantColours(whole);
    // Developing raw data changes the exact colours, so the checks ask that the right channel
    // leads by more than 60 instead of matching a value.
    EXPECT_GT(colours[0].red(), colours[0].green() + 60) << colours[0].name().toStdString();
    EXPECT_GT(colours[1].green(), colours[1].red() + 60) << colours[1].name().toStdString();
    EXPECT_GT(colours[2].blue(), colours[2].red() + 60) << colours[2].name().toStdString();

    // A bound of 32 fits within the preview's 48 pixels, so the embedded yellow picture serves and
    // the raw data need not be developed. The height is 64 × 32 / 96 = 21.3, rounded to 21.
    const QImage fromPreview = source->createThumbnail(32);
    ASSERT_EQ(fromPreview.size(), QSize(32, 21));
    EXPECT_TRUE(colorsClose(pixelAt(fromPreview, 16, 10), QColor(255, 255, 0), 30));

    // A bound of 64 exceeds the preview's 48 pixels, which would have to be enlarged, so the raw
    // data is developed. The height is 42.7, rounded to 43.
    const QImage developed = source->createThumbnail(64);
    ASSERT_EQ(developed.size(), QSize(64, 43));
    const QColor topRight = quadrantColours(developed)[1];
    // Yellow has as much red as green, so this also fails if the preview was used.
    EXPECT_GT(topRight.green(), topRight.red() + 60) << topRight.name().toStdString();
}

TEST_F(KestImageSourceTest, CameraRawOrientation) {
    // There is no preview in this file, so the thumbnail too has to come from the raw data.
    ASSERT_TRUE(writeDng(path("turned.dng"), quadrants(96, 64), std::nullopt, 6));
    const auto source = KestImageSource::open(path("turned.dng"));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->properties().orientation.value_or(0), 6);
    // As with the other formats, createImage leaves the raw picture unturned. The upright one must
    // be turned once: none or two quarter turns would give 96 × 64 again.
    EXPECT_EQ(source->createImage().size(), QSize(96, 64));
    const QImage oriented = source->createOrientedImage();
    ASSERT_EQ(oriented.size(), QSize(64, 96));
    const QColor topRight = quadrantColours(oriented)[1];
    EXPECT_GT(topRight.red(), topRight.green() + 60) << topRight.name().toStdString();
    EXPECT_EQ(source->createThumbnail(48).size(), QSize(32, 48));
}

TEST_F(KestImageSourceTest, SourcesWorkFromManyThreadsAtOnce) {
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(writeJpeg(path(QString("t%1.jpg").arg(i)), makeGradient(320, 240)));
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    // Eight threads share four files, so each file is opened by two of them and the decoders run
    // side by side.
    for (int t = 0; t < 8; ++t) {
        // `t` is captured by value because the loop changes it while the threads run. The rest is
        // by reference, which holds because the threads are joined before this test returns.
        threads.emplace_back([&, t] {
            const auto source = KestImageSource::open(path(QString("t%1.jpg").arg(t % 4)));
            if (source && source->createThumbnail(64).size() == QSize(64, 48) &&
                source->createImage().size() == QSize(320, 240))
                ++good;
        });
    }
    // Joining comes before the count is read, so every thread has finished adding to it. A
    // std::thread destroyed while still joinable would end the whole test program.
    for (std::thread& thread : threads)
        thread.join();
    // The threads only count successes and the expectation is made here, so a single failed open,
    // thumbnail or decode shows as a number below 8.
    EXPECT_EQ(good.load(), 8);
}
