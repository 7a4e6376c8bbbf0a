#pragma once
// Output, owned by the editor view model, in four files: saving the edit in place (or beside the
// original when its format cannot be written back) and the export sheet (its sizes under the aspect
// lock, its size estimate, the export through the save panel) in EditorOutput.cpp; the roads that write
// many files (batch export of the folder, the creative outputs, batch renaming and its undo) in
// EditorOutputBatch.cpp; printing, the animation frame as a PNG, the screen capture and pasting from
// the clipboard in EditorOutputCapture.cpp; the one-shot image tools (background cut-out, trim, text
// recognition, barcodes, eyedropper, copying) and the metadata editor in EditorOutputTools.cpp.
// Its published state, the sheets' form state included, is the view model's (exportOptions,
// estimatedExportSizeText, showExportSheet, isSavingImage, isExportingImage, batch…, contact…,
// strip…, creative…, rename…, isPrintingImage, the tools' summaries and busy flags, metadata…).
// What reaches into the loading of the image in view stays the view model's: the full-size render of
// the edit state, the picture a recognition job works on, and the write on a worker
// (withFullResolutionOutput, startRecognitionJob, runOutputWrite).
//
// Staleness: each estimate carries a `JobTicket` from the estimates' cancel source: a newer request
// overtakes it (its encode stops between two passes of the quality search), and it lands only while
// its image is in view. A save or an export writes the file it was asked for whatever image is in view
// by then; its outcome is told only while its image is still in view, and the busy flag clears either way.
// The many-file roads belong to no image: each runs to its end and tells its summary whatever is in view.
// A tool's result (cut-out, trim, recognition, metadata read back) lands only on the image it was made
// for; its busy flag clears either way.
// Threading: main thread only; the estimate's encode and the writes run on the scheduler's pools and
// reach this object only through a hop guarded by the view model, which owns it.
#include "KestKit/Scheduling/Scheduler.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/JobTicket.h"
#include "LensmereCore/Models/ExifMetadataReport.h"
#include "LensmereCore/Models/ImageExportOptions.h"
#include "LensmereCore/Models/NormalizedPoint.h"
#include "LensmereCore/Services/Render/ColorSamplerService.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class EditorOutput {
public:
    struct Seams {
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<ImageLoading> imageLoading;
        std::shared_ptr<PreviewRendering> previewRendering;
        std::shared_ptr<SavePanels> savePanels;
        std::shared_ptr<ImagePrinter> printer;
        std::shared_ptr<ScreenCaptureTool> screenCapture;
        std::shared_ptr<PasteboardFiles> pasteboardFiles;
        std::shared_ptr<ClipboardService> clipboard;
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

    void printCurrentImage();
    void extractCurrentFrameAsPNG();
    void captureInteractiveScreenshot();
    void pasteImageFromClipboard();
    // "LensmereCaptures" in the user's runtime folder (else the temporary folder), mode 0700.
    static QString capturesFolderPath();

    using EyedropperPurpose = EditorViewModel::EyedropperPurpose;
    void applyOrRecomputeBackgroundStudio();
    void autoTrimTransparentBorders();
    void runOCRTextRecognition();
    void copyOCRText();
    void scanBarcodesInImage();
    void startEyedropper(EyedropperPurpose purpose);
    void sampleColorAt(const NormalizedPoint& point);
    void copyStringToClipboard(const QString& text);
    void stripExifMetadataNow();
    QList<ExifMetadataReport::Entry> filteredMetadataEntries() const;
    void saveEditedMetadataToFile();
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
    ColorSamplerService colorSampler_;
};
