#pragma once
// The editor window's state and the driver of every image service: each view binds to its
// published properties (one Q_PROPERTY … NOTIFY per property, listed once in
// EditorPublishedProperties.h) and calls its operations. This file holds the state itself and loading
// the image in view; the library (folder, navigation, thumbnails, read-ahead, kept edits), the edit
// session (history, reset, crop, copied edits, lookup tables, the preview render chain), compare, markup,
// playback, culling, the edit presets and output are classes it owns (EditorLibrary, EditorSession,
// EditorCompare, EditorMarkup, EditorPlayback, EditorCulling, EditorPresets, EditorOutput), each with its
// own state, behind the same published list: its operations forward to them, and they read and write the
// published state through its accessors.
//
// Ownership: the view model owns its thirteen services, created in a fixed order, and the
// production adapters over them; `EditorSeams` may replace any adapter (tests pass fakes and a fake
// clock). Seams are shared, so a background task can keep the one it uses alive after the view model
// is gone.
// Threading: main thread only. Background work (the loads, the full-size decode, and the areas' own)
// runs on the scheduler's pools, holds the view model only through a guarded hop, and carries the
// image ticket (the file and load counter) or the run it was started for; a result that no longer
// matches is dropped.
// Failure: nothing throws; outcomes reach the user as toasts.
#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/Scheduling/Scheduler.h"
#include "KestKit/Utilities/KestCancelToken.h"
#include "LensmereApp/ViewModels/Editor/CompactThumbnail.h"
#include "LensmereApp/ViewModels/Editor/EditSnapshot.h"
#include "LensmereApp/ViewModels/Editor/EditorPublishedProperties.h"
#include "LensmereApp/ViewModels/Editor/LongJobConvention.h"
#include "LensmereApp/ViewModels/Seams/ImageLoading.h"
#include "LensmereApp/ViewModels/Seams/OutputSeams.h"
#include "LensmereApp/ViewModels/Seams/PreviewRendering.h"

#include "LensmereCore/Models/AnnotationItem.h"
#include "LensmereCore/Models/BatchRenameOutcome.h"
#include "LensmereCore/Models/BatchRenamePlanItem.h"
#include "LensmereCore/Models/BatchRenameRule.h"
#include "LensmereCore/Models/CropAspectRatio.h"
#include "LensmereCore/Models/CustomEditPreset.h"
#include "LensmereCore/Models/DetectedBarcode.h"
#include "LensmereCore/Models/EditAdjustments.h"
#include "LensmereCore/Models/EditableImageMetadata.h"
#include "LensmereCore/Models/ExifMetadataReport.h"
#include "LensmereCore/Models/FocusAnalysisResult.h"
#include "LensmereCore/Models/ImageDocumentInfo.h"
#include "LensmereCore/Models/ImageExportOptions.h"
#include "LensmereCore/Models/ImageHistogram.h"
#include "LensmereCore/Models/ImageStripOptions.h"
#include "LensmereCore/Models/NormalizedPoint.h"
#include "LensmereCore/Models/PhotoColorLabel.h"
#include "LensmereCore/Models/RGBAColor.h"
#include "LensmereCore/Models/SimilarImageGroup.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Metadata/ImageRawProperties.h"
#include "LensmereCore/Services/Render/AnimatedImageService.h"
#include "LensmereCore/Services/Render/ColorSamplerService.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class FolderBrowserService;
class ImageRenderEngine;
class AnnotationRenderer;
class VisionAIService;
class StudioEffectsService;
class ImageMetadataService;
class AnimatedImageService;
class RetouchAndBarcodeService;
class FocusAndSimilarityService;
struct FullResolutionInputs;
class FavoritesAndPresetsStore;
class ImageExportService;
class FaceRectangleDetector;
class EditorLibrary;
class EditorCompare;
class EditorMarkup;
class EditorPlayback;
class EditorCulling;
class EditorPresets;
class EditorSession;
class EditorOutput;

// The adapters the view model talks to. Any left empty is made over the view model's own services.
struct EditorSeams {
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<ImageLoading> imageLoading;
    std::shared_ptr<PreviewRendering> previewRendering;
    std::shared_ptr<TrashService> trash;
    std::shared_ptr<FileManagerReveal> fileManagerReveal;
    std::shared_ptr<ClipboardService> clipboard;
    std::shared_ptr<FilePanels> filePanels;
    std::shared_ptr<WorkspaceOpener> workspaceOpener;
    // Saving, exporting, printing, capturing and pasting.
    std::shared_ptr<SavePanels> savePanels = nullptr;
    std::shared_ptr<ImagePrinter> printer = nullptr;
    std::shared_ptr<ScreenCaptureTool> screenCapture = nullptr;
    std::shared_ptr<PasteboardFiles> pasteboardFiles = nullptr;
    // The faces of the focus check; empty: the program's cascade.
    std::shared_ptr<const FaceRectangleDetector> faceDetector = nullptr;
};

struct EditorOutputServices;

class EditorViewModel final : public QObject {
    Q_OBJECT

public:
    enum class InspectorTab { adjust, annotate, aiColor, studio, info };
    Q_ENUM(InspectorTab)
    enum class CanvasBackdrop { dark, checkerboard, light };
    Q_ENUM(CanvasBackdrop)
    enum class WorkspaceViewMode { single, grid, sideBySide };
    Q_ENUM(WorkspaceViewMode)
    enum class CompareLayoutMode { twoUp, fourUp, pixelDiff, blink };
    Q_ENUM(CompareLayoutMode)
    enum class CreativeOutputTab { contactSheet, stripStitch, multiPagePDF };
    Q_ENUM(CreativeOutputTab)
    // Compared and hashed by case only; it has no raw values.
    enum class EyedropperPurpose { sampleColor, pickBackgroundKeyColor };
    Q_ENUM(EyedropperPurpose)

    // Types whose names hold commas, for the property list.
    using PathSet = QSet<QString>;
    using PresetList = QList<CustomEditPreset>;
    using OptionalAdjustments = std::optional<EditAdjustments>;
    using ThumbnailMap = QHash<QString, CompactThumbnail>;
    using OptionalDocumentInfo = std::optional<ImageDocumentInfo>;
    using BarcodeList = QList<DetectedBarcode>;
    using AnnotationList = QList<AnnotationItem>;
    using OptionalAnnotation = std::optional<AnnotationItem>;
    using OptionalUuid = std::optional<QUuid>;
    using OptionalSampledColor = std::optional<SampledColor>;
    using OptionalText = std::optional<QString>;
    using RatingMap = QHash<QString, int>;
    using ColorLabelMap = QHash<QString, PhotoColorLabel>;
    using PaneImageMap = QHash<int, QImage>;
    using OptionalFocusResult = std::optional<FocusAnalysisResult>;
    using FocusScoreMap = QHash<QString, int>;
    using SimilarGroupList = QList<SimilarImageGroup>;
    using RenamePlan = QList<BatchRenamePlanItem>;
    using RenamePairs = QList<RenameUndoPair>;

#define LENSMERE_DECLARE_PROPERTY(Type, name, setter, initial) \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)
    LENSMERE_EDITOR_PUBLISHED_PROPERTIES(LENSMERE_DECLARE_PROPERTY)
#undef LENSMERE_DECLARE_PROPERTY
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY renderedDisplayImageChanged)

public:
    explicit EditorViewModel(EditorSeams seams = {}, QObject* parent = nullptr);
    ~EditorViewModel() override;

#define LENSMERE_DECLARE_ACCESSORS(Type, name, setter, initial) \
    const Type& name() const {                                  \
        return name##_;                                         \
    }                                                           \
    void setter(const Type& value) {                            \
        name##_ = value;                                        \
        Q_EMIT name##Changed();                                 \
    }
    LENSMERE_EDITOR_PUBLISHED_PROPERTIES(LENSMERE_DECLARE_ACCESSORS)
#undef LENSMERE_DECLARE_ACCESSORS

    // --- State (derived) ---
    std::optional<QString> currentURL() const;
    // The image whose state is loaded (standardized; empty with none), and the ticket every
    // background result of the image in view carries.
    const QString& loadedPath() const {
        return loadedPath_;
    }
    ImageTicket currentTicket() const {
        return ImageTicket{loadedPath_, loadCounter_};
    }
    bool hasImage() const;
    bool hasUnsavedEdits() const;
    Q_INVOKABLE void showToast(const QString& message, bool isError = false);

    // --- Opening, listing, navigation, thumbnails (EditorLibrary) ---
    Q_INVOKABLE void promptOpenFileOrFolder();
    Q_INVOKABLE void openURLs(const QStringList& urls);
    Q_INVOKABLE void selectImage(int index, bool switchToSingle);
    Q_INVOKABLE void navigatePrevious();
    Q_INVOKABLE void navigateNext();
    Q_INVOKABLE void moveCurrentToTrash();
    Q_INVOKABLE void preloadThumbnails();
    void applySortOrder(FolderSortOrder order);
    Q_INVOKABLE void toggleIncludeSubfolders();

    // --- Loading ---
    Q_INVOKABLE void loadCurrentImage();
    // Why the image in view gave no picture at all (none while it shows one, and with no image).
    KestDecodeFailure imageLoadFailure() const {
        return imageLoadFailure_;
    }

    // --- Preview chain ---
    Q_INVOKABLE void refreshPreview();
    Q_INVOKABLE void refreshAnnotationsOnly();
    // The whole chain at full size; none without an image, and none when the render itself failed
    // (the save and export roads must not write the unedited source as if it were the edit), which
    // `lastFullResolutionRenderFailed` then tells.
    std::optional<QImage> renderFullResolutionOutput();
    bool lastFullResolutionRenderFailed() const {
        return lastFullRenderFailed_;
    }
    bool isShowingTransparency() const;
    QSizeF activeSourceDimensions() const;
    // Source pixels per pixel of the preview that the stage shows (1 when the preview is the source
    // itself): actual size shows the file's pixels, not the preview's.
    double previewToSourceScale() const;

    // --- The sharp view (EditorViewModelDetail.cpp) ---
    // Where the stage would enlarge the preview beyond its own pixels, it shows the full-size render
    // of the part in view instead. The stage asks with the visible part of the picture (fractions of
    // it, 0…1) and the picture's displayed width in device pixels, whenever either may have changed;
    // the render starts once the requests have been still for `kDetailSettleMilliseconds`, runs in
    // the background (a newer request cancels it), and lands only on the picture it was made for.
    // Until then, and wherever the preview is enough, `detailImage` is null.
    Q_INVOKABLE void requestDetailView(const QRectF& visibleFraction, double displayedDevicePixelWidth);
    const QImage& detailImage() const {
        return detail_.image;
    }
    // Where `detailImage` lies on the displayed picture, as fractions of it.
    QRectF detailRect() const {
        return detail_.rect;
    }
    static constexpr int kDetailSettleMilliseconds = 120;

    // --- The fitted copy (EditorViewModelDetail.cpp) ---
    // The picture reduced on a worker to exactly the size the stage draws it at fit, in device pixels, so the
    // stage uploads it without mipmaps. The stage reports the room the picture is fitted into (points) and its
    // device pixel ratio whenever either may have changed, and whether it is at fit now. Read-aheads are reduced
    // for the room as they are decoded; a new room is reduced for once it has been still for
    // `kFittedSettleMilliseconds` (the newest wins), and a copy lands only on the picture it was made from.
    // Null wherever no copy is ready or the picture would not be reduced.
    void requestFittedDisplay(QSizeF room, double devicePixelRatio, bool atFit);
    QImage fittedDisplayImage() const;
    // The size the stage draws `picture` at fit in `room`, in device pixels; empty where it would not be reduced.
    static QSize fittedSize(QSize picture, QSizeF room, double devicePixelRatio);
    // The bound of a preview decode for the stage's room: the room's longer side at its device pixels (what the
    // picture fits into), never more than `kPreviewMaxPixelSize`, which is also the bound while no room is known.
    // A smaller room decodes less (the decoder shrinks on load), and whatever needs more than the fit gets the
    // file's own pixels.
    static int previewBound(QSizeF room, double devicePixelRatio);
    // `picture` smoothly reduced to `size`, its colour space kept; never on the GUI thread.
    static QImage reducedForStage(const QImage& picture, QSize size);
    static constexpr int kFittedSettleMilliseconds = 100;
    // The clipping warning paints channels at or below / at or above these.
    static constexpr quint8 kClippingShadowCutoff = 3;
    static constexpr quint8 kClippingHighlightCutoff = 252;

    // --- Plain state (no view observes it) ---
    const QImage& originalSourceCG() const {
        return originalSourceCG_;
    }
    const QImage& previewBaseCG() const {
        return previewBaseCG_;
    }
    const QImage& fullSubjectMaskCG() const {
        return fullSubjectMaskCG_;
    }
    const QImage& previewSubjectMaskCG() const {
        return previewSubjectMaskCG_;
    }
    const QImage& trimmedSourceCG() const {
        return trimmedSourceCG_;
    }
    const QImage& trimmedPreviewCG() const {
        return trimmedPreviewCG_;
    }
    const QImage& cachedAdjustedPreviewCG() const {
        return cachedAdjustedPreviewCG_;
    }
    const QList<EditSnapshot>& undoStack() const;
    const QList<EditSnapshot>& redoStack() const;
    // The image tools of the studio and trimming set these.
    void setSubjectMasks(const QImage& full, const QImage& preview);
    void setTrimmedSources(const QImage& source, const QImage& preview);
    // The preview over its background as the mask's worker made it, with what it was made from: a
    // refresh with the same source, mask and settings reuses it, so the landing only swaps the picture.
    struct PreparedComposite {
        QImage image;
        qint64 sourceKey = 0;
        qint64 maskKey = 0;
        BackgroundStudioSettings settings;
    };
    const PreparedComposite& preparedComposite() const {
        return preparedComposite_;
    }
    // The preview chain sets this when a render with the chain lands.
    void setCachedAdjustedPreview(const QImage& image) {
        cachedAdjustedPreviewCG_ = image;
    }
    void pushUndoSnapshot(const EditSnapshot& snapshot);

    // The edits kept for images left with unsaved edits, by standardized path (EditorLibrary).
    bool hasKeptUnsavedEdits() const;
    bool hasKeptEdits(const QString& path) const;

    // The state as one snapshot (what the undo stacks hold).
    EditSnapshot currentSnapshot() const {
        return EditSnapshot{adjustments_, annotations_, bgSettings_, trimmedSourceCG_, trimmedPreviewCG_};
    }

    // Files whose preview base is held ahead of navigation (standardized paths).
    QStringList readAheadPaths() const;
    // True until the full-size picture of the image in view is known (its decode waiting for the user to
    // stay on the image, or running), and while its preview is decoded.
    bool isFullImagePending() const {
        return fullImagePending_;
    }
    // The full-size decode starts once the image has been in view this long without another key: a held
    // arrow shows previews only, and each image it passes costs no full-size buffer.
    static constexpr int kFullDecodeStillMilliseconds = 250;
    // Something needs the file's own pixels now (actual size, a zoom past the preview, an edit): the
    // full-size decode of the image in view starts without waiting for the stillness.
    void needFullPixels();
    // Runs `then` once the full-size picture of the image in view has landed (at once when it has), starting
    // its decode now; dropped when another image comes into view first or the file gives no picture.
    void afterFullPixels(std::function<void()> then);
    bool isPreviewDecodePending() const {
        return previewDecodePending_;
    }
    // The room the stage fits the picture into (points) and its device pixel ratio, as last reported.
    // A held read-ahead whose copy was made for another room (or none) is reduced again for the stage's room.
    void refitReadAhead(const QString& path);
    QSizeF fittedRoom() const {
        return fittedRoom_;
    }
    double fittedDevicePixelRatio() const {
        return fittedRatio_;
    }

    // What the library asks of the rest of the view model (EditorLibrary.cpp, but `clearImageInView`):
    // the thumbnails changed in place (`change` says whether it changed anything; a copy of the map per
    // thumbnail would make a folder quadratic); compare's pictures follow their files to a new list; the
    // file in view left under its name (trashed, renamed), so nothing is kept for it when the next loads;
    // the folder emptied, so no image is in view.
    void updateThumbnails(const std::function<bool(ThumbnailMap&)>& change);
    void followFilesToNewList(const QStringList& from, const QStringList& to);
    void forgetLoadedPath() {
        loadedPath_.clear();
    }
    void clearImageInView();

    // --- Save and export, batch and creative outputs, rename (EditorOutput) ---
    Q_INVOKABLE void saveInPlace();
    Q_INVOKABLE void presentExportSheet();
    Q_INVOKABLE void recomputeExportEstimate();
    Q_INVOKABLE void updateExportWidth(int width);
    Q_INVOKABLE void updateExportHeight(int height);
    Q_INVOKABLE void performExportSavePanel();
    Q_INVOKABLE void runBatchFolderExport();
    Q_INVOKABLE void executeBatchExport(const QString& destinationFolder);
    Q_INVOKABLE void runCreativeOutputExport();
    Q_INVOKABLE void executeCreativeExport(CreativeOutputTab tab, const QStringList& urls, const QString& destination);
    Q_INVOKABLE void refreshBatchRenamePreview();
    Q_INVOKABLE void executeBatchRenameNow();
    Q_INVOKABLE void undoLastBatchRename();
    // The full-size rendering of the current edit state, rendered once per state (keyed by the edit
    // record, the sources and the masks); none as `renderFullResolutionOutput` gives none.
    std::optional<QImage> cachedFullResolutionOutput();
    // How many full-size renders the cache has let through (one per edit state).
    int fullResolutionRenderCount() const {
        return fullRenderCount_;
    }
    // What output asks of the rest of the view model (EditorViewModelOutput.cpp). The size of the full-size
    // rendering held for the edit state in view; empty when none is held.
    QSize cachedFullResolutionSize() const;
    // The full-size output of the edit state, as a job: the cached one at once, else rendered on a
    // worker (the pending full-size decode awaited there). `then` gets it on the main thread, none when
    // there is none (`lastFullResolutionRenderFailed` tells why), while the same image is in view;
    // `dropped` runs instead when another image came into view meanwhile.
    void withFullResolutionOutput(std::function<void(std::optional<QImage>)> then, std::function<void()> dropped = {});
    // Writes an encoded output on a worker and lands the outcome (error text or none) on the main
    // thread while the same image is in view; `dropped` otherwise.
    void runOutputWrite(std::function<void()> write, std::function<void(std::optional<QString>)> landed,
                        std::function<void()> dropped);
    // The services of the output jobs. Made on first use; background jobs hold it, so it outlives the
    // view model while they run.
    const std::shared_ptr<EditorOutputServices>& outputs();
    // Files renamed on disk, old path to new: their marks, their kept edits and the edits of the image in
    // view go to the new names.
    void followRenamedFiles(const QList<QPair<QString, QString>>& moves);
    // Text recognition and the barcode scan: `work` runs in the background on the rendered output
    // (else the source) and returns what to apply on the main thread, which runs only while the
    // same image is in view; the busy flag is cleared either way. False without an image.
    using RecognitionCompletion = std::function<void(EditorViewModel&)>;
    bool startRecognitionJob(const std::function<void()>& begin,
                             std::function<RecognitionCompletion(const QImage&, EditorOutputServices&)> work);
    // Puts a finished trim in force (one undo step), as a trim of the edit state in view.
    void applyTrim(const QImage& trimmed, const QImage& preview);
    // The preview over its background as a cut-out's worker made it, from the preview source and mask
    // with these keys: the next refresh with the same source, mask and settings takes it as it stands.
    void setPreparedComposite(const QImage& composite, qint64 sourceKey, qint64 maskKey,
                              const BackgroundStudioSettings& settings);
    // How often the controls called into the history and the preview chain, so tests can tell what a control
    // does and what it leaves alone. Undo pushes count every request, recorded or not.
    struct CallCounts {
        int undoPushes = 0;
        int previewRefreshes = 0;
        int annotationRefreshes = 0;
    };
    const CallCounts& callCounts() const;
    void resetCallCounts();
    // The library store, for the controls that talk to it directly (deleting a custom preset).
    FavoritesAndPresetsStore& libraryStore() const {
        return *libraryStore_;
    }

    // --- Image tools and metadata (EditorOutput) ---
    Q_INVOKABLE void applyOrRecomputeBackgroundStudio();
    Q_INVOKABLE void autoTrimTransparentBorders();
    Q_INVOKABLE void runOCRTextRecognition();
    Q_INVOKABLE void copyOCRText();
    Q_INVOKABLE void startEyedropper(EyedropperPurpose purpose);
    void sampleColorAt(const NormalizedPoint& point);
    Q_INVOKABLE void sampleColorAt(double x, double y) {
        sampleColorAt(NormalizedPoint{x, y});
    }
    Q_INVOKABLE void copyStringToClipboard(const QString& text);
    Q_INVOKABLE void stripExifMetadataNow();
    Q_INVOKABLE void scanBarcodesInImage();
    QList<ExifMetadataReport::Entry> filteredMetadataEntries() const;
    Q_INVOKABLE void saveEditedMetadataToFile();
    // Longest field text a metadata write accepts; longer texts are refused with a message.
    static constexpr int kMaxMetadataFieldLength = 32 * 1024;

    // --- Animation (EditorPlayback; extracting a frame: EditorOutput) ---
    Q_INVOKABLE void startAnimationPlayback();
    Q_INVOKABLE void stopAnimationPlayback();
    Q_INVOKABLE void displayAnimationFrame(int index);
    Q_INVOKABLE void stepAnimationFrame(int delta);
    Q_INVOKABLE void extractCurrentFrameAsPNG();
    const std::optional<AnimatedImageSequence>& animatedSequence() const;
    // The animation frame on the stage: the full-size frame becomes the source, its preview copy the
    // preview base, and the edits are rendered over it.
    void takeAnimationFrame(const QImage& full, const QImage& preview);

    // --- Print, capture, paste (EditorOutput) ---
    Q_INVOKABLE void printCurrentImage();
    Q_INVOKABLE void captureInteractiveScreenshot();
    Q_INVOKABLE void pasteImageFromClipboard();
    // "LensmereCaptures" in the user's runtime folder (else the temporary folder), mode 0700.
    static QString capturesFolderPath();
    // ===== Edit history and edit commands (EditorSession; zoom and copying the picture:
    // EditorViewModelEditing.cpp); presets (EditorPresets);
    // markup (EditorMarkup), culling marks, focus and duplicates (EditorCulling), view modes and
    // compare (EditorCompare) =====
    // The derived read-outs (crop size text, favourite state and count, the grid's filtered
    // indices) are invokable rather than properties: the published list stays the stored state.
    // --- Edit history and edit commands ---
    // Records the edit state before a change; an equal newest snapshot records nothing (and keeps
    // redo), and the oldest falls off past `kUndoLimit`.
    void pushUndoSnapshot();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void resetAllEdits();
    Q_INVOKABLE void toggleCropMode();
    void applyAspectRatio(CropAspectRatio aspectRatio);
    Q_INVOKABLE QString croppedPixelDimensionsText() const;
    Q_INVOKABLE void zoomFit();
    Q_INVOKABLE void toggleActualSize();
    Q_INVOKABLE void zoomIn(double factor);
    Q_INVOKABLE void zoomOut(double factor);
    Q_INVOKABLE void copyCurrentEdits();
    Q_INVOKABLE void pasteCopiedEdits();
    Q_INVOKABLE void saveCurrentAsCustomPreset();
    void applyCustomPreset(const CustomEditPreset& preset);
    Q_INVOKABLE void promptLoadCubeLUT();
    Q_INVOKABLE void copyCurrentImageToClipboard();
    static constexpr int kUndoLimit = 40;

    // --- Markup editing ---
    void handleMarkupDragChanged(NormalizedPoint point);
    Q_INVOKABLE void handleMarkupDragChanged(double x, double y) {
        handleMarkupDragChanged(NormalizedPoint{x, y});
    }
    Q_INVOKABLE void handleMarkupDragEnded();
    Q_INVOKABLE void removeLastAnnotation();
    Q_INVOKABLE void clearAllAnnotations();
    Q_INVOKABLE void deleteSelectedAnnotation();
    bool isMovingAnnotation() const;

    // --- Culling marks and favourites (by standardized path) ---
    int rating(const QString& url) const;
    // No URL: the image in view. Persisted at once; a failed write keeps the change in memory and
    // the toast tells the error.
    void setRating(int value, const std::optional<QString>& url = std::nullopt);
    PhotoColorLabel colorLabel(const QString& url) const;
    void setColorLabel(PhotoColorLabel label, const std::optional<QString>& url = std::nullopt);
    Q_INVOKABLE void toggleCurrentFavorite();
    Q_INVOKABLE bool isCurrentFavorite() const;
    Q_INVOKABLE int favoriteCountInFolder() const;

    // --- View modes, slideshow and compare ---
    Q_INVOKABLE void toggleGridView();
    Q_INVOKABLE void toggleSideBySideCompare();
    Q_INVOKABLE void toggleSlideshow();
    Q_INVOKABLE void stopSlideshow();
    Q_INVOKABLE void loadSecondaryCompareImage();
    Q_INVOKABLE void stepSecondaryCompare(int delta);
    Q_INVOKABLE void syncComparePanesFromCurrent();
    Q_INVOKABLE void preloadComparePaneImages();
    Q_INVOKABLE void refreshDiffCompareIfNeeded();
    // Switches the layout and prepares it (the property's own setter only stores it).
    void chooseCompareLayout(CompareLayoutMode layout);
    Q_INVOKABLE void stepComparePane(int slot, int delta);
    Q_INVOKABLE void toggleBlinkAuto();
    Q_INVOKABLE void stopBlinkCompare();
    // Every window of the program above the others, or not (the window manager decides the effect).
    Q_INVOKABLE void toggleWindowPinnedOnTop();
    Q_INVOKABLE QList<int> filteredGridIndices() const;
    static constexpr int kSecondaryComparePixelSize = 1800;
    static constexpr int kComparePanePixelSize = 1600;
    static constexpr int kBlinkMilliseconds = 700;
    static constexpr double kMinimumSlideshowSeconds = 0.5;

    // --- Focus and duplicates ---
    Q_INVOKABLE void analyzeCurrentImageFocus();
    Q_INVOKABLE void scanFolderFocusScores();
    Q_INVOKABLE void runDuplicateScan();
    void trashURLFromDuplicateGroup(const QString& url);
    // What culling asks of the rest of the view model (EditorCulling.cpp): the store's failed write as
    // an error toast, else `message`; one folder score added in place; a file trashed from a duplicate
    // group leaving the folder, its thumbnail and its kept edits (the library's; `beforeLoad` runs before
    // the next image in view, if any, is loaded).
    void toastAfterLibraryChange(const QString& message);
    void addFolderFocusScore(const QString& url, int score);
    void removeTrashedFile(const QString& key, const std::function<void()>& beforeLoad);
    static constexpr int kFocusScanPixelSize = 720;
    static constexpr int kSharpScoreMinimum = 52;
    // ===== end of the editing, markup, culling and compare block =====

    static ImageExportOptions initialExportOptions();
    static BatchRenameRule initialRenameRule();
    static constexpr int kPreviewMaxPixelSize = 1800;
    static constexpr int kThumbnailPixelSize = 220;
    static constexpr int kHistogramBins = 48;
    static constexpr int kToastMilliseconds = 3000;
    static constexpr int kReadAheadEachWay = 2;

Q_SIGNALS:
#define LENSMERE_DECLARE_SIGNAL(Type, name, setter, initial) void name##Changed();
    LENSMERE_EDITOR_PUBLISHED_PROPERTIES(LENSMERE_DECLARE_SIGNAL)
#undef LENSMERE_DECLARE_SIGNAL
    void imageLoadFailureChanged();
    void detailViewChanged();
    void fittedDisplayImageChanged();

private:
    void completeFullImage(const QImage& full);
    // Finishes a full-size decode still running, here and now (output needs the full pixels).
    void completePendingFullImage();
    // What the full-size chain renders from, copied out of the current state.
    FullResolutionInputs fullResolutionInputs() const;
    void startFullDecode(const QString& url);
    // Starts the full-size decode once the image in view has stayed for `kFullDecodeStillMilliseconds`.
    void startFullDecodeWhenStill();
    void stopFullDecodeForImageLeaving();
    void takeLoadedPicture(const QImage& preview, const QImage& full);
    // The full-size decode of the image in view, made once by whichever thread asks first (its own
    // task, or a save, copy or recognition job that needs the pixels now); the others wait for it.
    struct PendingFullDecode {
        QString url;
        std::shared_ptr<ImageLoading> loading;
        std::once_flag once;
        QImage image;
        const QImage& get() {
            std::call_once(once, [this] { image = loading->loadOrientedImage(url, std::nullopt); });
            return image;
        }
    };
    // The inputs of the full-size chain with their source decoded: on a worker only.
    static FullResolutionInputs withDecodedSource(FullResolutionInputs inputs,
                                                  const std::shared_ptr<PendingFullDecode>& decode);
    std::shared_ptr<PendingFullDecode> pendingFullDecode() const;
    // Marks the full-size picture of `url` pending, with its decode not yet started.
    std::shared_ptr<PendingFullDecode> prepareFullDecode(const QString& url);
    void takeAwaitedFullDecode(const std::shared_ptr<PendingFullDecode>& decode);

    // Services, in their fixed order; never replaced.
    std::unique_ptr<FolderBrowserService> browser_;
    std::unique_ptr<ImageRenderEngine> renderEngine_;
    std::unique_ptr<AnnotationRenderer> annotationRenderer_;
    std::unique_ptr<VisionAIService> visionAI_;
    std::unique_ptr<StudioEffectsService> studioEffects_;
    std::unique_ptr<ImageMetadataService> metadataService_;
    std::unique_ptr<AnimatedImageService> animatedService_;
    std::unique_ptr<RetouchAndBarcodeService> retouchBarcodeService_;
    std::unique_ptr<FocusAndSimilarityService> focusSimilarityService_;
    std::unique_ptr<FavoritesAndPresetsStore> libraryStore_;
    std::unique_ptr<ImageExportService> exportService_;
    EditorSeams seams_;

#define LENSMERE_DECLARE_MEMBER(Type, name, setter, initial) Type name##_ = initial;
    LENSMERE_EDITOR_PUBLISHED_PROPERTIES(LENSMERE_DECLARE_MEMBER)
#undef LENSMERE_DECLARE_MEMBER

    // Plain state.
    QImage originalSourceCG_;
    QImage previewBaseCG_;
    QImage fullSubjectMaskCG_;
    QImage previewSubjectMaskCG_;
    QImage trimmedSourceCG_;
    QImage trimmedPreviewCG_;
    QImage cachedAdjustedPreviewCG_;
    std::optional<QSizeF> panStartOffset_;
    TaskHandle toastTask_;

    // The image whose state is loaded, and how many loads there have been: the ticket of every
    // background result.
    QString loadedPath_;
    quint64 loadCounter_ = 0;
    // The newest load as workers see it: the decode of an image already left behind is not started.
    std::shared_ptr<std::atomic<quint64>> newestLoad_ = std::make_shared<std::atomic<quint64>>(0);
    KestDecodeFailure imageLoadFailure_ = KestDecodeFailure::none;
    void setImageLoadFailure(KestDecodeFailure failure);
    bool fullImagePending_ = false;
    bool previewDecodePending_ = false;
    TaskHandle fullDecodeTask_;
    std::shared_ptr<PendingFullDecode> fullDecode_;
    // Set by a full-size decode while it runs; a load meanwhile only marks itself deferred.
    std::shared_ptr<std::atomic<bool>> fullDecodeRunning_ = std::make_shared<std::atomic<bool>>(false);
    bool fullDecodeDeferred_ = false;
    // The image in view wants its full-size decode now (stillness, or something needing its pixels), and
    // whether its task was started; both start over with each load.
    TaskHandle fullDecodeStill_;
    bool fullDecodeWanted_ = false;
    bool fullDecodeStarted_ = false;
    std::vector<std::function<void()>> afterFullPixels_;
    PreparedComposite preparedComposite_;
    bool lastFullRenderFailed_ = false;

    // The sharp view: what is shown, what was asked last, and the render on its way.
    struct DetailKey {
        QRect region;  // in pixels of the result at `scale`
        double scale = 0;
        QSizeF scaledSize;      // the whole result at `scale`
        qint64 pictureKey = 0;  // the displayed picture it belongs to
        quint64 loadCounter = 0;
        friend bool operator==(const DetailKey&, const DetailKey&) = default;
    };
    struct DetailView {
        QImage image;
        QRectF rect;
        qint64 pictureKey = 0;
        std::optional<DetailKey> key;
    };
    // The render that the current state would need, or none where the preview is enough or the
    // displayed picture is more than the render of the source (composite, frame, watermark, markup).
    std::optional<DetailKey> wantedDetail(const QRectF& visibleFraction, double displayedDevicePixelWidth);
    void startDetailRender(const DetailKey& key);
    void clearDetailView();
    std::shared_ptr<const ImageRenderEngine> detailEngine();
    DetailView detail_;
    std::optional<DetailKey> detailPending_;  // waiting to settle or rendering
    std::optional<std::pair<QRectF, double>> detailAsked_;
    TaskHandle detailSettle_;
    TaskHandle detailTask_;
    KestCancelSource detailRequests_;  // the stage's sharp view: a newer view overtakes the render on its way
    std::shared_ptr<const ImageRenderEngine> detailEngine_;
    void startFittedReduction(QSize size);
    void setFittedCopy(const QImage& image, qint64 pictureKey);
    QImage fittedCopy_;
    qint64 fittedPictureKey_ = 0;
    QSizeF fittedRoom_;
    double fittedRatio_ = 1;
    // The stage's room as it last reported it, for a decode on its way: at launch the stage reports its room while
    // the first photo decodes, and the copy made with the decode spares the first frame a mipmapped upload.
    struct SharedRoom {
        std::mutex lock;
        QSizeF room;
        double ratio = 1;
    };
    std::shared_ptr<SharedRoom> sharedRoom_ = std::make_shared<SharedRoom>();
    QSize fittedPending_;
    qint64 fittedPendingPicture_ = 0;
    bool fittedAheadStale_ = false;
    TaskHandle fittedSettle_;
    KestCancelSource fittedRequests_;

    // --- What output asks of the view model (EditorViewModelOutput.cpp): the full-size render of the edit
    //     state, kept per state, and the services of the output jobs ---
    struct FullRenderKey {
        EditSnapshot snapshot;
        qint64 sourceKey = 0;
        qint64 maskKey = 0;
        friend bool operator==(const FullRenderKey&, const FullRenderKey&) = default;
    };
    FullRenderKey fullRenderKey() const;
    std::shared_ptr<EditorOutputServices> outputServices_;
    std::optional<FullRenderKey> fullRenderCacheKey_;
    QImage fullRenderCache_;
    int fullRenderCount_ = 0;

    // The areas the view model owns, each with its own state (made after the seams, gone before them).
    std::unique_ptr<EditorLibrary> library_;
    std::unique_ptr<EditorCompare> compare_;
    std::unique_ptr<EditorMarkup> markup_;
    std::unique_ptr<EditorPlayback> playback_;
    std::unique_ptr<EditorCulling> culling_;
    std::unique_ptr<EditorPresets> presets_;
    std::unique_ptr<EditorSession> session_;
    std::unique_ptr<EditorOutput> output_;
};
