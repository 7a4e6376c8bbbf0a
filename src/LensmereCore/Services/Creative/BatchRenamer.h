#pragma once
// Plans, performs and undoes batch renames of a list of files. Renaming is file work, not drawing:
// it only reads the metadata and document information its tokens need, and moves files.
//
// A batch moves every file to a hidden name in its folder first and then to its new name, so the
// new names may be the old names of other files of the batch (a swap, a shifted series). Every
// move refuses to replace a file (NoReplaceMove). Each folder of a batch keeps a journal while the
// batch runs (BatchRenameJournal); a batch that was killed half-way is finished or undone by the
// next `execute` in that folder or by `recover`, so no file stays under a hidden name.
//
// The facts the metadata and size tokens need are kept by path and are used again while the file's
// size and modification time are unchanged, so each keystroke of a rename rule over a large folder
// reads no file twice. Copies of a renamer share that cache.
//
// Threading: the cache is the only mutable state and is guarded by a mutex; any operation may run on
// any thread, several at once. Token facts are read on a pool of the call's own.
// A pattern's tokens are filled in one pass: a value (an old name, a camera model) that spells a
// token is written as it stands.
//
// Failure: planning never fails. Performing throws the file system's `FileMoveError` after rolling
// the batch back; moves that could not be taken back are listed in its `remainingMoves`.
#include "LensmereCore/Models/BatchRenameOutcome.h"
#include "LensmereCore/Models/BatchRenamePlanItem.h"
#include "LensmereCore/Models/BatchRenameRule.h"
#include "LensmereCore/Models/ExifMetadataReport.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

// The hidden name a file has between the two phases of a rename batch.
inline constexpr char kRenameTemporaryPrefix[] = ".lensmere_rn_";

class BatchRenamer final {
public:
    // The metadata report of a file; only `captureDate` and `cameraModel` are read.
    using MetadataInspector = std::function<ExifMetadataReport(const QString& path)>;
    // For tests: asked before each move of the second phase with the number of files already at their
    // new names (0 right after the first phase). Returning true ends the batch as a killed process
    // would (nothing taken back, journals left) and `execute` returns an empty outcome.
    using InterruptionProbe = std::function<bool(int placed)>;

    // Metadata from ImageMetadataService::inspect.
    BatchRenamer();
    explicit BatchRenamer(MetadataInspector inspector, InterruptionProbe probe = {});

    // One plan item per file, in input order, with conflicts flagged; touches no file.
    QList<BatchRenamePlanItem> preview(const QStringList& urls, const BatchRenameRule& rule) const;
    // Performs the items without conflict whose path changes, through hidden temporary names. An
    // interrupted batch of the same folders is recovered first.
    BatchRenameOutcome execute(const QList<BatchRenamePlanItem>& items) const;
    // Moves every `to` back to its `from`; returns how many were moved. Errors as `execute`.
    int undo(const QList<RenameUndoPair>& pairs) const;
    // Finishes or undoes the batches in `folder` that ended half-way; returns how many files came out
    // of hidden names. Throws FileMoveError for a file that could be moved to neither of its names.
    static int recover(const QString& folder);

    // "/", ":", "\", "*", "?", the double quote, "<", ">", "|", NUL, line feed, carriage return and
    // tab become "-"; then "." and " " are trimmed from both ends.
    static QString sanitizeFilenameToken(const QString& text);

    // For tests and benchmarks: how many files' metadata has been read since this renamer was made.
    int metadataReads() const;

private:
    class FactCache;
    MetadataInspector inspector_;
    InterruptionProbe probe_;
    std::shared_ptr<FactCache> cache_;
};
