#include "LensmereApp/ViewModels/Editor/EditorLibrary.h"

#include "LensmereApp/ViewModels/Editor/EditorCompare.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/ReleaseOnWorker.h"
#include "LensmereCore/Services/Creative/BatchRenamer.h"
#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"
#include "LensmereCore/Services/Library/FileMoveError.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

// One thumbnail run: its own copy of the list, the next file to take, and the decoded results,
// published in list order as they complete. Workers share it; the main thread publishes from it.
struct EditorLibrary::ThumbnailRun {
    QStringList paths;
    QHash<QString, FileStamp> knownStamps;  // files whose thumbnail is already held, as they were then
    KestCancelToken token;                  // overtaken by the next run
    std::atomic<int> next{0};
    std::mutex lock;
    std::vector<char> finished;                           // under lock
    std::vector<std::optional<CompactThumbnail>> images;  // under lock; none: no thumbnail (failed or unchanged)
    std::vector<FileStamp> stamps;                        // under lock
    int published = 0;                                    // main thread only
};

EditorLibrary::EditorLibrary(EditorViewModel& vm, Seams seams) : vm_(vm), seams_(std::move(seams)) {
    // A run asked for while the picture in view was decoding starts once it is in (or failed).
    pictureLanded_ = QObject::connect(&vm_, &EditorViewModel::isLoadingImageChanged, &vm_, [this] {
        if (thumbnailsAwaitPicture_ && !vm_.isPreviewDecodePending()) {
            thumbnailsAwaitPicture_ = false;
            startThumbnailRun();
        }
    });
}

// Whatever is still on its way finds its token overtaken and its guard gone.
EditorLibrary::~EditorLibrary() {
    QObject::disconnect(pictureLanded_);
}

bool EditorLibrary::hasKeptEdits(const QString& path) const {
    return keptEdits_.contains(FolderBrowserService::standardizedPath(path));
}

EditorLibrary::FileStamp EditorLibrary::stampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return FileStamp{info.lastModified(), info.size()};
}

// ---------------------------------------------------------------------------------------------
// Opening, listing, navigation

void EditorLibrary::setFolder(const QStringList& images) {
    if (images != vm_.folderImages()) {
        // Read-ahead belongs to one list: a new or reordered list starts afresh, and what the old one
        // still has on its way is overtaken.
        folderToken_ = folderLists_.next();
        readAhead_.clear();
        readAheadInFlight_.clear();
        folderSet_ = QSet<QString>(images.begin(), images.end());
        vm_.followFilesToNewList(vm_.folderImages(), images);
    }
    vm_.setFolderImages(images);
}

void EditorLibrary::promptOpenFileOrFolder() {
    QPointer<EditorViewModel> weak(&vm_);
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    seams_.filePanels->chooseFilesOrFolders([weak, scheduler](std::optional<QStringList> chosen) {
        if (!chosen || chosen->isEmpty() || !weak) return;
        const QStringList urls = *chosen;
        scheduler->post(QPointer<QObject>(weak.data()), [weak, urls] {
            if (weak) weak->openURLs(urls);
        });
    });
}

void EditorLibrary::openURLs(const QStringList& urls) {
    if (urls.isEmpty()) return;
    vm_.stopSlideshow();
    const ImageLoading& loading = *seams_.imageLoading;
    if (urls.size() > 1) {
        QStringList supported;
        for (const QString& url : urls) {
            const QString path = FolderBrowserService::standardizedPath(url);
            if (loading.isSupportedImage(path)) supported << path;
        }
        // The file-name order of a file manager, stable for names that compare equal.
        supported = loading.sortImages(supported, FolderSortOrder::nameAsc, {});
        if (!supported.isEmpty()) {
            setFolder(supported);
            vm_.setCurrentIndex(0);
            vm_.setViewMode(EditorViewModel::WorkspaceViewMode::single);
            vm_.loadCurrentImage();
            preloadThumbnails();
            return;
        }
    }
    const QString target = urls.first();
    vm_.setRootOpenedURL(target);
    const QFileInfo targetInfo(target);
    recoverInterruptedRenames(targetInfo.isDir() ? FolderBrowserService::standardizedPath(target)
                                                 : FolderBrowserService::standardizedPath(targetInfo.absolutePath()));
    const FolderBrowserService::SiblingImages listing = loading.siblingImages(target, vm_.includeSubfolders());
    if (listing.images.isEmpty()) {
        vm_.showToast(S::noSupportedImages(), true);
        return;
    }
    const QStringList sorted = loading.sortImages(listing.images, vm_.sortOrder(), vm_.photoRatings());
    setFolder(sorted);
    const bool indexInList = listing.selectedIndex >= 0 && listing.selectedIndex < listing.images.size();
    const QString selected = indexInList ? listing.images.at(listing.selectedIndex) : sorted.first();
    vm_.setCurrentIndex(std::max<qsizetype>(0, sorted.indexOf(selected)));
    vm_.setViewMode(EditorViewModel::WorkspaceViewMode::single);
    vm_.loadCurrentImage();
    preloadThumbnails();
}

void EditorLibrary::recoverInterruptedRenames(const QString& folder) {
    QPointer<EditorViewModel> weak(&vm_);
    EditorLibrary* self = this;
    Scheduler* scheduler = seams_.scheduler.get();
    scheduler->runDetached(TaskPriority::utility, [weak, self, scheduler, folder](const TaskHandle&) {
        int recovered = 0;
        QString error;
        try {
            recovered = BatchRenamer::recover(folder);
        } catch (const FileMoveError& failure) {
            error = failure.description();
        }
        if (recovered == 0 && error.isEmpty()) return;
        scheduler->post(QPointer<QObject>(weak.data()), [weak, self, folder, recovered, error] {
            if (weak) self->finishRenameRecovery(folder, recovered, error);
        });
    });
}

void EditorLibrary::finishRenameRecovery(const QString& folder, int recovered, const QString& error) {
    if (!error.isEmpty()) {
        vm_.showToast(error, true);
        return;
    }
    vm_.showToast(S::renameRecovered({QString::number(recovered)}), false);
    // The files came back under names the listing did not see; the open folder is listed again.
    const std::optional<QString> root = vm_.rootOpenedURL();
    if (!root) return;
    const QFileInfo rootInfo(*root);
    const QString openFolder =
        FolderBrowserService::standardizedPath(rootInfo.isDir() ? *root : rootInfo.absolutePath());
    if (openFolder != folder) return;
    const ImageLoading& loading = *seams_.imageLoading;
    const FolderBrowserService::SiblingImages listing = loading.siblingImages(*root, vm_.includeSubfolders());
    if (listing.images.isEmpty()) return;
    const std::optional<QString> current = vm_.currentURL();
    const QStringList sorted = loading.sortImages(listing.images, vm_.sortOrder(), vm_.photoRatings());
    setFolder(sorted);
    if (current && sorted.contains(*current)) {
        vm_.setCurrentIndex(int(sorted.indexOf(*current)));
    } else {
        vm_.setCurrentIndex(0);
        vm_.loadCurrentImage();
    }
    preloadThumbnails();
}

void EditorLibrary::selectImage(int index, bool switchToSingle) {
    if (index < 0 || index >= vm_.folderImages().size()) return;
    if (switchToSingle) vm_.setViewMode(EditorViewModel::WorkspaceViewMode::single);
    const bool loaded = !vm_.originalSourceCG().isNull() || vm_.isFullImagePending() || vm_.isPreviewDecodePending();
    if (index == vm_.currentIndex() && loaded) return;
    vm_.setCurrentIndex(index);
    vm_.loadCurrentImage();
}

void EditorLibrary::navigateNext() {
    const int count = int(vm_.folderImages().size());
    if (count < 2) return;
    vm_.setCurrentIndex((vm_.currentIndex() + 1) % count);
    vm_.loadCurrentImage();
}

void EditorLibrary::navigatePrevious() {
    const int count = int(vm_.folderImages().size());
    if (count < 2) return;
    vm_.setCurrentIndex((vm_.currentIndex() + count - 1) % count);
    vm_.loadCurrentImage();
}

void EditorLibrary::moveCurrentToTrash() {
    const std::optional<QString> url = vm_.currentURL();
    if (!url) return;
    const TrashService::Outcome outcome = seams_.trash->moveToTrash(*url);
    if (!outcome.moved) {
        vm_.showToast(outcome.errorDescription, true);
        return;
    }
    // The trashed file's edits go with it: nothing is kept for it, now or when the next loads.
    keptEdits_.remove(FolderBrowserService::standardizedPath(*url));
    if (vm_.loadedPath() == FolderBrowserService::standardizedPath(*url)) vm_.forgetLoadedPath();
    const int i = vm_.currentIndex();
    QStringList images = vm_.folderImages();
    images.removeAt(i);
    setFolder(images);
    vm_.updateThumbnails([&](EditorViewModel::ThumbnailMap& thumbnails) {
        thumbnails.remove(*url);
        return true;
    });
    thumbnailStamps_.remove(*url);
    if (!vm_.folderImages().isEmpty()) {
        vm_.setCurrentIndex(std::min(i, int(vm_.folderImages().size()) - 1));
        vm_.loadCurrentImage();
    } else {
        vm_.setCurrentIndex(0);
        vm_.clearImageInView();
    }
    vm_.showToast(S::movedToTrash(), false);
}

void EditorLibrary::removeTrashedFile(const QString& key, const std::function<void()>& beforeLoad) {
    const std::optional<QString> inView = vm_.currentURL();
    const bool trashedInView = inView && FolderBrowserService::standardizedPath(*inView) == key;
    // The trashed file's edits go with it.
    keptEdits_.remove(key);
    if (trashedInView) vm_.forgetLoadedPath();

    QStringList images;
    images.reserve(vm_.folderImages().size());
    for (const QString& image : vm_.folderImages())
        if (FolderBrowserService::standardizedPath(image) != key) images << image;
    const int previousIndex = vm_.currentIndex();
    setFolder(images);
    vm_.updateThumbnails([&](EditorViewModel::ThumbnailMap& thumbnails) {
        bool thumbnailGone = false;
        for (auto it = thumbnails.begin(); it != thumbnails.end();) {
            if (FolderBrowserService::standardizedPath(it.key()) == key) {
                thumbnailStamps_.remove(it.key());
                it = thumbnails.erase(it);
                thumbnailGone = true;
            } else {
                ++it;
            }
        }
        return thumbnailGone;
    });
    if (beforeLoad) beforeLoad();

    if (vm_.folderImages().isEmpty()) {
        vm_.setCurrentIndex(0);
    } else if (trashedInView) {
        vm_.setCurrentIndex(std::min(previousIndex, int(vm_.folderImages().size()) - 1));
        vm_.loadCurrentImage();
    } else if (inView) {
        // Another file went: the image in view stays, with its edits, at its new place.
        vm_.setCurrentIndex(std::max<qsizetype>(0, vm_.folderImages().indexOf(*inView)));
    }
}

void EditorLibrary::applySortOrder(FolderSortOrder order) {
    vm_.setSortOrder(order);
    if (vm_.folderImages().isEmpty()) return;
    const std::optional<QString> remembered = vm_.currentURL();
    const QStringList sorted = seams_.imageLoading->sortImages(vm_.folderImages(), order, vm_.photoRatings());
    setFolder(sorted);
    const qsizetype at = remembered ? sorted.indexOf(*remembered) : -1;
    vm_.setCurrentIndex(at < 0 ? 0 : int(at));
    // The neighbours changed: read the new ones ahead (the image in view stays as it is).
    readNeighboursAhead();
}

void EditorLibrary::toggleIncludeSubfolders() {
    vm_.setIncludeSubfolders(!vm_.includeSubfolders());
    const std::optional<QString> target = vm_.rootOpenedURL() ? vm_.rootOpenedURL() : vm_.currentURL();
    if (!target) return;
    openURLs({*target});
    const QStringList count{QString::number(vm_.folderImages().size())};
    vm_.showToast(vm_.includeSubfolders() ? S::subfoldersIncluded(count) : S::currentFolderOnly(count));
}

// ---------------------------------------------------------------------------------------------
// Thumbnails: a bounded number of workers on the background pool take the run's files in list
// order, one file per task (so a cancelled run stops before its next decode), and the main thread
// publishes them in list order as they complete. A thumbnail already held for an unchanged file is
// not decoded again; the map keeps the current list's entries only.
//
// A run waits while the picture in view is being decoded: a folder's decodes on every core would
// otherwise take the cores that picture (and, at launch, the window's first frame) needs, and the
// picture is what the user is waiting for. The run it replaces stops at once.

void EditorLibrary::preloadThumbnails() {
    if (vm_.isPreviewDecodePending()) {
        thumbnailRuns_.cancelCurrent();
        thumbnailRun_.reset();
        thumbnailsAwaitPicture_ = true;
        return;
    }
    thumbnailsAwaitPicture_ = false;
    startThumbnailRun();
}

void EditorLibrary::startThumbnailRun() {
    auto run = std::make_shared<ThumbnailRun>();
    run->paths = vm_.folderImages();
    run->token = thumbnailRuns_.next();
    const int n = int(run->paths.size());
    run->finished.assign(n, 0);
    run->images.assign(n, std::nullopt);
    run->stamps.assign(n, FileStamp{});

    vm_.updateThumbnails([this](EditorViewModel::ThumbnailMap& thumbnails) {
        bool pruned = false;
        for (auto it = thumbnails.begin(); it != thumbnails.end();) {
            if (!folderSet_.contains(it.key())) {
                thumbnailStamps_.remove(it.key());
                it = thumbnails.erase(it);
                pruned = true;
            } else {
                ++it;
            }
        }
        return pruned;
    });
    run->knownStamps = thumbnailStamps_;
    thumbnailRun_ = run;
    const int workers = std::min(n, std::max(1, seams_.scheduler->concurrency(TaskPriority::utility)));
    for (int w = 0; w < workers; ++w)
        scheduleThumbnailWorker(run);
}

void EditorLibrary::scheduleThumbnailWorker(const std::shared_ptr<ThumbnailRun>& run) {
    Scheduler* scheduler = seams_.scheduler.get();
    std::shared_ptr<ImageLoading> loading = seams_.imageLoading;
    QPointer<QObject> guard(&vm_);
    EditorLibrary* self = this;
    // The worker holds the run, the loader and the scheduler, never the view model itself; it reaches
    // the library only through the view model's guard.
    struct Worker {
        static void step(std::shared_ptr<ThumbnailRun> run, Scheduler* scheduler, std::shared_ptr<ImageLoading> loading,
                         QPointer<QObject> guard, EditorLibrary* self) {
            if (run->token.isCancelled()) return;
            const int i = run->next.fetch_add(1);
            if (i >= run->paths.size()) return;
            const QString& path = run->paths.at(i);
            const FileStamp stamp = stampOf(path);
            std::optional<CompactThumbnail> image;
            const auto known = run->knownStamps.constFind(path);
            if (known == run->knownStamps.constEnd() || !(known.value() == stamp) || stamp.size < 0) {
                // Every thumbnail of a folder is held: compressed here, on the worker that decoded it.
                CompactThumbnail compact =
                    CompactThumbnail::fromImage(loading->loadOrientedImage(path, EditorViewModel::kThumbnailPixelSize));
                if (!compact.isNull()) image = std::move(compact);
            }
            {
                std::lock_guard hold(run->lock);
                run->images[i] = std::move(image);
                run->stamps[i] = stamp;
                run->finished[i] = 1;
            }
            scheduler->post(guard, [run, guard, self] {
                if (guard) self->publishThumbnails(run);
            });
            scheduler->runDetached(TaskPriority::utility, [run, scheduler, loading, guard, self](const TaskHandle&) {
                step(run, scheduler, loading, guard, self);
            });
        }
    };
    scheduler->runDetached(TaskPriority::utility, [run, scheduler, loading, guard, self](const TaskHandle&) {
        Worker::step(run, scheduler, loading, guard, self);
    });
}

void EditorLibrary::publishThumbnails(const std::shared_ptr<ThumbnailRun>& run) {
    while (run->published < run->paths.size()) {
        std::optional<CompactThumbnail> image;
        FileStamp stamp;
        {
            std::lock_guard hold(run->lock);
            if (!run->finished[run->published]) return;
            image = std::move(run->images[run->published]);
            stamp = run->stamps[run->published];
        }
        const QString& path = run->paths.at(run->published);
        ++run->published;
        // A file that left the list (another folder, the Trash) gets no entry, even from a decode
        // that was already running when its run was replaced.
        if (!image || !folderSet_.contains(path)) continue;
        vm_.updateThumbnails([&](EditorViewModel::ThumbnailMap& thumbnails) {
            thumbnails.insert(path, *image);
            return true;
        });
        thumbnailStamps_.insert(path, stamp);
    }
}

// ---------------------------------------------------------------------------------------------
// Kept edits

void EditorLibrary::keepEditsOfLeavingImage(const QString& nextPath) {
    if (vm_.loadedPath().isEmpty() || vm_.loadedPath() == nextPath) return;
    keepCurrentEdits(vm_.loadedPath());
}

void EditorLibrary::keepCurrentEdits(const QString& path) {
    if (vm_.hasUnsavedEdits()) {
        // Kept for the session without the trimmed pictures: they are large, and the edits are what
        // the user would lose.
        EditSnapshot kept = vm_.currentSnapshot();
        kept.trimmedSource = QImage();
        kept.trimmedPreview = QImage();
        keptEdits_.insert(path, KeptEdits{kept, stampOf(path)});
    } else {
        keptEdits_.remove(path);
    }
}

void EditorLibrary::followRenamedFiles(const QList<QPair<QString, QString>>& moves) {
    if (moves.isEmpty()) return;
    vm_.libraryStore().moveMarks(moves);
    vm_.setPhotoRatings(vm_.libraryStore().allRatings());
    vm_.setPhotoColorLabels(vm_.libraryStore().allColorLabels());
    vm_.setFavoritePaths(vm_.libraryStore().allFavoritePaths());
    // All kept edits are taken out before any is put back, so a chain or a swap of names moves each once.
    QHash<QString, KeptEdits> arriving;
    QString inViewGoesTo;
    for (const auto& [fromURL, toURL] : moves) {
        const QString from = FolderBrowserService::standardizedPath(fromURL);
        const QString to = FolderBrowserService::standardizedPath(toURL);
        if (const auto it = keptEdits_.constFind(from); it != keptEdits_.constEnd()) {
            arriving.insert(to, *it);
            keptEdits_.remove(from);
        }
        if (from == vm_.loadedPath()) inViewGoesTo = to;
    }
    for (auto it = arriving.begin(); it != arriving.end(); ++it) {
        // A rename keeps the file's time and size; its stamp is read at the new name all the same.
        KeptEdits kept = it.value();
        kept.stamp = stampOf(it.key());
        keptEdits_.insert(it.key(), kept);
    }
    if (!inViewGoesTo.isEmpty()) {
        // The image in view is kept under its new name and comes back from there; nothing is kept under a
        // name no file carries any more.
        keepCurrentEdits(inViewGoesTo);
        vm_.forgetLoadedPath();
    }
}

void EditorLibrary::restoreKeptEdits(const QString& path) {
    const auto it = keptEdits_.constFind(path);
    if (it == keptEdits_.constEnd()) return;
    if (!(it->stamp == stampOf(path))) {
        // The file changed on disk since: its kept edits belong to another picture.
        keptEdits_.remove(path);
        return;
    }
    const EditSnapshot snapshot = it->snapshot;
    vm_.setAdjustments(snapshot.adjustments);
    vm_.setAnnotations(snapshot.annotations);
    vm_.setBgSettings(snapshot.bgSettings);
    vm_.refreshPreview();
}

// ---------------------------------------------------------------------------------------------
// Read-ahead

// The images up to two steps either side of the one in view (navigation wraps), nearest first,
// each once and never the image in view itself.
QStringList EditorLibrary::neighboursOfCurrent() const {
    const int count = int(vm_.folderImages().size());
    QStringList near;
    for (int step = 1; step <= EditorViewModel::kReadAheadEachWay && count > 1; ++step) {
        for (int sign : {1, -1}) {
            const QString& path = vm_.folderImages().at(((vm_.currentIndex() + sign * step) % count + count) % count);
            if (path != vm_.loadedPath() && !near.contains(path)) near << path;
        }
    }
    return near;
}

// Preview bases of the two images on either side (navigation wraps), decoded for the stage's room
// (`EditorViewModel::previewBound`: a neighbour holds what showing it needs, never its full size) on the background
// pool so that the next key shows its image without a decode. At most four are held; any other
// is let go.
void EditorLibrary::readNeighboursAhead() {
    const int count = int(vm_.folderImages().size());
    if (count < 2) {
        readAhead_.clear();
        return;
    }
    const QStringList order = neighboursOfCurrent();
    const QSet<QString> wanted(order.begin(), order.end());
    {
        std::lock_guard hold(readAheadWanted_->lock);
        readAheadWanted_->paths = wanted;
    }
    std::shared_ptr<ReadAheadWanted> stillWanted = readAheadWanted_;
    std::vector<QImage> leaving;
    for (auto it = readAhead_.begin(); it != readAhead_.end();) {
        if (!wanted.contains(it.key())) {
            leaving.push_back(std::move(it->preview));
            leaving.push_back(std::move(it->fitted));
            it = readAhead_.erase(it);
        } else {
            ++it;
        }
    }
    releaseOnWorker(*seams_.scheduler, std::move(leaving));
    const KestCancelToken list = folderToken_;
    const QSizeF room = vm_.fittedRoom();
    const double ratio = vm_.fittedDevicePixelRatio();
    const int bound = EditorViewModel::previewBound(room, ratio);
    Scheduler* scheduler = seams_.scheduler.get();
    std::shared_ptr<ImageLoading> loading = seams_.imageLoading;
    QPointer<QObject> guard(&vm_);
    EditorLibrary* self = this;
    for (const QString& path : order) {
        if (readAhead_.contains(path) || readAheadInFlight_.contains(path)) continue;
        readAheadInFlight_.insert(path);
        scheduler->runDetached(TaskPriority::utility, [=](const TaskHandle&) {
            // Another list, or an arrow already past the file: nothing is decoded for it.
            const auto stillNeeded = [&] { return !list.isCancelled() && stillWanted->contains(path); };
            ReadAhead decoded{QImage(), stampOf(path), QImage()};
            if (stillNeeded()) decoded.preview = loading->loadOrientedImage(path, bound);
            const QSize fitted = EditorViewModel::fittedSize(decoded.preview.size(), room, ratio);
            if (!fitted.isEmpty() && stillNeeded())
                decoded.fitted = EditorViewModel::reducedForStage(decoded.preview, fitted);
            scheduler->post(guard, [=] {
                if (!guard || list.isCancelled()) return;
                self->readAheadInFlight_.remove(path);
                if (decoded.preview.isNull()) return;
                // Still a neighbour of the image in view? Otherwise the bound would be exceeded.
                if (!self->neighboursOfCurrent().contains(path)) return;
                self->readAhead_.insert(path, decoded);
                // The stage's room may have changed while it was decoded.
                self->vm_.refitReadAhead(path);
            });
        });
    }
}

// ---------------------------------------------------------------------------------------------
// The view model's operations of the library, and what the library asks of the rest of it

void EditorViewModel::promptOpenFileOrFolder() {
    library_->promptOpenFileOrFolder();
}
void EditorViewModel::openURLs(const QStringList& urls) {
    library_->openURLs(urls);
}
void EditorViewModel::selectImage(int index, bool switchToSingle) {
    library_->selectImage(index, switchToSingle);
}
void EditorViewModel::navigatePrevious() {
    library_->navigatePrevious();
}
void EditorViewModel::navigateNext() {
    library_->navigateNext();
}
void EditorViewModel::moveCurrentToTrash() {
    library_->moveCurrentToTrash();
}
void EditorViewModel::preloadThumbnails() {
    library_->preloadThumbnails();
}
void EditorViewModel::applySortOrder(FolderSortOrder order) {
    library_->applySortOrder(order);
}
void EditorViewModel::toggleIncludeSubfolders() {
    library_->toggleIncludeSubfolders();
}
bool EditorViewModel::hasKeptUnsavedEdits() const {
    return library_->hasKeptUnsavedEdits();
}
bool EditorViewModel::hasKeptEdits(const QString& path) const {
    return library_->hasKeptEdits(path);
}
QStringList EditorViewModel::readAheadPaths() const {
    return library_->readAhead().keys();
}
void EditorViewModel::followRenamedFiles(const QList<QPair<QString, QString>>& moves) {
    library_->followRenamedFiles(moves);
}
void EditorViewModel::removeTrashedFile(const QString& key, const std::function<void()>& beforeLoad) {
    library_->removeTrashedFile(key, beforeLoad);
}

void EditorViewModel::updateThumbnails(const std::function<bool(ThumbnailMap&)>& change) {
    if (change(thumbnails_)) Q_EMIT thumbnailsChanged();
}

void EditorViewModel::followFilesToNewList(const QStringList& from, const QStringList& to) {
    compare_->followFilesToNewList(from, to);
}
