/*
 * Checks the record of photo edits from three sides: its JSON form, its rules for neutral, rotated
 * and cropped values, and the parameter table that describes its top-level fields. Two helpers
 * supply most of the input: one record with each field moved off its default, and a JSON text in
 * which a single key is replaced. Reading is lenient about absent keys and strict about wrong
 * ones. The table tests walk its rows and use each row's member pointer to copy or reset one
 * field, so they notice a row that points to the wrong field.
 */
#include "LensmereCore/Models/EditAdjustments.h"
#include "LensmereCore/Models/EditAdjustmentsSchema.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

namespace {

// A syntax error in a test's own JSON is reported here. Without this check it would look like a
// record that was rightly refused.
std::optional<EditAdjustments> decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.constData();
    return EditAdjustments::fromJson(document.object());
}

// A record with every field away from its default, nested records included.
EditAdjustments everyFieldChanged() {
    // A field added to the record needs a line here. The reset and hash tests below take each
    // row's value from this record and fail if it equals the neutral one.
    EditAdjustments edit;
    edit.exposure = 0.7;
    edit.brightness = -0.1;
    edit.contrast = 1.2;
    edit.saturation = 0.8;
    edit.vibrance = 0.3;
    edit.warmth = -0.4;
    edit.tint = 0.2;
    edit.highlights = 0.9;
    edit.shadows = 0.25;
    edit.clarity = 0.5;
    edit.sharpness = 0.6;
    edit.gamma = 1.4;
    edit.noiseReduction = 0.35;
    edit.vignette = 0.45;
    edit.grain = 0.15;
    edit.invertColors = true;
    edit.upscale2x = true;
    edit.customLUTPath = QStringLiteral("/home/u/Looks/teal & orange.cube");
    edit.customLUTIntensity = 0.3;
    // Negative and more than a full turn, so a reader or writer that reduced it to one turn would
    // be noticed.
    edit.quarterTurns = -7;
    edit.straightenDegrees = -2.5;
    edit.flipHorizontal = true;
    edit.flipVertical = true;
    edit.cropRect.x = 1.4;  // out of range on purpose: reading must not limit it
    edit.cropRect.y = 0.1;
    edit.cropRect.width = 0.5;
    edit.cropRect.height = 0.6;
    edit.filterPreset = PhotoFilterPreset::noirBW;
    edit.autoEnhanced = true;
    edit.beautify.enabled = true;
    edit.beautify.wallpaper = BeautifyWallpaper::warmSand;
    edit.beautify.aspectRatio = BeautifyAspectRatio::ratio9x16;
    edit.beautify.padding = 0.12;
    edit.beautify.cornerRadius = 40;
    edit.beautify.shadowIntensity = 0;
    edit.beautify.showWindowBar = true;
    edit.watermark.enabled = true;
    // The letters outside ASCII and the space at the end must come back as they are, so trimming
    // the text would fail the round trip.
    edit.watermark.text = QStringLiteral(u"Ünal — 2024 ");
    edit.watermark.opacity = 0.9;
    edit.watermark.fontSize = 64;
    edit.watermark.color = RGBAColor::purple;
    edit.watermark.position = WatermarkPosition::tiledDiagonal;
    return edit;
}

// Starts from the neutral record and swaps one value for raw JSON text, which can hold things a
// typed object could not express as written. Everything else stays valid, so a refusal is due to
// this key.
QByteArray withKey(const char* key, const char* valueJson) {
    QJsonObject object = EditAdjustments().toJson();
    // Removing the key first keeps it from appearing twice in the text. For the LUT path this does
    // nothing, since the neutral record does not write that key.
    object.remove(QLatin1String(key));
    QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Cuts off the closing brace so that one more member can follow. This depends on the compact
    // format, which ends in the brace; the indented one ends in a line break.
    json.chop(1);
    return json + ",\"" + key + "\":" + valueJson + "}";
}

}  // namespace

TEST(EditAdjustments, NeutralRecordRoundTripsWithTwentySevenKeys) {
    const QJsonObject json = EditAdjustments().toJson();
    // The LUT path is written just when it is set, so a neutral record has 27 keys and a fully
    // changed one has 28.
    EXPECT_EQ(json.size(), 27);
    EXPECT_FALSE(json.contains("customLUTPath"));
    EXPECT_EQ(EditAdjustments::fromJson(json), EditAdjustments());
    EXPECT_TRUE(EditAdjustments().isIdentity());
}

TEST(EditAdjustments, EveryFieldRoundTripsUnchanged) {
    const EditAdjustments edit = everyFieldChanged();
    const QJsonObject json = edit.toJson();
    EXPECT_EQ(json.size(), 28);
    // The turns must be held as a 64-bit integer. Stored as a double, large counts would lose
    // their last digits.
    EXPECT_EQ(json.value("quarterTurns").toVariant().typeId(), QMetaType::LongLong);
    EXPECT_EQ(json.value("filterPreset").toString(), QStringLiteral("noirBW"));
    // Through text, as the library file stores it.
    const auto decoded = decode(QJsonDocument(json).toJson());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, edit);
    // Equality already covers these two values; they are named again because they are the ones a
    // reader might be tempted to limit or reduce.
    EXPECT_EQ(decoded->cropRect.x, 1.4);
    EXPECT_EQ(decoded->quarterTurns, -7);
}

TEST(EditAdjustments, MissingAndNullKeysTakeDefaults) {
    EXPECT_EQ(decode("{}"), EditAdjustments());
    // Null counts as absent, for simple values and nested records alike. A whole number written as
    // 2.0 is accepted as an integer, and a key the record does not know is ignored.
    const auto partial = decode(R"({"exposure": 1.5, "customLUTPath": null, "cropRect": null,
                                    "beautify": null, "quarterTurns": 2.0, "unknownKey": [1]})");
    ASSERT_TRUE(partial);
    EditAdjustments expected;
    expected.exposure = 1.5;
    expected.quarterTurns = 2;
    EXPECT_EQ(*partial, expected);
    EXPECT_FALSE(partial->customLUTPath.has_value());
    const auto emptyPath = decode(R"({"customLUTPath": ""})");
    ASSERT_TRUE(emptyPath);
    // A path that is present but empty stays apart from no path at all, although both count as
    // neutral in the identity test below.
    EXPECT_EQ(emptyPath->customLUTPath, QString());
}

// One bad value refuses the complete record; it does not fall back to that field's default.
// Numbers, texts and booleans are not converted into each other, and 1e30 is refused because it
// does not fit a 64-bit integer. Preset names must match in case. A nested record, once present,
// must have its keys complete and valid, unlike the top level, where a key may be missing.
TEST(EditAdjustments, PresentKeysOfTheWrongKindFailTheWholeRecord) {
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"exposure", "\"0.5\""},
        {"contrast", "true"},
        {"invertColors", "1"},
        {"customLUTPath", "42"},
        {"quarterTurns", "1.5"},
        {"quarterTurns", "1e30"},
        {"quarterTurns", "\"1\""},
        {"filterPreset", "\"Noir\""},
        {"filterPreset", "\"NoirBW\""},
        {"filterPreset", "3"},
        {"cropRect", R"({"x": 0, "y": 0, "width": 1})"},
        {"cropRect", R"({"x": 0, "y": 0, "width": 1, "height": null})"},
        {"cropRect", "[0, 0, 1, 1]"},
        {"beautify", R"({"enabled": true, "wallpaper": "violet", "aspectRatio": "auto", "padding": 0.08,
                         "cornerRadius": 22, "shadowIntensity": 0.55, "showWindowBar": false})"},
        {"beautify", R"({"enabled": true, "wallpaper": "violetAurora", "aspectRatio": "auto_",
                         "padding": 0.08, "cornerRadius": 22, "shadowIntensity": 0.55, "showWindowBar": false})"},
        {"watermark", R"({"enabled": true, "text": "x", "opacity": 0.45, "fontSize": 28,
                          "color": {"r": 1, "g": 1, "b": 1, "a": 1}})"},
        {"watermark", R"({"enabled": true, "text": "x", "opacity": 0.45, "fontSize": 28,
                          "color": {"r": 1, "g": 1, "b": 1}, "position": "center"})"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decode(withKey(c.key, c.value))) << c.key << " = " << c.value;
    }
    // The same nested objects, complete, are accepted.
    EXPECT_TRUE(decode(withKey("cropRect", R"({"x": 0, "y": 0, "width": 1, "height": 1})")));
    EXPECT_TRUE(decode(withKey("beautify", R"({"enabled": true, "wallpaper": "oceanBlue", "aspectRatio": "auto",
        "padding": 0.08, "cornerRadius": 22, "shadowIntensity": 0.55, "showWindowBar": false})")));
    // A value that is not an object is refused, while the empty object above gives the defaults.
    EXPECT_FALSE(EditAdjustments::fromJson(QJsonArray{}));
}

// Tone and crop values count as neutral when they are less than 0.001 away, and the straightening
// angle when it is less than 0.01 degrees away. Quarter turns count by their remainder after
// division by 4, so whole turns in either direction are neutral.
TEST(EditAdjustments, IdentityToleranceBoundaries) {
    // Each case changes a fresh neutral record, so the result depends on one field alone.
    const auto identityAfter = [](auto change) {
        EditAdjustments edit;
        change(edit);
        return edit.isColorAndTransformIdentity();
    };
    EXPECT_TRUE(identityAfter([](EditAdjustments& e) { e.quarterTurns = 4; }));
    EXPECT_TRUE(identityAfter([](EditAdjustments& e) { e.quarterTurns = -4; }));
    EXPECT_TRUE(identityAfter([](EditAdjustments& e) { e.straightenDegrees = 0.009; }));
    EXPECT_TRUE(identityAfter([](EditAdjustments& e) { e.customLUTPath = QString(); }));
    EXPECT_TRUE(identityAfter([](EditAdjustments& e) { e.cropRect.x = 0.0009; }));
    EXPECT_TRUE(identityAfter([](EditAdjustments& e) { e.contrast = 1.0005; }));
    // The intensity has no effect without a LUT, so changing it alone leaves the picture as it
    // was.
    EXPECT_TRUE(identityAfter([](EditAdjustments& e) { e.customLUTIntensity = 0.3; }));

    EXPECT_FALSE(identityAfter([](EditAdjustments& e) { e.quarterTurns = 1; }));
    EXPECT_FALSE(identityAfter([](EditAdjustments& e) { e.quarterTurns = -1; }));
    EXPECT_FALSE(identityAfter([](EditAdjustments& e) { e.straightenDegrees = 0.011; }));
    // The value is below the slider's range, yet it still counts as a change: the distance from
    // neutral is measured in both directions.
    EXPECT_FALSE(identityAfter([](EditAdjustments& e) { e.noiseReduction = -0.5; }));
    EXPECT_FALSE(identityAfter([](EditAdjustments& e) { e.exposure = 0.001; }));  // strictly within
    EXPECT_FALSE(identityAfter([](EditAdjustments& e) { e.customLUTPath = QStringLiteral("a.cube"); }));
    EXPECT_FALSE(identityAfter([](EditAdjustments& e) { e.cropRect.height = 0.998; }));
    EXPECT_FALSE(identityAfter([](EditAdjustments& e) { e.filterPreset = PhotoFilterPreset::fade; }));
    EXPECT_FALSE(identityAfter([](EditAdjustments& e) { e.autoEnhanced = true; }));
    EXPECT_FALSE(identityAfter([](EditAdjustments& e) { e.flipVertical = true; }));
    // A comparison with NaN is false, so it is never within the tolerance and the record counts as
    // edited.
    EXPECT_FALSE(identityAfter([](EditAdjustments& e) { e.gamma = std::nan(""); }));
}

// The narrower check covers colour and geometry and ignores what is laid on or around the picture.
// The full check includes the frame and the watermark as well.
TEST(EditAdjustments, FrameAndWatermarkSpoilOnlyFullIdentity) {
    EditAdjustments watermarked;
    watermarked.watermark.enabled = true;
    EXPECT_TRUE(watermarked.isColorAndTransformIdentity());
    EXPECT_FALSE(watermarked.isIdentity());
    EditAdjustments framed;
    framed.beautify.enabled = true;
    EXPECT_TRUE(framed.isColorAndTransformIdentity());
    EXPECT_FALSE(framed.isIdentity());
}

// Equality has no tolerance, in contrast to the identity check: a contrast of 1.0005 is neutral
// there but makes two records different here.
TEST(EditAdjustments, EqualityIsExactFieldByField) {
    EditAdjustments a;
    EditAdjustments b;
    b.contrast = 1.0005;
    EXPECT_TRUE(b.isIdentity());
    EXPECT_NE(a, b);
    b = a;
    // Negative zero equals zero in floating point, so the sign alone must not make records differ.
    // The hash test at the end relies on the same rule.
    b.exposure = -0.0;
    EXPECT_EQ(a, b);
    b.watermark.text += QLatin1Char(' ');
    EXPECT_NE(a, b);
    EditAdjustments withNaN;
    withNaN.grain = std::nan("");
    // NaN is not equal to itself, and a record that holds one inherits that.
    EXPECT_NE(withNaN, withNaN);
}

// The results are those of (n + 1) % 4 and (n + 3) % 4, where the remainder takes the sign of the
// sum. For −4 these are −3 % 4 = −3 and −1 % 4 = −1. Reducing n first and then adding would give 1
// and 3: the same picture, but a different stored number.
TEST(EditAdjustments, QuarterTurnsKeepTheSignOfTheDividend) {
    const struct {
        qint64 from;
        qint64 clockwise;
        qint64 counterClockwise;
    } cases[] = {
        {0, 1, 3},
        {3, 0, 2},
        {1, 2, 0},
        {-5, -0, -2},
        {-1, 0, 2},
        {-4, -3, -1},
        {6, 3, 1},
        {std::numeric_limits<qint64>::max(), 0, 2},  // 2^63 − 1 ≡ 3: no overflow on the way
        {std::numeric_limits<qint64>::min(), -3, -1},
    };
    for (const auto& c : cases) {
        EditAdjustments edit;
        edit.quarterTurns = c.from;
        edit.rotateClockwise();
        EXPECT_EQ(edit.quarterTurns, c.clockwise) << c.from;
        // The first rotation changed the field, so the starting value is set again before the
        // opposite one is tried.
        edit.quarterTurns = c.from;
        edit.rotateCounterClockwise();
        EXPECT_EQ(edit.quarterTurns, c.counterClockwise) << c.from;
    }
}

TEST(NormalizedCropRect, ConstructorLimitsItsArguments) {
    EXPECT_EQ(NormalizedCropRect(1.2, -0.1, 0.5, 2), NormalizedCropRect(1, 0, 0.02, 1));
    const NormalizedCropRect limited(1.2, -0.1, 0.5, 2);
    EXPECT_EQ(limited.x, 1);
    EXPECT_EQ(limited.y, 0);
    EXPECT_EQ(limited.width, 0.02);
    EXPECT_EQ(limited.height, 1);
    EXPECT_EQ(NormalizedCropRect(0.25, 0.5, 0.5, 0.25).width, 0.5);
    // The width of 0.9 is cut to the 0.5 that remains right of the origin, and the height of 0.001
    // is raised to 0.02.
    EXPECT_EQ(NormalizedCropRect(0.5, 0.5, 0.9, 0.001), NormalizedCropRect(0.5, 0.5, 0.5, 0.02));
    EXPECT_EQ(NormalizedCropRect(), NormalizedCropRect::full);
}

// These limits are tighter than those of the constructor: the origin may go up to 0.95 and each
// side is at least 0.05, so the smallest crop still fits inside the picture.
TEST(NormalizedCropRect, ClampedIsWhatTheRendererCropsTo) {
    NormalizedCropRect stored;  // fields as read from a file, not limited by the constructor
    stored.x = 0.97;
    stored.y = 0.2;
    stored.width = 0.5;
    stored.height = 0.01;
    const NormalizedCropRect clamped = stored.clamped();
    EXPECT_EQ(clamped.x, 0.95);
    EXPECT_EQ(clamped.y, 0.2);
    // Written as a subtraction because the comparison is exact: 1 − 0.95 in binary differs from
    // 0.05 in its last digits.
    EXPECT_EQ(clamped.width, 1 - 0.95);
    EXPECT_EQ(clamped.height, 0.05);
    // Built through the constructor the width is first cut to 0.03, so the lower limit wins.
    EXPECT_EQ(NormalizedCropRect(0.97, 0.2, 0.5, 0.01).clamped().width, 0.05);
    EXPECT_EQ(NormalizedCropRect::full.clamped(), NormalizedCropRect::full);
    stored.x = -3;  // outside every limit
    stored.y = 7;
    stored.width = 0;
    stored.height = -1;
    // Each field is limited from its own wrong side: x rises from −3 to 0, y falls from 7 to 0.95,
    // and both sizes rise to 0.05. The expected value passes the constructor unchanged.
    EXPECT_EQ(stored.clamped(), (NormalizedCropRect(0, 0.95, 0.05, 0.05)));
    EXPECT_TRUE(NormalizedCropRect(0.0009, 0, 1, 1).isFull());
    // The limit is strict, as in the identity check: 0.0009 still counts as the full picture and
    // 0.001 does not.
    EXPECT_FALSE(NormalizedCropRect(0.001, 0, 1, 1).isFull());
}

// These names are what the JSON of a record holds, so renaming a preset would make saved records
// with the old name unreadable.
TEST(PhotoFilterPreset, RawValuesInDeclarationOrder) {
    QStringList raw;
    for (PhotoFilterPreset preset : allCases<PhotoFilterPreset>())
        raw << rawValue(preset);
    EXPECT_EQ(raw, QStringList({"original", "vivid", "cinematic", "warmFilm", "portra", "coolMatte", "moodyDark",
                                "dramatic", "noirBW", "silverBW", "fade", "crisp"}));
    EXPECT_EQ(fromRawValue<PhotoFilterPreset>(u"silverBW"), PhotoFilterPreset::silverBW);
    EXPECT_EQ(fromRawValue<PhotoFilterPreset>(u"SilverBW"), std::nullopt);
    EXPECT_EQ(id(PhotoFilterPreset::warmFilm), QStringLiteral("warmFilm"));
}

// The free and original choices carry no number of their own, which is why their ratio is empty
// and not 0 or 1.
TEST(CropAspectRatio, RatiosLabelsAndRawValues) {
    const struct {
        CropAspectRatio ratioCase;
        const char* raw;
        std::optional<double> value;
        const char* shortLabelText;
    } cases[] = {
        {CropAspectRatio::free, "free", std::nullopt, "Free"},
        {CropAspectRatio::original, "original", std::nullopt, "Orig"},
        {CropAspectRatio::square1x1, "square1x1", 1.0, "1:1"},
        {CropAspectRatio::landscape16x9, "landscape16x9", 16.0 / 9.0, "16:9"},
        {CropAspectRatio::classic4x3, "classic4x3", 4.0 / 3.0, "4:3"},
        {CropAspectRatio::photo3x2, "photo3x2", 1.5, "3:2"},
        {CropAspectRatio::vertical9x16, "vertical9x16", 0.5625, "9:16"},
        {CropAspectRatio::portrait4x5, "portrait4x5", 0.8, "4:5"},
    };
    const auto all = allCases<CropAspectRatio>();
    // The loop reads the table at the position of each case, so differing lengths must end the
    // test first.
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i], cases[i].ratioCase);
        EXPECT_EQ(rawValue(all[i]), QLatin1String(cases[i].raw));
        EXPECT_EQ(ratio(all[i]), cases[i].value);
        EXPECT_EQ(shortLabel(all[i]), QLatin1String(cases[i].shortLabelText));
    }
    EXPECT_EQ(fromRawValue<CropAspectRatio>(u"free"), CropAspectRatio::free);
    EXPECT_EQ(fromRawValue<CropAspectRatio>(u"Free"), std::nullopt);
}

// ---- the parameter table ---------------------------------------------------------------------------

TEST(EditAdjustmentsSchema, JsonBytesAreThoseOfTheRecordBeforeTheTable) {
    // Pins the exact text, not just its meaning. QJsonObject writes its keys in sorted order, so
    // the order of the table's rows does not show. Whole numbers appear without a decimal point,
    // as in 40 and 0, and the crop's x keeps its 1.4.
    EXPECT_EQ(
        QJsonDocument(everyFieldChanged().toJson()).toJson(QJsonDocument::Compact),
        QByteArray(
            R"({"autoEnhanced":true,"beautify":{"aspectRatio":"ratio9x16","cornerRadius":40,"enabled":true,"padding":0.12,"shadowIntensity":0,"showWindowBar":true,"wallpaper":"warmSand"},"brightness":-0.1,"clarity":0.5,"contrast":1.2,"cropRect":{"height":0.6,"width":0.5,"x":1.4,"y":0.1},"customLUTIntensity":0.3,"customLUTPath":"/home/u/Looks/teal & orange.cube","exposure":0.7,"filterPreset":"noirBW","flipHorizontal":true,"flipVertical":true,"gamma":1.4,"grain":0.15,"highlights":0.9,"invertColors":true,"noiseReduction":0.35,"quarterTurns":-7,"saturation":0.8,"shadows":0.25,"sharpness":0.6,"straightenDegrees":-2.5,"tint":0.2,"upscale2x":true,"vibrance":0.3,"vignette":0.45,"warmth":-0.4,"watermark":{"color":{"a":1,"b":0.96,"g":0.34,"r":0.65},"enabled":true,"fontSize":64,"opacity":0.9,"position":"tiledDiagonal","text":"Ünal — 2024 "}})"));
}

TEST(EditAdjustmentsSchema, RowsFollowTheFieldsAndTheirNeutralValues) {
    const EditAdjustments neutral;
    const QJsonObject json = everyFieldChanged().toJson();
    std::set<std::string_view> keys;
    for (const EditAdjustmentParameter& p : EditAdjustmentsSchema::kParameters) {
        // Inserting reports whether the key was new, so a key used by two rows fails here.
        EXPECT_TRUE(keys.insert(p.key).second) << p.key;
        // The text is read up to its terminating null character and not by the length of the view,
        // so a key in the table must be the whole of a string literal.
        EXPECT_TRUE(json.contains(QLatin1String(p.key.data()))) << p.key;
        EXPECT_TRUE(EditAdjustmentsSchema::isNeutral(neutral, p)) << p.key;
        // Neutral may lie on the edge of the range: highlights run from 0 to 1 with 1 as neutral.
        EXPECT_LE(p.minimum, p.neutral) << p.key;
        EXPECT_GE(p.maximum, p.neutral) << p.key;
        // The member pointer can be of several types. For the double fields, the table's neutral
        // number must equal the record's own default exactly; the other types are covered by the
        // neutral check above.
        if (const auto* m = std::get_if<double EditAdjustments::*>(&p.member)) {
            EXPECT_EQ(neutral.*(*m), p.neutral) << p.key;
        }
        // The lookup has to return the address of this very row in the table, so neither a copy
        // nor an earlier row with the same key would pass.
        EXPECT_EQ(EditAdjustmentsSchema::find(p.key), &p);
    }
    EXPECT_EQ(EditAdjustmentsSchema::find("nonsense"), nullptr);
}

TEST(EditAdjustmentsSchema, SliderRowsHoldTheRangesLabelsAndPlacesTheTabShows) {
    struct Row {
        std::string_view key;
        double minimum, maximum, neutral;
        std::string_view labelKey;
        int sliderOrder;
    };
    // The last number is the place among the sliders, counted from 1. Zero marks a row that has a
    // range but no place there, such as the straightening angle and the LUT intensity.
    const Row expected[] = {
        {"exposure", -2, 2, 0, "exposure", 1},
        {"brightness", -0.4, 0.4, 0, "brightness", 2},
        {"contrast", 0.5, 1.75, 1, "contrast", 3},
        {"highlights", 0, 1, 1, "highlights", 4},
        {"shadows", -0.5, 0.8, 0, "shadows", 5},
        {"saturation", 0, 2, 1, "saturation", 6},
        {"vibrance", -1, 1, 0, "vibrance", 7},
        {"warmth", -1, 1, 0, "warmth", 8},
        {"tint", -1, 1, 0, "tint", 9},
        {"clarity", 0, 1.5, 0, "clarity", 10},
        {"sharpness", 0, 2, 0, "sharpness", 11},
        {"gamma", 0.35, 2.6, 1, "gammaLabel", 12},
        {"noiseReduction", 0, 1, 0, "denoiseLabel", 13},
        {"vignette", 0, 2, 0, "vignette", 14},
        {"grain", 0, 1, 0, "grain", 15},
        {"straightenDegrees", -45, 45, 0, "straighten", 0},
        {"customLUTIntensity", 0, 1, 1, "lutIntensity", 0},
    };
    // Counting over the whole table catches what the list above cannot: a row that has a place
    // among the sliders but is not expected here.
    int placed = 0;
    for (const EditAdjustmentParameter& p : EditAdjustmentsSchema::kParameters)
        placed += p.sliderOrder > 0;
    EXPECT_EQ(placed, 15) << "only the tone, colour and detail rows have a place among the sliders";
    for (const Row& row : expected) {
        const EditAdjustmentParameter* p = EditAdjustmentsSchema::find(row.key);
        // The row is read through the pointer right below, so a missing key must stop the test at
        // this point.
        ASSERT_NE(p, nullptr) << row.key;
        EXPECT_EQ(std::tuple(p->minimum, p->maximum, p->neutral), std::tuple(row.minimum, row.maximum, row.neutral))
            << row.key;
        EXPECT_EQ(p->labelKey, row.labelKey) << row.key;
        EXPECT_EQ(p->sliderOrder, row.sliderOrder) << row.key;
        // The angle is the one row in this list with a unit; the rest must have an empty one.
        EXPECT_EQ(p->unit, row.key == "straightenDegrees" ? "°" : "") << row.key;
    }
}

TEST(EditAdjustmentsSchema, ResetBringsEachFieldBackAndOnlyThatField) {
    const EditAdjustments changed = everyFieldChanged();
    // This second record collects the resets of all rows, while a fresh copy in the loop tests
    // each reset alone. If it ends up neutral, no field is without a row.
    EditAdjustments all = changed;
    for (const EditAdjustmentParameter& p : EditAdjustmentsSchema::kParameters) {
        EditAdjustments edit = changed;
        EditAdjustmentsSchema::reset(edit, p);
        // Shows that the reset did something. It holds because the changed record has no field at
        // its neutral value.
        EXPECT_NE(edit, changed) << p.key;
        // Putting the one field back gives the changed record again…
        std::visit([&](auto m) { edit.*m = changed.*m; }, p.member);
        EXPECT_EQ(edit, changed) << p.key;
        EditAdjustmentsSchema::reset(all, p);
    }
    // …and resetting every row gives the neutral record.
    EXPECT_EQ(all, EditAdjustments());
}

// Hashes are collected in one set, so each changed record must differ from the neutral one and
// also from the records tried before it. Two fields that were mixed into the hash in the same way
// would collide and fail.
TEST(EditAdjustmentsSchema, ChangingAnyOneFieldChangesTheHash) {
    const EditAdjustments base;
    const std::uint64_t neutralHash = EditAdjustmentsSchema::hash(base);
    const EditAdjustments changed = everyFieldChanged();
    std::set<std::uint64_t> seen{neutralHash};
    // Every top-level field on its own, from the neutral record…
    for (const EditAdjustmentParameter& p : EditAdjustmentsSchema::kParameters) {
        EditAdjustments edit = base;
        // The row's member pointer may have one of several types, so a generic function copies the
        // field whichever type it is.
        std::visit([&](auto m) { edit.*m = changed.*m; }, p.member);
        EXPECT_TRUE(seen.insert(EditAdjustmentsSchema::hash(edit)).second) << p.key;
    }
    // …and every field of the nested records, the crop and the watermark colour included.
    const std::vector<std::pair<const char*, std::function<void(EditAdjustments&)>>> nested{
        {"crop x", [](EditAdjustments& e) { e.cropRect.x = 0.25; }},
        {"crop y", [](EditAdjustments& e) { e.cropRect.y = 0.25; }},
        {"crop width", [](EditAdjustments& e) { e.cropRect.width = 0.5; }},
        {"crop height", [](EditAdjustments& e) { e.cropRect.height = 0.5; }},
        {"empty LUT path", [](EditAdjustments& e) { e.customLUTPath = QString(); }},
        {"frame wallpaper", [](EditAdjustments& e) { e.beautify.wallpaper = BeautifyWallpaper::oceanBlue; }},
        {"frame ratio", [](EditAdjustments& e) { e.beautify.aspectRatio = BeautifyAspectRatio::ratio1x1; }},
        {"frame padding", [](EditAdjustments& e) { e.beautify.padding = 0.2; }},
        {"frame corners", [](EditAdjustments& e) { e.beautify.cornerRadius = 5; }},
        {"frame shadow", [](EditAdjustments& e) { e.beautify.shadowIntensity = 0.1; }},
        {"frame bar", [](EditAdjustments& e) { e.beautify.showWindowBar = true; }},
        {"watermark text", [](EditAdjustments& e) { e.watermark.text += u' '; }},
        {"watermark opacity", [](EditAdjustments& e) { e.watermark.opacity = 0.5; }},
        {"watermark size", [](EditAdjustments& e) { e.watermark.fontSize = 30; }},
        {"watermark red", [](EditAdjustments& e) { e.watermark.color.r = 0.5; }},
        {"watermark green", [](EditAdjustments& e) { e.watermark.color.g = 0.5; }},
        {"watermark blue", [](EditAdjustments& e) { e.watermark.color.b = 0.5; }},
        {"watermark alpha", [](EditAdjustments& e) { e.watermark.color.a = 0.5; }},
        {"watermark position", [](EditAdjustments& e) { e.watermark.position = WatermarkPosition::center; }},
        {"contrast by a hair", [](EditAdjustments& e) { e.contrast = 1.0005; }},
    };
    // Each change starts again from the neutral record. Setting an empty LUT path must alter the
    // hash, and so must a contrast of 1.0005: the hash follows exact equality and not the
    // tolerance of the identity check.
    for (const auto& [name, change] : nested) {
        EditAdjustments edit = base;
        change(edit);
        EXPECT_TRUE(seen.insert(EditAdjustmentsSchema::hash(edit)).second) << name;
    }
    // Equal records hash equal, 0 and −0 alike.
    EditAdjustments negativeZero;
    // Negative zero has other bits than zero but compares equal. A hash taken from the raw bits
    // would break the rule that equal records hash alike, so the sign has to be removed first.
    negativeZero.exposure = -0.0;
    // The hash check below means something just when the two records are equal, so the test ends
    // here if they are not.
    ASSERT_EQ(negativeZero, base);
    EXPECT_EQ(EditAdjustmentsSchema::hash(negativeZero), neutralHash);
    // The two records are built separately, so the hash must depend on the contents of their texts
    // and not on where these lie in memory.
    EXPECT_EQ(qHash(changed), qHash(everyFieldChanged()));
}
