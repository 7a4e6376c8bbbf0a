#pragma once
// What the controllers of the work sheets and of the inspector tabs share: the view model QML hands in and one
// `changed` signal, raised whenever one of the view-model signals a controller names announces a change, so QML
// re-reads the controller's bindings. The language is always among them: every sheet and tab shows texts in it,
// so a language switch while one is shown redraws it. Main thread only.
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class EditorViewModel;

class ViewModelRelay : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY changed)

public:
    using Signal = void (EditorViewModel::*)();

    QObject* viewModel() const;
    // Anything but an editor view model counts as none.
    void setViewModel(QObject* viewModel);
    EditorViewModel* vm() const;

Q_SIGNALS:
    void changed();

protected:
    ViewModelRelay(QList<Signal> relayed, QObject* parent);
    // The interface language, English without a view model.
    AppLanguage language() const;
    // Called after a new view model is connected, for signals a subclass relays on their own.
    virtual void attached(EditorViewModel& vm) { Q_UNUSED(vm); }

private:
    QList<Signal> relayed_;
    QPointer<EditorViewModel> vm_;
};
