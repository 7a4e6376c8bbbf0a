/*
 * Checks cutting a subject out of a photo, laying it over a new background, trimming the result
 * and reading text from an image. Most tests build a VisionAIService from FakeMasks and FakeText,
 * so the expected pixels follow from the drawn image and the settings alone. A mask is an image in
 * which 255 keeps a pixel and 0 removes it; generateSubjectMask() makes one and
 * compositeWithBackground() uses it. Failures arrive as VisionAIError. The last two tests run the
 * real detector and the real recognizer, which need looser bounds and, for the recognizer, a
 * shutdown at the end.
 */
#include "LensmereCore/Services/Vision/GrabCutSubjectDetector.h"
#include "LensmereCore/Services/Vision/TesseractTextRecognizer.h"
#include "LensmereCore/Services/Vision/VisionAIService.h"
#include "support/RecognitionImages.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <functional>

namespace {

// Stands in for the detector. A test sets only the masks it needs; one left empty acts as a
// detector that found nothing.
class FakeMasks final : public SubjectMaskDetector {
public:
    std::function<QImage(const QImage&)> subject;
    std::function<QImage(const QImage&)> person;
    QImage foregroundInstanceMask(const QImage& source) const override {
        // Calling an empty std::function would throw std::bad_function_call, which is not the
        // error a detector reports when it has no subject.
        if (!subject) throw VisionAIError::noForegroundSubject();
        return subject(source);
    }
    QImage personMask(const QImage& source) const override {
        if (!person) throw VisionAIError::noForegroundSubject();
        return person(source);
    }
};

// Returns fixed lines whatever the image, so the tests using it check only what the service does
// with recognised lines.
class FakeText final : public TextLineRecognizer {
public:
    explicit FakeText(QStringList lines) : lines_(std::move(lines)) {}
    QStringList recognizeLines(const QImage&) const override { return lines_; }

private:
    QStringList lines_;
};

// With the default empty list, recognizeText() on the service throws noTextDetected. The masks are
// shared, so a test can change them through its own pointer.
VisionAIService serviceWith(std::shared_ptr<FakeMasks> masks, QStringList lines = {}) {
    return VisionAIService(std::move(masks), std::make_shared<FakeText>(std::move(lines)));
}

// Reads one channel as the mask level, which is enough because the masks are grey and their
// channels agree.
int maskAt(const QImage& mask, int x, int y) {
    return TestImages::pixelAt(mask, x, y).red();
}

// A row of pixels whose red values are the given distances from black.
QImage redRow(const std::vector<int>& reds) {
    // One pixel high, so x in the mask is also the index into the list. Against a black key the
    // distance of (r, 0, 0) is r itself, which lets the expected levels be worked out by hand.
    QImage image(int(reds.size()), 1, QImage::Format_RGBA8888_Premultiplied);
    for (size_t i = 0; i < reds.size(); ++i)
        image.setPixelColor(int(i), 0, QColor(reds[i], 0, 0));
    return image;
}

// Sets only the keying values and leaves the rest, edgeFeather among them, at their defaults.
BackgroundStudioSettings colorKey(RGBAColor target, double tolerance, bool contiguous) {
    BackgroundStudioSettings settings;
    settings.engine = BackgroundCutoutEngine::colorKeyMagic;
    settings.colorKeyTarget = target;
    settings.colorKeyTolerance = tolerance;
    settings.colorKeyContiguous = contiguous;
    return settings;
}

}  // namespace

// Up to T the mask is 0, from O it is 255, and between them it is 255 × (d − T) / B, cut to a
// whole number. For 0.22, red 113 gives 255 × 16 / 33 = 123.6, stored as 123. For 0.03, red 20
// gives 255 × 7 / 12 = 148.75, stored as 148. Rounding to nearest would break both.
TEST(VisionAIService, ColorKeyRadiiAndRampAreExact) {
    // Colour keying needs no detector: the empty fakes would throw if it asked them for a mask.
    const VisionAIService service = serviceWith(std::make_shared<FakeMasks>());
    struct Case {
        double tolerance;
        std::vector<int> reds;
        std::vector<int> mask;
    };
    // 0.22: T = 97, B = 33, O = 130.  0.03: T = 13, B = 12 (the minimum), O = 25.
    for (const Case& c : std::vector<Case>{{0.22, {0, 97, 98, 113, 130, 131, 255}, {0, 0, 7, 123, 255, 255, 255}},
                                           {0.03, {13, 14, 20, 25, 26}, {0, 21, 148, 255, 255}}}) {
        SCOPED_TRACE(c.tolerance);
        const QImage mask = service.generateSubjectMask(redRow(c.reds), colorKey({0, 0, 0, 1}, c.tolerance, false));
        ASSERT_EQ(mask.size(), QSize(int(c.reds.size()), 1));
        for (size_t i = 0; i < c.reds.size(); ++i)
            EXPECT_EQ(maskAt(mask, int(i), 0), c.mask[i]) << "red " << c.reds[i];
        // The level is carried by the colour channels, so even a fully removed pixel is opaque in
        // the mask itself.
        EXPECT_EQ(TestImages::pixelAt(mask, 0, 0).alpha(), 255);
    }
}

// Contiguous keying removes only matching pixels that can be reached from the image border. The
// same image without it loses the hole as well.
TEST(VisionAIService, ContiguousKeyingLeavesEnclosedHolesOpaque) {
    // White background, a black ring, white inside the ring.
    QImage image = TestImages::makeSolid(60, 60, Qt::white);
    {
        // The block ends the painter before the image is read. The ring covers 15 to 44 and the
        // hole 22 to 37 in both directions, so (18, 18) lies in the ring and (30, 30) in the hole.
        QPainter painter(&image);
        painter.fillRect(QRect(15, 15, 30, 30), Qt::black);
        painter.fillRect(QRect(22, 22, 16, 16), Qt::white);
    }
    const VisionAIService service = serviceWith(std::make_shared<FakeMasks>());
    const QImage contiguous = service.generateSubjectMask(image, colorKey(RGBAColor::white, 0.1, true));
    EXPECT_EQ(maskAt(contiguous, 2, 2), 0);
    EXPECT_EQ(maskAt(contiguous, 18, 18), 255);
    EXPECT_EQ(maskAt(contiguous, 30, 30), 255);  // the hole is not reached from the border
    const QImage everywhere = service.generateSubjectMask(image, colorKey(RGBAColor::white, 0.1, false));
    EXPECT_EQ(maskAt(everywhere, 30, 30), 0);
    // The smallest image: its single pixel is itself the border, so the flood has a start and
    // removes it.
    const QImage pixel =
        service.generateSubjectMask(TestImages::makeSolid(1, 1, Qt::white), colorKey(RGBAColor::white, 0.1, true));
    EXPECT_EQ(maskAt(pixel, 0, 0), 0);
    // Keying a colour that is nowhere keeps everything.
    const QImage nothing = service.generateSubjectMask(image, colorKey({0, 1, 0, 1}, 0.05, true));
    EXPECT_EQ(maskAt(nothing, 2, 2), 255);
    EXPECT_EQ(maskAt(nothing, 30, 30), 255);
}

TEST(VisionAIService, FloodStopsAtEdgePixels) {
    // A band of near-white (edge) pixels cuts the white inner area off from the border.
    QImage image = TestImages::makeSolid(40, 40, Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(QColor(200, 200, 200));  // d = √3 × 55 ≈ 95: between T = 44 and O = 63 + … for 0.1
        painter.drawRect(QRect(10, 10, 20, 20));
    }
    const VisionAIService service = serviceWith(std::make_shared<FakeMasks>());
    BackgroundStudioSettings settings = colorKey(RGBAColor::white, 0.2, true);  // T = 88, B = 30, O = 118
    // The band, at a distance of about 95, is 7 / 30 of the way up the ramp and ends up partly
    // opaque. The flood does not pass through such pixels, so (20, 20) stays at 255 although it
    // matches the key exactly.
    const QImage mask = service.generateSubjectMask(image, settings);
    EXPECT_EQ(maskAt(mask, 2, 2), 0);
    EXPECT_GT(maskAt(mask, 10, 20), 0);
    EXPECT_LT(maskAt(mask, 10, 20), 255);
    EXPECT_EQ(maskAt(mask, 20, 20), 255);
}

// With no mask from the detector, the automatic engine keys on the colour found at the corner of
// the image and not on the target in the settings. That target is white here, which does not occur
// in the image, so the zeros at two opposite corners can only come from the sampled green.
TEST(VisionAIService, AutoFallsBackToKeyingTheCornerColour) {
    QImage image = TestImages::makeSolid(80, 60, QColor(20, 200, 40));
    {
        QPainter painter(&image);
        painter.setBrush(Qt::red);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(25, 15, 30, 30));
    }
    BackgroundStudioSettings settings;  // autoAI
    settings.colorKeyTarget = RGBAColor::white;
    settings.colorKeyContiguous = false;
    const QImage mask = serviceWith(std::make_shared<FakeMasks>()).generateSubjectMask(image, settings);
    EXPECT_EQ(maskAt(mask, 1, 1), 0);
    EXPECT_EQ(maskAt(mask, 79, 59), 0);
    EXPECT_EQ(maskAt(mask, 40, 30), 255);

    // A subject mask, when the engine finds one, wins and is feathered unless edgeFeather ≤ 0.05.
    auto masks = std::make_shared<FakeMasks>();
    // Marks the left half, columns 0 to 39, as subject. The painter is a temporary that ends with
    // its statement, before the mask is returned.
    masks->subject = [](const QImage& source) {
        QImage m = TestImages::makeSolid(source.width(), source.height(), Qt::black);
        QPainter(&m).fillRect(QRect(0, 0, source.width() / 2, source.height()), Qt::white);
        return m;
    };
    settings.edgeFeather = 3;
    // Feathering blurs the boundary between columns 39 and 40 into a middle grey, while column 5
    // is far enough away to stay at 255.
    const QImage soft = serviceWith(masks).generateSubjectMask(image, settings);
    EXPECT_EQ(maskAt(soft, 5, 30), 255);
    EXPECT_GT(maskAt(soft, 40, 30), 60);
    EXPECT_LT(maskAt(soft, 40, 30), 200);
    // Exactly at the limit, where no blur is applied: the step from 255 to 0 lies between two
    // neighbouring columns.
    settings.edgeFeather = 0.05;
    const QImage hard = serviceWith(masks).generateSubjectMask(image, settings);
    EXPECT_EQ(maskAt(hard, 39, 30), 255);
    EXPECT_EQ(maskAt(hard, 40, 30), 0);
}

// A detector may return a mask smaller than the photo; the service brings it to the size of the
// source.
TEST(VisionAIService, PortraitMasksAreScaledAndTheirErrorsThrown) {
    auto masks = std::make_shared<FakeMasks>();
    masks->person = [](const QImage&) {
        QImage m = TestImages::makeSolid(64, 48, Qt::black);
        QPainter(&m).fillRect(QRect(32, 0, 32, 48), Qt::white);  // the right half
        return m;
    };
    BackgroundStudioSettings settings;
    settings.engine = BackgroundCutoutEngine::portraitAI;
    settings.edgeFeather = 0;
    const QImage source = TestImages::makeGradient(500, 375);  // 64 × 48 scaled by 7.8125
    const QImage mask = serviceWith(masks).generateSubjectMask(source, settings);
    ASSERT_EQ(mask.size(), source.size());
    // The boundary at column 32 lands at 32 × 7.8125 = 250. Both samples are 150 columns away from
    // it, so the smoothing of the scaler does not matter.
    EXPECT_EQ(maskAt(mask, 100, 180), 0);
    EXPECT_EQ(maskAt(mask, 400, 180), 255);

    // Makes the fake throw. Unlike the automatic engine, the portrait engine passes this error on
    // and does not turn to colour keying.
    masks->person = nullptr;
    try {
        serviceWith(masks).generateSubjectMask(source, settings);
        FAIL() << "no person, no mask";
    } catch (const VisionAIError& error) {
        EXPECT_EQ(error.errorCase(), VisionAIError::Case::noForegroundSubject);
    }
}

TEST(VisionAIService, CompositesOverTheChosenBackground) {
    const QImage source = TestImages::makeSolid(100, 80, QColor(200, 30, 30));
    QImage mask = TestImages::makeSolid(100, 80, Qt::black);
    QPainter(&mask).fillRect(QRect(0, 0, 50, 80), Qt::white);
    const VisionAIService service = serviceWith(std::make_shared<FakeMasks>());
    BackgroundStudioSettings settings;

    settings.fillStyle = BackgroundFillStyle::transparent;
    // The white left half of the mask keeps the source colour unchanged, and the black half
    // becomes fully transparent.
    const QImage cut = service.compositeWithBackground(source, mask, settings);
    EXPECT_EQ(TestImages::pixelAt(cut, 10, 40), QColor(200, 30, 30));
    EXPECT_EQ(TestImages::pixelAt(cut, 90, 40).alpha(), 0);

    settings.fillStyle = BackgroundFillStyle::customColor;
    settings.customFillColor = {0, 0, 1, 0.2};  // its alpha is ignored
    EXPECT_EQ(TestImages::pixelAt(service.compositeWithBackground(source, mask, settings), 90, 40), QColor(0, 0, 255));

    settings.fillStyle = BackgroundFillStyle::sunsetGradient;
    // This part of the mask is white throughout, since the white half reaches to column 49. Points
    // outside its 40 × 40 pixels count as background, and the mask is not stretched over the
    // photo.
    const QImage sunset = service.compositeWithBackground(source, QImage(mask.copy(0, 0, 40, 40)), settings);
    // The mask is read at its own size: beyond it the background shows, from the top-left start
    // colour to the bottom-right end colour.
    EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(sunset, 99, 79), QColor::fromRgbF(0.56f, 0.14f, 0.44f), 3));
    EXPECT_EQ(TestImages::pixelAt(sunset, 10, 10), QColor(200, 30, 30));
    // At (45, 2) the gradient is 0.29 of the way along the diagonal.
    EXPECT_TRUE(
        TestImages::colorsClose(TestImages::pixelAt(sunset, 45, 2), QColor::fromRgbF(0.865f, 0.353f, 0.298f), 3));

    settings.fillStyle = BackgroundFillStyle::studioBlack;
    EXPECT_TRUE(
        TestImages::colorsClose(TestImages::pixelAt(service.compositeWithBackground(source, mask, settings), 90, 40),
                                QColor::fromRgbF(0.05f, 0.055f, 0.07f), 1));
    // A null source is refused with an error, so callers do not get back an empty image.
    EXPECT_THROW(service.compositeWithBackground(QImage(), mask, settings), VisionAIError);
}

TEST(VisionAIService, TrimsTransparentBordersWithAMargin) {
    const VisionAIService service = serviceWith(std::make_shared<FakeMasks>());
    QImage image = TestImages::makeSolid(100, 100, Qt::transparent);
    image.setPixelColor(50, 50, Qt::red);
    // The only visible pixel is at 50, so a margin of 10 keeps 40 to 60, which is 21 pixels a
    // side, with the red pixel at (10, 10). The larger margin below is clamped to the image.
    const QImage trimmed = service.trimTransparentBorders(image, 10);
    ASSERT_EQ(trimmed.size(), QSize(21, 21));
    EXPECT_EQ(TestImages::pixelAt(trimmed, 10, 10), QColor(Qt::red));
    EXPECT_EQ(service.trimTransparentBorders(image, 1000).size(), QSize(100, 100));

    const QImage faint = TestImages::makeSolid(100, 100, QColor(255, 0, 0, 12));
    // An equal cacheKey means the very same image data came back, not a copy that looks alike. At
    // alpha 12 throughout, nothing is cut away.
    EXPECT_EQ(service.trimTransparentBorders(faint, 10).cacheKey(), faint.cacheKey());
    const QImage narrow = TestImages::makeSolid(4, 100, Qt::transparent);
    EXPECT_EQ(service.trimTransparentBorders(narrow, 10).cacheKey(), narrow.cacheKey());
    // A negative margin shrinks the box. With −80 around a single pixel its edges cross and
    // nothing would be left, so the image is returned as it is.
    EXPECT_EQ(service.trimTransparentBorders(image, -80).cacheKey(), image.cacheKey());
    // The extreme margin guards the arithmetic: 50 minus the smallest int does not fit in an int.
    EXPECT_EQ(service.trimTransparentBorders(image, std::numeric_limits<int>::min()).cacheKey(), image.cacheKey());
}

TEST(VisionAIService, RecognisedLinesAreJoinedAndNoLinesIsAnError) {
    const QImage page = TestImages::makeSolid(10, 10, Qt::white);
    const OCRResult result =
        serviceWith(std::make_shared<FakeMasks>(), {"First line", "İkinci satır"}).recognizeText(page);
    EXPECT_EQ(result, (OCRResult{QStringLiteral("First line\nİkinci satır"), 2}));
    try {
        serviceWith(std::make_shared<FakeMasks>()).recognizeText(page);
        FAIL() << "no lines, no result";
    } catch (const VisionAIError& error) {
        EXPECT_EQ(error.errorCase(), VisionAIError::Case::noTextDetected);
        // description() follows the current language of the program, so the expected text is
        // looked up for that language and not written out.
        EXPECT_EQ(error.description(),
                  VisionAIError::localizedDescription(VisionAIError::Case::noTextDetected, AppLanguage::current()));
    }
}

TEST(VisionAIError, DescriptionsAreBilingual) {
    using Case = VisionAIError::Case;
    EXPECT_EQ(VisionAIError::localizedDescription(Case::noTextDetected, AppLanguage::tr),
              QStringLiteral("Görselde okunabilir metin bulunamadı."));
    EXPECT_EQ(VisionAIError::localizedDescription(Case::noTextDetected, AppLanguage::en),
              QStringLiteral("No readable text detected in this image."));
    EXPECT_EQ(VisionAIError::localizedDescription(Case::maskGenerationFailed, AppLanguage::tr),
              QStringLiteral("Ön plan maskesi oluşturulamadı."));
    EXPECT_EQ(VisionAIError::localizedDescription(Case::noForegroundSubject, AppLanguage::en),
              QStringLiteral(
                  "No salient foreground subject detected — try 'Magic Color Key' mode for flat/solid backgrounds."));
    // Languages without a pack entry show the English text.
    EXPECT_EQ(VisionAIError::localizedDescription(Case::maskGenerationFailed, AppLanguage::de),
              QStringLiteral("Could not generate foreground mask."));
    EXPECT_TRUE(VisionAIError::noTextDetected() == VisionAIError::noTextDetected());
    EXPECT_FALSE(VisionAIError::noTextDetected() == VisionAIError::maskGenerationFailed());
}

// Runs the real detector on a red disc that covers 100 to 200 across and 50 to 150 down. The
// bounds are loose because segmentation and smoothed edges give no exact levels; the samples lie
// at the centre and near two corners.
TEST(GrabCutSubjectDetector, FindsAStandOutSubjectAndNothingInAFlatImage) {
    QImage image = TestImages::makeSolid(300, 200, QColor(120, 130, 140));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(230, 30, 40));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(150, 100), 50, 50);
    }
    const GrabCutSubjectDetector detector;
    const QImage mask = detector.foregroundInstanceMask(image);
    ASSERT_EQ(mask.size(), image.size());
    EXPECT_GT(maskAt(mask, 150, 100), 200);
    EXPECT_LT(maskAt(mask, 5, 5), 50);
    EXPECT_LT(maskAt(mask, 290, 190), 50);

    // A uniform image has nothing that stands out, and a single pixel has no surroundings to
    // compare with. Both must end in an error and not in an empty mask.
    EXPECT_THROW(detector.foregroundInstanceMask(TestImages::makeSolid(300, 200, Qt::gray)), VisionAIError);
    EXPECT_THROW(detector.foregroundInstanceMask(TestImages::makeSolid(1, 1, Qt::gray)), VisionAIError);
    EXPECT_THROW(detector.personMask(image), VisionAIError);  // no face
}

TEST(TesseractTextRecognizer, ReadsAPageAndNothingFromABlankOne) {
    // As every program that reads text must, the test ends the pooled engines before it returns:
    // under the leak checker an engine shutDown misses shows up as lost memory.
    struct EndsRecognition {
        // Declared first, so it is destroyed last, after the service, and it also runs when a
        // check ends the test early.
        ~EndsRecognition() { TesseractTextRecognizer::shutDown(); }
    } endsRecognition;
    const QImage page = RecognitionImages::makeTextPage({"Lensmere reads this page", "Second line 2026"}, 40);
    // Built without arguments, unlike the services above, so it reads the page with its own
    // recognizer and not a fake.
    const VisionAIService service;
    const OCRResult result = service.recognizeText(page);
    EXPECT_EQ(result.lineCount, 2);
    EXPECT_EQ(result.fullText, QStringLiteral("Lensmere reads this page\nSecond line 2026"));
    // A blank page and a single pixel both give no lines, which reaches the caller as an error,
    // just as with the empty fake.
    EXPECT_THROW(service.recognizeText(TestImages::makeSolid(400, 300, Qt::white)), VisionAIError);
    EXPECT_THROW(service.recognizeText(TestImages::makeSolid(1, 1, Qt::black)), VisionAIError);
}
