#pragma once
// The edit session of the image in view, owned by the editor view model: the edit history (undo and
// redo of `EditSnapshot`s, bounded by the view model's `kUndoLimit`), reset, crop mode and its ratio
// presets, copying and pasting edits, importing a lookup table, and the preview chain that renders
// the edit state for the stage. Its published state is the view model's (adjustments, annotations,
// bgSettings, canUndo, canRedo, isCropMode, selectedAspectRatio, copiedAdjustments, histogram,
// renderedDisplayImage, isRenderingPreview); the history, the preview job in flight, the work waiting
// for it and the full-size mask scaled for the preview are held here. The history belongs to the
// image in view: another image coming into view clears it (`clearHistory`), so an undo never reaches
// across images.
//
// Staleness: each preview render carries a `JobTicket` from the previews' cancel source. One render
// runs at a time and the newest request waits as one; a pause in a drag, another image or a closed
// editor cancels the render in flight, and a result lands only while its ticket is current.
// Threading: main thread only; the render runs on the scheduler's foreground pool and reaches this
// object only through a hop guarded by the view model, which owns it.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/JobTicket.h"

#include <QImage>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class EditorSession {
public:
    EditorSession(EditorViewModel& vm, std::shared_ptr<Scheduler> scheduler,
                  std::shared_ptr<PreviewRendering> rendering, std::shared_ptr<FilePanels> filePanels);
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // History.
    const QList<EditSnapshot>& undoStack() const { return undoStack_; }
    const QList<EditSnapshot>& redoStack() const { return redoStack_; }
    // Records `snapshot` as the state before a change; an equal newest snapshot records nothing (and
    // keeps redo), and the oldest falls off past the limit.
    void pushUndoSnapshot(const EditSnapshot& snapshot);
    // Another image is in view: its history starts empty.
    void clearHistory();
    void undo();
    void redo();
    void resetAllEdits();

    // Crop.
    void toggleCropMode();
    void applyAspectRatio(CropAspectRatio aspectRatio);
    QString croppedPixelDimensionsText() const;

    // Copy and paste of edits, lookup tables.
    void copyCurrentEdits();
    void pasteCopiedEdits();
    void promptLoadCubeLUT();

    // Preview chain. What a request asks for: the chain (background, adjustments, watermark, frame),
    // the histogram, the markup; the clipping overlay always.
    struct PreviewWork {
        bool chain = false;
        bool histogram = false;
        bool markup = false;
        PreviewWork merged(PreviewWork other) const {
            return {chain || other.chain, histogram || other.histogram, markup || other.markup};
        }
    };
    void refreshPreview();
    void refreshAnnotationsOnly();
    void requestPreview(PreviewWork work);
    // Another image comes into view, or the editor closes: the render in flight stops and lands
    // nothing, and the work waiting for it goes.
    void cancelPreviews();

    const EditorViewModel::CallCounts& callCounts() const { return callCounts_; }
    void resetCallCounts() { callCounts_ = {}; }

private:
    void restoreSnapshot(const EditSnapshot& snapshot);
    void publishHistory();
    void applyCubeLUTFile(const QString& path);

    struct PreviewRequest;
    struct PreviewResult;
    static PreviewResult renderPreviewJob(const PreviewRendering& rendering, const PreviewRequest& request,
                                          const KestCancelToken& token);
    QImage previewSource() const;
    void startPendingPreview();
    void landPreview(PreviewRequest& request, PreviewResult&& result);
    void stopPreviewForNewest();

    EditorViewModel& vm_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<PreviewRendering> rendering_;
    std::shared_ptr<FilePanels> filePanels_;
    EditorViewModel::CallCounts callCounts_;
    QList<EditSnapshot> undoStack_;
    QList<EditSnapshot> redoStack_;

    // The preview job in flight and the work waiting for it.
    bool previewRunning_ = false;
    std::optional<PreviewWork> previewPending_;
    KestCancelSource previews_;
    // When the drag pauses (no newer request for kPreviewQuietMs), the render in flight, now of an
    // older state, is stopped and the newest starts at once; the render so started is not stopped
    // again before it lands, so a slow drag still sees pictures.
    static constexpr int kPreviewQuietMs = 24;
    TaskHandle previewQuietTask_;
    bool previewStoppedForNewest_ = false;
    bool previewInFlightProtected_ = false;
    // A full-size mask scaled to the preview source's size (keyed by both images).
    QImage scaledFullMask_;
    qint64 scaledFullMaskKey_ = 0;
    qint64 scaledFullMaskSourceKey_ = 0;
};
