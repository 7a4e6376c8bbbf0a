#pragma once
// The parameter table of the edit record: one row per field of `EditAdjustments`, in declaration
// order, with its JSON key, its slider range, neutral value, unit, the string-table name of its
// label and its place among the Adjust tab's sliders. The record's identity tests, reset, JSON coding
// and hash all walk this table, and the Adjust tab takes its slider rows (order, ranges, labels) from
// it, so a field is described once.
//
// Ranges are those of the inspector's slider rows (the record itself clamps nothing); a field
// without a slider has minimum = maximum = its neutral value. Every slider is continuous, so the table holds
// no step.
// Threading: constant data; safe from any thread.
#include "LensmereCore/Models/EditAdjustments.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

// Where a field stands in the identity tests.
enum class EditIdentityRole {
    renderStep,  // counts for `isColorAndTransformIdentity` (and so for `isIdentity`)
    decoration,  // drawn after the render: counts for `isIdentity` only (its `enabled`)
    none,        // never counts (the lookup table's strength)
};

using EditAdjustmentMember = std::variant<double EditAdjustments::*, bool EditAdjustments::*, qint64 EditAdjustments::*,
                                          std::optional<QString> EditAdjustments::*,
                                          NormalizedCropRect EditAdjustments::*, PhotoFilterPreset EditAdjustments::*,
                                          BeautifySettings EditAdjustments::*, WatermarkSettings EditAdjustments::*>;

struct EditAdjustmentParameter {
    std::string_view key;  // the field's name and JSON key
    EditAdjustmentMember member;
    double minimum = 0;
    double maximum = 0;
    double neutral = 0;  // numbers; toggles 0 (off); quarter turns 0
    std::string_view unit = "";
    std::string_view labelKey = "";  // the AppStrings function naming it; "" when none
    EditIdentityRole role = EditIdentityRole::renderStep;
    // A number within this (strictly) of `neutral` counts as neutral; 0 compares exactly.
    double tolerance = kEditNeutralTolerance;
    // Where the Adjust tab lists the field's slider among its tone, colour and detail rows (1 first); 0 for a
    // field shown elsewhere (straighten, the lookup table's strength) or without a slider.
    int sliderOrder = 0;
};

namespace EditAdjustmentsSchema {

using E = EditAdjustments;
using P = EditAdjustmentParameter;
constexpr double kTol = kEditNeutralTolerance;
constexpr EditIdentityRole kRender = EditIdentityRole::renderStep;

inline constexpr std::array<EditAdjustmentParameter, 28> kParameters{{
    P{"exposure", &E::exposure, -2, 2, 0, "", "exposure", kRender, kTol, 1},
    P{"brightness", &E::brightness, -0.4, 0.4, 0, "", "brightness", kRender, kTol, 2},
    P{"contrast", &E::contrast, 0.5, 1.75, 1, "", "contrast", kRender, kTol, 3},
    P{"saturation", &E::saturation, 0, 2, 1, "", "saturation", kRender, kTol, 6},
    P{"vibrance", &E::vibrance, -1, 1, 0, "", "vibrance", kRender, kTol, 7},
    P{"warmth", &E::warmth, -1, 1, 0, "", "warmth", kRender, kTol, 8},
    P{"tint", &E::tint, -1, 1, 0, "", "tint", kRender, kTol, 9},
    P{"highlights", &E::highlights, 0, 1, 1, "", "highlights", kRender, kTol, 4},
    P{"shadows", &E::shadows, -0.5, 0.8, 0, "", "shadows", kRender, kTol, 5},
    P{"clarity", &E::clarity, 0, 1.5, 0, "", "clarity", kRender, kTol, 10},
    P{"sharpness", &E::sharpness, 0, 2, 0, "", "sharpness", kRender, kTol, 11},
    P{"gamma", &E::gamma, 0.35, 2.6, 1, "", "gammaLabel", kRender, kTol, 12},
    P{"noiseReduction", &E::noiseReduction, 0, 1, 0, "", "denoiseLabel", kRender, kTol, 13},
    P{"vignette", &E::vignette, 0, 2, 0, "", "vignette", kRender, kTol, 14},
    P{"grain", &E::grain, 0, 1, 0, "", "grain", kRender, kTol, 15},
    P{"invertColors", &E::invertColors, 0, 1, 0, "", "invertColorsLabel", kRender, 0},
    P{"upscale2x", &E::upscale2x, 0, 1, 0, "", "upscale2xLabel", kRender, 0},
    P{"customLUTPath", &E::customLUTPath, 0, 0, 0, "", "", kRender, 0},
    P{"customLUTIntensity", &E::customLUTIntensity, 0, 1, 1, "", "lutIntensity", EditIdentityRole::none, 0},
    P{"quarterTurns", &E::quarterTurns, 0, 3, 0, "", "", kRender, 0},
    P{"straightenDegrees", &E::straightenDegrees, -45, 45, 0, "°", "straighten", kRender,
      kEditStraightenNeutralTolerance},
    P{"flipHorizontal", &E::flipHorizontal, 0, 1, 0, "", "flipH", kRender, 0},
    P{"flipVertical", &E::flipVertical, 0, 1, 0, "", "flipV", kRender, 0},
    P{"cropRect", &E::cropRect, 0, 0, 0, "", "", kRender, kTol},
    P{"filterPreset", &E::filterPreset, 0, 0, 0, "", "", kRender, 0},
    P{"autoEnhanced", &E::autoEnhanced, 0, 1, 0, "", "autoEnhance", kRender, 0},
    P{"beautify", &E::beautify, 0, 0, 0, "", "", EditIdentityRole::decoration, 0},
    P{"watermark", &E::watermark, 0, 0, 0, "", "", EditIdentityRole::decoration, 0},
}};

// The row of `key`, or none.
const EditAdjustmentParameter* find(std::string_view key);
// Whether the field of `parameter` holds its neutral value in `edit` (the tests of the identity
// rules: tone values within the tolerance, quarter turns by their two lowest bits, an empty path
// as none, the crop by `isFull`, the frame and watermark by `enabled`).
bool isNeutral(const EditAdjustments& edit, const EditAdjustmentParameter& parameter);
// Sets the field of `parameter` to its value in `EditAdjustments()`.
void reset(EditAdjustments& edit, const EditAdjustmentParameter& parameter);
// A 64-bit hash over every field, nested records included; equal records hash equal (0 and −0
// alike).
std::uint64_t hash(const EditAdjustments& edit);

}  // namespace EditAdjustmentsSchema

// Equal records give equal values (for QHash and the preview cache key).
std::size_t qHash(const EditAdjustments& edit, std::size_t seed = 0) noexcept;
