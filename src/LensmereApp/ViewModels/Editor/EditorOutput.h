#pragma once
// Output, owned by the editor view model: saving the edit in place (or beside the original when its
// format cannot be written back), the export sheet (its sizes under the aspect lock, its size estimate,
// the export through the save panel; EditorOutput.cpp), the roads that write many files (batch export of
// the folder, the creative outputs, batch renaming and its undo; EditorOutputBatch.cpp). Its published
// state, the sheets' form state included, is the view model's (exportOptions, exportTargetMaxKB…,
// estimatedExportSizeText, showExportSheet, isSavingImage, isExportingImage, batch…, contact…, strip…,
// creative…, rename…). The
// full-size render of the edit state and the write on a worker are the view model's, shared with the
// image tools, capture and the frame extraction (withFullResolutionOutput, runOutputWrite).
//
// Staleness: each estimate carries a `JobTicket` from the estimates' cancel source: a newer request
// overtakes it (its encode stops between two passes of the quality search), and it lands only while
// its image is in view. A save or an export writes the file it was asked for whatever image is in view
// by then; its outcome is told only while its image is still in view, and the busy flag clears either way.
// The many-file roads belong to no image: each runs to its end and tells its summary whatever is in view.
// Threading: main thread only; the estimate's encode and the writes run on the scheduler's pools and
// reach this object only through a hop guarded by the view model, which owns it.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/JobTicket.h"
#include "KestKit/Scheduling/Scheduler.h"
#include "LensmereCore/Models/ImageExportOptions.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class SavePanels;

class EditorOutput {
public:
    struct Seams {
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<SavePanels> savePanels;
    };
    EditorOutput(EditorViewModel& vm, Seams seams);
    ~EditorOutput();
    EditorOutput(const EditorOutput&) = delete;
    EditorOutput& operator=(const EditorOutput&) = delete;

    void saveInPlace();
    void presentExportSheet();
    void recomputeExportEstimate();
    void updateExportWidth(int width);
    void updateExportHeight(int height);
    void performExportSavePanel();

    using CreativeOutputTab = EditorViewModel::CreativeOutputTab;
    void runBatchFolderExport();
    void executeBatchExport(const QString& destinationFolder);
    void runCreativeOutputExport();
    void executeCreativeExport(CreativeOutputTab tab, const QStringList& urls, const QString& destination);
    void refreshBatchRenamePreview();
    void executeBatchRenameNow();
    void undoLastBatchRename();
    // The pause after the newest change before the estimate encodes.
    static constexpr int kEstimatePauseMilliseconds = 120;

private:
    // The sheet's options as the encoder takes them: quality, sizes and budget in their ranges.
    ImageExportOptions exportRequest() const;
    // The rendering's size for the aspect lock; empty without one.
    QSize renderedExportSize() const;
    void showFullRenderFailure();

    EditorViewModel& vm_;
    Seams seams_;
    TaskHandle estimatePause_;
    KestCancelSource estimates_;
};
