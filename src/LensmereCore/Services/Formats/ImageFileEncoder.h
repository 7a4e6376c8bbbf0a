#pragma once
// Encodes one decoded (upright) image as the bytes of a file in one of the export formats other
// than PDF, with the metadata blocks, resolution, colour profile and quality asked for.
//
// The pixels go through libvips' savers, except WebP (libwebp, multi-threaded) and HEIC and AVIF
// (libheif, with the AV1 encoder on all cores at speed 6). The metadata goes in afterwards, through
// exiv2, for the formats exiv2 writes (JPEG, PNG, TIFF, WebP), and through the encoder itself for
// those it cannot (HEIC and AVIF as libheif items, JPEG XL as boxes of its container); GIF carries
// none. Every file written here follows the upright rules: Orientation 1, pixel-dimension tags
// rewritten to the pixels written, no embedded thumbnail. The image's colour space is declared when it carries an
// ICC profile (after a profile conversion); an image without one is written untagged (sRGB).
//
// Threading: safe from any thread; nothing is shared between calls. Failure: none and a debug
// log line; nothing throws.
#include "LensmereCore/Models/ImageExportFormat.h"

#include <QByteArray>
#include <QImage>
#include <optional>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exif.hpp>
#include <exiv2/iptc.hpp>
#include <exiv2/xmp_exiv2.hpp>
#pragma GCC diagnostic pop

// What a file carries beside its pixels.
struct EmbeddedMetadata {
    Exiv2::ExifData exif;
    // Written as IPTC-IIM where the format holds it (JPEG, TIFF, PNG) and always mirrored into the
    // XMP, which is how HEIC, AVIF, WebP and JPEG XL carry IPTC fields.
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;

    bool empty() const { return exif.empty() && iptc.empty() && xmp.empty(); }
};

struct ImageEncodeRequest {
    ImageExportFormat format;   // any but pdf
    double quality = 0.88;      // 0…1; read for the lossy formats only
    std::optional<qint64> dpi;  // recorded as the file's resolution when present
    EmbeddedMetadata metadata;
};

namespace ImageFileEncoder {

std::optional<QByteArray> encode(const QImage& image, const ImageEncodeRequest& request);

// The AV1 encoder's speed: libaom at 6 (libheif's 0…9 scale), with every core, compresses a
// 24-megapixel photo in about three seconds; libvips' default effort takes several times as long
// for a file barely smaller.
inline constexpr int kAvifSpeed = 6;

}  // namespace ImageFileEncoder
