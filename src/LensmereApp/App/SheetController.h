#pragma once
// What the work sheets' controllers share: the view model QML hands in and one `changed` signal, raised whenever
// one of the view-model properties a sheet reads announces a change, so QML re-reads the sheet's bindings.
// Subclasses name those properties' signals. Main thread only.
#include "LensmereCore/Models/ImageExportFormat.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <initializer_list>
#include <vector>

class EditorViewModel;

class SheetController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY changed)
    // The format pickers' entries: what this machine writes, by display name.
    Q_PROPERTY(QStringList formatNames READ formatNames CONSTANT)

public:
    using Signal = void (EditorViewModel::*)();

    QObject* viewModel() const;
    void setViewModel(QObject* viewModel);
    QStringList formatNames() const;

Q_SIGNALS:
    void changed();

protected:
    SheetController(std::initializer_list<Signal> relayed, QObject* parent);
    EditorViewModel* vm() const;
    // The interface language, English without a view model.
    AppLanguage language() const;
    // The formats this machine's encoder writes, PDF always; asked once, since the answer does not change while
    // the program runs.
    static const std::vector<ImageExportFormat>& writableFormats();
    // Called after a new view model is connected, for signals a subclass relays on their own.
    virtual void attached(EditorViewModel& vm) { Q_UNUSED(vm); }

private:
    QList<Signal> relayed_;
    QPointer<EditorViewModel> vm_;
};
