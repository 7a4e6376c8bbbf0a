/*
 * Supplies the adjust tab's chips, pills, slider rows and values from the view model's current
 * edit, and turns clicks and slider moves back into edits. A relayed signal first drops the cached
 * lists in `beforeRelay`; the base then compares the properties and raises `changed` only for a
 * difference. Texts and slider values travel apart, through `textsChanged` and `valuesChanged`.
 * Most direct edits go through `recordedEdit`, which takes the undo snapshot itself, whereas a
 * slider needs `beginSliderDrag` before its `setSlider` calls.
 */
#include "LensmereApp/Views/Inspector/AdjustTabController.h"

#include "LensmereApp/Presenters/Inspector/AdjustTabPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Inspector/TabControllerSupport.h"
#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <iterator>

namespace AP = AdjustTabPresenter;

namespace {

QVariantMap rowMap(const AP::SliderRow& row) {
    return {{QStringLiteral("key"), row.key},
            {QStringLiteral("label"), row.label},
            {QStringLiteral("minimum"), row.minimum},
            {QStringLiteral("maximum"), row.maximum},
            {QStringLiteral("defaultValue"), row.defaultValue},
            {QStringLiteral("unit"), row.unit}};
}

}  // namespace

using VM = EditorViewModel;

// Everything the tab draws follows these; one signal is enough for QML to re-read its bindings.
AdjustTabController::AdjustTabController(QObject* parent)
    : ViewModelRelay({&VM::adjustmentsChanged, &VM::showClippingWarningChanged, &VM::isCropModeChanged,
                      &VM::selectedAspectRatioChanged, &VM::copiedAdjustmentsChanged, &VM::customPresetsChanged,
                      &VM::newPresetNameChanged, &VM::renderedDisplayImageChanged, &VM::annotationsChanged,
                      &VM::bgSettingsChanged, &VM::currentIndexChanged, &VM::folderImagesChanged},
                     parent) {
    // An image change writes most of these signals' properties to what they were.
    announceOnlyDifferences();
    // No view model is attached yet, so this fills the map from a default edit, and a slider that
    // reads early finds its key.
    updateValues();
}

// The base connected its relay to `adjustmentsChanged` before this runs, and Qt calls slots in the
// order they were connected. On an edit `changed` therefore comes first, and `values()` catches up
// just after it, announced by `valuesChanged`.
void AdjustTabController::attached(EditorViewModel& vm) {
    connect(&vm, &VM::languageChanged, this, &AdjustTabController::textsChanged);
    connect(&vm, &VM::adjustmentsChanged, this, &AdjustTabController::updateValues);
}

// Has to happen before the base compares: a list kept from the last round would equal the
// announced one and hide the change. The lists are rebuilt when they are next read.
void AdjustTabController::beforeRelay() {
    for (auto& list : lists_)
        list.reset();
}

// The new view model has not signalled anything, so texts and values are announced by hand. With
// none attached, the values fall back to those of a default edit.
void AdjustTabController::viewModelSwapped() {
    Q_EMIT textsChanged();
    updateValues();
}

QVariantMap AdjustTabController::texts() const {
    const AppLanguage l = language();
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
            {QStringLiteral("lutTitle"), S::lutProToolsTitle(l)},
            {QStringLiteral("clearLut"), S::clearCubeLUT(l)},
            {QStringLiteral("upscale"), S::upscale2xLabel(l)},
            {QStringLiteral("invert"), S::invertColorsLabel(l)}};
}

bool AdjustTabController::clippingOn() const {
    return vm() && vm()->showClippingWarning();
}

// Runs `make` on the first read after `beforeRelay` and serves the stored list until the next
// relayed signal. A list may therefore depend only on state whose signal the constructor names, or
// on the language, which the base adds; anything else would leave it stale. `which` indexes
// `lists_`, so a new `List` value needs a slot there.
template <class Make>
QVariantList AdjustTabController::cachedList(List which, Make make) const {
    std::optional<QVariantList>& slot = lists_[int(which)];
    if (!slot) slot = make();
    return *slot;
}

QVariantList AdjustTabController::transformButtons() const {
    return cachedList(List::transformButtons, [this] {
        QVariantList out;
        for (const AP::TransformButton& button : AP::transformButtons(language()))
            out << QVariantMap{{QStringLiteral("text"), button.title}, {QStringLiteral("symbol"), button.symbol}};
        return out;
    });
}

bool AdjustTabController::cropMode() const {
    return vm() && vm()->isCropMode();
}
QVariantMap AdjustTabController::cropPill() const {
    return pillMap(AP::cropPill(cropMode(), language()));
}
bool AdjustTabController::resetCropVisible() const {
    return vm() && AP::resetCropVisible(vm()->adjustments().cropRect);
}
QVariantMap AdjustTabController::resetCropPill() const {
    return pillMap(AP::resetCropPill(language()));
}
double AdjustTabController::resetCropWidth() const {
    return AP::kResetCropWidth;
}
QString AdjustTabController::dimensionsText() const {
    return vm() ? vm()->croppedPixelDimensionsText() : QString();
}

QVariantList AdjustTabController::ratioChips() const {
    return cachedList(List::ratioChips, [this] {
        return chipList(AP::ratioChips(vm() ? vm()->selectedAspectRatio() : CropAspectRatio::free));
    });
}
int AdjustTabController::ratioColumns() const {
    return AP::kRatioColumns;
}
bool AdjustTabController::autoEnhanced() const {
    return vm() && vm()->adjustments().autoEnhanced;
}

QVariantList AdjustTabController::filterChips() const {
    return cachedList(List::filterChips, [this] {
        return chipList(
            AP::filterChips(vm() ? vm()->adjustments().filterPreset : PhotoFilterPreset::original, language()));
    });
}
int AdjustTabController::filterColumns() const {
    return AP::kFilterColumns;
}
QVariantMap AdjustTabController::copyPill() const {
    return pillMap(AP::copyEditsPill(vm() && vm()->hasImage(), language()));
}
QVariantMap AdjustTabController::pastePill() const {
    return pillMap(AP::pasteEditsPill(vm() && vm()->copiedAdjustments().has_value(), language()));
}

// The id goes out as text without braces, which `QUuid` parses back in `applyPreset` and
// `deletePreset`. Without a view model the empty list is cached too, until the swap drops it.
QVariantList AdjustTabController::presets() const {
    return cachedList(List::presets, [this] {
        QVariantList out;
        if (!vm()) return out;
        for (const CustomEditPreset& preset : vm()->customPresets())
            out << QVariantMap{{QStringLiteral("id"), preset.id.toString(QUuid::WithoutBraces)},
                               {QStringLiteral("title"), AP::presetCellTitle(preset)}};
        return out;
    });
}

QString AdjustTabController::presetName() const {
    return vm() ? vm()->newPresetName() : QString();
}

void AdjustTabController::setPresetName(const QString& name) {
    // The field writes back what it shows; an equal write would only notify.
    if (vm() && name != vm()->newPresetName()) vm()->setNewPresetName(name);
}

bool AdjustTabController::resetAllVisible() const {
    return vm() && AP::resetAllLinkVisible(vm()->hasUnsavedEdits());
}

// Rows carry labels and ranges but no current value. An edit rebuilds them equal to the last ones,
// so they give no cause for `changed`; the moving numbers come from `values()`.
QVariantList AdjustTabController::sliders() const {
    return cachedList(List::sliders, [this] {
        QVariantList out;
        for (const AP::SliderRow& row : AP::adjustmentSliderRows(language()))
            out << rowMap(row);
        return out;
    });
}
QVariantMap AdjustTabController::straightenRow() const {
    return rowMap(AP::straightenRow(language()));
}
QVariantMap AdjustTabController::lutStrengthRow() const {
    return rowMap(AP::lutStrengthRow(language()));
}

QVariantMap AdjustTabController::values() const {
    return values_;
}

void AdjustTabController::updateValues() {
    // Every slider of the tab reads this map on each tick; it is made once per change of the edit.
    const EditAdjustments edit = vm() ? vm()->adjustments() : EditAdjustments();
    values_.clear();
    // A key for which the edit yields no value is entered as 0, so the map has an entry for each
    // slider key.
    for (const QString& key : AP::sliderKeys())
        values_.insert(key, AP::sliderValue(edit, key).value_or(0));
    Q_EMIT valuesChanged();
}

QVariantMap AdjustTabController::loadLutPill() const {
    return pillMap(AP::loadLUTPill(language()));
}
bool AdjustTabController::lutLoaded() const {
    return vm() && AP::lutLoaded(vm()->adjustments());
}
QString AdjustTabController::lutFileName() const {
    return vm() ? AP::lutFileName(vm()->adjustments()) : QString();
}
bool AdjustTabController::upscale() const {
    return vm() && vm()->adjustments().upscale2x;
}
bool AdjustTabController::invert() const {
    return vm() && vm()->adjustments().invertColors;
}

// The order matters: the snapshot is taken while the old edit is still in place, the change is
// made on a copy and handed over in one write, and the preview is refreshed last so that it shows
// the new edit. Each call takes its own snapshot, which suits a click but not the ticks of a
// slider. Does nothing without a view model.
template <class Change>
void AdjustTabController::recordedEdit(Change change) {
    if (!vm()) return;
    vm()->pushUndoSnapshot();
    EditAdjustments next = vm()->adjustments();
    change(next);
    vm()->setAdjustments(next);
    vm()->refreshPreview();
}

// A display setting, not part of the edit: no snapshot is taken, and only the annotations are
// refreshed.
void AdjustTabController::toggleClippingWarning() {
    if (!vm()) return;
    vm()->setShowClippingWarning(!vm()->showClippingWarning());
    vm()->refreshAnnotationsOnly();
}

void AdjustTabController::transform(int action) {
    // Checked before the cast below. The two names are the ends of the accepted range, so a new
    // action has to lie between them or the bound must move.
    if (action < int(AP::TransformAction::rotateLeft) || action > int(AP::TransformAction::flipVertical)) return;
    recordedEdit([action](EditAdjustments& edit) { AP::applyTransform(edit, AP::TransformAction(action)); });
}

void AdjustTabController::toggleCropMode() {
    if (vm()) vm()->toggleCropMode();
}

// The steps of `recordedEdit` with one more before the refresh: the selected ratio is the view
// model's own property, not a field of the edit, and has to go back to `free` separately.
void AdjustTabController::resetCrop() {
    if (!vm()) return;
    vm()->pushUndoSnapshot();
    EditAdjustments next = vm()->adjustments();
    next.cropRect = NormalizedCropRect::full;
    vm()->setAdjustments(next);
    vm()->setSelectedAspectRatio(CropAspectRatio::free);
    vm()->refreshPreview();
}

// `index` is a position in `AP::kRatioOrder`, not the number of an enumerator, so the chips must
// be shown in that order. Anything outside the array is ignored.
void AdjustTabController::chooseRatio(int index) {
    if (!vm() || index < 0 || index >= int(std::size(AP::kRatioOrder))) return;
    vm()->applyAspectRatio(AP::kRatioOrder[index]);
}

void AdjustTabController::toggleAutoEnhance() {
    recordedEdit([](EditAdjustments& edit) { edit.autoEnhanced = !edit.autoEnhanced; });
}

// As with the ratios, `index` is a position, here in `AP::kFilterOrder`. It is checked before
// `recordedEdit`, so a bad index takes no snapshot.
void AdjustTabController::chooseFilter(int index) {
    if (index < 0 || index >= int(std::size(AP::kFilterOrder))) return;
    recordedEdit([index](EditAdjustments& edit) { edit.filterPreset = AP::kFilterOrder[index]; });
}

void AdjustTabController::copyEdits() {
    // The same condition that `copyPill` passes to the presenter, so a call without an image does
    // nothing.
    if (vm() && vm()->hasImage()) vm()->copyCurrentEdits();
}

void AdjustTabController::pasteEdits() {
    if (vm()) vm()->pasteCopiedEdits();
}

void AdjustTabController::savePreset() {
    if (vm()) vm()->saveCurrentAsCustomPreset();
}

// Text that is not a UUID parses to the null id, which is refused even if a preset carried it. An
// id no longer in the list, such as that of a preset just deleted, does nothing.
void AdjustTabController::applyPreset(const QString& id) {
    if (!vm()) return;
    const QUuid uuid(id);
    for (const CustomEditPreset& preset : vm()->customPresets())
        if (!uuid.isNull() && preset.id == uuid) return vm()->applyCustomPreset(preset);
}

// The store is changed first and its list is then copied to the view model, so the two agree;
// `customPresetsChanged` is among the relayed signals that drop the cached cells. The save error
// is read after the deletion, so it can tell of this one.
void AdjustTabController::deletePreset(const QString& id) {
    if (!vm()) return;
    const QUuid uuid(id);
    if (uuid.isNull()) return;
    FavoritesAndPresetsStore& store = vm()->libraryStore();
    store.deletePreset(uuid);
    vm()->setCustomPresets(store.customPresets());
    // The list shows the change either way; the user must learn that it is not on disk.
    if (const std::optional<QString> failure = store.lastSaveError()) vm()->showToast(*failure, true);
}

void AdjustTabController::resetAll() {
    if (vm()) vm()->resetAllEdits();
}

// Call once before the first `setSlider` of a drag, which makes the whole drag one undo step:
// moving from 0 to 30 over fifteen ticks is undone straight back to 0. The test is whether the key
// has a value, so a slider standing at 0 passes and an unknown key takes no snapshot.
void AdjustTabController::beginSliderDrag(const QString& key) {
    if (vm() && AP::sliderValue(vm()->adjustments(), key)) vm()->pushUndoSnapshot();
}

// Called for each tick, so it takes no snapshot itself. When `writeSliderValue` refuses, only the
// local copy has been touched, and neither a write nor a preview refresh follows.
void AdjustTabController::setSlider(const QString& key, double value) {
    if (!vm()) return;
    EditAdjustments next = vm()->adjustments();
    if (!AP::writeSliderValue(next, key, value)) return;
    vm()->setAdjustments(next);
    vm()->refreshPreview();
}

void AdjustTabController::loadLut() {
    if (vm()) vm()->promptLoadCubeLUT();
}

void AdjustTabController::clearLut() {
    // Checked here because `recordedEdit` would take a snapshot even with no LUT to clear, leaving
    // an undo step that changes nothing.
    if (!vm() || !AP::lutLoaded(vm()->adjustments())) return;
    recordedEdit([](EditAdjustments& edit) { edit.customLUTPath.reset(); });
}

// Takes the wanted state instead of flipping the current one, so the edit ends up matching the
// switch whatever it held before.
void AdjustTabController::setUpscale(bool on) {
    recordedEdit([on](EditAdjustments& edit) { edit.upscale2x = on; });
}

void AdjustTabController::setInvert(bool on) {
    recordedEdit([on](EditAdjustments& edit) { edit.invertColors = on; });
}
