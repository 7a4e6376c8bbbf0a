/*
 * Shows the view model's export request as the sheet's read-outs and turns each edit into a
 * changed request. Most edits pass through editOptions(), which changes a copy of the request and
 * writes it back whole; the size budget and the typed width and height have view-model calls of
 * their own. Where an edit here asks for a new estimate, it does so after the write, because the
 * estimate has to see the new values. Pickers hand over a position, which is checked against its
 * list before use.
 */
#include "LensmereApp/Views/Sheets/ExportSheetController.h"

#include "LensmereApp/Presenters/Sheets/ExportSheetPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

namespace ESP = ExportSheetPresenter;
using VM = EditorViewModel;

// Format, profile, quality, resolution, sides, lock and metadata are all fields of the request, so
// exportOptionsChanged covers them; the two budget values and the estimate text lie outside it and
// need their own signals.
ExportSheetController::ExportSheetController(QObject* parent)
    : SheetController({&VM::exportOptionsChanged, &VM::exportTargetMaxKBEnabledChanged, &VM::exportTargetMaxKBChanged,
                       &VM::estimatedExportSizeTextChanged},
                      parent) {}

QVariantMap ExportSheetController::texts() const {
    return ESP::texts(language());
}

QString ExportSheetController::capsuleText() const {
    if (!vm()) return {};
    return ESP::estimateCapsule(vm()->estimatedExportSizeText(), vm()->language());
}

// Searches the same list that formatNames() is made from, so the position fits the picker's
// entries. Without a view model it is -1, no selection.
int ExportSheetController::formatIndex() const {
    return vm() ? ESP::formatIndex(writableFormats(), vm()->exportOptions().format) : -1;
}

QStringList ExportSheetController::profileNames() const {
    return ESP::colorProfileNames();
}

// indexOf() also gives -1 for a profile that is not in the list, so both cases read as no
// selection.
int ExportSheetController::profileIndex() const {
    return vm() ? int(ESP::colorProfiles().indexOf(vm()->exportOptions().colorProfile)) : -1;
}

// Only the format matters to this group, so the budget and resize arguments are simply passed as
// false.
bool ExportSheetController::qualityVisible() const {
    return vm() && ESP::visibility(supportsQuality(vm()->exportOptions().format), false, false).qualityGroup;
}

// Unlike the quality group, this row also depends on the budget switch, so both real values go in.
bool ExportSheetController::budgetRowVisible() const {
    return vm() &&
           ESP::visibility(supportsQuality(vm()->exportOptions().format), vm()->exportTargetMaxKBEnabled(), false)
               .budgetRow;
}

bool ExportSheetController::sizeRowVisible() const {
    return vm() && ESP::visibility(false, false, vm()->exportOptions().resizeEnabled).sizeRow;
}

double ExportSheetController::quality() const {
    return vm() ? vm()->exportOptions().quality : ESP::kMinimumQuality;
}
double ExportSheetController::qualityMinimum() const {
    return ESP::kMinimumQuality;
}
QString ExportSheetController::qualityText() const {
    return ESP::qualityPercent(quality());
}
bool ExportSheetController::budgetEnabled() const {
    return vm() && vm()->exportTargetMaxKBEnabled();
}
int ExportSheetController::budgetKB() const {
    return vm() ? vm()->exportTargetMaxKB() : ESP::kMinimumBudgetKB;
}
int ExportSheetController::budgetMinimum() const {
    return ESP::kMinimumBudgetKB;
}
int ExportSheetController::budgetMaximum() const {
    return ESP::kMaximumBudgetKB;
}

QVariantList ExportSheetController::dpiPresets() const {
    QVariantList entries;
    if (!vm()) return entries;
    const std::optional<qint64> dpi = vm()->exportOptions().targetDPI;
    // A recorded resolution is within 36…2400, so it fits an int.
    const std::optional<int> current = dpi ? std::optional<int>(int(*dpi)) : std::nullopt;
    // The current resolution goes in so that the presenter can mark the highlighted entry; QML
    // gets the title and the mark but not the value, which chooseDpi() looks up by position.
    for (const ESP::DpiPreset& preset : ESP::dpiPresets(current, vm()->language()))
        entries << QVariantMap{{QStringLiteral("title"), preset.title},
                               {QStringLiteral("highlighted"), preset.highlighted}};
    return entries;
}

bool ExportSheetController::resizeEnabled() const {
    return vm() && vm()->exportOptions().resizeEnabled;
}
int ExportSheetController::targetWidth() const {
    return vm() ? int(vm()->exportOptions().targetWidth) : 0;
}
int ExportSheetController::targetHeight() const {
    return vm() ? int(vm()->exportOptions().targetHeight) : 0;
}
int ExportSheetController::sideMinimum() const {
    return ESP::kMinimumSide;
}
int ExportSheetController::sideMaximum() const {
    return ESP::kMaximumSide;
}
QString ExportSheetController::lockSymbol() const {
    return ESP::lockSymbol(vm() ? vm()->exportOptions().lockAspectRatio : true);
}
bool ExportSheetController::stripMetadata() const {
    return vm() && vm()->exportOptions().stripMetadata;
}

namespace {

// One field of the export request changed, then (when `estimate`) a new size estimate.
template <typename Edit>
void editOptions(EditorViewModel* vm, bool estimate, Edit edit) {
    if (!vm) return;
    // Starting from the present request keeps the fields that the edit does not touch.
    ImageExportOptions options = vm->exportOptions();
    edit(options);
    vm->setExportOptions(options);
    // Must follow the write: asked for earlier, the estimate would describe the previous request.
    if (estimate) vm->recomputeExportEstimate();
}

}  // namespace

// With 5 formats the positions 0 to 4 are taken; -1 and 5 leave the request and the estimate as
// they were.
void ExportSheetController::chooseFormat(int index) {
    const std::vector<ImageExportFormat>& formats = writableFormats();
    if (index < 0 || index >= int(formats.size())) return;
    editOptions(vm(), true, [&](ImageExportOptions& o) { o.format = formats.at(size_t(index)); });
}

void ExportSheetController::chooseProfile(int index) {
    const QList<ExportColorProfile> profiles = ESP::colorProfiles();
    if (index < 0 || index >= profiles.size()) return;
    editOptions(vm(), true, [&](ImageExportOptions& o) { o.colorProfile = profiles.at(index); });
}

// The o.quality passed to the clamp is still the old value, since the assignment happens after the
// call.
void ExportSheetController::setQuality(double value) {
    editOptions(vm(), true, [&](ImageExportOptions& o) {
        o.quality = ESP::clampedQuality(value, ESP::kMinimumQuality, o.quality);
    });
}

// The budget is not a field of the export request, so editOptions() does not apply; the order is
// the same, first the write and then the estimate.
void ExportSheetController::setBudgetEnabled(bool enabled) {
    if (!vm()) return;
    vm()->setExportTargetMaxKBEnabled(enabled);
    vm()->recomputeExportEstimate();
}

void ExportSheetController::commitBudget(int kilobytes) {
    if (!vm()) return;
    vm()->setExportTargetMaxKB(ESP::clampedBudgetKB(kilobytes));
    vm()->recomputeExportEstimate();
}

// The list is rebuilt without a current resolution, because only the value at the position is
// needed, not the highlight. An entry without a value clears the recorded resolution.
void ExportSheetController::chooseDpi(int index) {
    if (!vm()) return;
    const QList<ESP::DpiPreset> presets = ESP::dpiPresets(std::nullopt, vm()->language());
    if (index < 0 || index >= presets.size()) return;
    const std::optional<int> value = presets.at(index).value;
    // A resolution is only recorded; the file's size does not depend on it.
    editOptions(vm(), false,
                [&](ImageExportOptions& o) { o.targetDPI = value ? std::optional<qint64>(*value) : std::nullopt; });
}

void ExportSheetController::setResizeEnabled(bool enabled) {
    editOptions(vm(), true, [&](ImageExportOptions& o) { o.resizeEnabled = enabled; });
}

// Goes to the view model instead of editOptions(), because with the ratio locked a typed side also
// affects the other one.
void ExportSheetController::commitWidth(int width) {
    if (vm()) vm()->updateExportWidth(width);
}

void ExportSheetController::commitHeight(int height) {
    if (vm()) vm()->updateExportHeight(height);
}

void ExportSheetController::toggleLock() {
    // The lock is only a switch: the other side is corrected at the next typed width or height.
    editOptions(vm(), false, [](ImageExportOptions& o) { o.lockAspectRatio = !o.lockAspectRatio; });
}

// Metadata takes up room in the file, so this switch asks for a new estimate, unlike the
// resolution.
void ExportSheetController::setStripMetadata(bool strip) {
    editOptions(vm(), true, [&](ImageExportOptions& o) { o.stripMetadata = strip; });
}

// Restores nothing here: each edit was written to the view model when it was made.
void ExportSheetController::cancel() {
    if (vm()) vm()->setShowExportSheet(false);
}

void ExportSheetController::save() {
    if (vm()) vm()->performExportSavePanel();
}
