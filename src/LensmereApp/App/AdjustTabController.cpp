/*
 * Binds the QML of the adjust tab to an EditorViewModel in both directions. Getters turn presenter
 * values into maps and lists; the lists are kept in lists_ and the slider numbers in values_. A
 * relayed view model signal empties the list cache and emits changed(), so QML re-reads and each
 * list is rebuilt at its next read. Edits run the other way: copy the adjustments, change the
 * copy, set it and refresh the preview, with the undo snapshot pushed before the first change.
 * Without a view model the getters fall back to defaults and the actions do nothing.
 */
#include "LensmereApp/App/AdjustTabController.h"

#include "LensmereApp/Presenters/Inspector/AdjustTabPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <iterator>

namespace AP = AdjustTabPresenter;

namespace {

// The presenter says enabled while the QML side reads "disabled", so the flag is inverted here: a
// pill with enabled = false arrives as disabled = true.
QVariantMap pillMap(const AP::Pill& pill) {
    return {{QStringLiteral("text"), pill.title},
            {QStringLiteral("symbol"), pill.symbol},
            {QStringLiteral("accent"), AP::accentName(pill.accent)},
            {QStringLiteral("prominent"), pill.prominent},
            {QStringLiteral("disabled"), !pill.enabled}};
}

// Chips carry no id, so the order of the list is kept. chooseRatio() and chooseFilter() take a
// position, not a title.
QVariantList chipList(const QList<AP::Chip>& chips) {
    QVariantList out;
    for (const AP::Chip& chip : chips)
        out << QVariantMap{{QStringLiteral("text"), chip.title}, {QStringLiteral("selected"), chip.selected}};
    return out;
}

QVariantMap rowMap(const AP::SliderRow& row) {
    return {{QStringLiteral("key"), row.key},       {QStringLiteral("label"), row.label},
            {QStringLiteral("from"), row.minimum},  {QStringLiteral("to"), row.maximum},
            {QStringLiteral("defaultValue"), row.defaultValue}, {QStringLiteral("unit"), row.unit}};
}

}  // namespace

// Fills values_ from a default EditAdjustments, so that each slider key has a number before a view
// model is set.
AdjustTabController::AdjustTabController(QObject* parent) : QObject(parent) { updateValues(); }

QObject* AdjustTabController::viewModel() const { return vm_.data(); }

// An object of another type casts to null and therefore unbinds the tab just as a null pointer
// does.
void AdjustTabController::setViewModel(QObject* viewModel) {
    auto* vm = qobject_cast<EditorViewModel*>(viewModel);
    if (vm == vm_) return;
    // Drops every connection from the old view model to this controller; otherwise its signals
    // would go on emptying the cache and refreshing the values for an edit that is no longer
    // shown.
    if (vm_) disconnect(vm_, nullptr, this, nullptr);
    vm_ = vm;
    // The cached lists came from the previous view model, or from the fallbacks used without one,
    // so they must go before changed() makes QML read again.
    for (auto& list : lists_) list.reset();
    if (vm_) {
        // Everything the tab draws follows these; one signal is enough for QML to re-read its bindings.
        const auto relay = [this] {
            // The cache is emptied before the signal goes out. In the reverse order a binding that
            // re-reads during changed() would get the old list back.
            for (auto& list : lists_) list.reset();
            Q_EMIT changed();
        };
        using VM = EditorViewModel;
        // A braced list needs one common element type, so this loop takes signals of the same
        // signature only; one with other parameters needs its own connect.
        for (auto signal : {&VM::adjustmentsChanged, &VM::showClippingWarningChanged, &VM::isCropModeChanged,
                            &VM::selectedAspectRatioChanged, &VM::copiedAdjustmentsChanged, &VM::customPresetsChanged,
                            &VM::newPresetNameChanged, &VM::renderedDisplayImageChanged, &VM::annotationsChanged,
                            &VM::bgSettingsChanged, &VM::languageChanged, &VM::currentIndexChanged,
                            &VM::folderImagesChanged})
            connect(vm_, signal, this, relay);
        // The static labels have a separate signal because they depend on the language alone and
        // need no re-read when an edit changes.
        connect(vm_, &VM::languageChanged, this, &AdjustTabController::textsChanged);
        connect(vm_, &VM::adjustmentsChanged, this, &AdjustTabController::updateValues);
    }
    Q_EMIT changed();
    Q_EMIT textsChanged();
    updateValues();
}

namespace {
// Without a view model this gives a value-initialised AppLanguage, so labels and rows can still be
// built.
AppLanguage languageOf(const EditorViewModel* vm) { return vm ? vm->language() : AppLanguage(); }
}  // namespace

QVariantMap AdjustTabController::texts() const {
    const AppLanguage l = languageOf(vm_);
    return {{QStringLiteral("histogram"), S::histogramTitle(l)},
            {QStringLiteral("clipping"), S::clippingWarning(l)},
            {QStringLiteral("transform"), S::transformTitle(l)},
            {QStringLiteral("cropRatio"), S::cropAspect(l)},
            {QStringLiteral("filters"), S::filtersTitle(l)},
            {QStringLiteral("autoEnhance"), S::autoEnhance(l)},
            {QStringLiteral("customPresets"), S::customPresetsTitle(l)},
            {QStringLiteral("presetPlaceholder"), AP::presetNamePlaceholder(l)},
            {QStringLiteral("savePreset"), S::savePreset(l)},
            {QStringLiteral("lightColor"), S::lightColorTitle(l)},
            {QStringLiteral("resetAll"), S::resetAll(l)},
            {QStringLiteral("lutTitle"), S::t(QStringLiteral("3D LUT & Pro Tools"), QStringLiteral("3D LUT & Pro Araçlar"), l)},
            {QStringLiteral("clearLut"), S::clearCubeLUT(l)},
            {QStringLiteral("upscale"), S::upscale2xLabel(l)},
            {QStringLiteral("invert"), S::invertColorsLabel(l)}};
}

bool AdjustTabController::clippingOn() const { return vm_ && vm_->showClippingWarning(); }

// Builds the list at its first read and hands out the stored copy until a reset empties the slot.
// For example, three bindings that read sliders() after one change cause one build and two plain
// copies. The List value is the index into lists_, so each enumerator needs its own slot there.
// Whatever make() reads must be covered by a signal relayed in setViewModel(), or the cached list
// goes stale.
template <class Make>
QVariantList AdjustTabController::cachedList(List which, Make make) const {
    std::optional<QVariantList>& slot = lists_[int(which)];
    if (!slot) slot = make();
    return *slot;
}

// The position of a button in this list carries no action number of its own; transform() expects
// an int in the range of AP::TransformAction.
QVariantList AdjustTabController::transformButtons() const {
    return cachedList(List::transformButtons, [this] {
        QVariantList out;
        for (const AP::TransformButton& button : AP::transformButtons(languageOf(vm_)))
            out << QVariantMap{{QStringLiteral("text"), button.title}, {QStringLiteral("symbol"), button.symbol}};
        return out;
    });
}

bool AdjustTabController::cropMode() const { return vm_ && vm_->isCropMode(); }
// Pills are built at every read and not cached, so they follow the view model without a reset.
QVariantMap AdjustTabController::cropPill() const { return pillMap(AP::cropPill(cropMode(), languageOf(vm_))); }
bool AdjustTabController::resetCropVisible() const { return vm_ && AP::resetCropVisible(vm_->adjustments().cropRect); }
QVariantMap AdjustTabController::resetCropPill() const { return pillMap(AP::resetCropPill(languageOf(vm_))); }
double AdjustTabController::resetCropWidth() const { return AP::kResetCropWidth; }
QString AdjustTabController::dimensionsText() const { return vm_ ? vm_->croppedPixelDimensionsText() : QString(); }

// Selection falls back to the free ratio when there is no view model, the same value that
// resetCrop() restores.
QVariantList AdjustTabController::ratioChips() const {
    return cachedList(List::ratioChips, [this] {
        return chipList(AP::ratioChips(vm_ ? vm_->selectedAspectRatio() : CropAspectRatio::free));
    });
}
int AdjustTabController::ratioColumns() const { return AP::kRatioColumns; }
bool AdjustTabController::autoEnhanced() const { return vm_ && vm_->adjustments().autoEnhanced; }

QVariantList AdjustTabController::filterChips() const {
    return cachedList(List::filterChips, [this] {
        return chipList(
            AP::filterChips(vm_ ? vm_->adjustments().filterPreset : PhotoFilterPreset::original, languageOf(vm_)));
    });
}
int AdjustTabController::filterColumns() const { return AP::kFilterColumns; }
QVariantMap AdjustTabController::copyPill() const { return pillMap(AP::copyEditsPill(vm_ && vm_->hasImage(), languageOf(vm_))); }
QVariantMap AdjustTabController::pastePill() const {
    return pillMap(AP::pasteEditsPill(vm_ && vm_->copiedAdjustments().has_value(), languageOf(vm_)));
}

// Ids are written without braces. applyPreset() and deletePreset() parse that form back with
// QUuid, so the string makes the round trip unchanged.
QVariantList AdjustTabController::presets() const {
    return cachedList(List::presets, [this] {
        QVariantList out;
        if (!vm_) return out;
        for (const CustomEditPreset& preset : vm_->customPresets())
            out << QVariantMap{{QStringLiteral("id"), preset.id.toString(QUuid::WithoutBraces)},
                               {QStringLiteral("title"), AP::presetCellTitle(preset)}};
        return out;
    });
}

QString AdjustTabController::presetName() const { return vm_ ? vm_->newPresetName() : QString(); }

void AdjustTabController::setPresetName(const QString& name) {
    // The field writes back what it shows; an equal write would only notify.
    if (vm_ && name != vm_->newPresetName()) vm_->setNewPresetName(name);
}

bool AdjustTabController::resetAllVisible() const { return vm_ && AP::resetAllLinkVisible(vm_->hasUnsavedEdits()); }

// Rows hold the range, default and unit but not the current number, which comes from values(). The
// list can therefore stay the same object for QML while values_ is refreshed on its own signal.
QVariantList AdjustTabController::sliders() const {
    return cachedList(List::sliders, [this] {
        QVariantList out;
        for (const AP::SliderRow& row : AP::adjustmentSliderRows(languageOf(vm_))) out << rowMap(row);
        return out;
    });
}
QVariantMap AdjustTabController::straightenRow() const { return rowMap(AP::straightenRow(languageOf(vm_))); }
QVariantMap AdjustTabController::lutStrengthRow() const { return rowMap(AP::lutStrengthRow(languageOf(vm_))); }

QVariantMap AdjustTabController::values() const { return values_; }

// Rebuilds the whole map from one copy of the edit, then announces it. A key for which
// sliderValue() has no value is stored as 0, so a lookup of any key in sliderKeys() finds a
// number.
void AdjustTabController::updateValues() {
    // Every slider of the tab reads this map on each tick; it is made once per change of the edit.
    const EditAdjustments edit = vm_ ? vm_->adjustments() : EditAdjustments();
    values_.clear();
    for (const QString& key : AP::sliderKeys()) values_.insert(key, AP::sliderValue(edit, key).value_or(0));
    Q_EMIT valuesChanged();
}

QVariantMap AdjustTabController::loadLutPill() const { return pillMap(AP::loadLUTPill(languageOf(vm_))); }
bool AdjustTabController::lutLoaded() const { return vm_ && AP::lutLoaded(vm_->adjustments()); }
QString AdjustTabController::lutFileName() const { return vm_ ? AP::lutFileName(vm_->adjustments()) : QString(); }
bool AdjustTabController::upscale() const { return vm_ && vm_->adjustments().upscale2x; }
bool AdjustTabController::invert() const { return vm_ && vm_->adjustments().invertColors; }

// Common path for edits that make one undo step each. The snapshot must come before
// setAdjustments(), or it would hold the state after the change: when invert goes from false to
// true, the snapshot has to keep false. The change works on a copy, so the view model sees one
// finished edit, and the preview is refreshed once it is set.
template <class Change>
void AdjustTabController::recordedEdit(Change change) {
    if (!vm_) return;
    vm_->pushUndoSnapshot();
    EditAdjustments next = vm_->adjustments();
    change(next);
    vm_->setAdjustments(next);
    vm_->refreshPreview();
}

// This is a display setting and not part of the edit, so no undo snapshot is pushed and the
// lighter refreshAnnotationsOnly() replaces the preview refresh.
void AdjustTabController::toggleClippingWarning() {
    if (!vm_) return;
    vm_->setShowClippingWarning(!vm_->showClippingWarning());
    vm_->refreshAnnotationsOnly();
}

void AdjustTabController::transform(int action) {
    // The int comes from QML and is checked before the cast. A value outside the enum range
    // returns here, before recordedEdit() could push a snapshot for an edit that does nothing.
    if (action < int(AP::TransformAction::rotateLeft) || action > int(AP::TransformAction::flipVertical)) return;
    recordedEdit([action](EditAdjustments& edit) { AP::applyTransform(edit, AP::TransformAction(action)); });
}

void AdjustTabController::toggleCropMode() {
    if (vm_) vm_->toggleCropMode();
}

// Follows the steps of recordedEdit(), written out because the selected ratio lives in the view
// model outside the adjustments and is set back to free before the preview refresh. Crop and ratio
// then change together.
void AdjustTabController::resetCrop() {
    if (!vm_) return;
    vm_->pushUndoSnapshot();
    EditAdjustments next = vm_->adjustments();
    next.cropRect = NormalizedCropRect::full;
    vm_->setAdjustments(next);
    vm_->setSelectedAspectRatio(CropAspectRatio::free);
    vm_->refreshPreview();
}

// The index is a position in kRatioOrder: with n entries, 0 to n - 1 are accepted and n is
// refused. No snapshot is pushed here; the whole operation is left to applyAspectRatio().
void AdjustTabController::chooseRatio(int index) {
    if (!vm_ || index < 0 || index >= int(std::size(AP::kRatioOrder))) return;
    vm_->applyAspectRatio(AP::kRatioOrder[index]);
}

void AdjustTabController::toggleAutoEnhance() {
    recordedEdit([](EditAdjustments& edit) { edit.autoEnhanced = !edit.autoEnhanced; });
}

void AdjustTabController::chooseFilter(int index) {
    if (index < 0 || index >= int(std::size(AP::kFilterOrder))) return;
    recordedEdit([index](EditAdjustments& edit) { edit.filterPreset = AP::kFilterOrder[index]; });
}

void AdjustTabController::copyEdits() {
    if (vm_ && vm_->hasImage()) vm_->copyCurrentEdits();
}

void AdjustTabController::pasteEdits() {
    if (vm_) vm_->pasteCopiedEdits();
}

void AdjustTabController::savePreset() {
    if (vm_) vm_->saveCurrentAsCustomPreset();
}

// A malformed id parses to a null QUuid, which is refused even if a preset had a null id itself.
// An id that is no longer in the list does nothing.
void AdjustTabController::applyPreset(const QString& id) {
    if (!vm_) return;
    const QUuid uuid(id);
    for (const CustomEditPreset& preset : vm_->customPresets())
        if (!uuid.isNull() && preset.id == uuid) return vm_->applyCustomPreset(preset);
}

void AdjustTabController::deletePreset(const QString& id) {
    if (!vm_) return;
    const QUuid uuid(id);
    if (uuid.isNull()) return;
    // The store is changed first and the view model then takes its list from it, so both hold the
    // same presets. lastSaveError() is read after the deletion because it reports on that save.
    FavoritesAndPresetsStore& store = vm_->libraryStore();
    store.deletePreset(uuid);
    vm_->setCustomPresets(store.customPresets());
    // The list shows the change either way; the user must learn that it is not on disk.
    if (const std::optional<QString> failure = store.lastSaveError()) vm_->showToast(*failure, true);
}

void AdjustTabController::resetAll() {
    if (vm_) vm_->resetAllEdits();
}

// Call this once when a drag starts, before the first editSlider(). It pushes the single snapshot
// for the whole drag; an unknown key has no value and pushes none.
void AdjustTabController::beginSliderEdit(const QString& key) {
    if (vm_ && AP::sliderValue(vm_->adjustments(), key)) vm_->pushUndoSnapshot();
}

// Runs for each step of a drag and pushes no snapshot: a drag through 0.1, 0.2 and 0.3 gives three
// edits but one undo step, taken by beginSliderEdit(). A key that writeSliderValue() refuses
// leaves the edit and preview untouched.
void AdjustTabController::editSlider(const QString& key, double value) {
    if (!vm_) return;
    EditAdjustments next = vm_->adjustments();
    if (!AP::writeSliderValue(next, key, value)) return;
    vm_->setAdjustments(next);
    vm_->refreshPreview();
}

void AdjustTabController::loadLut() {
    if (vm_) vm_->promptLoadCubeLUT();
}

void AdjustTabController::clearLut() {
    // Without a loaded LUT there is nothing to clear, and going on would add an undo step that
    // changes nothing.
    if (!vm_ || !AP::lutLoaded(vm_->adjustments())) return;
    recordedEdit([](EditAdjustments& edit) { edit.customLUTPath.reset(); });
}

void AdjustTabController::setUpscale(bool on) {
    recordedEdit([on](EditAdjustments& edit) { edit.upscale2x = on; });
}

void AdjustTabController::setInvert(bool on) {
    recordedEdit([on](EditAdjustments& edit) { edit.invertColors = on; });
}
