/*
 * Converts a batch recipe to and from one JSON object, leaving each nested record to its own
 * type's coder. Writing has no failure path. Reading collects every part as an optional first and
 * builds the recipe only after one joint test, so a caller gets either a full recipe or nothing.
 */
#include "KestImageCore/Engines/KestBatchImageRecipe.h"

#include "KestKit/Utilities/KestJSONReader.h"

QJsonObject KestBatchImageRecipe::toJson() const {
    // These key strings are repeated by hand in fromJson. Renaming one on this side alone would
    // make every newly written recipe decode to nullopt.
    return QJsonObject{{"removeBackground", removeBackground},
                       {"segmentation", segmentation.toJson()},
                       {"upscale", upscale.toJson()},
                       {"enableUpscale", enableUpscale},
                       {"applyStudioBackdrop", applyStudioBackdrop},
                       {"backdrop", backdrop.toJson()},
                       {"tone", tone.toJson()},
                       {"encode", encode.toJson()},
                       {"filenameSuffix", filenameSuffix}};
}

std::optional<KestBatchImageRecipe> KestBatchImageRecipe::fromJson(const QJsonValue& value) {
    using namespace KestJSON;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<bool> removeBackground = requiredBool(object, "removeBackground");
    const std::optional<KestSegmentationSettings> segmentation =
        KestSegmentationSettings::fromJson(object.value("segmentation"));
    const std::optional<KestUpscaleOptions> upscale = KestUpscaleOptions::fromJson(object.value("upscale"));
    const std::optional<bool> enableUpscale = requiredBool(object, "enableUpscale");
    const std::optional<bool> applyStudioBackdrop = requiredBool(object, "applyStudioBackdrop");
    const std::optional<KestStudioBackdropOptions> backdrop =
        KestStudioBackdropOptions::fromJson(object.value("backdrop"));
    const std::optional<KestToneAdjustments> tone = KestToneAdjustments::fromJson(object.value("tone"));
    const std::optional<KestImageEncodeOptions> encode = KestImageEncodeOptions::fromJson(object.value("encode"));
    const std::optional<QString> suffix = requiredString(object, "filenameSuffix");
    // The dereferences below rely on this test, so a new field needs its own term here.
    if (!removeBackground || !segmentation || !upscale || !enableUpscale || !applyStudioBackdrop || !backdrop ||
        !tone || !encode || !suffix)
        return std::nullopt;
    // Values are matched to fields by position, in declaration order. Swapping enableUpscale and
    // applyStudioBackdrop would still compile, since both are bool.
    return KestBatchImageRecipe{*removeBackground, *segmentation, *upscale, *enableUpscale, *applyStudioBackdrop,
                                *backdrop,         *tone,         *encode,  *suffix};
}
