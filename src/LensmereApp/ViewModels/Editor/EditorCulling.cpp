/*
 * Marks go to the library store under a standardized path, and the store's tables are then copied
 * into the view model, where the getters read them. The focus check, the folder scan and the
 * duplicate scan copy their inputs on the main thread, compute on the scheduler's pools and post
 * results back through a weak pointer to the view model. The folder scan spreads its files over
 * several workers that share atomic counters, while the other two are a single task each. Trashing
 * a duplicate moves the file first and only then updates groups, folder list, thumbnails and
 * index. The view model's own methods at the end forward here or do its share of that work.
 */
#include "LensmereApp/ViewModels/Editor/EditorCulling.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

#include "LensmereCore/Services/Culling/FocusAndSimilarityService.h"
#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <atomic>

namespace {
// Marks, favourites and duplicate members are looked up by this form, so a path must pass through
// here before it is stored or compared; a raw path could miss its own entry.
QString keyOf(const QString& url) {
    return FolderBrowserService::standardizedPath(url);
}

// "0.4s": seconds with one decimal, the same under every locale.
QString secondsText(qint64 milliseconds) {
    return QString::number(double(milliseconds) / 1000.0, 'f', 1) + 's';
}

// Duplicate progress is published for every fifth file and the last one.
constexpr int kDuplicateProgressEvery = 5;
using FocusScoreMap = EditorViewModel::FocusScoreMap;
using SimilarGroupList = EditorViewModel::SimilarGroupList;
}  // namespace

EditorCulling::EditorCulling(EditorViewModel& vm, Seams seams, FavoritesAndPresetsStore& store)
    : vm_(vm), seams_(std::move(seams)), store_(store) {}

// A check still running finds its ticket overtaken and the view model's guard gone.
EditorCulling::~EditorCulling() = default;

// ---------------------------------------------------------------------------------------------
// Marks

int EditorCulling::rating(const QString& url) const {
    return vm_.photoRatings().value(keyOf(url), 0);
}

void EditorCulling::setRating(int value, const std::optional<QString>& url) {
    const std::optional<QString> target = url ? url : vm_.currentURL();
    if (!target) return;
    // Clamped before the comparison, so an out-of-range value toggles too: 7 becomes 5, and on a
    // photo already rated 5 that clears the rating to 0.
    int next = std::clamp(value, 0, 5);
    if (next == rating(*target)) next = 0;
    store_.setRating(next, keyOf(*target));
    // The getter reads the view model's copy, not the store. Without this refresh the next call
    // would compare against the old rating and the toggle would go wrong.
    vm_.setPhotoRatings(store_.allRatings());
    vm_.toastAfterLibraryChange(next > 0 ? S::ratedStars({QString::number(next)}) : S::ratingCleared());
}

PhotoColorLabel EditorCulling::colorLabel(const QString& url) const {
    return vm_.photoColorLabels().value(keyOf(url), PhotoColorLabel::none);
}

void EditorCulling::setColorLabel(PhotoColorLabel label, const std::optional<QString>& url) {
    const std::optional<QString> target = url ? url : vm_.currentURL();
    if (!target) return;
    // Choosing the label a photo already carries takes it off, as with ratings; any other label
    // replaces the old one.
    const PhotoColorLabel next = label == colorLabel(*target) ? PhotoColorLabel::none : label;
    store_.setColorLabel(next, keyOf(*target));
    vm_.setPhotoColorLabels(store_.allColorLabels());
    vm_.toastAfterLibraryChange(next != PhotoColorLabel::none
                                    ? S::labelWord() + QStringLiteral(": ") + S::colorLabelName(next)
                                    : S::colorLabelCleared());
}

void EditorCulling::toggleCurrentFavorite() {
    const std::optional<QString> target = vm_.currentURL();
    if (!target) return;
    // The store decides the new state and returns it, so the message follows what was stored
    // rather than the view model's copy, which is refreshed only on the next line.
    const bool nowFavorite = store_.toggleFavorite(keyOf(*target));
    vm_.setFavoritePaths(store_.allFavoritePaths());
    vm_.toastAfterLibraryChange(nowFavorite ? S::addedToFavorites() : S::removedFromFavorites());
}

bool EditorCulling::isCurrentFavorite() const {
    const std::optional<QString> target = vm_.currentURL();
    return target && vm_.favoritePaths().contains(keyOf(*target));
}

int EditorCulling::favoriteCountInFolder() const {
    // Walks the open list and not the favourites, so favourites in other folders are not counted.
    // Each call standardizes every path in the list.
    const QStringList& images = vm_.folderImages();
    const EditorViewModel::PathSet& favorites = vm_.favoritePaths();
    return int(std::count_if(images.cbegin(), images.cend(),
                             [&](const QString& url) { return favorites.contains(keyOf(url)); }));
}

// ---------------------------------------------------------------------------------------------
// Focus

std::shared_ptr<const FocusAndSimilarityService> EditorCulling::service() {
    // Built on first use and then kept, so the focus check and both scans share one instance. The
    // test is not synchronized: call this on the main thread and hand the pointer to the workers,
    // as the callers here do.
    if (!service_)
        service_ = seams_.faceDetector ? std::make_shared<const FocusAndSimilarityService>(seams_.faceDetector)
                                       : std::make_shared<const FocusAndSimilarityService>();
    return service_;
}

void EditorCulling::analyzeCurrentImageFocus() {
    // The preview base is preferred and the original source is the fallback. With neither, or with
    // no current file, the method returns before the busy flag is raised, so nothing is left to
    // lower.
    const QImage image = !vm_.previewBaseCG().isNull() ? vm_.previewBaseCG() : vm_.originalSourceCG();
    if (image.isNull()) return;
    const std::optional<QString> url = vm_.currentURL();
    if (!url) return;
    vm_.setIsScanningFocus(true);
    vm_.setFocusStatusText(S::analyzingFocus());
    const JobTicket ticket = nextJobTicket(focusChecks_, vm_.currentTicket());
    // The path is copied now because another image may be in view when the result arrives; the
    // score must be filed under the file that was measured.
    const QString measured = *url;
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    std::shared_ptr<const FocusAndSimilarityService> focus = service();
    QPointer<EditorViewModel> weak(&vm_);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        QElapsedTimer clock;
        clock.start();
        // Overtaken before it started: the newer check says what the image is.
        std::optional<FocusAnalysisResult> result;
        if (!ticket.isOvertaken()) result = focus->analyzeFocus(image, true);
        // Read on the worker before the hop, so time spent waiting for the main thread is not
        // reported as analysis time.
        const QString elapsed = secondsText(clock.elapsed());
        scheduler->post(weak.data(), [=] {
            if (!weak) return;
            // A check of an image no longer in view, or overtaken, lands nowhere, but never leaves the
            // flag up.
            if (result && ticket.isCurrent(weak->currentTicket())) {
                const FocusAnalysisResult& found = *result;
                weak->setCurrentFocusResult(found);
                // Copying the whole map is acceptable for one result; the folder scan, with a
                // result per file, goes through addFolderFocusScore instead.
                FocusScoreMap scores = weak->folderFocusScores();
                scores.insert(measured, found.primaryScore());
                weak->setFolderFocusScores(scores);
                const QString score = QString::number(found.primaryScore());
                if (found.faceBoxes.isEmpty()) {
                    weak->setFocusStatusText(S::focusScoreNoFaces({score, elapsed}));
                } else {
                    // Faces switch the overlay on; a result without faces leaves the overlay
                    // setting as it was.
                    weak->setShowFaceFocusOverlay(true);
                    weak->setFocusStatusText(
                        S::focusScoreWithFaces({score, QString::number(found.faceBoxes.size()), elapsed}));
                }
            }
            weak->setIsScanningFocus(false);
        });
    });
}

// One folder scan: its own copy of the list, the next file to take and the running counts. Workers
// on the background pool share it, one file per task.
struct EditorCulling::FocusScanRun {
    QStringList urls;
    std::shared_ptr<const FocusAndSimilarityService> service;
    std::shared_ptr<ImageLoading> loading;
    std::shared_ptr<Scheduler> scheduler;
    QPointer<EditorViewModel> weak;
    QElapsedTimer clock;
    // fetch_add gives each index to exactly one worker. The counter ends above the file count,
    // since each worker stops on an index past the end: 3 files and 2 workers leave it at 5.
    std::atomic<int> next{0};
    std::atomic<int> scored{0};
    std::atomic<int> sharp{0};
    std::atomic<int> settled{0};  // files taken and finished, decoded or not
    // Main thread only: the summary is up, so a progress hop that arrives late must not hide it.
    bool summarized = false;
};

void EditorCulling::scanFolderFocusScores() {
    // With no files there would be no last file, and only the last file's hop lowers the busy
    // flag, so an empty folder must return before it is raised.
    if (vm_.folderImages().isEmpty()) return;
    auto run = std::make_shared<FocusScanRun>();
    run->urls = vm_.folderImages();
    run->service = service();
    run->loading = seams_.imageLoading;
    run->scheduler = seams_.scheduler;
    run->weak = &vm_;
    run->clock.start();
    const QString total = QString::number(run->urls.size());
    vm_.setIsScanningFocus(true);
    vm_.setFocusStatusText(QStringLiteral("0 / ") + total);
    // At least one worker even if the scheduler reports 0, and never more than there are files: a
    // concurrency of 8 with 3 files starts 3.
    const int workers =
        std::min(int(run->urls.size()), std::max(1, seams_.scheduler->concurrency(TaskPriority::utility)));
    for (int w = 0; w < workers; ++w)
        scheduleFocusScanWorker(run);
}

void EditorCulling::scheduleFocusScanWorker(const std::shared_ptr<FocusScanRun>& run) {
    // The worker holds the run (and through it the services), never the view model itself.
    struct Worker {
        static void step(const std::shared_ptr<FocusScanRun>& run) {
            const int i = run->next.fetch_add(1);
            const int n = int(run->urls.size());
            if (i >= n) return;
            const QString url = run->urls.at(i);
            const QImage image = run->loading->loadOrientedImage(url, EditorViewModel::kFocusScanPixelSize);
            std::optional<int> score;
            if (!image.isNull()) {
                score = run->service->analyzeFocus(image, false).primaryScore();
                if (*score >= EditorViewModel::kSharpScoreMinimum) run->sharp.fetch_add(1);
            }
            // fetch_add returns the value before the addition, hence the + 1: after three scored
            // files the next one reports 4. An undecoded file only reads the count, and its hop
            // shows no progress.
            const int done = score ? run->scored.fetch_add(1) + 1 : run->scored.load();
            // Exactly one worker brings the count to n, and it need not hold the last index. Each
            // worker adds to the sharp count before this line, so the one that sees n reads a
            // complete sharp count below. Moving this increment up would let the summary miss
            // files.
            const bool last = run->settled.fetch_add(1) + 1 == n;
            const QString elapsed = last ? secondsText(run->clock.elapsed()) : QString();
            const int sharp = run->sharp.load();
            const QPointer<EditorViewModel> weak = run->weak;
            run->scheduler->post(weak.data(), [run, weak, url, score, done, n, last, elapsed, sharp] {
                if (!weak) return;
                const QString total = QString::number(n);
                if (score) {
                    // The score is recorded even when the summary is already up; only the progress
                    // text is held back. Hops from different workers can arrive in another order
                    // than the files were taken.
                    weak->addFolderFocusScore(url, *score);
                    const QString at = QString::number(done);
                    if (!run->summarized) weak->setFocusStatusText(S::scoringProgress({at, total}));
                }
                if (!last) return;
                run->summarized = true;
                weak->setIsScanningFocus(false);
                // The total includes files that could not be decoded, while the sharp count covers
                // only decoded files at or above the minimum score.
                weak->setFocusStatusText(S::focusScanDone({total, QString::number(sharp), elapsed}));
            });
            // The next file is a new task rather than a loop, so a worker gives its pool thread
            // back between files. After the final file the new task draws an index past the end
            // and stops.
            run->scheduler->runDetached(TaskPriority::utility, [run](const TaskHandle&) { step(run); });
        }
    };
    seams_.scheduler->runDetached(TaskPriority::utility, [run](const TaskHandle&) { Worker::step(run); });
}

// ---------------------------------------------------------------------------------------------
// Duplicates

void EditorCulling::runDuplicateScan() {
    // Too short a list changes only the summary; groups from an earlier scan stay as they are.
    if (vm_.folderImages().size() < 2) {
        vm_.setDuplicateResultSummary(S::needTwoPhotos());
        return;
    }
    // List and threshold are fixed here, so changing the folder or the slider value during the
    // scan does not affect it.
    const QStringList urls = vm_.folderImages();
    const int threshold = vm_.duplicateThreshold();
    vm_.setIsScanningDuplicates(true);
    // Earlier groups and their summary are cleared before the work starts, so old results are not
    // shown beside the new progress.
    vm_.setDuplicateGroups({});
    vm_.setDuplicateResultSummary(std::nullopt);
    vm_.setDuplicateProgressText(S::computingHashes());
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    std::shared_ptr<const FocusAndSimilarityService> similarity = service();
    QPointer<EditorViewModel> weak(&vm_);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        QElapsedTimer clock;
        clock.start();
        // The progress callback captures by reference and is valid only while this call runs. The
        // hop it posts can run later, so that one copies its values.
        const QList<SimilarImageGroup> groups =
            similarity->findSimilarGroups(urls, threshold, [&](int done, int total) {
                // For 12 files this lets through 5, 10 and 12, which spares the main thread a hop
                // per file and still ends on the full count.
                if (done != total && done % kDuplicateProgressEvery != 0) return;
                scheduler->post(weak.data(), [weak, done, total] {
                    if (!weak) return;
                    weak->setDuplicateProgressText(S::hashingProgress({QString::number(done), QString::number(total)}));
                });
            });
        const QString elapsed = secondsText(clock.elapsed());
        const int scanned = int(urls.size());
        scheduler->post(weak.data(), [weak, groups, elapsed, scanned] {
            if (!weak) return;
            weak->setIsScanningDuplicates(false);
            weak->setDuplicateProgressText(QString());
            weak->setDuplicateGroups(groups);
            if (!groups.isEmpty()) {
                // Counts the members of all groups together: one group of 3 and one of 2 give 2
                // groups covering 5 photos.
                qsizetype covered = 0;
                for (const SimilarImageGroup& group : groups)
                    covered += group.urls.size();
                weak->setDuplicateResultSummary(
                    S::duplicateGroupsFound({QString::number(groups.size()), QString::number(covered), elapsed}));
            } else {
                weak->setDuplicateResultSummary(S::noDuplicatesFound({QString::number(scanned), elapsed}));
            }
        });
    });
}

void EditorCulling::trashURLFromDuplicateGroup(const QString& url) {
    const QString key = keyOf(url);
    const TrashService::Outcome outcome = seams_.trash->moveToTrash(url);
    // If the move fails, the file is still in its place, so groups, folder list and edits are left
    // alone and only the error is shown.
    if (!outcome.moved) {
        vm_.showToast(outcome.errorDescription, true);
        return;
    }
    SimilarGroupList groups;
    for (SimilarImageGroup group : vm_.duplicateGroups()) {
        QStringList kept;
        for (const QString& member : group.urls)
            if (keyOf(member) != key) kept << member;
        // A single photo is no duplicate: a group of two disappears when one is trashed, while a
        // group of three stays with two.
        if (kept.size() < 2) continue;
        group.urls = kept;
        groups << group;
    }
    // The groups are replaced inside the removal, after the folder list has lost the file and
    // before another image loads. Capturing by reference works because the callback is called
    // before removeTrashedFile returns.
    vm_.removeTrashedFile(key, [&] { vm_.setDuplicateGroups(groups); });
    vm_.showToast(S::fileMovedToTrash({QFileInfo(url).fileName()}));
}

// ---------------------------------------------------------------------------------------------
// The view model's culling operations, and its side of a file trashed from a duplicate group

int EditorViewModel::rating(const QString& url) const {
    return culling_->rating(url);
}
void EditorViewModel::setRating(int value, const std::optional<QString>& url) {
    culling_->setRating(value, url);
}
PhotoColorLabel EditorViewModel::colorLabel(const QString& url) const {
    return culling_->colorLabel(url);
}
void EditorViewModel::setColorLabel(PhotoColorLabel label, const std::optional<QString>& url) {
    culling_->setColorLabel(label, url);
}
void EditorViewModel::toggleCurrentFavorite() {
    culling_->toggleCurrentFavorite();
}
bool EditorViewModel::isCurrentFavorite() const {
    return culling_->isCurrentFavorite();
}
int EditorViewModel::favoriteCountInFolder() const {
    return culling_->favoriteCountInFolder();
}
void EditorViewModel::analyzeCurrentImageFocus() {
    culling_->analyzeCurrentImageFocus();
}
void EditorViewModel::scanFolderFocusScores() {
    culling_->scanFolderFocusScores();
}
void EditorViewModel::runDuplicateScan() {
    culling_->runDuplicateScan();
}
void EditorViewModel::trashURLFromDuplicateGroup(const QString& url) {
    culling_->trashURLFromDuplicateGroup(url);
}

// Reports whatever save error the store holds at this moment, so call it directly after the change
// it describes.
void EditorViewModel::toastAfterLibraryChange(const QString& message) {
    // The change holds in memory either way; the user must learn that it is not on disk.
    if (const std::optional<QString> failure = libraryStore_->lastSaveError())
        showToast(*failure, true);
    else
        showToast(message);
}

void EditorViewModel::addFolderFocusScore(const QString& url, int score) {
    // In place: a copy of the whole map per file would make the scan quadratic on the main thread.
    folderFocusScores_.insert(url, score);
    // The insert bypasses the map's setter, so the signal has to be sent here; a file scored
    // before has its value replaced.
    Q_EMIT folderFocusScoresChanged();
}

// The key must already be standardized, because list entries and thumbnail keys are standardized
// before being compared with it. The steps run in a fixed order: edits, folder list, thumbnails,
// the caller's callback, then the index and any load.
void EditorViewModel::removeTrashedFile(const QString& key, const std::function<void()>& beforeLoad) {
    const std::optional<QString> inView = currentURL();
    const bool trashedInView = inView && FolderBrowserService::standardizedPath(*inView) == key;
    // The trashed file's edits go with it.
    keptEdits_.remove(key);
    // Edits are kept under the loaded path when another image loads; emptying it prevents the
    // trashed file's edits from being stored again at that point.
    if (trashedInView) loadedPath_.clear();

    QStringList images;
    images.reserve(folderImages_.size());
    for (const QString& image : folderImages_)
        if (FolderBrowserService::standardizedPath(image) != key) images << image;
    // Saved before the list shrinks, to find a successor if the image in view is the one that
    // went. If another file went, the index is searched anew: an image at 3 moves to 2 when the
    // file at 1 is removed.
    const int previousIndex = currentIndex_;
    setFolder(images);
    bool thumbnailGone = false;
    for (auto it = thumbnails_.begin(); it != thumbnails_.end();) {
        if (FolderBrowserService::standardizedPath(it.key()) == key) {
            // The stamp goes first because erasing invalidates the iterator whose key it needs. A
            // stamp left behind would mark the file as having a thumbnail that is no longer held.
            thumbnailStamps_.remove(it.key());
            it = thumbnails_.erase(it);
            thumbnailGone = true;
        } else {
            ++it;
        }
    }
    if (thumbnailGone) Q_EMIT thumbnailsChanged();
    if (beforeLoad) beforeLoad();

    if (folderImages_.isEmpty()) {
        setCurrentIndex(0);
    } else if (trashedInView) {
        // The same position now holds the following file, so trashing index 1 shows what was at 2.
        // Trashing the last of five leaves four files, and index 4 is cut to 3.
        setCurrentIndex(std::min(previousIndex, int(folderImages_.size()) - 1));
        loadCurrentImage();
    } else if (inView) {
        // Another file went: the image in view stays, with its edits, at its new place.
        setCurrentIndex(std::max<qsizetype>(0, folderImages_.indexOf(*inView)));
    }
}
