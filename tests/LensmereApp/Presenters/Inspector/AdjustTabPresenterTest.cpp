/*
 * Checks what the adjust tab shows and how it writes edits back. The slider rows are compared with
 * the parameter table in EditAdjustmentsSchema, so ranges and defaults are not repeated here, and
 * writeSliderValue and sliderValue reach the fields of EditAdjustments by the same string keys.
 * Pills, chips, transforms and the lookup table block are checked on plain values.
 */
#include "LensmereApp/Presenters/Inspector/AdjustTabPresenter.h"
#include "LensmereCore/Models/EditAdjustmentsSchema.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

using namespace AdjustTabPresenter;

namespace {
// Sets the fields directly, so a rectangle that reaches past the edge, such as x 0.001 with width
// 1, arrives exactly as written.
NormalizedCropRect rect(double x, double y, double w, double h) {
    NormalizedCropRect r;
    r.x = x, r.y = y, r.width = w, r.height = h;
    return r;
}
}  // namespace

TEST(AdjustTabPresenterTest, ResetCropShowsFromAThousandthAway) {
    EXPECT_FALSE(resetCropVisible(NormalizedCropRect::full));
    EXPECT_TRUE(resetCropVisible(rect(0.001, 0, 1, 1)));
    // Each side is judged by itself: 0.0009 and 0.0005 are both under a thousandth, and their sum
    // of 0.0014 does not count.
    EXPECT_FALSE(resetCropVisible(rect(0.0009, 0, 0.9995, 1)));
    EXPECT_TRUE(resetCropVisible(rect(0.1625, 0.05, 0.675, 0.9)));
}

TEST(AdjustTabPresenterTest, PillsFollowCropModeAndTheCopiedEdits) {
    const Pill cropping = cropPill(true, AppLanguage::en);
    EXPECT_EQ(cropping.title, QStringLiteral("Apply Crop"));
    EXPECT_EQ(cropping.accent, PillAccent::green);
    EXPECT_TRUE(cropping.prominent);
    EXPECT_EQ(cropPill(false, AppLanguage::en).title, QStringLiteral("Crop"));
    // With false, both the copy and the paste pill are disabled rather than left out.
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
    // The chips are checked by position, so inserting or moving an enum case shifts these indices
    // and the ones for the filters below.
    EXPECT_TRUE(ratios[2].selected);
    const QList<Chip> filters = filterChips(PhotoFilterPreset::noirBW, AppLanguage::tr);
    ASSERT_EQ(filters.size(), 12);
    EXPECT_EQ(filters[4].title, QStringLiteral("Portra"));
    EXPECT_TRUE(filters[8].selected);
    EXPECT_EQ(presetNamePlaceholder(AppLanguage::tr), QString::fromUtf8("Ön ayar adı…"));
}

TEST(AdjustTabPresenterTest, SliderRowsComeFromTheParameterTable) {
    // Each row is its field's row of the table: range, default, unit and the named text of its label.
    const auto expectFromTable = [](const SliderRow& row, AppLanguage language) {
        SCOPED_TRACE(row.key.toStdString());
        // Kept in a local because the string_view made from it only points at its bytes.
        const QByteArray key = row.key.toLatin1();
        const EditAdjustmentParameter* p = EditAdjustmentsSchema::find(std::string_view(key.constData(), key.size()));
        // A failed ASSERT leaves only this lambda, so the remaining rows are still checked; the
        // trace names the key.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(row.minimum, p->minimum);
        EXPECT_EQ(row.maximum, p->maximum);
        EXPECT_EQ(row.defaultValue, p->neutral);
        // The unit is converted with its length, as a string_view need not end in a zero.
        EXPECT_EQ(row.unit, QString::fromUtf8(p->unit.data(), qsizetype(p->unit.size())));
        EXPECT_FALSE(row.label.isEmpty());
        EXPECT_EQ(row.label, S::named(p->labelKey, language));
        EXPECT_EQ(sliderValue(EditAdjustments(), row.key), p->neutral) << "the default is the neutral value";
    };
    for (AppLanguage language : {AppLanguage::en, AppLanguage::tr}) {
        const QList<SliderRow> rows = adjustmentSliderRows(language);
        for (const SliderRow& row : rows)
            expectFromTable(row, language);
        // Straighten and lookup table strength are not among the rows of the list, so they are
        // checked separately against the same table.
        expectFromTable(straightenRow(language), language);
        expectFromTable(lutStrengthRow(language), language);
    }
    // The screen order is the table's slider order, which is not the record's.
    QStringList order;
    for (const SliderRow& row : adjustmentSliderRows(AppLanguage::en))
        order << row.key;
    // Order matters to the indices below: tint is at 8 and clarity at 9.
    EXPECT_EQ(order,
              (QStringList{"exposure", "brightness", "contrast", "highlights", "shadows", "saturation", "vibrance",
                           "warmth", "tint", "clarity", "sharpness", "gamma", "noiseReduction", "vignette", "grain"}));
    EXPECT_EQ(adjustmentSliderRows(AppLanguage::en)[8].label, QStringLiteral("Tint (Green/Magenta)"));
    EXPECT_EQ(adjustmentSliderRows(AppLanguage::tr)[9].label, QStringLiteral("Netlik (Clarity)"));
    EXPECT_EQ(straightenRow(AppLanguage::en).unit, QString::fromUtf8("°"));
}

// Two kinds of bad input are told apart: NaN and the infinities return false and leave the edit
// untouched, while finite values out of range return true and are stored as the nearest limit.
TEST(AdjustTabPresenterTest, SliderWritesRefuseNonFiniteValuesAndHoldOthersToTheRange) {
    // These two have sliders but are outside adjustmentSliderRows, so they are added by hand.
    QStringList keys{QStringLiteral("straightenDegrees"), QStringLiteral("customLUTIntensity")};
    for (const SliderRow& row : adjustmentSliderRows(AppLanguage::en))
        keys << row.key;
    const double inf = std::numeric_limits<double>::infinity();
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        // Dereferenced without a check, so a key added above must be one that sliderRow knows.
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
        // Has to lie within the range to come back unchanged: 0 to 1 gives 0.333 and a range
        // symmetric about zero gives 0, but 0.8 to 1.2 would give 0.667, below its minimum.
        const double inside = (row.minimum + row.maximum) / 3;
        EXPECT_TRUE(writeSliderValue(edit, key, inside));
        EXPECT_EQ(sliderValue(edit, key), inside);
    }
    // Fields that are not sliders of the tab, and no field at all.
    for (const char* other : {"quarterTurns", "invertColors", "cropRect", "", "Exposure"}) {
        EditAdjustments edit;
        // Keys are case-sensitive: "Exposure" is refused although "exposure" is a slider. An
        // unknown key reads as nullopt rather than 0, which could be a real value.
        EXPECT_FALSE(writeSliderValue(edit, QString::fromLatin1(other), 0.5)) << other;
        EXPECT_EQ(sliderValue(edit, QString::fromLatin1(other)), std::nullopt) << other;
        EXPECT_EQ(edit, EditAdjustments());
    }
}

TEST(AdjustTabPresenterTest, QuarterTurnsStayInZeroToThreeAndFlipsToggle) {
    EditAdjustments edit;
    applyTransform(edit, TransformAction::rotateLeft);
    // One turn left from 0 wraps to 3 rather than -1; the two right turns then go 3, 0, 1.
    EXPECT_EQ(edit.quarterTurns, 3);
    applyTransform(edit, TransformAction::rotateRight);
    applyTransform(edit, TransformAction::rotateRight);
    EXPECT_EQ(edit.quarterTurns, 1);
    edit.quarterTurns = 3;
    applyTransform(edit, TransformAction::rotateRight);
    EXPECT_EQ(edit.quarterTurns, 0);
    for (int i = 0; i < 4; ++i)
        applyTransform(edit, TransformAction::rotateLeft);
    // Four left turns pass 3, 2 and 1 and end where they began.
    EXPECT_EQ(edit.quarterTurns, 0);
    applyTransform(edit, TransformAction::flipVertical);
    EXPECT_TRUE(edit.flipVertical);
    // Each flip has its own flag, so the vertical one leaves the horizontal one alone.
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
    // Only the folder part is cut off; spaces, the inner dot and the extension stay.
    EXPECT_EQ(lutFileName(edit), QStringLiteral("teal and orange.v2.cube"));
    const Pill load = loadLUTPill(AppLanguage::en);
    EXPECT_EQ(load.title, QString::fromUtf8("Load 3D .cube LUT…"));
    EXPECT_EQ(accentName(load.accent), QStringLiteral("indigo"));
    EXPECT_FALSE(load.prominent);

    CustomEditPreset preset;
    preset.name = QStringLiteral("Two\nlines\r\tand a tab");
    // Each line break or tab becomes one space, to keep the title on a single line. They are not
    // merged: the carriage return and tab together leave two spaces.
    EXPECT_EQ(presetCellTitle(preset), QStringLiteral("Two lines  and a tab"));
}
