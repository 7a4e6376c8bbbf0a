#pragma once
// The colour label of one photo in the library. `none` means no label and is never stored. Display
// names come from the interface string table. Raw values equal the case names; coded as the raw
// value; any other text (letter case included) is no label.
#include "KestKit/Utilities/KestRawValueEnum.h"

enum class PhotoColorLabel { none, red, orange, yellow, green, blue, purple };

template <>
struct KestRawValues<PhotoColorLabel> {
    static constexpr std::array<std::pair<PhotoColorLabel, std::string_view>, 7> table{{
        {PhotoColorLabel::none, "none"},
        {PhotoColorLabel::red, "red"},
        {PhotoColorLabel::orange, "orange"},
        {PhotoColorLabel::yellow, "yellow"},
        {PhotoColorLabel::green, "green"},
        {PhotoColorLabel::blue, "blue"},
        {PhotoColorLabel::purple, "purple"},
    }};
};
KEST_CHECK_RAW_VALUES(PhotoColorLabel);
