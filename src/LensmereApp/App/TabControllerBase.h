#pragma once
// What the Markup, Studio and background studio controllers share: the view model they serve, one `changed`
// signal relayed from the view-model properties a tab reads, and the slider rows. A slider row is a map
// {key, label, value, minimum, maximum, defaultValue, unit, valueText, accent}; the row calls
// `beginSliderDrag` when a drag starts and before the reset of a tap on its value text (one undo step each), and
// `setSlider` for every value it passes and for the default of a reset. What a slider write does after the field
// is written (refresh or not) is each tab's `writeSlider`.
// Main thread only.
#include "LensmereApp/Presenters/Inspector/InspectorTabParts.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class EditorViewModel;

class TabControllerBase : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY changed)
    // Slider rows by key.
    Q_PROPERTY(QVariantMap sliders READ sliders NOTIFY changed)

public:
    using Signal = void (EditorViewModel::*)();
    explicit TabControllerBase(QList<Signal> watched, QObject* parent = nullptr);

    QObject* viewModel() const;
    void setViewModel(QObject* viewModel);
    EditorViewModel* vm() const;

    QVariantMap sliders() const;

    Q_INVOKABLE void beginSliderDrag();
    // Unknown keys and values that are not numbers write nothing; others are held to the row's range.
    Q_INVOKABLE void setSlider(const QString& key, double value);

    static QVariantMap pillMap(const InspectorTabParts::Pill& pill);
    static QVariantList chipList(const QList<InspectorTabParts::Chip>& chips);

Q_SIGNALS:
    void changed();

protected:
    // The rows this tab shows now (hidden rows may be left out).
    virtual QList<InspectorTabParts::SliderSetup> sliderSetups() const = 0;
    virtual double sliderValue(const QString& key) const = 0;
    // Writes a value already held to the row's range.
    virtual void writeSlider(const QString& key, double value) = 0;

private:
    std::optional<InspectorTabParts::SliderSetup> setup(const QString& key) const;

    QList<Signal> watched_;
    QPointer<EditorViewModel> vm_;
};
