#pragma once
// The library, owned by the editor view model: the folder list (opening files and folders, sorting,
// subfolders, bringing back what a killed rename left hidden, the Trash), navigation, the thumbnails, the
// neighbours read ahead and the edits kept per file for images left with unsaved edits. Its published
// state is the view model's (folderImages, currentIndex, rootOpenedURL, sortOrder, includeSubfolders,
// thumbnails), read and written through its accessors; what only the library needs (the list as a set,
// the thumbnails' file stamps, the run on its way, the read-aheads, the kept edits) is held here. Loading
// the image in view stays the view model's: it takes a read-ahead from here, has the edits of the image it
// leaves kept, and asks for the new neighbours.
//
// Staleness: thumbnails and read-aheads belong to files, not to the image in view, so they carry a token
// without an image: each thumbnail run takes one from the runs' cancel source (a new run stops the old one
// before its next decode), and each folder list one from the lists' source (a new or reordered list
// cancels the old list's read-aheads: skipped before they decode, dropped when they land). A thumbnail
// lands only on a file still in the list, a read-ahead only on a neighbour of the image then in view.
// Threading: main thread only; decodes run on the scheduler's background pool and reach this object only
// through a hop guarded by the view model, which owns it.
#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/Scheduling/Scheduler.h"
#include "KestKit/Utilities/KestCancelToken.h"
#include "LensmereApp/ViewModels/Editor/EditSnapshot.h"
#include "LensmereApp/ViewModels/Seams/ImageLoading.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class EditorViewModel;

class EditorLibrary {
public:
    struct Seams {
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<ImageLoading> imageLoading;
        std::shared_ptr<TrashService> trash;
        std::shared_ptr<FilePanels> filePanels;
    };
    // A file as it was when something was kept for it: a different stamp means another picture.
    struct FileStamp {
        QDateTime modified;
        qint64 size = -1;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    static FileStamp stampOf(const QString& path);
    // A neighbour's preview base, decoded ahead of navigation.
    struct ReadAhead {
        QImage preview;
        FileStamp stamp;
        QImage fitted;  // reduced for the stage's room at the time, when smaller
    };

    EditorLibrary(EditorViewModel& vm, Seams seams);
    ~EditorLibrary();
    EditorLibrary(const EditorLibrary&) = delete;
    EditorLibrary& operator=(const EditorLibrary&) = delete;

    // --- The folder list and navigation ---
    // Publishes `images` as the list; a new or reordered list starts its read-aheads afresh.
    void setFolder(const QStringList& images);
    bool inFolder(const QString& path) const { return folderSet_.contains(path); }
    void promptOpenFileOrFolder();
    void openURLs(const QStringList& urls);
    void selectImage(int index, bool switchToSingle);
    void navigatePrevious();
    void navigateNext();
    void moveCurrentToTrash();
    // A file trashed elsewhere (a duplicate group) leaves the list, its thumbnail and its kept edits;
    // `beforeLoad` runs before the next image in view, if any, is loaded.
    void removeTrashedFile(const QString& key, const std::function<void()>& beforeLoad);
    void applySortOrder(FolderSortOrder order);
    void toggleIncludeSubfolders();

    // --- Thumbnails ---
    void preloadThumbnails();

    // --- Read-ahead ---
    // Preview bases of the neighbours (standardized paths); the load takes from them, and the fitted copy
    // reduces them again for a new room.
    QHash<QString, ReadAhead>& readAhead() { return readAhead_; }
    const QHash<QString, ReadAhead>& readAhead() const { return readAhead_; }
    void readNeighboursAhead();

    // --- Kept edits (by standardized path) ---
    bool hasKeptUnsavedEdits() const { return !keptEdits_.isEmpty(); }
    bool hasKeptEdits(const QString& path) const;
    void keepEditsOfLeavingImage(const QString& nextPath);
    // Keeps the edits of the image in view under `path` (drops what was kept there when it has none).
    void keepCurrentEdits(const QString& path);
    // Files renamed on disk, old path to new: their marks, their kept edits and the edits of the image in
    // view go to the new names.
    void followRenamedFiles(const QList<QPair<QString, QString>>& moves);
    void restoreKeptEdits(const QString& path);

private:
    struct ThumbnailRun;
    struct KeptEdits {
        EditSnapshot snapshot;
        FileStamp stamp;
    };
    // Brings back, off the GUI thread, the files a killed rename batch left hidden in `folder`; then says
    // so in a toast and lists the folder again.
    void recoverInterruptedRenames(const QString& folder);
    void finishRenameRecovery(const QString& folder, int recovered, const QString& error);
    // The images up to two steps either side of the one in view (wrapping), nearest first.
    QStringList neighboursOfCurrent() const;
    void startThumbnailRun();
    void publishThumbnails(const std::shared_ptr<ThumbnailRun>& run);
    void scheduleThumbnailWorker(const std::shared_ptr<ThumbnailRun>& run);

    EditorViewModel& vm_;
    Seams seams_;
    QSet<QString> folderSet_;

    QHash<QString, FileStamp> thumbnailStamps_;
    std::shared_ptr<ThumbnailRun> thumbnailRun_;
    KestCancelSource thumbnailRuns_;
    // A run was asked for while the picture in view was still decoding.
    bool thumbnailsAwaitPicture_ = false;
    QMetaObject::Connection pictureLanded_;

    // Emptied whenever the folder list changes.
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
    // The folder list's token: read-aheads started for it are overtaken by the next list.
    KestCancelSource folderLists_;
    KestCancelToken folderToken_ = folderLists_.next();

    QHash<QString, KeptEdits> keptEdits_;
};
