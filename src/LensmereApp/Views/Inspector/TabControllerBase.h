#pragma once
// What the Markup, Studio and background studio controllers share beyond the view model and its relayed `changed`
// signal (subclasses name the signals of the view-model properties their tab reads): the slider rows. A slider row
// is a map {key, label, value, minimum, maximum, defaultValue, unit, valueText, accent}. The slider contract, which
// the Adjust tab's controller keeps too: the row calls `beginSliderDrag(key)` when a drag starts and before the
// reset of a tap on its value text (one undo step each), and `setSlider(key, value)` for every value it passes and
// for the default of a reset; a key the tab does not show does nothing. What a slider write does after the field
// is written (refresh or not) is each tab's `writeSlider`.
// Main thread only.
#include "LensmereApp/Presenters/Inspector/InspectorTabParts.h"
#include "LensmereApp/Views/Common/ViewModelRelay.h"

#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

class TabControllerBase : public ViewModelRelay {
    Q_OBJECT
    QML_ANONYMOUS
    // Slider rows by key.
    Q_PROPERTY(QVariantMap sliders READ sliders NOTIFY changed)

public:
    explicit TabControllerBase(QList<Signal> watched, QObject* parent = nullptr);

    QVariantMap sliders() const;

    Q_INVOKABLE void beginSliderDrag(const QString& key);
    // Unknown keys and values that are not numbers write nothing; others are held to the row's range.
    Q_INVOKABLE void setSlider(const QString& key, double value);

protected:
    // The rows this tab shows now (hidden rows may be left out).
    virtual QList<InspectorTabParts::SliderSetup> sliderSetups() const = 0;
    virtual double sliderValue(const QString& key) const = 0;
    // Writes a value already held to the row's range.
    virtual void writeSlider(const QString& key, double value) = 0;

private:
    std::optional<InspectorTabParts::SliderSetup> setup(const QString& key) const;
};
