#pragma once
// How a strip joins images: direction, gaps, border, an optional common size across the strip and
// the canvas colour. The constructor raises negative gaps to 0; the strip builder limits the
// fields again where it uses them. Value type; safe from any thread.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <algorithm>
#include <optional>

enum class StripDirection { horizontal, vertical };

template <>
struct KestRawValues<StripDirection> {
    static constexpr std::array<std::pair<StripDirection, std::string_view>, 2> table{{
        {StripDirection::horizontal, "horizontal"},
        {StripDirection::vertical, "vertical"},
    }};
};
KEST_CHECK_RAW_VALUES(StripDirection);

// A common cross-axis size below this is ignored: the images keep their own size.
inline constexpr int kStripMinimumUniformSize = 64;

struct ImageStripOptions {
    StripDirection direction;
    int spacing;                              // between neighbours, pixels
    int padding;                              // around the strip, pixels
    std::optional<int> uniformCrossAxisSize;  // height of a horizontal strip, width of a vertical one
    bool darkBackground;

    ImageStripOptions(StripDirection directionValue, int spacingValue, int paddingValue,
                      std::optional<int> uniformValue = std::nullopt, bool darkBackgroundValue = false)
        : direction(directionValue),
          spacing(std::max(spacingValue, 0)),
          padding(std::max(paddingValue, 0)),
          uniformCrossAxisSize(uniformValue),
          darkBackground(darkBackgroundValue) {}

    friend bool operator==(const ImageStripOptions&, const ImageStripOptions&) = default;
};
