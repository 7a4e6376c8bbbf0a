/*
 * Carries the batch export settings between a QML sheet and the editor view model. Getters read
 * the view model when asked and let the presenters turn the values into wording, list positions
 * and enabled states; with no view model attached they work from neutral values. Setters write
 * straight to the view model, whose change signals are listed in the constructor. Formats, ratings
 * and colours travel as list indexes, so a getter and its setter must agree on one list order.
 */
#include "LensmereApp/Views/Sheets/BatchExportSheetController.h"

#include "LensmereApp/Presenters/Sheets/BatchSheetsPresenter.h"
#include "LensmereApp/Presenters/Sheets/ExportSheetPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

namespace BSP = BatchSheetsPresenter;
namespace ESP = ExportSheetPresenter;
using VM = EditorViewModel;

// The signals behind the properties that notify with changed. batchProgressTextChanged is left out
// because attached() ties it to progressChanged, which keeps the progress updates of a run away
// from the rest of the sheet.
BatchExportSheetController::BatchExportSheetController(QObject* parent)
    : SheetController(
          {&VM::folderImagesChanged, &VM::favoritePathsChanged, &VM::batchFormatChanged, &VM::batchQualityChanged,
           &VM::batchResizeEnabledChanged, &VM::batchMaxEdgeChanged, &VM::batchStripMetadataChanged,
           &VM::batchApplyWatermarkChanged, &VM::batchFavoritesOnlyChanged, &VM::batchMinRatingChanged,
           &VM::batchColorFilterChanged, &VM::isRunningBatchChanged, &VM::batchLastResultTextChanged},
          parent) {}

// Raises progressChanged once by hand after connecting, because the view model may already hold a
// progress line and would not signal it until the text next changes.
void BatchExportSheetController::attached(EditorViewModel& vm) {
    connect(&vm, &VM::batchProgressTextChanged, this, &BatchExportSheetController::progressChanged);
    Q_EMIT progressChanged();
}

int BatchExportSheetController::folderCount() const {
    return vm() ? int(vm()->folderImages().size()) : 0;
}
int BatchExportSheetController::favouriteCount() const {
    return vm() ? vm()->favoriteCountInFolder() : 0;
}

QVariantMap BatchExportSheetController::texts() const {
    return BSP::batchTexts(language());
}
QString BatchExportSheetController::capsuleText() const {
    return BSP::imagesCapsule(folderCount(), language());
}
int BatchExportSheetController::formatIndex() const {
    // The position is taken in writableFormats(), the list chooseFormat() also indexes. Without a
    // view model it is -1, which points at no entry.
    return vm() ? ESP::formatIndex(writableFormats(), vm()->batchFormat()) : -1;
}
bool BatchExportSheetController::qualityVisible() const {
    return vm() && supportsQuality(vm()->batchFormat());
}
double BatchExportSheetController::quality() const {
    // Falls back to the minimum, not 0, so that the value stays inside the range qualityMinimum()
    // announces.
    return vm() ? vm()->batchQuality() : BSP::kBatchMinimumQuality;
}
double BatchExportSheetController::qualityMinimum() const {
    return BSP::kBatchMinimumQuality;
}
QString BatchExportSheetController::qualityText() const {
    return ESP::qualityPercent(quality());
}
bool BatchExportSheetController::resizeEnabled() const {
    return vm() && vm()->batchResizeEnabled();
}
int BatchExportSheetController::maxEdge() const {
    return vm() ? vm()->batchMaxEdge() : 0;
}
bool BatchExportSheetController::stripMetadata() const {
    return vm() && vm()->batchStripMetadata();
}
bool BatchExportSheetController::applyWatermark() const {
    return vm() && vm()->batchApplyWatermark();
}
QString BatchExportSheetController::favouritesText() const {
    return BSP::favouritesToggleText(favouriteCount(), language());
}
bool BatchExportSheetController::favouritesEnabled() const {
    return BSP::favouritesToggleEnabled(favouriteCount());
}
bool BatchExportSheetController::favouritesOnly() const {
    return vm() && vm()->batchFavoritesOnly();
}
QStringList BatchExportSheetController::ratingChoices() const {
    return BSP::minimumRatingChoices(language());
}
int BatchExportSheetController::minRating() const {
    return vm() ? vm()->batchMinRating() : 0;
}
QStringList BatchExportSheetController::colorChoices() const {
    return BSP::colorFilterChoices(language());
}
int BatchExportSheetController::colorIndex() const {
    // indexOf gives -1 for a stored label that is not in the list, while a missing view model
    // gives 0, the first entry.
    return vm() ? int(BSP::colorFilters().indexOf(vm()->batchColorFilter())) : 0;
}
bool BatchExportSheetController::running() const {
    return vm() && vm()->isRunningBatch();
}
QString BatchExportSheetController::progressText() const {
    return vm() ? vm()->batchProgressText() : QString();
}
QString BatchExportSheetController::outcomeText() const {
    return vm() ? vm()->batchLastResultText().value_or(QString()) : QString();
}
QString BatchExportSheetController::outcomeTint() const {
    return BSP::tintName(BSP::batchOutcomeTint(outcomeText()));
}
bool BatchExportSheetController::closeEnabled() const {
    // The count passed is the whole folder's, so a rating, colour or favourites filter that
    // matches no image does not change the button states.
    return BSP::batchButtons(running(), folderCount()).closeEnabled;
}
bool BatchExportSheetController::exportEnabled() const {
    return BSP::batchButtons(running(), folderCount()).exportEnabled;
}

void BatchExportSheetController::chooseFormat(int index) {
    const std::vector<ImageExportFormat>& formats = writableFormats();
    // The test against 0 comes before the cast to size_t, which would turn a negative index into a
    // huge one. With three formats, 0 to 2 are stored, and -1 or 3 leaves the setting alone.
    if (vm() && index >= 0 && index < int(formats.size())) vm()->setBatchFormat(formats.at(size_t(index)));
}

void BatchExportSheetController::setQuality(double value) {
    if (vm()) vm()->setBatchQuality(ESP::clampedQuality(value, BSP::kBatchMinimumQuality, vm()->batchQuality()));
}

void BatchExportSheetController::setResizeEnabled(bool enabled) {
    if (vm()) vm()->setBatchResizeEnabled(enabled);
}
void BatchExportSheetController::commitMaxEdge(int edge) {
    if (vm()) vm()->setBatchMaxEdge(edge);
}
void BatchExportSheetController::setStripMetadata(bool strip) {
    if (vm()) vm()->setBatchStripMetadata(strip);
}
void BatchExportSheetController::setApplyWatermark(bool apply) {
    if (vm()) vm()->setBatchApplyWatermark(apply);
}

void BatchExportSheetController::setFavouritesOnly(bool only) {
    // A folder without favourites cannot switch the filter on; switching it off is always allowed.
    if (vm() && (!only || favouritesEnabled())) vm()->setBatchFavoritesOnly(only);
}

void BatchExportSheetController::chooseMinRating(int index) {
    // The index is itself the rating: entry 3 stores a minimum of 3, and minRating() returns it as
    // the selected entry. The choices must therefore run from 0 to 5 in order.
    if (vm() && index >= 0 && index <= 5) vm()->setBatchMinRating(index);
}

void BatchExportSheetController::chooseColor(int index) {
    const QList<PhotoColorLabel> labels = BSP::colorFilters();
    // Indexes the same list that colorIndex() searches, so a stored choice is found again at its
    // own position as long as no label occurs twice.
    if (vm() && index >= 0 && index < labels.size()) vm()->setBatchColorFilter(labels.at(index));
}

void BatchExportSheetController::close() {
    if (vm() && closeEnabled()) vm()->setShowBatchSheet(false);
}

void BatchExportSheetController::exportToFolder() {
    // Asks exportEnabled() again at the moment of the call, because QML can invoke this method
    // whatever the button shows.
    if (vm() && exportEnabled()) vm()->runBatchFolderExport();
}
