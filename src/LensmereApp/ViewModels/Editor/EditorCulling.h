#pragma once
// Culling, owned by the editor view model: the per-file marks (rating, colour label, favourite)
// through the library store, the focus check of the image in view and of the whole folder, and the
// duplicate finder with its trash button. Its published state is the view model's (photoRatings,
// photoColorLabels, favoritePaths, currentFocusResult, folderFocusScores, isScanningFocus,
// focusStatusText, duplicate…); the focus service shared with the scans is held here.
//
// Staleness: each focus check carries a `JobTicket` from the checks' cancel source: it lands only
// while its image is in view and no newer check has overtaken it, and clears the busy flag either
// way. The folder scans and the duplicate scan belong to no image: their results are keyed by file.
// Threading: main thread only; checks and scans run on the scheduler's pools and reach this object
// only through a hop guarded by the view model, which owns it.
#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/Scheduling/Scheduler.h"
#include "LensmereApp/ViewModels/Editor/JobTicket.h"
#include "LensmereApp/ViewModels/Seams/ImageLoading.h"
#include "LensmereCore/Models/PhotoColorLabel.h"

#include <QString>
#include <memory>
#include <optional>

class EditorViewModel;
class FaceRectangleDetector;
class FavoritesAndPresetsStore;
class FocusAndSimilarityService;

class EditorCulling {
public:
    struct Seams {
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<ImageLoading> imageLoading;
        std::shared_ptr<TrashService> trash;
        // The faces of the focus check; empty: the program's cascade.
        std::shared_ptr<const FaceRectangleDetector> faceDetector;
    };
    // The marks are the library store's, which the view model shares with its presets.
    EditorCulling(EditorViewModel& vm, Seams seams, FavoritesAndPresetsStore& store);
    ~EditorCulling();
    EditorCulling(const EditorCulling&) = delete;
    EditorCulling& operator=(const EditorCulling&) = delete;

    // Marks, by standardized path; no URL: the image in view.
    int rating(const QString& url) const;
    void setRating(int value, const std::optional<QString>& url);
    PhotoColorLabel colorLabel(const QString& url) const;
    void setColorLabel(PhotoColorLabel label, const std::optional<QString>& url);
    void toggleCurrentFavorite();
    bool isCurrentFavorite() const;
    int favoriteCountInFolder() const;

    // Focus and duplicates.
    void analyzeCurrentImageFocus();
    void scanFolderFocusScores();
    void runDuplicateScan();
    void trashURLFromDuplicateGroup(const QString& url);

private:
    struct FocusScanRun;
    void scheduleFocusScanWorker(const std::shared_ptr<FocusScanRun>& run);
    std::shared_ptr<const FocusAndSimilarityService> service();

    EditorViewModel& vm_;
    Seams seams_;
    FavoritesAndPresetsStore& store_;
    // Shared, so that a scan still running when the view model goes keeps its service alive.
    std::shared_ptr<const FocusAndSimilarityService> service_;
    KestCancelSource focusChecks_;
};
