#include "KestImageCore/Encode/KestImageEncoder.h"

#include "KestImageCore/Decode/KestImageLoader.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

using KestImageEncoder::Format;

namespace {

// An Exif block (its TIFF structure) holding one tag: the camera model "Kestcam".
QByteArray exifWithModel() {
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                               // one entry
    tiff += QByteArray("\x10\x01\x02\0\x08\0\0\0\x1a\0\0\0", 12);  // Model, ASCII, 8, at 26
    tiff += QByteArray(4, '\0');                                   // no next IFD
    tiff += QByteArray("Kestcam\0", 8);
    return tiff;
}

const char* nameOf(Format format) {
    static const char* names[] = {"jpeg", "png", "heic", "avif", "webp", "jxl", "tiff", "gif", "pdf"};
    return names[int(format)];
}

struct Decoded {
    KestDecodeResult result;
    QByteArray bytes;
};

Decoded encodeAndDecode(const QTemporaryDir& dir, const QImage& image, const KestImageEncoder::Request& request) {
    const std::optional<QByteArray> bytes = KestImageEncoder::encode(image, request);
    if (!bytes) return {};
    const QString path = dir.filePath(QString("out.") + nameOf(request.format));
    TestImages::writeBytes(path, *bytes);
    return {KestImageLoader::load(path), *bytes};
}

const Format kRasterFormats[] = {Format::jpeg, Format::png, Format::heic, Format::avif,
                                 Format::webp, Format::jxl, Format::tiff, Format::gif};

}  // namespace

TEST(KestImageEncoderTest, EveryFormatDecodesBackWithAResolutionOnlyWhenAsked) {
    QTemporaryDir dir;
    const QImage image = TestImages::makeGradient(24, 16);
    for (Format format : kRasterFormats) {
        SCOPED_TRACE(nameOf(format));
        if (!KestImageEncoder::canEncode(format)) {
            // Only the HEVC and AV1 encoders are optional parts of a libheif build.
            EXPECT_TRUE(format == Format::heic || format == Format::avif);
            continue;
        }
        const Decoded plain = encodeAndDecode(dir, image, {.format = format});
        ASSERT_TRUE(plain.result.ok()) << kestDecodeFailureText(plain.result.failure).toStdString();
        EXPECT_EQ(plain.result.image.size(), QSize(24, 16));
        // TIFF must state a resolution; no other file claims one that was never asked.
        EXPECT_EQ(plain.result.properties.dpiWidth,
                  format == Format::tiff ? std::optional<double>(72.0) : std::nullopt);

        if (format == Format::jpeg || format == Format::png || format == Format::tiff) {
            const Decoded stated = encodeAndDecode(dir, image, {.format = format, .dpi = 300.0});
            EXPECT_EQ(stated.result.properties.dpiWidth, 300.0);
        }
    }
    const std::optional<QByteArray> pdf = KestImageEncoder::encode(image, {.format = Format::pdf});
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->startsWith("%PDF"));
    EXPECT_FALSE(KestImageEncoder::encode(QImage(), {.format = Format::png}));
}

TEST(KestImageEncoderTest, ProfileAndMetadataBlocksGoWhereTheEncoderBuildsTheContainer) {
    QTemporaryDir dir;
    const QImage image = TestImages::makeGradient(80, 64);
    const QByteArray icc = TestImages::makeLinearSRGBProfile();
    for (Format format : kRasterFormats) {
        SCOPED_TRACE(nameOf(format));
        if (format == Format::gif || !KestImageEncoder::canEncode(format)) continue;
        const Decoded decoded = encodeAndDecode(dir, image, {.format = format, .exif = exifWithModel(), .icc = icc});
        ASSERT_TRUE(decoded.result.ok());
        EXPECT_TRUE(decoded.result.properties.profileName.has_value());
        const bool blocks = KestImageEncoder::writesMetadataBlocks(format);
        EXPECT_EQ(blocks, format == Format::heic || format == Format::avif || format == Format::jxl);
        // The block is stored as it was given (libvips reads it back from HEIF files only).
        EXPECT_EQ(decoded.bytes.contains("Kestcam"), blocks);
        if (format == Format::heic || format == Format::avif) {
            EXPECT_EQ(decoded.result.properties.cameraModel, QStringLiteral("Kestcam"));
        }
        // A JPEG keeps its profile without an Exif block of the saver's own.
        if (format == Format::jpeg) {
            EXPECT_FALSE(decoded.bytes.contains(QByteArray("Exif\0\0", 6)));
        }
    }
}
