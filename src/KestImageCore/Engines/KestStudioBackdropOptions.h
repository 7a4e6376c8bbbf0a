#pragma once
// The studio backdrop engine's settings: the background style, its colours, the canvas preset, the
// subject's padding, shadows and corners, and an optional text line; and the canvas presets.
// Value types; safe from any thread.
// Coding: every key is required when decoding; a missing key, a wrong type or an unknown kind
// fails the whole record.
#include "KestImageCore/Core/KestRGBAColor.h"
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// Background styles, in this order; raw values are the case names.
enum class KestBackdropKind { transparent, solidColor, studioGradient, deepSeaGlass };

template <>
struct KestRawValues<KestBackdropKind> {
    static constexpr std::array<std::pair<KestBackdropKind, std::string_view>, 4> table{{
        {KestBackdropKind::transparent, "transparent"},
        {KestBackdropKind::solidColor, "solidColor"},
        {KestBackdropKind::studioGradient, "studioGradient"},
        {KestBackdropKind::deepSeaGlass, "deepSeaGlass"},
    }};
};
KEST_CHECK_RAW_VALUES(KestBackdropKind);

// A canvas size of a marketplace or social network; 0 stands for the subject's own size.
struct KestCanvasPreset {
    QString id;
    QString name;
    int width;
    int height;
    double defaultPaddingFraction;  // offered to callers; the compositor reads the options' padding

    // The eight presets, "original" first.
    static const QList<KestCanvasPreset>& allPresets();

    QJsonObject toJson() const;
    static std::optional<KestCanvasPreset> fromJson(const QJsonValue& value);

    bool operator==(const KestCanvasPreset&) const = default;
};

struct KestStudioBackdropOptions {
    KestBackdropKind kind;
    KestRGBAColor primaryColor;    // solid fill and first gradient colour
    KestRGBAColor secondaryColor;  // second gradient colour
    QString presetID;              // id of the canvas preset
    double paddingFraction;        // margin per side as a fraction of the canvas, used up to 0.35
    bool enableStudioShadow;       // contact and drop shadows
    double shadowOpacity;          // drop-shadow alpha; the contact shadow uses 0.55 of it
    double shadowBlur;             // drop-shadow blur in canvas pixels
    double cornerRadius;           // subject corner radius in canvas pixels; only above 0.5 rounds
    QString watermarkText;         // one line; empty after trimming means none

    // The ten keys, in declaration order.
    QJsonObject toJson() const;
    static std::optional<KestStudioBackdropOptions> fromJson(const QJsonValue& value);

    bool operator==(const KestStudioBackdropOptions&) const = default;
};
