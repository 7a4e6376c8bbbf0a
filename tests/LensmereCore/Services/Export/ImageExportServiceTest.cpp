/*
 * Exercises image export from the quality search up to the file on disk, with small generated
 * images as input. The search tests feed the bisection a fake encoder or count the passes of real
 * encodes; the format tests write a file, then read it back through separate decoding and metadata
 * code, so that a wrong tag, profile or size shows up as a reader would meet it. The last test
 * makes exports fail on purpose and compares the destination with what it held before. Files go
 * into a temporary folder of each test, and the helpers at the top supply the options, a noisy
 * picture and the metadata to carry over.
 */
#include "LensmereCore/Services/Export/ImageExportService.h"
#include "LensmereCore/Services/Formats/ImageFileEncoder.h"
#include "support/FileSizeLimit.h"

#include "KestImageCore/Decode/KestImageSource.h"
#include "LensmereCore/Services/Formats/ExportColorProfileICC.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "support/TestImages.h"
#include "support/TestMetadata.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QColorSpace>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

namespace {

// Each test starts from these values and then changes just the fields it is about, such as the
// budget, the resolution or the profile. With preserve as the profile, colours are left
// unconverted unless a test picks another one.
ImageExportOptions options(ImageExportFormat format, double quality = 0.88) {
    return ImageExportOptions(format, quality, false, 1920, 1080, true, false, ExportColorProfile::preserve);
}

// A gradient under noise, so that quality changes the size of a lossy file a lot.
QImage noisyImage(int width, int height, int noiseShift = 24) {
    // Alpha is set to 255 throughout, so the premultiplied values equal the plain ones and formats
    // without alpha lose nothing.
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    // The fixed seed makes two calls with the same arguments return identical pixels, so sizes and
    // pass counts repeat from run to run.
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        uchar* p = image.scanLine(y);
        // x counts bytes, four to a pixel, so x / 8 below rises by one every two pixels.
        for (int x = 0; x < width * 4; x += 4) {
            // Unsigned arithmetic wraps modulo 2^32, which is what the generator relies on; a
            // signed state would overflow with undefined behaviour.
            state = state * 1664525u + 1013904223u;
            // The shift sets the strength of the noise: 24 keeps the top 8 bits, giving 0 to 255,
            // and 28 keeps 4 bits, giving 0 to 15. It must be at least 1 for the value to fit an
            // int.
            const int noise = int(state >> noiseShift);
            // The sums can pass 255, for instance 128 + 200 = 328 in the blue channel, and without
            // the clamp the cast to uchar would wrap that to 72, a dark spot.
            p[x] = uchar(std::clamp(x / 8 + noise, 0, 255));
            p[x + 1] = uchar(std::clamp(y + noise, 0, 255));
            p[x + 2] = uchar(std::clamp(128 + noise, 0, 255));
            p[x + 3] = 255;
        }
    }
    return image;
}

// Raw properties of a camera-like JPEG: make, model, GPS, a thumbnail, turned pixels.
std::optional<ImageRawProperties> cameraProperties(const QString& folder) {
    const QString path = QDir(folder).filePath("camera.jpg");
    // EXPECT is used because the ASSERT macros need a function that returns void. Callers
    // therefore check has_value() on the result before they go on.
    EXPECT_TRUE(TestImages::writeJpeg(path, TestImages::makeGradient(64, 48), 90, 6));
    // The tags mix what an export has to carry (make, date, GPS, headline, rating) with what it
    // has to drop or rewrite (maker note, thumbnail, CreatorTool and the pixel size of 64 × 48).
    EXPECT_TRUE(TestMetadata::tag(path, {{"Exif.Image.Make", "Kestcam"},
                                         {"Exif.Image.Model", "K-24"},
                                         {"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"},
                                         {"Exif.Photo.PixelXDimension", "64"},
                                         {"Exif.Photo.PixelYDimension", "48"},
                                         {"Exif.Photo.MakerNote", "1 2 3 4"},
                                         {"Exif.GPSInfo.GPSLatitude", "41/1 0/1 0/1"},
                                         {"Exif.GPSInfo.GPSLongitude", "29/1 0/1 0/1"},
                                         {"Exif.Thumbnail.Compression", "6"},
                                         {"Exif.Thumbnail.JPEGInterchangeFormat", "0"},
                                         {"Iptc.Application2.Headline", "Harbour"},
                                         {"Xmp.xmp.Rating", "4"},
                                         {"Xmp.xmp.CreatorTool", "not an IPTC field"}}));
    return ImageMetadataService().readRawProperties(path);
}

}  // namespace

// MARK: - The budget search

TEST(ImageExportServiceBudget, BisectionPassesAndResults) {
    // One search: the starting quality and the byte budget, then the qualities expected in order,
    // the size of the chosen result and whether it fits.
    struct Row {
        double quality;
        qint64 budget;
        std::vector<double> passes;  // the qualities asked for, in order
        qint64 resultSize;
        bool met;
    };
    // A pass at quality q is q × 1000 bytes.
    const std::vector<Row> rows{
        {0.5, 600, {0.5}, 500, true},  // the first pass fits
        {0.9, 10, {0.9, 0.49, 0.285, 0.1825, 0.13125, 0.105625, 0.0928125, 0.08640625}, 86, false},
        {1.5, 800, {1.5, 0.79, 1.145, 0.9675, 0.87875, 0.834375, 0.8121875, 0.80109375}, 790, true},
        {0.05, 70, {0.05, 0.1, 0.09, 0.085, 0.0825, 0.08125, 0.080625, 0.0803125}, 80, false},  // high = 0.12
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.quality);
        std::vector<double> asked;
        // The third row shows the bisection between 0.08 and the starting quality. 1.5 gives 1000
        // bytes, over 800, so the next try is (0.08 + 1.5) / 2 = 0.79. Its 790 bytes fit, so the
        // lower end moves up to 0.79 and the next try is (0.79 + 1.5) / 2 = 1.145. The last try
        // gives 801 bytes, so the 790 from the second pass is the result, not the latest encode.
        const ImageExportEncoding result =
            ImageExportService::searchQualityForBudget(row.quality, row.budget, [&](double quality) {
                // The quality is recorded before it is limited: the search itself may ask for 1.5
                // or 1.145, and the limit belongs to the encoder.
                asked.push_back(quality);
                // The file as the encoder writes it: the quality limited to 0.08 … 1.
                return QByteArray(int(std::lround(std::clamp(quality, 0.08, 1.0) * 1000)), 'x');
            });
        // ASSERT, because the loop below indexes row.passes by the length of asked and would run
        // past its end if the search made extra passes.
        ASSERT_EQ(asked.size(), row.passes.size());
        for (size_t i = 0; i < asked.size(); ++i)
            EXPECT_NEAR(asked[i], row.passes[i], 1e-9) << i;
        EXPECT_EQ(result.passCount, int(row.passes.size()));
        // When nothing fits, the smallest encode is still returned: in the second row 0.08640625 ×
        // 1000 rounds to 86 bytes against a budget of 10, and budgetMet() is false.
        EXPECT_EQ(result.bytes.size(), row.resultSize);
        EXPECT_EQ(result.budgetMet(), row.met);
    }
}

TEST(ImageExportServiceBudget, WhenTheBudgetApplies) {
    // Weak noise of 0 to 15 keeps the picture over 8 KB at quality 1 yet lets a lower quality fit.
    // Both are needed for the searched rows to take more than one pass and still meet the budget.
    const QImage image = noisyImage(256, 192, 28);
    const ImageExportService service;
    // A format and a budget in kilobytes, and whether they lead to a search. 7 and 8 for JPEG sit
    // on either side of the smallest budget that is honoured.
    struct Row {
        ImageExportFormat format;
        std::optional<qint64> kilobytes;
        bool searched;
    };
    for (const Row& row : std::vector<Row>{{ImageExportFormat::png, 1, false},
                                           {ImageExportFormat::jpeg, 7, false},
                                           {ImageExportFormat::jpeg, 8, true},
                                           {ImageExportFormat::webp, 8, true},
                                           {ImageExportFormat::tiff, 8, false},
                                           {ImageExportFormat::pdf, 8, false},
                                           {ImageExportFormat::jpeg, std::nullopt, false}}) {
        SCOPED_TRACE(rawValue(row.format).toStdString() + " " + std::to_string(row.kilobytes.value_or(-1)));
        ImageExportOptions request = options(row.format, 1.0);
        request.targetMaxFileSizeKB = row.kilobytes;
        const ImageExportEncoding encoding = service.encode(image, request);
        // A single pass could also mean that the first encode fitted, so budgetBytes is checked
        // too: it is empty when the budget was ignored.
        EXPECT_EQ(encoding.passCount > 1, row.searched);
        EXPECT_EQ(encoding.budgetBytes.has_value(), row.searched);
        if (row.searched) {
            EXPECT_TRUE(encoding.budgetMet());
            // A kilobyte is 1024 bytes here, so 8 allows 8192.
            EXPECT_LE(encoding.bytes.size(), *row.kilobytes * 1024);
        }
    }
    // A budget nothing meets: eight passes, the smallest written, and the result says so.
    ImageExportOptions impossible = options(ImageExportFormat::jpeg, 0.9);
    // 8 is the smallest budget that still starts a search; a lower one would be ignored and take a
    // single pass, as the 7 above does.
    impossible.targetMaxFileSizeKB = 8;
    const ImageExportEncoding unmet = service.encode(noisyImage(800, 600), impossible);
    EXPECT_EQ(unmet.passCount, 8);
    EXPECT_FALSE(unmet.budgetMet());
    EXPECT_GT(unmet.bytes.size(), 8 * 1024);
    // Absurd budgets do not overflow.
    impossible.targetMaxFileSizeKB = std::numeric_limits<qint64>::max();
    EXPECT_EQ(service.encode(image, impossible).passCount, 1);
}

TEST(ImageExportServiceBudget, QualityIsLimitedWhereItIsWritten) {
    const QImage image = noisyImage(32, 32);
    // NaN needs its own row because it fails every comparison: a plain std::clamp would hand it
    // back unchanged, while the encode has to fall to the lower limit of 0.08.
    for (const auto& [asked, written] :
         std::vector<std::pair<double, double>>{{1.5, 1.0}, {0.05, 0.08}, {0.5, 0.5}, {std::nan(""), 0.08}}) {
        SCOPED_TRACE(asked);
        // The result reports the quality used for the file, not the one asked for.
        EXPECT_EQ(ImageExportService().encode(image, options(ImageExportFormat::jpeg, asked)).quality, written);
    }
    // PNG is lossless, so a quality given for it is dropped and none is reported.
    EXPECT_FALSE(ImageExportService().encode(image, options(ImageExportFormat::png, 0.5)).quality.has_value());
    // Quality 1.5 is the same file as quality 1.
    EXPECT_EQ(ImageExportService().encode(image, options(ImageExportFormat::jpeg, 1.5)).bytes,
              ImageExportService().encode(image, options(ImageExportFormat::jpeg, 1.0)).bytes);
}

// MARK: - Formats, metadata, resolution

TEST(ImageExportServiceEncode, EveryFormatOfThisMachine) {
    // The list depends on the codecs installed, so a missing encoder fails the count below instead
    // of silently shortening the loop.
    const std::vector<ImageExportFormat> formats = ImageFileEncoder::availableFormats();
    EXPECT_EQ(formats.size(), 9u);  // scripts/setup installs an encoder for each
    QTemporaryDir dir;
    const std::optional<ImageRawProperties> source = cameraProperties(dir.path());
    ASSERT_TRUE(source.has_value());
    // At least 64 pixels on a side, so that exiv2 itself can read the HEIF files back.
    const QImage image = TestImages::makeQuadrants(96, 64, Qt::red, Qt::green, Qt::blue, Qt::white);
    for (ImageExportFormat format : formats) {
        SCOPED_TRACE(rawValue(format).toStdString());
        const QString path = dir.filePath("out." + fileExtension(format));
        // The image is 96 × 64 while the metadata comes from a 64 × 48 picture, so values copied
        // without adjustment can be told from those written for this image.
        const ImageExportResult result = ImageExportService().exportImage(image, options(format, 0.9), path, source);
        EXPECT_EQ(result.byteCount, QFileInfo(path).size());
        if (format == ImageExportFormat::pdf) {
            EXPECT_TRUE(TestImages::readBytes(path).startsWith("%PDF"));
            continue;
        }
        const QImage decoded = FolderBrowserService().loadOrientedImage(path, std::nullopt);
        // The sides differ on purpose: a quarter turn carried over from the source would make this
        // 64 × 96. ASSERT keeps the pixel reads below within the picture.
        ASSERT_EQ(decoded.size(), image.size());
        // The sampled points lie deep inside the first and last quadrants, away from the borders
        // at x = 48 and y = 32 where lossy formats blend colours. The tolerance of 48 leaves room
        // for compression at quality 0.9.
        EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(decoded, 6, 6), Qt::red, 48));
        EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(decoded, 90, 58), Qt::white, 48));

        const ExifMetadataReport report = ImageMetadataService().inspect(path);
        if (format == ImageExportFormat::gif) {
            // GIF output carries none of the source's metadata, so the checks below do not apply
            // to it.
            EXPECT_EQ(report.sensitiveTagCount, 0);
            continue;
        }
        EXPECT_EQ(report.cameraMake, QString("Kestcam"));
        EXPECT_EQ(report.captureDate, QString("2024:05:01 10:00:00"));
        EXPECT_TRUE(report.hasGPS());
        // The title comes from the IPTC headline and the rating from XMP, so together with the
        // Exif fields above all three kinds of metadata are shown to arrive.
        EXPECT_EQ(report.title, QString("Harbour"));
        EXPECT_EQ(report.rating, 4);
        // Upright: orientation 1, the written size, no thumbnail, no maker note, no other XMP.
        const QList<QString> keys = TestMetadata::keys(path);
        EXPECT_EQ(TestMetadata::read(path, "Exif.Image.Orientation"), QString("1"));
        EXPECT_EQ(TestMetadata::read(path, "Exif.Photo.PixelXDimension"), QString("96"));
        EXPECT_EQ(TestMetadata::read(path, "Exif.Photo.PixelYDimension"), QString("64"));
        EXPECT_FALSE(keys.contains("Exif.Photo.MakerNote"));
        // CreatorTool sits in the same XMP namespace as the rating that was kept, so this shows
        // that XMP is picked by field and not copied as a block.
        EXPECT_FALSE(keys.contains("Xmp.xmp.CreatorTool"));
        for (const QString& key : keys)
            EXPECT_FALSE(key.startsWith("Exif.Thumbnail.")) << key.toStdString();
    }
}

TEST(ImageExportServiceEncode, MetadataGroupsAndStripping) {
    QTemporaryDir dir;
    std::optional<ImageRawProperties> source = cameraProperties(dir.path());
    ASSERT_TRUE(source.has_value());
    const QImage image = TestImages::makeGradient(24, 16);

    ImageExportOptions stripped = options(ImageExportFormat::jpeg);
    stripped.stripMetadata = true;
    // A resolution is asked for along with stripping because it describes the output, not the
    // source: it has to survive when the carried metadata does not.
    stripped.targetDPI = 300;
    const QString strippedPath = dir.filePath("stripped.jpg");
    ImageExportService().exportImage(image, stripped, strippedPath, source);
    EXPECT_EQ(ImageMetadataService().inspect(strippedPath).sensitiveTagCount, 0);
    EXPECT_FALSE(TestMetadata::read(strippedPath, "Exif.Image.Make").has_value());
    ASSERT_TRUE(KestImageSource::open(strippedPath).has_value());
    EXPECT_EQ(KestImageSource::open(strippedPath)->properties().dpiWidth, 300.0);

    // Only Exif and GPS groups in the source: exactly those travel.
    ImageRawProperties exifAndGps;
    // The make is in neither of these groups and the headline is IPTC, so both must be absent from
    // the export. The capture date and the position come from these two groups and must be
    // present.
    for (const Exiv2::ExifData& group : {source->exifGroup(), source->gpsGroup()})
        for (const Exiv2::Exifdatum& datum : group)
            exifAndGps.exifData.add(datum);
    const QString partialPath = dir.filePath("partial.jpg");
    ImageExportService().exportImage(image, options(ImageExportFormat::jpeg), partialPath, exifAndGps);
    const ExifMetadataReport partial = ImageMetadataService().inspect(partialPath);
    EXPECT_FALSE(partial.cameraMake.has_value());
    EXPECT_FALSE(partial.title.has_value());
    EXPECT_TRUE(partial.hasGPS());
    EXPECT_EQ(partial.captureDate, QString("2024:05:01 10:00:00"));
}

TEST(ImageExportServiceEncode, AResolutionIsStatedOnlyWhenAskedWithinItsRange) {
    QTemporaryDir dir;
    const QImage image = TestImages::makeGradient(16, 16);
    for (ImageExportFormat format :
         {ImageExportFormat::jpeg, ImageExportFormat::png, ImageExportFormat::tiff, ImageExportFormat::webp}) {
        // TIFF must state one: 72 dpi when none was asked.
        const std::optional<double> unstated =
            format == ImageExportFormat::tiff ? std::optional<double>(72.0) : std::nullopt;
        // The pairs probe both ends of the range, which includes 36 and 2400. A value outside it
        // is not pulled to the nearest limit but treated as if none was asked: 35 leaves a JPEG
        // without a resolution and a TIFF at 72.
        for (const auto& [asked, recorded] : std::vector<std::pair<std::optional<qint64>, std::optional<double>>>{
                 {std::nullopt, unstated}, {35, unstated}, {36, 36.0}, {2400, 2400.0}, {2401, unstated}}) {
            SCOPED_TRACE(rawValue(format).toStdString() + " " + (asked ? std::to_string(*asked) : "none"));
            ImageExportOptions request = options(format);
            request.targetDPI = asked;
            const QString path = dir.filePath("dpi." + fileExtension(format));
            ImageExportService().exportImage(image, request, path);
            const std::optional<KestImageSource> source = KestImageSource::open(path);
            ASSERT_TRUE(source.has_value());
            // PNG counts pixels per metre: 36 dpi is stored as 1,417 of them.
            ASSERT_EQ(source->properties().dpiWidth.has_value(), recorded.has_value());
            if (recorded) {
                // The tolerance covers the rounding in PNG: 1417 pixels per metre × 0.0254 is
                // 35.992 dpi, about 0.008 below the 36 asked for.
                EXPECT_NEAR(*source->properties().dpiWidth, *recorded, 0.02);
            }
            EXPECT_EQ(FolderBrowserService().readDocumentInfo(path)->dpi.has_value(), recorded.has_value());
        }
    }
}

// MARK: - Colour, resize, PDF

TEST(ImageExportServiceColor, ProfilesAreBuiltAndDeclared) {
    // A target profile, the description its ICC data must carry, and the values that sRGB red
    // takes once converted to it.
    struct Row {
        ExportColorProfile profile;
        const char* description;
        QColor red;  // sRGB red in that space
    };
    QTemporaryDir dir;
    const QImage red = TestImages::makeSolid(8, 8, QColor(255, 0, 0));
    for (const Row& row : std::vector<Row>{{ExportColorProfile::sRGB, "sRGB IEC61966-2.1", QColor(255, 0, 0)},
                                           {ExportColorProfile::displayP3, "Display P3", QColor(234, 51, 35)},
                                           {ExportColorProfile::adobeRGB, "Adobe RGB (1998)", QColor(219, 0, 0)}}) {
        SCOPED_TRACE(row.description);
        const QByteArray icc = ExportColorProfileICC::iccProfile(row.profile);
        ASSERT_FALSE(icc.isEmpty());
        EXPECT_EQ(QColorSpace::fromIccProfile(icc).description(), row.description);

        // Image copies share one cache key until one is changed, so a different key proves that
        // new pixels were made.
        const QImage converted = ImageExportService().convertColorProfile(red, row.profile);
        EXPECT_NE(converted.cacheKey(), red.cacheKey());  // redrawn even when already sRGB
        EXPECT_EQ(converted.colorSpace().iccProfile(), icc);
        // The same red needs smaller numbers in a wider space: 255, 0, 0 becomes 234, 51, 35 in
        // Display P3.
        EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(converted, 3, 3), row.red, 3));

        // The file declares the space; decoding brings the colour back to sRGB red.
        ImageExportOptions request = options(ImageExportFormat::png);
        request.colorProfile = row.profile;
        const QString path = dir.filePath(QString("profile-%1.png").arg(int(row.profile)));
        ImageExportService().exportImage(red, request, path);
        EXPECT_EQ(TestMetadata::iccProfile(path), icc);
        ASSERT_TRUE(KestImageSource::open(path).has_value());
        EXPECT_EQ(KestImageSource::open(path)->properties().profileName, QString(row.description));
        const QImage decoded = FolderBrowserService().loadOrientedImage(path, std::nullopt);
        // This fails if the pixels are converted but the profile is not declared: 234, 51, 35 read
        // as sRGB is 51 away from pure red in green, far beyond the tolerance of 3.
        EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(decoded, 3, 3), QColor(255, 0, 0), 3));
    }
    // With preserve the same image comes back, still sharing its data, with no redraw.
    const QImage same = ImageExportService().convertColorProfile(red, ExportColorProfile::preserve);
    EXPECT_EQ(same.cacheKey(), red.cacheKey());

    // Every format that holds a profile declares it, and decodes back to the same colour.
    const QImage patch = TestImages::makeSolid(96, 64, QColor(255, 0, 0));
    // PNG was covered above, and its lossless pixels allowed a tolerance of 3. These encodes are
    // lossy or may be, so the tolerance below is 12, still well under the 51 that an undeclared
    // Display P3 profile would cause.
    for (ImageExportFormat format : {ImageExportFormat::jpeg, ImageExportFormat::tiff, ImageExportFormat::webp,
                                     ImageExportFormat::heic, ImageExportFormat::avif, ImageExportFormat::jxl}) {
        SCOPED_TRACE(rawValue(format).toStdString());
        ImageExportOptions request = options(format, 0.95);
        request.colorProfile = ExportColorProfile::displayP3;
        const QString path = dir.filePath("p3." + fileExtension(format));
        ImageExportService().exportImage(patch, request, path);
        const std::optional<KestImageSource> source = KestImageSource::open(path);
        ASSERT_TRUE(source.has_value());
        // JPEG XL keeps a space it recognises as an encoded colour description, not as the bytes.
        if (format == ImageExportFormat::jxl)
            EXPECT_TRUE(source->properties().profileName.has_value());
        else
            EXPECT_EQ(source->properties().profileName, QString("Display P3"));
        const QImage decoded = FolderBrowserService().loadOrientedImage(path, std::nullopt);
        EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(decoded, 40, 30), QColor(255, 0, 0), 12))
            << TestImages::pixelAt(decoded, 40, 30).name().toStdString();
    }
}

TEST(ImageExportServiceEncode, ResizeAndPdf) {
    const QImage image = TestImages::makeGradient(40, 20);
    ImageExportOptions request = options(ImageExportFormat::png);
    request.resizeEnabled = true;
    // A width of 0 is written as 1 pixel. It does not mean that the width follows from the height,
    // which would give 20 × 10 for this 40 × 20 image.
    request.targetWidth = 0;
    request.targetHeight = 10;
    QTemporaryDir dir;
    const QString path = dir.filePath("thin.png");
    ImageExportService().exportImage(image, request, path);
    EXPECT_EQ(FolderBrowserService().loadOrientedImage(path, std::nullopt).size(), QSize(1, 10));
    // A target of 1,048,576 pixels on each side would need 2^40 pixels. The call returns the
    // original instead of failing, and the equal cache keys show that nothing was drawn.
    EXPECT_EQ(ImageExportService().resize(image, 1 << 20, 1 << 20).cacheKey(), image.cacheKey());

    // PDF: resolution and budget do not apply; the page is the pixel size in points.
    ImageExportOptions pdf = options(ImageExportFormat::pdf);
    // If the resolution did apply, 40 pixels at 300 dpi would make a page 9.6 points wide instead
    // of the 40 expected below.
    pdf.targetDPI = 300;
    pdf.targetMaxFileSizeKB = 8;
    pdf.colorProfile = ExportColorProfile::displayP3;
    const ImageExportEncoding encoding = ImageExportService().encode(image, pdf);
    EXPECT_EQ(encoding.passCount, 1);
    EXPECT_FALSE(encoding.budgetBytes.has_value());
    EXPECT_TRUE(encoding.bytes.startsWith("%PDF"));
    // The numbers may be written as 40 or 40.0, so the pattern takes digits and points and the
    // comparison is made on doubles. Latin-1 maps each byte to one character, so the binary parts
    // of the PDF do not disturb the match.
    const QRegularExpressionMatch box = QRegularExpression(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])")
                                            .match(QString::fromLatin1(encoding.bytes));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_DOUBLE_EQ(box.captured(1).toDouble(), 40.0);
    EXPECT_DOUBLE_EQ(box.captured(2).toDouble(), 20.0);
    EXPECT_EQ(ImageExportService().estimateEncodedByteSize(image, pdf), encoding.bytes.size());
}

// MARK: - Writing

TEST(ImageExportServiceWrite, FailuresLeaveTheDestinationAsItWas) {
    QTemporaryDir dir;
    const QImage image = TestImages::makeGradient(64, 64);

    // No folder is created.
    try {
        // The parent folder is missing, and the export has to report that instead of creating it.
        ImageExportService().exportImage(image, options(ImageExportFormat::png), dir.filePath("missing/out.png"));
        ADD_FAILURE() << "no error";
    } catch (const KestError& error) {
        EXPECT_TRUE(error.description().startsWith("Could not write ")) << error.description().toStdString();
    }
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());

    // A full disk: the old file stays whole and no temporary file remains.
    const QString existing = dir.filePath("existing.png");
    ASSERT_TRUE(TestImages::writeBytes(existing, "old bytes"));
    {
        // The limit lives only inside this block, so that the later exports can write normally.
        // The picture is noise because PNG can hardly compress it, which makes the write certain
        // to hit the limit.
        const FileSizeLimit limit(512);
        try {
            ImageExportService().exportImage(noisyImage(256, 256), options(ImageExportFormat::png), existing);
            ADD_FAILURE() << "no error";
        } catch (const KestError& error) {
            // The system's reason, never "Unknown error".
            EXPECT_EQ(error.description(), "Could not write “" + existing + "”: File too large");
        }
    }
    EXPECT_EQ(TestImages::readBytes(existing), "old bytes");
    // Hidden files are listed too, since a leftover temporary file may start with a dot. The one
    // entry is existing.png.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A FIFO or device node at the destination is never replaced by a regular file.
    const QString fifo = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // Nothing reads from the pipe, so an export that simply opened it for writing would wait for a
    // reader. It has to refuse with an error and leave the node in place.
    EXPECT_THROW(ImageExportService().exportImage(image, options(ImageExportFormat::png), fifo), KestError);
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    ASSERT_EQ(::unlink(QFile::encodeName(fifo).constData()), 0);

    // An image that cannot be encoded: the format's message, nothing written.
    try {
        // A failed encode arrives as ImageExportError and a failed write as KestError, so a caller
        // can tell them apart. The destination already holds a file here, which shows that a
        // failed encode does not empty it.
        ImageExportService().exportImage(QImage(), options(ImageExportFormat::webp), existing);
        ADD_FAILURE() << "no error";
    } catch (const ImageExportError& error) {
        EXPECT_EQ(error.description(), "Could not encode WebP (.webp)");
    }
    EXPECT_EQ(TestImages::readBytes(existing), "old bytes");
    // The estimate reports the same failure as an empty value instead of throwing.
    EXPECT_EQ(ImageExportService().estimateEncodedByteSize(QImage(), options(ImageExportFormat::jpeg)), std::nullopt);

    // Replacing works, and the estimate is the size written.
    const ImageExportResult result =
        ImageExportService().exportImage(image, options(ImageExportFormat::jpeg), existing);
    EXPECT_EQ(QFileInfo(existing).size(), result.byteCount);
    // The estimate equals the byte count exactly, which needs an encoder that gives the same size
    // for the same image and options.
    EXPECT_EQ(ImageExportService().estimateEncodedByteSize(image, options(ImageExportFormat::jpeg)), result.byteCount);
}
