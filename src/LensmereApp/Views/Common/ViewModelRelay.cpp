#include "LensmereApp/Views/Common/ViewModelRelay.h"

#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Common/NotifiedValues.h"

ViewModelRelay::ViewModelRelay(QList<Signal> relayed, QObject* parent) : QObject(parent), relayed_(std::move(relayed)) {
    relayed_.append(&EditorViewModel::languageChanged);
}

QObject* ViewModelRelay::viewModel() const {
    return vm_.data();
}
EditorViewModel* ViewModelRelay::vm() const {
    return vm_.data();
}
AppLanguage ViewModelRelay::language() const {
    return vm_ ? vm_->language() : AppLanguage();
}

void ViewModelRelay::relayChange() {
    beforeRelay();
    if (!onlyDifferences_) {
        Q_EMIT changed();
        return;
    }
    // Loading an image writes some twenty view-model properties, most of them to what they were: the view
    // re-reads its bindings only when something it reads through `changed` differs.
    static const int changedSignal = staticMetaObject.indexOfSignal("changed()");
    QVariantList values = valuesNotifiedBy(*this, changedSignal);
    if (announced_ && values == *announced_) return;
    announced_ = std::move(values);
    Q_EMIT changed();
}

void ViewModelRelay::setViewModel(QObject* viewModel) {
    auto* model = qobject_cast<EditorViewModel*>(viewModel);
    if (model == vm_) return;
    if (vm_) disconnect(vm_, nullptr, this, nullptr);
    vm_ = model;
    announced_.reset();  // another view model: everything is announced again
    if (vm_) {
        for (Signal signal : relayed_)
            connect(vm_, signal, this, &ViewModelRelay::relayChange);
        attached(*vm_);
    }
    relayChange();
    viewModelSwapped();
}
