/*
 * Runs the segmentation on drawn scenes whose right answer is known and samples the grey mask: 255
 * is subject, 0 is background. Colour keying is tested with a target, a tolerance and a choice
 * between removing only what the border reaches and removing every match. The automatic mode must
 * find a strongly coloured disc, or fall back to keying when nothing stands out, while the
 * portrait mode must fail when there is no face. Failures arrive as exceptions, which a helper
 * turns into comparable values. Colour and settings types are checked for clamping and JSON.
 */
#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "KestImageCore/Engines/KestSubjectMask.h"
#include "KestImageCore/Engines/KestSubjectSegmentationEngine.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <QRandomGenerator>

using namespace TestImages;

namespace {

// The struct is filled by position: mode, feather, target, tolerance, contiguity. The parameters
// come in another order so that the common keying tests can leave out mode and feather.
KestSegmentationSettings keySettings(KestRGBAColor target, double tolerance, bool contiguous,
                                     KestSegmentationMode mode = KestSegmentationMode::colorKeyMagic,
                                     double feather = 0) {
    return {mode, feather, target, tolerance, contiguous};
}

// A product on a white sweep: a dark box in the middle with a white label inside it that does not
// touch the background.
QImage productOnWhite() {
    QImage image = makeSolid(120, 100, Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(30, 20, 60, 60), QColor(40, 60, 90));
    // The label covers columns 50 to 69 and rows 40 to 59, leaving 20 dark pixels on each side
    // between it and the white ground.
    painter.fillRect(QRect(50, 40, 20, 20), Qt::white);
    return image;
}

// A textured background with a strongly coloured disc in the middle: something that stands out.
QImage salientDisc(int size = 240) {
    QImage image(size, size, QImage::Format_RGBA8888_Premultiplied);
    QRandomGenerator random(7);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // One offset of 0 to 11 is added to all three channels, so the ground varies slightly
            // in brightness but hardly in hue. The fixed seed gives the same texture on every run.
            const int n = int(random.bounded(12));
            image.setPixelColor(x, y, QColor(120 + n, 130 + n, 125 + n));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 30, 40));
    // The radius is a fifth of the side: 48 pixels around (120, 120) at the default size.
    painter.drawEllipse(QPointF(size / 2.0, size / 2.0), size / 5.0, size / 5.0);
    return image;
}

// Reads the red channel alone, which is enough for a mask with equal channels.
int grey(const QImage& mask, int x, int y) {
    return qRed(mask.pixel(x, y));
}

// Counts values from 9 to 246. The slack at both ends keeps nearly black and nearly white pixels
// from passing for a soft edge.
int intermediatePixels(const QImage& mask) {
    int count = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (grey(mask, x, y) > 8 && grey(mask, x, y) < 247) ++count;
    return count;
}

// Runs the body and returns the case of the error it throws. Exceptions of other types are not
// caught here and reach the test framework.
template <typename F>
KestImageCoreError::Case failureOf(F&& body) {
    try {
        body();
    } catch (const KestImageCoreError& error) {
        return error.errorCase();
    }
    // Records a failure without leaving the function, so a value must still be returned. A body
    // that throws nothing therefore fails the test whatever the caller compares the result with.
    ADD_FAILURE() << "no KestImageCoreError";
    return KestImageCoreError::Case::unreadableImage;
}

}  // namespace

TEST(KestRGBAColorTest, InitializersAndCoding) {
    EXPECT_EQ(KestRGBAColor(1.2, -0.1, 0.5, 2), KestRGBAColor(1, 0, 0.5, 1));
    const KestRGBAColor hex = KestRGBAColor::fromHex(0x3366FF, 0.5);
    // 0x33 is 51, and 51 / 255 = 0.2; 0x66 is 102, giving 0.4; 0xFF gives 1.
    EXPECT_DOUBLE_EQ(hex.r, 0.2);
    EXPECT_DOUBLE_EQ(hex.g, 0.4);
    EXPECT_DOUBLE_EQ(hex.b, 1.0);
    EXPECT_DOUBLE_EQ(hex.a, 0.5);
    EXPECT_DOUBLE_EQ(KestRGBAColor::fromHex(0, 3).a, 3);  // not clamped
    EXPECT_EQ(KestRGBAColor::white(), KestRGBAColor(1, 1, 1, 1));
    EXPECT_EQ(KestRGBAColor::clear(), KestRGBAColor(0, 0, 0, 0));

    EXPECT_EQ(KestJSONWriter::compact(KestRGBAColor(0.25, 0.5, 1, 1).toJson()), R"({"a":1,"b":1,"g":0.5,"r":0.25})");
    const std::optional<KestRGBAColor> loose =
        KestRGBAColor::fromJson(QJsonObject{{"r", 2}, {"g", 0}, {"b", 0}, {"a", 1}});
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->r, 2);  // decoding does not clamp
    // A missing alpha makes decoding fail; it is not taken as 1.
    EXPECT_FALSE(KestRGBAColor::fromJson(QJsonObject{{"r", 1}, {"g", 0}, {"b", 0}}));
}

TEST(KestSegmentationSettingsTest, ModesAndCoding) {
    QStringList raws, english, turkish;
    for (const KestSegmentationMode mode : allCases<KestSegmentationMode>()) {
        raws << rawValue(mode);
        english << labelEN(mode);
        turkish << labelTR(mode);
        EXPECT_EQ(fromRawValue<KestSegmentationMode>(id(mode)), mode);
    }
    // The order of the cases is part of the check, and the two label lists below follow it.
    EXPECT_EQ(raws, QStringList({"autoAI", "portraitAI", "colorKeyMagic"}));
    EXPECT_EQ(english, QStringList({"Auto Subject AI", "Portrait Person AI", "Magic Color-Key"}));
    EXPECT_EQ(turkish, QStringList({"Otomatik Obje AI", "Portre İnsan AI", "Sihirli Renk Anahtarı"}));

    const KestSegmentationSettings settings =
        keySettings(KestRGBAColor(0.1, 0.2, 0.3, 1), 0.22, false, KestSegmentationMode::portraitAI, 1.5);
    // Compares the whole text, so key order, nesting and the number format are all fixed.
    EXPECT_EQ(KestJSONWriter::compact(settings.toJson()),
              R"({"colorKeyContiguous":false,"colorKeyTarget":{"a":1,"b":0.3,"g":0.2,"r":0.1},)"
              R"("colorKeyTolerance":0.22,"edgeFeather":1.5,"mode":"portraitAI"})");
    EXPECT_EQ(KestSegmentationSettings::fromJson(settings.toJson()), settings);
    for (const char* key : {"mode", "edgeFeather", "colorKeyTarget", "colorKeyTolerance", "colorKeyContiguous"}) {
        QJsonObject missing = settings.toJson();
        missing.remove(key);
        EXPECT_FALSE(KestSegmentationSettings::fromJson(missing)) << key;
    }
    QJsonObject unknown = settings.toJson();
    unknown.insert("mode", "magic");
    EXPECT_FALSE(KestSegmentationSettings::fromJson(unknown));
}

TEST(KestSubjectSegmentationEngineTest, ColorKeyRemovesTheBorderConnectedBackground) {
    const KestSubjectSegmentationEngine engine;
    const QImage product = productOnWhite();
    // A tolerance is a share of the largest RGB distance, about 441.67, so 0.22 allows about 97.
    // The box colour is about 334 from white and stays well outside.
    const QImage contiguous = engine.generateSubjectMask(product, keySettings(KestRGBAColor::white(), 0.22, true));
    ASSERT_EQ(contiguous.size(), product.size());
    EXPECT_EQ(grey(contiguous, 2, 2), 0);      // background
    EXPECT_EQ(grey(contiguous, 35, 25), 255);  // product
    // The label is as white as the target but enclosed by the box, so a search that starts at the
    // border never reaches it.
    EXPECT_EQ(grey(contiguous, 60, 50), 255);  // the label inside stays
    // The mask itself is opaque everywhere; the answer is in its grey value, not in its alpha.
    EXPECT_EQ(qAlpha(contiguous.pixel(2, 2)), 255);

    // Without contiguity each pixel is judged by colour alone, wherever it lies.
    const QImage everywhere = engine.generateSubjectMask(product, keySettings(KestRGBAColor::white(), 0.22, false));
    EXPECT_EQ(grey(everywhere, 2, 2), 0);
    EXPECT_EQ(grey(everywhere, 35, 25), 255);
    EXPECT_EQ(grey(everywhere, 60, 50), 0);  // the label goes too
}

TEST(KestSubjectSegmentationEngineTest, ColorKeyToleranceHasAFloor) {
    const KestSubjectSegmentationEngine engine;
    QImage image = makeSolid(4, 1, QColor(100, 100, 100));
    image.setPixelColor(1, 0, QColor(108, 100, 100));  // 8 away: within 0.02 × 441.67 = 8.83
    image.setPixelColor(2, 0, QColor(109, 100, 100));  // 9 away: outside
    // Colour components run from 0 to 1, so the division makes the target match the 8-bit value
    // 100 exactly.
    const KestRGBAColor key(100 / 255.0, 100 / 255.0, 100 / 255.0, 1);
    // The tolerance of 0 passed here acts as 0.02. Taken literally, it would keep pixel 1, which
    // is 8 away from the key.
    const QImage mask = engine.generateSubjectMask(image, keySettings(key, 0, false));
    EXPECT_EQ(grey(mask, 0, 0), 0);
    EXPECT_EQ(grey(mask, 1, 0), 0);
    EXPECT_EQ(grey(mask, 2, 0), 255);
}

TEST(KestSubjectSegmentationEngineTest, TransparentPixelsCountAsBlackAndFeatherLeavesTheKeyAlone) {
    const KestSubjectSegmentationEngine engine;
    QImage image = makeSolid(20, 20, Qt::transparent);
    QPainter(&image).fillRect(QRect(5, 5, 10, 10), QColor(200, 200, 0));
    // The yellow square is about 283 from black, far beyond 0.1 × 441.67 = 44, while the
    // transparent pixels around it match the key. The last argument asks for a feather of 6, which
    // a keyed mask ignores.
    const QImage mask = engine.generateSubjectMask(
        image, keySettings(KestRGBAColor::black(), 0.1, true, KestSegmentationMode::colorKeyMagic, 6));
    EXPECT_EQ(grey(mask, 0, 0), 0);
    EXPECT_EQ(grey(mask, 10, 10), 255);
    EXPECT_EQ(intermediatePixels(mask), 0);
}

TEST(KestSubjectSegmentationEngineTest, CutoutKeepsTheSubjectOnTransparency) {
    const KestSubjectSegmentationEngine engine;
    const QImage product = productOnWhite();
    const QImage cutout = engine.extractForegroundCutout(product, keySettings(KestRGBAColor::white(), 0.22, true));
    ASSERT_EQ(cutout.size(), product.size());
    EXPECT_EQ(cutout.format(), QImage::Format_RGBA8888_Premultiplied);
    // All four channels are zero: removed pixels lose their colour as well as their alpha.
    EXPECT_EQ(cutout.pixel(2, 2), 0u);
    // Kept pixels must be identical to the source, not merely close to it.
    EXPECT_EQ(cutout.pixel(35, 25), product.pixel(35, 25));
    EXPECT_EQ(cutout.pixel(60, 50), product.pixel(60, 50));
}

TEST(KestSubjectSegmentationEngineTest, AutoFindsWhatStandsOutAndFeathersIt) {
    const KestSubjectSegmentationEngine engine;
    const QImage image = salientDisc();
    KestSegmentationSettings settings =
        keySettings(KestRGBAColor::white(), 0.22, true, KestSegmentationMode::autoAI, 0);
    const QImage hard = engine.generateSubjectMask(image, settings);
    ASSERT_EQ(hard.size(), image.size());
    EXPECT_EQ(grey(hard, 120, 120), 255);
    EXPECT_EQ(grey(hard, 5, 5), 0);
    // This point is 110 pixels right of the centre, well outside the disc's radius of 48.
    EXPECT_EQ(grey(hard, 230, 120), 0);
    settings.edgeFeather = 6;
    const QImage soft = engine.generateSubjectMask(image, settings);
    // The unfeathered mask may already have some soft edge pixels, so the test asks for more than
    // twice as many instead of a fixed number.
    EXPECT_GT(intermediatePixels(soft), 2 * intermediatePixels(hard));
    // The centre is 48 pixels from the disc's edge, too deep for this feather to weaken it.
    EXPECT_EQ(grey(soft, 120, 120), 255);
}

TEST(KestSubjectSegmentationEngineTest, AutoFallsBackToKeyingTheBottomLeftColour) {
    // Nothing stands out and there is no face: the colour of the bottom-left pixel is keyed away,
    // contiguously, whatever the settings' own target and contiguity.
    const KestSubjectSegmentationEngine engine;
    const QImage image = makeSolid(100, 80, QColor(90, 140, 200));
    // Target and contiguity are chosen to be wrong on purpose. Keying red would keep the blue
    // ground, which is about 295 away from it, and the feather of 4 would show as grey pixels if
    // it were applied.
    const KestSegmentationSettings settings =
        keySettings(KestRGBAColor(1, 0, 0, 1), 0.05, false, KestSegmentationMode::autoAI, 4);
    const QImage flat = engine.generateSubjectMask(image, settings);
    EXPECT_EQ(grey(flat, 50, 40), 0);
    EXPECT_EQ(intermediatePixels(flat), 0);  // a keyed mask is never feathered

    // A tiny ring of another colour (too small to stand out) keeps the pixel it encloses, which
    // the border cannot reach although it has the keyed colour.
    QImage ringed = makeSolid(300, 300, QColor(90, 140, 200));
    // Draws the 8 pixels around (150, 150) and leaves that one in the ground colour. The ring
    // differs from the ground by 200 in blue.
    for (int y = 149; y <= 151; ++y)
        for (int x = 149; x <= 151; ++x)
            if (x != 150 || y != 150) ringed.setPixelColor(x, y, QColor(90, 140, 0));
    const QImage mask = engine.generateSubjectMask(ringed, settings);
    EXPECT_EQ(grey(mask, 5, 5), 0);
    EXPECT_EQ(grey(mask, 149, 149), 255);
    // This pixel tells the two ways of keying apart: if the settings' false for contiguity were
    // used, it would be removed along with the ground.
    EXPECT_EQ(grey(mask, 150, 150), 255);
    EXPECT_EQ(intermediatePixels(mask), 0);  // keyed, so not feathered: the fallback ran
}

TEST(KestSubjectSegmentationEngineTest, PortraitWithoutAFaceReportsNoSubject) {
    const KestSubjectSegmentationEngine engine;
    const KestSegmentationSettings settings =
        keySettings(KestRGBAColor::white(), 0.22, true, KestSegmentationMode::portraitAI, 1);
    // The disc stands out enough for the automatic mode, so the error shows that the portrait mode
    // does not fall back to it or to keying.
    EXPECT_EQ(failureOf([&] { engine.generateSubjectMask(salientDisc(), settings); }),
              KestImageCoreError::Case::noForegroundSubject);
    EXPECT_EQ(QString::fromUtf8(KestImageCoreError::noForegroundSubject().what()),
              QString::fromUtf8("No salient foreground subject detected — try Magic Color-Key mode for solid "
                                "backgrounds."));
}

TEST(KestSubjectSegmentationEngineTest, PersonAroundFacesCoversTheBody) {
    // A face box seeds head and body; the region below it is kept, the far sides are not.
    const QImage image = salientDisc(200);
    // The face box is given in fractions of the image: columns 40 to 60 per cent and rows 30 to 50
    // per cent.
    const QImage mask = KestSubjectMask::personAroundFaces(image, {QRectF(0.4, 0.3, 0.2, 0.2)});
    EXPECT_LE(std::max(mask.width(), mask.height()), KestSubjectMask::kWorkingSide);
    // The mask may be smaller than the image, so positions are taken from its own size. Half the
    // width and two fifths of the height is the middle of the face box.
    EXPECT_EQ(grey(mask, mask.width() / 2, mask.height() * 2 / 5), 255);
    EXPECT_EQ(grey(mask, 1, 1), 0);
    EXPECT_EQ(failureOf([&] { KestSubjectMask::personAroundFaces(image, {}); }),
              KestImageCoreError::Case::noForegroundSubject);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A box with NaN or enormous values must end in the same ordinary error as an empty list.
    EXPECT_EQ(failureOf([&] { KestSubjectMask::personAroundFaces(image, {QRectF(nan, 0, 1e300, 1)}); }),
              KestImageCoreError::Case::noForegroundSubject);
}

TEST(KestSubjectSegmentationEngineTest, EmptyImagesFailCleanly) {
    const KestSubjectSegmentationEngine engine;
    for (const KestSegmentationMode mode : allCases<KestSegmentationMode>()) {
        const KestSegmentationSettings settings = keySettings(KestRGBAColor::white(), 0.2, true, mode, 2);
        // For each mode an error has to be thrown, and it must be some case other than
        // unreadableImage.
        EXPECT_NE(failureOf([&] { engine.generateSubjectMask(QImage(), settings); }),
                  KestImageCoreError::Case::unreadableImage);
        EXPECT_NE(failureOf([&] { engine.extractForegroundCutout(QImage(), settings); }),
                  KestImageCoreError::Case::unreadableImage);
    }
    // Unlike the mask calls, this one does not throw for an empty image; it returns a rectangle of
    // zero size.
    EXPECT_EQ(engine.tightAlphaBounds(QImage(), 16), QRect(0, 0, 0, 0));
}

TEST(KestSubjectSegmentationEngineTest, TightAlphaBounds) {
    const KestSubjectSegmentationEngine engine;
    EXPECT_EQ(engine.tightAlphaBounds(makeSolid(30, 20, Qt::red), 16), QRect(0, 0, 30, 20));
    // When no pixel reaches the threshold, the whole image is returned instead of an empty
    // rectangle, so callers always have an area to work with here.
    EXPECT_EQ(engine.tightAlphaBounds(makeSolid(30, 20, Qt::transparent), 16), QRect(0, 0, 30, 20));
    QImage one = makeSolid(100, 100, Qt::transparent);
    one.setPixelColor(10, 20, Qt::black);
    one.setPixelColor(70, 80, QColor(0, 0, 0, 15));  // below the threshold
    EXPECT_EQ(engine.tightAlphaBounds(one, 16), QRect(10, 20, 1, 1));
    // The threshold is inclusive: at 15 the faint pixel counts too, and the bounds run from (10,
    // 20) to (70, 80), which is 61 pixels each way.
    EXPECT_EQ(engine.tightAlphaBounds(one, 15), QRect(10, 20, 61, 61));
}
