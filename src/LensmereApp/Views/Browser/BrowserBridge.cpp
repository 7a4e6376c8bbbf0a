/*
 * Connects the editor's view model to the two row models and to the QML properties. Signals of the
 * view model arrive in private slots, which reset, filter or refresh the rows of `strip_` and
 * `grid_` and then emit the bridge's own notify signals. The properties are read from the view
 * model on demand, with plain fallbacks when there is none. Operations only pass requests to the
 * view model or the file manager; their effect on the rows comes back through the signals.
 * Thumbnails are mirrored into the engine's image provider, and `thumbnailRevisions_` decides both
 * what is offered again and which source text a cell gets.
 */
#include "LensmereApp/Views/Browser/BrowserBridge.h"

#include "KestKit/Desktop/DesktopServices.h"
#include "LensmereApp/Presenters/Browser/BrowserPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Browser/ThumbnailImageProvider.h"

#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QQmlEngine>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

// Roles computed from favourites, ratings, colour labels and focus scores. A role of
// `BrowserItemModel::data` that starts to depend on one of these belongs here too, or its cells
// keep the old value.
const QList<int> kMarkRoles{BrowserItemModel::IsFavoriteRole, BrowserItemModel::StarCountRole,
                            BrowserItemModel::ColorLabelRole, BrowserItemModel::LabelColorRole,
                            BrowserItemModel::FocusScoreRole, BrowserItemModel::FocusTextRole,
                            BrowserItemModel::FocusGreenRole};
const QList<int> kSourceRoles{BrowserItemModel::StripSourceRole, BrowserItemModel::GridSourceRole};

}  // namespace

// The models are members and also have the bridge as QObject parent. Members are destroyed before
// the QObject base, so they leave the child list in time and are not deleted twice.
BrowserBridge::BrowserBridge(QObject* parent)
    : QObject(parent), reveal_(std::make_shared<DesktopFileManagerReveal>()), strip_(this), grid_(this) {}

// Zero pixels remove this view's share from the provider's cache bound. `shownTo_` is a weak
// pointer, so a provider destroyed earlier is simply skipped.
BrowserBridge::~BrowserBridge() {
    if (shownTo_) shownTo_->setShownPixels(this, 0);
}

QObject* BrowserBridge::viewModelObject() const {
    return vm_.data();
}

// An object of another type casts to null and detaches the bridge, just as null does. The
// revisions are cleared before `onFolderChanged`, so its `syncProvider` offers every thumbnail of
// the new view model, even where a path was known before.
void BrowserBridge::setViewModelObject(QObject* viewModel) {
    auto* vm = qobject_cast<EditorViewModel*>(viewModel);
    if (vm == vm_) return;
    // The old view model may live on; without this its signals would still reach the slots and mix
    // with the new one's.
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    vm_ = vm;
    thumbnailRevisions_.clear();
    connectViewModel();
    onFolderChanged();
    refreshFactsRoom();
    Q_EMIT viewModelChanged();
    Q_EMIT textsChanged();
}

void BrowserBridge::setFileManagerReveal(std::shared_ptr<FileManagerReveal> reveal) {
    reveal_ = std::move(reveal);
}

void BrowserBridge::connectViewModel() {
    if (!vm_) return;
    EditorViewModel* vm = vm_;
    // Each connection is recorded so that `setViewModelObject` can cut exactly these. The target
    // may be a slot or one of the bridge's own signals.
    auto on = [&](auto signal, auto slot) { connections_ << connect(vm, signal, this, slot); };
    on(&EditorViewModel::folderImagesChanged, &BrowserBridge::onFolderChanged);
    on(&EditorViewModel::currentIndexChanged, &BrowserBridge::onCurrentIndexChanged);
    on(&EditorViewModel::thumbnailsChanged, &BrowserBridge::onThumbnailsChanged);
    on(&EditorViewModel::documentInfoChanged, &BrowserBridge::factsChanged);
    on(&EditorViewModel::documentInfoChanged, &BrowserBridge::refreshFactsRoom);
    // `factsRoom` depends on the document info and on whether there is an image, so both signals
    // lead to the same check.
    on(&EditorViewModel::renderedDisplayImageChanged, &BrowserBridge::refreshFactsRoom);
    for (auto signal : {&EditorViewModel::favoritePathsChanged, &EditorViewModel::photoRatingsChanged,
                        &EditorViewModel::photoColorLabelsChanged, &EditorViewModel::folderFocusScoresChanged})
        on(signal, &BrowserBridge::onMarksChanged);
    for (auto signal : {&EditorViewModel::gridSearchTextChanged, &EditorViewModel::showFavoritesOnlyChanged,
                        &EditorViewModel::gridMinRatingChanged, &EditorViewModel::gridColorFilterChanged})
        on(signal, &BrowserBridge::refilter);
    // These only renew the filter bar's values. The rows follow when the view model announces a
    // new folder list.
    for (auto signal : {&EditorViewModel::sortOrderChanged, &EditorViewModel::includeSubfoldersChanged})
        on(signal, &BrowserBridge::filterChanged);
    on(&EditorViewModel::languageChanged, &BrowserBridge::textsChanged);
    // The favourites chip text depends on the language but is notified by `filterChanged`, so
    // `textsChanged` alone would leave it in the old language.
    on(&EditorViewModel::languageChanged, &BrowserBridge::filterChanged);
}

void BrowserBridge::setShownArea(QSizeF area) {
    if (area == shownArea_) return;
    shownArea_ = area;
    if (ThumbnailImageProvider* provider = thumbnailProviderFor(this)) {
        shownTo_ = provider;
        // Each side is clamped before multiplying: an unset QSizeF is -1 by -1 and would otherwise
        // count as 1 pixel. An area of 1920 by 1080 gives 2073600.
        const double pixels = std::max(0.0, area.width()) * std::max(0.0, area.height());
        // An infinite or NaN product counts as 0, which withdraws the view's share. The cap keeps
        // the conversion to qint64 in range, with headroom for the provider's multiplication to
        // bytes.
        provider->setShownPixels(this, std::isfinite(pixels) ? qint64(std::min(pixels, 1e12)) : 0);
    }
    Q_EMIT shownAreaChanged();
}

// --- folder and selection ---

void BrowserBridge::onFolderChanged() {
    // The strip shows every file, so its row equals the folder index: three files give 0, 1, 2.
    QList<int> all(folderCount());
    std::iota(all.begin(), all.end(), 0);
    // A reset rather than `setIndices`: two folders of equal length have the same indices but
    // other files, and a comparison of indices would see no change.
    strip_.resetIndices(all);
    grid_.resetIndices(filteredIndices());
    lastCurrentIndex_ = currentIndex();
    syncProvider();
    Q_EMIT folderChanged();
    Q_EMIT factsChanged();
    Q_EMIT filterChanged();
}

// Only the cell that lost the mark and the one that gained it are redrawn. Either may be filtered
// out of the grid, where the refresh then does nothing.
void BrowserBridge::onCurrentIndexChanged() {
    const int now = currentIndex();
    for (BrowserItemModel* model : {&strip_, &grid_}) {
        model->refreshFolderIndex(lastCurrentIndex_, {BrowserItemModel::IsCurrentRole});
        model->refreshFolderIndex(now, {BrowserItemModel::IsCurrentRole});
    }
    lastCurrentIndex_ = now;
    Q_EMIT currentIndexChanged();
    Q_EMIT factsChanged();
}

void BrowserBridge::onThumbnailsChanged() {
    // The revisions must be current before the rows are refreshed, because the source texts the
    // cells read again are built from them.
    syncProvider();
    strip_.refreshAll(kSourceRoles);
    grid_.refreshAll(kSourceRoles);
}

void BrowserBridge::onMarksChanged() {
    strip_.refreshAll(kMarkRoles);
    // A changed mark can move a file in or out of the filter. Filtering first means the refresh
    // below goes to the rows that remain.
    refilter();
    grid_.refreshAll(kMarkRoles);
}

void BrowserBridge::refilter() {
    // The rows change before the signal, since `counterText` counts the grid's rows when QML reads
    // it again.
    grid_.setIndices(filteredIndices());
    Q_EMIT filterChanged();
}

QList<int> BrowserBridge::filteredIndices() const {
    if (!vm_) return {};
    // Only indices of the folder, ascending, reach the model.
    const QList<int> shown = vm_->filteredGridIndices();
    QList<int> valid;
    valid.reserve(shown.size());
    // `setIndices` and the binary searches of the model rely on strictly ascending indices. In a
    // folder of five files, 0, 2, 2, 1, 7, 4 becomes 0, 2, 4: the repeat, the step back and the
    // index past the end are dropped.
    for (int i : shown)
        if (i >= 0 && i < folderCount() && (valid.isEmpty() || i > valid.last())) valid << i;
    return valid;
}

// Without a provider the revisions are still recorded, because `thumbnailSource` answers from
// them.
void BrowserBridge::syncProvider() {
    ThumbnailImageProvider* provider = thumbnailProviderFor(this);
    if (!vm_) return;
    const EditorViewModel::ThumbnailMap& thumbnails = vm_->thumbnails();
    // Drop what the view model no longer holds, then mirror what is new or changed.
    for (auto it = thumbnailRevisions_.begin(); it != thumbnailRevisions_.end();) {
        if (!thumbnails.contains(it.key())) {
            if (provider) provider->forget(it.key());
            it = thumbnailRevisions_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = thumbnails.cbegin(); it != thumbnails.cend(); ++it) {
        // The cache key stands for the picture's content, so an entry with the same key is skipped
        // and a signal about one thumbnail does not offer the whole folder again.
        const qint64 revision = it.value().cacheKey();
        auto known = thumbnailRevisions_.find(it.key());
        if (known != thumbnailRevisions_.end() && *known == revision) continue;
        thumbnailRevisions_.insert(it.key(), revision);
        if (provider) provider->offer(it.key(), it.value());
    }
}

// --- reads ---

int BrowserBridge::currentIndex() const {
    return vm_ ? vm_->currentIndex() : 0;
}
int BrowserBridge::folderCount() const {
    return vm_ ? int(vm_->folderImages().size()) : 0;
}

bool BrowserBridge::hasFacts() const {
    return vm_ && vm_->documentInfo().has_value();
}
bool BrowserBridge::factsRoom() const {
    return vm_ && (hasFacts() || vm_->hasImage());
}

// The last value is kept in `factsRoom_` so that the signal goes out only on a real change,
// although the triggers fire more often.
void BrowserBridge::refreshFactsRoom() {
    const bool room = factsRoom();
    if (room == factsRoom_) return;
    factsRoom_ = room;
    Q_EMIT factsRoomChanged();
}
QString BrowserBridge::factsFileName() const {
    return hasFacts() ? vm_->documentInfo()->fileName : QString();
}

QString BrowserBridge::positionLine() const {
    // This check covers both the view model and the optional facts that are dereferenced below.
    if (!hasFacts()) return {};
    const ImageDocumentInfo& info = *vm_->documentInfo();
    return BrowserPresenter::filmstripPositionLine(vm_->currentIndex(), folderCount(), info.dimensionsText(),
                                                   info.formattedFileSize());
}

QString BrowserBridge::searchText() const {
    return vm_ ? vm_->gridSearchText() : QString();
}
QString BrowserBridge::counterText() const {
    return BrowserPresenter::gridCounter(int(grid_.indices().size()), folderCount());
}

QString BrowserBridge::favoritesChipText() const {
    const int count = vm_ ? vm_->favoriteCountInFolder() : 0;
    return BrowserPresenter::favouritesChipText(count, vm_ ? vm_->language() : AppLanguage::current());
}

bool BrowserBridge::includeSubfolders() const {
    return vm_ && vm_->includeSubfolders();
}
bool BrowserBridge::showFavoritesOnly() const {
    return vm_ && vm_->showFavoritesOnly();
}
int BrowserBridge::gridMinRating() const {
    return vm_ ? vm_->gridMinRating() : 0;
}
int BrowserBridge::gridColorFilter() const {
    return vm_ ? int(vm_->gridColorFilter()) : 0;
}

// The index is the position in `allCases`, the same order in which `sortOrderNames` lists the
// names and `chooseSortOrder` reads its argument. The three must keep using one list.
int BrowserBridge::sortOrderIndex() const {
    if (!vm_) return 0;
    const auto cases = allCases<FolderSortOrder>();
    for (size_t i = 0; i < cases.size(); ++i)
        if (cases[i] == vm_->sortOrder()) return int(i);
    return 0;
}

QStringList BrowserBridge::ratingChipTexts() const {
    const AppLanguage language = vm_ ? vm_->language() : AppLanguage::current();
    QStringList out;
    for (int n = 0; n <= 5; ++n)
        out << BrowserPresenter::ratingChipText(n, language);
    return out;
}

QStringList BrowserBridge::sortOrderNames() const {
    const AppLanguage language = vm_ ? vm_->language() : AppLanguage::current();
    QStringList out;
    for (FolderSortOrder order : allCases<FolderSortOrder>())
        out << S::sortOrderName(order, language);
    return out;
}

QVariantList BrowserBridge::colourDots() const {
    const AppLanguage language = vm_ ? vm_->language() : AppLanguage::current();
    QVariantList out;
    for (PhotoColorLabel label : allCases<PhotoColorLabel>()) {
        // The list position is therefore not the label's value; a click has to send back the
        // `label` entry.
        if (label == PhotoColorLabel::none) continue;
        out << QVariantMap{{QStringLiteral("label"), int(label)},
                           {QStringLiteral("color"), BrowserPresenter::labelColour(label)},
                           {QStringLiteral("name"), S::colorLabelName(label, language)}};
    }
    return out;
}

QString BrowserBridge::searchPlaceholder() const {
    return S::gridSearchPlaceholder(vm_ ? vm_->language() : AppLanguage::current());
}
QString BrowserBridge::subfoldersText() const {
    return S::includeSubfolders(vm_ ? vm_->language() : AppLanguage::current());
}
QString BrowserBridge::revealText() const {
    return S::revealInFinder(vm_ ? vm_->language() : AppLanguage::current());
}
QString BrowserBridge::trashText() const {
    return S::moveToTrash(vm_ ? vm_->language() : AppLanguage::current());
}

// The models keep their rows when the view model is destroyed, so a row can ask for an index that
// no longer has a file. It gets an empty path.
QString BrowserBridge::pathAt(int folderIndex) const {
    if (!vm_ || folderIndex < 0 || folderIndex >= vm_->folderImages().size()) return {};
    return vm_->folderImages()[folderIndex];
}

// Favourites, ratings and colour labels are looked up by the standardized path. Focus scores and
// thumbnails use the path exactly as the folder lists it.
QString BrowserBridge::keyOf(const QString& path) const {
    return FolderBrowserService::standardizedPath(path);
}

bool BrowserBridge::isFavorite(const QString& path) const {
    return vm_ && !path.isEmpty() && vm_->favoritePaths().contains(keyOf(path));
}
int BrowserBridge::rating(const QString& path) const {
    return vm_ ? vm_->photoRatings().value(keyOf(path), 0) : 0;
}
int BrowserBridge::colorLabel(const QString& path) const {
    return vm_ ? int(vm_->photoColorLabels().value(keyOf(path), PhotoColorLabel::none)) : 0;
}

std::optional<int> BrowserBridge::focusScore(const QString& path) const {
    if (!vm_) return std::nullopt;
    const auto it = vm_->folderFocusScores().constFind(path);
    if (it == vm_->folderFocusScores().cend()) return std::nullopt;
    return *it;
}

QString BrowserBridge::thumbnailSource(const QString& path, int cornerRadius) const {
    const auto it = thumbnailRevisions_.constFind(path);
    if (it == thumbnailRevisions_.cend()) return {};
    // The revision is part of the source text, so a changed thumbnail yields a new URL and QML
    // requests the picture again.
    return ThumbnailImageProvider::sourceFor(path, *it, cornerRadius);
}

QColor BrowserBridge::labelColor(int label) const {
    return BrowserPresenter::labelColour(PhotoColorLabel(label));
}

QVariantMap BrowserBridge::gridColumns(double contentWidth) const {
    const BrowserPresenter::GridColumns columns = BrowserPresenter::gridColumns(contentWidth);
    return {{QStringLiteral("count"), columns.count}, {QStringLiteral("cellWidth"), columns.cellWidth}};
}

// --- operations ---

void BrowserBridge::selectImage(int folderIndex, bool switchToSingle) {
    if (vm_) vm_->selectImage(folderIndex, switchToSingle);
}

void BrowserBridge::revealCurrent() {
    if (!vm_ || !reveal_) return;
    if (const std::optional<QString> url = vm_->currentURL()) reveal_->reveal({*url});
}

void BrowserBridge::trashCurrent() {
    if (vm_) vm_->moveCurrentToTrash();
}

void BrowserBridge::setSearchText(const QString& text) {
    // Unchanged text is not passed on, so a search field that echoes `searchText` back does not
    // start another round of filtering.
    if (vm_ && vm_->gridSearchText() != text) vm_->setGridSearchText(text);
}

void BrowserBridge::chooseSortOrder(int index) {
    const auto cases = allCases<FolderSortOrder>();
    if (!vm_ || index < 0 || index >= int(cases.size())) return;
    vm_->applySortOrder(cases[size_t(index)]);
}

void BrowserBridge::toggleSubfolders() {
    if (vm_) vm_->toggleIncludeSubfolders();
}
void BrowserBridge::toggleFavoritesOnly() {
    if (vm_) vm_->setShowFavoritesOnly(!vm_->showFavoritesOnly());
}
void BrowserBridge::setMinRating(int rating) {
    // Matches the six chips, 0 to 5: a 7 becomes 5 and a -1 becomes 0.
    if (vm_) vm_->setGridMinRating(std::clamp(rating, 0, 5));
}
void BrowserBridge::clickColourDot(int label) {
    // Accepts values above `none` up to and including `purple`; a label placed after `purple`
    // would be refused until this bound moves.
    if (!vm_ || label <= int(PhotoColorLabel::none) || label > int(PhotoColorLabel::purple)) return;
    vm_->setGridColorFilter(BrowserPresenter::toggledColourFilter(vm_->gridColorFilter(), PhotoColorLabel(label)));
}
void BrowserBridge::clearColourFilter() {
    if (vm_) vm_->setGridColorFilter(PhotoColorLabel::none);
}
