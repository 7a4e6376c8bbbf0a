/*
 * Decodes image files, reads their metadata, measures colours, resizes through libvips and encodes
 * to bytes or a file. A write goes through encode, which first bounds the size by way of
 * aspectFittedResize and resize, then, for formats other than PDF, converts to untagged sRGB
 * before calling the encoder. Both measurements draw the image onto a small premultiplied canvas
 * and count its pixels. The constructor starts libvips, so resize can count on it. Failed loads
 * and encodes throw, while a failed libvips resize falls back to Qt's scaling.
 */
#include "KestImageCore/Engines/KestImageCodecEngine.h"

#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestImageCore/Decode/KestImageLoader.h"
#include "KestImageCore/Encode/KestImageEncoder.h"
#include "KestKit/Utilities/KestAtomicFile.h"
#include "KestKit/Utilities/KestPaths.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

using vips::VImage;

// MARK: - KestImageOutputFormat

namespace {

// One output format's file extension, uniform type identifier and whether its quality setting
// loses detail.
struct FormatRow {
    const char* extension;
    const char* uti;
    bool lossy;
};

// By case.
constexpr std::array<FormatRow, caseCount<KestImageOutputFormat>()> kFormats{{
    {"png", "public.png", false},
    {"jpg", "public.jpeg", true},
    {"heic", "public.heic", true},
    {"tiff", "public.tiff", false},
    {"pdf", "com.adobe.pdf", false},
}};

const FormatRow& rowOf(KestImageOutputFormat format) {
    // Indexes by the enum's numeric value, so the rows of kFormats must stay in declaration order.
    // A case added without a row still compiles, but its strings are null pointers.
    return kFormats[size_t(format)];
}

}  // namespace

QString displayName(KestImageOutputFormat format) {
    return rawValue(format).toUpper();
}
QString fileExtension(KestImageOutputFormat format) {
    return QString::fromLatin1(rowOf(format).extension);
}
QString utTypeIdentifier(KestImageOutputFormat format) {
    return QString::fromLatin1(rowOf(format).uti);
}
bool supportsLossyQuality(KestImageOutputFormat format) {
    return rowOf(format).lossy;
}

// MARK: - KestImageEncodeOptions

KestImageEncodeOptions::KestImageEncodeOptions(KestImageOutputFormat format_, double quality_, bool strip,
                                               std::optional<int> maxDimension_)
    : format(format_),
      quality(std::isnan(quality_) ? 0.1 : std::clamp(quality_, 0.1, 1.0)),
      stripGPSAndSensitiveEXIF(strip),
      maxDimension(maxDimension_) {}

QJsonObject KestImageEncodeOptions::toJson() const {
    QJsonObject object{
        {"format", rawValue(format)}, {"quality", quality}, {"stripGPSAndSensitiveEXIF", stripGPSAndSensitiveEXIF}};
    // Left out when there is no limit; fromJson reads an absent key and a null alike as no limit.
    if (maxDimension) object.insert("maxDimension", *maxDimension);
    return object;
}

std::optional<KestImageEncodeOptions> KestImageEncodeOptions::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue format = object.value("format");
    const QJsonValue quality = object.value("quality");
    const QJsonValue strip = object.value("stripGPSAndSensitiveEXIF");
    // A missing key comes back as an undefined value and fails these type tests, which makes all
    // three keys required.
    if (!format.isString() || !quality.isDouble() || !strip.isBool()) return std::nullopt;
    const std::optional<KestImageOutputFormat> decodedFormat = fromRawValue<KestImageOutputFormat>(format.toString());
    if (!decodedFormat) return std::nullopt;
    std::optional<int> maxDimension;
    const QJsonValue dimension = object.value("maxDimension");
    if (!dimension.isUndefined() && !dimension.isNull()) {
        // An integer: a number without a fraction that fits.
        if (!dimension.isDouble()) return std::nullopt;
        const double number = dimension.toDouble();
        // The range must be checked before the cast below, since converting a double that doesn't
        // fit an int is undefined behaviour. 2048.0 passes; 2048.5 and 3e9 reject the whole
        // record.
        if (!std::isfinite(number) || std::trunc(number) != number || number < INT_MIN || number > INT_MAX)
            return std::nullopt;
        maxDimension = int(number);
    }
    // The 1.0 only satisfies the constructor, which clamps. Setting the field afterwards keeps the
    // stored number, so a quality of 0.05 stays 0.05 and doesn't become 0.1.
    KestImageEncodeOptions options(*decodedFormat, 1.0, strip.toBool(), maxDimension);
    options.quality = quality.toDouble();
    return options;
}

// MARK: - KestImageCodecEngine

namespace {

// A zeroed premultiplied canvas with `image` drawn stretched over it, low-quality (nearest)
// sampling, as both measurements specify.
QImage stretchedSample(const QImage& image, int width, int height) {
    // This format stores bytes as red, green, blue, alpha on every platform, and both callers
    // index pixels that way. Colours are premultiplied, so half-transparent white reads as about
    // 128.
    QImage canvas(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull()) return canvas;
    // A new QImage holds uninitialised memory and the painter blends over it. The fill also makes
    // a null input come out as a fully transparent canvas.
    canvas.fill(0);
    if (!image.isNull()) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, width, height), image);
    }
    return canvas;
}

}  // namespace

KestImageCodecEngine::KestImageCodecEngine() {
    KestVipsBridge::ensureStarted();
}

const QSet<QString>& KestImageCodecEngine::supportedInputExtensions() {
    // Entries are lower case without a dot and the lookup is case-sensitive, so "JPG" has to be
    // lowered before it is looked up.
    static const QSet<QString> extensions{"png", "jpg", "jpeg", "heic", "heif", "webp", "tiff", "tif", "bmp",
                                          "gif", "dng", "cr2",  "cr3",  "nef",  "arw",  "raf",  "orf", "rw2"};
    return extensions;
}

QImage KestImageCodecEngine::loadImage(const QString& path) const {
    KestDecodeResult decoded = KestImageLoader::load(path);
    // The error carries just the last path component, not the folders.
    if (!decoded.ok()) throw KestImageCoreError::unreadableImage(KestPaths::lastPathComponent(path));
    return std::move(decoded.image);
}

std::optional<KestImageMetadataSummary> KestImageCodecEngine::inspectMetadata(const QString& path) const {
    const std::optional<KestImageSource> source = KestImageLoader::open(path);
    if (!source) return std::nullopt;
    const KestImageProperties& properties = source->properties();
    KestImageMetadataSummary summary;
    // The source sizes are 64-bit; clamping keeps a huge or negative one from wrapping when
    // narrowed to int.
    summary.width = int(std::clamp<qint64>(properties.pixelWidth, 0, INT_MAX));
    summary.height = int(std::clamp<qint64>(properties.pixelHeight, 0, INT_MAX));
    summary.colorSpaceName = properties.colorModel.value_or(QStringLiteral("RGB"));
    summary.hasAlpha = properties.hasAlpha.value_or(false);
    summary.hasGPS = properties.hasGPS;
    summary.cameraModel = properties.cameraModel;
    // lround's result has to fit an int, so NaN, infinite and oversized values leave dpi at its
    // default. A stored 71.99 becomes 72.
    if (properties.dpiWidth && std::isfinite(*properties.dpiWidth) && std::fabs(*properties.dpiWidth) < INT_MAX)
        summary.dpi = int(std::lround(*properties.dpiWidth));
    return summary;
}

KestImageRGBHistogram KestImageCodecEngine::computeHistogram(const QImage& image, int bins) const {
    // Requests below eight, zero and negatives included, get eight bins. The 64-bit type keeps n *
    // value in binOf from overflowing for large counts.
    const qint64 n = std::max(bins, 8);
    KestImageRGBHistogram histogram;
    histogram.red.assign(size_t(n), 0.0);
    histogram.green.assign(size_t(n), 0.0);
    histogram.blue.assign(size_t(n), 0.0);
    histogram.luma.assign(size_t(n), 0.0);

    // Each side is clamped on its own, so proportions are not kept: 4000×3000 is sampled at
    // 220×220 and a side of 10 is stretched to 16. The loop below thus visits at most 48,400
    // pixels.
    const int width = std::clamp(image.width(), 16, 220);
    const int height = std::clamp(image.height(), 16, 220);
    const QImage sample = stretchedSample(image, width, height);
    if (sample.isNull()) return histogram;

    // Spreads levels 0 to 255 evenly over the bins. With n = 64, level 128 lands in bin 64 * 128 /
    // 256 = 32 and level 255 in bin 63, the last one.
    const auto binOf = [n](qint64 value) { return size_t(std::min(n * value / 256, n - 1)); };
    for (int y = 0; y < height; ++y) {
        const uchar* p = sample.constScanLine(y);
        for (int x = 0; x < width; ++x, p += 4) {
            const int r = p[0];
            const int g = p[1];
            const int b = p[2];
            // Rec. 709 weights, which add up to 1, so luma stays within 0 to 255. The bytes are
            // premultiplied, so fully transparent pixels count as black.
            const qint64 luma = std::lround(0.2126 * r + 0.7152 * g + 0.0722 * b);
            histogram.red[binOf(r)] += 1;
            histogram.green[binOf(g)] += 1;
            histogram.blue[binOf(b)] += 1;
            histogram.luma[binOf(luma)] += 1;
        }
    }
    for (std::vector<double>* channel : {&histogram.red, &histogram.green, &histogram.blue, &histogram.luma}) {
        // Each channel is divided by its own tallest bin, which becomes 1, so heights can't be
        // compared between channels. With a peak of 500, a bin of 125 becomes 0.25.
        const double peak = std::max(*std::max_element(channel->begin(), channel->end()), 1.0);
        for (double& value : *channel)
            value /= peak;
    }
    return histogram;
}

// Sorts 48×48 sampled pixels into buckets 16 levels wide per channel, ranks the buckets by pixel
// count and reports the mean colour of each leading one. Close shades can fall on two sides of a
// bucket border and appear as separate entries.
QStringList KestImageCodecEngine::extractDominantHexPalette(const QImage& image, int maxColors) const {
    constexpr int kSide = 48;
    const QImage sample = stretchedSample(image, kSide, kSide);
    if (sample.isNull()) return {};

    struct Bucket {
        int key = 0;
        qint64 count = 0;
        qint64 red = 0;
        qint64 green = 0;
        qint64 blue = 0;
    };
    std::map<int, Bucket> buckets;  // key order, so equal counts come out in bucket order
    for (int y = 0; y < kSide; ++y) {
        const uchar* p = sample.constScanLine(y);
        for (int x = 0; x < kSide; ++x, p += 4) {
            // Nearly transparent pixels don't vote: alpha 32 is skipped and 33 counts. A fully
            // transparent image therefore gives an empty palette.
            if (p[3] <= 32) continue;
            // Packs the top four bits of each channel into one number. Red 200, green 100, blue 50
            // gives 12 * 256 + 96 + 3 = 3171, or 0xC63.
            const int key = (p[0] / 16) * 256 + (p[1] & 0xF0) + p[2] / 16;
            Bucket& bucket = buckets[key];
            bucket.key = key;
            bucket.count += 1;
            bucket.red += p[0];
            bucket.green += p[1];
            bucket.blue += p[2];
        }
    }
    std::vector<Bucket> sorted;
    sorted.reserve(buckets.size());
    for (const auto& entry : buckets)
        sorted.push_back(entry.second);
    // Must be the stable sort, as std::sort could shuffle equal counts and lose the key order
    // taken from the map.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Bucket& a, const Bucket& b) { return a.count > b.count; });

    // Zero or negative maxColors still asks for one colour, and the result is shorter than asked
    // when fewer buckets exist.
    const size_t take = std::min(sorted.size(), size_t(std::max(maxColors, 1)));
    QStringList palette;
    palette.reserve(qsizetype(take));
    for (size_t i = 0; i < take; ++i) {
        const Bucket& bucket = sorted[i];
        const qint64 count = std::max<qint64>(bucket.count, 1);
        // Integer division drops the fraction: reds of 200, 201 and 201 sum to 602 and give 200,
        // printed as C8.
        const auto channel = [count](qint64 sum) { return int(std::min<qint64>(sum / count, 255)); };
        palette.append(
            QString::asprintf("#%02X%02X%02X", channel(bucket.red), channel(bucket.green), channel(bucket.blue)));
    }
    return palette;
}

namespace {

// Needs four-byte pixels with alpha last, so resize converts to that format before calling it. It
// stops at the first pixel that isn't fully opaque.
bool everyPixelOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const uchar* p = image.constScanLine(y) + 3;
        for (int x = 0; x < image.width(); ++x, p += 4)
            if (*p != 255) return false;
    }
    return true;
}

// Reductions up to this factor go through the Lanczos kernel alone; beyond it the kernel would
// pass libvips' size limit (about 333x fails outright), so a box shrink comes first.
constexpr double kKernelOnlyReduction = 16.0;

}  // namespace

QImage KestImageCodecEngine::resize(const QImage& image, int width, int height) const {
    const int targetWidth = std::max(width, 1);
    const int targetHeight = std::max(height, 1);
    // An image already of the target size comes back as it is, still in its own pixel format.
    if (image.width() == targetWidth && image.height() == targetHeight) return image;
    // Besides having nothing to scale, a null image would make the scale factors below divide by
    // zero.
    if (image.isNull()) return image;
    // Lanczos 3 through libvips, on the premultiplied bytes: resampling premultiplied colour is
    // what keeps transparent edges from bleeding, and Lanczos keeps downscaled detail sharper than
    // Qt's smooth (box/bilinear) scaling. An opaque image is resampled without its alpha, which
    // the kernel's rounding would otherwise leave a level or two below opaque.
    const QImage source = image.format() == QImage::Format_RGBA8888_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    try {
        const std::optional<VImage> view = KestVipsBridge::premultipliedView(source);
        // Thrown to reach the handler below, which logs it and lets the Qt scaling take over.
        if (!view) throw std::runtime_error("no view");
        const bool opaque = everyPixelOpaque(source);
        // The two factors are independent, so the shape may change. Going from 4000×3000 to
        // 200×150 both are 0.05, a reduction of 20, which is above 16 and selects the gap of 2.0;
        // going to 1000×750 the reduction is 4 and the gap is 0.
        const double horizontal = double(targetWidth) / source.width();
        const double vertical = double(targetHeight) / source.height();
        // gap 0 for moderate reductions: the whole reduction by the Lanczos kernel, no box
        // pre-shrink first (libvips' vertical box shrink is many times slower than the kernel on
        // large images).
        const double gap = std::max(1.0 / horizontal, 1.0 / vertical) > kKernelOnlyReduction ? 2.0 : 0.0;
        VImage input = opaque ? view->extract_band(0, VImage::option()->set("n", 3)) : *view;
        VImage resized = input.resize(
            horizontal,
            VImage::option()->set("vscale", vertical)->set("kernel", VIPS_KERNEL_LANCZOS3)->set("gap", gap));
        if (resized.width() != targetWidth || resized.height() != targetHeight) {
            // Rounding may leave a pixel over or under; settle it at the far edges.
            resized = resized.embed(0, 0, targetWidth, targetHeight, VImage::option()->set("extend", VIPS_EXTEND_COPY));
        }
        // Puts back the alpha band left out above. This has to follow the resize and the embed, so
        // that the alpha is exactly 255 everywhere.
        if (opaque) resized = resized.bandjoin_const({255.0});
        const QImage result = KestVipsBridge::fromPremultiplied(resized);
        // A null or wrongly sized result is not returned; control leaves the try block and reaches
        // the Qt scaling.
        if (result.size() == QSize(targetWidth, targetHeight)) return result;
        qCDebug(lcKestImageCore) << "resize gave" << result.size() << "for" << QSize(targetWidth, targetHeight);
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "resize failed:" << error.what();
    } catch (const std::exception& error) {
        qCDebug(lcKestImageCore) << "resize failed:" << error.what();
    }
    // Never the input unchanged: the caller asked for this size and reports that it got it.
    return source.scaled(targetWidth, targetHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

QImage KestImageCodecEngine::aspectFittedResize(const QImage& image, int maxDimension) const {
    // Limits under 16, including zero and negatives, are treated as 16.
    const int limit = std::max(maxDimension, 16);
    const int longest = std::max(image.width(), image.height());
    // This method only shrinks. The test also returns a null image, whose longest side is 0,
    // before the division below.
    if (limit >= longest) return image;
    const double scale = double(limit) / double(longest);
    // For 4000×3000 and a limit of 1600 the scale is 0.4, giving 1600×1200. A 10000×3 strip
    // limited to 1000 would round to a height of 0, so each side is kept at 1 or more.
    const int width = std::max(1, int(std::lround(scale * image.width())));
    const int height = std::max(1, int(std::lround(scale * image.height())));
    return resize(image, width, height);
}

QByteArray KestImageCodecEngine::encode(const QImage& input, const KestImageEncodeOptions& options) const {
    // Done ahead of the format branches, so the size limit applies to PDF pages too.
    QImage image = options.maxDimension ? aspectFittedResize(input, *options.maxDimension) : input;
    // PDF returns from this block with its own error text; it is passed no quality and skips the
    // colour conversion further down.
    if (options.format == KestImageOutputFormat::pdf) {
        const std::optional<QByteArray> page =
            image.isNull() ? std::nullopt : KestImageEncoder::encode(image, {.format = KestImageEncoder::Format::pdf});
        if (!page) throw KestImageCoreError::encodingFailed(QStringLiteral("Could not initialize PDF context"));
        return *page;
    }

    const QString name = displayName(options.format);
    KestImageEncoder::Format format = KestImageEncoder::Format::png;
    switch (options.format) {
        case KestImageOutputFormat::png:
            format = KestImageEncoder::Format::png;
            break;
        case KestImageOutputFormat::jpeg:
            format = KestImageEncoder::Format::jpeg;
            break;
        case KestImageOutputFormat::heic:
            format = KestImageEncoder::Format::heic;
            break;
        case KestImageOutputFormat::tiff:
            format = KestImageEncoder::Format::tiff;
            break;
        // Already returned above; the case is here so the switch covers the whole enum.
        case KestImageOutputFormat::pdf:
            break;
    }
    // HEIC support is asked about beforehand, so a build without it gets a different message from
    // a failed encode.
    if (format == KestImageEncoder::Format::heic && !KestImageEncoder::canEncode(format))
        throw KestImageCoreError::encodingFailed(QStringLiteral("Destination could not be created for ") + name);
    if (image.isNull()) throw KestImageCoreError::encodingFailed(QStringLiteral("libvips failed to finalize ") + name);

    // The encoded file holds pixels only: no Exif (so no GPS block, whatever the flag says, and
    // no orientation), no XMP, no profile (untagged means sRGB) and no resolution of its own.
    if (image.colorSpace().isValid()) {
        // Pixels must be converted before the tag is removed. Dropping the tag first would leave,
        // say, Display P3 numbers to be read as sRGB and shift the colours. An untagged image
        // skips this block and is taken as sRGB.
        if (image.colorSpace() != QColorSpace(QColorSpace::SRgb))
            image = image.convertedToColorSpace(QColorSpace(QColorSpace::SRgb));
        image.setColorSpace(QColorSpace());
    }
    const std::optional<QByteArray> bytes =
        KestImageEncoder::encode(image, {.format = format, .quality = options.quality});
    if (!bytes) throw KestImageCoreError::encodingFailed(QStringLiteral("libvips failed to finalize ") + name);
    return *bytes;
}

void KestImageCodecEngine::write(const QImage& image, const QString& path,
                                 const KestImageEncodeOptions& options) const {
    // The encoding is evaluated before the file call begins, so if it throws, nothing has been
    // done at the destination path.
    KestAtomicFile::write(path, encode(image, options), {.createFolders = true});
}
