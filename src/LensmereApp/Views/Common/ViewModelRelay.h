#pragma once
// How every controller QML makes takes the view model: QML hands it in, and one `changed` signal is raised whenever
// one of the view-model signals the controller names announces a change, so QML re-reads the controller's bindings.
// A controller whose `changed` properties are cheap to read and depend only on the view model and itself may ask
// for `changed` only when one of them now reads otherwise than at the last `changed` (`announceOnlyDifferences`).
// The language is always among them: every sheet and tab shows texts in it, so a language switch while one is shown
// redraws it. A controller whose blocks re-read apart (each its own signal) names no signal here and connects its
// own in `attached`; one that caches what it made from the view model's state drops it in `beforeRelay`.
// Main thread only.
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <optional>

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
    // Called after a new view model is connected, for signals a subclass relays on its own.
    virtual void attached(EditorViewModel& vm) { Q_UNUSED(vm); }
    // Called before every `changed` (a relayed signal, another view model or none): what was made from the view
    // model's state is stale from here on.
    virtual void beforeRelay() {}
    // Called once another view model (or none) is in place and `changed` was raised, for the subclass's own signals.
    virtual void viewModelSwapped() {}
    // From the constructor: every relayed change reads the `changed` properties and announces only a difference.
    void announceOnlyDifferences() { onlyDifferences_ = true; }

private:
    void relayChange();

    QList<Signal> relayed_;
    QPointer<EditorViewModel> vm_;
    bool onlyDifferences_ = false;
    // The values `changed` last announced (none before the first announcement).
    std::optional<QVariantList> announced_;
};
