#pragma once
// The centre view's modes and side-by-side compare, owned by the editor view model: switching
// between stage, grid and side by side, the slideshow, image B, the two-up and four-up panes, the
// difference image, blink, keeping the windows on top, and the grid's filter. Its published state is the view model's
// (compareSecondaryIndex, comparePaneIndices, comparePaneImages, secondaryCompareImage/Name,
// diffCompareImage, diffGain, compareLayout, isBlink…, isSlideshowRunning, slideshow…, viewMode,
// isWindowPinnedOnTop), read and written through its accessors, so the views see one object; what
// only compare needs (which file B's picture is, the decodes on their way, the difference job) is
// held here.
//
// Compare pictures follow their files: when the folder list is replaced or reordered, the pane
// cache, the pane indices and B move to their files' new places, and whatever lost its file is let
// go; a decode that finishes later lands on its file's place of that moment.
//
// Staleness: B's decodes and the difference jobs each carry a `JobTicket` from their own cancel
// source; a newer request overtakes the older one (an overtaken B decode still fills its pane, never
// B; an overtaken difference is skipped or dropped), and a difference lands only on the image it
// was made for.
// Threading: main thread only; decodes and differences run on the scheduler's foreground pool and
// reach this object only through a hop guarded by the view model, which owns it.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/JobTicket.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ImageRenderEngine;

class EditorCompare {
public:
    using CompareLayoutMode = EditorViewModel::CompareLayoutMode;

    EditorCompare(EditorViewModel& vm, std::shared_ptr<Scheduler> scheduler, std::shared_ptr<ImageLoading> loading);
    ~EditorCompare();
    EditorCompare(const EditorCompare&) = delete;
    EditorCompare& operator=(const EditorCompare&) = delete;

    // Modes.
    void toggleGridView();
    void toggleSideBySideCompare();
    void toggleWindowPinnedOnTop();
    // The grid's indices that pass its filter (favourites, rating, colour label, file name).
    QList<int> filteredGridIndices() const;
    // Slideshow: one delayed step at a time on the scheduler's clock, the interval read before each.
    void toggleSlideshow();
    void stopSlideshow();
    // Image B and the panes.
    void loadSecondaryCompareImage();
    void stepSecondaryCompare(int delta);
    void syncComparePanesFromCurrent();
    void preloadComparePaneImages();
    void stepComparePane(int slot, int delta);
    // The difference of A (the preview base of the image in view) and B, when that layout is chosen.
    void refreshDiffCompareIfNeeded();
    void chooseCompareLayout(CompareLayoutMode layout);
    // Blink.
    void toggleBlinkAuto();
    void stopBlinkCompare();
    // The folder list is being replaced by `next`: the compare state follows its files.
    void followFilesToNewList(const QStringList& previous, const QStringList& next);

private:
    void scheduleSlideshowStep();
    void advanceSlideshow();
    void scheduleBlinkStep();
    void loadComparePaneImage(int index);
    // Decodes a compare picture in the background; `forB` is B's request it serves, none for a pane.
    void startCompareDecode(const QString& url, int pixelSize, std::optional<JobTicket> forB);
    // A compare decode landed: it fills its file's pane, and B when B still shows that file.
    void takeComparePicture(const QString& url, const QImage& decoded, bool newestB);
    void startPendingDiff();
    std::shared_ptr<const ImageRenderEngine> differenceEngine();

    EditorViewModel& vm_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<ImageLoading> loading_;

    TaskHandle slideshowTask_;
    TaskHandle blinkTask_;
    // The file whose picture `secondaryCompareImage` holds (standardized).
    QString secondaryComparePath_;
    // Files whose pane decode is running (standardized).
    QSet<QString> paneDecodesInFlight_;
    // B's decodes: the newest one's token is live; an older one still lands in the pane cache, but never as B.
    KestCancelSource secondaryRequests_;
    // The difference jobs: the running one, and the newest request waiting for it to finish; each
    // request overtakes the one before, so the workers skip work that nobody will see.
    KestCancelSource diffRequests_;
    bool diffRunning_ = false;
    std::function<TaskHandle()> diffPending_;
    TaskHandle diffTask_;
    // The files the difference image was made of.
    QString diffPathA_;
    QString diffPathB_;
    std::shared_ptr<const ImageRenderEngine> differenceEngine_;
    // The grid filter's keys and file names, for the folder list they were made from.
    mutable QStringList folderKeysFor_;
    mutable QStringList folderKeys_;
    mutable QStringList folderNames_;
};
