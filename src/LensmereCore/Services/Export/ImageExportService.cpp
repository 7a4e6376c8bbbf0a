/*
 * Prepares an image once, by resize and then colour conversion, encodes it and writes the bytes.
 * An export and a size estimate both go through encode, so the estimate runs the same steps and
 * differs only in writing nothing. encode picks one of three roads: PDF, the quality search when a
 * budget applies, or one plain pass. exportPipeline is a separate road from source file to
 * destination; when it returns none with `unreadable` empty, the caller falls back to exportImage.
 * Both roads build their encode request themselves, so a change to one needs the same change in
 * the other.
 */
#include "LensmereCore/Services/Export/ImageExportService.h"

#include "KestImageCore/Decode/KestPipelineSource.h"
#include "KestImageCore/Encode/KestImageEncoder.h"
#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "KestKit/Utilities/KestAtomicFile.h"
#include "LensmereCore/Services/Formats/ExportColorProfileICC.h"
#include "LensmereCore/Services/Formats/ImageFileEncoder.h"

#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// A resize whose canvas would pass this many pixels (2 GiB of RGBA) cannot make its bitmap.
constexpr qint64 kMaximumCanvasPixels = qint64(1) << 29;
// Keeps the search range open above the 0.08 floor when the requested quality is very low. A
// request of 0.05 is searched between 0.08 and 0.12, so its first middle is 0.10.
constexpr double kBudgetSearchMinimumHigh = 0.12;
// Each pass halves the range: from 0.08 … 0.9, seven passes narrow a width of 0.82 to about
// 0.0064.
constexpr int kBudgetBisectionPasses = 7;

// The quality a lossy file is written with: limited to 0.08 … 1; not a number counts as the floor.
double writtenQuality(double quality) {
    // Tested before the clamp because every comparison with a NaN is false, so std::clamp would
    // hand it back.
    if (std::isnan(quality)) return kExportMinimumQuality;
    return std::clamp(quality, kExportMinimumQuality, kExportMaximumQuality);
}

// A budget under the minimum is ignored, not raised to it. Formats without a quality setting
// ignore budgets too, since the search would have nothing to vary.
bool budgetApplies(const ImageExportOptions& options) {
    return options.targetMaxFileSizeKB && *options.targetMaxFileSizeKB >= kExportMinimumBudgetKB &&
           supportsQuality(options.format);
}

// KB of 1,024 bytes; a budget too large for a 64-bit byte count is unlimited in effect.
qint64 budgetBytes(qint64 kilobytes) {
    // Divides the limit instead of testing the product, because a signed multiplication that
    // overflows is undefined.
    if (kilobytes > std::numeric_limits<qint64>::max() / kExportBytesPerKB) return std::numeric_limits<qint64>::max();
    return kilobytes * kExportBytesPerKB;
}

// Merges the three Exif-type groups into one list. Exiv2's add appends without looking for
// duplicates, so a key held by two groups would be carried twice.
EmbeddedMetadata carriedMetadata(const ImageRawProperties& source) {
    EmbeddedMetadata metadata;
    for (const Exiv2::ExifData& group : {source.exifGroup(), source.tiffGroup(), source.gpsGroup()}) {
        for (const Exiv2::Exifdatum& datum : group)
            metadata.exif.add(datum);
    }
    metadata.iptc = source.iptcGroup();
    metadata.xmp = source.iptcXmpGroup();
    return metadata;
}

}  // namespace

ImageExportEncoding ImageExportService::searchQualityForBudget(double quality, qint64 budget,
                                                               const std::function<QByteArray(double)>& singlePass) {
    // A NaN would pass through std::max below and make the upper bound, and with it every middle,
    // NaN.
    if (std::isnan(quality)) quality = kExportMinimumQuality;
    ImageExportEncoding result;
    result.budgetBytes = budget;
    result.bytes = singlePass(quality);
    result.quality = writtenQuality(quality);
    result.passCount = 1;
    // A first pass that fits ends the search at once, so a generous budget costs one encode and
    // never raises the quality above the request.
    if (result.bytes.size() <= budget) return result;

    double low = kExportMinimumQuality;
    double high = std::max(quality, kBudgetSearchMinimumHigh);
    for (int pass = 0; pass < kBudgetBisectionPasses; ++pass) {
        // When 0.9 is too large, the first middle is 0.49. If that fits, the next is 0.695,
        // otherwise 0.285.
        const double mid = (low + high) / 2;
        QByteArray bytes = singlePass(mid);
        ++result.passCount;
        if (bytes.size() <= budget) {
            // Replaces an earlier fit without comparing: `low` has risen to that fit's quality, so
            // this middle is the higher of the two.
            result.bytes = std::move(bytes);
            result.quality = writtenQuality(mid);
            low = mid;
        } else {
            high = mid;
            // Until something fits, the smallest oversized result is kept. Once a fit is stored,
            // the first condition is false and a later oversized pass cannot displace it.
            if (result.bytes.size() > budget && bytes.size() < result.bytes.size()) {
                result.bytes = std::move(bytes);
                result.quality = writtenQuality(mid);
            }
        }
    }
    return result;
}

QImage ImageExportService::resize(const QImage& image, qint64 width, qint64 height) const {
    const qint64 targetWidth = std::clamp<qint64>(width, 1, INT_MAX);
    const qint64 targetHeight = std::clamp<qint64>(height, 1, INT_MAX);
    // The clamps make the divisor at least 1. At a height of 16,384 the limit is a width of
    // 32,768, which is still drawn, while 32,769 returns the input unscaled.
    if (targetWidth > kMaximumCanvasPixels / targetHeight) return image;
    return KestImageCodecEngine().resize(image, int(targetWidth), int(targetHeight));
}

// A missing profile or a failed conversion is not reported: the export goes on with the colours
// the image already had.
QImage ImageExportService::convertColorProfile(const QImage& image, ExportColorProfile profile) const {
    if (profile == ExportColorProfile::preserve) return image;
    const QByteArray icc = ExportColorProfileICC::iccProfile(profile);
    if (icc.isEmpty()) return image;
    const QImage converted = ExportColorProfileICC::convert(image, icc);
    return converted.isNull() ? image : converted;
}

// A null image never reaches the encoder and ends in the same error as a failed encode.
QByteArray ImageExportService::encodePDF(const QImage& image) const {
    const std::optional<QByteArray> bytes =
        image.isNull() ? std::nullopt : KestImageEncoder::encode(image, {.format = KestImageEncoder::Format::pdf});
    if (!bytes) throw ImageExportError::encodingFailed(QStringLiteral("Could not create PDF page."));
    return *bytes;
}

QByteArray ImageExportService::encodeSinglePass(const QImage& image, ImageExportFormat format, double quality,
                                                const ImageExportOptions& options,
                                                const std::optional<ImageRawProperties>& sourceMetadata) const {
    // Quality is clamped here, which is why the search may pass on values outside the written
    // range.
    ImageEncodeRequest request{format, writtenQuality(quality), std::nullopt, {}};
    // A resolution outside the limits is left out of the request, not moved to the nearest limit.
    if (options.targetDPI && *options.targetDPI >= kExportMinimumDPI && *options.targetDPI <= kExportMaximumDPI)
        request.dpi = options.targetDPI;
    if (!options.stripMetadata && sourceMetadata) request.metadata = carriedMetadata(*sourceMetadata);

    std::optional<QByteArray> bytes = ImageFileEncoder::encode(image, request);
    if (bytes) return *bytes;
    // Only now ask whether this machine has an encoder for the format at all: the answer costs a
    // trial encode of every format, once per process.
    const std::vector<ImageExportFormat> writable = ImageFileEncoder::availableFormats();
    if (std::find(writable.begin(), writable.end(), format) == writable.end())
        throw ImageExportError::encodingFailed(QStringLiteral("Unsupported export format: ") + displayName(format));
    throw ImageExportError::encodingFailed(QStringLiteral("Could not encode ") + displayName(format));
}

ImageExportEncoding ImageExportService::encode(const QImage& input, const ImageExportOptions& options,
                                               const std::optional<ImageRawProperties>& sourceMetadata) const {
    QImage image = input;
    // Both steps run before any encode, so the up to eight passes of a budget search share one
    // prepared image.
    if (options.resizeEnabled) image = resize(image, options.targetWidth, options.targetHeight);
    if (options.colorProfile != ExportColorProfile::preserve) image = convertColorProfile(image, options.colorProfile);

    // Returns before the budget, quality, resolution and metadata options are looked at, so none
    // of them affects a PDF. The result keeps one pass and no budget, which counts as met.
    if (options.format == ImageExportFormat::pdf) {
        ImageExportEncoding encoding;
        encoding.bytes = encodePDF(image);
        return encoding;
    }
    if (budgetApplies(options)) {
        return searchQualityForBudget(options.quality, budgetBytes(*options.targetMaxFileSizeKB), [&](double quality) {
            return encodeSinglePass(image, options.format, quality, options, sourceMetadata);
        });
    }
    ImageExportEncoding encoding;
    encoding.bytes = encodeSinglePass(image, options.format, options.quality, options, sourceMetadata);
    if (supportsQuality(options.format)) encoding.quality = writtenQuality(options.quality);
    return encoding;
}

// Costs as much as the real encode, including all passes of a budget search.
std::optional<qint64> ImageExportService::estimateEncodedByteSize(
    const QImage& image, const ImageExportOptions& options,
    const std::optional<ImageRawProperties>& sourceMetadata) const {
    try {
        return qint64(encode(image, options, sourceMetadata).bytes.size());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<ImageExportResult> ImageExportService::exportPipeline(
    const QString& source, const ImageExportOptions& options, const QString& destination,
    const std::optional<ImageRawProperties>& sourceMetadata, QString& unreadable) const {
    // Cleared first because the caller tells "this road does not apply" from "the source failed"
    // by this text alone.
    unreadable.clear();
    const ImageExportFormat format = options.format;
    if (format != ImageExportFormat::jpeg && format != ImageExportFormat::png && format != ImageExportFormat::tiff &&
        format != ImageExportFormat::webp)
        return std::nullopt;
    // A budget is excluded because its search encodes repeatedly, while a sequential source is
    // read through once.
    if (options.resizeEnabled || options.colorProfile != ExportColorProfile::preserve || budgetApplies(options))
        return std::nullopt;
    const std::optional<vips::VImage> pixels = KestPipelineSource::open(source);
    if (!pixels) return std::nullopt;

    ImageEncodeRequest request{format, writtenQuality(options.quality), std::nullopt, {}};
    if (options.targetDPI && *options.targetDPI >= kExportMinimumDPI && *options.targetDPI <= kExportMaximumDPI)
        request.dpi = options.targetDPI;
    if (!options.stripMetadata && sourceMetadata) request.metadata = carriedMetadata(*sourceMetadata);
    QString failure;
    // WebP is the exception: it is encoded in memory below and written afterwards.
    if (format != ImageExportFormat::webp) {
        // JPEG, PNG and TIFF go straight into the file as the saver writes them.
        KestAtomicFile file(destination);
        file.open();
        const QSize size(pixels->width(), pixels->height());
        // Both writers report the same four results. A failing source returns none with a reason,
        // whereas a failed write or encode throws, as decoding again would not help there.
        switch (format == ImageExportFormat::tiff
                    ? ImageFileEncoder::writePipelineTiff(*pixels, size, request, file, failure)
                    : ImageFileEncoder::writePipeline(*pixels, size, request, file, failure)) {
            case KestTiffFile::Result::written:
                break;
            case KestTiffFile::Result::sourceFailed:
                file.cancel();
                unreadable = failure;
                return std::nullopt;
            case KestTiffFile::Result::writeFailed:
                // The one text of a failed write, as the other formats' writes report it.
                file.cancel();
                throw KestAtomicFileError(KestAtomicFileError::Stage::write, destination, failure);
            case KestTiffFile::Result::encodeFailed:
                file.cancel();
                throw ImageExportError::encodingFailed(QStringLiteral("Could not encode ") + displayName(format) +
                                                       QStringLiteral(": ") + failure);
        }
        // Only the `written` case gets here; the other cases cancel the file and leave the
        // function.
        file.commit();
        ImageExportResult result;
        // The bytes were streamed and never held, so the size is read from the finished file,
        // which has to follow the commit.
        result.byteCount = QFileInfo(destination).size();
        result.passCount = 1;
        return result;
    }
    const std::optional<QByteArray> bytes =
        ImageFileEncoder::encodePipeline(*pixels, QSize(pixels->width(), pixels->height()), request, &failure);
    // An empty reason means the encode itself failed and throws; a filled one is passed back as a
    // problem with the source.
    if (!bytes) {
        // The encoders write to memory: what fails here is the source being read, or exiv2.
        if (failure.isEmpty())
            throw ImageExportError::encodingFailed(QStringLiteral("Could not encode ") + displayName(format));
        unreadable = failure;
        return std::nullopt;
    }
    KestAtomicFile::write(destination, *bytes);
    ImageExportResult result;
    result.byteCount = bytes->size();
    result.passCount = 1;
    return result;
}

ImageExportResult ImageExportService::exportImage(const QImage& image, const ImageExportOptions& options,
                                                  const QString& destination,
                                                  const std::optional<ImageRawProperties>& sourceMetadata) const {
    // Encoding finishes before the destination is touched, so an encoder error leaves it alone. A
    // missed budget is no error: the file is written and budgetMet is false.
    const ImageExportEncoding encoding = encode(image, options, sourceMetadata);

    // The destination is either the old file or the whole new one. The folder is not created.
    KestAtomicFile::write(destination, encoding.bytes);

    ImageExportResult result;
    result.byteCount = encoding.bytes.size();
    result.passCount = encoding.passCount;
    result.budgetBytes = encoding.budgetBytes;
    result.budgetMet = encoding.budgetMet();
    return result;
}
