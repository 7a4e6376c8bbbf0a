#pragma once
// The sheets' whole-number fields ask this singleton how to show a stored value and what a typed text commits, so
// the reading rule (the interface language's grouping, clamping, restoring the stored value for text that does not
// parse or does not fit) stays in C++ where it is tested. Stateless; main thread, like every QML call.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>

class SheetFieldRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SheetFieldRules(QObject* parent = nullptr);

    // The value as the field shows it in the locale named `localeName` ("en", "tr" …): "1,920".
    Q_INVOKABLE QString display(double value, const QString& localeName) const;
    // The whole number the typed text commits, clamped to [minimum, maximum]; undefined when the text is not a
    // number (the field then shows the stored value again).
    Q_INVOKABLE QVariant commit(const QString& text, const QString& localeName, int minimum, int maximum) const;
};
