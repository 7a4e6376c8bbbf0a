/*
 * Builds the slider rows and checks slider input for tabs that supply the setups, values and
 * writes through virtual methods. Reading and writing both start from `sliderSetups()`, so a key
 * counts only while the tab offers it.
 */
#include "LensmereApp/Views/Inspector/TabControllerBase.h"

#include "LensmereApp/Presenters/Inspector/InspectorRowKit.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

TabControllerBase::TabControllerBase(QList<Signal> watched, QObject* parent)
    : ViewModelRelay(std::move(watched), parent) {}

std::optional<InspectorTabParts::SliderSetup> TabControllerBase::setup(const QString& key) const {
    // The list is built anew for each lookup, so the match is returned as a copy.
    for (const InspectorTabParts::SliderSetup& s : sliderSetups())
        if (s.key == key) return s;
    return std::nullopt;
}

QVariantMap TabControllerBase::sliders() const {
    QVariantMap rows;
    // This early return lets subclasses use the view model in `sliderValue` without checking it.
    if (!vm()) return rows;
    for (const InspectorTabParts::SliderSetup& s : sliderSetups()) {
        const double value = sliderValue(s.key);
        rows.insert(
            s.key,
            QVariantMap{{QStringLiteral("key"), s.key},
                        {QStringLiteral("label"), s.label},
                        {QStringLiteral("value"), value},
                        {QStringLiteral("minimum"), s.minimum},
                        {QStringLiteral("maximum"), s.maximum},
                        {QStringLiteral("defaultValue"), s.defaultValue},
                        {QStringLiteral("unit"), s.unit},
                        {QStringLiteral("valueText"), InspectorRowKit::sliderValueText(value, s.unit, s.defaultValue)},
                        {QStringLiteral("accent"), InspectorRowKit::sliderValueIsAccent(value, s.defaultValue)}});
    }
    return rows;
}

void TabControllerBase::beginSliderDrag(const QString& key) {
    if (vm() && setup(key)) vm()->pushUndoSnapshot();
}

void TabControllerBase::setSlider(const QString& key, double value) {
    const auto s = setup(key);
    // `accepts` goes first because clamping cannot make a usable number of NaN. In a row from 0 to
    // 10, a value of 12 is then written as 10.
    if (!vm() || !s || !s->accepts(value)) return;
    writeSlider(key, s->clamped(value));
}
