#include "LensmereApp/Views/Common/ViewModelRelay.h"

#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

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
    Q_EMIT changed();
}

void ViewModelRelay::setViewModel(QObject* viewModel) {
    auto* model = qobject_cast<EditorViewModel*>(viewModel);
    if (model == vm_) return;
    if (vm_) disconnect(vm_, nullptr, this, nullptr);
    vm_ = model;
    if (vm_) {
        for (Signal signal : relayed_)
            connect(vm_, signal, this, &ViewModelRelay::relayChange);
        attached(*vm_);
    }
    relayChange();
    viewModelSwapped();
}
