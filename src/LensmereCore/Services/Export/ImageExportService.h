#pragma once
// Turns one rendered image and one export request into the bytes of an image file, and writes
// them: an optional exact resize, an optional conversion into another colour space, then a
// one-page PDF or an encode that carries the chosen metadata groups of the source, a resolution
// and a quality; for the five lossy formats an optional file-size budget is met by a bisection
// over the quality. The same road, without writing, gives the size estimate.
//
// The service reads no files: the source's metadata comes from the caller as the raw properties
// the metadata service read (or none), and only its TIFF, Exif, IPTC and GPS groups reach the
// exported file. Exports are upright: Orientation 1, pixel-dimension tags rewritten, no thumbnail.
//
// Ownership: no state; create one and keep it, or one per call. Threading: calls may run on any
// thread at the same time. Failure: `encode` and `exportImage` throw ImageExportError (or, for
// the write, a KestError with the file system's reason); nothing is written then, and an
// existing destination is left as it was.
#include "LensmereCore/Models/ImageExportOptions.h"
#include "LensmereCore/Services/Export/ImageExportError.h"
#include "LensmereCore/Services/Metadata/ImageRawProperties.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

// The bytes of one encode and how the quality search reached them.
struct ImageExportEncoding {
    QByteArray bytes;
    int passCount = 1;                  // encodes made (at most eight with a budget)
    std::optional<double> quality;      // the quality written, for the lossy formats (0.08 … 1)
    std::optional<qint64> budgetBytes;  // the file-size budget in bytes, when one applied

    // False when a budget applied and even the smallest encode made exceeds it.
    bool budgetMet() const { return !budgetBytes || bytes.size() <= *budgetBytes; }
};

// What an export wrote.
struct ImageExportResult {
    qint64 byteCount = 0;
    int passCount = 1;
    std::optional<qint64> budgetBytes;
    bool budgetMet = true;  // callers show "⚠" instead of "✓" for a file whose budget was not met
};

class ImageExportService final {
public:
    ImageExportService() = default;

    // Encodes and writes the bytes to `destination` atomically (a temporary file in the same
    // folder, renamed into place). The folder must exist; none is created.
    ImageExportResult exportImage(const QImage& image, const ImageExportOptions& options, const QString& destination,
                                  const std::optional<ImageRawProperties>& sourceMetadata = std::nullopt) const;

    // The export of the file at `source` straight from libvips' sequential decoder to the encoder,
    // never holding the decoded image (decode and encode overlap): for JPEG, PNG, TIFF and WebP
    // without resizing, profile conversion or size budget, from a file KestPipelineSource opens.
    // The metadata, resolution and atomic write are those of `exportImage`. None when this road
    // does not apply (the caller decodes and calls `exportImage`), or when the source failed part-way
    // (a file that ends early): `unreadable` then holds the reason, and nothing was written.
    std::optional<ImageExportResult> exportPipeline(const QString& source, const ImageExportOptions& options,
                                                    const QString& destination,
                                                    const std::optional<ImageRawProperties>& sourceMetadata,
                                                    QString& unreadable) const;
    // The size the export would write; none when encoding fails. Nothing is written.
    std::optional<qint64> estimateEncodedByteSize(
        const QImage& image, const ImageExportOptions& options,
        const std::optional<ImageRawProperties>& sourceMetadata = std::nullopt) const;
    ImageExportEncoding encode(const QImage& image, const ImageExportOptions& options,
                               const std::optional<ImageRawProperties>& sourceMetadata = std::nullopt) const;

    // The image redrawn into the profile's colour space (it then carries that space, which the
    // encoded file declares); the input itself for `preserve` or when the conversion cannot run.
    QImage convertColorProfile(const QImage& image, ExportColorProfile profile) const;
    // The codec engine's exact resize: max(side, 1), stretched; the input when it cannot draw.
    QImage resize(const QImage& image, qint64 width, qint64 height) const;

    // The budget search over any single-pass encoder: a first pass at `quality`; when it exceeds
    // `budgetBytes`, exactly seven bisection passes between 0.08 and max(quality, 0.12), keeping
    // the highest quality that fits or, when none fits, the smallest pass. `singlePass` receives
    // the unclamped quality of each pass and may throw, which ends the search.
    static ImageExportEncoding searchQualityForBudget(double quality, qint64 budgetBytes,
                                                      const std::function<QByteArray(double)>& singlePass);

private:
    QByteArray encodeSinglePass(const QImage& image, ImageExportFormat format, double quality,
                                const ImageExportOptions& options,
                                const std::optional<ImageRawProperties>& sourceMetadata) const;
    QByteArray encodePDF(const QImage& image) const;
};
