#pragma once
// The one encoder: a decoded (upright) image as the bytes of a JPEG, PNG, HEIC, AVIF, WebP,
// JPEG XL, TIFF, GIF or one-page PDF file, with the quality, resolution and metadata blocks asked
// for. The blocks come as bytes (an Exif block as its TIFF structure, an XMP packet, an ICC
// profile), so no metadata library is needed here.
//
// The pixels go through libvips' savers, except WebP (libwebp, multi-threaded) and HEIC and AVIF
// (libheif, the AV1 encoder on all cores at speed 6). Where this encoder builds the container
// (HEIC, AVIF, JPEG XL) it writes the Exif and XMP blocks itself; for JPEG, PNG, TIFF and WebP it
// writes pixels, profile and resolution only, and the caller adds the blocks with its metadata
// library (`writesMetadataBlocks`). GIF and PDF carry none. A resolution is stated only when one
// is asked — except in TIFF, whose baseline requires one (72 dpi then). An image without a colour
// profile is written untagged (sRGB); the profile is the request's, else the image's own.
//
// Threading: safe from any thread; nothing is shared between calls but the once-made answers of
// `canEncode`. Failure: none (and a debug log line); nothing throws.
#include "KestImageCore/Encode/KestImageEncodeFormat.h"
#include "KestImageCore/Encode/KestTiffFile.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class KestAtomicFile;
typedef struct _VipsBlob VipsBlob;
namespace vips {
class VImage;
}

namespace KestImageEncoder {

using Format = KestImageEncodeFormat;

struct Request {
    Format format = Format::png;
    double quality = 0.88;                     // 0…1, read for the lossy formats (jpeg, heic, avif, webp, jxl)
    std::optional<double> dpi = std::nullopt;  // stated as the file's resolution when present
    QByteArray exif = {};                      // the Exif block's TIFF structure (what follows "Exif\0\0")
    QByteArray xmp = {};                       // an XMP packet
    QByteArray icc = {};                       // a colour profile; empty: the image's own, if it carries one
    QByteArray iptc = {};                      // an IPTC-IIM record, written by writePipelineTiff only
};

std::optional<QByteArray> encode(const QImage& image, const Request& request);

// A libvips pipeline of 3- or 4-band 8-bit pixels, already in the target colour space, as a JPEG,
// PNG, TIFF or WebP file, with the savers' settings of `encode` (WebP through libvips' saver, the
// same encoder at the same quality and effort). The pipeline runs as the saver pulls it, so a
// sequential source decodes while the file encodes. None for another format, or when the pipeline
// fails (a source that ends early, for one): `failure` then gets libvips' reason.
std::optional<QByteArray> encodePipeline(const vips::VImage& pixels, const Request& request,
                                         QString* failure = nullptr);

// The same pipeline as a TIFF file written straight into `file` (open, empty), with the request's Exif block, XMP
// packet and IPTC record written beside the pixels: the file never passes through memory. Anything but `written`
// leaves the reason in `failure`: libvips' for the source, the system's for the file.
KestTiffFile::Result writePipelineTiff(const vips::VImage& pixels, const Request& request, KestAtomicFile& file,
                                       QString& failure);

// The same pipeline as a JPEG or PNG file written straight into `file` (open, empty). What precedes the pixel data
// (a JPEG's segments through its scan header, a PNG's chunks before its first IDAT) is held until it is complete and
// handed to `head` as a file of its own, closed by the format's end marker (EOI, IEND); what `head` returns, ending
// in that marker still, is written in its place (the marker dropped) and the pixel data follows as the saver writes
// it. So the caller's metadata goes in as if onto the finished file, without the file passing through memory.
// `head` runs on one of libvips' threads; it returns none with the reason in its second argument when it fails
// (`encodeFailed`). Anything but `written` leaves the reason in `failure`, as for TIFF.
using HeadRewrite = std::function<std::optional<QByteArray>(QByteArray head, QString& failure)>;
KestTiffFile::Result writePipeline(const vips::VImage& pixels, const Request& request, KestAtomicFile& file,
                                   const HeadRewrite& head, QString& failure);

// True for the formats whose Exif and XMP blocks `encode` writes (heic, avif, jxl).
bool writesMetadataBlocks(Format format);

// Whether this machine can write the format: a saver being registered is not enough (HEIC and AVIF
// need x265 and aom), so each format is proven by encoding a small image, once per process.
bool canEncode(Format format);

// The bytes of a libvips blob, which is released.
QByteArray takeBlob(VipsBlob* blob);

// The AV1 encoder's speed: libaom at 6 (libheif's 0…9 scale), with every core, compresses a
// 24-megapixel photo in about three seconds; libvips' default effort takes several times as long
// for a file barely smaller.
inline constexpr int kAvifSpeed = 6;

}  // namespace KestImageEncoder
