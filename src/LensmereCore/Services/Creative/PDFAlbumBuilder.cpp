/*
 * Turns images into one PDF held in memory, adding pages in list order. Both forms write through a
 * QBuffer into a byte array; the file form decodes through mapFilesInOrder and adds each page as
 * its result is handed back by index. An empty list throws before anything is written, and empty
 * output throws at the end.
 */
#include "LensmereCore/Services/Creative/PDFAlbumBuilder.h"

#include "LensmereCore/Services/Creative/CreativeOutputsError.h"
#include "LensmereCore/Services/Creative/CreativeSupport.h"
#include "LensmereCore/Services/Creative/MultiPagePDFWriter.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include <QBuffer>
#include <algorithm>

using namespace CreativeSupport;

namespace PDFAlbumBuilder {

QByteArray build(const QList<QImage>& images) {
    if (images.isEmpty()) throw CreativeOutputsError::noImages();
    QByteArray bytes;
    {
        // The inner scope destroys the writer and then the buffer before the array they write to
        // is checked and returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        MultiPagePDFWriter writer(&buffer);
        for (const QImage& image : images)
            writer.addPage(image);
        writer.finish();
    }
    if (bytes.isEmpty())
        throw CreativeOutputsError::renderFailed(QStringLiteral("Could not serialize multi-page PDF."));
    return bytes;
}

QByteArray build(const QStringList& urls, std::optional<int> maxEdge, const CreativeProgressCallback& onProgress,
                 const KestCancelToken& token) {
    if (urls.isEmpty()) throw CreativeOutputsError::noImages();
    // A limit of zero or less becomes 1, and no limit stays none. The value also sizes the window
    // below: 2048 counts as 2048 × 2048 × 4 bytes, or 16 MiB an image.
    const std::optional<int> edge = maxEdge ? std::optional<int>(std::max(*maxEdge, 1)) : std::nullopt;
    const int total = static_cast<int>(urls.size());
    const FolderBrowserService browser;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    MultiPagePDFWriter writer(&buffer);
    // Full-size decodes of camera files run to 100 MB each: only a few are kept in flight.
    const int window = edge ? windowForBytes(qint64(*edge) * qint64(*edge) * 4) : 2;
    mapFilesInOrder(
        total, window, [&](int index) { return browser.loadOrientedImage(urls[index], edge); },
        [&](int index, QImage image) {
            // A file that fails to load gets no page but still advances the progress.
            if (!image.isNull()) writer.addPage(image);
            if (onProgress) onProgress(index + 1, total);
        },
        token);
    // Tested before finishing, so a list in which no file loaded is reported as noImages and not
    // as a failed render.
    if (writer.pageCount() == 0) throw CreativeOutputsError::noImages();
    writer.finish();
    buffer.close();
    if (bytes.isEmpty())
        throw CreativeOutputsError::renderFailed(QStringLiteral("Could not serialize multi-page PDF."));
    return bytes;
}

}  // namespace PDFAlbumBuilder
