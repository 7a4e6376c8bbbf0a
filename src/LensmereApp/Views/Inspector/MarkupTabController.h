#pragma once
// The Markup tab for QML: the tool grid, the option rows of the active tool, the step stepper and the item
// actions, computed by the Markup tab presenter. A tool button turns crop, the eyedropper and compare off and
// redraws only the annotation layer; the colour, width, strength, text and step controls write their setting and
// nothing else (they are window state, not the document); the item actions call the view model's operations,
// which record their own undo step. Main thread only.
#include "LensmereApp/Views/Inspector/TabControllerBase.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

class MarkupTabController : public TabControllerBase {
    Q_OBJECT
    QML_ELEMENT
    // [{id, symbol, label, selected}] in grid order.
    Q_PROPERTY(QVariantList tools READ tools NOTIFY changed)
    // "none", "redactStrength", "brushSize" or "swatchesAndStroke".
    Q_PROPERTY(QString optionRows READ optionRows NOTIFY changed)
    Q_PROPERTY(bool showsLabelText READ showsLabelText NOTIFY changed)
    Q_PROPERTY(bool showsStepper READ showsStepper NOTIFY changed)
    Q_PROPERTY(QString stepperLabel READ stepperLabel NOTIFY changed)
    Q_PROPERTY(QString textInput READ textInput NOTIFY changed)
    Q_PROPERTY(int swatchIndex READ swatchIndex NOTIFY changed)
    // [{action, title, symbol, accent, prominent, enabled}]; empty without items.
    Q_PROPERTY(QVariantList itemActions READ itemActions NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    explicit MarkupTabController(QObject* parent = nullptr);

    QVariantList tools() const;
    QString optionRows() const;
    bool showsLabelText() const;
    bool showsStepper() const;
    QString stepperLabel() const;
    QString textInput() const;
    int swatchIndex() const;
    QVariantList itemActions() const;
    QVariantMap texts() const;

    // By index in `tools`.
    Q_INVOKABLE void chooseTool(int index);
    // By index in the palette.
    Q_INVOKABLE void pickColor(int index);
    Q_INVOKABLE void setTextInput(const QString& text);
    Q_INVOKABLE void stepCounter(int delta);
    // An `action` of `itemActions`.
    Q_INVOKABLE void runItemAction(int action);

protected:
    QList<InspectorTabParts::SliderSetup> sliderSetups() const override;
    double sliderValue(const QString& key) const override;
    void writeSlider(const QString& key, double value) override;
};
