/*
 * Computes what the inspector's shared controls display: tab buttons, slider text and accent, pill
 * foregrounds, the ringed swatch and the histogram shapes. Slider text and accent treat a
 * non-finite value alike, as if the row stood at its default. For the histogram, each usable
 * channel is turned into a closed path and paired with a translucent fill, and the list order is
 * the painting order.
 */
#include "LensmereApp/Presenters/Inspector/InspectorRowKit.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>
#include <cmath>

namespace InspectorRowKit {

QList<TabButton> tabButtons(InspectorTab selected, AppLanguage l) {
    QList<TabButton> tabs{
        {InspectorTab::adjust, QStringLiteral("slider.horizontal.3"), S::tabAdjust(l)},
        {InspectorTab::annotate, QStringLiteral("pencil.tip"), S::tabAnnotate(l)},
        {InspectorTab::aiColor, QStringLiteral("sparkles"), S::tabAI(l)},
        {InspectorTab::studio, QStringLiteral("macwindow"), S::tabStudio(l)},
        {InspectorTab::info, QStringLiteral("info.circle"), S::tabInfo(l)},
    };
    // The entries above leave `selected` at false; this pass marks the one whose tab matches.
    for (TabButton& tab : tabs)
        tab.selected = tab.tab == selected;
    return tabs;
}

QString sliderValueText(double value, const QString& unit, double defaultValue) {
    const double shown = std::isfinite(value) ? value : defaultValue;
    QString text = QString::number(shown, 'f', 2);
    // Small negatives round to this text, -0.004 for instance. The comparison must come before the
    // unit is added, or it would no longer match.
    if (text == QLatin1String("-0.00")) text = QStringLiteral("0.00");
    return text + unit;
}

bool sliderValueIsAccent(double value, double defaultValue) {
    // Such a value is displayed as the default, so it must not be accented; an infinity would
    // otherwise pass the distance test.
    if (!std::isfinite(value)) return false;
    return std::fabs(value - defaultValue) > 0.01;
}

PillForeground pillForeground(bool prominent, bool accentIsRed) {
    if (prominent) return PillForeground::white;
    return accentIsRed ? PillForeground::red : PillForeground::primary;
}

int selectedSwatchIndex(const RGBAColor& selected) {
    // The first match wins, should the palette hold the same colour twice.
    for (size_t i = 0; i < RGBAColor::palette.size(); ++i)
        if (swatchIsSelected(RGBAColor::palette[i], selected)) return int(i);
    return -1;
}

PillForeground pillForeground(bool prominent, const QString& accentName) {
    return pillForeground(prominent, accentName == QLatin1String("red"));
}

QPainterPath histogramPath(const std::vector<double>& bins, QSizeF canvas) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const size_t n = bins.size();
    // The x step divides by n - 1, so a single bin would divide by zero.
    if (n < 2) return path;
    const double W = canvas.width(), H = canvas.height();
    path.moveTo(0, H);
    for (size_t i = 0; i < n; ++i) {
        // NaN is caught first because std::clamp would let it through into the path.
        const double v = std::isnan(bins[i]) ? 0 : std::clamp(bins[i], 0.0, 1.0);
        // The first bin sits at x = 0 and the last at W. Four pixels stay free at the top: on a
        // canvas 100 high, a bin of 1 gives y = 4, 0.5 gives 52 and 0 gives 100.
        path.lineTo(W / double(n - 1) * double(i), H - (H - 4) * v);
    }
    path.lineTo(W, H);
    path.closeSubpath();
    return path;
}

QList<HistogramCurve> histogramCurves(const std::vector<double>& red, const std::vector<double>& green,
                                      const std::vector<double>& blue, const std::vector<double>& luma, QSizeF canvas) {
    const std::pair<const std::vector<double>*, QColor> channels[] = {
        {&red, QColor::fromRgbF(1, 0, 0, 0.45f)},
        {&green, QColor::fromRgbF(0, 1, 0, 0.45f)},
        {&blue, QColor::fromRgbF(0, 0, 1, 0.5f)},
        {&luma, QColor::fromRgbF(1, 1, 1, 0.28f)},
    };
    QList<HistogramCurve> curves;
    for (const auto& [bins, colour] : channels) {
        // A skipped channel leaves no placeholder, so a position in the result does not identify a
        // channel.
        if (bins->size() < 2) continue;
        curves.append({histogramPath(*bins, canvas), colour});
    }
    return curves;
}

}  // namespace InspectorRowKit
