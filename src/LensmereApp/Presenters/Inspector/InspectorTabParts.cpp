#include "LensmereApp/Presenters/Inspector/InspectorTabParts.h"

#include "LensmereApp/Presenters/Inspector/InspectorRowKit.h"

namespace InspectorTabParts {

QString accentName(PillAccent accent) {
    switch (accent) {
    case PillAccent::secondary: return QStringLiteral("secondary");
    case PillAccent::red: return QStringLiteral("red");
    case PillAccent::purple: return QStringLiteral("purple");
    case PillAccent::accent: break;
    }
    return QStringLiteral("accent");
}

QList<Swatch> paletteSwatches(const RGBAColor& selected) {
    QList<Swatch> swatches;
    for (const RGBAColor& colour : RGBAColor::palette)
        swatches.append({colour, InspectorRowKit::swatchIsSelected(colour, selected)});
    return swatches;
}

}  // namespace InspectorTabParts
