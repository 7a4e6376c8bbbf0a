/*
 * Holds one view model at a time for a sheet and folds its listed signals into the single
 * `changed`; setViewModel makes and drops those connections. The pointer is weak, so vm() turns
 * null by itself if the view model is destroyed first.
 */
#include "LensmereApp/App/SheetController.h"

#include "LensmereApp/Presenters/Sheets/ExportSheetPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Formats/ImageFileEncoder.h"

SheetController::SheetController(std::initializer_list<Signal> relayed, QObject* parent)
    : QObject(parent), relayed_(relayed) {
    // Every sheet shows texts in the interface language, so a language switch with a sheet open redraws it.
    relayed_.append(&EditorViewModel::languageChanged);
}

QObject* SheetController::viewModel() const { return vm_.data(); }
EditorViewModel* SheetController::vm() const { return vm_.data(); }
AppLanguage SheetController::language() const { return vm_ ? vm_->language() : AppLanguage(); }
QStringList SheetController::formatNames() const { return ExportSheetPresenter::formatNames(writableFormats()); }

void SheetController::setViewModel(QObject* viewModel) {
    auto* vm = qobject_cast<EditorViewModel*>(viewModel);
    // Null or an object of another class casts to null, so passing one while no view model is held
    // ends here without `changed`.
    if (vm == vm_) return;
    // Without this, a replaced view model that lives on would keep raising `changed` here.
    if (vm_) disconnect(vm_, nullptr, this, nullptr);
    vm_ = vm;
    if (vm_) {
        for (Signal signal : relayed_) connect(vm_, signal, this, &SheetController::changed);
        attached(*vm_);
    }
    Q_EMIT changed();
}

const std::vector<ImageExportFormat>& SheetController::writableFormats() {
    static const std::vector<ImageExportFormat> formats = ImageFileEncoder::availableFormats();
    return formats;
}
