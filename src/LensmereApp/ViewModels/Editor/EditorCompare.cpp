/*
 * Runs every compare mode by reading and writing the view model's state on the main thread and
 * handing decodes and differences to the scheduler. A decode for image B or a pane goes through
 * startCompareDecode and comes back to takeComparePicture, which looks its file up again in the
 * folder list before storing the picture. Difference requests wait in diffPending_ until the
 * running one lands, and each landing starts the next. Slideshow and blink are chains of single
 * delayed steps that go on only while their flag in the view model is set. The EditorViewModel
 * methods at the end forward to this object.
 */
#include "LensmereApp/ViewModels/Editor/EditorCompare.h"

#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QWindow>
#include <climits>
#include <cmath>

namespace {
// Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole string is the name.
QString fileNameOf(const QString& url) {
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}
// Steps around the list in either direction. C++ keeps the sign of the dividend in a remainder,
// hence the second addition: index 0, delta -1, count 5 gives -1, then 4. The 64-bit sum cannot
// overflow for int arguments. The count must be above zero, which the callers check first.
int wrapped(int index, int delta, int count) {
    return int(((qint64(index) + delta) % count + count) % count);
}
using WorkspaceViewMode = EditorViewModel::WorkspaceViewMode;
using PaneImageMap = EditorViewModel::PaneImageMap;
}  // namespace

EditorCompare::EditorCompare(EditorViewModel& vm, std::shared_ptr<Scheduler> scheduler,
                             std::shared_ptr<ImageLoading> loading)
    : vm_(vm), scheduler_(std::move(scheduler)), loading_(std::move(loading)) {}

// A decode or difference still running finds its requests overtaken and the view model's guard gone.
EditorCompare::~EditorCompare() = default;

// ---------------------------------------------------------------------------------------------
// Modes

void EditorCompare::toggleGridView() {
    if (vm_.folderImages().isEmpty()) return;
    stopSlideshow();
    vm_.setViewMode(vm_.viewMode() == WorkspaceViewMode::grid ? WorkspaceViewMode::single : WorkspaceViewMode::grid);
}

// Needs two files, since B has to be another one than A. Entering puts the next file in B,
// wrapping at the end: with 2 files and the second in view, B is the first.
void EditorCompare::toggleSideBySideCompare() {
    const int count = int(vm_.folderImages().size());
    if (count < 2) return;
    stopSlideshow();
    if (vm_.viewMode() != WorkspaceViewMode::sideBySide) {
        vm_.setViewMode(WorkspaceViewMode::sideBySide);
        vm_.setCompareSecondaryIndex(wrapped(vm_.currentIndex(), 1, count));
        // Fills the panes from the image in view, so it also starts the decodes; the layout chosen
        // earlier decides whether a difference is made too.
        syncComparePanesFromCurrent();
    } else {
        stopBlinkCompare();
        vm_.setViewMode(WorkspaceViewMode::single);
    }
}

void EditorCompare::toggleWindowPinnedOnTop() {
    const bool pinned = !vm_.isWindowPinnedOnTop();
    vm_.setIsWindowPinnedOnTop(pinned);
    // Without a GUI application object there are no windows to flag, but the state and the toast
    // still follow.
    if (qGuiApp) {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow* window : windows)
            window->setFlag(Qt::WindowStaysOnTopHint, pinned);
    }
    if (pinned)
        vm_.showToast(S::windowPinned());
    else
        vm_.showToast(S::windowUnpinned());
}

// ---------------------------------------------------------------------------------------------
// Slideshow

void EditorCompare::toggleSlideshow() {
    if (vm_.folderImages().size() < 2) return;
    if (vm_.isSlideshowRunning()) {
        stopSlideshow();
        return;
    }
    // The slideshow plays on the stage, so grid and side by side are left first.
    vm_.setViewMode(WorkspaceViewMode::single);
    // The flag goes up before the first step is scheduled, because a step that finds it down ends
    // the chain.
    vm_.setIsSlideshowRunning(true);
    scheduleSlideshowStep();
}

// Callable at any time, also when nothing runs: the setter is reached only when the flag was up.
// Clearing the flag also stops a step that was already due, since each step checks it first.
void EditorCompare::stopSlideshow() {
    slideshowTask_.cancel();
    slideshowTask_ = TaskHandle();
    if (vm_.isSlideshowRunning()) vm_.setIsSlideshowRunning(false);
}

void EditorCompare::scheduleSlideshowStep() {
    const double asked = vm_.slideshowIntervalSeconds();
    const double minimum = EditorViewModel::kMinimumSlideshowSeconds;
    // A NaN interval would pass through std::max unchanged, because every comparison with it is
    // false, and converting it to int is undefined.
    const double seconds = std::isnan(asked) ? minimum : std::max(asked, minimum);
    // The bound comes before the conversion, as a double beyond the int range cannot be converted.
    // An interval of 4.2 seconds becomes 4200 ms, unless the minimum is higher; an infinite one
    // becomes INT_MAX.
    const int milliseconds = int(std::min(std::round(seconds * 1000.0), double(INT_MAX)));
    slideshowTask_ = scheduler_->postDelayed(&vm_, milliseconds, [this] {
        if (!vm_.isSlideshowRunning()) return;
        advanceSlideshow();
        // Advancing selects another image through the view model, so the flag is read again before
        // the next step is asked for.
        if (vm_.isSlideshowRunning()) scheduleSlideshowStep();
    });
}

void EditorCompare::advanceSlideshow() {
    const int count = int(vm_.folderImages().size());
    // With two files the only other one is the next, so shuffle matters from three on.
    if (vm_.slideshowShuffle() && count >= 3) {
        int next = int(QRandomGenerator::global()->bounded(count));
        // A draw of the image in view moves on by one so that each step shows a change: with 5
        // files, index 4 in view and 4 drawn, the next is 0. The file after the current one
        // therefore comes up twice as often as the others.
        if (next == vm_.currentIndex()) next = (next + 1) % count;
        vm_.selectImage(next, false);
    } else {
        vm_.navigateNext();
    }
}

// ---------------------------------------------------------------------------------------------
// Image B and the panes

void EditorCompare::loadSecondaryCompareImage() {
    const int indexB = vm_.compareSecondaryIndex();
    if (indexB < 0 || indexB >= vm_.folderImages().size()) return;
    const QString url = vm_.folderImages().at(indexB);
    vm_.setSecondaryCompareName(fileNameOf(url));
    // The path alone is not enough: with the picture null the file still has to be fetched.
    if (secondaryComparePath_ == url && !vm_.secondaryCompareImage().isNull()) return;
    // The new ticket is taken before the cache is asked, so that a B decode still running counts
    // as overtaken even when no new decode follows.
    const JobTicket request = nextJobTicket(secondaryRequests_, vm_.currentTicket());
    // A picture a pane already holds shows at once and spares the decode; switching B through the
    // four panes then decodes nothing.
    if (const QImage cached = vm_.comparePaneImages().value(indexB); !cached.isNull()) {
        secondaryComparePath_ = url;
        vm_.setSecondaryCompareImage(cached);
        return;
    }
    // The name now is this file's: another file's picture must not stay under it while B decodes.
    if (!secondaryComparePath_.isEmpty() && secondaryComparePath_ != url) {
        secondaryComparePath_.clear();
        vm_.setSecondaryCompareImage(QImage());
    }
    startCompareDecode(url, EditorViewModel::kSecondaryComparePixelSize, request);
}

void EditorCompare::startCompareDecode(const QString& url, int pixelSize, std::optional<JobTicket> forB) {
    // One decode per file at a time: its result serves every request made meanwhile, so a pane decode
    // already running brings B its picture and B's decode fills B's pane.
    if (paneDecodesInFlight_.contains(url)) return;
    // Returning above drops the caller's ticket and pixel size; the running decode keeps its own.
    // B still gets the picture, because takeComparePicture goes by the file B shows and not by the
    // ticket alone.
    paneDecodesInFlight_.insert(url);
    // The task captures its own shared pointers, since it can outlast this object and must not
    // reach through it for them.
    std::shared_ptr<Scheduler> scheduler = scheduler_;
    std::shared_ptr<ImageLoading> loading = loading_;
    QPointer<EditorViewModel> weak(&vm_);
    // A raw pointer is enough here: the view model owns this object, and it is used only after the
    // guard has been found alive on the main thread.
    EditorCompare* self = this;
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        const QImage decoded = loading->loadOrientedImage(url, pixelSize);
        scheduler->post(weak.data(), [=] {
            if (!weak) return;
            // Removed for a failed decode as well; otherwise the file would count as in flight
            // from then on and could not be asked for again.
            self->paneDecodesInFlight_.remove(url);
            // B's picture whatever image is in view: only a newer request for B overtakes it.
            self->takeComparePicture(url, decoded, forB && !forB->isOvertaken());
        });
    });
}

void EditorCompare::takeComparePicture(const QString& url, const QImage& decoded, bool newestB) {
    // The index is looked up now, by path, because the one the request was made for may belong to
    // another file by this time.
    const qsizetype at = vm_.folderImages().indexOf(url);
    // The file may have moved in the list (or left it) while it was decoded.
    if (decoded.isNull() || at < 0) return;
    PaneImageMap panes = vm_.comparePaneImages();
    panes.insert(int(at), decoded);
    vm_.setComparePaneImages(panes);
    // B takes the picture when it still shows this file, whichever decode brought it.
    const bool isB = vm_.compareSecondaryIndex() == int(at);
    // An overtaken or pane decode still gives B its picture when B holds none or another file's.
    // It leaves B alone only when B already has a picture of this same file.
    if (isB && (newestB || secondaryComparePath_ != url || vm_.secondaryCompareImage().isNull())) {
        secondaryComparePath_ = url;
        vm_.setSecondaryCompareImage(decoded);
    }
}

void EditorCompare::stepSecondaryCompare(int delta) {
    const int count = int(vm_.folderImages().size());
    if (count <= 1) return;
    vm_.setCompareSecondaryIndex(wrapped(vm_.compareSecondaryIndex(), delta, count));
    // The second pane is image B, so both must name the same index. With fewer than two panes
    // there is nothing to keep in step.
    if (vm_.comparePaneIndices().size() >= 2) {
        QList<int> panes = vm_.comparePaneIndices();
        panes[1] = vm_.compareSecondaryIndex();
        vm_.setComparePaneIndices(panes);
    }
    loadSecondaryCompareImage();
    // Does not wait for B's decode: a difference that finds no cached picture of B loads one
    // itself.
    refreshDiffCompareIfNeeded();
}

void EditorCompare::syncComparePanesFromCurrent() {
    const int count = int(vm_.folderImages().size());
    if (count == 0) return;
    // At most four panes, and never more than there are files, so no file appears twice. With 6
    // files and index 4 in view the panes are 4, 5, 0, 1.
    const int n = std::min(count, 4);
    QList<int> panes;
    for (int i = 0; i < n; ++i)
        panes << wrapped(vm_.currentIndex(), i, count);
    vm_.setComparePaneIndices(panes);
    if (n >= 2) vm_.setCompareSecondaryIndex(panes.at(1));
    // B goes first so that its decode carries B's ticket and size. The preload that follows then
    // finds the file in flight and does not decode it again.
    loadSecondaryCompareImage();
    preloadComparePaneImages();
    refreshDiffCompareIfNeeded();
}

void EditorCompare::preloadComparePaneImages() {
    const QList<int> panes = vm_.comparePaneIndices();
    for (int index : panes)
        loadComparePaneImage(index);
}

// A failed decode leaves no entry in the cache, so the next call for that index tries again.
void EditorCompare::loadComparePaneImage(int index) {
    if (index < 0 || index >= vm_.folderImages().size() || vm_.comparePaneImages().contains(index)) return;
    startCompareDecode(vm_.folderImages().at(index), EditorViewModel::kComparePanePixelSize, std::nullopt);
}

// The slot decides what else moves: the first is the image in view, the second is B, and the
// others are panes only. Stepping does not skip files that another pane already shows.
void EditorCompare::stepComparePane(int slot, int delta) {
    const int count = int(vm_.folderImages().size());
    if (slot < 0 || slot >= vm_.comparePaneIndices().size() || count <= 1) return;
    QList<int> panes = vm_.comparePaneIndices();
    const int index = wrapped(panes.at(slot), delta, count);
    panes[slot] = index;
    vm_.setComparePaneIndices(panes);
    if (slot == 0) {
        // Loading A brings every pane along with it.
        vm_.selectImage(index, false);
    } else if (slot == 1) {
        vm_.setCompareSecondaryIndex(index);
        loadComparePaneImage(index);
        loadSecondaryCompareImage();
        refreshDiffCompareIfNeeded();
    } else {
        loadComparePaneImage(index);
    }
}

// ---------------------------------------------------------------------------------------------
// The difference image

std::shared_ptr<const ImageRenderEngine> EditorCompare::differenceEngine() {
    // Its own engine, shared with the tasks, so that a difference still running when the view model
    // goes has an engine to finish on.
    if (!differenceEngine_) differenceEngine_ = std::make_shared<const ImageRenderEngine>();
    return differenceEngine_;
}

void EditorCompare::refreshDiffCompareIfNeeded() {
    if (vm_.compareLayout() != CompareLayoutMode::pixelDiff) return;
    // A is the preview base, or the original source while there is no preview. With neither there
    // is nothing to compare, and the last difference stays.
    const QImage imageA = !vm_.previewBaseCG().isNull() ? vm_.previewBaseCG() : vm_.originalSourceCG();
    if (imageA.isNull()) return;
    const int indexB = vm_.compareSecondaryIndex();
    if (indexB < 0 || indexB >= vm_.folderImages().size()) return;
    const QString urlB = vm_.folderImages().at(indexB);
    // A picture of B already decoded for a pane serves as well as a fresh one, without the decode.
    const QImage cachedB = vm_.comparePaneImages().value(indexB);
    const double gain = vm_.diffGain();
    // The ticket ties the job to both this request and the image in view, so either a newer
    // request or another image makes its result stale.
    const JobTicket ticket = nextJobTicket(diffRequests_, vm_.currentTicket());
    // Paths, pictures and gain are taken now and copied into the job, so the worker reads no view
    // model state that could change meanwhile.
    const QString pathA = vm_.loadedPath();
    std::shared_ptr<Scheduler> scheduler = scheduler_;
    std::shared_ptr<ImageLoading> loading = loading_;
    std::shared_ptr<const ImageRenderEngine> engine = differenceEngine();
    QPointer<EditorViewModel> weak(&vm_);
    EditorCompare* self = this;
    // One difference at a time: a drag of the gain slider asks faster than a difference is made, and
    // running the requests side by side would only share the cores and delay the newest. The newest
    // waiting request runs next; those it overtook never start.
    diffPending_ = [=] {
        return scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle& handle) {
            // Stays empty when the job was skipped, cancelled or could not load B; the landing
            // below then publishes nothing.
            std::optional<QImage> difference;
            if (!ticket.isOvertaken() && !handle.isCancelled()) {
                const QImage imageB = !cachedB.isNull()
                                          ? cachedB
                                          : loading->loadOrientedImage(urlB, EditorViewModel::kComparePanePixelSize);
                // Overtaken while B decoded: the newer request is waiting for this one to finish.
                if (!imageB.isNull() && !ticket.isOvertaken())
                    difference = engine->computeDifferenceMap(imageA, imageB, gain);
            }
            // Posted whatever the outcome, because only this landing clears diffRunning_. If a
            // skipped job returned without it, no later difference would ever start.
            scheduler->post(weak.data(), [=] {
                if (!weak) return;
                self->diffRunning_ = false;
                if (difference && ticket.isCurrent(weak->currentTicket())) {
                    // The two files are remembered with the picture so that followFilesToNewList
                    // can tell when either has left the folder.
                    self->diffPathA_ = pathA;
                    self->diffPathB_ = urlB;
                    weak->setDiffCompareImage(*difference);
                }
                // Has to come after diffRunning_ is cleared, or the waiting request would be
                // refused. If requests 2, 3 and 4 came while 1 ran, only 4 is still held here,
                // since each assignment replaced the one before.
                self->startPendingDiff();
            });
        });
    };
    startPendingDiff();
}

void EditorCompare::startPendingDiff() {
    if (diffRunning_ || !diffPending_) return;
    const std::function<TaskHandle()> start = std::move(diffPending_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly; otherwise
    // the test above could find the same request again.
    diffPending_ = nullptr;
    // Raised before the start, so that it cannot overwrite the clearing done when the job lands.
    diffRunning_ = true;
    diffTask_ = start();
}

void EditorCompare::chooseCompareLayout(CompareLayoutMode layout) {
    // The layout is stored first, because refreshDiffCompareIfNeeded returns at once unless it
    // reads pixelDiff.
    vm_.setCompareLayout(layout);
    // Choosing blink does not start the alternation, and leaves one already running as it is;
    // toggleBlinkAuto starts it.
    if (layout == CompareLayoutMode::blink) return;
    stopBlinkCompare();
    if (layout == CompareLayoutMode::pixelDiff) refreshDiffCompareIfNeeded();
    if (layout == CompareLayoutMode::fourUp) preloadComparePaneImages();
}

// ---------------------------------------------------------------------------------------------
// Blink

void EditorCompare::toggleBlinkAuto() {
    if (vm_.isBlinkAutoRunning()) {
        stopBlinkCompare();
        return;
    }
    vm_.setIsBlinkAutoRunning(true);
    scheduleBlinkStep();
}

void EditorCompare::scheduleBlinkStep() {
    blinkTask_ = scheduler_->postDelayed(&vm_, EditorViewModel::kBlinkMilliseconds, [this] {
        // Each step posts the next one itself, so returning here ends the chain.
        if (!vm_.isBlinkAutoRunning()) return;
        vm_.setIsBlinkShowingSecondary(!vm_.isBlinkShowingSecondary());
        scheduleBlinkStep();
    });
}

void EditorCompare::stopBlinkCompare() {
    blinkTask_.cancel();
    blinkTask_ = TaskHandle();
    vm_.setIsBlinkAutoRunning(false);
}

// ---------------------------------------------------------------------------------------------
// Grid filter

QList<int> EditorCompare::filteredGridIndices() const {
    const QStringList& images = vm_.folderImages();
    // The keys are worked out once per folder list, not on every keystroke.
    if (!(folderKeysFor_ == images)) {
        // The three lists are filled together and share the folder list's indices, so they must be
        // rebuilt as one. They are mutable because this const method fills them on demand.
        folderKeysFor_ = images;
        folderKeys_.clear();
        folderNames_.clear();
        folderKeys_.reserve(images.size());
        folderNames_.reserve(images.size());
        for (const QString& url : images) {
            // Favourites, ratings and labels are looked up by the standardized path, while the
            // search looks at the file name only, so folder names do not match.
            folderKeys_ << FolderBrowserService::standardizedPath(url);
            folderNames_ << fileNameOf(url);
        }
    }
    const QString query = vm_.gridSearchText().trimmed();
    const bool favoritesOnly = vm_.showFavoritesOnly();
    const int minRating = vm_.gridMinRating();
    const PhotoColorLabel label = vm_.gridColorFilter();
    const EditorViewModel::PathSet& favorites = vm_.favoritePaths();
    const EditorViewModel::RatingMap& ratings = vm_.photoRatings();
    const EditorViewModel::ColorLabelMap& labels = vm_.photoColorLabels();
    QList<int> kept;
    kept.reserve(images.size());
    for (int i = 0; i < folderKeys_.size(); ++i) {
        const QString& key = folderKeys_.at(i);
        if (favoritesOnly && !favorites.contains(key)) continue;
        // A file without a rating counts as 0, so any minimum above 0 leaves it out; a minimum of
        // 0 turns this test off. With a minimum of 3, files rated 3 or higher stay.
        if (minRating > 0 && ratings.value(key, 0) < minRating) continue;
        if (label != PhotoColorLabel::none && labels.value(key, PhotoColorLabel::none) != label) continue;
        if (!query.isEmpty() && !folderNames_.at(i).contains(query, Qt::CaseInsensitive)) continue;
        // Positions in the full folder list are kept, in its order, so a result can be used
        // directly as an image index.
        kept << i;
    }
    return kept;
}

// ---------------------------------------------------------------------------------------------
// The folder list changed: the compare state follows its files.

void EditorCompare::followFilesToNewList(const QStringList& previous, const QStringList& next) {
    // Maps each file to its new place. With a, b, c becoming c, a, index 0 goes to 1, index 2 goes
    // to 0, and b has no place. The indices held by the view model must still be those of the
    // previous list when this runs.
    QHash<QString, int> placeOf;
    placeOf.reserve(next.size());
    for (int i = 0; i < next.size(); ++i)
        placeOf.insert(next.at(i), i);  // duplicates: the last wins
    auto follow = [&](int index) -> int {
        if (index < 0 || index >= previous.size()) return -1;
        return placeOf.value(previous.at(index), -1);
    };

    if (!vm_.comparePaneImages().isEmpty()) {
        // Built as a new map, because moving entries within the old one could overwrite a picture
        // not yet moved.
        PaneImageMap moved;
        const PaneImageMap held = vm_.comparePaneImages();
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            const int place = follow(it.key());
            if (place >= 0) moved.insert(place, it.value());
        }
        vm_.setComparePaneImages(moved);
    }
    // Zero for an empty list too, so the clamped indices below stay non-negative but need not name
    // a file.
    const int last = std::max(0, int(next.size()) - 1);
    QList<int> panes = vm_.comparePaneIndices();
    bool panesMoved = false;
    for (int& index : panes) {
        const int place = follow(index);
        // A pane whose file left keeps its position as far as the list allows: index 2 in a list
        // cut to two files becomes 1. Pictures are not loaded here; the pane cache simply has none
        // for a file that is new to it.
        const int updated = place >= 0 ? place : std::min(std::max(index, 0), last);
        panesMoved = panesMoved || updated != index;
        index = updated;
    }
    if (panesMoved) vm_.setComparePaneIndices(panes);

    const int oldB = vm_.compareSecondaryIndex();
    const int placeB = follow(oldB);
    const int indexB = placeB >= 0 ? placeB : std::min(std::max(oldB, 0), last);
    if (indexB != oldB) vm_.setCompareSecondaryIndex(indexB);
    // Tested by the path of the picture held, not by B's index, since the picture may still be
    // missing or belong to an earlier choice.
    if (!secondaryComparePath_.isEmpty() && !placeOf.contains(secondaryComparePath_)) {
        secondaryComparePath_.clear();
        vm_.setSecondaryCompareImage(QImage());
        // With an empty list indexB is 0 and fails the range test, which leaves the name empty.
        vm_.setSecondaryCompareName(indexB < next.size() ? fileNameOf(next.at(indexB)) : QString());
    }
    if (!vm_.diffCompareImage().isNull() && (!placeOf.contains(diffPathB_) || !placeOf.contains(diffPathA_))) {
        // A difference still on its way was made of the files that left.
        diffRequests_.cancelCurrent();
        // The paths go together with the picture: they describe only the difference being shown.
        diffPathA_.clear();
        diffPathB_.clear();
        vm_.setDiffCompareImage(QImage());
    }
}

// ---------------------------------------------------------------------------------------------
// The view model's compare operations

void EditorViewModel::toggleGridView() {
    // The forwarders use compare_ without a check, so it must be set before any of them is called.
    compare_->toggleGridView();
}
void EditorViewModel::toggleSideBySideCompare() {
    compare_->toggleSideBySideCompare();
}
void EditorViewModel::toggleSlideshow() {
    compare_->toggleSlideshow();
}
void EditorViewModel::stopSlideshow() {
    compare_->stopSlideshow();
}
void EditorViewModel::loadSecondaryCompareImage() {
    compare_->loadSecondaryCompareImage();
}
void EditorViewModel::stepSecondaryCompare(int delta) {
    compare_->stepSecondaryCompare(delta);
}
void EditorViewModel::syncComparePanesFromCurrent() {
    compare_->syncComparePanesFromCurrent();
}
void EditorViewModel::preloadComparePaneImages() {
    compare_->preloadComparePaneImages();
}
void EditorViewModel::refreshDiffCompareIfNeeded() {
    compare_->refreshDiffCompareIfNeeded();
}
void EditorViewModel::chooseCompareLayout(CompareLayoutMode layout) {
    compare_->chooseCompareLayout(layout);
}
void EditorViewModel::stepComparePane(int slot, int delta) {
    compare_->stepComparePane(slot, delta);
}
void EditorViewModel::toggleBlinkAuto() {
    compare_->toggleBlinkAuto();
}
void EditorViewModel::stopBlinkCompare() {
    compare_->stopBlinkCompare();
}
void EditorViewModel::toggleWindowPinnedOnTop() {
    compare_->toggleWindowPinnedOnTop();
}
QList<int> EditorViewModel::filteredGridIndices() const {
    return compare_->filteredGridIndices();
}
