// The libvips stage of the decoder chain: every format libvips reads natively.
#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestImageCore/Core/KestVipsModules.h"
#include "KestImageCore/Decode/KestImageDecoders.h"

#include <lcms2.h>
#include <QFile>
#include <QSet>
#include <cmath>
#include <mutex>

using vips::VImage;

namespace {

// libvips reads "name[options]" from any file name that ends in "]", and no escape keeps such a
// name whole; those files are read through a source opened on the file instead. (A few loaders,
// such as OpenEXR's, read only by name, so the name is used whenever it is safe.)
bool nameIsSafe(const QByteArray& name) {
    return !name.endsWith(']');
}

VImage openImage(const QString& path, vips::VOption* options) {
    KestVipsModules::ensureFor(path);
    const QByteArray name = QFile::encodeName(path);
    if (nameIsSafe(name)) return VImage::new_from_file(name.constData(), options);
    return VImage::new_from_source(vips::VSource::new_from_file(name.constData()), "", options);
}

// The loaders that make libvips the decoder. Others it has (matrix, csv, fits, analyze, magick,
// openslide) are either not photographs or belong to a later stage of the chain.
const QSet<QByteArray>& nativeLoaders() {
    static const QSet<QByteArray> loaders{"jpegload", "pngload",  "gifload", "webpload",    "heifload",
                                          "jxlload",  "jp2kload", "svgload", "openexrload", "ppmload",
                                          "radload",  "vipsload", "pdfload"};
    return loaders;
}

std::optional<QString> stringField(const VImage& image, const char* name) {
    if (image.get_typeof(name) == 0) return std::nullopt;
    char* text = nullptr;
    if (vips_image_get_as_string(image.get_image(), name, &text) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    QString value = QString::fromUtf8(text);
    g_free(text);
    return value;
}

// libvips shows an Exif text as "value (value, ASCII, n components, m bytes)"; the value itself may
// hold parentheses, so find the split where the repeated value matches.
std::optional<QString> exifAsciiValue(const QString& shown) {
    qsizetype at = shown.indexOf(QLatin1String(" ("));
    while (at >= 0) {
        const QString value = shown.left(at);
        if (shown.mid(at + 2).startsWith(value + QLatin1String(", ASCII, "))) return value;
        at = shown.indexOf(QLatin1String(" ("), at + 1);
    }
    return std::nullopt;
}

int bitsOf(VipsBandFormat format) {
    switch (format) {
        case VIPS_FORMAT_UCHAR:
        case VIPS_FORMAT_CHAR:
            return 8;
        case VIPS_FORMAT_USHORT:
        case VIPS_FORMAT_SHORT:
            return 16;
        case VIPS_FORMAT_DOUBLE:
        case VIPS_FORMAT_DPCOMPLEX:
            return 64;
        default:
            return 32;
    }
}

QString colorModelOf(const VImage& image) {
    switch (image.interpretation()) {
        case VIPS_INTERPRETATION_B_W:
        case VIPS_INTERPRETATION_GREY16:
            return QStringLiteral("Gray");
        case VIPS_INTERPRETATION_CMYK:
            return QStringLiteral("CMYK");
        case VIPS_INTERPRETATION_LAB:
        case VIPS_INTERPRETATION_LABQ:
        case VIPS_INTERPRETATION_LABS:
        case VIPS_INTERPRETATION_LCH:
        case VIPS_INTERPRETATION_CMC:
            return QStringLiteral("Lab");
        case VIPS_INTERPRETATION_MULTIBAND:
            return image.bands() < 3 ? QStringLiteral("Gray") : QStringLiteral("RGB");
        default:
            return QStringLiteral("RGB");
    }
}

// Whether a PNG states its resolution: a pHYs chunk in metres before the image data. libvips
// reports 72 dpi for a PNG without one, as it does for a JPEG without JFIF or Exif resolution.
bool pngStatesResolution(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8)) return false;
    for (int chunk = 0; chunk < 64; ++chunk) {
        const QByteArray header = file.read(8);
        if (header.size() < 8) return false;
        const quint32 length = (quint32(uchar(header[0])) << 24) | (quint32(uchar(header[1])) << 16) |
                               (quint32(uchar(header[2])) << 8) | quint32(uchar(header[3]));
        const QByteArray type = header.mid(4, 4);
        if (type == "IDAT" || type == "IEND") return false;
        if (type == "pHYs") {
            const QByteArray payload = file.read(9);
            return length == 9 && payload.size() == 9 && payload[8] == '\x01';  // unit: the metre
        }
        if (!file.seek(file.pos() + qint64(length) + 4)) return false;
    }
    return false;
}

// Whether the resolution libvips reports is the file's own rather than its default.
bool statesResolution(const VImage& image, const QString& path) {
    const QByteArray loader =
        image.get_typeof(VIPS_META_LOADER) != 0 ? QByteArray(image.get_string(VIPS_META_LOADER)) : QByteArray();
    if (image.get_typeof(VIPS_META_RESOLUTION_UNIT) != 0) return true;
    if (loader.startsWith("jpegload")) return false;
    // libvips says 1 pixel per millimetre when other files state no resolution, and its PNG
    // saver writes that default out as a pHYs chunk.
    if (image.xres() == 1.0) return false;
    return !loader.startsWith("pngload") || pngStatesResolution(path);
}

// The Exif block's own resolution in dots per inch. libvips' WebP loader reads the block's unit
// but leaves its resolution at the default, so the value is taken from the tag's text,
// "300/1 (300, Rational, 1 components, 8 bytes)".
std::optional<double> exifDpi(const VImage& image) {
    const std::optional<QString> text = stringField(image, "exif-ifd0-XResolution");
    if (!text) return std::nullopt;
    const qsizetype open = text->indexOf(u'(');
    const qsizetype comma = text->indexOf(u',', open);
    if (open < 0 || comma < 0) return std::nullopt;
    bool ok = false;
    const double value = text->mid(open + 1, comma - open - 1).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
    const std::optional<QString> unit = stringField(image, "exif-ifd0-ResolutionUnit");
    return unit && unit->startsWith(u'3') ? value * 2.54 : value;
}

KestImageProperties propertiesOf(const VImage& image, const QString& path) {
    KestImageProperties properties;
    properties.pixelWidth = image.width();
    properties.pixelHeight = image.height();
    if (image.get_typeof(VIPS_META_ORIENTATION) != 0) {
        const int orientation = image.get_int(VIPS_META_ORIENTATION);
        if (orientation >= 1 && orientation <= 8) properties.orientation = orientation;
    }
    if (statesResolution(image, path)) {
        const std::optional<double> fromExif = image.xres() == 1.0 ? exifDpi(image) : std::nullopt;
        const double dpi = std::round(fromExif.value_or(image.xres() * 25.4) * 100.0) / 100.0;
        if (std::isfinite(dpi) && dpi > 0) properties.dpiWidth = dpi;
    }
    properties.hasAlpha = vips_image_hasalpha(image.get_image()) != 0;
    properties.colorModel = colorModelOf(image);
    if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
        const void* data = nullptr;
        size_t size = 0;
        if (vips_image_get_blob(image.get_image(), VIPS_META_ICC_NAME, &data, &size) == 0)
            properties.profileName = KestVipsDecoder::profileDescription(data, size);
        else
            vips_error_clear();
    }
    gchar** fields = vips_image_get_fields(image.get_image());
    for (int i = 0; fields && fields[i]; ++i) {
        if (g_str_has_prefix(fields[i], "exif-ifd3-")) properties.hasGPS = true;
    }
    g_strfreev(fields);
    if (const std::optional<QString> model = stringField(image, "exif-ifd0-Model")) {
        if (std::optional<QString> value = exifAsciiValue(*model); value && !value->isEmpty())
            properties.cameraModel = *value;
    }
    properties.bitsPerComponent = bitsOf(image.format());
    return properties;
}

void cmsSilence(cmsContext, cmsUInt32Number, const char*) {}

}  // namespace

namespace KestDecoderSupport {

VImage renderedByOneWorker(const VImage& image) {
    VImage marked = image.copy();
    marked.set(VIPS_META_CONCURRENCY, 1);
    return marked;
}

}  // namespace KestDecoderSupport

namespace KestVipsDecoder {

std::optional<QString> profileDescription(const void* data, size_t size) {
    if (!data || size < 128 || size > (size_t(1) << 30)) return std::nullopt;
    static std::once_flag once;
    std::call_once(once, [] { cmsSetLogErrorHandler(cmsSilence); });
    cmsHPROFILE profile = cmsOpenProfileFromMem(data, cmsUInt32Number(size));
    if (!profile) return std::nullopt;
    std::optional<QString> description;
    const cmsUInt32Number needed = cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    if (needed > 1 && needed < 65536) {
        QByteArray text(qsizetype(needed), '\0');
        cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text.data(), needed);
        text.truncate(qsizetype(qstrnlen(text.constData(), uint(text.size()))));
        if (!text.isEmpty()) description = QString::fromLatin1(text).trimmed();
    }
    cmsCloseProfile(profile);
    return description;
}

Sniff sniff(const QString& path) {
    KestVipsBridge::ensureStarted();
    KestVipsModules::ensureFor(path);
    const QByteArray name = QFile::encodeName(path);
    const char* loader = nullptr;
    if (nameIsSafe(name)) {
        loader = vips_foreign_find_load(name.constData());
    } else {
        try {
            const vips::VSource source = vips::VSource::new_from_file(name.constData());
            loader = vips_foreign_find_load_source(source.get_source());
        } catch (const vips::VError&) {
            loader = nullptr;
        }
    }
    if (!loader) {
        vips_error_clear();
        return Sniff::NotVips;
    }
    const char* nickname = vips_nickname_find(g_type_from_name(loader));
    const QByteArray nick = nickname ? QByteArray(nickname) : QByteArray();
    if (nick == "tiffload") return Sniff::TiffContainer;
    return nativeLoaders().contains(nick) ? Sniff::Native : Sniff::NotVips;
}

std::optional<KestDecoderProbe> probe(const QString& path) {
    KestVipsBridge::ensureStarted();
    try {
        // Opening reads the header only; pixels are decoded when something asks for them.
        const VImage image = openImage(path, VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        if (image.width() <= 0 || image.height() <= 0) return std::nullopt;
        KestDecoderProbe result;
        result.properties = propertiesOf(image, path);
        const QByteArray loader =
            image.get_typeof(VIPS_META_LOADER) != 0 ? QByteArray(image.get_string(VIPS_META_LOADER)) : QByteArray();
        if (loader.startsWith("gifload")) {
            result.maxImagePixels = result.maxThumbnailPixels = kKestMaxGifCanvasPixels;
        } else if (!loader.startsWith("heifload") && !loader.startsWith("jxlload")) {
            result.maxThumbnailPixels = kKestMaxStreamedPixels;
        }
        if (image.get_typeof(VIPS_META_N_PAGES) != 0) result.imageCount = std::max(1, image.get_int(VIPS_META_N_PAGES));
        return result;
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "libvips cannot open" << path << error.what();
        return std::nullopt;
    }
}

QImage decode(const QString& path, int index, int imageCount) {
    if (index < 0 || index >= imageCount) return {};
    KestVipsBridge::ensureStarted();
    try {
        vips::VOption* options = VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL);
        if (imageCount > 1) options->set("page", index);
        const VImage image = openImage(path, options);
        if (qint64(image.width()) * image.height() > kKestMaxDecodedPixels) return {};
        return KestVipsBridge::toQImage(KestDecoderSupport::renderedByOneWorker(image));
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "libvips cannot decode" << path << error.what();
        return {};
    }
}

QImage thumbnail(const QString& path, int maxPixelSize) {
    if (maxPixelSize <= 0) return {};
    KestVipsBridge::ensureStarted();
    // Shrink-on-load with the orientation applied. Colour is left to the bridge, which applies
    // an embedded profile on the small result: libvips' own export to sRGB also "converts"
    // untagged sRGB images through its profiles and shifts saturated colours.
    KestVipsModules::ensureFor(path);
    try {
        vips::VOption* options =
            VImage::option()->set("height", maxPixelSize)->set("size", VIPS_SIZE_DOWN)->set("no_rotate", false);
        const QByteArray name = QFile::encodeName(path);
        const VImage image = nameIsSafe(name) ? VImage::thumbnail(name.constData(), maxPixelSize, options)
                                              : VImage::thumbnail_source(vips::VSource::new_from_file(name.constData()),
                                                                         maxPixelSize, options);
        return KestVipsBridge::toQImage(KestDecoderSupport::renderedByOneWorker(image));
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "libvips cannot make a thumbnail of" << path << error.what();
        return {};
    }
}

}  // namespace KestVipsDecoder
