#include "KestImageCore/Engines/KestImageCodecEngine.h"

#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Decode/KestImageSource.h"
#include "KestImageCore/Core/KestVipsBridge.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

using vips::VImage;

// MARK: - KestImageOutputFormat

namespace {

struct FormatRow {
    KestImageOutputFormat format;
    const char* raw;
    const char* extension;
    const char* uti;
    bool lossy;
};

constexpr std::array<FormatRow, 5> kFormats{{
    {KestImageOutputFormat::png, "png", "png", "public.png", false},
    {KestImageOutputFormat::jpeg, "jpeg", "jpg", "public.jpeg", true},
    {KestImageOutputFormat::heic, "heic", "heic", "public.heic", true},
    {KestImageOutputFormat::tiff, "tiff", "tiff", "public.tiff", false},
    {KestImageOutputFormat::pdf, "pdf", "pdf", "com.adobe.pdf", false},
}};

const FormatRow& rowOf(KestImageOutputFormat format) { return kFormats[size_t(format)]; }

}  // namespace

std::array<KestImageOutputFormat, 5> kestImageOutputFormatAllCases() {
    std::array<KestImageOutputFormat, 5> cases{};
    for (size_t i = 0; i < kFormats.size(); ++i) cases[i] = kFormats[i].format;
    return cases;
}

QString rawValue(KestImageOutputFormat format) { return QString::fromLatin1(rowOf(format).raw); }
QString id(KestImageOutputFormat format) { return rawValue(format); }
QString displayName(KestImageOutputFormat format) { return rawValue(format).toUpper(); }
QString fileExtension(KestImageOutputFormat format) {
    return QString::fromLatin1(rowOf(format).extension);
}
QString utTypeIdentifier(KestImageOutputFormat format) {
    return QString::fromLatin1(rowOf(format).uti);
}
bool supportsLossyQuality(KestImageOutputFormat format) { return rowOf(format).lossy; }

std::optional<KestImageOutputFormat> kestImageOutputFormatFromRawValue(const QString& text) {
    for (const FormatRow& row : kFormats) {
        if (text == QLatin1String(row.raw)) return row.format;
    }
    return std::nullopt;
}

size_t qHash(KestImageOutputFormat format, size_t seed) noexcept {
    return ::qHash(int(format), seed);
}

// MARK: - KestImageEncodeOptions

KestImageEncodeOptions::KestImageEncodeOptions(KestImageOutputFormat format_, double quality_,
                                               bool strip, std::optional<int> maxDimension_)
    : format(format_),
      quality(std::isnan(quality_) ? 0.1 : std::clamp(quality_, 0.1, 1.0)),
      stripGPSAndSensitiveEXIF(strip),
      maxDimension(maxDimension_) {}

QJsonObject KestImageEncodeOptions::toJson() const {
    QJsonObject object{{"format", rawValue(format)},
                       {"quality", quality},
                       {"stripGPSAndSensitiveEXIF", stripGPSAndSensitiveEXIF}};
    if (maxDimension) object.insert("maxDimension", *maxDimension);
    return object;
}

std::optional<KestImageEncodeOptions> KestImageEncodeOptions::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue format = object.value("format");
    const QJsonValue quality = object.value("quality");
    const QJsonValue strip = object.value("stripGPSAndSensitiveEXIF");
    if (!format.isString() || !quality.isDouble() || !strip.isBool()) return std::nullopt;
    const std::optional<KestImageOutputFormat> decodedFormat =
        kestImageOutputFormatFromRawValue(format.toString());
    if (!decodedFormat) return std::nullopt;
    std::optional<int> maxDimension;
    const QJsonValue dimension = object.value("maxDimension");
    if (!dimension.isUndefined() && !dimension.isNull()) {
        // An integer: a number without a fraction that fits.
        if (!dimension.isDouble()) return std::nullopt;
        const double number = dimension.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number || number < INT_MIN ||
            number > INT_MAX)
            return std::nullopt;
        maxDimension = int(number);
    }
    KestImageEncodeOptions options(*decodedFormat, 1.0, strip.toBool(), maxDimension);
    options.quality = quality.toDouble();
    return options;
}

// MARK: - KestImageCoreError

KestImageCoreError::KestImageCoreError(Case errorCase, QString payload, QString description)
    : KestError(std::move(description)), case_(errorCase), payload_(std::move(payload)) {}

KestImageCoreError KestImageCoreError::unreadableImage(const QString& fileName) {
    return {Case::unreadableImage, fileName, QStringLiteral("Could not decode image: ") + fileName};
}

KestImageCoreError KestImageCoreError::encodingFailed(const QString& reason) {
    return {Case::encodingFailed, reason, QStringLiteral("Failed to encode image: ") + reason};
}

KestImageCoreError KestImageCoreError::coreMLModelUnavailable(const QString& detail) {
    // The platform's model framework has no counterpart here; the text names no framework.
    return {Case::coreMLModelUnavailable, detail, QStringLiteral("Model unavailable: ") + detail};
}

KestImageCoreError KestImageCoreError::noForegroundSubject() {
    return {Case::noForegroundSubject, QString(),
            QStringLiteral("No salient foreground subject detected — try Magic Color-Key mode for "
                           "solid backgrounds.")};
}

KestImageCoreError KestImageCoreError::maskGenerationFailed() {
    return {Case::maskGenerationFailed, QString(),
            QStringLiteral("Failed to generate alpha subject mask.")};
}

// MARK: - KestImageCodecEngine

namespace {

QString lastPathComponent(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/')) trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 || trimmed.size() == 1 ? trimmed : trimmed.mid(slash + 1);
}

// A zeroed premultiplied canvas with `image` drawn stretched over it, low-quality (nearest)
// sampling, as both measurements specify.
QImage stretchedSample(const QImage& image, int width, int height) {
    QImage canvas(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull()) return canvas;
    canvas.fill(0);
    if (!image.isNull()) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, width, height), image);
    }
    return canvas;
}

int vipsQuality(double quality) {
    if (std::isnan(quality)) return 10;
    return int(std::clamp(std::lround(std::clamp(quality, -1.0, 2.0) * 100.0), 1L, 100L));
}

VipsBlob* saveHeic(const VImage& image, int quality) {
    return image.heifsave_buffer(VImage::option()
                                     ->set("Q", quality)
                                     ->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC)
                                     ->set("strip", true));
}

// libheif may be built without an HEVC encoder; find out once, with a tiny image.
bool heicEncoderAvailable() {
    static std::once_flag once;
    static bool available = false;
    std::call_once(once, [] {
        try {
            KestVipsBridge::ensureStarted();
            const VImage probe = VImage::black(64, 64, VImage::option()->set("bands", 3));
            VipsBlob* blob = saveHeic(probe, 50);
            available = blob != nullptr;
            if (blob) vips_area_unref(VIPS_AREA(blob));
        } catch (const vips::VError& error) {
            qCDebug(lcKestImageCore) << "no HEVC encoder:" << error.what();
        }
    });
    return available;
}

QByteArray takeBlob(VipsBlob* blob) {
    if (!blob) return {};
    size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(length));
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

}  // namespace

KestImageCodecEngine::KestImageCodecEngine() { KestVipsBridge::ensureStarted(); }

const QSet<QString>& KestImageCodecEngine::supportedInputExtensions() {
    static const QSet<QString> extensions{"png", "jpg", "jpeg", "heic", "heif", "webp",
                                          "tiff", "tif", "bmp", "gif", "dng", "cr2",
                                          "cr3", "nef", "arw", "raf", "orf", "rw2"};
    return extensions;
}

QImage KestImageCodecEngine::loadCGImage(const QString& path) const {
    if (const std::optional<KestImageSource> source = KestImageSource::open(path)) {
        QImage image = source->createOrientedImage();
        if (image.isNull()) image = source->createImage(0);
        if (!image.isNull()) return image;
    }
    throw KestImageCoreError::unreadableImage(lastPathComponent(path));
}

std::optional<KestImageMetadataSummary> KestImageCodecEngine::inspectMetadata(
    const QString& path) const {
    const std::optional<KestImageSource> source = KestImageSource::open(path);
    if (!source) return std::nullopt;
    const KestImageProperties& properties = source->properties();
    KestImageMetadataSummary summary;
    summary.width = int(std::clamp<qint64>(properties.pixelWidth, 0, INT_MAX));
    summary.height = int(std::clamp<qint64>(properties.pixelHeight, 0, INT_MAX));
    summary.colorSpaceName = properties.colorModel.value_or(QStringLiteral("RGB"));
    summary.hasAlpha = properties.hasAlpha.value_or(false);
    summary.hasGPS = properties.hasGPS;
    summary.cameraModel = properties.cameraModel;
    if (properties.dpiWidth && std::isfinite(*properties.dpiWidth) &&
        std::fabs(*properties.dpiWidth) < INT_MAX)
        summary.dpi = int(std::lround(*properties.dpiWidth));
    return summary;
}

KestImageRGBHistogram KestImageCodecEngine::computeHistogram(const QImage& image, int bins) const {
    const qint64 n = std::max(bins, 8);
    KestImageRGBHistogram histogram;
    histogram.red.assign(size_t(n), 0.0);
    histogram.green.assign(size_t(n), 0.0);
    histogram.blue.assign(size_t(n), 0.0);
    histogram.luma.assign(size_t(n), 0.0);

    const int width = std::clamp(image.width(), 16, 220);
    const int height = std::clamp(image.height(), 16, 220);
    const QImage sample = stretchedSample(image, width, height);
    if (sample.isNull()) return histogram;

    const auto binOf = [n](qint64 value) { return size_t(std::min(n * value / 256, n - 1)); };
    for (int y = 0; y < height; ++y) {
        const uchar* p = sample.constScanLine(y);
        for (int x = 0; x < width; ++x, p += 4) {
            const int r = p[0];
            const int g = p[1];
            const int b = p[2];
            const qint64 luma = std::lround(0.2126 * r + 0.7152 * g + 0.0722 * b);
            histogram.red[binOf(r)] += 1;
            histogram.green[binOf(g)] += 1;
            histogram.blue[binOf(b)] += 1;
            histogram.luma[binOf(luma)] += 1;
        }
    }
    for (std::vector<double>* channel :
         {&histogram.red, &histogram.green, &histogram.blue, &histogram.luma}) {
        const double peak = std::max(*std::max_element(channel->begin(), channel->end()), 1.0);
        for (double& value : *channel) value /= peak;
    }
    return histogram;
}

QStringList KestImageCodecEngine::extractDominantHexPalette(const QImage& image,
                                                            int maxColors) const {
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
            if (p[3] <= 32) continue;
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
    for (const auto& entry : buckets) sorted.push_back(entry.second);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Bucket& a, const Bucket& b) { return a.count > b.count; });

    const size_t take = std::min(sorted.size(), size_t(std::max(maxColors, 1)));
    QStringList palette;
    palette.reserve(qsizetype(take));
    for (size_t i = 0; i < take; ++i) {
        const Bucket& bucket = sorted[i];
        const qint64 count = std::max<qint64>(bucket.count, 1);
        const auto channel = [count](qint64 sum) { return int(std::min<qint64>(sum / count, 255)); };
        palette.append(QString::asprintf("#%02X%02X%02X", channel(bucket.red),
                                         channel(bucket.green), channel(bucket.blue)));
    }
    return palette;
}

namespace {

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
    if (image.width() == targetWidth && image.height() == targetHeight) return image;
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
        if (!view) throw std::runtime_error("no view");
        const bool opaque = everyPixelOpaque(source);
        const double horizontal = double(targetWidth) / source.width();
        const double vertical = double(targetHeight) / source.height();
        // gap 0 for moderate reductions: the whole reduction by the Lanczos kernel, no box
        // pre-shrink first (libvips' vertical box shrink is many times slower than the kernel on
        // large images).
        const double gap = std::max(1.0 / horizontal, 1.0 / vertical) > kKernelOnlyReduction ? 2.0 : 0.0;
        VImage input = opaque ? view->extract_band(0, VImage::option()->set("n", 3)) : *view;
        VImage resized = input.resize(horizontal, VImage::option()
                                                      ->set("vscale", vertical)
                                                      ->set("kernel", VIPS_KERNEL_LANCZOS3)
                                                      ->set("gap", gap));
        if (resized.width() != targetWidth || resized.height() != targetHeight) {
            // Rounding may leave a pixel over or under; settle it at the far edges.
            resized = resized.embed(0, 0, targetWidth, targetHeight,
                                    VImage::option()->set("extend", VIPS_EXTEND_COPY));
        }
        if (opaque) resized = resized.bandjoin_const({255.0});
        const QImage result = KestVipsBridge::fromPremultiplied(resized);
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
    const int limit = std::max(maxDimension, 16);
    const int longest = std::max(image.width(), image.height());
    if (limit >= longest) return image;
    const double scale = double(limit) / double(longest);
    const int width = std::max(1, int(std::lround(scale * image.width())));
    const int height = std::max(1, int(std::lround(scale * image.height())));
    return resize(image, width, height);
}

QByteArray KestImageCodecEngine::encodeSinglePagePDF(const QImage& image) const {
    if (image.isNull())
        throw KestImageCoreError::encodingFailed(QStringLiteral("Could not initialize PDF context"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        throw KestImageCoreError::encodingFailed(QStringLiteral("Could not initialize PDF context"));
    {
        QPdfWriter writer(&buffer);
        // 72 dots per inch: one device pixel is one PDF point, so the media box is the pixel size.
        writer.setResolution(72);
        const QPageSize pageSize(QSizeF(image.width(), image.height()), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch);
        if (!writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF())))
            throw KestImageCoreError::encodingFailed(
                QStringLiteral("Could not initialize PDF context"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw KestImageCoreError::encodingFailed(
                QStringLiteral("Could not initialize PDF context"));
        painter.drawImage(QRectF(0, 0, image.width(), image.height()), image);
        painter.end();
    }
    buffer.close();
    return bytes;
}

QByteArray KestImageCodecEngine::encode(const QImage& input,
                                        const KestImageEncodeOptions& options) const {
    const QImage image =
        options.maxDimension ? aspectFittedResize(input, *options.maxDimension) : input;
    if (options.format == KestImageOutputFormat::pdf) return encodeSinglePagePDF(image);

    const QString name = displayName(options.format);
    if (options.format == KestImageOutputFormat::heic && !heicEncoderAvailable())
        throw KestImageCoreError::encodingFailed(QStringLiteral("Destination could not be created for ") +
                                                 name);
    const auto failed = [&name] {
        return KestImageCoreError::encodingFailed(QStringLiteral("libvips failed to finalize ") + name);
    };
    if (image.isNull()) throw failed();

    // The encoded file holds pixels only: no Exif (so no GPS block, whatever the flag says, and
    // no orientation), no XMP, no profile (untagged means sRGB).
    try {
        QByteArray bytes;
        switch (options.format) {
        case KestImageOutputFormat::jpeg: {
            // JPEG has no alpha: the premultiplied colour is the image over black, as written.
            const std::optional<VImage> view = KestVipsBridge::premultipliedView(image);
            if (!view) throw failed();
            const VImage rgb = view->extract_band(0, VImage::option()->set("n", 3));
            bytes = takeBlob(rgb.jpegsave_buffer(VImage::option()
                                                     ->set("Q", vipsQuality(options.quality))
                                                     ->set("strip", true)));
            break;
        }
        case KestImageOutputFormat::png:
        case KestImageOutputFormat::heic:
        case KestImageOutputFormat::tiff: {
            std::optional<VImage> pixels = KestVipsBridge::fromQImage(image);
            if (!pixels) throw failed();
            if (KestVipsBridge::isOpaque(image)) *pixels = pixels->extract_band(0, VImage::option()->set("n", 3));
            if (options.format == KestImageOutputFormat::png)
                bytes = takeBlob(pixels->pngsave_buffer(VImage::option()->set("strip", true)));
            else if (options.format == KestImageOutputFormat::tiff)
                bytes = takeBlob(pixels->tiffsave_buffer(VImage::option()->set("strip", true)));
            else
                bytes = takeBlob(saveHeic(*pixels, vipsQuality(options.quality)));
            break;
        }
        case KestImageOutputFormat::pdf:
            break;
        }
        if (bytes.isEmpty()) throw failed();
        return bytes;
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "encode failed:" << error.what();
        throw failed();
    }
}

void KestImageCodecEngine::write(const QImage& image, const QString& path,
                                 const KestImageEncodeOptions& options) const {
    const QByteArray bytes = encode(image, options);

    const QString folder = QFileInfo(path).absolutePath();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()),
                                        error);
    if (error)
        throw KestError(QStringLiteral("Could not create the folder “%1”: %2")
                            .arg(folder, QString::fromStdString(error.message())));

    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw KestError(QStringLiteral("Could not write “%1”: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw KestError(QStringLiteral("Could not write “%1”: %2").arg(path, reason));
    }
    if (!file.commit())
        throw KestError(QStringLiteral("Could not write “%1”: %2").arg(path, file.errorString()));
}
