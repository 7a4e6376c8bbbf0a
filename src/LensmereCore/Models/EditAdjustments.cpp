#include "LensmereCore/Models/EditAdjustments.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <cmath>

namespace {

bool nearZero(double value) {
    return std::abs(value) < kEditNeutralTolerance;
}

bool nearOne(double value) {
    return std::abs(value - 1) < kEditNeutralTolerance;
}

// Widened so that a count at the edge of the 64-bit range turns without overflowing.
qint64 addQuarterTurns(qint64 turns, int added) {
    return static_cast<qint64>((static_cast<__int128>(turns) + added) % 4);
}

}  // namespace

bool EditAdjustments::isColorAndTransformIdentity() const {
    return nearZero(exposure) && nearZero(brightness) && nearOne(contrast) && nearOne(saturation) &&
           nearZero(vibrance) && nearZero(warmth) && nearZero(tint) && nearOne(highlights) &&
           nearZero(shadows) && nearZero(clarity) && nearZero(sharpness) && nearOne(gamma) &&
           nearZero(noiseReduction) && nearZero(vignette) && nearZero(grain) && !invertColors &&
           !upscale2x && (!customLUTPath || customLUTPath->isEmpty()) && (quarterTurns & 3) == 0 &&
           std::abs(straightenDegrees) < kEditStraightenNeutralTolerance && !flipHorizontal &&
           !flipVertical && cropRect.isFull() && filterPreset == PhotoFilterPreset::original &&
           !autoEnhanced;
}

bool EditAdjustments::isIdentity() const {
    return isColorAndTransformIdentity() && !beautify.enabled && !watermark.enabled;
}

void EditAdjustments::rotateClockwise() {
    quarterTurns = addQuarterTurns(quarterTurns, 1);
}

void EditAdjustments::rotateCounterClockwise() {
    quarterTurns = addQuarterTurns(quarterTurns, 3);
}

QJsonObject EditAdjustments::toJson() const {
    QJsonObject object{
        {"exposure", exposure},
        {"brightness", brightness},
        {"contrast", contrast},
        {"saturation", saturation},
        {"vibrance", vibrance},
        {"warmth", warmth},
        {"tint", tint},
        {"highlights", highlights},
        {"shadows", shadows},
        {"clarity", clarity},
        {"sharpness", sharpness},
        {"gamma", gamma},
        {"noiseReduction", noiseReduction},
        {"vignette", vignette},
        {"grain", grain},
        {"invertColors", invertColors},
        {"upscale2x", upscale2x},
        {"customLUTIntensity", customLUTIntensity},
        {"quarterTurns", quarterTurns},
        {"straightenDegrees", straightenDegrees},
        {"flipHorizontal", flipHorizontal},
        {"flipVertical", flipVertical},
        {"cropRect", cropRect.toJson()},
        {"filterPreset", KestJSON::encodeEnum(filterPreset)},
        {"autoEnhanced", autoEnhanced},
        {"beautify", beautify.toJson()},
        {"watermark", watermark.toJson()},
    };
    if (customLUTPath) object.insert("customLUTPath", *customLUTPath);
    return object;
}

std::optional<EditAdjustments> EditAdjustments::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    EditAdjustments edit;
    KestJSONReader reader(value.toObject());
    reader.readIfPresent("exposure", edit.exposure);
    reader.readIfPresent("brightness", edit.brightness);
    reader.readIfPresent("contrast", edit.contrast);
    reader.readIfPresent("saturation", edit.saturation);
    reader.readIfPresent("vibrance", edit.vibrance);
    reader.readIfPresent("warmth", edit.warmth);
    reader.readIfPresent("tint", edit.tint);
    reader.readIfPresent("highlights", edit.highlights);
    reader.readIfPresent("shadows", edit.shadows);
    reader.readIfPresent("clarity", edit.clarity);
    reader.readIfPresent("sharpness", edit.sharpness);
    reader.readIfPresent("gamma", edit.gamma);
    reader.readIfPresent("noiseReduction", edit.noiseReduction);
    reader.readIfPresent("vignette", edit.vignette);
    reader.readIfPresent("grain", edit.grain);
    reader.readIfPresent("invertColors", edit.invertColors);
    reader.readIfPresent("upscale2x", edit.upscale2x);
    reader.readIfPresent("customLUTPath", edit.customLUTPath);
    reader.readIfPresent("customLUTIntensity", edit.customLUTIntensity);
    reader.readIfPresent("quarterTurns", edit.quarterTurns);
    reader.readIfPresent("straightenDegrees", edit.straightenDegrees);
    reader.readIfPresent("flipHorizontal", edit.flipHorizontal);
    reader.readIfPresent("flipVertical", edit.flipVertical);
    reader.readIfPresent("cropRect", edit.cropRect);
    reader.readIfPresent("filterPreset", edit.filterPreset);
    reader.readIfPresent("autoEnhanced", edit.autoEnhanced);
    reader.readIfPresent("beautify", edit.beautify);
    reader.readIfPresent("watermark", edit.watermark);
    if (reader.failed()) return std::nullopt;
    return edit;
}
