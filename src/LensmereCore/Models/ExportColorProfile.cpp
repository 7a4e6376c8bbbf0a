/*
 * Maps each export profile to its fixed display name and to a Qt colour space, where no value
 * means that pixels stay unconverted or that the space could not be built.
 */
#include "LensmereCore/Models/ExportColorProfile.h"

QString displayName(ExportColorProfile profile) {
    switch (profile) {
        case ExportColorProfile::preserve:
            return QStringLiteral("Preserve Original");
        case ExportColorProfile::sRGB:
            return QStringLiteral("sRGB IEC61966-2.1");
        case ExportColorProfile::displayP3:
            return QStringLiteral("Display P3 (Wide Gamut)");
        case ExportColorProfile::adobeRGB:
            return QStringLiteral("Adobe RGB (1998)");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<QColorSpace> cgColorSpace(ExportColorProfile profile) {
    // Starts out invalid, so a value that matches no case ends in the validity check below and
    // gives none.
    QColorSpace space;
    switch (profile) {
        case ExportColorProfile::preserve:
            return std::nullopt;
        case ExportColorProfile::sRGB:
            space = QColorSpace(QColorSpace::SRgb);
            break;
        case ExportColorProfile::displayP3:
            space = QColorSpace(QColorSpace::DisplayP3);
            break;
        case ExportColorProfile::adobeRGB:
            space = QColorSpace(QColorSpace::AdobeRgb);
            break;
    }
    if (!space.isValid()) return std::nullopt;
    return space;
}
