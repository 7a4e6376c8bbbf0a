/*
 * Supplies the caption and the numeric value of each frame ratio, and converts the frame settings
 * to JSON and back. The two ratio functions switch over the same enum and have to agree, while the
 * JSON pair shares seven keys.
 */
#include "LensmereCore/Models/BeautifySettings.h"

#include "KestKit/Utilities/KestJSONReader.h"

QString label(BeautifyAspectRatio ratio) {
    switch (ratio) {
        case BeautifyAspectRatio::auto_:
            return QStringLiteral("Auto");
        case BeautifyAspectRatio::ratio16x9:
            return QStringLiteral("16:9");
        case BeautifyAspectRatio::ratio1x1:
            return QStringLiteral("1:1");
        case BeautifyAspectRatio::ratio4x5:
            return QStringLiteral("4:5");
        case BeautifyAspectRatio::ratio9x16:
            return QStringLiteral("9:16");
    }
    return {};
}

std::optional<double> numericRatio(BeautifyAspectRatio ratio) {
    switch (ratio) {
        case BeautifyAspectRatio::auto_:
            return std::nullopt;
        case BeautifyAspectRatio::ratio16x9:
            // Floating-point literals matter here: 16 / 9 in integers would give 1.
            return 16.0 / 9.0;
        case BeautifyAspectRatio::ratio1x1:
            return 1.0;
        case BeautifyAspectRatio::ratio4x5:
            return 0.8;
        case BeautifyAspectRatio::ratio9x16:
            return 0.5625;
    }
    return std::nullopt;
}

QJsonObject BeautifySettings::toJson() const {
    return QJsonObject{
        {"enabled", enabled},
        {"wallpaper", KestJSON::encodeEnum(wallpaper)},
        {"aspectRatio", KestJSON::encodeEnum(aspectRatio)},
        {"padding", padding},
        {"cornerRadius", cornerRadius},
        {"shadowIntensity", shadowIntensity},
        {"showWindowBar", showWindowBar},
    };
}

std::optional<BeautifySettings> BeautifySettings::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    BeautifySettings settings;
    KestJSONReader reader(value.toObject());
    reader.require("enabled", settings.enabled);
    reader.require("wallpaper", settings.wallpaper);
    reader.require("aspectRatio", settings.aspectRatio);
    reader.require("padding", settings.padding);
    reader.require("cornerRadius", settings.cornerRadius);
    reader.require("shadowIntensity", settings.shadowIntensity);
    reader.require("showWindowBar", settings.showWindowBar);
    // One missing or unreadable key rejects the whole record, so the defaults set above never
    // stand in for absent values.
    if (reader.failed()) return std::nullopt;
    return settings;
}
