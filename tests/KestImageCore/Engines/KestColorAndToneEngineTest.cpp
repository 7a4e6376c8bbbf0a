/*
 * Checks the tone adjustments and look presets first as data (names, JSON, neutrality), then runs
 * the engine on small synthetic images and reads single pixels back. Expected colours are worked
 * out by hand on the encoded 0–255 values and compared within about one level where rounding
 * matters; the looks and warmth are mostly held to a direction and a minimum margin. Image cache
 * keys serve as identity: an equal key means the engine handed back the same pixel data instead of
 * rendering.
 */
#include "KestImageCore/Engines/KestColorAndToneEngine.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

using namespace TestImages;

namespace {

// A later argument can be set only by spelling out the earlier ones at their neutral values, 1 for
// contrast and saturation and 0 for the other numbers. The order must match KestToneAdjustments,
// because six doubles in a row would swap without a compile error.
KestToneAdjustments tone(double exposure = 0, double contrast = 1, double saturation = 1, double vibrance = 0,
                         double warmth = 0, double vignette = 0, KestColorLookPreset look = KestColorLookPreset::none) {
    return {exposure, contrast, saturation, vibrance, warmth, vignette, look};
}

QImage grey(int level, int size = 16) {
    return makeSolid(size, size, QColor(level, level, level));
}

}  // namespace

// The raw value also serves as the id and as the stored JSON string, so a renamed or reordered
// preset fails here. Lookup is case-sensitive, hence "None" finds nothing.
TEST(KestColorLookPresetTest, TableInDeclarationOrder) {
    QStringList raws, names;
    for (const KestColorLookPreset preset : allCases<KestColorLookPreset>()) {
        raws << rawValue(preset);
        names << displayName(preset);
        EXPECT_EQ(id(preset), rawValue(preset));
        EXPECT_EQ(fromRawValue<KestColorLookPreset>(rawValue(preset)), preset);
    }
    EXPECT_EQ(raws,
              QStringList({"none", "vividStudio", "warmEditorial", "coolCinema", "monochromeNoir", "crispProduct"}));
    EXPECT_EQ(names, QStringList({"Original", "Vivid Studio", "Warm Editorial", "Cool Cinema", "Monochrome Noir",
                                  "Crisp Product"}));
    EXPECT_FALSE(fromRawValue<KestColorLookPreset>("None"));
}

TEST(KestToneAdjustmentsTest, CodingRequiresEveryKey) {
    // All six numbers differ, so two fields swapped in coding would show in the text or in the
    // round trip.
    const KestToneAdjustments adjustments = tone(0.5, 1.2, 0.9, 0.1, -0.3, 0.25, KestColorLookPreset::coolCinema);
    EXPECT_EQ(KestJSONWriter::compact(adjustments.toJson()),
              R"({"contrast":1.2,"exposureEV":0.5,"look":"coolCinema","saturation":0.9,"vibrance":0.1,)"
              R"("vignette":0.25,"warmth":-0.3})");
    EXPECT_EQ(KestToneAdjustments::fromJson(adjustments.toJson()), adjustments);

    for (const char* key : {"exposureEV", "contrast", "saturation", "vibrance", "warmth", "vignette", "look"}) {
        QJsonObject missing = adjustments.toJson();
        missing.remove(key);
        EXPECT_FALSE(KestToneAdjustments::fromJson(missing)) << key;
        QJsonObject wrong = adjustments.toJson();
        // A boolean is the wrong type for the six numbers and for the look string alike, so one
        // value serves every key.
        wrong.insert(key, QJsonValue(true));
        EXPECT_FALSE(KestToneAdjustments::fromJson(wrong)) << key;
    }
    QJsonObject unknownLook = adjustments.toJson();
    unknownLook.insert("look", "sepia");
    EXPECT_FALSE(KestToneAdjustments::fromJson(unknownLook));
    EXPECT_FALSE(KestToneAdjustments::fromJson(QJsonValue("tone")));
}

// Each field is measured by its distance from neutral: contrast 1.004 is off by 0.004 and passes,
// while exposure 0.005 fails. The vignette of -0.006 shows that the magnitude counts, not the
// sign.
TEST(KestToneAdjustmentsTest, NeutralWithinTolerance) {
    EXPECT_TRUE(KestToneAdjustments::neutral.isNeutral());
    EXPECT_EQ(KestToneAdjustments::neutral, tone());
    EXPECT_TRUE(tone(0.004, 1.004, 0.996, -0.004, 0.004, 0.0049).isNeutral());
    EXPECT_FALSE(tone(0.005).isNeutral());
    EXPECT_FALSE(tone(0, 1, 1, 0, 0, 0.008).isNeutral());
    EXPECT_FALSE(tone(0, 1, 1, 0, 0, -0.006).isNeutral());
    EXPECT_FALSE(tone(0, 1, 1, 0, 0, 0, KestColorLookPreset::monochromeNoir).isNeutral());
}

TEST(KestColorAndToneEngineTest, NeutralReturnsTheSameImage) {
    const QImage image = makeGradient(32, 24);
    EXPECT_EQ(KestColorAndToneEngine().apply(KestToneAdjustments::neutral, image).cacheKey(), image.cacheKey());
}

// Both values lie outside the neutral tolerance, so the engine does render: the cache key changes
// while the pixels stay equal.
TEST(KestColorAndToneEngineTest, WeakOrNegativeVignetteRendersOnceUnchanged) {
    const QImage image = makeGradient(40, 30);
    for (const double vignette : {0.008, -0.2}) {
        const QImage result = KestColorAndToneEngine().apply(tone(0, 1, 1, 0, 0, vignette), image);
        EXPECT_NE(result.cacheKey(), image.cacheKey()) << vignette;
        EXPECT_EQ(result.format(), QImage::Format_RGBA8888_Premultiplied);
        EXPECT_EQ(result, image) << vignette;
    }
}

TEST(KestColorAndToneEngineTest, ExposureContrastAndSaturation) {
    const KestColorAndToneEngine engine;
    // +1 EV doubles the encoded values.
    EXPECT_TRUE(colorsClose(pixelAt(engine.apply(tone(1), grey(60)), 3, 3), QColor(120, 120, 120), 1));
    // Contrast scales about mid-grey: 0.25 → 0.2 at 1.2, mid-grey stays.
    EXPECT_TRUE(colorsClose(pixelAt(engine.apply(tone(0, 1.2), grey(64)), 3, 3), QColor(51, 51, 51), 1));
    // 128 lies only half a level above the pivot of 127.5, so a gain of 1.2 moves it by a tenth of
    // a level.
    EXPECT_TRUE(colorsClose(pixelAt(engine.apply(tone(0, 1.2), grey(128)), 3, 3), QColor(128, 128, 128), 1));
    // Exposure comes before contrast: 64 → 128 → about mid-grey, not 64 → 1 → 2.
    EXPECT_NEAR(pixelAt(engine.apply(tone(1, 2), grey(64)), 3, 3).red(), 128.5, 1);
    // Saturation 0 leaves the luma grey.
    const QColor mixed = pixelAt(engine.apply(tone(0, 1, 0), makeSolid(8, 8, QColor(200, 40, 90))), 2, 2);
    EXPECT_EQ(mixed.red(), mixed.green());
    EXPECT_EQ(mixed.green(), mixed.blue());
    // 42.52 + 28.61 + 6.50 gives about 77.6.
    EXPECT_NEAR(mixed.red(), 0.2126 * 200 + 0.7152 * 40 + 0.0722 * 90, 1);
}

TEST(KestColorAndToneEngineTest, WarmthShiftsTheWhitePoint) {
    const KestColorAndToneEngine engine;
    // Grey starts with equal channels, so any gap between red and blue comes from warmth alone.
    const QColor warm = pixelAt(engine.apply(tone(0, 1, 1, 0, 1), grey(160)), 1, 1);
    const QColor cool = pixelAt(engine.apply(tone(0, 1, 1, 0, -1), grey(160)), 1, 1);
    EXPECT_GT(warm.red(), warm.blue() + 20);
    EXPECT_GT(cool.blue(), cool.red() + 10);
}

TEST(KestColorAndToneEngineTest, LooksHaveTheirCharacter) {
    const KestColorAndToneEngine engine;
    const QImage colour = makeSolid(8, 8, QColor(180, 90, 60));
    const QColor noir =
        pixelAt(engine.apply(tone(0, 1, 1, 0, 0, 0, KestColorLookPreset::monochromeNoir), colour), 1, 1);
    EXPECT_EQ(noir.red(), noir.green());
    EXPECT_EQ(noir.green(), noir.blue());
    const QColor vivid = pixelAt(
        engine.apply(tone(0, 1, 1, 0, 0, 0, KestColorLookPreset::vividStudio), makeSolid(8, 8, QColor(140, 120, 110))),
        1, 1);
    EXPECT_GT(vivid.red() - vivid.blue(), 30);  // the weak colour was 30 apart
    const QColor cool = pixelAt(engine.apply(tone(0, 1, 1, 0, 0, 0, KestColorLookPreset::coolCinema), grey(128)), 1, 1);
    EXPECT_GT(cool.blue(), cool.red());
    const QColor crisp =
        pixelAt(engine.apply(tone(0, 1, 1, 0, 0, 0, KestColorLookPreset::crispProduct), grey(128)), 1, 1);
    // The look lifts by 0.02 and then scales by 1.08 about mid-grey: 0.02 × 1.08 × 255 + 127.5 is
    // about 133. Treating the input 128 as exactly 0.5 costs about half a level, which the
    // tolerance covers.
    EXPECT_NEAR(crisp.red(), (0.5 + 0.02 - 0.5) * 1.08 * 255 + 127.5, 1);
}

TEST(KestColorAndToneEngineTest, VignetteDarkensTheCornersOnly) {
    const QImage result = KestColorAndToneEngine().apply(tone(0, 1, 1, 0, 0, 0.5), grey(200, 200));
    EXPECT_EQ(pixelAt(result, 100, 100), QColor(200, 200, 200));
    // The bound is 200 × 0.3 + 2 = 62 for a strength of 0.5. The middle of the top edge is nearer
    // the centre than the corner is, so it must stay brighter.
    EXPECT_LT(pixelAt(result, 0, 0).red(), 200 * (1 - 0.7) + 2);
    EXPECT_GT(pixelAt(result, 100, 0).red(), pixelAt(result, 0, 0).red());
}

TEST(KestColorAndToneEngineTest, TransparencyIsKept) {
    QImage image = makeSolid(10, 10, QColor(255, 0, 0, 128));
    image.setPixelColor(0, 0, Qt::transparent);
    const QImage result = KestColorAndToneEngine().apply(tone(0.5, 1.1, 1.2), image);
    EXPECT_EQ(qAlpha(result.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(result.pixel(5, 5)), 128);
    // Red is read as straight colour, so it must stay near 255 although its premultiplied byte at
    // alpha 128 is only 128.
    EXPECT_GT(pixelAt(result, 5, 5).red(), 250);
}

// Huge, infinite and NaN parameters must still give an image of the input's size; the resulting
// colours are deliberately left open. A null image comes back null even when the adjustment is not
// neutral.
TEST(KestColorAndToneEngineTest, AbsurdValuesNeverCrash) {
    const QImage image = makeGradient(12, 12);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const KestToneAdjustments& t :
         {tone(1e6), tone(-1e6), tone(nan, nan, nan, nan, nan, nan), tone(inf, -inf), tone(0, 1, 1, 0, 1e9, 1e9)}) {
        const QImage result = KestColorAndToneEngine().apply(t, image);
        EXPECT_EQ(result.size(), image.size());
    }
    EXPECT_TRUE(KestColorAndToneEngine().apply(tone(1), QImage()).isNull());
}
