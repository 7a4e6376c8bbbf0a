#pragma once
// The rules of the inspector's shared rows and its histogram: the tab strip, the slider row's value text and
// colour, the pill's foreground, the swatch ring, and the four histogram curves as painter paths. Views draw
// what these return; every number format is in the C locale, whatever the interface language.
// Pure functions; safe from any thread. Sizes are logical pixels.
#include "LensmereCore/Models/RGBAColor.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <vector>

namespace InspectorRowKit {

enum class InspectorTab { adjust, annotate, aiColor, studio, info };

struct TabButton {
    InspectorTab tab;
    QString symbol;
    QString caption;
    bool selected = false;
};
// The five tabs in strip order, exactly one selected.
QList<TabButton> tabButtons(InspectorTab selected, AppLanguage language);
// A click on a tab: the tab to select (no undo step, no refresh); the selected tab again changes nothing.
inline InspectorTab clickedTab(InspectorTab /*selected*/, InspectorTab clicked) {
    return clicked;
}

inline constexpr double kPanelWidth = 320;
inline constexpr double kContentWidth = 292;
inline constexpr double kCaptionMinimumScale = 0.8;

// "0.00", "12.50°": two decimals and the unit; NaN and infinities show as they would be reset ("—" never appears:
// a value that is not finite is shown as the default it will be written back to).
QString sliderValueText(double value, const QString& unit, double defaultValue);
// The value text is accented once the value is more than 0.01 from its default.
bool sliderValueIsAccent(double value, double defaultValue);

enum class PillForeground { white, red, primary };
// White on a prominent pill; otherwise red only for a red accent, primary for any other.
PillForeground pillForeground(bool prominent, bool accentIsRed);
inline constexpr double kPillDisabledOpacity = 0.45;

// A swatch is ringed only when the colour equals it in all four components exactly.
inline bool swatchIsSelected(const RGBAColor& swatch, const RGBAColor& selected) {
    return swatch == selected;
}
// The palette position of the ringed swatch, or -1 when no entry equals `selected` exactly.
int selectedSwatchIndex(const RGBAColor& selected);

// The pills' accents by the names the views pass ("accent", "green", "secondary", "red", "indigo"); an unknown
// name counts as "accent", so a typo never turns a pill red.
PillForeground pillForeground(bool prominent, const QString& accentName);

struct HistogramCurve {
    QPainterPath path;
    QColor fill;
};
// The red, green, blue and luma curves, in drawing order, for a canvas of the given size (inside its padding);
// channels with fewer than 2 bins are left out. Bins are clamped to 0…1 (NaN counts as 0).
QList<HistogramCurve> histogramCurves(const std::vector<double>& red, const std::vector<double>& green,
                                      const std::vector<double>& blue, const std::vector<double>& luma, QSizeF canvas);
QPainterPath histogramPath(const std::vector<double>& bins, QSizeF canvas);

}  // namespace InspectorRowKit
