#pragma once
// The editor window's state and the driver of every image service: each view binds to its
// published properties (one Q_PROPERTY … NOTIFY per property, listed once in
// EditorPublishedProperties.h) and calls its operations. This file holds the state itself, opening
// and browsing a folder, loading the image in view and the preview render chain; compare, markup,
// playback, culling and the edit presets are classes it owns (EditorCompare, EditorMarkup,
// EditorPlayback, EditorCulling, EditorPresets), each with its own state, behind the same published
// list: its operations forward to them, and they read and write the published state through its
// accessors.
//
// Ownership: the view model owns its thirteen services, created in a fixed order, and the
// production adapters over them; `EditorSeams` may replace any adapter (tests pass fakes and a fake
// clock). Seams are shared, so a background task can keep the one it uses alive after the view model
// is gone.
// Threading: main thread only. Background work (thumbnails, the full-size decode, reading the
// neighbours ahead) runs on the scheduler's pools, holds the view model only through a guarded hop,
// and carries the file and load counter or run it was started for; a result that no longer matches
// is dropped.
// Failure: nothing throws; outcomes reach the user as toasts.
#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/Scheduling/Scheduler.h"
#include "KestKit/Utilities/KestCancelToken.h"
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

class FolderBrowserService;
class ImageRenderEngine;
class AnnotationRenderer;
class VisionAIService;
class StudioEffectsService;
class ImageMetadataService;
class AnimatedImageService;
class RetouchAndBarcodeService;
class FocusAndSimilarityService;
class CreativeOutputsService;
struct FullResolutionInputs;
class FavoritesAndPresetsStore;
class ImageExportService;
class ColorSamplerService;
class FaceRectangleDetector;
class EditorCompare;
class EditorMarkup;
class EditorPlayback;
class EditorCulling;
class EditorPresets;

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
    using ThumbnailMap = QHash<QString, QImage>;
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

    // --- Opening, listing, navigation, thumbnails ---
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
    const QList<EditSnapshot>& undoStack() const {
        return undoStack_;
    }
    const QList<EditSnapshot>& redoStack() const {
        return redoStack_;
    }
    // The image tools of the studio and trimming set these.
    void setSubjectMasks(const QImage& full, const QImage& preview);
    void setTrimmedSources(const QImage& source, const QImage& preview);
    void pushUndoSnapshot(const EditSnapshot& snapshot);

    // The edits kept for images left with unsaved edits, by standardized path.
    bool hasKeptUnsavedEdits() const {
        return !keptEdits_.isEmpty();
    }
    bool hasKeptEdits(const QString& path) const;

    // The state as one snapshot (what the undo stacks hold).
    EditSnapshot currentSnapshot() const {
        return EditSnapshot{adjustments_, annotations_, bgSettings_, trimmedSourceCG_, trimmedPreviewCG_};
    }

    // Files whose preview base is held ahead of navigation (standardized paths).
    QStringList readAheadPaths() const {
        return readAhead_.keys();
    }
    // True while the full-size decode of the image in view is still running.
    bool isFullImagePending() const {
        return fullImagePending_;
    }

    // --- Save and export, batch and creative outputs, rename (EditorViewModelExport.cpp,
    //     EditorViewModelBatch.cpp) ---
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
    // How often the controls called into the history and the preview chain, so tests can tell what a control
    // does and what it leaves alone. Undo pushes count every request, recorded or not.
    struct CallCounts {
        int undoPushes = 0;
        int previewRefreshes = 0;
        int annotationRefreshes = 0;
    };
    const CallCounts& callCounts() const {
        return callCounts_;
    }
    void resetCallCounts() {
        callCounts_ = {};
    }
    // The library store, for the controls that talk to it directly (deleting a custom preset).
    FavoritesAndPresetsStore& libraryStore() const {
        return *libraryStore_;
    }

    // --- Image tools and metadata (EditorViewModelTools.cpp) ---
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

    // --- Animation (EditorPlayback; extracting a frame: EditorViewModelAnimation.cpp) ---
    Q_INVOKABLE void startAnimationPlayback();
    Q_INVOKABLE void stopAnimationPlayback();
    Q_INVOKABLE void displayAnimationFrame(int index);
    Q_INVOKABLE void stepAnimationFrame(int delta);
    Q_INVOKABLE void extractCurrentFrameAsPNG();
    const std::optional<AnimatedImageSequence>& animatedSequence() const;
    // The animation frame on the stage: the full-size frame becomes the source, its preview copy the
    // preview base, and the edits are rendered over it.
    void takeAnimationFrame(const QImage& full, const QImage& preview);

    // --- Print, capture, paste (EditorViewModelCapture.cpp) ---
    Q_INVOKABLE void printCurrentImage();
    Q_INVOKABLE void captureInteractiveScreenshot();
    Q_INVOKABLE void pasteImageFromClipboard();
    // "LensmereCaptures" in the user's runtime folder (else the temporary folder), mode 0700.
    static QString capturesFolderPath();
    // ===== Edit history and edit commands (EditorViewModelEditing.cpp); presets (EditorPresets);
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
    // group leaving the folder, its thumbnail and its kept edits (`beforeLoad` runs before the next
    // image in view, if any, is loaded).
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
    struct ThumbnailRun;
    struct FileStamp {
        QDateTime modified;
        qint64 size = -1;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    struct KeptEdits {
        EditSnapshot snapshot;
        FileStamp stamp;
    };
    static FileStamp stampOf(const QString& path);

    void setFolder(const QStringList& images);
    // Brings back, off the GUI thread, the files a killed rename batch left hidden in `folder`;
    // then says so in a toast and lists the folder again.
    void recoverInterruptedRenames(const QString& folder);
    void finishRenameRecovery(const QString& folder, int recovered, const QString& error);
    void keepEditsOfLeavingImage(const QString& nextPath);
    // Keeps the edits of the image in view for the session under `path` (drops what was kept there when
    // it has none).
    void keepCurrentEdits(const QString& path);
    // Files renamed on disk, old path to new: their marks, their kept edits and the edits of the image in
    // view go to the new names.
    void followRenamedFiles(const QList<QPair<QString, QString>>& moves);
    void restoreKeptEdits(const QString& path);
    void completeFullImage(const QImage& full);
    // Finishes a full-size decode still running, here and now (output needs the full pixels).
    void completePendingFullImage();
    // What the full-size chain renders from, copied out of the current state.
    FullResolutionInputs fullResolutionInputs() const;
    void startFullDecode(const QString& url);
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
    // The full-size output of the edit state, as a job: the cached one at once, else rendered on a
    // worker (the pending full-size decode awaited there). `then` gets it on the main thread, none when
    // there is none (`lastFullResolutionRenderFailed` tells why), while the same image is in view;
    // `dropped` runs instead when another image came into view meanwhile.
    void withFullResolutionOutput(std::function<void(std::optional<QImage>)> then, std::function<void()> dropped = {});
    // Writes an encoded output on a worker and lands the outcome (error text or none) on the main
    // thread while the same image is in view; `dropped` otherwise.
    void runOutputWrite(std::function<void()> write, std::function<void(std::optional<QString>)> landed,
                        std::function<void()> dropped);
    // Puts a finished trim in force (one undo step), as a trim of the edit state in view.
    void applyTrim(const QImage& trimmed, const QImage& preview);
    void readNeighboursAhead();
    QStringList neighboursOfCurrent() const;
    void publishThumbnails(const std::shared_ptr<ThumbnailRun>& run);
    void scheduleThumbnailWorker(const std::shared_ptr<ThumbnailRun>& run);
    // The preview job (EditorViewModel.cpp). What a request asks for: the chain (background,
    // adjustments, watermark, frame), the histogram, the markup; the clipping overlay always.
    struct PreviewWork {
        bool chain = false;
        bool histogram = false;
        bool markup = false;
        PreviewWork merged(PreviewWork other) const {
            return {chain || other.chain, histogram || other.histogram, markup || other.markup};
        }
    };
    struct PreviewRequest;
    struct PreviewResult;
    static PreviewResult renderPreviewJob(const PreviewRendering& rendering, const PreviewRequest& request,
                                          const KestCancelToken& token);
    QImage previewSource() const;
    void requestPreview(PreviewWork work);
    void startPendingPreview();
    void landPreview(PreviewRequest& request, PreviewResult&& result);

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
    std::unique_ptr<CreativeOutputsService> creativeService_;
    std::unique_ptr<FavoritesAndPresetsStore> libraryStore_;
    std::unique_ptr<ImageExportService> exportService_;
    std::unique_ptr<ColorSamplerService> colorSampler_;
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
    QList<EditSnapshot> undoStack_;
    QList<EditSnapshot> redoStack_;
    TaskHandle toastTask_;
    TaskHandle thumbnailTask_;
    TaskHandle estimateTask_;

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
    // A full-size mask scaled to the preview source's size (keyed by both images).
    QImage scaledFullMask_;
    // The preview over its background as the mask's worker made it, with what it was made from: a
    // refresh with the same source, mask and settings reuses it, so the landing only swaps the picture.
    struct PreparedComposite {
        QImage image;
        qint64 sourceKey = 0;
        qint64 maskKey = 0;
        BackgroundStudioSettings settings;
    };
    PreparedComposite preparedComposite_;
    qint64 scaledFullMaskKey_ = 0;
    qint64 scaledFullMaskSourceKey_ = 0;
    bool lastFullRenderFailed_ = false;
    // The preview job in flight and the work waiting for it; cancelled when another image loads.
    bool previewRunning_ = false;
    std::optional<PreviewWork> previewPending_;
    KestCancelToken previewToken_;
    // When the drag pauses (no newer request for kPreviewQuietMs), the render in flight, now of an
    // older state, is stopped and the newest starts at once; the render so started is not stopped
    // again before it lands, so a slow drag still sees pictures.
    static constexpr int kPreviewQuietMs = 24;
    TaskHandle previewQuietTask_;
    bool previewStoppedForNewest_ = false;
    bool previewInFlightProtected_ = false;
    void stopPreviewForNewest();

    QHash<QString, KeptEdits> keptEdits_;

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
    KestCancelToken detailCancel_;
    quint64 detailRequest_ = 0;
    std::shared_ptr<const ImageRenderEngine> detailEngine_;
    void startFittedReduction(QSize size);
    void setFittedCopy(const QImage& image, qint64 pictureKey);
    QImage fittedCopy_;
    qint64 fittedPictureKey_ = 0;
    QSizeF fittedRoom_;
    double fittedRatio_ = 1;
    QSize fittedPending_;
    qint64 fittedPendingPicture_ = 0;
    bool fittedAheadStale_ = false;
    TaskHandle fittedSettle_;
    quint64 fittedRequest_ = 0;

    // --- Output roads (save, export, batch, tools, metadata, rename, animation, capture) ---
    struct FullRenderKey {
        EditSnapshot snapshot;
        qint64 sourceKey = 0;
        qint64 maskKey = 0;
        friend bool operator==(const FullRenderKey&, const FullRenderKey&) = default;
    };
    FullRenderKey fullRenderKey() const;
    ImageExportOptions exportRequest() const;
    std::optional<ImageRawProperties> exportSourceMetadata(bool strip) const;
    void applyMetadataReport(const ExifMetadataReport& report);
    void openCapturedFile(const QString& path);
    // Text recognition and the barcode scan: `work` runs in the background on the rendered output
    // (else the source) and returns what to apply on the main thread, which runs only while the
    // same image is in view; the busy flag is cleared either way. False without an image.
    using RecognitionCompletion = std::function<void(EditorViewModel&)>;
    bool startRecognitionJob(const std::function<void()>& begin,
                             std::function<RecognitionCompletion(const QImage&, EditorOutputServices&)> work);
    QSize renderedExportSize();
    // Made on first use; background jobs hold it, so it outlives the view model while they run.
    const std::shared_ptr<EditorOutputServices>& outputs();
    std::shared_ptr<EditorOutputServices> outputServices_;
    std::optional<FullRenderKey> fullRenderCacheKey_;
    QImage fullRenderCache_;
    int fullRenderCount_ = 0;
    CallCounts callCounts_;
    std::shared_ptr<std::atomic<quint64>> estimateGeneration_;

    // Preview bases of the neighbours, decoded ahead; emptied whenever the folder list changes.
    struct ReadAhead {
        QImage preview;
        FileStamp stamp;
        QImage fitted;  // reduced for the stage's room at the time, when smaller
    };
    QHash<QString, ReadAhead> readAhead_;
    QSet<QString> readAheadInFlight_;
    // The neighbours wanted now, as the read-ahead workers see them: a decode whose image a held arrow has
    // already passed is skipped before it starts, rather than taking a core and a preview's memory.
    struct ReadAheadWanted {
        std::mutex lock;
        QSet<QString> paths;
        bool contains(const QString& path) {
            std::lock_guard hold(lock);
            return paths.contains(path);
        }
    };
    std::shared_ptr<ReadAheadWanted> readAheadWanted_ = std::make_shared<ReadAheadWanted>();
    quint64 folderGeneration_ = 0;
    QSet<QString> folderSet_;
    QHash<QString, FileStamp> thumbnailStamps_;
    std::shared_ptr<ThumbnailRun> thumbnailRun_;

    // ===== Private state of the editing block =====
    void restoreSnapshot(const EditSnapshot& snapshot);
    void applyCubeLUTFile(const QString& path);

    // The areas the view model owns, each with its own state (made after the seams, gone before them).
    std::unique_ptr<EditorCompare> compare_;
    std::unique_ptr<EditorMarkup> markup_;
    std::unique_ptr<EditorPlayback> playback_;
    std::unique_ptr<EditorCulling> culling_;
    std::unique_ptr<EditorPresets> presets_;
};
