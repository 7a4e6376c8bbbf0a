#pragma once
// The colour space an export converts its pixels into before encoding; `preserve` keeps them as
// they are. Raw values equal the case names. The display names are fixed English texts in every
// interface language. Safe from any thread.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QColorSpace>
#include <QString>
#include <optional>

enum class ExportColorProfile { preserve, sRGB, displayP3, adobeRGB };

template <>
struct KestRawValues<ExportColorProfile> {
    static constexpr std::array<std::pair<ExportColorProfile, std::string_view>, 4> table{{
        {ExportColorProfile::preserve, "preserve"},
        {ExportColorProfile::sRGB, "sRGB"},
        {ExportColorProfile::displayP3, "displayP3"},
        {ExportColorProfile::adobeRGB, "adobeRGB"},
    }};
};
KEST_CHECK_RAW_VALUES(ExportColorProfile);

QString displayName(ExportColorProfile profile);
// A new colour space on every call: none for `preserve`, and none when the named space cannot be
// built. Its ICC form (`iccProfile()`) is what a conversion or an embedded profile uses.
std::optional<QColorSpace> cgColorSpace(ExportColorProfile profile);
