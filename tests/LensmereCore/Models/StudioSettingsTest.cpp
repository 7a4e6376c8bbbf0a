/*
 * Pins the defaults, JSON form and enum raw values of three settings records: watermark, beautify
 * and background. The JSON checks encode a changed record, damage one key through the helpers and
 * expect decoding to give nothing, so a partial record is never filled up with defaults. Raw
 * values matter because they are what the JSON stores for enums, while labels are separate display
 * texts.
 */
#include "LensmereCore/Models/BackgroundStudioSettings.h"
#include "LensmereCore/Models/BeautifySettings.h"
#include "LensmereCore/Models/WatermarkSettings.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace {

// Starts from a complete, valid encoding, so the removed key is the only possible reason for a
// failed decode.
template <typename T>
std::optional<T> decodeWithout(const T& record, const char* key) {
    QJsonObject object = record.toJson();
    object.remove(QLatin1String(key));
    return T::fromJson(object);
}

// insert replaces the value of an existing key, so the record stays complete and only that value
// is wrong.
template <typename T>
std::optional<T> decodeWith(const T& record, const char* key, const QJsonValue& value) {
    QJsonObject object = record.toJson();
    object.insert(QLatin1String(key), value);
    return T::fromJson(object);
}

// Reads the cases in allCases order, so comparing the list catches renamed, reordered, added and
// removed cases at once.
template <typename E>
QStringList rawValuesOf() {
    QStringList raw;
    for (E value : allCases<E>())
        raw << rawValue(value);
    return raw;
}

}  // namespace

TEST(WatermarkSettings, DefaultsAreTheShippedWatermark) {
    const WatermarkSettings watermark;
    EXPECT_FALSE(watermark.enabled);
    EXPECT_EQ(watermark.text, QStringLiteral(u"© Kestrolyn"));
    // The © sign takes two UTF-8 bytes, the space one and the nine letters nine. A source file
    // read in the wrong encoding would change this count.
    EXPECT_EQ(watermark.text.toUtf8().size(), 12);
    EXPECT_EQ(watermark.opacity, 0.45);
    EXPECT_EQ(watermark.fontSize, 28);
    EXPECT_EQ(watermark.color, RGBAColor::white);
    EXPECT_EQ(watermark.position, WatermarkPosition::bottomRight);
}

TEST(BeautifySettings, DefaultsAreTheVioletAutoFrame) {
    const BeautifySettings beautify;
    EXPECT_FALSE(beautify.enabled);
    EXPECT_EQ(beautify.wallpaper, BeautifyWallpaper::violetAurora);
    // The enumerator ends in an underscore because auto is a C++ keyword; its raw value is plain
    // "auto".
    EXPECT_EQ(beautify.aspectRatio, BeautifyAspectRatio::auto_);
    EXPECT_EQ(beautify.padding, 0.08);
    EXPECT_EQ(beautify.cornerRadius, 22);
    EXPECT_EQ(beautify.shadowIntensity, 0.55);
    EXPECT_FALSE(beautify.showWindowBar);
}

TEST(BackgroundStudioSettings, DefaultsAreTransparentAutoCutout) {
    const BackgroundStudioSettings studio;
    EXPECT_FALSE(studio.enabled);
    EXPECT_EQ(studio.engine, BackgroundCutoutEngine::autoAI);
    EXPECT_EQ(studio.fillStyle, BackgroundFillStyle::transparent);
    EXPECT_EQ(studio.blurRadius, 22);
    EXPECT_EQ(studio.edgeFeather, 1);
    EXPECT_EQ(studio.colorKeyTarget, RGBAColor::white);
    EXPECT_EQ(studio.colorKeyTolerance, 0.22);
    EXPECT_TRUE(studio.colorKeyContiguous);
    EXPECT_EQ(studio.customFillColor, (RGBAColor{0.16, 0.44, 0.96, 1}));
}

TEST(StudioSettings, RecordsRoundTripAndRequireEveryKey) {
    WatermarkSettings watermark;
    // Fields are moved off their defaults so that a decoder ignoring the JSON and returning a
    // fresh record would fail.
    watermark.enabled = true;
    // The trailing space must survive, so neither direction may trim the text.
    watermark.text = QStringLiteral("x ");
    watermark.color = RGBAColor::orange;
    watermark.position = WatermarkPosition::center;
    EXPECT_EQ(WatermarkSettings::fromJson(watermark.toJson()), watermark);
    // Keys come from the encoder itself, so a newly encoded field is checked for being required
    // without a change here.
    for (const QString& key : watermark.toJson().keys()) {
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid throughout the call.
        EXPECT_FALSE(decodeWithout(watermark, key.toLatin1().constData())) << key.toStdString();
    }
    // A default QJsonValue is null, not undefined, so the key stays present and this tests a wrong
    // type, not a missing key.
    EXPECT_FALSE(decodeWith(watermark, "text", QJsonValue()));
    // An unknown raw value fails the whole record; it doesn't fall back to the default position.
    EXPECT_FALSE(decodeWith(watermark, "position", QStringLiteral("middle")));

    BeautifySettings beautify;
    beautify.wallpaper = BeautifyWallpaper::emeraldMist;
    beautify.aspectRatio = BeautifyAspectRatio::ratio4x5;
    EXPECT_EQ(BeautifySettings::fromJson(beautify.toJson()), beautify);
    // JSON holds the raw value and not the label "4:5".
    EXPECT_EQ(beautify.toJson().value("aspectRatio").toString(), QStringLiteral("ratio4x5"));
    EXPECT_EQ(BeautifySettings().toJson().value("aspectRatio").toString(), QStringLiteral("auto"));
    for (const QString& key : beautify.toJson().keys()) {
        EXPECT_FALSE(decodeWithout(beautify, key.toLatin1().constData())) << key.toStdString();
    }
    EXPECT_FALSE(decodeWith(beautify, "wallpaper", QStringLiteral("violet")));
    // The number 0 isn't accepted as false; the field needs a JSON boolean.
    EXPECT_FALSE(decodeWith(beautify, "showWindowBar", 0));

    BackgroundStudioSettings studio;
    studio.engine = BackgroundCutoutEngine::colorKeyMagic;
    studio.fillStyle = BackgroundFillStyle::customColor;
    studio.colorKeyTarget = RGBAColor{0.1, 0.9, 0.1, 1};
    EXPECT_EQ(BackgroundStudioSettings::fromJson(studio.toJson()), studio);
    for (const QString& key : studio.toJson().keys()) {
        EXPECT_FALSE(decodeWithout(studio, key.toLatin1().constData())) << key.toStdString();
    }
    // The nested colour lacks alpha, and that failure must carry up to the whole record.
    EXPECT_FALSE(decodeWith(studio, "customFillColor", QJsonObject{{"r", 1}, {"g", 1}, {"b", 1}}));
}

TEST(StudioSettings, WatermarkTextComparesExactly) {
    WatermarkSettings a;
    WatermarkSettings b;
    // One trailing space is enough to make the records differ, so comparison doesn't normalise the
    // text.
    b.text += QLatin1Char(' ');
    EXPECT_NE(a, b);
    b = a;
    b.color.a = 0.5;  // unused when drawn, but part of the value
    EXPECT_NE(a, b);
}

TEST(StudioSettings, EnumerationsListTheirRawValuesInOrder) {
    // Renaming a raw value would stop JSON already written with the old name from decoding.
    EXPECT_EQ(rawValuesOf<BackgroundCutoutEngine>(), QStringList({"autoAI", "portraitAI", "colorKeyMagic"}));
    EXPECT_EQ(rawValuesOf<BackgroundFillStyle>(),
              QStringList({"transparent", "portraitBlur", "studioWhite", "studioBlack", "sunsetGradient",
                           "oceanGradient", "auroraGradient", "customColor"}));
    EXPECT_EQ(rawValuesOf<BeautifyWallpaper>(),
              QStringList({"oceanBlue", "sunsetCoral", "violetAurora", "emeraldMist", "midnightSlate", "warmSand"}));
    EXPECT_EQ(rawValuesOf<BeautifyAspectRatio>(),
              QStringList({"auto", "ratio16x9", "ratio1x1", "ratio4x5", "ratio9x16"}));
    EXPECT_EQ(rawValuesOf<WatermarkPosition>(),
              QStringList({"bottomRight", "bottomLeft", "topRight", "topLeft", "center", "tiledDiagonal"}));
    EXPECT_EQ(fromRawValue<BeautifyAspectRatio>(u"auto"), BeautifyAspectRatio::auto_);
    // Lookup is case-sensitive.
    EXPECT_EQ(fromRawValue<BeautifyAspectRatio>(u"Auto"), std::nullopt);
}

TEST(BeautifyAspectRatio, LabelsAndNumericRatios) {
    QStringList labels;
    for (BeautifyAspectRatio ratioCase : allCases<BeautifyAspectRatio>())
        labels << label(ratioCase);
    EXPECT_EQ(labels, QStringList({"Auto", "16:9", "1:1", "4:5", "9:16"}));
    // Auto has no fixed ratio, so callers need a path of their own for the empty optional.
    EXPECT_EQ(numericRatio(BeautifyAspectRatio::auto_), std::nullopt);
    EXPECT_EQ(numericRatio(BeautifyAspectRatio::ratio16x9), 16.0 / 9.0);
    EXPECT_EQ(numericRatio(BeautifyAspectRatio::ratio1x1), 1.0);
    // Ratios are width divided by height: 4 / 5 is 0.8, below 1 for portrait. Exact comparison
    // works because the division and the literal round to the same double.
    EXPECT_EQ(numericRatio(BeautifyAspectRatio::ratio4x5), 0.8);
    EXPECT_EQ(numericRatio(BeautifyAspectRatio::ratio9x16), 0.5625);
}
