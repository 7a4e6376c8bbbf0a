/*
 * Tests spot heals, the magnifier loupe and barcode detection on synthetic images, then the ZXing
 * reader beneath the barcodes. The service takes readings from a BarcodeReader, trims them, drops
 * blank ones and removes repeats; a fixed reader isolates that step, while generated codes run the
 * whole path. The ZXing reader decodes in a helper process and moves to a narrower pass when the
 * helper dies, and its Outcome records which passes died and which finished. The last test sets a
 * process-wide environment variable, so it must clear it before any later read.
 */
#include "KestKit/Utilities/KestError.h"
#include "LensmereCore/Services/Markup/RetouchAndBarcodeService.h"
#include "LensmereCore/Services/Vision/ZXingBarcodeReader.h"
#include "support/RecognitionImages.h"
#include "support/TestImages.h"

#include <ZXing/ZXVersion.h>

#include <gtest/gtest.h>
#include <QPainter>
#include <cmath>
#include <limits>

namespace {

// Passing the same point for start and end gives a box of no size, which the heal and loupe tests
// use to reach the minimum sizes.
AnnotationItem item(AnnotationTool tool, NormalizedPoint start, NormalizedPoint end) {
    AnnotationItem result;
    result.id = QUuid::createUuid();
    result.tool = tool;
    result.start = start;
    result.end = end;
    result.color = RGBAColor::red;
    result.lineWidth = 4;
    return result;
}

// Red rises by one per column: a heal's sample shows where it came from.
QImage columnRamp(int width, int height) {
    // Red holds the column number, so the width must not exceed 256 or the values would wrap.
    // Alpha is 255, which makes premultiplied and plain colours the same.
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 4) {
            p[0] = uchar(x);
            p[1] = 60;
            p[2] = 90;
            p[3] = 255;
        }
    }
    return image;
}

// Returns the same readings for whatever image it is given, so a test decides exactly what the
// service has to clean up.
class FixedReader final : public BarcodeReader {
public:
    explicit FixedReader(QList<BarcodeReading> readings) : readings_(std::move(readings)) {}
    QList<BarcodeReading> readBarcodes(const QImage&) const override { return readings_; }

private:
    QList<BarcodeReading> readings_;
};

}  // namespace

TEST(RetouchAndBarcodeService, SpotHealOfATinyBoxStillHealsAtLeastTenPixels) {
    QImage image = TestImages::makeSolid(200, 200, QColor(128, 128, 128));
    {
        // The braces end the painter before the image is handed on, so the blemish is finished by
        // then.
        QPainter painter(&image);
        // The blemish covers 98 to 101. The heal's sample is centred 13.5 pixels to the right, so
        // with r = 10 it begins near 103.5 and picks up clean grey only.
        painter.fillRect(QRect(98, 98, 4, 4), Qt::black);  // a blemish
    }
    const QImage healed =
        RetouchAndBarcodeService().applySpotHeals({item(AnnotationTool::spotHeal, {0.5, 0.5}, {0.5, 0.5})}, image);
    ASSERT_EQ(healed.size(), image.size());
    // The box is the 0.02 minimum (4 px), so r = max(2.2, 10) = 10: the blemish is blended away ...
    EXPECT_GT(TestImages::pixelAt(healed, 100, 100).red(), 60);
    // ... and pixels beyond 1.15 r stay exactly as they were.
    EXPECT_EQ(TestImages::pixelAt(healed, 100, 114), TestImages::pixelAt(image, 100, 114));
    // The input must still hold its blemish: the heal works on its own copy and returns that.
    EXPECT_EQ(TestImages::pixelAt(image, 100, 100), QColor(0, 0, 0));
}

TEST(RetouchAndBarcodeService, SpotHealSamplesFromTheRightUnlessTheImageEnds) {
    // With 256 columns each red value occurs in one column only, so a healed pixel's red names the
    // column it was taken from.
    const QImage ramp = columnRamp(256, 100);
    const RetouchAndBarcodeService service;
    // r = 10 px: the sample comes 13.5 px from the right, so the centre takes a redder colour ...
    const QImage middle =
        service.applySpotHeals({item(AnnotationTool::spotHeal, {100.5 / 256, 0.5}, {100.5 / 256, 0.5})}, ramp);
    // The heal is centred on 100.5, the middle of column 100, and 100.5 + 13.5 = 114.
    EXPECT_NEAR(TestImages::pixelAt(middle, 100, 50).red(), 114, 2);
    // ... but within 2.1 r of the right edge it comes from the left.
    const QImage edge =
        service.applySpotHeals({item(AnnotationTool::spotHeal, {245.5 / 256, 0.5}, {245.5 / 256, 0.5})}, ramp);
    // The centre is 10.5 pixels from the edge, less than 2.1 × 10 = 21. A sample from the right
    // would need column 259, past the last one at 255, so it comes from 245.5 − 13.5 = 232
    // instead.
    EXPECT_NEAR(TestImages::pixelAt(edge, 245, 50).red(), 231, 2);
    // Heals run in order, each on the result of those before.
    const QImage twice =
        service.applySpotHeals({item(AnnotationTool::spotHeal, {100.5 / 256, 0.5}, {100.5 / 256, 0.5}),
                                item(AnnotationTool::spotHeal, {100.5 / 256, 0.5}, {100.5 / 256, 0.5})},
                               ramp);
    // The second heal reads pixels the first one changed: column 95 takes its colour from about
    // 108.5, which is inside the first patch.
    EXPECT_NE(twice, middle);
    // The centre's own source is 13.5 pixels away, beyond the patch's reach of 11.5, so the first
    // heal leaves it alone and the centre may stay equal. Hence >= and not >.
    EXPECT_GE(TestImages::pixelAt(twice, 100, 50).red(), TestImages::pixelAt(middle, 100, 50).red());
}

TEST(RetouchAndBarcodeService, SpotHealsThatCannotBeDrawnLeaveTheImageAlone) {
    const QImage image = columnRamp(100, 100);
    const RetouchAndBarcodeService service;
    // With no heals the same image data is returned, not a copy.
    EXPECT_EQ(service.applySpotHeals({}, image).cacheKey(), image.cacheKey());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // This value is finite, so a test for NaN or infinity lets it through, yet it is far too large
    // to convert to an int.
    const double huge = 1e300;
    const QImage result = service.applySpotHeals(
        {item(AnnotationTool::spotHeal, {1.2, 0.5}, {1.2, 0.5}), item(AnnotationTool::spotHeal, {nan, 0.5}, {0.5, nan}),
         item(AnnotationTool::spotHeal, {huge, -huge}, {-huge, huge})},
        image);
    ASSERT_EQ(result.size(), image.size());
    // QImage equality compares formats as well as pixels, so the result is brought to the ramp's
    // format first. The heal at 1.2 is centred on pixel 120 and reaches down to 108.5, still
    // outside a width of 100.
    EXPECT_EQ(result.convertToFormat(QImage::Format_RGBA8888_Premultiplied), image);
    // A heal partly outside the image uses the part of its patch inside it.
    const QImage partly = service.applySpotHeals({item(AnnotationTool::spotHeal, {1.05, 0.5}, {1.05, 0.5})}, image);
    EXPECT_NE(partly, image);
    EXPECT_EQ(TestImages::pixelAt(partly, 50, 50), TestImages::pixelAt(image, 50, 50));
}

TEST(RetouchAndBarcodeService, LoupeMagnifiesAroundItsCentre) {
    // The source is black left of x = 500 and white right of it; the canvas is blue.
    const QImage source = TestImages::makeQuadrants(1000, 1000, Qt::black, Qt::white, Qt::black, Qt::white);
    // Source and canvas share no colour, so each sampled pixel tells whether it came through the
    // loupe or was left as it was.
    QImage canvas = TestImages::makeSolid(1000, 1000, QColor(0, 0, 255));
    AnnotationItem loupe = item(AnnotationTool::magnifier, {0.5, 0.5}, {0.5, 0.5});
    loupe.color = RGBAColor::yellow;
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        RetouchAndBarcodeService().drawMagnifierLoupe(loupe, source, painter, 1000, 1000, 1.0);
    }
    // end == start: R = min(1000 × 0.35, 28 s) = 28 pixels at s = 1.
    EXPECT_EQ(TestImages::pixelAt(canvas, 512, 500), QColor(255, 255, 255));
    // Both samples are 12 pixels from the centre. Magnifying around the centre keeps the black and
    // white border at x = 500, whereas any shift of the source would move it.
    EXPECT_EQ(TestImages::pixelAt(canvas, 488, 500), QColor(0, 0, 0));
    // The outer ring in the item's colour sits on the radius.
    const QColor ring = TestImages::pixelAt(canvas, 500, 472);
    // The sample at y = 472 is exactly 28 pixels above the centre.
    EXPECT_GT(ring.red(), 200);
    EXPECT_GT(ring.green(), 150);
    // Beyond the disc and its shadow the canvas is untouched.
    EXPECT_EQ(TestImages::pixelAt(canvas, 500, 430), QColor(0, 0, 255));
    // This point is 60 pixels from the centre and the one above is 70, so the shadow must fade out
    // within about twice the radius.
    EXPECT_EQ(TestImages::pixelAt(canvas, 440, 500), QColor(0, 0, 255));
}

TEST(RetouchAndBarcodeService, LoupeOnATinyImageDrawsNothing) {
    const QImage source = TestImages::makeSolid(5, 5, Qt::white);
    QImage canvas = TestImages::makeSolid(5, 5, QColor(0, 0, 255));
    const QImage before = canvas.copy();
    {
        QPainter painter(&canvas);
        // The limit of 0.35 of the side gives a radius of only 1.75 pixels here, too small for a
        // loupe.
        RetouchAndBarcodeService().drawMagnifierLoupe(item(AnnotationTool::magnifier, {0.5, 0.5}, {0.9, 0.9}), source,
                                                      painter, 5, 5, 0.5);
    }
    EXPECT_EQ(canvas, before);
}

TEST(RetouchAndBarcodeService, BarcodesAreTrimmedSkippedAndMadeUnique) {
    // The first and fourth readings are equal only once trimmed, so trimming must come before the
    // search for repeats.
    const RetouchAndBarcodeService service(std::make_shared<FixedReader>(QList<BarcodeReading>{
        {"QR", "  https://kestrolyn.example \n"},
        {"QR", "   \n\t"},
        {"EAN13", "4006381333931"},
        {"QR", "https://kestrolyn.example"},
        {"Code128", "4006381333931"},
    }));
    const QList<DetectedBarcode> barcodes = service.detectBarcodes(TestImages::makeSolid(10, 10, Qt::white));
    ASSERT_EQ(barcodes.size(), 3);
    EXPECT_EQ(barcodes[0], DetectedBarcode("QR", "https://kestrolyn.example"));
    EXPECT_TRUE(barcodes[0].url().has_value());
    EXPECT_EQ(barcodes[1], DetectedBarcode("EAN13", "4006381333931"));
    // The same digits as EAN13 and as Code128 are two records: a repeat needs both the type and
    // the text to match. The order of first appearance is kept.
    EXPECT_EQ(barcodes[2], DetectedBarcode("Code128", "4006381333931"));
}

TEST(RetouchAndBarcodeService, ReadsGeneratedCodesWithPlatformNames) {
    using RecognitionImages::makeCode;
    const RetouchAndBarcodeService service;
    struct Case {
        QImage image;
        DetectedBarcode expected;
    };
    // The names given to the generator differ from those reported, such as QRCode and QR. A UPC-A
    // code comes back as EAN13 with a zero in front, since its 12 digits are the EAN-13 number
    // that starts with 0.
    const std::vector<Case> cases = {
        {makeCode("QRCode", "Merhaba, dünya!", 300, 300), {"QR", "Merhaba, dünya!"}},
        {makeCode("EAN-13", "4006381333931", 400, 160), {"EAN13", "4006381333931"}},
        {makeCode("UPC-A", "036000291452", 400, 160), {"EAN13", "0036000291452"}},
        {makeCode("Code128", "LENSMERE-42", 500, 160), {"Code128", "LENSMERE-42"}},
        {makeCode("DataMatrix", "kestrolyn", 200, 200), {"DataMatrix", "kestrolyn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.id.toStdString());
        const QList<DetectedBarcode> found = service.detectBarcodes(c.image);
        // ASSERT rather than EXPECT, because first() on an empty list is not allowed.
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first(), c.expected);
    }
}

TEST(RetouchAndBarcodeService, NothingToReadIsAnEmptyList) {
    const RetouchAndBarcodeService service;
    EXPECT_TRUE(service.detectBarcodes(TestImages::makeSolid(400, 300, Qt::white)).isEmpty());
    EXPECT_TRUE(service.detectBarcodes(TestImages::makeSolid(1, 1, Qt::black)).isEmpty());
    EXPECT_TRUE(service.detectBarcodes(TestImages::makeGradient(640, 480)).isEmpty());
    // A null image also gives an empty list, unlike a malformed plane, for which the reader
    // throws.
    EXPECT_TRUE(service.detectBarcodes(QImage()).isEmpty());
}

TEST(RetouchAndBarcodeService, TheSameQRCodeTwiceIsOneRecord) {
    const QImage scene =
        RecognitionImages::makeScene(2000, 1400, 7,
                                     {{"QRCode", RecognitionImages::kPhotoQRText, 0.28, 0.35, 500, 500, 0},
                                      {"QRCode", RecognitionImages::kPhotoQRText, 0.72, 0.65, 500, 500, 12}});
    const QList<DetectedBarcode> found = RetouchAndBarcodeService().detectBarcodes(scene);
    // The codes differ in place but not in type or text, so position plays no part in what counts
    // as a repeat.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first(), DetectedBarcode("QR", RecognitionImages::kPhotoQRText));
}

// zxing-cpp 1.4.0 (Debian 12) aborts the process on these photos; the reader must survive and read them.
TEST(ZXingBarcodeReader, SurvivesTheLibraryAbortOnAQRCodeBesideAnEAN13) {
    const ZXingBarcodeReader::Outcome outcome = ZXingBarcodeReader().read(RecognitionImages::makeQRAndEANPhoto());
    // Which passes die depends on the library, so that is checked for 1.4 alone. With any version
    // some pass must finish and both codes must be read.
    if (ZXING_VERSION_MAJOR == 1 && ZXING_VERSION_MINOR == 4) {
        EXPECT_EQ(outcome.diedPasses, QList<ZXingBarcodeReader::Pass>{ZXingBarcodeReader::Pass::everyOption});
    }
    ASSERT_TRUE(outcome.finished.has_value());
    EXPECT_TRUE(outcome.readings.contains(BarcodeReading{"QR", RecognitionImages::kPhotoQRText}));
    EXPECT_TRUE(outcome.readings.contains(BarcodeReading{"EAN13", RecognitionImages::kPhotoEANText}));
}

TEST(ZXingBarcodeReader, SurvivesTheLibraryAbortOnTheSameEAN13Twice) {
    const QImage photo = RecognitionImages::makeTwinEANPhoto();
    const ZXingBarcodeReader::Outcome outcome = ZXingBarcodeReader().read(photo);
    if (ZXING_VERSION_MAJOR == 1 && ZXING_VERSION_MINOR == 4) {
        // Here the second pass dies too, and the third still delivers a result. The list keeps the
        // passes in the order they were tried.
        EXPECT_EQ(outcome.diedPasses, (QList<ZXingBarcodeReader::Pass>{ZXingBarcodeReader::Pass::everyOption,
                                                                       ZXingBarcodeReader::Pass::withoutDownscaling}));
        EXPECT_EQ(outcome.finished, ZXingBarcodeReader::Pass::oneLinearCodeAtATime);
    }
    ASSERT_TRUE(outcome.finished.has_value());
    const QList<DetectedBarcode> found = RetouchAndBarcodeService().detectBarcodes(photo);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first(), DetectedBarcode("EAN13", RecognitionImages::kPhotoEANText));
}

// A plane whose sizes disagree with its pixels is refused before any helper reads past its end, and
// a helper that dies on every pass is a plain error; neither changes what the reader reads next.
TEST(ZXingBarcodeReader, ABadPlaneOrADyingHelperIsAClearError) {
    // The pixel count is given apart from the sizes so that the two can disagree.
    const auto plane = [](int width, int height, size_t pixels) {
        LuminancePlane p;
        p.width = width;
        p.height = height;
        p.pixels.assign(pixels, 255);
        return p;
    };
    // The first plane claims 100 pixels but holds 50, and the last claims 1.6 billion but holds
    // 16. The plane of 5 × 0 agrees with its empty buffer and is still refused, so the sizes must
    // be positive as well.
    for (const LuminancePlane& bad :
         {plane(10, 10, 50), plane(-4, 5, 20), plane(0, 5, 5), plane(5, 0, 0), plane(40000, 40000, 16)}) {
        SCOPED_TRACE(std::to_string(bad.width) + "x" + std::to_string(bad.height));
        const ZXingBarcodeReader::Outcome outcome = ZXingBarcodeReader::read(bad);
        EXPECT_TRUE(outcome.malformed);
        EXPECT_FALSE(outcome.finished.has_value());
        // read() reports the problem in its Outcome, while readBarcodes() turns the same problem
        // into an exception.
        EXPECT_THROW(ZXingBarcodeReader::readBarcodes(bad), KestError);
    }

    const QImage code = RecognitionImages::makeCode("QRCode", "kestrel", 200, 200);
    // The variable stays set for the whole process, so both reads below run with the fault.
    qputenv("LENSMERE_FAULT_BARCODE_HELPER", "abort");
    const ZXingBarcodeReader::Outcome died = ZXingBarcodeReader().read(code);
    QString error;
    // Catching the error here lets the test go on to clear the variable. If nothing is thrown, the
    // string stays empty and the comparison with the message fails.
    try {
        ZXingBarcodeReader().readBarcodes(code);
    } catch (const KestError& e) {
        error = QString::fromUtf8(e.what());
    }
    qunsetenv("LENSMERE_FAULT_BARCODE_HELPER");
    // All three passes must have been tried, in this order, before the reader gives up.
    EXPECT_EQ(died.diedPasses, (QList<ZXingBarcodeReader::Pass>{ZXingBarcodeReader::Pass::everyOption,
                                                                ZXingBarcodeReader::Pass::withoutDownscaling,
                                                                ZXingBarcodeReader::Pass::oneLinearCodeAtATime}));
    EXPECT_FALSE(died.finished.has_value());
    // A read done in this process would not have met the dying helper, and the checks above would
    // then prove nothing about it.
    EXPECT_FALSE(died.inProcess) << "the helper was not found";
    EXPECT_EQ(error, "The barcode reader could not read this image.");
    // With the variable cleared the same image reads normally, so the failures left no state
    // behind.
    EXPECT_EQ(ZXingBarcodeReader().readBarcodes(code), (QList<BarcodeReading>{{"QR", "kestrel"}}));
}
