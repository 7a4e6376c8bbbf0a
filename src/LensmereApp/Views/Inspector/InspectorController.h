#pragma once
// The inspector's frame for QML: the five tab buttons (symbol, caption, selected) and the tab click, plus
// `InspectorKit`, the rules the shared rows of every tab read (value texts, accents, pill foregrounds, the
// swatch palette), so that no row computes a rule in QML.
//
// QML makes one InspectorController per panel and hands it the view model; a tab click writes only
// `selectedTab` (no undo step, no refresh), and a click on the selected tab writes nothing.
// Main thread only.
#include "LensmereApp/Views/Common/ViewModelRelay.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QVariantList>

class InspectorController : public ViewModelRelay {
    Q_OBJECT
    QML_ELEMENT
    // Maps of tab (0 adjust … 4 info), symbol, caption and selected, in strip order.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY changed)

public:
    explicit InspectorController(QObject* parent = nullptr);

    QVariantList tabs() const;
    int selectedTab() const;
    // Out-of-range tabs are ignored.
    Q_INVOKABLE void selectTab(int tab);
};

// The row kit's rules, one instance for the whole QML engine; it holds no state.
class InspectorKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double pillDisabledOpacity READ pillDisabledOpacity CONSTANT)
    Q_PROPERTY(double captionMinimumScale READ captionMinimumScale CONSTANT)
    // The eight swatch colours in palette order, drawn without their alpha.
    Q_PROPERTY(QVariantList swatchColours READ swatchColours CONSTANT)

public:
    explicit InspectorKit(QObject* parent = nullptr);

    double pillDisabledOpacity() const;
    double captionMinimumScale() const;
    QVariantList swatchColours() const;

    // "%.2f" and the unit in the C locale; a value that is not a finite number shows its default.
    Q_INVOKABLE QString valueText(double value, const QString& unit, double defaultValue) const;
    Q_INVOKABLE bool valueIsAccent(double value, double defaultValue) const;
    // "white", "red" or "primary".
    Q_INVOKABLE QString pillForeground(bool prominent, const QString& accentName) const;
    // A section title in upper case by the rules of the interface language (Turkish "i" becomes "İ", which
    // JavaScript's toUpperCase() gets wrong). `languageCode` is a language's raw value ("tr"), as the engine's
    // uiLanguage holds it; an empty or unknown code means the stored interface language.
    Q_INVOKABLE QString upperCased(const QString& text, const QString& languageCode = QString()) const;
};
