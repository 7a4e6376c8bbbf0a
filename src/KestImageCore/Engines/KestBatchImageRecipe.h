#pragma once
// The whole instruction for a batch of the batch pipeline: which steps run, each step's settings,
// the output encoding and the suffix of the output names. Value type; safe from any thread.
// Coding: one object whose keys are exactly the nine field names, the nested records coded by
// their own rules. Decoding requires all nine; a missing key or a value of the wrong kind fails
// the whole recipe (there is no partial recipe).
#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "KestImageCore/Engines/KestSegmentationSettings.h"
#include "KestImageCore/Engines/KestStudioBackdropOptions.h"
#include "KestImageCore/Engines/KestToneAdjustments.h"
#include "KestImageCore/Engines/KestUpscaleOptions.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

struct KestBatchImageRecipe {
    bool removeBackground;  // cut the subject out; also trims it for the backdrop
    KestSegmentationSettings segmentation;
    KestUpscaleOptions upscale;
    bool enableUpscale;
    bool applyStudioBackdrop;
    KestStudioBackdropOptions backdrop;
    KestToneAdjustments tone;
    KestImageEncodeOptions encode;
    QString filenameSuffix;  // between the source's base name and the output extension

    QJsonObject toJson() const;
    static std::optional<KestBatchImageRecipe> fromJson(const QJsonValue& value);

    bool operator==(const KestBatchImageRecipe&) const = default;
};
