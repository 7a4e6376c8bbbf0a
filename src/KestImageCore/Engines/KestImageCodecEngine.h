#pragma once
// The image engines' service for getting pixels in and out: decoding files into upright images,
// measuring images (histograms, dominant colours, a metadata summary), resizing, and encoding as
// PNG, JPEG, HEIC, TIFF or a one-page PDF (through KestImageEncoder), and the value types that travel with
// it. Its error, `KestImageCoreError`, has a header of its own.
//
// Ownership: an engine holds no state; images go in and come out by value (QImage is shared
// copy-on-write, so "the same image" is the same QImage, equal `cacheKey()`).
// Threading: one engine may serve calls from several threads at once; each call works on its own
// buffers.
// Failure: `loadImage`, `encode` and `write` throw (`KestImageCoreError`, or for `write` a
// `KestError` with the file system's reason); `resize` and `aspectFittedResize` return their input
// when they cannot draw; `inspectMetadata` returns none for anything it cannot read.
// Application object: none is needed. The PDF step (QPdfWriter) draws only an image, no text, so it
// works under a QCoreApplication or with no application object at all.
#include "KestImageCore/Core/KestImageCoreError.h"
#include "KestKit/Utilities/KestError.h"
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// Output formats, in this order; raw values are the case names.
enum class KestImageOutputFormat { png, jpeg, heic, tiff, pdf };

template <>
struct KestRawValues<KestImageOutputFormat> {
    static constexpr std::array<std::pair<KestImageOutputFormat, std::string_view>, 5> table{{
        {KestImageOutputFormat::png, "png"},
        {KestImageOutputFormat::jpeg, "jpeg"},
        {KestImageOutputFormat::heic, "heic"},
        {KestImageOutputFormat::tiff, "tiff"},
        {KestImageOutputFormat::pdf, "pdf"},
    }};
};
KEST_CHECK_RAW_VALUES(KestImageOutputFormat);

QString displayName(KestImageOutputFormat format);        // the raw value in upper case
QString fileExtension(KestImageOutputFormat format);      // "png", "jpg", "heic", "tiff", "pdf"
QString utTypeIdentifier(KestImageOutputFormat format);   // "public.png", "public.jpeg" …
bool supportsLossyQuality(KestImageOutputFormat format);  // jpeg and heic

struct KestImageEncodeOptions {
    KestImageOutputFormat format;
    double quality;                   // lossy quality, jpeg and heic only
    bool stripGPSAndSensitiveEXIF;    // the output carries no GPS block
    std::optional<int> maxDimension;  // fit the longer side first (never below 16)

    // Clamps `quality` into 0.1 … 1 (NaN counts as the floor).
    KestImageEncodeOptions(KestImageOutputFormat format, double quality, bool stripGPSAndSensitiveEXIF,
                           std::optional<int> maxDimension);

    // Always "format", "quality", "stripGPSAndSensitiveEXIF"; "maxDimension" only when present.
    QJsonObject toJson() const;
    // The first three keys are required (a missing key or wrong type fails the record); a missing
    // or null "maxDimension" is absent. "quality" is taken as stored, without the clamp.
    static std::optional<KestImageEncodeOptions> fromJson(const QJsonValue& value);

    bool operator==(const KestImageEncodeOptions&) const = default;
};

struct KestImageRGBHistogram {
    std::vector<double> red;
    std::vector<double> green;
    std::vector<double> blue;
    std::vector<double> luma;
    bool operator==(const KestImageRGBHistogram&) const = default;
};

struct KestImageMetadataSummary {
    int width = 0;
    int height = 0;
    QString colorSpaceName;
    bool hasAlpha = false;
    bool hasGPS = false;
    std::optional<QString> cameraModel;
    std::optional<int> dpi;
    bool operator==(const KestImageMetadataSummary&) const = default;
};

class KestImageCodecEngine final {
public:
    KestImageCodecEngine();

    // The 18 lower-case extensions the engine names as inputs; no operation consults them.
    static const QSet<QString>& supportedInputExtensions();

    // The decoded, orientation-applied image (through KestImageLoader); throws unreadableImage
    // with the file name.
    QImage loadImage(const QString& path) const;
    std::optional<KestImageMetadataSummary> inspectMetadata(const QString& path) const;
    KestImageRGBHistogram computeHistogram(const QImage& image, int bins) const;
    // Hexadecimal "#RRGGBB" texts, most frequent first; equal counts keep bucket order.
    QStringList extractDominantHexPalette(const QImage& image, int maxColors) const;
    // Exactly max(width,1) × max(height,1), stretched; the same image when already that size.
    QImage resize(const QImage& image, int width, int height) const;
    // Scaled down so the longer side is at most max(maxDimension, 16); never enlarged.
    QImage aspectFittedResize(const QImage& image, int maxDimension) const;
    // The encoded file's bytes; throws encodingFailed.
    QByteArray encode(const QImage& image, const KestImageEncodeOptions& options) const;
    // Encodes, creates missing parent folders, and replaces the file atomically.
    void write(const QImage& image, const QString& path, const KestImageEncodeOptions& options) const;
};
