// Animation playback: the probe in the background (bounded by the animated-image service), the
// playback loop on the main clock, stepping, and extracting the frame on the stage with the edits.
// Frames are shown at preview size; the full-size frame is the source of every full-size render.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Output/EditorOutputServices.h"
#include "LensmereApp/ViewModels/Output/ExclusiveOutputFile.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QFileInfo>
#include <cmath>

void EditorViewModel::loadAnimationIfPresent(const QString& url) {
    const ImageTicket ticket = currentTicket();
    std::shared_ptr<EditorOutputServices> services = outputs();
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        std::optional<AnimatedImageSequence> sequence =
            services->animated.loadAnimationIfAnimated(url, kMaxAnimationFrames);
        if (!sequence || !sequence->isAnimated()) return;
        scheduler->post(weak.data(), [=]() mutable {
            if (!weak) return;
            // A probe for an image no longer in view (or loaded again since) is dropped.
            deliverToCurrentImage(weak->currentTicket(),
                                  TicketedResult<AnimatedImageSequence>{ticket, std::move(*sequence)},
                                  [&](AnimatedImageSequence frames) {
                                      weak->animatedSequence_ = std::move(frames);
                                      weak->animationPreviewFrames_.clear();
                                      weak->setIsAnimatedImage(true);
                                      weak->setCurrentFrameIndex(0);
                                      weak->setTotalFrameCount(weak->animatedSequence_->frameCount());
                                      weak->startAnimationPlayback();
                                  });
        });
    });
}

void EditorViewModel::startAnimationPlayback() {
    if (!animatedSequence_ || !animatedSequence_->isAnimated()) return;
    stopAnimationPlayback();
    setIsPlayingAnimation(true);
    const TaskHandle loop = TaskHandle::make();
    animationTask_ = loop;
    playNextAnimationFrame(loop);
}

// One turn of the loop: wait the delay of the frame on the stage, then show the next.
void EditorViewModel::playNextAnimationFrame(TaskHandle loop) {
    if (loop.isCancelled() || !animatedSequence_ || animatedSequence_->frames.isEmpty()) return;
    const int count = animatedSequence_->frameCount();
    const int index = std::clamp(currentFrameIndex_, 0, count - 1);
    const int delay = int(std::lround(animatedSequence_->frames.at(index).delaySeconds * 1000.0));
    seams_.scheduler->postDelayed(this, std::max(1, delay), [this, loop] {
        if (loop.isCancelled() || !animatedSequence_) return;
        displayAnimationFrame((currentFrameIndex_ + 1) % animatedSequence_->frameCount());
        playNextAnimationFrame(loop);
    });
}

// The preview copy of a frame, made once per frame and kept while the sequence is in view.
QImage EditorViewModel::animationPreviewFrame(int index) {
    const int count = animatedSequence_->frameCount();
    if (animationPreviewFrames_.size() != count) {
        animationPreviewFrames_.clear();
        animationPreviewFrames_.resize(count);
    }
    QImage& cached = animationPreviewFrames_[index];
    if (cached.isNull()) {
        const QImage& frame = animatedSequence_->frames.at(index).image;
        const int longer = std::max(frame.width(), frame.height());
        if (longer <= kPreviewMaxPixelSize) {
            cached = frame;
        } else {
            const double s = double(kPreviewMaxPixelSize) / longer;
            cached = seams_.previewRendering->resize(frame, std::max(1, int(std::lround(frame.width() * s))),
                                                     std::max(1, int(std::lround(frame.height() * s))));
        }
    }
    return cached;
}

void EditorViewModel::displayAnimationFrame(int index) {
    if (!animatedSequence_ || index < 0 || index >= animatedSequence_->frameCount()) return;
    setCurrentFrameIndex(index);
    originalSourceCG_ = animatedSequence_->frames.at(index).image;
    previewBaseCG_ = animationPreviewFrame(index);
    if (hasUnsavedEdits())
        refreshPreview();
    else
        setRenderedDisplayImage(previewBaseCG_);
}

void EditorViewModel::stepAnimationFrame(int delta) {
    if (!animatedSequence_ || !animatedSequence_->isAnimated()) return;
    stopAnimationPlayback();
    const int count = animatedSequence_->frameCount();
    displayAnimationFrame((((currentFrameIndex_ + delta) % count) + count) % count);
}

void EditorViewModel::extractCurrentFrameAsPNG() {
    withFullResolutionOutput([this](std::optional<QImage> picture) {
        if (!picture) {
            if (lastFullResolutionRenderFailed()) return;
            if (originalSourceCG_.isNull()) return;
            picture = originalSourceCG_;
        }
        const QImage image = *picture;
        const std::optional<QString> url = currentURL();
        const QString base = url ? QFileInfo(*url).completeBaseName() : QStringLiteral("Frame");
        const QString proposed =
            base + QStringLiteral("-frame-") + QString::number(currentFrameIndex_ + 1) + QStringLiteral(".png");
        std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
        std::shared_ptr<EditorOutputServices> services = outputs();
        QPointer<EditorViewModel> weak(this);
        seams_.savePanels->chooseSaveFile(proposed, {QStringLiteral("png")}, [=](std::optional<QString> chosen) {
            if (!chosen || chosen->isEmpty() || !weak) return;
            const QString destination = *chosen;
            scheduler->post(weak.data(), [=] {
                if (!weak) return;
                const ImageExportOptions options(ImageExportFormat::png, 0.88, false, 1920, 1080, true, false,
                                                 ExportColorProfile::preserve);
                // The encode and the write on a worker; the toast follows on the main thread.
                weak->runOutputWrite(
                    [=] {
                        ExclusiveOutputFile::replaceAtomically(destination,
                                                               services->exporter.encode(image, options, std::nullopt).bytes);
                    },
                    [weak, destination](std::optional<QString> error) {
                        if (!weak) return;
                        if (error) {
                            weak->showToast(*error, true);
                            return;
                        }
                        weak->showToast(S::exportedSuccessfully() + QStringLiteral(": ") +
                                            QFileInfo(destination).fileName(),
                                        false);
                    },
                    {});
            });
        });
    });
}
