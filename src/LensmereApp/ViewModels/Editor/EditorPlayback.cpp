/*
 * Learns in the background whether the image in view is animated, then plays or steps its frames
 * through the view model. A landed probe stores the sequence and calls start, which gives
 * playNextFrame a fresh cancel handle; that function posts itself again after each frame's delay
 * until the handle is cancelled. Looping and stepping both show a frame through displayFrame,
 * which passes the full frame and its preview copy to takeAnimationFrame. The frame index lives in
 * the view model, so playback resumes wherever stepping left it.
 */
#include "LensmereApp/ViewModels/Editor/EditorPlayback.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

EditorPlayback::EditorPlayback(EditorViewModel& vm, std::shared_ptr<Scheduler> scheduler,
                               std::shared_ptr<PreviewRendering> rendering)
    : vm_(vm), scheduler_(std::move(scheduler)), rendering_(std::move(rendering)) {}

EditorPlayback::~EditorPlayback() {
    // A delayed turn of the loop captures this object, and tests its own copy of the handle before
    // touching a member.
    loopTask_.cancel();
}

void EditorPlayback::loadIfPresent(const QString& url) {
    const JobTicket ticket = nextJobTicket(probes_, vm_.currentTicket());
    std::shared_ptr<const AnimatedImageService> animated = animated_;
    std::shared_ptr<Scheduler> scheduler = scheduler_;
    QPointer<EditorViewModel> weak(&vm_);
    // Used only after the weak check below: the view model owns this object, so while it lives the
    // raw pointer is valid.
    EditorPlayback* self = this;
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        if (ticket.isOvertaken()) return;
        std::optional<AnimatedImageSequence> sequence = animated->loadAnimationIfAnimated(url, kMaxAnimationFrames);
        if (!sequence || !sequence->isAnimated()) return;
        scheduler->post(weak.data(), [=]() mutable {
            // A probe for an image no longer in view (or loaded again since) is dropped.
            if (!weak || !ticket.isCurrent(weak->currentTicket())) return;
            self->sequence_ = std::move(*sequence);
            // The cache is matched to a sequence by frame count alone, so old previews would show
            // for a new sequence of equal length.
            self->previewFrames_.clear();
            weak->setIsAnimatedImage(true);
            weak->setCurrentFrameIndex(0);
            weak->setTotalFrameCount(self->sequence_->frameCount());
            self->start();
        });
    });
}

void EditorPlayback::clear() {
    stop();
    probes_.cancelCurrent();
    sequence_.reset();
    previewFrames_.clear();
}

void EditorPlayback::start() {
    if (!sequence_ || !sequence_->isAnimated()) return;
    // Cancels a loop already running, which would otherwise advance the frames alongside the new
    // one. It also clears the playing flag, so it must come before the flag is set.
    stop();
    vm_.setIsPlayingAnimation(true);
    const TaskHandle loop = TaskHandle::make();
    loopTask_ = loop;
    playNextFrame(loop);
}

void EditorPlayback::stop() {
    loopTask_.cancel();
    loopTask_ = TaskHandle();
    vm_.setIsPlayingAnimation(false);
}

void EditorPlayback::playNextFrame(TaskHandle loop) {
    if (loop.isCancelled() || !sequence_ || sequence_->frames.isEmpty()) return;
    const int count = sequence_->frameCount();
    const int index = std::clamp(vm_.currentFrameIndex(), 0, count - 1);
    const int delay = int(std::lround(sequence_->frames.at(index).delaySeconds * 1000.0));
    // A delay that rounds to 0 ms becomes 1. The handle and sequence are tested again on waking,
    // since stop or clear may have run meanwhile.
    scheduler_->postDelayed(&vm_, std::max(1, delay), [this, loop] {
        if (loop.isCancelled() || !sequence_) return;
        displayFrame((vm_.currentFrameIndex() + 1) % sequence_->frameCount());
        playNextFrame(loop);
    });
}

// Needs a loaded sequence and an index in range; displayFrame checks both before calling.
QImage EditorPlayback::previewFrame(int index) {
    const int count = sequence_->frameCount();
    if (previewFrames_.size() != count) {
        previewFrames_.clear();
        previewFrames_.resize(count);
    }
    QImage& cached = previewFrames_[index];
    if (cached.isNull()) {
        const QImage& frame = sequence_->frames.at(index).image;
        const int longer = std::max(frame.width(), frame.height());
        const int bound = EditorViewModel::kPreviewMaxPixelSize;
        if (longer <= bound) {
            cached = frame;
        } else {
            // With a bound of 1000, a 4000 x 3000 frame gets s = 0.25 and becomes 1000 x 750. The
            // floor of 1 keeps a very thin frame's short side from rounding to 0.
            const double s = double(bound) / longer;
            cached = rendering_->resize(frame, std::max(1, int(std::lround(frame.width() * s))),
                                        std::max(1, int(std::lround(frame.height() * s))));
        }
    }
    return cached;
}

void EditorPlayback::displayFrame(int index) {
    if (!sequence_ || index < 0 || index >= sequence_->frameCount()) return;
    vm_.setCurrentFrameIndex(index);
    vm_.takeAnimationFrame(sequence_->frames.at(index).image, previewFrame(index));
}

void EditorPlayback::stepFrame(int delta) {
    if (!sequence_ || !sequence_->isAnimated()) return;
    stop();
    const int count = sequence_->frameCount();
    // The remainder keeps the sign of a negative step, hence the added count: from frame 0 of 5, a
    // delta of -1 gives -1, then 4.
    displayFrame((((vm_.currentFrameIndex() + delta) % count) + count) % count);
}

// ---------------------------------------------------------------------------------------------
// The view model's playback operations

void EditorViewModel::startAnimationPlayback() {
    playback_->start();
}
void EditorViewModel::stopAnimationPlayback() {
    playback_->stop();
}
void EditorViewModel::displayAnimationFrame(int index) {
    playback_->displayFrame(index);
}
void EditorViewModel::stepAnimationFrame(int delta) {
    playback_->stepFrame(delta);
}
const std::optional<AnimatedImageSequence>& EditorViewModel::animatedSequence() const {
    return playback_->sequence();
}

void EditorViewModel::takeAnimationFrame(const QImage& full, const QImage& preview) {
    originalSourceCG_ = full;
    previewBaseCG_ = preview;
    // Both sources are replaced first, so a refresh works from the new frame; without edits the
    // preview is shown directly.
    if (hasUnsavedEdits())
        refreshPreview();
    else
        setRenderedDisplayImage(previewBaseCG_);
}
