/*
 * Maps a pill accent to the name the row kit understands and finds the palette entry matching a
 * colour. The swatch search borrows the row kit's equality rule, so both agree on what counts as
 * selected.
 */
#include "LensmereApp/Presenters/Inspector/InspectorTabParts.h"

#include "LensmereApp/Presenters/Inspector/InspectorRowKit.h"

namespace InspectorTabParts {

QString accentName(PillAccent accent) {
    switch (accent) {
        case PillAccent::green:
            return QStringLiteral("green");
        case PillAccent::secondary:
            return QStringLiteral("secondary");
        case PillAccent::red:
            return QStringLiteral("red");
        case PillAccent::indigo:
            return QStringLiteral("indigo");
        case PillAccent::purple:
            return QStringLiteral("purple");
        // Leaves the switch for the final return, which also answers for a value outside the enum.
        case PillAccent::accent:
            break;
    }
    return QStringLiteral("accent");
}

int selectedSwatchIndex(const RGBAColor& selected) {
    for (size_t i = 0; i < RGBAColor::palette.size(); ++i)
        if (InspectorRowKit::swatchIsSelected(RGBAColor::palette[i], selected)) return int(i);
    return -1;
}

}  // namespace InspectorTabParts
