#pragma once
// Animation playback, owned by the editor view model: the probe of the image in view for frames
// (in the background, bounded by the animated-image service), the playback loop on the main clock,
// stepping, and the preview copy of each frame. Its published state is the view model's
// (isAnimatedImage, isPlayingAnimation, currentFrameIndex, totalFrameCount); the frames and their
// preview copies are held here, while the sequence is in view. Frames are shown at preview size;
// the full-size frame becomes the source of every full-size render.
//
// Staleness: each probe carries a `JobTicket` from the probes' cancel source; a probe lands only
// while its image is in view and no newer probe (or `clear`) has overtaken it.
// Threading: main thread only; the probe runs on the scheduler's foreground pool and reaches this
// object only through a hop guarded by the view model, which owns it.
#include "KestKit/Scheduling/Scheduler.h"
#include "LensmereApp/ViewModels/Editor/JobTicket.h"
#include "LensmereApp/ViewModels/Seams/PreviewRendering.h"
#include "LensmereCore/Services/Render/AnimatedImageService.h"

#include <QImage>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class EditorViewModel;

class EditorPlayback {
public:
    EditorPlayback(EditorViewModel& vm, std::shared_ptr<Scheduler> scheduler,
                   std::shared_ptr<PreviewRendering> rendering);
    ~EditorPlayback();
    EditorPlayback(const EditorPlayback&) = delete;
    EditorPlayback& operator=(const EditorPlayback&) = delete;

    // Probes `url`, the image in view, for frames; an animated one starts playing when it lands.
    void loadIfPresent(const QString& url);
    // Another image comes into view: playback stops and the frames are let go.
    void clear();
    void start();
    void stop();
    void displayFrame(int index);
    void stepFrame(int delta);
    const std::optional<AnimatedImageSequence>& sequence() const { return sequence_; }

private:
    // One turn of the loop: wait the delay of the frame on the stage, then show the next.
    void playNextFrame(TaskHandle loop);
    // The preview copy of a frame, made once per frame and kept while the sequence is in view.
    QImage previewFrame(int index);

    EditorViewModel& vm_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<PreviewRendering> rendering_;
    // Shared with the probes, so one still running when the view model goes has its service.
    std::shared_ptr<const AnimatedImageService> animated_ = std::make_shared<const AnimatedImageService>();
    KestCancelSource probes_;
    std::optional<AnimatedImageSequence> sequence_;
    QList<QImage> previewFrames_;
    TaskHandle loopTask_;
};
