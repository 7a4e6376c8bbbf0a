// The centre view's modes (stage, grid, side by side), the slideshow, the side-by-side compare state
// (image B, the two-up and four-up panes, the difference image and blink), keeping the windows on
// top, and the grid's filter.
//
// Compare pictures follow their files: when the folder list is replaced or reordered, the pane
// cache, the pane indices and B move to their files' new places, and whatever lost its file is let
// go; a decode that finishes later lands on its file's place of that moment.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QWindow>
#include <atomic>
#include <climits>
#include <cmath>

namespace {
QString fileNameOf(const QString& url) { return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1); }
int wrapped(int index, int delta, int count) { return int(((qint64(index) + delta) % count + count) % count); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Modes

void EditorViewModel::toggleGridView() {
    if (folderImages_.isEmpty()) return;
    stopSlideshow();
    setViewMode(viewMode_ == WorkspaceViewMode::grid ? WorkspaceViewMode::single : WorkspaceViewMode::grid);
}

void EditorViewModel::toggleSideBySideCompare() {
    const int count = int(folderImages_.size());
    if (count < 2) return;
    stopSlideshow();
    if (viewMode_ != WorkspaceViewMode::sideBySide) {
        setViewMode(WorkspaceViewMode::sideBySide);
        setCompareSecondaryIndex(wrapped(currentIndex_, 1, count));
        syncComparePanesFromCurrent();
    } else {
        stopBlinkCompare();
        setViewMode(WorkspaceViewMode::single);
    }
}

// ---------------------------------------------------------------------------------------------
// Slideshow: one delayed step at a time on the scheduler's clock, the interval read before each.

void EditorViewModel::toggleSlideshow() {
    if (folderImages_.size() < 2) return;
    if (isSlideshowRunning_) {
        stopSlideshow();
        return;
    }
    setViewMode(WorkspaceViewMode::single);
    setIsSlideshowRunning(true);
    scheduleSlideshowStep();
}

void EditorViewModel::scheduleSlideshowStep() {
    const double asked = slideshowIntervalSeconds_;
    const double seconds = std::isnan(asked) ? kMinimumSlideshowSeconds : std::max(asked, kMinimumSlideshowSeconds);
    const int milliseconds = int(std::min(std::round(seconds * 1000.0), double(INT_MAX)));
    slideshowTask_ = seams_.scheduler->postDelayed(this, milliseconds, [this] {
        if (!isSlideshowRunning_) return;
        advanceSlideshow();
        if (isSlideshowRunning_) scheduleSlideshowStep();
    });
}

void EditorViewModel::advanceSlideshow() {
    const int count = int(folderImages_.size());
    if (slideshowShuffle_ && count >= 3) {
        int next = int(QRandomGenerator::global()->bounded(count));
        if (next == currentIndex_) next = (next + 1) % count;
        selectImage(next, false);
    } else {
        navigateNext();
    }
}

// ---------------------------------------------------------------------------------------------
// Image B and the panes

void EditorViewModel::loadSecondaryCompareImage() {
    if (compareSecondaryIndex_ < 0 || compareSecondaryIndex_ >= folderImages_.size()) return;
    const QString url = folderImages_.at(compareSecondaryIndex_);
    setSecondaryCompareName(fileNameOf(url));
    if (secondaryComparePath_ == url && !secondaryCompareImage_.isNull()) return;
    const quint64 request = ++secondaryRequest_;
    // A picture a pane already holds shows at once and spares the decode; switching B through the
    // four panes then decodes nothing.
    if (const QImage cached = comparePaneImages_.value(compareSecondaryIndex_); !cached.isNull()) {
        secondaryComparePath_ = url;
        setSecondaryCompareImage(cached);
        return;
    }
    // The name now is this file's: another file's picture must not stay under it while B decodes.
    if (!secondaryComparePath_.isEmpty() && secondaryComparePath_ != url) {
        secondaryComparePath_.clear();
        setSecondaryCompareImage(QImage());
    }
    startCompareDecode(url, kSecondaryComparePixelSize, request);
}

void EditorViewModel::startCompareDecode(const QString& url, int pixelSize, quint64 secondaryRequest) {
    // One decode per file at a time: its result serves every request made meanwhile, so a pane decode
    // already running brings B its picture and B's decode fills B's pane.
    if (paneDecodesInFlight_.contains(url)) return;
    paneDecodesInFlight_.insert(url);
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    std::shared_ptr<ImageLoading> loading = seams_.imageLoading;
    QPointer<EditorViewModel> weak(this);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        const QImage decoded = loading->loadOrientedImage(url, pixelSize);
        scheduler->post(weak.data(), [=] {
            if (!weak) return;
            weak->paneDecodesInFlight_.remove(url);
            const bool newestB = secondaryRequest != 0 && secondaryRequest == weak->secondaryRequest_;
            weak->takeComparePicture(url, decoded, newestB);
        });
    });
}

void EditorViewModel::takeComparePicture(const QString& url, const QImage& decoded, bool newestB) {
    const qsizetype at = folderImages_.indexOf(url);
    // The file may have moved in the list (or left it) while it was decoded.
    if (decoded.isNull() || at < 0) return;
    PaneImageMap panes = comparePaneImages_;
    panes.insert(int(at), decoded);
    setComparePaneImages(panes);
    // B takes the picture when it still shows this file, whichever decode brought it.
    const bool isB = compareSecondaryIndex_ == int(at);
    if (isB && (newestB || secondaryComparePath_ != url || secondaryCompareImage_.isNull())) {
        secondaryComparePath_ = url;
        setSecondaryCompareImage(decoded);
    }
}

void EditorViewModel::stepSecondaryCompare(int delta) {
    const int count = int(folderImages_.size());
    if (count <= 1) return;
    setCompareSecondaryIndex(wrapped(compareSecondaryIndex_, delta, count));
    if (comparePaneIndices_.size() >= 2) {
        QList<int> panes = comparePaneIndices_;
        panes[1] = compareSecondaryIndex_;
        setComparePaneIndices(panes);
    }
    loadSecondaryCompareImage();
    refreshDiffCompareIfNeeded();
}

void EditorViewModel::syncComparePanesFromCurrent() {
    const int count = int(folderImages_.size());
    if (count == 0) return;
    const int n = std::min(count, 4);
    QList<int> panes;
    for (int i = 0; i < n; ++i) panes << wrapped(currentIndex_, i, count);
    setComparePaneIndices(panes);
    if (n >= 2) setCompareSecondaryIndex(panes.at(1));
    loadSecondaryCompareImage();
    preloadComparePaneImages();
    refreshDiffCompareIfNeeded();
}

void EditorViewModel::preloadComparePaneImages() {
    const QList<int> panes = comparePaneIndices_;
    for (int index : panes) loadComparePaneImage(index);
}

void EditorViewModel::loadComparePaneImage(int index) {
    if (index < 0 || index >= folderImages_.size() || comparePaneImages_.contains(index)) return;
    startCompareDecode(folderImages_.at(index), kComparePanePixelSize, 0);
}

std::shared_ptr<const ImageRenderEngine> EditorViewModel::differenceEngine() {
    // Its own engine, shared with the tasks, so that a difference still running when the view model
    // goes has an engine to finish on.
    if (!differenceEngine_) differenceEngine_ = std::make_shared<const ImageRenderEngine>();
    return differenceEngine_;
}

void EditorViewModel::refreshDiffCompareIfNeeded() {
    if (compareLayout_ != CompareLayoutMode::pixelDiff) return;
    const QImage imageA = !previewBaseCG_.isNull() ? previewBaseCG_ : originalSourceCG_;
    if (imageA.isNull()) return;
    if (compareSecondaryIndex_ < 0 || compareSecondaryIndex_ >= folderImages_.size()) return;
    const QString urlB = folderImages_.at(compareSecondaryIndex_);
    // A picture of B already decoded for a pane serves as well as a fresh one, without the decode.
    const QImage cachedB = comparePaneImages_.value(compareSecondaryIndex_);
    const double gain = diffGain_;
    const quint64 request = ++diffRequest_;
    diffNewest_->store(request);
    const ImageTicket ticket = currentTicket();
    const QString pathA = loadedPath_;
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    std::shared_ptr<ImageLoading> loading = seams_.imageLoading;
    std::shared_ptr<const ImageRenderEngine> engine = differenceEngine();
    std::shared_ptr<std::atomic<quint64>> newest = diffNewest_;
    QPointer<EditorViewModel> weak(this);
    // One difference at a time: a drag of the gain slider asks faster than a difference is made, and
    // running the requests side by side would only share the cores and delay the newest. The newest
    // waiting request runs next; those it overtook never start.
    diffPending_ = [=] {
        return scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle& handle) {
            std::optional<QImage> difference;
            if (newest->load() == request && !handle.isCancelled()) {
                const QImage imageB =
                    !cachedB.isNull() ? cachedB : loading->loadOrientedImage(urlB, kComparePanePixelSize);
                // Overtaken while B decoded: the newer request is waiting for this one to finish.
                if (!imageB.isNull() && newest->load() == request)
                    difference = engine->computeDifferenceMap(imageA, imageB, gain);
            }
            scheduler->post(weak.data(), [=] {
                if (!weak) return;
                weak->diffRunning_ = false;
                if (difference && weak->diffRequest_ == request && weak->currentTicket() == ticket) {
                    weak->diffPathA_ = pathA;
                    weak->diffPathB_ = urlB;
                    weak->setDiffCompareImage(*difference);
                }
                weak->startPendingDiff();
            });
        });
    };
    startPendingDiff();
}

void EditorViewModel::startPendingDiff() {
    if (diffRunning_ || !diffPending_) return;
    const std::function<TaskHandle()> start = std::move(diffPending_);
    diffPending_ = nullptr;
    diffRunning_ = true;
    diffTask_ = start();
}

void EditorViewModel::chooseCompareLayout(CompareLayoutMode layout) {
    setCompareLayout(layout);
    if (layout == CompareLayoutMode::blink) return;
    stopBlinkCompare();
    if (layout == CompareLayoutMode::pixelDiff) refreshDiffCompareIfNeeded();
    if (layout == CompareLayoutMode::fourUp) preloadComparePaneImages();
}

void EditorViewModel::stepComparePane(int slot, int delta) {
    const int count = int(folderImages_.size());
    if (slot < 0 || slot >= comparePaneIndices_.size() || count <= 1) return;
    QList<int> panes = comparePaneIndices_;
    const int index = wrapped(panes.at(slot), delta, count);
    panes[slot] = index;
    setComparePaneIndices(panes);
    if (slot == 0) {
        // Loading A brings every pane along with it.
        selectImage(index, false);
    } else if (slot == 1) {
        setCompareSecondaryIndex(index);
        loadComparePaneImage(index);
        loadSecondaryCompareImage();
        refreshDiffCompareIfNeeded();
    } else {
        loadComparePaneImage(index);
    }
}

// ---------------------------------------------------------------------------------------------
// Blink

void EditorViewModel::toggleBlinkAuto() {
    if (isBlinkAutoRunning_) {
        stopBlinkCompare();
        return;
    }
    setIsBlinkAutoRunning(true);
    scheduleBlinkStep();
}

void EditorViewModel::scheduleBlinkStep() {
    blinkTask_ = seams_.scheduler->postDelayed(this, kBlinkMilliseconds, [this] {
        if (!isBlinkAutoRunning_) return;
        setIsBlinkShowingSecondary(!isBlinkShowingSecondary_);
        scheduleBlinkStep();
    });
}

void EditorViewModel::stopBlinkCompare() {
    blinkTask_.cancel();
    blinkTask_ = TaskHandle();
    setIsBlinkAutoRunning(false);
}

// ---------------------------------------------------------------------------------------------
// Windows on top

void EditorViewModel::toggleWindowPinnedOnTop() {
    setIsWindowPinnedOnTop(!isWindowPinnedOnTop_);
    if (qGuiApp) {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow* window : windows) window->setFlag(Qt::WindowStaysOnTopHint, isWindowPinnedOnTop_);
    }
    if (isWindowPinnedOnTop_)
        showToast(S::t(QStringLiteral("Window pinned always on top"), QStringLiteral("Pencere en üstte sabitlendi")));
    else
        showToast(S::t(QStringLiteral("Window unpinned"), QStringLiteral("Üstte sabitleme kaldırıldı")));
}

// ---------------------------------------------------------------------------------------------
// Grid filter

QList<int> EditorViewModel::filteredGridIndices() const {
    // The keys are worked out once per folder list, not on every keystroke.
    if (!(folderKeysFor_ == folderImages_)) {
        folderKeysFor_ = folderImages_;
        folderKeys_.clear();
        folderNames_.clear();
        folderKeys_.reserve(folderImages_.size());
        folderNames_.reserve(folderImages_.size());
        for (const QString& url : folderImages_) {
            folderKeys_ << FolderBrowserService::standardizedPath(url);
            folderNames_ << fileNameOf(url);
        }
    }
    const QString query = gridSearchText_.trimmed();
    QList<int> kept;
    kept.reserve(folderImages_.size());
    for (int i = 0; i < folderKeys_.size(); ++i) {
        const QString& key = folderKeys_.at(i);
        if (showFavoritesOnly_ && !favoritePaths_.contains(key)) continue;
        if (gridMinRating_ > 0 && photoRatings_.value(key, 0) < gridMinRating_) continue;
        if (gridColorFilter_ != PhotoColorLabel::none &&
            photoColorLabels_.value(key, PhotoColorLabel::none) != gridColorFilter_)
            continue;
        if (!query.isEmpty() && !folderNames_.at(i).contains(query, Qt::CaseInsensitive)) continue;
        kept << i;
    }
    return kept;
}

// ---------------------------------------------------------------------------------------------
// The folder list changed: the compare state follows its files.

void EditorViewModel::followCompareFilesToNewList(const QStringList& previous, const QStringList& next) {
    QHash<QString, int> placeOf;
    placeOf.reserve(next.size());
    for (int i = 0; i < next.size(); ++i) placeOf.insert(next.at(i), i);  // duplicates: the last wins
    auto follow = [&](int index) -> int {
        if (index < 0 || index >= previous.size()) return -1;
        return placeOf.value(previous.at(index), -1);
    };

    if (!comparePaneImages_.isEmpty()) {
        PaneImageMap moved;
        for (auto it = comparePaneImages_.cbegin(); it != comparePaneImages_.cend(); ++it) {
            const int place = follow(it.key());
            if (place >= 0) moved.insert(place, it.value());
        }
        setComparePaneImages(moved);
    }
    const int last = std::max(0, int(next.size()) - 1);
    QList<int> panes = comparePaneIndices_;
    bool panesMoved = false;
    for (int& index : panes) {
        const int place = follow(index);
        const int updated = place >= 0 ? place : std::min(std::max(index, 0), last);
        panesMoved = panesMoved || updated != index;
        index = updated;
    }
    if (panesMoved) setComparePaneIndices(panes);

    const int placeB = follow(compareSecondaryIndex_);
    const int indexB = placeB >= 0 ? placeB : std::min(std::max(compareSecondaryIndex_, 0), last);
    if (indexB != compareSecondaryIndex_) setCompareSecondaryIndex(indexB);
    if (!secondaryComparePath_.isEmpty() && !placeOf.contains(secondaryComparePath_)) {
        secondaryComparePath_.clear();
        setSecondaryCompareImage(QImage());
        setSecondaryCompareName(indexB < next.size() ? fileNameOf(next.at(indexB)) : QString());
    }
    if (!diffCompareImage_.isNull() && (!placeOf.contains(diffPathB_) || !placeOf.contains(diffPathA_))) {
        ++diffRequest_;
        diffPathA_.clear();
        diffPathB_.clear();
        setDiffCompareImage(QImage());
    }
}
