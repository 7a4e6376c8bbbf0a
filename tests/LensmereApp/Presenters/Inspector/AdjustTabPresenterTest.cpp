#include "LensmereApp/Presenters/Inspector/AdjustTabPresenter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

using namespace AdjustTabPresenter;

namespace {
NormalizedCropRect rect(double x, double y, double w, double h) {
    NormalizedCropRect r;
    r.x = x, r.y = y, r.width = w, r.height = h;
    return r;
}
}  // namespace

TEST(AdjustTabPresenterTest, ResetCropShowsFromAThousandthAway) {
    EXPECT_FALSE(resetCropVisible(NormalizedCropRect::full));
    EXPECT_TRUE(resetCropVisible(rect(0.001, 0, 1, 1)));
    EXPECT_FALSE(resetCropVisible(rect(0.0009, 0, 0.9995, 1)));
    EXPECT_TRUE(resetCropVisible(rect(0.1625, 0.05, 0.675, 0.9)));
}

TEST(AdjustTabPresenterTest, PillsFollowCropModeAndTheCopiedEdits) {
    const Pill cropping = cropPill(true, AppLanguage::en);
    EXPECT_EQ(cropping.title, QStringLiteral("Apply Crop"));
    EXPECT_EQ(cropping.accent, PillAccent::green);
    EXPECT_TRUE(cropping.prominent);
    EXPECT_EQ(cropPill(false, AppLanguage::en).title, QStringLiteral("Crop"));
    EXPECT_FALSE(copyEditsPill(false, AppLanguage::en).enabled);
    const Pill paste = pasteEditsPill(true, AppLanguage::en);
    EXPECT_TRUE(paste.prominent);
    EXPECT_TRUE(paste.enabled);
    EXPECT_FALSE(pasteEditsPill(false, AppLanguage::en).enabled);
}

TEST(AdjustTabPresenterTest, ChipsInCaseOrderWithTheSelectedOne) {
    const QList<Chip> ratios = ratioChips(CropAspectRatio::square1x1);
    ASSERT_EQ(ratios.size(), 8);
    EXPECT_EQ(ratios[0].title, QStringLiteral("Free"));
    EXPECT_EQ(ratios[1].title, QStringLiteral("Orig"));
    EXPECT_TRUE(ratios[2].selected);
    const QList<Chip> filters = filterChips(PhotoFilterPreset::noirBW, AppLanguage::tr);
    ASSERT_EQ(filters.size(), 12);
    EXPECT_EQ(filters[4].title, QStringLiteral("Portra"));
    EXPECT_TRUE(filters[8].selected);
    EXPECT_EQ(presetNamePlaceholder(AppLanguage::tr), QString::fromUtf8("Ön ayar adı…"));
}

TEST(AdjustTabPresenterTest, SliderRowsInScreenOrderWithTheirRangesAndDefaults) {
    struct Row {
        const char* key;
        const char* label;
        double minimum, maximum, defaultValue;
    };
    const Row expected[] = {
        {"exposure", "Exposure", -2, 2, 0},          {"brightness", "Brightness", -0.4, 0.4, 0},
        {"contrast", "Contrast", 0.5, 1.75, 1},      {"highlights", "Highlights", 0, 1, 1},
        {"shadows", "Shadows", -0.5, 0.8, 0},        {"saturation", "Saturation", 0, 2, 1},
        {"vibrance", "Vibrance", -1, 1, 0},          {"warmth", "Warmth", -1, 1, 0},
        {"tint", "Tint (Green/Magenta)", -1, 1, 0},  {"clarity", "Clarity", 0, 1.5, 0},
        {"sharpness", "Sharpness", 0, 2, 0},         {"gamma", "Gamma", 0.35, 2.6, 1},
        {"noiseReduction", "Noise Reduction", 0, 1, 0}, {"vignette", "Vignette", 0, 2, 0},
        {"grain", "Film Grain", 0, 1, 0},
    };
    const QList<SliderRow> rows = adjustmentSliderRows(AppLanguage::en);
    ASSERT_EQ(rows.size(), int(std::size(expected)));
    const EditAdjustments neutral;
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(rows[i].key, QLatin1String(expected[i].key));
        EXPECT_EQ(rows[i].label, QString::fromUtf8(expected[i].label));
        EXPECT_EQ(rows[i].minimum, expected[i].minimum);
        EXPECT_EQ(rows[i].maximum, expected[i].maximum);
        EXPECT_EQ(rows[i].defaultValue, expected[i].defaultValue);
        EXPECT_EQ(sliderValue(neutral, rows[i].key), expected[i].defaultValue) << "the default is the neutral value";
        EXPECT_TRUE(rows[i].unit.isEmpty());
    }
    EXPECT_EQ(adjustmentSliderRows(AppLanguage::tr)[9].label, QStringLiteral("Netlik (Clarity)"));
    const SliderRow straighten = straightenRow(AppLanguage::en);
    EXPECT_EQ(straighten.label, QStringLiteral("Straighten"));
    EXPECT_EQ(straighten.minimum, -45);
    EXPECT_EQ(straighten.maximum, 45);
    EXPECT_EQ(straighten.unit, QString::fromUtf8("°"));
    const SliderRow strength = lutStrengthRow(AppLanguage::en);
    EXPECT_EQ(strength.label, QStringLiteral("LUT Strength"));
    EXPECT_EQ(strength.defaultValue, 1);
    EXPECT_EQ(strength.maximum, 1);
}

TEST(AdjustTabPresenterTest, SliderWritesRefuseNonFiniteValuesAndHoldOthersToTheRange) {
    QStringList keys{QStringLiteral("straightenDegrees"), QStringLiteral("customLUTIntensity")};
    for (const SliderRow& row : adjustmentSliderRows(AppLanguage::en)) keys << row.key;
    const double inf = std::numeric_limits<double>::infinity();
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        const SliderRow row = *sliderRow(key, AppLanguage::en);
        EditAdjustments edit;
        const EditAdjustments before = edit;
        for (double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
            EXPECT_FALSE(writeSliderValue(edit, key, bad));
            EXPECT_EQ(edit, before);
        }
        EXPECT_TRUE(writeSliderValue(edit, key, 1e300));
        EXPECT_EQ(sliderValue(edit, key), row.maximum);
        EXPECT_TRUE(writeSliderValue(edit, key, -1e300));
        EXPECT_EQ(sliderValue(edit, key), row.minimum);
        const double inside = (row.minimum + row.maximum) / 3;
        EXPECT_TRUE(writeSliderValue(edit, key, inside));
        EXPECT_EQ(sliderValue(edit, key), inside);
    }
    // Fields that are not sliders of the tab, and no field at all.
    for (const char* other : {"quarterTurns", "invertColors", "cropRect", "", "Exposure"}) {
        EditAdjustments edit;
        EXPECT_FALSE(writeSliderValue(edit, QString::fromLatin1(other), 0.5)) << other;
        EXPECT_EQ(sliderValue(edit, QString::fromLatin1(other)), std::nullopt) << other;
        EXPECT_EQ(edit, EditAdjustments());
    }
}

TEST(AdjustTabPresenterTest, QuarterTurnsStayInZeroToThreeAndFlipsToggle) {
    EditAdjustments edit;
    applyTransform(edit, TransformAction::rotateLeft);
    EXPECT_EQ(edit.quarterTurns, 3);
    applyTransform(edit, TransformAction::rotateRight);
    applyTransform(edit, TransformAction::rotateRight);
    EXPECT_EQ(edit.quarterTurns, 1);
    edit.quarterTurns = 3;
    applyTransform(edit, TransformAction::rotateRight);
    EXPECT_EQ(edit.quarterTurns, 0);
    for (int i = 0; i < 4; ++i) applyTransform(edit, TransformAction::rotateLeft);
    EXPECT_EQ(edit.quarterTurns, 0);
    applyTransform(edit, TransformAction::flipVertical);
    EXPECT_TRUE(edit.flipVertical);
    EXPECT_FALSE(edit.flipHorizontal);
    const QList<TransformButton> buttons = transformButtons(AppLanguage::en);
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[0].title, QStringLiteral("Rotate L"));
    EXPECT_EQ(buttons[3].action, TransformAction::flipVertical);
}

TEST(AdjustTabPresenterTest, LookupTableBlockAndPresetTitles) {
    EditAdjustments edit;
    EXPECT_FALSE(lutLoaded(edit));
    edit.customLUTPath = QString();
    EXPECT_FALSE(lutLoaded(edit)) << "an empty path is no table";
    edit.customLUTPath = QStringLiteral("/home/me/looks/teal and orange.v2.cube");
    EXPECT_TRUE(lutLoaded(edit));
    EXPECT_EQ(lutFileName(edit), QStringLiteral("teal and orange.v2.cube"));
    const Pill load = loadLUTPill(AppLanguage::en);
    EXPECT_EQ(load.title, QString::fromUtf8("Load 3D .cube LUT…"));
    EXPECT_EQ(accentName(load.accent), QStringLiteral("indigo"));
    EXPECT_FALSE(load.prominent);

    CustomEditPreset preset;
    preset.name = QStringLiteral("Two\nlines\r\tand a tab");
    EXPECT_EQ(presetCellTitle(preset), QStringLiteral("Two lines  and a tab"));
}
