/*
 * Gives each crop ratio its number and its chip caption. Both functions are stateless switches
 * over the same enum, so a new ratio needs a case in each.
 */
#include "LensmereCore/Models/CropAspectRatio.h"

std::optional<double> ratio(CropAspectRatio aspectRatio) {
    switch (aspectRatio) {
        case CropAspectRatio::free:
            return std::nullopt;
        case CropAspectRatio::original:
            // Empty because the value depends on the image, which this function does not receive.
            // A caller must tell this case from the free one by the enum, since both give the same
            // result.
            return std::nullopt;
        case CropAspectRatio::square1x1:
            return 1.0;
        case CropAspectRatio::landscape16x9:
            return 16.0 / 9.0;
        case CropAspectRatio::classic4x3:
            return 4.0 / 3.0;
        case CropAspectRatio::photo3x2:
            // Width over height, as in the other cases: 3 / 2 = 1.5, while the upright 9:16 below
            // gives 9 / 16 = 0.5625.
            return 1.5;
        case CropAspectRatio::vertical9x16:
            return 0.5625;
        case CropAspectRatio::portrait4x5:
            return 0.8;
    }
    return std::nullopt;
}

QString shortLabel(CropAspectRatio aspectRatio) {
    switch (aspectRatio) {
        case CropAspectRatio::free:
            return QStringLiteral("Free");
        case CropAspectRatio::original:
            return QStringLiteral("Orig");
        case CropAspectRatio::square1x1:
            return QStringLiteral("1:1");
        case CropAspectRatio::landscape16x9:
            return QStringLiteral("16:9");
        case CropAspectRatio::classic4x3:
            return QStringLiteral("4:3");
        case CropAspectRatio::photo3x2:
            return QStringLiteral("3:2");
        case CropAspectRatio::vertical9x16:
            return QStringLiteral("9:16");
        case CropAspectRatio::portrait4x5:
            return QStringLiteral("4:5");
    }
    return {};
}
