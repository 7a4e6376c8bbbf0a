// A JPEG or PNG written straight into its file as the saver goes is the file the in-memory encode
// makes, byte for byte: the blocks, the resolution and the saver's own segments go onto the file's
// head exactly as they would onto the whole file.
#include "LensmereCore/Services/Formats/ImageFileEncoder.h"

#include "KestImageCore/Decode/KestPipelineSource.h"
#include "KestKit/Utilities/KestAtomicFile.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

TEST(ImageFileEncoderTest, AFileWrittenAsTheSaverGoesIsTheInMemoryEncodeByteForByte) {
    QTemporaryDir dir;
    const QString source = dir.filePath("source.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(source, TestImages::makeGradient(320, 200), 92));
    EmbeddedMetadata carried;
    carried.exif["Exif.Image.Make"] = "Kestcam";
    carried.exif["Exif.Image.Orientation"] = uint16_t(1);
    carried.exif["Exif.Photo.PixelXDimension"] = uint32_t(6000);
    carried.iptc["Iptc.Application2.Headline"] = "Harbour";
    carried.xmp["Xmp.xmp.Rating"] = "4";

    struct Case {
        ImageExportFormat format;
        bool metadata;
        std::optional<qint64> dpi;
    };
    for (const Case& c : {Case{ImageExportFormat::jpeg, false, std::nullopt}, Case{ImageExportFormat::jpeg, true, 300},
                          Case{ImageExportFormat::jpeg, true, std::nullopt}, Case{ImageExportFormat::png, false, 300},
                          Case{ImageExportFormat::png, true, std::nullopt}}) {
        SCOPED_TRACE(testing::Message() << int(c.format) << " metadata " << c.metadata << " dpi " << c.dpi.value_or(0));
        const ImageEncodeRequest request{c.format, 0.88, c.dpi, c.metadata ? carried : EmbeddedMetadata{}};
        const std::optional<vips::VImage> inMemory = KestPipelineSource::open(source);
        ASSERT_TRUE(inMemory);
        const std::optional<QByteArray> expected =
            ImageFileEncoder::encodePipeline(*inMemory, QSize(320, 200), request);
        ASSERT_TRUE(expected);

        const QString path = dir.filePath("streamed");
        KestAtomicFile file(path);
        file.open();
        const std::optional<vips::VImage> streamed = KestPipelineSource::open(source);
        ASSERT_TRUE(streamed);
        QString failure;
        ASSERT_EQ(ImageFileEncoder::writePipeline(*streamed, QSize(320, 200), request, file, failure),
                  KestTiffFile::Result::written)
            << failure.toStdString();
        file.commit();
        EXPECT_EQ(TestImages::readBytes(path), *expected);
    }
}
