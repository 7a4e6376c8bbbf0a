/*
 * Saves the current adjustments to the store as a named preset, and applies a stored preset by
 * merging it with the image's own geometry before refreshing the preview.
 */
#include "LensmereApp/ViewModels/Editor/EditorPresets.h"

#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

EditorPresets::EditorPresets(EditorViewModel& vm, FavoritesAndPresetsStore& store) : vm_(vm), store_(store) {}

void EditorPresets::saveCurrent() {
    QString name = vm_.newPresetName().trimmed();
    // With three presets stored, a blank name becomes "Preset 4".
    if (name.isEmpty()) name = QStringLiteral("Preset ") + QString::number(vm_.customPresets().size() + 1);
    store_.savePreset(name, vm_.adjustments());
    vm_.setCustomPresets(store_.customPresets());
    vm_.setNewPresetName(QString());
    vm_.toastAfterLibraryChange(name + QLatin1Char(' ') + S::savedWord());
}

void EditorPresets::apply(const CustomEditPreset& preset) {
    // Taken before the adjustments change, so that undo returns to the edit as it was.
    vm_.pushUndoSnapshot();
    EditAdjustments next = preset.adjustments;
    next.cropRect = vm_.adjustments().cropRect;
    next.quarterTurns = vm_.adjustments().quarterTurns;
    vm_.setAdjustments(next);
    vm_.refreshPreview();
}
