#pragma once
// Draws contact-sheet pages: a grid of thumbnails with captions, optionally under a header line.
//
// Threading: no mutable state; safe from any thread, several calls at once. Files are decoded on a
// pool of the call's own, a bounded number ahead; progress and the page sink run on the calling
// thread, in list order.
// Memory: thumbnails are never larger than 900 pixels and are dropped once drawn; the sink form
// holds one page at a time.
// Application object: text needs a QGuiApplication (the offscreen platform will do); without one
// the build fails with renderFailed.
// Failure: throws `CreativeOutputsError`; a file that cannot be read gives an empty well.
#include "LensmereCore/Models/ContactSheetOptions.h"
#include "LensmereCore/Services/Creative/CreativeProgress.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <functional>

// Contact-sheet thumbnails are decoded at twice the cell's longer side, within these bounds.
inline constexpr int kContactSheetMinThumbnail = 240;
inline constexpr int kContactSheetMaxThumbnail = 900;
// A file name caption longer than this many characters is shortened around an ellipsis.
inline constexpr int kContactSheetMaxCaptionLength = 28;

namespace ContactSheetBuilder {

// One finished page (page number from 1, page count); it may throw to stop the build.
using PageSink = std::function<void(const QImage& page, int pageNumber, int pageCount)>;

// Each page is handed to `sink` as soon as it is drawn and released afterwards. Returns the page
// count. Throws noImages for an empty list.
int build(const QStringList& urls, const ContactSheetOptions& options, const PageSink& sink,
          const CreativeProgressCallback& onProgress = {}, const KestCancelToken& token = {});
// Every page, in order; holds all pages at once.
QList<QImage> build(const QStringList& urls, const ContactSheetOptions& options,
                    const CreativeProgressCallback& onProgress = {}, const KestCancelToken& token = {});

// A caption of at most 28 characters: longer names keep their first 13 and last 14 around "…".
QString shortenedCaption(const QString& fileName);

}  // namespace ContactSheetBuilder
