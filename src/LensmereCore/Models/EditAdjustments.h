#pragma once
// The non-destructive edit document of one image: which tone, colour, detail, lookup-table,
// geometry, crop, look, frame and watermark settings apply. `EditAdjustments()` is the neutral record
// (every default is the field's neutral value). The record clamps nothing: the ranges that matter are
// the render engine's. Nothing in it depends on the pixel size, so one record renders the preview
// and the full-size output alike.
//
// Value type: copied whole into undo snapshots, the copied-edits slot and presets; safe from any
// thread. JSON: missing or null keys take their defaults (an empty object reads as the neutral
// record); a present key of the wrong kind, an unknown filter-preset text, or a nested crop, frame or
// watermark object missing any key fails the whole record (std::nullopt).
//
// This header also brings in the types the edit model is made of: NormalizedCropRect,
// PhotoFilterPreset, CropAspectRatio, BeautifySettings, WatermarkSettings and, kept beside the
// record by the editor, BackgroundStudioSettings.
#include "LensmereCore/Models/BackgroundStudioSettings.h"
#include "LensmereCore/Models/BeautifySettings.h"
#include "LensmereCore/Models/CropAspectRatio.h"
#include "LensmereCore/Models/NormalizedCropRect.h"
#include "LensmereCore/Models/PhotoFilterPreset.h"
#include "LensmereCore/Models/WatermarkSettings.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// A tone, colour or crop value this close to its neutral value counts as neutral.
inline constexpr double kEditNeutralTolerance = 0.001;
// Straightening acts only beyond this many degrees.
inline constexpr double kEditStraightenNeutralTolerance = 0.01;

struct EditAdjustments {
    double exposure = 0;  // EV stops
    double brightness = 0;
    double contrast = 1;
    double saturation = 1;
    double vibrance = 0;
    double warmth = 0;  // source neutral temperature 6500 + 2400 × warmth kelvin
    double tint = 0;    // source neutral tint 80 × tint
    double highlights = 1;
    double shadows = 0;
    double clarity = 0;
    double sharpness = 0;
    double gamma = 1;
    double noiseReduction = 0;
    double vignette = 0;
    double grain = 0;
    bool invertColors = false;
    bool upscale2x = false;
    std::optional<QString> customLUTPath{};  // none or "" means no lookup table
    double customLUTIntensity = 1;
    qint64 quarterTurns = 0;       // clockwise; only the two lowest bits count (4 ≡ 0, −1 ≡ 3)
    double straightenDegrees = 0;  // positive turns the picture clockwise
    bool flipHorizontal = false;
    bool flipVertical = false;
    NormalizedCropRect cropRect = NormalizedCropRect::full;
    PhotoFilterPreset filterPreset = PhotoFilterPreset::original;
    bool autoEnhanced = false;
    BeautifySettings beautify{};
    WatermarkSettings watermark{};

    // True when the render engine has nothing to do. The LUT intensity, the frame and the watermark
    // play no part: the last two are drawn after the render.
    bool isColorAndTransformIdentity() const;
    // Also no frame and no watermark: a record for which this is false is an unsaved edit.
    bool isIdentity() const;

    // (quarterTurns + 1) remainder 4 and (quarterTurns + 3) remainder 4; the remainder keeps the sign
    // of the dividend (−5 counter-clockwise gives −2). Exact for every stored count, even the
    // extremes of the 64-bit range.
    void rotateClockwise();
    void rotateCounterClockwise();

    // 27 keys, plus "customLUTPath" when a path is present.
    QJsonObject toJson() const;
    static std::optional<EditAdjustments> fromJson(const QJsonValue& value);

    // Exact, field by field: 0 equals −0, a NaN anywhere makes two records unequal.
    friend bool operator==(const EditAdjustments&, const EditAdjustments&) = default;
};
