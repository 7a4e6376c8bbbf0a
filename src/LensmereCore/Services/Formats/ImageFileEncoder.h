#pragma once
// Encodes one decoded (upright) image as the bytes of a file in one of the export formats other
// than PDF, with the metadata blocks, resolution, colour profile and quality asked for.
//
// The pixels, profile and resolution come from KestImageEncoder. The metadata is exiv2's: for the
// formats exiv2 writes (JPEG, PNG, TIFF, WebP) it goes in afterwards through exiv2 (onto the head
// alone of a JPEG or PNG streamed into its file, `writePipeline`; a streamed TIFF gets its blocks
// as bytes from the encoder, `writePipelineTiff`); for those it cannot (HEIC and AVIF as libheif
// items, JPEG XL as boxes of its container) it is handed to the encoder as bytes; GIF carries none.
// Every file written here follows the upright rules: Orientation 1, pixel-dimension tags rewritten
// to the pixels written, no embedded thumbnail. The image's colour space is declared when it
// carries an ICC profile (after a profile conversion); an image without one is written untagged
// (sRGB).
//
// Threading: safe from any thread; nothing is shared between calls. Failure: none and a debug
// log line; nothing throws.
#include "KestImageCore/Encode/KestTiffFile.h"
#include "LensmereCore/Models/ImageExportFormat.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exif.hpp>
#include <exiv2/iptc.hpp>
#include <exiv2/xmp_exiv2.hpp>
#pragma GCC diagnostic pop

// What a file carries beside its pixels.
class KestAtomicFile;
namespace vips {
class VImage;
}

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
// The same for a libvips pipeline of `size` upright 8-bit sRGB pixels without alpha, as JPEG, PNG,
// TIFF or WebP (none for the other formats): the file encodes as the pipeline decodes. `failure`
// gets libvips' reason when the pipeline fails (KestImageEncoder::encodePipeline).
std::optional<QByteArray> encodePipeline(const vips::VImage& pixels, QSize size, const ImageEncodeRequest& request,
                                         QString* failure = nullptr);

// The same pipeline as a JPEG or PNG file written straight into `file` (open, empty): the file is the one
// `encodePipeline` makes, byte for byte, without the file in memory. Results as for writePipelineTiff.
KestTiffFile::Result writePipeline(const vips::VImage& pixels, QSize size, const ImageEncodeRequest& request,
                                   KestAtomicFile& file, QString& failure);

// The same pipeline as a TIFF file written straight into `file` (open, empty), the blocks beside the pixels, so
// neither the decoded image nor the file is held in memory. Anything but `written` leaves the reason in `failure`:
// libvips' for the source, the system's for the file, exiv2's for the metadata (`encodeFailed`).
KestTiffFile::Result writePipelineTiff(const vips::VImage& pixels, QSize size, const ImageEncodeRequest& request,
                                       KestAtomicFile& file, QString& failure);

// The export formats, in declaration order, that this machine's encoder can write, plus `pdf`
// always. The encoder tries a tiny encode of each format once per process (the answer cannot
// change while the program runs); nothing throws.
std::vector<ImageExportFormat> availableFormats();

}  // namespace ImageFileEncoder
