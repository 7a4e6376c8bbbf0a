#pragma once
// The look applied after the tone and colour controls (what each does is the render engine's).
// Display names come from the interface string table. Raw values equal the case names.
#include "KestKit/Utilities/KestRawValueEnum.h"

enum class PhotoFilterPreset {
    original,  // no look
    vivid,
    cinematic,
    warmFilm,
    portra,
    coolMatte,
    moodyDark,
    dramatic,
    noirBW,
    silverBW,
    fade,
    crisp,
};

template <>
struct KestRawValues<PhotoFilterPreset> {
    static constexpr std::array<std::pair<PhotoFilterPreset, std::string_view>, 12> table{{
        {PhotoFilterPreset::original, "original"},
        {PhotoFilterPreset::vivid, "vivid"},
        {PhotoFilterPreset::cinematic, "cinematic"},
        {PhotoFilterPreset::warmFilm, "warmFilm"},
        {PhotoFilterPreset::portra, "portra"},
        {PhotoFilterPreset::coolMatte, "coolMatte"},
        {PhotoFilterPreset::moodyDark, "moodyDark"},
        {PhotoFilterPreset::dramatic, "dramatic"},
        {PhotoFilterPreset::noirBW, "noirBW"},
        {PhotoFilterPreset::silverBW, "silverBW"},
        {PhotoFilterPreset::fade, "fade"},
        {PhotoFilterPreset::crisp, "crisp"},
    }};
};
KEST_CHECK_RAW_VALUES(PhotoFilterPreset);
