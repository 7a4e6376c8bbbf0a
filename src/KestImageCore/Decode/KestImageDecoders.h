#pragma once
// The four decoders behind KestImageSource, private to KestImageCore. Each one sniffs a file by its
// content, reads its header into KestImageProperties, and decodes whole frames or bounded
// thumbnails as RGBA8888 premultiplied sRGB. None throws: library errors end as none or a null image.
// Threading: every function is safe from any thread; nothing is shared between calls.
#include "KestImageCore/Decode/KestImageSource.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vips/vips8>

// A file of a few kilobytes can claim a canvas of gigapixels. Whole-frame decodes are refused
// above 2^28 pixels (1 GiB of RGBA, the bound the animation decoder keeps too). Thumbnails that
// libvips streams (shrink-on-load, line by line) are refused above 2^30 pixels; decoders that
// hold the whole frame even for a thumbnail keep the whole-frame bound. A GIF decoder allocates
// its whole canvas for every frame, and no real GIF comes near 2^26 pixels.
inline constexpr qint64 kKestMaxDecodedPixels = qint64(1) << 28;
inline constexpr qint64 kKestMaxStreamedPixels = qint64(1) << 30;
inline constexpr qint64 kKestMaxGifCanvasPixels = qint64(1) << 26;

struct KestDecoderProbe {
    KestImageProperties properties;
    int imageCount = 1;
    // The largest stored pixel count this decoder may decode whole, and as a thumbnail.
    qint64 maxImagePixels = kKestMaxDecodedPixels;
    qint64 maxThumbnailPixels = kKestMaxDecodedPixels;
};

namespace KestVipsDecoder {
// What libvips would do with the file: not at all, as one of its own formats, or as a TIFF
// container (which camera raw files often are, so libraw gets a say first).
enum class Sniff { NotVips, Native, TiffContainer };
Sniff sniff(const QString& path);
std::optional<KestDecoderProbe> probe(const QString& path);
QImage decode(const QString& path, int index, int imageCount);
QImage thumbnail(const QString& path, int maxPixelSize);
// The description of an ICC profile (lcms2), or none for an unreadable profile.
std::optional<QString> profileDescription(const void* data, size_t size);
}  // namespace KestVipsDecoder

namespace KestRawDecoder {
std::optional<KestDecoderProbe> probe(const QString& path);
QImage decode(const QString& path);
QImage thumbnail(const QString& path, int maxPixelSize);
}  // namespace KestRawDecoder

namespace KestQtDecoder {
std::optional<KestDecoderProbe> probe(const QString& path);
QImage decode(const QString& path, int index);
QImage thumbnail(const QString& path, int maxPixelSize);
}  // namespace KestQtDecoder

namespace KestMagickDecoder {
std::optional<KestDecoderProbe> probe(const QString& path);
QImage decode(const QString& path);
}  // namespace KestMagickDecoder

namespace KestDecoderSupport {
// Downscales so the longer side is exactly `maxPixelSize` (never enlarges), keeping the aspect.
QImage boundedScale(const QImage& image, int maxPixelSize);
// Any QImage to RGBA8888 premultiplied sRGB.
QImage normalised(QImage image);
// The image marked to be rendered by one libvips worker. libvips 8.14's thread pool can abort
// the process (a failed g_assert) when a worker stops on a decode error while another is
// allocating work; one worker cannot race. Loaders decode sequentially anyway, so rendering a
// file this way costs no measurable time.
vips::VImage renderedByOneWorker(const vips::VImage& image);
}  // namespace KestDecoderSupport
