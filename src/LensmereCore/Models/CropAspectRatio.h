#pragma once
// The ratios the inspector offers for the crop. The chosen ratio is editor state; only the
// resulting crop rectangle is stored. Raw values equal the case names.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QString>
#include <optional>

enum class CropAspectRatio {
    free,      // not held to a ratio; choosing it leaves the crop unchanged
    original,  // the image's own width ÷ max(height, 1), which the editor computes
    square1x1,
    landscape16x9,
    classic4x3,
    photo3x2,
    vertical9x16,
    portrait4x5,
};

template <>
struct KestRawValues<CropAspectRatio> {
    static constexpr std::array<std::pair<CropAspectRatio, std::string_view>, 8> table{{
        {CropAspectRatio::free, "free"},
        {CropAspectRatio::original, "original"},
        {CropAspectRatio::square1x1, "square1x1"},
        {CropAspectRatio::landscape16x9, "landscape16x9"},
        {CropAspectRatio::classic4x3, "classic4x3"},
        {CropAspectRatio::photo3x2, "photo3x2"},
        {CropAspectRatio::vertical9x16, "vertical9x16"},
        {CropAspectRatio::portrait4x5, "portrait4x5"},
    }};
};
KEST_CHECK_RAW_VALUES(CropAspectRatio);

// Width ÷ height the crop is held to; none for `free` and `original`.
std::optional<double> ratio(CropAspectRatio aspectRatio);
// The caption of the ratio's chip, the same in every language ("Free", "Orig", "1:1", …).
QString shortLabel(CropAspectRatio aspectRatio);
