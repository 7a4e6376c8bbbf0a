/*
 * Forwards each operation to the builder or renamer that does the work, adding no checks or error
 * handling, so results and exceptions reach the caller unchanged. Sheets, strips and albums go
 * through functions that use no member of the service. Preview, execute and undo go through
 * `renamer_`, the one member, which is why a metadata reader given at construction affects renames
 * alone.
 */
#include "LensmereCore/Services/Creative/CreativeOutputsService.h"

CreativeOutputsService::CreativeOutputsService() = default;

CreativeOutputsService::CreativeOutputsService(MetadataInspector inspector) : renamer_(std::move(inspector)) {}

QString CreativeOutputsService::sanitizeFilenameToken(const QString& text) {
    return BatchRenamer::sanitizeFilenameToken(text);
}

QString CreativeOutputsService::shortenedCaption(const QString& fileName) {
    return ContactSheetBuilder::shortenedCaption(fileName);
}

int CreativeOutputsService::buildContactSheetPages(const QStringList& urls, const ContactSheetOptions& options,
                                                   const PageSink& sink, const ProgressCallback& onProgress,
                                                   const KestCancelToken& token) const {
    return ContactSheetBuilder::build(urls, options, sink, onProgress, token);
}

// Collects the pages in a list instead of passing them to a sink; the list can go straight to the
// `buildMultiPagePDF` overload that takes images.
QList<QImage> CreativeOutputsService::buildContactSheetPages(const QStringList& urls,
                                                             const ContactSheetOptions& options,
                                                             const ProgressCallback& onProgress,
                                                             const KestCancelToken& token) const {
    return ContactSheetBuilder::build(urls, options, onProgress, token);
}

QByteArray CreativeOutputsService::buildMultiPagePDF(const QList<QImage>& images) const {
    return PDFAlbumBuilder::build(images);
}

QByteArray CreativeOutputsService::buildMultiPagePDF(const QStringList& urls, std::optional<int> maxEdge,
                                                     const ProgressCallback& onProgress,
                                                     const KestCancelToken& token) const {
    return PDFAlbumBuilder::build(urls, maxEdge, onProgress, token);
}

QImage CreativeOutputsService::stitchImages(const QStringList& urls, const ImageStripOptions& options,
                                            const ProgressCallback& onProgress, const KestCancelToken& token) const {
    return ImageStripBuilder::stitch(urls, options, onProgress, token);
}

QList<BatchRenamePlanItem> CreativeOutputsService::previewRenames(const QStringList& urls,
                                                                  const BatchRenameRule& rule) const {
    return renamer_.preview(urls, rule);
}

// Takes the plan items that `previewRenames` returns; the rule is not passed again, so a changed
// rule needs a new preview first.
BatchRenameOutcome CreativeOutputsService::executeRenames(const QList<BatchRenamePlanItem>& items) const {
    return renamer_.execute(items);
}

int CreativeOutputsService::undoRenames(const QList<RenameUndoPair>& pairs) const {
    return renamer_.undo(pairs);
}

// Needs only the folder: `recover` is called on the class, not on `renamer_`, so neither a plan
// nor the metadata reader plays a part.
int CreativeOutputsService::recoverInterruptedRenames(const QString& folder) const {
    return BatchRenamer::recover(folder);
}
