// The QImageReader stage of the decoder chain (bmp, ico, icns and the other Qt image plugins),
// plus the small QImage helpers every decoder shares.
#include "KestImageCore/Decode/KestImageDecoders.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <cmath>

namespace {

// Qt picks a plugin by the file's bytes, never by its name, as every stage of the chain does.
void prepare(QImageReader& reader) {
    reader.setDecideFormatFromContent(true);
    // QImageReader::size() takes no account of an orientation transform, so leaving it off keeps
    // the sizes computed from it in step with the pixels read.
    reader.setAutoTransform(false);
}

// Bits per channel, not per pixel: RGBA64 gives 16. Half floats count as 16 and full floats as 32;
// any format not listed counts as 8.
int bitsOf(QImage::Format format) {
    switch (format) {
        case QImage::Format_Grayscale16:
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64:
        case QImage::Format_RGBA64_Premultiplied:
            return 16;
        case QImage::Format_RGBX16FPx4:
        case QImage::Format_RGBA16FPx4:
        case QImage::Format_RGBA16FPx4_Premultiplied:
            return 16;
        case QImage::Format_RGBX32FPx4:
        case QImage::Format_RGBA32FPx4:
        case QImage::Format_RGBA32FPx4_Premultiplied:
            return 32;
        default:
            return 8;
    }
}

// Qt's icon plugin claims any file that starts with 0, 1 or 2 in two 16-bit words, which a TGA
// header does. An icon directory is only believed when every entry points inside the file.
bool plausibleIconDirectory(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(6);
    if (header.size() < 6) return false;
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    const quint16 reserved = qFromLittleEndian<quint16>(h);
    const quint16 type = qFromLittleEndian<quint16>(h + 2);
    const quint16 count = qFromLittleEndian<quint16>(h + 4);
    // Type 1 is an icon and type 2 a cursor; both share this directory layout.
    if (reserved != 0 || (type != 1 && type != 2) || count == 0) return false;
    // Each entry takes 16 bytes and the count is a 16-bit value, so this reads at most 65535 * 16
    // bytes, just under 1 MB.
    const QByteArray entries = file.read(qint64(count) * 16);
    if (entries.size() < qsizetype(count) * 16) return false;
    const qint64 fileSize = file.size();
    const qint64 directoryEnd = 6 + qint64(count) * 16;
    for (int i = 0; i < count; ++i) {
        const auto* e = reinterpret_cast<const uchar*>(entries.constData()) + 16 * i;
        const quint32 bytes = qFromLittleEndian<quint32>(e + 8);
        const quint32 offset = qFromLittleEndian<quint32>(e + 12);
        // An entry's data must be non-empty, start after the directory and end within the file.
        // With one entry the directory ends at 6 + 16 = 22, so an offset of 21 is refused. The sum
        // is made in 64 bits, as two 32-bit values could wrap round and seem to fit.
        if (bytes == 0 || offset < directoryEnd || qint64(offset) + bytes > fileSize) return false;
    }
    return true;
}

bool isGray(QImage::Format format) {
    return format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16 ||
           format == QImage::Format_Alpha8;
}

}  // namespace

namespace KestDecoderSupport {

// Shrinks so that the longer side equals the bound, and never enlarges. An image that already fits
// comes back as it is, in its own format; a scaled one is premultiplied RGBA. For 4000 x 3000 and
// a bound of 1024 the scale is 0.256, which gives 1024 x 768.
QImage boundedScale(const QImage& image, int maxPixelSize) {
    if (image.isNull() || maxPixelSize <= 0) return {};
    const int longest = std::max(image.width(), image.height());
    if (longest <= maxPixelSize) return image;
    const double scale = double(maxPixelSize) / double(longest);
    // A very thin image must keep at least one pixel: 5000 x 2 bounded to 100 would round to a
    // height of 0.
    int width = std::max(1, int(std::lround(image.width() * scale)));
    int height = std::max(1, int(std::lround(image.height() * scale)));
    // The longer side is set outright, so floating-point rounding cannot leave it a pixel off the
    // bound.
    if (image.width() >= image.height())
        width = maxPixelSize;
    else
        height = maxPixelSize;
    // Smooth scaling of premultiplied pixels averages colour by coverage, so transparent
    // edges do not bleed.
    QImage premultiplied = image.format() == QImage::Format_RGBA8888_Premultiplied
                               ? image
                               : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    return premultiplied.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Brings an image to the one form the chain hands on: premultiplied RGBA with sRGB values and no
// colour space attached. An image without a valid colour space keeps its values, which are then
// taken as sRGB.
QImage normalised(QImage image) {
    if (image.isNull()) return {};
    const QColorSpace colorSpace = image.colorSpace();
    if (colorSpace.isValid() && colorSpace != QColorSpace(QColorSpace::SRgb)) {
        // These formats store palette indexes rather than colours, so they are expanded to ARGB32
        // before the conversion works on the pixels.
        if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
            image.format() == QImage::Format_MonoLSB)
            image = image.convertToFormat(QImage::Format_ARGB32);
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    // Only drops the tag and leaves the pixels alone. It has to follow the conversion, which reads
    // the source space from that tag.
    image.setColorSpace(QColorSpace());
    if (image.format() != QImage::Format_RGBA8888_Premultiplied) image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    return image;
}

}  // namespace KestDecoderSupport

namespace KestQtDecoder {

std::optional<KestDecoderProbe> probe(const QString& path) {
    QImageReader reader(path);
    prepare(reader);
    if (!reader.canRead()) return std::nullopt;
    const QByteArray detected = reader.format();
    // canRead() rests on the plugin's own claim, so an icon or cursor needs this second look
    // before the stage accepts the file.
    if ((detected == "ico" || detected == "cur") && !plausibleIconDirectory(path)) return std::nullopt;
    QSize size = reader.size();
    QImage::Format format = reader.imageFormat();
    if (!size.isValid() || size.isEmpty() || format == QImage::Format_Invalid) {
        // The plugin cannot tell without decoding; decode once to learn it.
        QImageReader decoder(path);
        prepare(decoder);
        const QImage image = decoder.read();
        if (image.isNull()) return std::nullopt;
        size = image.size();
        format = image.format();
    }
    KestDecoderProbe result;
    KestImageProperties& properties = result.properties;
    properties.pixelWidth = size.width();
    properties.pixelHeight = size.height();
    properties.hasAlpha = QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    properties.colorModel = isGray(format) ? QStringLiteral("Gray") : QStringLiteral("RGB");
    properties.bitsPerComponent = bitsOf(format);
    // Qt reports 0 for formats without a count and -1 on error; a file that got this far holds at
    // least one image.
    result.imageCount = std::max(1, reader.imageCount());
    return result;
}

QImage decode(const QString& path, int index) {
    if (index < 0) return {};
    QImageReader reader(path);
    prepare(reader);
    // Where the plugin cannot jump, the images before the wanted one are read and dropped: for
    // index 2 two reads pass over images 0 and 1. A failed read on the way means the index is out
    // of reach.
    if (index > 0 && !reader.jumpToImage(index)) {
        for (int skipped = 0; skipped < index; ++skipped) {
            if (reader.read().isNull()) return {};
        }
    }
    // Asked after the positioning above and before the read, so an oversized image is refused
    // without decoding its pixels.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kKestMaxDecodedPixels) return {};
    return KestDecoderSupport::normalised(reader.read());
}

QImage thumbnail(const QString& path, int maxPixelSize) {
    if (maxPixelSize <= 0) return {};
    QImageReader reader(path);
    prepare(reader);
    const QSize size = reader.size();
    // An unknown size gives 0, which skips the scaled read below and leaves all shrinking to
    // boundedScale.
    const int longest = size.isValid() ? std::max(size.width(), size.height()) : 0;
    // A plugin that can scale while reading is given the target size up front, by the same
    // arithmetic as boundedScale: 6000 x 4000 with a bound of 512 becomes 512 x 341.
    if (longest > maxPixelSize && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const double scale = double(maxPixelSize) / longest;
        QSize scaled(std::max(1, int(std::lround(size.width() * scale))),
                     std::max(1, int(std::lround(size.height() * scale))));
        if (size.width() >= size.height())
            scaled.setWidth(maxPixelSize);
        else
            scaled.setHeight(maxPixelSize);
        reader.setScaledSize(scaled);
    }
    // An image the plugin has already scaled passes through boundedScale unchanged; otherwise it
    // is shrunk here. Normalising first means the scaling works on sRGB values and needs no format
    // conversion of its own.
    return KestDecoderSupport::boundedScale(KestDecoderSupport::normalised(reader.read()), maxPixelSize);
}

}  // namespace KestQtDecoder
