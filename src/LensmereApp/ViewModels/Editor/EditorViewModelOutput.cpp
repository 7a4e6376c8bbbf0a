// What every output road asks of the view model: the full-size rendering of the edit state (rendered
// once per state, and as a job that awaits the full-size decode on a worker), the picture a recognition
// job works on, the write of an encoded output on a worker, the services the output jobs hold, and
// putting a cut-out's composite or a trim in force on the edit state.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/FullResolutionOutput.h"
#include "LensmereApp/ViewModels/Output/EditorOutputServices.h"

// The services are made at the first request and then kept. A job that copies the shared pointer
// keeps them alive even if the view model goes away first.
const std::shared_ptr<EditorOutputServices>& EditorViewModel::outputs() {
    if (!outputServices_) outputServices_ = std::make_shared<EditorOutputServices>();
    return outputServices_;
}

// A match needs the same edit snapshot, source pixels and full-size mask. QImage::cacheKey()
// changes when an image is altered or replaced, so a new source or mask misses the cache even
// where the snapshots compare equal.
EditorViewModel::FullRenderKey EditorViewModel::fullRenderKey() const {
    const QImage& source = !trimmedSourceCG_.isNull() ? trimmedSourceCG_ : originalSourceCG_;
    return FullRenderKey{currentSnapshot(), source.cacheKey(), fullSubjectMaskCG_.cacheKey()};
}

// On a cache miss this renders on the calling thread and returns only when done;
// withFullResolutionOutput() does the same work on a worker. A failed render empties the cache, so
// the next call tries again instead of finding an older picture.
std::optional<QImage> EditorViewModel::cachedFullResolutionOutput() {
    if (!fullImagePending_ && fullRenderCacheKey_ && *fullRenderCacheKey_ == fullRenderKey() &&
        !fullRenderCache_.isNull())
        return fullRenderCache_;
    std::optional<QImage> rendered = renderFullResolutionOutput();
    ++fullRenderCount_;
    if (!rendered || rendered->isNull()) {
        fullRenderCacheKey_.reset();
        fullRenderCache_ = QImage();
        return std::nullopt;
    }
    // Taken after the render, which may have computed the full-size mask on its way.
    fullRenderCacheKey_ = fullRenderKey();
    fullRenderCache_ = *rendered;
    return rendered;
}

// Never starts a render. The size is invalid (-1 × -1) unless the cache fits the present edit
// state, so callers must allow for not knowing it yet.
QSize EditorViewModel::cachedFullResolutionSize() const {
    if (fullImagePending_ || !fullRenderCacheKey_ || !(*fullRenderCacheKey_ == fullRenderKey())) return QSize();
    return fullRenderCache_.size();
}

// With a fitting cache, then runs inside this call, before it returns; otherwise it runs at the
// landing. A failed render reaches then as nullopt, while dropped means the image was changed in
// the meantime. If the view model is gone, neither runs. Only dropped may be empty, as then is
// called unchecked.
void EditorViewModel::withFullResolutionOutput(std::function<void(std::optional<QImage>)> then,
                                               std::function<void()> dropped) {
    if (!fullImagePending_ && fullRenderCacheKey_ && *fullRenderCacheKey_ == fullRenderKey() &&
        !fullRenderCache_.isNull()) {
        lastFullRenderFailed_ = false;
        then(fullRenderCache_);
        return;
    }
    // Fixed at the start, so edits made while the worker runs can't alter what it renders. The
    // ticket and snapshot are kept to tell at the landing what has changed since.
    struct Plan {
        ImageTicket ticket;
        EditSnapshot snapshot;
        FullResolutionInputs inputs;
        std::shared_ptr<PendingFullDecode> decode;
    };
    auto plan =
        std::make_shared<Plan>(Plan{currentTicket(), currentSnapshot(), fullResolutionInputs(), pendingFullDecode()});
    std::shared_ptr<PreviewRendering> rendering = seams_.previewRendering;
    QPointer<EditorViewModel> weak(this);
    seams_.scheduler->runJob(TaskPriority::userInitiated, weak.data(),
                             [plan, rendering, weak, then = std::move(then),
                              dropped = std::move(dropped)](const TaskHandle&) -> Scheduler::Landing {
                                 // The worker half works from the plan and the rendering alone;
                                 // writes to the view model wait for the landing returned below.
                                 const FullResolutionInputs inputs = withDecodedSource(plan->inputs, plan->decode);
                                 auto rendered =
                                     std::make_shared<FullResolutionRender>(renderFullResolution(*rendering, inputs));
                                 return [plan, rendered, weak, then, dropped] {
                                     if (!weak) return;
                                     EditorViewModel& self = *weak;
                                     if (self.currentTicket() != plan->ticket) {
                                         if (dropped) dropped();
                                         return;
                                     }
                                     // Done before fullRenderKey() is called below, since that key
                                     // reads the view model's current source.
                                     self.takeAwaitedFullDecode(plan->decode);
                                     // A mask already in place is not overwritten, and one made
                                     // under background settings that have since changed is not
                                     // kept.
                                     if (!rendered->generatedMask.isNull() && self.fullSubjectMaskCG_.isNull() &&
                                         self.bgSettings_ == plan->inputs.background)
                                         self.fullSubjectMaskCG_ = rendered->generatedMask;
                                     ++self.fullRenderCount_;
                                     self.lastFullRenderFailed_ = rendered->failed;
                                     std::optional<QImage> image = rendered->image;
                                     if (!image || image->isNull()) {
                                         self.fullRenderCacheKey_.reset();
                                         self.fullRenderCache_ = QImage();
                                         then(std::nullopt);
                                         return;
                                     }
                                     // Kept for the edit state it was made of; taken after the mask it may have made.
                                     if (self.currentSnapshot() == plan->snapshot) {
                                         self.fullRenderCacheKey_ = self.fullRenderKey();
                                         self.fullRenderCache_ = *image;
                                     }
                                     // An edit made during the render only keeps the picture out
                                     // of the cache: then still gets it, showing the state at the
                                     // time of the call.
                                     then(std::move(image));
                                 };
                             });
}

// The write runs on the worker, and anything it throws becomes the text given to landed; nullopt
// means success. When the image has changed by the landing, dropped replaces landed, but the write
// has already run and is not undone.
void EditorViewModel::runOutputWrite(std::function<void()> write, std::function<void(std::optional<QString>)> landed,
                                     std::function<void()> dropped) {
    const ImageTicket ticket = currentTicket();
    QPointer<EditorViewModel> weak(this);
    seams_.scheduler->runJob(
        TaskPriority::userInitiated, weak.data(),
        [=, write = std::move(write)](const TaskHandle&) -> Scheduler::Landing {
            std::optional<QString> error;
            try {
                write();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            } catch (...) {
                // Cuts as many leading characters as the mark has, which relies on failure()
                // putting the mark first.
                error = JobSummary::failure(std::current_exception()).mid(JobSummary::failureMark.size());
            }
            return [=] {
                if (!weak) return;
                if (weak->currentTicket() != ticket) {
                    if (dropped) dropped();
                    return;
                }
                landed(error);
            };
        });
}

// Nothing is compared here. The keys and settings are stored beside the composite to tell which
// source, mask and settings it belongs to.
void EditorViewModel::setPreparedComposite(const QImage& composite, qint64 sourceKey, qint64 maskKey,
                                           const BackgroundStudioSettings& settings) {
    preparedComposite_ = {composite, sourceKey, maskKey, settings};
}

void EditorViewModel::applyTrim(const QImage& trimmed, const QImage& preview) {
    // Must come before the first setter, or undo would return to a half-trimmed state.
    pushUndoSnapshot(currentSnapshot());
    setTrimmedSources(trimmed, preview);
    BackgroundStudioSettings settings = bgSettings_;
    settings.enabled = false;
    setBgSettings(settings);
    // Masks and markup are tied to the old frame. Markup positions run from 0 to 1 across the
    // image: x = 0.5 is pixel 2000 at a width of 4000, but pixel 1000 once trimmed to 2000.
    setSubjectMasks(QImage(), QImage());
    setAdjustments(EditAdjustments());
    setAnnotations({});
    refreshPreview();
    showToast(QString::number(trimmed.width()) + QStringLiteral(" × ") + QString::number(trimmed.height()) +
                  QStringLiteral(" px"),
              false);
}

// False means there is no picture to work on, and neither begin nor work has run. The work
// function runs on the worker, so it must leave the view model alone and put its changes in the
// completion it returns.
bool EditorViewModel::startRecognitionJob(
    const std::function<void()>& begin,
    std::function<RecognitionCompletion(const QImage&, EditorOutputServices&)> work) {
    // The edited picture at full size: the cached one when the edit is unchanged, else rendered on the worker, so
    // starting a job never renders 24 MP on the GUI thread. The untouched source stands in when the render fails.
    // A job started right after the key press waits on its worker for the full-size decode.
    const std::shared_ptr<PendingFullDecode> decode = pendingFullDecode();
    std::optional<QImage> cached;
    if (!decode && fullRenderCacheKey_ && *fullRenderCacheKey_ == fullRenderKey() && !fullRenderCache_.isNull())
        cached = fullRenderCache_;
    const FullResolutionInputs pending = cached ? FullResolutionInputs{} : fullResolutionInputs();
    const QImage original = originalSourceCG_;
    // A pending decode counts as a picture, even while both sources are still null.
    if (!cached && pending.source.isNull() && original.isNull() && !decode) return false;
    const ImageTicket ticket = currentTicket();
    setIsProcessingAI(true);
    begin();
    // The job copies locals through [=]. Naming a member inside it would capture this, which may
    // be gone before the worker finishes.
    std::shared_ptr<EditorOutputServices> services = outputs();
    std::shared_ptr<PreviewRendering> rendering = seams_.previewRendering;
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        const FullResolutionInputs inputs = cached ? pending : withDecodedSource(pending, decode);
        const QImage fallback = decode && original.isNull() ? decode->get() : original;
        QImage image = cached ? *cached : QImage();
        if (image.isNull() && !inputs.source.isNull()) {
            const FullResolutionRender rendered = renderFullResolution(*rendering, inputs);
            if (rendered.image) image = *rendered.image;
        }
        // The order is cached picture, fresh render, untouched source. If the fallback is null
        // too, work receives a null image.
        if (image.isNull()) image = fallback;
        RecognitionCompletion completion = work(image, *services);
        scheduler->post(weak.data(), [=]() mutable {
            if (!weak) return;
            // Under another ticket the decoded picture belongs to an earlier image and must not be
            // taken over.
            if (weak->currentTicket() == ticket) weak->takeAwaitedFullDecode(decode);
            deliverToCurrentImage(
                weak->currentTicket(), TicketedResult<RecognitionCompletion>{ticket, std::move(completion)},
                [&](RecognitionCompletion apply) { apply(*weak); }, [&] { weak->setIsProcessingAI(false); });
        });
    });
    return true;
}
