// What every output road asks of the view model: the full-size rendering of the edit state (rendered
// once per state, and as a job that awaits the full-size decode on a worker), the write of an encoded
// output on a worker, and the services the output jobs hold.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/FullResolutionOutput.h"
#include "LensmereApp/ViewModels/Output/EditorOutputServices.h"

const std::shared_ptr<EditorOutputServices>& EditorViewModel::outputs() {
    if (!outputServices_) outputServices_ = std::make_shared<EditorOutputServices>();
    return outputServices_;
}

EditorViewModel::FullRenderKey EditorViewModel::fullRenderKey() const {
    const QImage& source = !trimmedSourceCG_.isNull() ? trimmedSourceCG_ : originalSourceCG_;
    return FullRenderKey{currentSnapshot(), source.cacheKey(), fullSubjectMaskCG_.cacheKey()};
}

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

QSize EditorViewModel::cachedFullResolutionSize() const {
    if (fullImagePending_ || !fullRenderCacheKey_ || !(*fullRenderCacheKey_ == fullRenderKey())) return QSize();
    return fullRenderCache_.size();
}

void EditorViewModel::withFullResolutionOutput(std::function<void(std::optional<QImage>)> then,
                                               std::function<void()> dropped) {
    if (!fullImagePending_ && fullRenderCacheKey_ && *fullRenderCacheKey_ == fullRenderKey() &&
        !fullRenderCache_.isNull()) {
        lastFullRenderFailed_ = false;
        then(fullRenderCache_);
        return;
    }
    struct Plan {
        ImageTicket ticket;
        EditSnapshot snapshot;
        FullResolutionInputs inputs;
        std::shared_ptr<PendingFullDecode> decode;
    };
    auto plan = std::make_shared<Plan>(Plan{currentTicket(), currentSnapshot(), fullResolutionInputs(), pendingFullDecode()});
    std::shared_ptr<PreviewRendering> rendering = seams_.previewRendering;
    QPointer<EditorViewModel> weak(this);
    seams_.scheduler->runJob(
        TaskPriority::userInitiated, weak.data(),
        [plan, rendering, weak, then = std::move(then), dropped = std::move(dropped)](const TaskHandle&) -> Scheduler::Landing {
            const FullResolutionInputs inputs = withDecodedSource(plan->inputs, plan->decode);
            auto rendered = std::make_shared<FullResolutionRender>(renderFullResolution(*rendering, inputs));
            return [plan, rendered, weak, then, dropped] {
                if (!weak) return;
                EditorViewModel& self = *weak;
                if (self.currentTicket() != plan->ticket) {
                    if (dropped) dropped();
                    return;
                }
                self.takeAwaitedFullDecode(plan->decode);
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
                then(std::move(image));
            };
        });
}

void EditorViewModel::runOutputWrite(std::function<void()> write, std::function<void(std::optional<QString>)> landed,
                                     std::function<void()> dropped) {
    const ImageTicket ticket = currentTicket();
    QPointer<EditorViewModel> weak(this);
    seams_.scheduler->runJob(TaskPriority::userInitiated, weak.data(),
                             [=, write = std::move(write)](const TaskHandle&) -> Scheduler::Landing {
                                 std::optional<QString> error;
                                 try {
                                     write();
                                 } catch (const std::exception& e) {
                                     error = QString::fromUtf8(e.what());
                                 } catch (...) {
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
