#pragma once
// Pieces the inspector's tabs describe alike: a slider row's fixed arguments, a chip, a pill action button and a
// palette swatch. The row kit draws them; the tab presenters fill them in.
// Value types; safe from any thread.
#include "LensmereCore/Models/RGBAColor.h"

#include <QList>
#include <QString>
#include <cmath>

namespace InspectorTabParts {

// A slider row's label, range, default and unit. `key` names the row to its controller.
struct SliderSetup {
    QString key;
    QString label;
    double minimum = 0;
    double maximum = 1;
    double defaultValue = 0;
    QString unit;
    // What a control may write: the value held to the range; a value that is not a number writes nothing.
    bool accepts(double value) const { return std::isfinite(value); }
    double clamped(double value) const { return std::fmin(std::fmax(value, minimum), maximum); }
};

struct Chip {
    QString title;
    bool selected = false;
};
// One chip per value of `values` in their order, titled by `title(value)`, the one equal to `selected` marked.
template <typename Values, typename Value, typename Title>
QList<Chip> chipsOf(const Values& values, Value selected, Title title) {
    QList<Chip> chips;
    for (const auto& value : values)
        chips.append({title(value), value == selected});
    return chips;
}

enum class PillAccent { accent, green, secondary, red, indigo, purple };
struct Pill {
    QString title;
    QString symbol;
    PillAccent accent = PillAccent::accent;
    bool prominent = false;
    bool enabled = true;
};
// "accent", "green", "secondary", "red", "indigo", "purple": the names the row kit's pill takes.
QString accentName(PillAccent accent);

// The ringed swatch's palette position: the entry equal to `selected` in all four components, else -1.
int selectedSwatchIndex(const RGBAColor& selected);

}  // namespace InspectorTabParts
