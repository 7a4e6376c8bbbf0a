// The roads that write many files: batch export of the folder, the creative outputs (contact
// sheet, strip, album) and batch renaming with its undo. Each runs in one background job that holds
// the shared services and the view model only weakly, and ends in a summary whose first mark says
// whether every file was written.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Output/EditorOutputServices.h"
#include "LensmereApp/ViewModels/Output/ExclusiveOutputFile.h"
#include "LensmereApp/ViewModels/Output/OutputTexts.h"

#include "KestKit/Utilities/KestParallel.h"
#include "LensmereCore/Services/Creative/ContactSheetWriter.h"
#include "LensmereCore/Services/Creative/CreativeOutputFiles.h"
#include "LensmereCore/Services/Library/FileMoveError.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <cmath>

namespace {

constexpr int kMinimumBatchEdge = 64;
constexpr int kAlbumMaxEdge = 2400;
constexpr double kCreativeQuality = 0.88;

// Divides milliseconds by 1000 and keeps one decimal, so 1530 ms reads 1.5s.
QString elapsedText(const QElapsedTimer& timer) {
    return QString::asprintf("%.1fs", double(timer.elapsed()) / 1000.0);
}

// One file of a batch run: where it comes from, its output's base name, and the number its name
// starts from: the k-th source of one base name starts at "name-k", so outputs keep list order.
struct BatchItem {
    QString source;
    QString baseName;
    int firstNumber = 1;
};

QList<BatchItem> planBatchNames(const QStringList& sources) {
    QList<BatchItem> items;
    QHash<QString, int> seen;
    for (const QString& source : sources) {
        const QString base = QFileInfo(source).completeBaseName();
        items.append(BatchItem{source, base, ++seen[base]});
    }
    return items;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Batch export

void EditorViewModel::runBatchFolderExport() {
    if (folderImages_.isEmpty()) return;
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    seams_.savePanels->chooseFolder([=](std::optional<QString> chosen) {
        if (!chosen || chosen->isEmpty() || !weak) return;
        const QString folder = *chosen;
        scheduler->post(weak.data(), [=] {
            if (weak) weak->executeBatchExport(folder);
        });
    });
}

// Filters the folder, copies the settings into locals on the calling thread, then hands the work
// to a detached job. The job reads those copies and not the members, so changes made in the editor
// during the run do not reach files still waiting. What it has to tell the view model goes back
// through scheduler->post.
void EditorViewModel::executeBatchExport(const QString& destinationFolder) {
    QStringList files;
    for (const QString& url : folderImages_) {
        // Favorites, ratings and labels are looked up under the standardized path, while the list
        // keeps the URL as the folder gave it.
        const QString key = FolderBrowserService::standardizedPath(url);
        if (batchFavoritesOnly_ && !favoritePaths_.contains(key)) continue;
        // A photo with no stored rating counts as 0, so a minimum of 1 already drops it; a minimum
        // of 0 turns the test off.
        if (batchMinRating_ > 0 && photoRatings_.value(key, 0) < batchMinRating_) continue;
        if (batchColorFilter_ != PhotoColorLabel::none &&
            photoColorLabels_.value(key, PhotoColorLabel::none) != batchColorFilter_)
            continue;
        files << url;
    }
    if (files.isEmpty()) {
        const QString words = OutputTexts::noBatchMatches();
        setBatchLastResultText(JobSummary::nothingToProcess(words));
        showToast(words, true);
        return;
    }
    const QString folder = FolderBrowserService::standardizedPath(destinationFolder);
    const ImageExportFormat format = batchFormat_;
    const QString extension = fileExtension(format);
    const double quality = std::clamp(batchQuality_, 0.0, 1.0);
    const bool resize = batchResizeEnabled_;
    // Floor for the longest edge: a setting of 10 is raised to 64 before the scale is worked out.
    const int edge = std::max(batchMaxEdge_, kMinimumBatchEdge);
    const bool strip = batchStripMetadata_;
    const bool stamp = batchApplyWatermark_ && adjustments_.watermark.enabled;
    const WatermarkSettings watermark = adjustments_.watermark;
    const QList<BatchItem> items = planBatchNames(files);
    const int total = int(items.size());

    setIsRunningBatch(true);
    setBatchLastResultText(std::nullopt);
    setBatchProgressText(OutputTexts::progress(0, total));

    std::shared_ptr<EditorOutputServices> services = outputs();
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        QElapsedTimer timer;
        timer.start();
        // Each file on its own core; the progress and the count follow the list order.
        const auto work = [&](int i) -> bool {
            // This runs on several threads at once and reaches the job's locals by reference. It
            // just reads the locals it shares; what it changes are its own variables and the
            // output file.
            const BatchItem& item = items.at(i);
            try {
                QImage image = services->browser.loadOrientedImage(item.source, std::nullopt);
                if (image.isNull()) return false;
                // Stamped at the loaded size; the reduction is left to encode through the options,
                // so the mark shrinks together with the picture.
                if (stamp) image = services->studioEffects.applyWatermark(watermark, image);
                ImageExportOptions options(format, quality, false, 1920, 1080, true, strip,
                                           ExportColorProfile::preserve);
                const int longer = std::max(image.width(), image.height());
                // Pictures are reduced but never enlarged. With an edge of 1500, 6000 x 4000 gives
                // s = 0.25 and a target of 1500 x 1000, while 1200 x 800 keeps its size.
                if (resize && edge < longer) {
                    const double s = double(edge) / double(longer);
                    options.resizeEnabled = true;
                    // The floor of 1 matters for extreme shapes: 10000 x 30 at an edge of 64 gives
                    // s = 0.0064 and a height of 0.19, which rounds to 0.
                    options.targetWidth = std::max<qint64>(1, std::llround(image.width() * s));
                    options.targetHeight = std::max<qint64>(1, std::llround(image.height() * s));
                }
                std::optional<ImageRawProperties> metadata;
                if (!strip) metadata = services->metadata.readRawProperties(item.source);
                const QByteArray bytes = services->exporter.encode(image, options, metadata).bytes;
                // Lets go of the decoded pixels before the disk write, so workers waiting on the
                // disk don't each keep a full picture in memory.
                image = QImage();
                // Never over an input or any other file: a taken name becomes "name-2" and so on.
                ExclusiveOutputFile::writeNew(folder, item.baseName, extension, bytes, item.firstNumber);
                return true;
            } catch (...) {
                // Any exception counts this one file as not written; the remaining files go on.
                return false;
            }
        };
        int exported = 0;
        // The result callback counts in a plain int, so it relies on being called for one file at
        // a time. exported and work are reached by reference, so the call must be done with them
        // before the code below reads the count. The progress counts files dealt with, failures
        // included: after three files with one failure it shows 3 while exported is 2.
        KestParallel::orderedMap(KestParallel::Pool::background, total, KestParallel::defaultWindow(), work,
                                 [&](int i, bool written) {
                                     exported += written ? 1 : 0;
                                     const QString text = OutputTexts::progress(i + 1, total);
                                     scheduler->post(weak.data(), [weak, text] {
                                         if (weak) weak->setBatchProgressText(text);
                                     });
                                 });
        const QString elapsed = elapsedText(timer);
        const QString folderName = QFileInfo(folder).fileName();
        scheduler->post(weak.data(), [=] {
            if (!weak) return;
            weak->setIsRunningBatch(false);
            const QString summary = OutputTexts::batchResult(exported, total, folderName, elapsed);
            weak->setBatchLastResultText(summary);
            weak->showToast(summary, false);
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Creative outputs

void EditorViewModel::runCreativeOutputExport() {
    QStringList urls;
    for (const QString& url : folderImages_)
        if (!creativeUseFavoritesOnly_ || favoritePaths_.contains(FolderBrowserService::standardizedPath(url)))
            urls << url;
    if (urls.isEmpty()) {
        setCreativeResultSummary(OutputTexts::nothingForCreative());
        return;
    }
    // The list and the tab are fixed before the panel opens, so the file types offered match the
    // output made later even if another tab is chosen meanwhile. Layout settings are not:
    // executeCreativeExport reads them after the panel closes.
    const CreativeOutputTab tab = creativeTab_;
    QString proposed = QStringLiteral("Lensmere-ContactSheet.pdf");
    QStringList types{QStringLiteral("pdf"), QStringLiteral("png")};
    if (tab == CreativeOutputTab::stripStitch) {
        proposed = QStringLiteral("Lensmere-Stitch.png");
        types = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
    } else if (tab == CreativeOutputTab::multiPagePDF) {
        proposed = QStringLiteral("Lensmere-Album.pdf");
        types = {QStringLiteral("pdf")};
    }
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    seams_.savePanels->chooseSaveFile(proposed, types, [=](std::optional<QString> chosen) {
        if (!chosen || chosen->isEmpty() || !weak) return;
        const QString destination = *chosen;
        scheduler->post(weak.data(), [=] {
            if (weak) weak->executeCreativeExport(tab, urls, destination);
        });
    });
}

void EditorViewModel::executeCreativeExport(CreativeOutputTab tab, const QStringList& urls,
                                            const QString& destination) {
    const ContactSheetOptions sheet(contactColumns_, contactRows_, 2480, 3508, 90, 36, contactShowFilenames_,
                                    contactShowDimensions_, contactDarkBackground_, contactHeaderTitle_);
    // Negative spacing becomes 0, and a uniform edge below 1 is passed as no edge at all.
    const ImageStripOptions strip(stripDirection_, std::max(0, stripSpacing_), 24,
                                  stripUniformEdge_ >= 1 ? std::optional<int>(stripUniformEdge_) : std::nullopt,
                                  stripDarkBackground_);
    const int count = int(urls.size());
    setIsRunningCreative(true);
    setCreativeResultSummary(std::nullopt);
    // Cleared at the start, so a failed run leaves no link to the file of an earlier one.
    setCreativeLastOutputURL(std::nullopt);
    setCreativeProgressText(OutputTexts::progress(0, count));

    std::shared_ptr<EditorOutputServices> services = outputs();
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        // Holds scheduler and weak by reference, so it is good for calls made during this job. The
        // contact sheet branch does not use it, and the text stays at 0 of count there until the
        // job ends.
        const CreativeOutputsService::ProgressCallback progress = [&](int done, int all) {
            const QString text = OutputTexts::progress(done, all);
            scheduler->post(weak.data(), [weak, text] {
                if (weak) weak->setCreativeProgressText(text);
            });
        };
        QElapsedTimer timer;
        timer.start();
        QString detail;
        QString failure;
        try {
            const QString extension = QFileInfo(destination).suffix().toLower();
            if (tab == CreativeOutputTab::contactSheet) {
                // An image destination gets every page as a file of its own; the writer refuses
                // to put a page over one of the photos and leaves nothing half-written.
                const ContactSheetWriter::Written written = ContactSheetWriter::write(urls, sheet, destination);
                detail = OutputTexts::contactSheetDetail(
                    written.pageCount, count, extension == QLatin1String("png") ? int(written.files.size()) : 0);
            } else if (tab == CreativeOutputTab::stripStitch) {
                // Runs before the stitching, so a destination that is one of the photos is refused
                // before replaceAtomically could put the strip in its place. No result is read
                // here, so a refusal has to arrive as an exception, which ends up in failure.
                CreativeOutputFiles::refuseInputs({destination}, urls);
                const QImage stitched = services->creative.stitchImages(urls, strip, progress);
                ImageExportOptions options = CreativeOutputFiles::pngAsDrawn();
                options.quality = kCreativeQuality;
                if (extension == QLatin1String("jpg")) options.format = ImageExportFormat::jpeg;
                ExclusiveOutputFile::replaceAtomically(
                    destination, services->exporter.encode(stitched, options, std::nullopt).bytes);
                detail = OutputTexts::stripDetail(stitched.width(), stitched.height());
            } else {
                CreativeOutputFiles::refuseInputs({destination}, urls);
                ExclusiveOutputFile::replaceAtomically(
                    destination, services->creative.buildMultiPagePDF(urls, kAlbumMaxEdge, progress));
                detail = OutputTexts::albumDetail(count);
            }
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
            // An error without words needs a text, because the closing task takes an empty failure
            // for success.
            if (failure.isEmpty()) failure = QStringLiteral("Unknown error");
        }
        const QString elapsed = elapsedText(timer);
        scheduler->post(weak.data(), [=] {
            if (!weak) return;
            weak->setIsRunningCreative(false);
            weak->setCreativeProgressText(QString());
            if (!failure.isEmpty()) {
                weak->setCreativeResultSummary(JobSummary::failure(failure));
                weak->showToast(failure, true);
                return;
            }
            const QString summary = JobSummary::success(QFileInfo(destination).fileName() + QStringLiteral(" (") +
                                                        detail + QStringLiteral(" · ") + elapsed + QStringLiteral(")"));
            weak->setCreativeLastOutputURL(destination);
            weak->setCreativeResultSummary(summary);
            weak->showToast(summary, false);
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Batch rename

void EditorViewModel::refreshBatchRenamePreview() {
    setRenamePreviewItems(creativeService_->previewRenames(folderImages_, renameRule_));
}

namespace {
// The folder to list again after the files moved: the opened root, or where it went when the root
// was itself one of the renamed files.
QString reopenTarget(const std::optional<QString>& root, const QList<RenameUndoPair>& pairs, bool forward) {
    // Without an opened root the first pair decides; with no pairs either, the result is an empty
    // string.
    const QString fallback = pairs.isEmpty() ? QString() : (forward ? pairs.first().to : pairs.first().from);
    if (!root) return fallback;
    const QString key = FolderBrowserService::standardizedPath(*root);
    for (const RenameUndoPair& pair : pairs) {
        const QString before = forward ? pair.from : pair.to;
        // Standardized paths are compared, the stored path is returned. If a.jpg was the root and
        // became trip-1.jpg, the forward call returns trip-1.jpg; undoing that pair with
        // trip-1.jpg as root returns a.jpg.
        if (FolderBrowserService::standardizedPath(before) == key) return forward ? pair.to : pair.from;
    }
    // The root matched no pair, as when a folder was opened and the files inside it were renamed,
    // so it still stands.
    return *root;
}

// The moves a batch made on disk, old name to new: the batch itself (forward) or its undo.
QList<QPair<QString, QString>> renameMoves(const QList<RenameUndoPair>& pairs, bool forward) {
    QList<QPair<QString, QString>> moves;
    for (const RenameUndoPair& pair : pairs)
        moves.append(forward ? qMakePair(pair.from, pair.to) : qMakePair(pair.to, pair.from));
    return moves;
}
}  // namespace

// Recomputes the preview first, so the plan reflects the folder and the rule as they are now and
// not as they were when the preview was last built. The job works on a copy of the plan and comes
// back with an outcome on success, or with a failure text and the moves left standing in stranded.
void EditorViewModel::executeBatchRenameNow() {
    refreshBatchRenamePreview();
    const QList<BatchRenamePlanItem> plan = renamePreviewItems_;
    const int conflicts =
        int(std::count_if(plan.begin(), plan.end(), [](const auto& item) { return item.hasConflict; }));
    setIsRunningRename(true);
    setRenameResultSummary(OutputTexts::renaming());
    std::shared_ptr<EditorOutputServices> services = outputs();
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        std::optional<BatchRenameOutcome> outcome;
        QString failure;
        QList<RenameUndoPair> stranded;
        try {
            outcome = services->creative.executeRenames(plan);
        } catch (const FileMoveError& error) {
            failure = error.description();
            stranded = error.remainingMoves;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        scheduler->post(weak.data(), [=] {
            if (!weak) return;
            weak->setIsRunningRename(false);
            // outcome stays empty when executeRenames threw, even if the failure text is empty, so
            // it is the value to test.
            if (!outcome) {
                // The undo pairs follow the disk: a batch rolled back entirely leaves the older
                // batch undoable; moves that could not be taken back replace it.
                if (!stranded.isEmpty()) {
                    // Those files carry their new names: their marks and edits go with them.
                    weak->followRenamedFiles(renameMoves(stranded, true));
                    weak->setLastRenameUndoPairs(stranded);
                }
                weak->setRenameResultSummary(JobSummary::failure(failure));
                return;
            }
            weak->setLastRenameUndoPairs(outcome->undoPairs);
            if (outcome->renamedCount > 0) {
                // Marks and edits are moved to the new names before openURLs lists the folder
                // again; the preview is refreshed last because it is built from folderImages_.
                weak->followRenamedFiles(renameMoves(outcome->undoPairs, true));
                weak->setRenameResultSummary(OutputTexts::renamed(outcome->renamedCount, outcome->skippedCount));
                weak->openURLs({reopenTarget(weak->rootOpenedURL_, outcome->undoPairs, true)});
                weak->refreshBatchRenamePreview();
            } else {
                weak->setRenameResultSummary(OutputTexts::nothingRenamed(conflicts));
            }
        });
    });
}

// Moves the files of the last batch back to their old names in a detached job working on a copy of
// the pairs. Full success clears the undo list, while a failure is sorted file by file: what went
// back is followed, what still carries its new name stays available for another try.
void EditorViewModel::undoLastBatchRename() {
    if (lastRenameUndoPairs_.isEmpty()) return;
    const QList<RenameUndoPair> pairs = lastRenameUndoPairs_;
    setIsRunningRename(true);
    std::shared_ptr<EditorOutputServices> services = outputs();
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        // An optional and not a bare count, so that 0 restored files is distinct from a failed
        // undo.
        std::optional<int> restored;
        QString failure;
        try {
            restored = services->creative.undoRenames(pairs);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        // After a failure only the pairs whose file still carries the new name can be undone.
        QList<RenameUndoPair> remaining, undone;
        // For pairs a to x and b to y, with x gone and y still there, the first goes to undone and
        // the second to remaining.
        if (!restored)
            for (const RenameUndoPair& pair : pairs)
                (QFileInfo::exists(pair.to) ? remaining : undone) << pair;
        scheduler->post(weak.data(), [=] {
            if (!weak) return;
            weak->setIsRunningRename(false);
            if (!restored) {
                // The files that did get their old names back take their marks and edits with them.
                QList<RenameUndoPair> back;
                // A missing new name alone does not prove the move back, since the file could have
                // been deleted; the old name has to exist as well.
                for (const RenameUndoPair& pair : undone)
                    if (QFileInfo::exists(pair.from)) back << pair;
                weak->followRenamedFiles(renameMoves(back, false));
                weak->setLastRenameUndoPairs(remaining);
                weak->setRenameResultSummary(JobSummary::failure(failure));
                return;
            }
            // With the list empty, a second undo returns at its first line.
            weak->setLastRenameUndoPairs({});
            weak->followRenamedFiles(renameMoves(pairs, false));
            weak->setRenameResultSummary(OutputTexts::reverted(*restored));
            weak->openURLs({reopenTarget(weak->rootOpenedURL_, pairs, false)});
            weak->refreshBatchRenamePreview();
        });
    });
}
