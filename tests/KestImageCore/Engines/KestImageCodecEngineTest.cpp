/*
 * Tests the image codec engine from its option types and error texts through loading, inspection,
 * histogram, palette and resizing to encoding and writing files. Encoded bytes are mostly judged
 * by a round trip: they are written to a temporary folder, reopened through KestImageSource and
 * compared with the input in size and colour. Lossless formats must match exactly, lossy ones
 * within a tolerance. PDF output is searched as text instead, and the failure tests check both the
 * error raised and what is left on disk.
 */
#include "KestImageCore/Decode/KestImageSource.h"
#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace TestImages;

namespace {

// GoogleTest builds a new fixture for each test, so every test has its own empty folder and
// engine, and file names can repeat between tests.
class KestImageCodecEngineTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Decodes encoded bytes through the decoder chain.
    QImage decodeBytes(const QByteArray& bytes, const QString& name) const {
        writeBytes(path(name), bytes);
        const std::optional<KestImageSource> source = KestImageSource::open(path(name));
        // A file that cannot be opened becomes a null image, so the caller sees a failed size or
        // colour check instead of dereferencing an empty optional.
        return source ? source->createImage() : QImage();
    }
    // Removes the folder and its contents on destruction, so tests need not delete what they
    // write.
    QTemporaryDir dir_;
    KestImageCodecEngine engine_;
};

// Goes through the clamping constructor and fixes the GPS and EXIF stripping flag to false; tests
// that need the flag set call the constructor themselves.
KestImageEncodeOptions options(KestImageOutputFormat format, double quality = 0.9,
                               std::optional<int> maxDimension = std::nullopt) {
    return KestImageEncodeOptions(format, quality, false, maxDimension);
}

// Text that does not parse gives an empty object, so a typo in a test's JSON would look like
// missing keys rather than a syntax error.
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

}  // namespace

// The raw value "jpeg" and the file extension "jpg" differ, so the two are not interchangeable:
// looking a format up by "jpg" finds nothing. Only JPEG and HEIC take a lossy quality.
TEST(KestImageOutputFormatTest, TableInDeclarationOrder) {
    const auto cases = allCases<KestImageOutputFormat>();
    QStringList raws, names, extensions, types;
    QList<bool> lossy;
    for (const KestImageOutputFormat format : cases) {
        raws << rawValue(format);
        names << displayName(format);
        extensions << fileExtension(format);
        types << utTypeIdentifier(format);
        lossy << supportsLossyQuality(format);
        EXPECT_EQ(id(format), rawValue(format));
        EXPECT_EQ(fromRawValue<KestImageOutputFormat>(rawValue(format)), format);
    }
    EXPECT_EQ(raws, QStringList({"png", "jpeg", "heic", "tiff", "pdf"}));
    EXPECT_EQ(names, QStringList({"PNG", "JPEG", "HEIC", "TIFF", "PDF"}));
    EXPECT_EQ(extensions, QStringList({"png", "jpg", "heic", "tiff", "pdf"}));
    EXPECT_EQ(types, QStringList({"public.png", "public.jpeg", "public.heic", "public.tiff", "com.adobe.pdf"}));
    EXPECT_EQ(lossy, QList<bool>({false, true, true, false, false}));
    EXPECT_FALSE(fromRawValue<KestImageOutputFormat>("PNG"));
    EXPECT_FALSE(fromRawValue<KestImageOutputFormat>("jpg"));
}

TEST(KestImageEncodeOptionsTest, InitializerClampsQuality) {
    EXPECT_DOUBLE_EQ(options(KestImageOutputFormat::jpeg, 0).quality, 0.1);
    EXPECT_DOUBLE_EQ(options(KestImageOutputFormat::jpeg, 3).quality, 1.0);
    EXPECT_DOUBLE_EQ(options(KestImageOutputFormat::jpeg, 0.55).quality, 0.55);
    // NaN compares false with both bounds and would slip through a clamp built on plain
    // comparisons, so its landing on the lower bound is pinned separately.
    EXPECT_DOUBLE_EQ(options(KestImageOutputFormat::jpeg, std::nan("")).quality, 0.1);
}

// An absent maxDimension is left out of the JSON instead of being written as null, yet reading
// accepts both forms as absent.
TEST(KestImageEncodeOptionsTest, JsonCoding) {
    EXPECT_EQ(KestJSONWriter::compact(options(KestImageOutputFormat::jpeg, 0.5).toJson()),
              R"({"format":"jpeg","quality":0.5,"stripGPSAndSensitiveEXIF":false})");
    const KestImageEncodeOptions withMax(KestImageOutputFormat::png, 1, true, 800);
    EXPECT_EQ(KestJSONWriter::compact(withMax.toJson()),
              R"({"format":"png","maxDimension":800,"quality":1,"stripGPSAndSensitiveEXIF":true})");
    EXPECT_EQ(KestImageEncodeOptions::fromJson(withMax.toJson()), withMax);

    // Decoding keeps "quality" as stored, without the clamp.
    const auto stored =
        KestImageEncodeOptions::fromJson(parse(R"({"format":"heic","quality":5,"stripGPSAndSensitiveEXIF":false})"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->quality, 5);
    EXPECT_FALSE(stored->maxDimension);
    EXPECT_EQ(KestImageEncodeOptions::fromJson(
                  parse(R"({"format":"heic","quality":5,"stripGPSAndSensitiveEXIF":false,"maxDimension":null})")),
              stored);

    // Each entry breaks one rule: a required key is missing, the format is unknown, or a type is
    // wrong. The number 1 does not pass for a boolean, 2.5 does not pass for a whole number, and
    // quoted numbers are refused.
    for (const char* bad : {
             R"({"quality":0.5,"stripGPSAndSensitiveEXIF":false})",
             R"({"format":"jpeg","stripGPSAndSensitiveEXIF":false})",
             R"({"format":"jpeg","quality":0.5})",
             R"({"format":"gif","quality":0.5,"stripGPSAndSensitiveEXIF":false})",
             R"({"format":"jpeg","quality":"0.5","stripGPSAndSensitiveEXIF":false})",
             R"({"format":"jpeg","quality":0.5,"stripGPSAndSensitiveEXIF":1})",
             R"({"format":"jpeg","quality":0.5,"stripGPSAndSensitiveEXIF":false,"maxDimension":2.5})",
             R"({"format":"jpeg","quality":0.5,"stripGPSAndSensitiveEXIF":false,"maxDimension":"9"})",
         }) {
        EXPECT_FALSE(KestImageEncodeOptions::fromJson(parse(bad))) << bad;
    }
    EXPECT_FALSE(KestImageEncodeOptions::fromJson(QJsonValue(3)));

    // Equality: an absent maxDimension never equals a present one.
    EXPECT_NE(KestImageEncodeOptions(KestImageOutputFormat::png, 1, false, std::nullopt),
              KestImageEncodeOptions(KestImageOutputFormat::png, 1, false, 16));
}

TEST(KestImageCoreErrorTest, Descriptions) {
    // The pointer from what() is read inside the same full expression, while the temporary error
    // is still alive.
    EXPECT_STREQ(KestImageCoreError::unreadableImage("a.jpg").what(), "Could not decode image: a.jpg");
    EXPECT_STREQ(KestImageCoreError::encodingFailed("why").what(), "Failed to encode image: why");
    EXPECT_EQ(KestImageCoreError::coreMLModelUnavailable("x").description(), "Model unavailable: x");
    EXPECT_EQ(KestImageCoreError::noForegroundSubject().description(),
              QString::fromUtf8("No salient foreground subject detected — try Magic Color-Key mode for "
                                "solid backgrounds."));
    EXPECT_EQ(KestImageCoreError::maskGenerationFailed().description(), "Failed to generate alpha subject mask.");
    EXPECT_EQ(KestImageCoreError::encodingFailed("why").errorCase(), KestImageCoreError::Case::encodingFailed);
    EXPECT_EQ(KestImageCoreError::encodingFailed("why").payload(), "why");
}

// Has its own suite name because GoogleTest does not allow TEST and TEST_F in one suite. The exact
// count makes any added or dropped extension show up here.
TEST(KestImageCodecEngineStaticTest, SupportedInputExtensions) {
    EXPECT_EQ(KestImageCodecEngine::supportedInputExtensions().size(), 18);
    EXPECT_TRUE(KestImageCodecEngine::supportedInputExtensions().contains("rw2"));
    EXPECT_FALSE(KestImageCodecEngine::supportedInputExtensions().contains("psd"));
}

TEST_F(KestImageCodecEngineTest, LoadImageIsUprightOrThrowsWithTheFileName) {
    ASSERT_TRUE(writeJpeg(path("turned.jpg"), makeGradient(64, 48), 90, 6));
    // The stored picture is 64×48; once the turn recorded by the value 6 is applied, the sides
    // swap to 48×64.
    EXPECT_EQ(engine_.loadImage(path("turned.jpg")).size(), QSize(48, 64));
    ASSERT_TRUE(writeBytes(path("notes.jpg"), "not an image"));
    // A file that is not an image and a file that does not exist must give the same error, naming
    // just the file and not its folder.
    for (const char* name : {"notes.jpg", "missing.png"}) {
        try {
            engine_.loadImage(path(name));
            ADD_FAILURE() << "no error for " << name;
        } catch (const KestImageCoreError& error) {
            EXPECT_EQ(error.errorCase(), KestImageCoreError::Case::unreadableImage);
            EXPECT_EQ(error.description(), QString("Could not decode image: ") + name);
        }
    }
}

// Fields with no source in the file stay empty instead of failing the inspection: the TIFF has a
// resolution but no camera or GPS. Something that cannot be decoded, or a folder path, gives no
// metadata at all.
TEST_F(KestImageCodecEngineTest, InspectMetadata) {
    ASSERT_TRUE(writeJpegWithExif(path("exif.jpg"), makeGradient(40, 30), "Kest One", true));
    const auto exif = engine_.inspectMetadata(path("exif.jpg"));
    ASSERT_TRUE(exif);
    EXPECT_EQ(exif->width, 40);
    EXPECT_EQ(exif->height, 30);
    EXPECT_EQ(exif->colorSpaceName, "RGB");
    EXPECT_FALSE(exif->hasAlpha);
    EXPECT_TRUE(exif->hasGPS);
    EXPECT_EQ(exif->cameraModel, std::optional<QString>("Kest One"));

    ASSERT_TRUE(writeWithResolution(path("dpi.tif"), makeSolid(8, 8, QColor(0, 0, 0, 100)), 300));
    const auto tiff = engine_.inspectMetadata(path("dpi.tif"));
    ASSERT_TRUE(tiff);
    EXPECT_EQ(tiff->dpi, std::optional<int>(300));
    EXPECT_TRUE(tiff->hasAlpha);
    EXPECT_FALSE(tiff->hasGPS);
    EXPECT_FALSE(tiff->cameraModel);

    ASSERT_TRUE(writeGrayPng(path("gray.png"), 8, 8, false));
    EXPECT_EQ(engine_.inspectMetadata(path("gray.png"))->colorSpaceName, "Gray");

    ASSERT_TRUE(writeBytes(path("notes.jpg"), "not an image"));
    EXPECT_FALSE(engine_.inspectMetadata(path("notes.jpg")));
    EXPECT_FALSE(engine_.inspectMetadata(dir_.path()));
}

TEST_F(KestImageCodecEngineTest, HistogramOfOneColourHasOnePeakPerChannel) {
    // 1×1 is sampled at 16×16; every sample is the one colour.
    const KestImageRGBHistogram histogram = engine_.computeHistogram(makeSolid(1, 1, QColor(200, 100, 20)), 16);
    ASSERT_EQ(histogram.red.size(), 16u);
    // Exact comparison works because counts are divided by the tallest bin, and that bin divided
    // by itself is exactly 1.
    const auto expectOnePeak = [](const std::vector<double>& channel, size_t bin) {
        for (size_t i = 0; i < channel.size(); ++i)
            EXPECT_EQ(channel[i], i == bin ? 1.0 : 0.0) << i;
    };
    // The bin is value × bins / 256 in integer arithmetic: 200 × 16 / 256 is 12.5 and falls in bin
    // 12, 100 falls in bin 6 and 20 in bin 1.
    expectOnePeak(histogram.red, 200 * 16 / 256);
    expectOnePeak(histogram.green, 100 * 16 / 256);
    expectOnePeak(histogram.blue, 20 * 16 / 256);
    // L = 0.2126·200 + 0.7152·100 + 0.0722·20 = 115.484 → 115.
    expectOnePeak(histogram.luma, 115 * 16 / 256);
}

TEST_F(KestImageCodecEngineTest, HistogramBinsAtLeastEight) {
    const QImage image = makeGradient(30, 30);
    // Zero, negative and small requests are raised to 8 bins, so callers can rely on a non-empty
    // result.
    for (const int bins : {0, 5, -3, 8}) {
        const KestImageRGBHistogram histogram = engine_.computeHistogram(image, bins);
        EXPECT_EQ(histogram.red.size(), 8u);
        EXPECT_EQ(histogram.luma.size(), 8u);
    }
    EXPECT_EQ(engine_.computeHistogram(image, 256).blue.size(), 256u);
    // The same image and bin count must give identical values, so the sampling may not vary
    // between calls.
    EXPECT_EQ(engine_.computeHistogram(image, 48), engine_.computeHistogram(image, 48));
}

TEST_F(KestImageCodecEngineTest, HistogramOfTransparencyIsPremultipliedBlack) {
    const KestImageRGBHistogram histogram = engine_.computeHistogram(makeSolid(50, 50, Qt::transparent), 8);
    // Transparent pixels are counted, not skipped: their premultiplied bytes are all 0, which puts
    // every sample in bin 0.
    for (const auto* channel : {&histogram.red, &histogram.green, &histogram.blue, &histogram.luma}) {
        EXPECT_EQ((*channel)[0], 1.0);
        for (size_t i = 1; i < channel->size(); ++i)
            EXPECT_EQ((*channel)[i], 0.0);
    }
}

TEST_F(KestImageCodecEngineTest, HistogramSamplesEachSideOnItsOwn) {
    // 4000×100 is sampled at 220×100: one red row of a hundred is one sample row in a hundred.
    QImage wide = makeSolid(4000, 100, Qt::black);
    for (int x = 0; x < 4000; ++x)
        wide.setPixelColor(x, 0, Qt::red);
    const KestImageRGBHistogram histogram = engine_.computeHistogram(wide, 8);
    EXPECT_DOUBLE_EQ(histogram.red[0], 1.0);
    // The red row gives 220 samples in the top bin against 99 × 220 in the bottom one, and
    // dividing by the taller gives 1/99. Scaling both sides by one factor would leave only 5 or 6
    // sample rows and lose this ratio. That red[0] is exactly 1 also shows that each channel has
    // its own peak, since green has all 100 rows in its lowest bin.
    EXPECT_DOUBLE_EQ(histogram.red[7], 1.0 / 99.0);
}

TEST_F(KestImageCodecEngineTest, DominantPalette) {
    // Three quarters red, one quarter blue.
    QImage image = makeSolid(64, 64, Qt::red);
    // The temporary painter is destroyed at the end of this statement, so painting has finished
    // before the image is read. The square covers 1024 of 4096 pixels.
    QPainter(&image).fillRect(0, 0, 32, 32, Qt::blue);
    // Colours come most frequent first, and fewer than the requested five are returned when the
    // image has no more. Counts below 1 act as 1.
    EXPECT_EQ(engine_.extractDominantHexPalette(image, 5), QStringList({"#FF0000", "#0000FF"}));
    EXPECT_EQ(engine_.extractDominantHexPalette(image, 1), QStringList({"#FF0000"}));
    EXPECT_EQ(engine_.extractDominantHexPalette(image, 0), QStringList({"#FF0000"}));
    EXPECT_EQ(engine_.extractDominantHexPalette(image, -7), QStringList({"#FF0000"}));
    EXPECT_TRUE(engine_.extractDominantHexPalette(makeSolid(10, 10, Qt::transparent), 5).isEmpty());
    // Alpha 32 is not enough; the sums are of the premultiplied bytes.
    EXPECT_TRUE(engine_.extractDominantHexPalette(makeSolid(10, 10, QColor(255, 0, 0, 32)), 5).isEmpty());
    // At alpha 128 the pixel counts, with a premultiplied red of 255 × 128 / 255 = 128, which is
    // hex 80.
    EXPECT_EQ(engine_.extractDominantHexPalette(makeSolid(10, 10, QColor(255, 0, 0, 128)), 5),
              QStringList({"#800000"}));
}

TEST_F(KestImageCodecEngineTest, ResizeStretchesToExactlyTheSize) {
    const QImage image = makeGradient(100, 50);
    const QImage same = engine_.resize(image, 100, 50);
    // An unchanged size returns the input itself, without resampling or copying.
    EXPECT_EQ(same.cacheKey(), image.cacheKey());
    // Sides below 1 are raised to 1 rather than refused.
    EXPECT_EQ(engine_.resize(image, 0, -5).size(), QSize(1, 1));
    // The sizes mix directions: 333×7 enlarges the width while reducing the height, 101×50 changes
    // one side by a single pixel, and 1×200 collapses the width.
    for (const QSize size : {QSize(30, 70), QSize(333, 7), QSize(101, 50), QSize(1, 200)}) {
        const QImage resized = engine_.resize(image, size.width(), size.height());
        EXPECT_EQ(resized.size(), size);
        EXPECT_EQ(resized.format(), QImage::Format_RGBA8888_Premultiplied);
    }
    // A flat colour stays flat; a gradient stays ordered.
    const QImage flat = engine_.resize(makeSolid(90, 90, QColor(10, 200, 30)), 31, 17);
    EXPECT_TRUE(colorsClose(pixelAt(flat, 15, 8), QColor(10, 200, 30), 1));
    const QImage smaller = engine_.resize(image, 50, 25);
    EXPECT_LT(pixelAt(smaller, 10, 12).red(), pixelAt(smaller, 40, 12).red());
}

TEST_F(KestImageCodecEngineTest, ResizeGivesTheAskedSizeAndKeepsOpaqueImagesOpaque) {
    // Large reductions once came back with alpha 253, or as the input unchanged (beyond about
    // 333x, and for a side of 1).
    const QImage photo = makeGradient(800, 600);
    // The factors run from 10 per side for 80×60 up to 800 for a width of 1, with some sizes
    // reducing just one side.
    for (const QSize size : {QSize(80, 60), QSize(1, 1), QSize(1, 600), QSize(800, 1), QSize(2, 1), QSize(3, 400)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QImage resized = engine_.resize(photo, size.width(), size.height());
        ASSERT_EQ(resized.size(), size);
        // The least alpha over the whole picture is kept, so a single translucent pixel at a
        // border is enough to fail.
        int leastAlpha = 255;
        for (int y = 0; y < resized.height(); ++y)
            for (int x = 0; x < resized.width(); ++x)
                leastAlpha = std::min(leastAlpha, pixelAt(resized, x, y).alpha());
        EXPECT_EQ(leastAlpha, 255);
    }
    EXPECT_EQ(engine_.resize(photo, 0, 0).size(), QSize(1, 1));
    // Still a reduction of the picture, not a crop of its corner: the gradient runs left to right.
    const QImage strip = engine_.resize(photo, 2, 1);
    EXPECT_LT(pixelAt(strip, 0, 0).red(), pixelAt(strip, 1, 0).red());
}

TEST_F(KestImageCodecEngineTest, ResizeKeepsPremultipliedEdgesValid) {
    // A hard edge between opaque red and full transparency: resampling must neither bleed black
    // into the red nor push colour above alpha.
    QImage image = makeSolid(80, 80, Qt::transparent);
    QPainter(&image).fillRect(0, 0, 40, 80, Qt::red);
    const QImage resized = engine_.resize(image, 23, 23);
    for (int y = 0; y < resized.height(); ++y) {
        // The raw bytes are read in the order red, green, blue, alpha, because pixelAt returns
        // straight colour and would hide a channel that exceeds its alpha.
        const uchar* p = resized.constScanLine(y);
        for (int x = 0; x < resized.width(); ++x, p += 4) {
            ASSERT_LE(p[0], p[3]);
            ASSERT_EQ(p[1], 0);
            ASSERT_EQ(p[2], 0);
            // Straight colour is imprecise at low alpha. At 17, the lowest alpha checked, one
            // level lost in red gives 16 × 255 / 17 = 240, which is exactly the bound; below that,
            // rounding alone could fail the test.
            if (p[3] > 16) {
                ASSERT_GE(pixelAt(resized, x, y).red(), 240) << x << "," << y;
            }
        }
    }
    // The edge falls at column 11.5 of 23, so the last column is far enough away that no red may
    // reach it.
    EXPECT_EQ(pixelAt(resized, 22, 11).alpha(), 0);
}

TEST_F(KestImageCodecEngineTest, AspectFittedResize) {
    // The longer side takes the limit and the other is rounded: 2000 × 1000 / 3000 = 666.7 becomes
    // 667.
    EXPECT_EQ(engine_.aspectFittedResize(makeGradient(3000, 2000), 1000).size(), QSize(1000, 667));
    EXPECT_EQ(engine_.aspectFittedResize(makeGradient(2000, 3000), 1000).size(), QSize(667, 1000));
    const QImage small = makeGradient(800, 600);
    // Images at or below the limit are never enlarged and come back as the same data.
    EXPECT_EQ(engine_.aspectFittedResize(small, 1000).cacheKey(), small.cacheKey());
    EXPECT_EQ(engine_.aspectFittedResize(small, 800).cacheKey(), small.cacheKey());
    // A limit below 16 counts as 16.
    EXPECT_EQ(engine_.aspectFittedResize(makeGradient(100, 50), 10).size(), QSize(16, 8));
    // The short side would be 0.1 and round to 0, so it is held at 1 to keep the image valid.
    EXPECT_EQ(engine_.aspectFittedResize(makeGradient(1000, 1), 100).size(), QSize(100, 1));
}

TEST_F(KestImageCodecEngineTest, EncodesEachFormatDecodably) {
    const QImage image = makeGradient(120, 80);
    for (const KestImageOutputFormat format : {KestImageOutputFormat::png, KestImageOutputFormat::jpeg,
                                               KestImageOutputFormat::heic, KestImageOutputFormat::tiff}) {
        SCOPED_TRACE(rawValue(format).toStdString());
        const QByteArray bytes = engine_.encode(image, options(format));
        const QImage decoded = decodeBytes(bytes, "out." + fileExtension(format));
        ASSERT_EQ(decoded.size(), image.size());
        // Lossy formats run at the helper's default quality of 0.9, where a channel may drift by
        // up to 24 levels; lossless ones must match exactly.
        const int tolerance = supportsLossyQuality(format) ? 24 : 0;
        EXPECT_TRUE(colorsClose(pixelAt(decoded, 60, 40), pixelAt(image, 60, 40), tolerance));
        if (!supportsLossyQuality(format)) {
            EXPECT_EQ(decoded, image);
            // Lossless formats carry no quality: the bytes do not depend on it.
            EXPECT_EQ(engine_.encode(image, options(format, 0.1)), bytes);
        }
    }
}

TEST_F(KestImageCodecEngineTest, EncodedFilesCarryNoMetadataOrGps) {
    const QImage image = makeGradient(64, 64);
    for (const KestImageOutputFormat format : {KestImageOutputFormat::jpeg, KestImageOutputFormat::heic}) {
        // Calls the constructor directly because the helper would leave stripping switched off.
        const QByteArray bytes = engine_.encode(image, KestImageEncodeOptions(format, 0.8, true, std::nullopt));
        // The explicit length of 6 keeps the two trailing zero bytes, which a plain C string would
        // lose.
        EXPECT_FALSE(bytes.contains(QByteArray("Exif\0\0", 6)));
        writeBytes(path("meta." + fileExtension(format)), bytes);
        const auto source = KestImageSource::open(path("meta." + fileExtension(format)));
        ASSERT_TRUE(source);
        EXPECT_FALSE(source->properties().hasGPS);
        // A missing orientation counts as 1, meaning upright, so either no tag or a neutral one
        // passes.
        EXPECT_FALSE(source->properties().orientation.value_or(1) != 1);
    }
}

TEST_F(KestImageCodecEngineTest, LossyQualityChangesTheBytes) {
    const QImage image = makeGradient(200, 200);
    for (const KestImageOutputFormat format : {KestImageOutputFormat::jpeg, KestImageOutputFormat::heic}) {
        const QByteArray low = engine_.encode(image, options(format, 0.1));
        const QByteArray high = engine_.encode(image, options(format, 1.0));
        EXPECT_LT(low.size(), high.size());
        // A stored quality above 1 encodes as the best quality.
        KestImageEncodeOptions stored = options(format, 1.0);
        // Assigned after construction because the constructor would clamp it; this is the state
        // that options decoded from JSON can be in. The equality below also needs the encoder to
        // give the same bytes for the same input.
        stored.quality = 5;
        EXPECT_EQ(engine_.encode(image, stored), high);
    }
}

TEST_F(KestImageCodecEngineTest, TransparencySurvivesPngAndBecomesBlackInJpeg) {
    const QImage image = makeSolid(20, 20, QColor(255, 0, 0, 128));
    const QImage png = decodeBytes(engine_.encode(image, options(KestImageOutputFormat::png)), "a.png");
    EXPECT_TRUE(colorsClose(pixelAt(png, 5, 5), QColor(255, 0, 0, 128), 1));
    const QImage jpeg = decodeBytes(engine_.encode(image, options(KestImageOutputFormat::jpeg, 1)), "a.jpg");
    // JPEG has no alpha, so the pixel shows over black: 255 × 128 / 255 = 128 red. The tolerance
    // of 8 leaves room for compression even at the best quality.
    EXPECT_TRUE(colorsClose(pixelAt(jpeg, 5, 5), QColor(128, 0, 0), 8)) << pixelAt(jpeg, 5, 5).name().toStdString();
}

TEST_F(KestImageCodecEngineTest, EncodeFitsToMaxDimensionFirst) {
    const QByteArray bytes = engine_.encode(makeGradient(400, 100), options(KestImageOutputFormat::png, 1, 200));
    EXPECT_EQ(decodeBytes(bytes, "fit.png").size(), QSize(200, 50));
    // The limit of 3 is raised to 16 as in the fitted resize, so the height becomes 100 × 16 / 400
    // = 4.
    const QByteArray tiny = engine_.encode(makeGradient(400, 100), options(KestImageOutputFormat::png, 1, 3));
    EXPECT_EQ(decodeBytes(tiny, "tiny.png").size(), QSize(16, 4));
}

TEST_F(KestImageCodecEngineTest, OnePagePdfIsOnePointPerPixel) {
    // The limit applies to PDF as well: 600×200 is fitted to 300×100, and the page takes those
    // numbers as points.
    const KestImageEncodeOptions pdf(KestImageOutputFormat::pdf, 0.1, true, 300);
    const QByteArray bytes = engine_.encode(makeGradient(600, 200), pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    const QRegularExpression mediaBox(R"(/MediaBox \[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    // Latin-1 maps each byte to one character, so binary streams in the file cannot upset the text
    // search.
    const auto boxes = mediaBox.globalMatch(QString::fromLatin1(bytes));
    QStringList found;
    for (auto it = boxes; it.hasNext();) {
        const auto match = it.next();
        // Converting to a number and back drops trailing zeros, so a box written as 300.000 still
        // compares as 300.
        found << QString::number(match.captured(1).toDouble()) + "x" + QString::number(match.captured(2).toDouble());
    }
    EXPECT_EQ(found, QStringList({"300x100"}));
    // The word boundary keeps the page tree's /Pages entry from being counted as a page.
    EXPECT_EQ(QString::fromLatin1(bytes).count(QRegularExpression(R"(/Type\s*/Page\b)")), 1);
}

// Each path reports a null image in its own words: PNG when finalizing, PDF when setting up its
// context. ADD_FAILURE catches the case where encode returns normally.
TEST_F(KestImageCodecEngineTest, EncodingANullImageFails) {
    try {
        engine_.encode(QImage(), options(KestImageOutputFormat::png));
        ADD_FAILURE() << "no error";
    } catch (const KestImageCoreError& error) {
        EXPECT_EQ(error.description(), "Failed to encode image: libvips failed to finalize PNG");
    }
    try {
        engine_.encode(QImage(), options(KestImageOutputFormat::pdf));
        ADD_FAILURE() << "no error";
    } catch (const KestImageCoreError& error) {
        EXPECT_EQ(error.description(), "Failed to encode image: Could not initialize PDF context");
    }
}

TEST_F(KestImageCodecEngineTest, WriteCreatesFoldersAndReplacesAtomically) {
    const QString nested = path("a/b/c/out.png");
    engine_.write(makeGradient(30, 20), nested, options(KestImageOutputFormat::png));
    ASSERT_TRUE(QFile::exists(nested));
    EXPECT_EQ(KestImageSource::open(nested)->createImage().size(), QSize(30, 20));

    engine_.write(makeGradient(10, 10), nested, options(KestImageOutputFormat::png));
    EXPECT_EQ(KestImageSource::open(nested)->createImage().size(), QSize(10, 10));
    // Hidden files are listed too, so a temporary file left over from either write would be
    // noticed.
    EXPECT_EQ(QDir(path("a/b/c")).entryList(QDir::Files | QDir::Hidden), QStringList({"out.png"}));
}

TEST_F(KestImageCodecEngineTest, WriteFailuresLeaveNothingBehind) {
    // A file where a folder should be.
    ASSERT_TRUE(writeBytes(path("blocker"), "x"));
    // A folder cannot be created where a file stands, so this fails on the file system side and is
    // expected as KestError; the blocking file must stay intact.
    EXPECT_THROW(engine_.write(makeGradient(8, 8), path("blocker/out.png"), options(KestImageOutputFormat::png)),
                 KestError);
    EXPECT_EQ(readBytes(path("blocker")), "x");

    // An encoding failure writes nothing, and an existing file is kept as it was.
    ASSERT_TRUE(writeBytes(path("keep.png"), "old"));
    // Encoding has to finish before the target is touched; opening the file for writing first
    // would already have emptied it.
    EXPECT_THROW(engine_.write(QImage(), path("keep.png"), options(KestImageOutputFormat::png)), KestImageCoreError);
    EXPECT_EQ(readBytes(path("keep.png")), "old");
    EXPECT_THROW(engine_.write(QImage(), path("new/never.png"), options(KestImageOutputFormat::png)),
                 KestImageCoreError);
    // The parent folder must not appear either, so folders may be created only after encoding has
    // succeeded.
    EXPECT_FALSE(QFile::exists(path("new")));
}
