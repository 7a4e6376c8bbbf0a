#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/EditorCompare.h"
#include "LensmereApp/ViewModels/Editor/EditorCulling.h"
#include "LensmereApp/ViewModels/Editor/EditorMarkup.h"
#include "LensmereApp/ViewModels/Editor/EditorPlayback.h"
#include "LensmereApp/ViewModels/Editor/EditorPresets.h"
#include "LensmereApp/ViewModels/Editor/FullResolutionOutput.h"

#include "KestKit/Scheduling/QtScheduler.h"
#include "LensmereCore/Services/Creative/BatchRenamer.h"
#include "LensmereCore/Services/Creative/CreativeOutputsService.h"
#include "LensmereCore/Services/Culling/FocusAndSimilarityService.h"
#include "LensmereCore/Services/Export/ImageExportService.h"
#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"
#include "LensmereCore/Services/Library/FileMoveError.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Markup/AnnotationRenderer.h"
#include "LensmereCore/Services/Markup/RetouchAndBarcodeService.h"
#include "LensmereCore/Services/Markup/StudioEffectsService.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "LensmereCore/Services/Render/AnimatedImageService.h"
#include "LensmereCore/Services/Render/ColorSamplerService.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"
#include "LensmereCore/Services/Strings/AppStrings.h"
#include "LensmereCore/Services/Vision/VisionAIService.h"

#include "KestKit/Utilities/KestParallel.h"

#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace {
// The clipping warning's 8-bit cut-offs.
constexpr quint8 kShadowCutoff = EditorViewModel::kClippingShadowCutoff;
constexpr quint8 kHighlightCutoff = EditorViewModel::kClippingHighlightCutoff;

// Pictures the image in view no longer needs are let go on a worker: handing a full-size buffer of tens of
// megabytes back to the system takes the GUI thread milliseconds on every key. Whatever still shares a
// picture keeps it; only the last reference is dropped there.
bool holds(const QImage& image) {
    return !image.isNull();
}
template <typename T>
bool holds(const std::shared_ptr<T>& pointer) {
    return bool(pointer);
}
bool holds(const std::vector<QImage>& images) {
    return !images.empty();
}

template <typename... Held>
void releaseOnWorker(Scheduler& scheduler, Held&&... held) {
    if (!(holds(held) || ...)) return;
    auto box = std::make_shared<std::tuple<std::decay_t<Held>...>>(std::forward<Held>(held)...);
    scheduler.runDetached(TaskPriority::utility, [box](const TaskHandle&) { *box = {}; });
}
}  // namespace

// One thumbnail run: its own copy of the list, the next file to take, and the decoded results,
// published in list order as they complete. Workers share it; the main thread publishes from it.
struct EditorViewModel::ThumbnailRun {
    QStringList paths;
    QHash<QString, FileStamp> knownStamps;  // files whose thumbnail is already held, as they were then
    TaskHandle handle;
    std::atomic<int> next{0};
    std::mutex lock;
    std::vector<char> finished;                 // under lock
    std::vector<std::optional<QImage>> images;  // under lock; none: no thumbnail (failed or unchanged)
    std::vector<FileStamp> stamps;              // under lock
    int published = 0;                          // main thread only
};

ImageExportOptions EditorViewModel::initialExportOptions() {
    return ImageExportOptions(ImageExportFormat::jpeg, 0.88, false, 1920, 1080, true, false,
                              ExportColorProfile::preserve, std::nullopt, std::nullopt);
}

BatchRenameRule EditorViewModel::initialRenameRule() {
    return BatchRenameRule(QStringLiteral("{name}_{index:03}"), 1, QString(), QString(), RenameCaseTransform::keep);
}

EditorViewModel::EditorViewModel(EditorSeams seams, QObject* parent)
    : QObject(parent),
      browser_(std::make_unique<FolderBrowserService>()),
      renderEngine_(std::make_unique<ImageRenderEngine>()),
      annotationRenderer_(std::make_unique<AnnotationRenderer>()),
      visionAI_(std::make_unique<VisionAIService>()),
      studioEffects_(std::make_unique<StudioEffectsService>()),
      metadataService_(std::make_unique<ImageMetadataService>()),
      animatedService_(std::make_unique<AnimatedImageService>()),
      retouchBarcodeService_(std::make_unique<RetouchAndBarcodeService>()),
      focusSimilarityService_(std::make_unique<FocusAndSimilarityService>()),
      creativeService_(std::make_unique<CreativeOutputsService>()),
      libraryStore_(std::make_unique<FavoritesAndPresetsStore>()),
      exportService_(std::make_unique<ImageExportService>()),
      colorSampler_(std::make_unique<ColorSamplerService>()),
      seams_(std::move(seams)) {
    if (!seams_.scheduler) seams_.scheduler = std::make_shared<QtScheduler>();
    if (!seams_.imageLoading) seams_.imageLoading = std::make_shared<ServiceImageLoading>();
    if (!seams_.previewRendering) seams_.previewRendering = std::make_shared<ServicePreviewRendering>();
    if (!seams_.trash) seams_.trash = std::make_shared<FreedesktopTrash>();
    if (!seams_.fileManagerReveal) seams_.fileManagerReveal = std::make_shared<DesktopFileManagerReveal>();
    if (!seams_.clipboard) seams_.clipboard = std::make_shared<SystemClipboard>();
    if (!seams_.filePanels) seams_.filePanels = std::make_shared<WindowFilePanels>();
    if (!seams_.workspaceOpener) seams_.workspaceOpener = std::make_shared<DesktopWorkspaceOpener>();
    if (!seams_.savePanels) seams_.savePanels = std::make_shared<WindowSavePanels>();
    if (!seams_.printer) seams_.printer = std::make_shared<DialogImagePrinter>();
    if (!seams_.screenCapture) seams_.screenCapture = std::make_shared<DesktopScreenCapture>();
    if (!seams_.pasteboardFiles) seams_.pasteboardFiles = std::make_shared<SystemPasteboardFiles>();

    compare_ = std::make_unique<EditorCompare>(*this, seams_.scheduler, seams_.imageLoading);
    markup_ = std::make_unique<EditorMarkup>(*this);
    playback_ = std::make_unique<EditorPlayback>(*this, seams_.scheduler, seams_.previewRendering);
    culling_ = std::make_unique<EditorCulling>(
        *this, EditorCulling::Seams{seams_.scheduler, seams_.imageLoading, seams_.trash, seams_.faceDetector},
        *libraryStore_);
    presets_ = std::make_unique<EditorPresets>(*this, *libraryStore_);

    language_ = AppLanguage::current();
    isFollowingSystemLanguage_ = AppLanguage::isFollowingSystem();
    // Every other property took its initial value from the property list, in declaration order.
    favoritePaths_ = libraryStore_->allFavoritePaths();
    customPresets_ = libraryStore_->customPresets();
    photoRatings_ = libraryStore_->allRatings();
    photoColorLabels_ = libraryStore_->allColorLabels();
    // A sharp view belongs to the picture it was rendered for; any other picture (an edit, another
    // image) shows its own preview until its own sharp view lands.
    connect(this, &EditorViewModel::renderedDisplayImageChanged, this, [this] {
        if (detail_.pictureKey != renderedDisplayImage_.cacheKey()) clearDetailView();
    });
}

// Background work that outlives the view model finds the guard gone and touches nothing; it keeps
// the loader it uses alive through the shared seam. A scheduler the view model made for itself goes
// with it, here on the main thread, after the work already started has finished.
EditorViewModel::~EditorViewModel() {
    // A preview still rendering stops at its next tile.
    previewToken_.cancel();
}

// ---------------------------------------------------------------------------------------------
// State

std::optional<QString> EditorViewModel::currentURL() const {
    if (currentIndex_ < 0 || currentIndex_ >= folderImages_.size()) return std::nullopt;
    return folderImages_.at(currentIndex_);
}

bool EditorViewModel::hasImage() const {
    return !renderedDisplayImage_.isNull() && currentURL().has_value();
}

bool EditorViewModel::hasUnsavedEdits() const {
    if (!adjustments_.isColorAndTransformIdentity()) return true;
    if (adjustments_.beautify.enabled) return true;
    if (adjustments_.watermark.enabled) return true;
    if (!annotations_.isEmpty()) return true;
    if (bgSettings_.enabled) return true;
    return !trimmedSourceCG_.isNull();
}

void EditorViewModel::showToast(const QString& message, bool isError) {
    toastTask_.cancel();
    setToastMessage(message);
    setToastIsError(isError);
    // Only the message clears: the banner fades with its colour intact.
    toastTask_ = seams_.scheduler->postDelayed(this, kToastMilliseconds, [this] { setToastMessage(std::nullopt); });
}

void EditorViewModel::setSubjectMasks(const QImage& full, const QImage& preview) {
    fullSubjectMaskCG_ = full;
    previewSubjectMaskCG_ = preview;
    preparedComposite_ = {};
}

void EditorViewModel::setTrimmedSources(const QImage& source, const QImage& preview) {
    trimmedSourceCG_ = source;
    trimmedPreviewCG_ = preview;
}

void EditorViewModel::pushUndoSnapshot(const EditSnapshot& snapshot) {
    ++callCounts_.undoPushes;
    // A control that records without having changed anything must neither fill the history nor
    // throw redo away.
    if (!undoStack_.isEmpty() && undoStack_.constLast() == snapshot) return;
    if (undoStack_.size() >= kUndoLimit) undoStack_.remove(0, undoStack_.size() - kUndoLimit + 1);
    undoStack_.append(snapshot);
    redoStack_.clear();
    setCanUndo(!undoStack_.isEmpty());
    setCanRedo(!redoStack_.isEmpty());
}

bool EditorViewModel::hasKeptEdits(const QString& path) const {
    return keptEdits_.contains(FolderBrowserService::standardizedPath(path));
}

EditorViewModel::FileStamp EditorViewModel::stampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return FileStamp{info.lastModified(), info.size()};
}

// ---------------------------------------------------------------------------------------------
// Opening, listing, navigation

void EditorViewModel::setFolder(const QStringList& images) {
    if (images != folderImages_) {
        // Read-ahead belongs to one list: a new or reordered list starts afresh.
        ++folderGeneration_;
        readAhead_.clear();
        readAheadInFlight_.clear();
        folderSet_ = QSet<QString>(images.begin(), images.end());
        compare_->followFilesToNewList(folderImages_, images);
    }
    setFolderImages(images);
}

void EditorViewModel::promptOpenFileOrFolder() {
    QPointer<EditorViewModel> weak(this);
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    seams_.filePanels->chooseFilesOrFolders([weak, scheduler](std::optional<QStringList> chosen) {
        if (!chosen || chosen->isEmpty() || !weak) return;
        const QStringList urls = *chosen;
        scheduler->post(QPointer<QObject>(weak.data()), [weak, urls] {
            if (weak) weak->openURLs(urls);
        });
    });
}

void EditorViewModel::openURLs(const QStringList& urls) {
    if (urls.isEmpty()) return;
    stopSlideshow();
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
            setCurrentIndex(0);
            setViewMode(WorkspaceViewMode::single);
            loadCurrentImage();
            preloadThumbnails();
            return;
        }
    }
    const QString target = urls.first();
    setRootOpenedURL(target);
    const QFileInfo targetInfo(target);
    recoverInterruptedRenames(targetInfo.isDir() ? FolderBrowserService::standardizedPath(target)
                                                 : FolderBrowserService::standardizedPath(targetInfo.absolutePath()));
    const FolderBrowserService::SiblingImages listing = loading.siblingImages(target, includeSubfolders_);
    if (listing.images.isEmpty()) {
        showToast(S::noSupportedImages(), true);
        return;
    }
    const QStringList sorted = loading.sortImages(listing.images, sortOrder_, photoRatings_);
    setFolder(sorted);
    const bool indexInList = listing.selectedIndex >= 0 && listing.selectedIndex < listing.images.size();
    const QString selected = indexInList ? listing.images.at(listing.selectedIndex) : sorted.first();
    setCurrentIndex(std::max<qsizetype>(0, sorted.indexOf(selected)));
    setViewMode(WorkspaceViewMode::single);
    loadCurrentImage();
    preloadThumbnails();
}

void EditorViewModel::recoverInterruptedRenames(const QString& folder) {
    QPointer<EditorViewModel> weak(this);
    Scheduler* scheduler = seams_.scheduler.get();
    scheduler->runDetached(TaskPriority::utility, [weak, scheduler, folder](const TaskHandle&) {
        int recovered = 0;
        QString error;
        try {
            recovered = BatchRenamer::recover(folder);
        } catch (const FileMoveError& failure) {
            error = failure.description();
        }
        if (recovered == 0 && error.isEmpty()) return;
        scheduler->post(QPointer<QObject>(weak.data()), [weak, folder, recovered, error] {
            if (weak) weak->finishRenameRecovery(folder, recovered, error);
        });
    });
}

void EditorViewModel::finishRenameRecovery(const QString& folder, int recovered, const QString& error) {
    if (!error.isEmpty()) {
        showToast(error, true);
        return;
    }
    showToast(S::renameRecovered({QString::number(recovered)}), false);
    // The files came back under names the listing did not see; the open folder is listed again.
    const std::optional<QString> root = rootOpenedURL();
    if (!root) return;
    const QFileInfo rootInfo(*root);
    const QString openFolder =
        FolderBrowserService::standardizedPath(rootInfo.isDir() ? *root : rootInfo.absolutePath());
    if (openFolder != folder) return;
    const ImageLoading& loading = *seams_.imageLoading;
    const FolderBrowserService::SiblingImages listing = loading.siblingImages(*root, includeSubfolders_);
    if (listing.images.isEmpty()) return;
    const std::optional<QString> current = currentURL();
    const QStringList sorted = loading.sortImages(listing.images, sortOrder_, photoRatings_);
    setFolder(sorted);
    if (current && sorted.contains(*current)) {
        setCurrentIndex(int(sorted.indexOf(*current)));
    } else {
        setCurrentIndex(0);
        loadCurrentImage();
    }
    preloadThumbnails();
}

void EditorViewModel::selectImage(int index, bool switchToSingle) {
    if (index < 0 || index >= folderImages_.size()) return;
    if (switchToSingle) setViewMode(WorkspaceViewMode::single);
    const bool loaded = !originalSourceCG_.isNull() || fullImagePending_ || previewDecodePending_;
    if (index == currentIndex_ && loaded) return;
    setCurrentIndex(index);
    loadCurrentImage();
}

void EditorViewModel::navigateNext() {
    const int count = int(folderImages_.size());
    if (count < 2) return;
    setCurrentIndex((currentIndex_ + 1) % count);
    loadCurrentImage();
}

void EditorViewModel::navigatePrevious() {
    const int count = int(folderImages_.size());
    if (count < 2) return;
    setCurrentIndex((currentIndex_ + count - 1) % count);
    loadCurrentImage();
}

void EditorViewModel::moveCurrentToTrash() {
    const std::optional<QString> url = currentURL();
    if (!url) return;
    const TrashService::Outcome outcome = seams_.trash->moveToTrash(*url);
    if (!outcome.moved) {
        showToast(outcome.errorDescription, true);
        return;
    }
    // The trashed file's edits go with it: nothing is kept for it, now or when the next loads.
    keptEdits_.remove(FolderBrowserService::standardizedPath(*url));
    if (loadedPath_ == FolderBrowserService::standardizedPath(*url)) loadedPath_.clear();
    const int i = currentIndex_;
    QStringList images = folderImages_;
    images.removeAt(i);
    setFolder(images);
    thumbnails_.remove(*url);
    thumbnailStamps_.remove(*url);
    Q_EMIT thumbnailsChanged();
    if (!folderImages_.isEmpty()) {
        setCurrentIndex(std::min(i, int(folderImages_.size()) - 1));
        loadCurrentImage();
    } else {
        setCurrentIndex(0);
        fullDecodeTask_.cancel();
        fullImagePending_ = false;
        ++loadCounter_;  // whatever is still on its way belongs to no image now
        newestLoad_->store(loadCounter_);
        if (previewDecodePending_) {
            previewDecodePending_ = false;
            setIsLoadingImage(false);
        }
        loadedPath_.clear();
        originalSourceCG_ = QImage();
        previewBaseCG_ = QImage();
        setOriginalDisplayImage(QImage());
        setRenderedDisplayImage(QImage());
        setImageLoadFailure(KestDecodeFailure::none);
        setDocumentInfo(std::nullopt);
        setMetadata(ExifMetadataReport::empty);
        setHistogram(ImageHistogram::empty());
    }
    showToast(S::movedToTrash(), false);
}

void EditorViewModel::applySortOrder(FolderSortOrder order) {
    setSortOrder(order);
    if (folderImages_.isEmpty()) return;
    const std::optional<QString> remembered = currentURL();
    const QStringList sorted = seams_.imageLoading->sortImages(folderImages_, order, photoRatings_);
    setFolder(sorted);
    const qsizetype at = remembered ? sorted.indexOf(*remembered) : -1;
    setCurrentIndex(at < 0 ? 0 : int(at));
    // The neighbours changed: read the new ones ahead (the image in view stays as it is).
    readNeighboursAhead();
}

void EditorViewModel::toggleIncludeSubfolders() {
    setIncludeSubfolders(!includeSubfolders_);
    const std::optional<QString> target = rootOpenedURL_ ? rootOpenedURL_ : currentURL();
    if (!target) return;
    openURLs({*target});
    const QStringList count{QString::number(folderImages_.size())};
    showToast(includeSubfolders_ ? S::subfoldersIncluded(count) : S::currentFolderOnly(count));
}

namespace {

// True when no pixel is even partly transparent (decoders hand opaque photos over in formats with alpha).
bool isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) return true;
    const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* line = alpha.constScanLine(y);
        for (int x = 0; x < alpha.width(); ++x)
            if (line[x] != 255) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Thumbnails: a bounded number of workers on the background pool take the run's files in list
// order, one file per task (so a cancelled run stops before its next decode), and the main thread
// publishes them in list order as they complete. A thumbnail already held for an unchanged file is
// not decoded again; the map keeps the current list's entries only.

void EditorViewModel::preloadThumbnails() {
    thumbnailTask_.cancel();
    auto run = std::make_shared<ThumbnailRun>();
    run->paths = folderImages_;
    run->handle = TaskHandle::make();
    const int n = int(run->paths.size());
    run->finished.assign(n, 0);
    run->images.assign(n, std::nullopt);
    run->stamps.assign(n, FileStamp{});

    bool pruned = false;
    for (auto it = thumbnails_.begin(); it != thumbnails_.end();) {
        if (!folderSet_.contains(it.key())) {
            thumbnailStamps_.remove(it.key());
            it = thumbnails_.erase(it);
            pruned = true;
        } else {
            ++it;
        }
    }
    if (pruned) Q_EMIT thumbnailsChanged();
    run->knownStamps = thumbnailStamps_;
    thumbnailTask_ = run->handle;
    thumbnailRun_ = run;
    const int workers = std::min(n, std::max(1, seams_.scheduler->concurrency(TaskPriority::utility)));
    for (int w = 0; w < workers; ++w)
        scheduleThumbnailWorker(run);
}

void EditorViewModel::scheduleThumbnailWorker(const std::shared_ptr<ThumbnailRun>& run) {
    Scheduler* scheduler = seams_.scheduler.get();
    std::shared_ptr<ImageLoading> loading = seams_.imageLoading;
    QPointer<QObject> guard(this);
    // The worker holds the run, the loader and the scheduler, never the view model itself.
    struct Worker {
        static void step(std::shared_ptr<ThumbnailRun> run, Scheduler* scheduler, std::shared_ptr<ImageLoading> loading,
                         QPointer<QObject> guard) {
            if (run->handle.isCancelled()) return;
            const int i = run->next.fetch_add(1);
            if (i >= run->paths.size()) return;
            const QString& path = run->paths.at(i);
            const FileStamp stamp = stampOf(path);
            std::optional<QImage> image;
            const auto known = run->knownStamps.constFind(path);
            if (known == run->knownStamps.constEnd() || !(known.value() == stamp) || stamp.size < 0) {
                QImage decoded = loading->loadOrientedImage(path, kThumbnailPixelSize);
                // A folder's thumbnails are all held: three bytes a pixel where there is no transparency.
                if (!decoded.isNull() && isOpaque(decoded)) decoded = decoded.convertToFormat(QImage::Format_RGB888);
                if (!decoded.isNull()) image = std::move(decoded);
            }
            {
                std::lock_guard hold(run->lock);
                run->images[i] = std::move(image);
                run->stamps[i] = stamp;
                run->finished[i] = 1;
            }
            scheduler->post(guard, [run, guard] {
                if (auto* self = static_cast<EditorViewModel*>(guard.data())) self->publishThumbnails(run);
            });
            scheduler->runDetached(TaskPriority::utility, [run, scheduler, loading, guard](const TaskHandle&) {
                step(run, scheduler, loading, guard);
            });
        }
    };
    scheduler->runDetached(TaskPriority::utility, [run, scheduler, loading, guard](const TaskHandle&) {
        Worker::step(run, scheduler, loading, guard);
    });
}

void EditorViewModel::publishThumbnails(const std::shared_ptr<ThumbnailRun>& run) {
    while (run->published < run->paths.size()) {
        std::optional<QImage> image;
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
        thumbnails_.insert(path, *image);
        thumbnailStamps_.insert(path, stamp);
        Q_EMIT thumbnailsChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// Loading

void EditorViewModel::keepEditsOfLeavingImage(const QString& nextPath) {
    if (loadedPath_.isEmpty() || loadedPath_ == nextPath) return;
    keepCurrentEdits(loadedPath_);
}

void EditorViewModel::keepCurrentEdits(const QString& path) {
    if (hasUnsavedEdits()) {
        // Kept for the session without the trimmed pictures: they are large, and the edits are what
        // the user would lose.
        EditSnapshot kept = currentSnapshot();
        kept.trimmedSource = QImage();
        kept.trimmedPreview = QImage();
        keptEdits_.insert(path, KeptEdits{kept, stampOf(path)});
    } else {
        keptEdits_.remove(path);
    }
}

void EditorViewModel::followRenamedFiles(const QList<QPair<QString, QString>>& moves) {
    if (moves.isEmpty()) return;
    libraryStore_->moveMarks(moves);
    setPhotoRatings(libraryStore_->allRatings());
    setPhotoColorLabels(libraryStore_->allColorLabels());
    setFavoritePaths(libraryStore_->allFavoritePaths());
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
        if (from == loadedPath_) inViewGoesTo = to;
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
        loadedPath_.clear();
    }
}

void EditorViewModel::restoreKeptEdits(const QString& path) {
    const auto it = keptEdits_.constFind(path);
    if (it == keptEdits_.constEnd()) return;
    if (!(it->stamp == stampOf(path))) {
        // The file changed on disk since: its kept edits belong to another picture.
        keptEdits_.remove(path);
        return;
    }
    const EditSnapshot snapshot = it->snapshot;
    setAdjustments(snapshot.adjustments);
    setAnnotations(snapshot.annotations);
    setBgSettings(snapshot.bgSettings);
    refreshPreview();
}

void EditorViewModel::loadCurrentImage() {
    const std::optional<QString> url = currentURL();
    if (!url) return;
    const QString path = FolderBrowserService::standardizedPath(*url);
    keepEditsOfLeavingImage(path);
    // The image left is a neighbour of the next one more often than not: keep its preview base.
    if (!loadedPath_.isEmpty() && loadedPath_ != path && !previewBaseCG_.isNull() && folderSet_.contains(loadedPath_))
        readAhead_.insert(loadedPath_,
                          ReadAhead{previewBaseCG_, stampOf(loadedPath_),
                                    fittedPictureKey_ == previewBaseCG_.cacheKey() ? fittedCopy_ : QImage()});
    fullDecodeTask_.cancel();
    fullImagePending_ = false;
    releaseOnWorker(*seams_.scheduler, std::exchange(fullDecode_, nullptr), std::exchange(originalSourceCG_, QImage()),
                    std::exchange(fullSubjectMaskCG_, QImage()), std::exchange(trimmedSourceCG_, QImage()),
                    std::exchange(cachedAdjustedPreviewCG_, QImage()));
    previewToken_.cancel();
    previewPending_.reset();
    if (previewDecodePending_) {
        previewDecodePending_ = false;
        setIsLoadingImage(false);
    }
    ++loadCounter_;
    newestLoad_->store(loadCounter_);
    loadedPath_ = path;

    // Edit state.
    setAdjustments(EditAdjustments());
    setBgSettings(BackgroundStudioSettings());
    setAnnotations({});
    setDraftAnnotation(std::nullopt);
    setSelectedAnnotationID(std::nullopt);
    undoStack_.clear();
    redoStack_.clear();
    setCanUndo(!undoStack_.isEmpty());
    setCanRedo(!redoStack_.isEmpty());
    // Per-image caches.
    fullSubjectMaskCG_ = QImage();
    previewSubjectMaskCG_ = QImage();
    trimmedSourceCG_ = QImage();
    trimmedPreviewCG_ = QImage();
    cachedAdjustedPreviewCG_ = QImage();
    scaledFullMask_ = QImage();
    // Modes.
    setIsCropMode(false);
    setIsCompareMode(false);
    setIsEyedropperActive(false);
    // Tool results.
    setExtractedOCRText(QString());
    setExtractedOCRLineCount(0);
    setDetectedBarcodes({});
    // Animation.
    playback_->clear();
    setIsAnimatedImage(false);
    setCurrentFrameIndex(0);
    setTotalFrameCount(1);
    setNextStepNumber(1);
    // View.
    setZoomScale(1.0);
    setPanOffset(QSizeF(0, 0));
    setIsActualSizeMode(false);

    setMetadataDateShiftHours(0);
    setMetadataActionSummary(std::nullopt);
    setExifStripSummary(std::nullopt);
    setOcrActionSummary(std::nullopt);
    setQrActionSummary(std::nullopt);
    setCurrentFocusResult(std::nullopt);
    setFocusStatusText(std::nullopt);

    // Reads, all on workers. The facts and the metadata report come first; then the preview (read
    // ahead, or decoded now) and, when the preview succeeds, the full-size decode on the foreground
    // pool, so the picture is on screen before the big decode ends.
    const ImageTicket ticket = currentTicket();
    std::shared_ptr<ImageLoading> loading = seams_.imageLoading;
    QPointer<EditorViewModel> weak(this);
    const QString file = *url;
    // The facts of the image left are not shown under the new one's name meanwhile.
    setDocumentInfo(std::nullopt);
    setMetadata(ExifMetadataReport::empty);
    seams_.scheduler->runJob(TaskPriority::userInitiated, weak.data(), [=](const TaskHandle&) -> Scheduler::Landing {
        auto info = std::make_shared<std::optional<ImageDocumentInfo>>(loading->readDocumentInfo(file));
        auto report = std::make_shared<ExifMetadataReport>(loading->inspect(file));
        return [=] {
            if (!weak || weak->currentTicket() != ticket) return;
            weak->setDocumentInfo(*info);
            weak->setMetadata(*report);
            weak->setEditableMetadata(report->editableSnapshot());
            weak->setMetadataKeywordsInput(report->keywords.join(QStringLiteral(", ")));
        };
    });

    originalSourceCG_ = QImage();
    previewBaseCG_ = QImage();
    setImageLoadFailure(KestDecodeFailure::none);
    const auto ahead = readAhead_.constFind(path);
    if (ahead != readAhead_.constEnd() && ahead->stamp == stampOf(path)) {
        // Before the picture, so the stage's first frame of it finds its copy.
        if (!ahead->fitted.isNull()) setFittedCopy(ahead->fitted, ahead->preview.cacheKey());
        takeLoadedPicture(ahead->preview, QImage());
    } else {
        // Not read ahead: its thumbnail, when held, stands in until the preview is decoded.
        const QImage placeholder = thumbnails_.value(*url);
        setOriginalDisplayImage(placeholder);
        setRenderedDisplayImage(placeholder);
        cachedAdjustedPreviewCG_ = QImage();
        setHistogram(ImageHistogram::empty());
        previewDecodePending_ = true;
        setIsLoadingImage(true);
        // The full-size picture is pending from now on: output asked for meanwhile waits for it on its worker.
        std::shared_ptr<PendingFullDecode> decode = prepareFullDecode(file);
        std::shared_ptr<std::atomic<quint64>> newest = newestLoad_;
        seams_.scheduler->runJob(
            TaskPriority::userInitiated, weak.data(), [=](const TaskHandle& handle) -> Scheduler::Landing {
                // A held arrow has moved on before this decode began: its picture would
                // be dropped on landing, so it is never made.
                if (handle.isCancelled() || newest->load() != ticket.loadCounter) return {};
                QImage preview = loading->loadOrientedImage(file, kPreviewMaxPixelSize);
                QImage full;
                if (preview.isNull()) full = decode->get();
                // A file that gives no picture says why on the stage.
                const KestDecodeFailure failure = preview.isNull() && full.isNull()
                                                      ? loading->decodeFailure(file, kPreviewMaxPixelSize)
                                                      : KestDecodeFailure::none;
                return [=] {
                    if (!weak || weak->currentTicket() != ticket) return;
                    weak->previewDecodePending_ = false;
                    weak->setIsLoadingImage(false);
                    weak->setImageLoadFailure(failure);
                    weak->takeLoadedPicture(preview, full);
                    // Edits kept for this file were restored before the picture came.
                    if (weak->hasUnsavedEdits()) weak->refreshPreview();
                };
            });
    }
    restoreKeptEdits(path);
    readNeighboursAhead();
}

// The decoded preview of the image in view (or, when it has none, its full-size picture) on the stage.
void EditorViewModel::takeLoadedPicture(const QImage& preview, const QImage& full) {
    const QImage previewBase = preview.isNull() ? full : preview;
    originalSourceCG_ = full;
    previewBaseCG_ = previewBase;
    if (!previewBase.isNull()) {
        setOriginalDisplayImage(previewBase);
        // The picture at once; its histogram and clipping overlay follow from the preview job.
        setRenderedDisplayImage(previewBase);
        cachedAdjustedPreviewCG_ = previewBase;
        requestPreview(PreviewWork{false, true, false});
    } else {
        setOriginalDisplayImage(QImage());
        setRenderedDisplayImage(QImage());
        setHistogram(ImageHistogram::empty());
    }
    if (preview.isNull()) {
        fullImagePending_ = true;
        completeFullImage(full);
    } else if (fullDecode_) {
        startFullDecode(fullDecode_->url);
    } else if (const std::optional<QString> url = currentURL()) {
        startFullDecode(*url);
    }
}

std::shared_ptr<EditorViewModel::PendingFullDecode> EditorViewModel::pendingFullDecode() const {
    return fullImagePending_ ? fullDecode_ : nullptr;
}

void EditorViewModel::takeAwaitedFullDecode(const std::shared_ptr<PendingFullDecode>& decode) {
    // The decode a job waited for completes the load, as its own task would have.
    if (!decode || !fullImagePending_ || fullDecode_ != decode) return;
    fullDecodeTask_.cancel();
    completeFullImage(decode->get());
}

FullResolutionInputs EditorViewModel::withDecodedSource(FullResolutionInputs inputs,
                                                        const std::shared_ptr<PendingFullDecode>& decode) {
    if (inputs.source.isNull() && decode) inputs.source = decode->get();
    return inputs;
}

std::shared_ptr<EditorViewModel::PendingFullDecode> EditorViewModel::prepareFullDecode(const QString& url) {
    fullImagePending_ = true;
    if (!fullDecode_ || fullDecode_->url != url) {
        fullDecode_ = std::make_shared<PendingFullDecode>();
        fullDecode_->url = url;
        fullDecode_->loading = seams_.imageLoading;
    }
    return fullDecode_;
}

void EditorViewModel::startFullDecode(const QString& url) {
    // The decode prepared while the preview was decoded (a job may already have made it), else a new one.
    std::shared_ptr<PendingFullDecode> decode = prepareFullDecode(url);
    // One full-size decode at a time: a held arrow passes images faster than they decode, and each decode would
    // take a core and a full-size buffer. A decode already running hands over to the image then in view.
    if (fullDecodeRunning_->load()) {
        fullDecodeDeferred_ = true;
        return;
    }
    const ImageTicket ticket = currentTicket();
    Scheduler* scheduler = seams_.scheduler.get();
    std::shared_ptr<std::atomic<bool>> running = fullDecodeRunning_;
    QPointer<QObject> guard(this);
    fullDecodeTask_ = scheduler->runDetached(
        TaskPriority::userInitiated, [ticket, decode, scheduler, running, guard](const TaskHandle& handle) {
            running->store(true);
            TicketedResult<QImage> result{ticket, decode->get()};
            running->store(false);
            const bool cancelled = handle.isCancelled();
            scheduler->post(guard, [guard, cancelled, result = std::move(result)]() mutable {
                auto* self = static_cast<EditorViewModel*>(guard.data());
                if (!self) return;
                if (self->fullDecodeDeferred_) {
                    self->fullDecodeDeferred_ = false;
                    const std::optional<QString> now = self->currentURL();
                    if (self->fullImagePending_ && now && result.ticket != self->currentTicket()) {
                        self->startFullDecode(*now);
                        return;
                    }
                }
                if (cancelled || !self->fullImagePending_) return;
                deliverToCurrentImage(self->currentTicket(), std::move(result),
                                      [&](QImage full) { self->completeFullImage(full); });
            });
        });
}

void EditorViewModel::setImageLoadFailure(KestDecodeFailure failure) {
    if (failure == imageLoadFailure_) return;
    imageLoadFailure_ = failure;
    Q_EMIT imageLoadFailureChanged();
}

// The rest of the load, once the full-size image is known (null when it could not be decoded).
void EditorViewModel::completeFullImage(const QImage& full) {
    if (!fullImagePending_) return;
    fullImagePending_ = false;
    fullDecodeTask_ = TaskHandle();
    fullDecode_.reset();
    originalSourceCG_ = full;
    if (!full.isNull()) {
        ImageExportOptions options = exportOptions_;
        options.targetWidth = full.width();
        setExportOptions(options);
        options.targetHeight = full.height();
        setExportOptions(options);
    }
    if (viewMode_ == WorkspaceViewMode::sideBySide) syncComparePanesFromCurrent();
    if (!loadedPath_.isEmpty()) playback_->loadIfPresent(loadedPath_);
    // The sharp view waited for the full-size pixels.
    if (detailAsked_) requestDetailView(detailAsked_->first, detailAsked_->second);
}

// The images up to two steps either side of the one in view (navigation wraps), nearest first,
// each once and never the image in view itself.
QStringList EditorViewModel::neighboursOfCurrent() const {
    const int count = int(folderImages_.size());
    QStringList near;
    for (int step = 1; step <= kReadAheadEachWay && count > 1; ++step) {
        for (int sign : {1, -1}) {
            const QString& path = folderImages_.at(((currentIndex_ + sign * step) % count + count) % count);
            if (path != loadedPath_ && !near.contains(path)) near << path;
        }
    }
    return near;
}

// Preview bases of the two images on either side (navigation wraps), decoded on the background
// pool so that the next key shows its image without a decode. At most four are held; any other
// is let go.
void EditorViewModel::readNeighboursAhead() {
    const int count = int(folderImages_.size());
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
    const quint64 generation = folderGeneration_;
    const QSizeF room = fittedRoom_;
    const double ratio = fittedRatio_;
    Scheduler* scheduler = seams_.scheduler.get();
    std::shared_ptr<ImageLoading> loading = seams_.imageLoading;
    QPointer<QObject> guard(this);
    for (const QString& path : order) {
        if (readAhead_.contains(path) || readAheadInFlight_.contains(path)) continue;
        readAheadInFlight_.insert(path);
        scheduler->runDetached(TaskPriority::utility, [=](const TaskHandle&) {
            ReadAhead decoded{QImage(), stampOf(path), QImage()};
            if (stillWanted->contains(path)) decoded.preview = loading->loadOrientedImage(path, kPreviewMaxPixelSize);
            const QSize fitted = fittedSize(decoded.preview.size(), room, ratio);
            if (!fitted.isEmpty() && stillWanted->contains(path))
                decoded.fitted = reducedForStage(decoded.preview, fitted);
            scheduler->post(guard, [=] {
                auto* self = static_cast<EditorViewModel*>(guard.data());
                if (!self || self->folderGeneration_ != generation) return;
                self->readAheadInFlight_.remove(path);
                if (decoded.preview.isNull()) return;
                // Still a neighbour of the image in view? Otherwise the bound would be exceeded.
                if (self->neighboursOfCurrent().contains(path)) self->readAhead_.insert(path, decoded);
            });
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Preview chain

// One preview job: what it renders, copied out of the state on the main thread, so the worker reads
// nothing the GUI thread may change meanwhile.
struct EditorViewModel::PreviewRequest {
    PreviewWork work;
    ImageTicket ticket;
    QImage source;
    // The cached adjusted picture, for work without the chain.
    QImage adjusted;
    // The studio: the masks as held, the scaled copy of a full-size mask and the prepared composite.
    BackgroundStudioSettings background;
    QImage previewMask;
    QImage fullMask;
    QImage scaledFullMask;
    PreparedComposite prepared;
    EditAdjustments adjustments;
    bool cropMode = false;
    QList<AnnotationItem> annotations;
    std::optional<QUuid> selection;
    bool showClipping = false;
};

struct EditorViewModel::PreviewResult {
    bool failed = false;
    bool cancelled = false;
    QImage adjusted;        // with the chain: the new cached picture
    QImage scaledFullMask;  // a full-size mask newly brought to the source's size
    std::optional<ImageHistogram> histogram;
    QImage display;
};

// The preview work on a worker, step by step in the editor's order: background, chain, watermark,
// frame, histogram (of the picture without markup or overlay), markup, clipping overlay.
EditorViewModel::PreviewResult EditorViewModel::renderPreviewJob(const PreviewRendering& rendering,
                                                                 const PreviewRequest& request,
                                                                 const KestCancelToken& token) {
    PreviewResult out;
    QImage adjusted = request.adjusted;
    if (request.work.chain) {
        const QImage& source = request.source;
        QImage working = source;
        if (request.background.enabled) {
            QImage mask = request.previewMask;
            if (mask.isNull() && !request.fullMask.isNull()) {
                if (request.fullMask.size() == source.size()) {
                    mask = request.fullMask;
                } else if (!request.scaledFullMask.isNull()) {
                    mask = request.scaledFullMask;
                } else {
                    // The composite reads the mask at its own pixel size: a full-size mask must be brought
                    // to the preview's size first, or only its top-left corner would cover the preview.
                    mask = rendering.resize(request.fullMask, source.width(), source.height());
                    out.scaledFullMask = mask;
                }
            }
            const PreparedComposite& prepared = request.prepared;
            if (!mask.isNull() && !prepared.image.isNull() && prepared.sourceKey == source.cacheKey() &&
                prepared.maskKey == mask.cacheKey() && prepared.settings == request.background) {
                working = prepared.image;
            } else if (!mask.isNull()) {
                try {
                    working = rendering.compositeWithBackground(source, mask, request.background);
                } catch (...) {
                    working = source;
                }
                if (working.isNull()) working = source;
            }
        }
        const ImageRenderResult rendered = rendering.render(working, request.adjustments, !request.cropMode, token);
        if (rendered.outcome == ImageRenderOutcome::cancelled) {
            out.cancelled = true;
            return out;
        }
        if (rendered.outcome == ImageRenderOutcome::failed) {
            out.failed = true;
            return out;
        }
        QImage result = rendering.applyWatermark(request.adjustments.watermark, rendered.image);
        // A render stopped for a newer one (or for a closed editor) skips the frame too.
        if (token.isCancelled()) {
            out.cancelled = true;
            return out;
        }
        if (!request.cropMode) result = rendering.applyBeautifyFrame(request.adjustments.beautify, result);
        if (result.isNull()) result = working;
        adjusted = result;
        out.adjusted = result;
    }
    if (token.isCancelled()) {
        out.cancelled = true;
        return out;
    }
    if (request.work.histogram) out.histogram = rendering.computeHistogram(adjusted, kHistogramBins);
    QImage picture = adjusted;
    if (request.work.markup) picture = rendering.renderAnnotations(request.annotations, adjusted, request.selection);
    if (request.showClipping) picture = rendering.renderClippingOverlay(picture, kShadowCutoff, kHighlightCutoff);
    out.display = picture;
    return out;
}

void EditorViewModel::refreshPreview() {
    ++callCounts_.previewRefreshes;
    if (previewSource().isNull()) return;
    ++callCounts_.annotationRefreshes;  // the full preview ends with the markup
    requestPreview(PreviewWork{true, true, true});
}

void EditorViewModel::refreshAnnotationsOnly() {
    ++callCounts_.annotationRefreshes;
    if (cachedAdjustedPreviewCG_.isNull()) {
        refreshPreview();
        return;
    }
    requestPreview(PreviewWork{false, false, true});
}

QImage EditorViewModel::previewSource() const {
    return !trimmedPreviewCG_.isNull() ? trimmedPreviewCG_
           : !previewBaseCG_.isNull()  ? previewBaseCG_
                                       : originalSourceCG_;
}

// One render in flight and the newest request waiting: a drag asks faster than a preview is made,
// and the requests in between would only delay the newest. The waiting work is the union of what was
// asked, and its inputs are copied when it starts, so it always renders the newest state.
void EditorViewModel::requestPreview(PreviewWork work) {
    previewPending_ = previewPending_ ? previewPending_->merged(work) : work;
    startPendingPreview();
    if (!previewRunning_ && isRenderingPreview_) setIsRenderingPreview(false);
    if (previewRunning_ && previewPending_ && previewPending_->chain) {
        // Waiting behind a render of an older state costs up to one render more once the drag
        // stops; every request within a drag moves the pause on.
        previewQuietTask_.cancel();
        previewQuietTask_ = seams_.scheduler->postDelayed(this, kPreviewQuietMs, [this] { stopPreviewForNewest(); });
    }
}

void EditorViewModel::stopPreviewForNewest() {
    if (!previewRunning_ || !previewPending_ || previewInFlightProtected_) return;
    previewStoppedForNewest_ = true;
    previewToken_.cancel();  // the render stops within a tile and lands as cancelled; the newest starts then
}

void EditorViewModel::startPendingPreview() {
    if (previewRunning_ || !previewPending_) return;
    const PreviewWork work = *previewPending_;
    previewPending_.reset();
    auto request = std::make_shared<PreviewRequest>();
    request->work = work;
    request->ticket = currentTicket();
    request->source = previewSource();
    request->adjusted = cachedAdjustedPreviewCG_;
    if (request->source.isNull() || (!work.chain && request->adjusted.isNull())) return;
    request->background = bgSettings_;
    request->previewMask = previewSubjectMaskCG_;
    request->fullMask = fullSubjectMaskCG_;
    if (!scaledFullMask_.isNull() && scaledFullMaskKey_ == fullSubjectMaskCG_.cacheKey() &&
        scaledFullMaskSourceKey_ == request->source.cacheKey() && scaledFullMask_.size() == request->source.size())
        request->scaledFullMask = scaledFullMask_;
    request->prepared = preparedComposite_;
    request->adjustments = adjustments_;
    request->cropMode = isCropMode_;
    request->annotations = annotations_;
    if (draftAnnotation_) request->annotations.append(*draftAnnotation_);
    const bool outlineSelection = selectedTab_ == InspectorTab::annotate && activeTool_ == AnnotationTool::select;
    request->selection = outlineSelection ? selectedAnnotationID_ : std::nullopt;
    request->showClipping = showClippingWarning_;

    previewRunning_ = true;
    previewInFlightProtected_ = std::exchange(previewStoppedForNewest_, false);
    if (!isRenderingPreview_) setIsRenderingPreview(true);
    previewToken_ = KestCancelToken::make();
    const KestCancelToken token = previewToken_;
    std::shared_ptr<PreviewRendering> rendering = seams_.previewRendering;
    QPointer<EditorViewModel> weak(this);
    seams_.scheduler->runJob(TaskPriority::userInitiated, weak.data(),
                             [request, rendering, token, weak](const TaskHandle&) -> Scheduler::Landing {
                                 auto result =
                                     std::make_shared<PreviewResult>(renderPreviewJob(*rendering, *request, token));
                                 return [request, result, weak] {
                                     if (weak) weak->landPreview(*request, std::move(*result));
                                 };
                             });
}

namespace {
// Freeing a picture of megabytes unmaps its pages, and under load that costs the freeing thread
// milliseconds (every core running a thread of the program must drop the mapping): the pictures a
// landing replaces lose their last reference on a background thread, not on the GUI thread.
void releaseOffTheGuiThread(QList<QImage> pictures) {
    KestParallel::threadPool(KestParallel::Pool::background).start([pictures = std::move(pictures)]() mutable {
        pictures.clear();
    });
}
}  // namespace

void EditorViewModel::landPreview(PreviewRequest& request, PreviewResult&& result) {
    // What the landing replaces, and the job's own references, which would otherwise drop here.
    QList<QImage> replaced{cachedAdjustedPreviewCG_, renderedDisplayImage_};
    previewRunning_ = false;
    // A result for an image no longer in view, or one stopped on its way, is dropped; the newest
    // request still runs.
    if (request.ticket == currentTicket() && !result.cancelled) {
        if (result.failed) {
            // The last finished picture stays on the stage.
            showToast(S::previewRenderFailed(), true);
        } else {
            if (!result.scaledFullMask.isNull()) {
                scaledFullMask_ = result.scaledFullMask;
                scaledFullMaskKey_ = request.fullMask.cacheKey();
                scaledFullMaskSourceKey_ = request.source.cacheKey();
            }
            if (request.work.chain) cachedAdjustedPreviewCG_ = result.adjusted;
            if (result.histogram) setHistogram(*result.histogram);
            // A loaded picture without an overlay is on the stage already.
            if (result.display.cacheKey() != renderedDisplayImage_.cacheKey()) setRenderedDisplayImage(result.display);
        }
    }
    for (QImage* held :
         {&request.source, &request.adjusted, &request.previewMask, &request.fullMask, &request.scaledFullMask,
          &request.prepared.image, &result.adjusted, &result.scaledFullMask, &result.display})
        replaced << std::exchange(*held, QImage());
    startPendingPreview();
    if (!previewRunning_ && isRenderingPreview_) setIsRenderingPreview(false);
    releaseOffTheGuiThread(std::move(replaced));
}

FullResolutionInputs EditorViewModel::fullResolutionInputs() const {
    return FullResolutionInputs{!trimmedSourceCG_.isNull() ? trimmedSourceCG_ : originalSourceCG_, fullSubjectMaskCG_,
                                bgSettings_, adjustments_, annotations_};
}

void EditorViewModel::completePendingFullImage() {
    if (!fullImagePending_) return;
    // Saving or exporting right after the key press: finish the full-size decode here.
    fullDecodeTask_.cancel();
    completeFullImage(seams_.imageLoading->loadOrientedImage(loadedPath_, std::nullopt));
}

std::optional<QImage> EditorViewModel::renderFullResolutionOutput() {
    lastFullRenderFailed_ = false;
    completePendingFullImage();
    FullResolutionRender rendered = renderFullResolution(*seams_.previewRendering, fullResolutionInputs());
    if (!rendered.generatedMask.isNull()) fullSubjectMaskCG_ = rendered.generatedMask;
    lastFullRenderFailed_ = rendered.failed;
    return std::move(rendered.image);
}

bool EditorViewModel::isShowingTransparency() const {
    if (bgSettings_.enabled && bgSettings_.fillStyle == BackgroundFillStyle::transparent) return true;
    if (!documentInfo_) return false;
    if (!documentInfo_->hasAlpha) return false;
    return !adjustments_.beautify.enabled;
}

double EditorViewModel::previewToSourceScale() const {
    const QImage& preview = !trimmedPreviewCG_.isNull() ? trimmedPreviewCG_ : previewBaseCG_;
    if (preview.isNull()) return 1;
    const double scale = activeSourceDimensions().width() / double(preview.width());
    return std::isfinite(scale) && scale > 1 ? scale : 1;
}

QSizeF EditorViewModel::activeSourceDimensions() const {
    if (!trimmedSourceCG_.isNull()) return QSizeF(trimmedSourceCG_.size());
    if (!originalSourceCG_.isNull()) return QSizeF(originalSourceCG_.size());
    if (!documentInfo_) return QSizeF(1, 1);
    return QSizeF(double(documentInfo_->pixelWidth), double(documentInfo_->pixelHeight));
}
