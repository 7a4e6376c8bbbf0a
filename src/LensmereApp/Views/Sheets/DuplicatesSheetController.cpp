/*
 * Serves the duplicate finder's sheet: its getters work out their answers from the view model at
 * each call, mostly through the batch sheets presenter, and its actions go back to the view model
 * as calls. The plain read-outs share the base class's relayed signals, while the cards and the
 * thumbnails are wired separately in attached(). A missing view model is allowed for throughout:
 * reads then fall back to zero, false or empty values, and actions do nothing.
 */
#include "LensmereApp/Views/Sheets/DuplicatesSheetController.h"

#include "LensmereApp/Presenters/Sheets/BatchSheetsPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Browser/ThumbnailImageProvider.h"

namespace BSP = BatchSheetsPresenter;
using VM = EditorViewModel;

DuplicatesSheetController::DuplicatesSheetController(QObject* parent)
    : SheetController({&VM::folderImagesChanged, &VM::duplicateThresholdChanged, &VM::isScanningDuplicatesChanged,
                       &VM::duplicateProgressTextChanged, &VM::duplicateResultSummaryChanged},
                      parent) {}

void DuplicatesSheetController::attached(EditorViewModel& vm) {
    const auto cards = [this] { Q_EMIT groupsChanged(); };
    connect(&vm, &VM::duplicateGroupsChanged, this, cards);
    connect(&vm, &VM::folderFocusScoresChanged, this, cards);
    connect(&vm, &VM::languageChanged, this, cards);
    // The counter goes up before the signal, so a handler that reads it sees the new number.
    // thumbnailSource() and hasThumbnail() are plain calls without a notify signal; a QML binding
    // over them is evaluated again only if it also reads something that notifies, such as this
    // revision.
    connect(&vm, &VM::thumbnailsChanged, this, [this] {
        ++thumbnailsRevision_;
        Q_EMIT thumbnailsChanged();
    });
    // Nothing in the view model has to change right now, so bindings read before these connections
    // existed would keep their old answers without the two emits.
    Q_EMIT groupsChanged();
    Q_EMIT thumbnailsChanged();
}

QVariantMap DuplicatesSheetController::texts() const {
    return BSP::duplicateTexts(language());
}
QString DuplicatesSheetController::capsuleText() const {
    return BSP::imagesCapsule(vm() ? int(vm()->folderImages().size()) : 0, language());
}
// A stored value outside the presenter's limits is shown clamped, and both the caption and the
// stepper start from this clamped number.
int DuplicatesSheetController::threshold() const {
    return vm() ? BSP::clampedThreshold(vm()->duplicateThreshold()) : 0;
}
int DuplicatesSheetController::thresholdMinimum() const {
    return BSP::kMinimumThreshold;
}
int DuplicatesSheetController::thresholdMaximum() const {
    return BSP::kMaximumThreshold;
}
QString DuplicatesSheetController::thresholdCaption() const {
    return BSP::thresholdCaption(threshold(), language());
}
bool DuplicatesSheetController::scanning() const {
    return vm() && vm()->isScanningDuplicates();
}
bool DuplicatesSheetController::scanEnabled() const {
    return vm() && BSP::scanEnabled(scanning(), int(vm()->folderImages().size()));
}
bool DuplicatesSheetController::progressShown() const {
    return BSP::progressRowShown(scanning(), progressText());
}
QString DuplicatesSheetController::progressText() const {
    return vm() ? vm()->duplicateProgressText() : QString();
}
// Having no result and having an empty one look the same here; summaryTint() judges the same text.
QString DuplicatesSheetController::summaryText() const {
    return vm() ? vm()->duplicateResultSummary().value_or(QString()) : QString();
}
QString DuplicatesSheetController::summaryTint() const {
    return BSP::tintName(BSP::duplicateOutcomeTint(summaryText()));
}
double DuplicatesSheetController::groupListMaximumHeight() const {
    return BSP::kGroupListMaximumHeight;
}

// Builds the whole list anew at each read. Language, scores and groups are fetched once before the
// loop, so all cards come from the same state.
QVariantList DuplicatesSheetController::groups() const {
    QVariantList cards;
    if (!vm()) return cards;
    const AppLanguage language = vm()->language();
    const VM::FocusScoreMap scores = vm()->folderFocusScores();
    const VM::SimilarGroupList list = vm()->duplicateGroups();
    cards.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const SimilarImageGroup& group = list.at(i);
        QVariantList rows;
        rows.reserve(group.urls.size());
        for (const QString& url : group.urls) {
            // A file without a score passes nullopt, which stays distinct from a score of 0; the
            // presenter decides whether a line results.
            const auto score = scores.constFind(url);
            const std::optional<QString> focus =
                BSP::focusLine(score == scores.cend() ? std::nullopt : std::optional<int>(score.value()));
            rows << QVariantMap{{QStringLiteral("url"), url},
                                {QStringLiteral("name"), BSP::fileName(url)},
                                {QStringLiteral("focusText"), focus.value_or(QString())}};
        }
        cards << QVariantMap{
            {QStringLiteral("title"), BSP::groupTitle(i, group.isExactDuplicate, group.maxHammingDistance, language)},
            {QStringLiteral("countText"), BSP::fileCount(int(group.urls.size()), language)},
            {QStringLiteral("rows"), rows}};
    }
    return cards;
}

QString DuplicatesSheetController::thumbnailSource(const QString& url) const {
    if (!vm()) return {};
    // value() adds nothing to the map: a file without an entry yields a default-made thumbnail.
    const CompactThumbnail thumbnail = vm()->thumbnails().value(url);
    // The picture's own key makes a remade thumbnail a new address.
    return thumbnail.isNull() ? QString() : ThumbnailImageProvider::sourceFor(url, thumbnail.cacheKey(), 0);
}

bool DuplicatesSheetController::hasThumbnail(const QString& url) const {
    return vm() && !vm()->thumbnails().value(url).isNull();
}

// Steps from the clamped threshold and clamps the sum again, so a delta of 1 at the maximum writes
// the maximum once more.
void DuplicatesSheetController::stepThreshold(int delta) {
    if (vm()) vm()->setDuplicateThreshold(BSP::clampedThreshold(threshold() + delta));
}

// Asks the button's own rule again at the moment of the call. It is false without a view model, so
// the pointer needs no further test.
void DuplicatesSheetController::scan() {
    if (scanEnabled()) vm()->runDuplicateScan();
}

// The index is looked up at the click, since the folder's list may have changed after the cards
// were built. If the file is not found, the sheet stays open.
void DuplicatesSheetController::view(const QString& url) {
    if (!vm()) return;
    const std::optional<int> index = BSP::viewIndex(url, vm()->folderImages());
    if (!index) return;
    vm()->selectImage(*index, true);
    vm()->setShowDuplicatesSheet(false);
}

void DuplicatesSheetController::trash(const QString& url) {
    if (vm()) vm()->trashURLFromDuplicateGroup(url);
}

void DuplicatesSheetController::close() {
    if (vm()) vm()->setShowDuplicatesSheet(false);
}
