#pragma once
// The four decoders behind KestImageSource, private to KestImageCore. Each one sniffs a file by its
// content, reads its header into KestImageProperties, and decodes whole frames or bounded
// thumbnails as RGBA8888 premultiplied sRGB. None throws: library errors end as none or a null image.
// Threading: every function is safe from any thread; nothing is shared between calls.
#include "KestImageCore/KestImageSource.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct KestDecoderProbe {
    KestImageProperties properties;
    int imageCount = 1;
};

// Decodes above this many pixels are refused: the RGBA buffer alone would pass 2 GiB, and a tiny
// file can claim such a size. Thumbnails stream through libvips and need no such bound.
inline constexpr qint64 kKestMaxDecodedPixels = qint64(1) << 29;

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
}  // namespace KestDecoderSupport
