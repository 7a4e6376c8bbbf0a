#include "LensmereApp/Views/Common/WindowCommands.h"

#include "LensmereApp/Presenters/Shell/MenuPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

namespace WindowCommands {

void rotateQuarterTurn(EditorViewModel& vm, bool clockwise) {
    vm.pushUndoSnapshot(vm.currentSnapshot());
    EditAdjustments adjustments = vm.adjustments();
    adjustments.quarterTurns = MenuPresenter::rotatedQuarterTurns(int(adjustments.quarterTurns), clockwise);
    vm.setAdjustments(adjustments);
    vm.refreshPreview();
}

void openBatchRenamer(EditorViewModel& vm) {
    // The last run's summary goes first, so the sheet never opens on an old result.
    vm.setRenameResultSummary(std::nullopt);
    vm.refreshBatchRenamePreview();
    vm.setShowBatchRenameSheet(true);
}

}  // namespace WindowCommands
