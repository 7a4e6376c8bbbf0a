#pragma once
// Turns a list of image files into new artefacts — contact-sheet pages, one stitched strip, a
// multi-page PDF album — and plans, performs and undoes batch renames of such a list. The work is
// done by ContactSheetBuilder, ImageStripBuilder, PDFAlbumBuilder and BatchRenamer; this is the one
// entry point the views and the command line hold.
//
// Ownership: the service holds only its renamer with its metadata reader (used for the rename
// tokens "{date}" and "{camera}"); create one and keep it. Returned images and PDF bytes belong to the caller; nothing
// is written to disk except by the rename operations and by the page sink a caller passes.
// Threading: no mutable state; any operation may run on any thread, several at once. Each call is
// synchronous: files are decoded on the background pool (KestParallel.h), a bounded number of files
// ahead, and progress callbacks and page sinks run on the calling thread, in list order.
// Cancellation: sheets, strips and albums check their token before each file; a cancelled call
// throws `CreativeOutputsError::cancelled()` and hands out no further page.
// Memory: contact-sheet thumbnails are never larger than 900 pixels and are dropped once drawn;
// pages can be handed out one at a time (the sink form); a strip is sized from the files' headers
// and refused before any pixel is decoded when a side would pass 24,000 pixels.
// Application object: contact sheets draw text, which needs a QGuiApplication (the offscreen
// platform will do); without one they fail with renderFailed. Strips and albums need none.
// Failure: sheets, strips and albums throw `CreativeOutputsError`; a file that cannot be read never
// stops them (an empty well, or left out). Planning renames never fails; performing throws the
// file system's `FileMoveError` after rolling the batch back; a batch killed half-way is put right
// by the next rename in its folder or by `recoverInterruptedRenames`.
#include "LensmereCore/Services/Creative/BatchRenamer.h"
#include "LensmereCore/Services/Creative/ContactSheetBuilder.h"
#include "LensmereCore/Services/Creative/ImageStripBuilder.h"
#include "LensmereCore/Services/Creative/PDFAlbumBuilder.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

class CreativeOutputsService final {
public:
    using ProgressCallback = CreativeProgressCallback;
    using PageSink = ContactSheetBuilder::PageSink;
    using MetadataInspector = BatchRenamer::MetadataInspector;

    // Metadata from ImageMetadataService::inspect.
    CreativeOutputsService();
    explicit CreativeOutputsService(MetadataInspector inspector);

    // Every page, in order. Prefer the sink form for long lists: this one holds all pages at once.
    QList<QImage> buildContactSheetPages(const QStringList& urls, const ContactSheetOptions& options,
                                         const ProgressCallback& onProgress = {},
                                         const KestCancelToken& token = {}) const;
    // Each page is handed to `sink` as soon as it is drawn and released afterwards. Returns the
    // page count. Throws noImages for an empty list.
    int buildContactSheetPages(const QStringList& urls, const ContactSheetOptions& options, const PageSink& sink,
                               const ProgressCallback& onProgress, const KestCancelToken& token = {}) const;
    // The pages of the form above as one PDF document; one page per image, in points as large as
    // the image in pixels.
    QByteArray buildMultiPagePDF(const QList<QImage>& images) const;
    // One page per file that loads, each upright and no longer than `maxEdge` (no limit when none).
    QByteArray buildMultiPagePDF(const QStringList& urls, std::optional<int> maxEdge,
                                 const ProgressCallback& onProgress = {}, const KestCancelToken& token = {}) const;
    QImage stitchImages(const QStringList& urls, const ImageStripOptions& options,
                        const ProgressCallback& onProgress = {}, const KestCancelToken& token = {}) const;

    // One plan item per file, in input order, with conflicts flagged; touches no file.
    QList<BatchRenamePlanItem> previewRenames(const QStringList& urls, const BatchRenameRule& rule) const;
    // Performs the items without conflict whose path changes, through hidden temporary names.
    // On failure every move of the batch is taken back and the error is thrown; moves that could not
    // be taken back are listed in the error's `remainingMoves`.
    BatchRenameOutcome executeRenames(const QList<BatchRenamePlanItem>& items) const;
    // Moves every `to` back to its `from`; returns how many were moved. Errors as executeRenames.
    int undoRenames(const QList<RenameUndoPair>& pairs) const;
    // Finishes or undoes rename batches in `folder` that were killed half-way; returns how many files
    // came out of hidden names. Throws FileMoveError for a file that could go to neither name.
    int recoverInterruptedRenames(const QString& folder) const;

    // "/", ":", "\", "*", "?", the double quote, "<", ">", "|", NUL, line feed, carriage return and
    // tab become "-"; then "." and " " are trimmed from both ends.
    static QString sanitizeFilenameToken(const QString& text);
    // A caption of at most 28 characters: longer names keep their first 13 and last 14 around "…".
    static QString shortenedCaption(const QString& fileName);

private:
    BatchRenamer renamer_;
};
