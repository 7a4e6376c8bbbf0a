// The last stage of the decoder chain: ImageMagick (Magick++) for psd and any other raster type it
// recognises by content (and the few magic-less ones, such as TGA, by extension). Files reach it as bytes, never by
// name, so nothing in a file name
// ("ps:", "[0]", "@list") is read as an instruction, and only formats ImageMagick identifies by
// their magic bytes are tried.
#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestImageCore/Decode/KestImageDecoders.h"

#include <Magick++.h>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <mutex>
#include <vector>

namespace {

constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// ImageMagick's own bounds for one decode, under the system policy's (which may only lower them):
// no more pixels than any decoder of the chain may decode whole, the pixel cache in memory and
// mapped within the decoded-pixel bound, and no longer an image list than an animation keeps. A
// header claiming more makes the read fail before the pixels are allocated.
constexpr MagickCore::MagickSizeType kMagickCacheBytes = MagickCore::MagickSizeType(kKestMaxDecodedPixels) * 4;
constexpr MagickCore::MagickSizeType kMagickMaxImages = 256;

void lowerTo(MagickCore::MagickSizeType (*get)(), void (*set)(MagickCore::MagickSizeType),
             MagickCore::MagickSizeType bound) {
    if (get() > bound) set(bound);
}

void startMagick() {
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        using Limits = Magick::ResourceLimits;
        lowerTo(&Limits::area, &Limits::area, MagickCore::MagickSizeType(kKestMaxDecodedPixels));
        lowerTo(&Limits::memory, &Limits::memory, kMagickCacheBytes);
        lowerTo(&Limits::map, &Limits::map, kMagickCacheBytes);
        lowerTo(&Limits::listLength, &Limits::listLength, kMagickMaxImages);
    });
}

// Coders that draw text, run scripts, fetch URLs or call external programs: never for a photo.
const QSet<QByteArray>& refusedCoders() {
    static const QSet<QByteArray> coders{
        "MSL", "MVG",      "SVG",    "MSVG",    "TXT",       "TEXT", "HTML",      "SHTML",  "PS",    "PS2",
        "PS3", "EPS",      "EPSF",   "EPSI",    "EPI",       "EPT",  "PDF",       "PDFA",   "AI",    "XPS",
        "PCL", "URL",      "HTTP",   "HTTPS",   "FTP",       "FILE", "EPHEMERAL", "INLINE", "SHOW",  "X",
        "WIN", "VID",      "LABEL",  "CAPTION", "PANGO",     "INFO", "JSON",      "MPR",    "MPRI",  "MAGICK",
        "XC",  "GRADIENT", "PLASMA", "PATTERN", "HISTOGRAM", "TTF",  "OTF",       "PFA",    "PFB",   "WMF",
        "EMF", "MPEG",     "MP4",    "M2V",     "AVI",       "MOV",  "MKV",       "WEBM",   "VIDEO", "DOT",
        "GV",  "BRAILLE",  "UIL",    "XTRN",    "PRINT"};
    return coders;
}

constexpr qint64 kMagicBytes = 65536;

// The first bytes, enough for ImageMagick's magic table.
QByteArray readHead(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(kMagicBytes);
}

std::optional<QByteArray> readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() <= 0 || file.size() > kMaxFileBytes) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

// Raster formats without magic bytes, recognised by their extension only when no magic matched;
// their readers check the header themselves.
const QSet<QByteArray>& magiclessCoders() {
    static const QSet<QByteArray> coders{"TGA", "ICB", "VDA", "VST"};
    return coders;
}

// The coder ImageMagick's magic table assigns to these bytes, or empty.
QByteArray magicCoder(const QByteArray& bytes) {
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    const size_t length = size_t(std::min<qsizetype>(bytes.size(), kMagicBytes));
    const MagickCore::MagicInfo* info =
        MagickCore::GetMagicInfo(reinterpret_cast<const unsigned char*>(bytes.constData()), length, exception);
    QByteArray coder;
    if (info) {
        if (const char* name = MagickCore::GetMagicName(info)) coder = QByteArray(name).toUpper();
    }
    MagickCore::DestroyExceptionInfo(exception);
    return coder;
}

int freeProfileCopy(void* data, void*) {
    g_free(data);
    return 0;
}

struct Loaded {
    Magick::Image image;
    QByteArray coder;
};

// Reads the first frame (or only its header, with `pingOnly`). PSD keeps its merged image first.
std::optional<Loaded> load(const QString& path, bool pingOnly) {
    startMagick();
    // Only a file ImageMagick recognises is read whole.
    const QByteArray head = readHead(path);
    if (head.isEmpty()) return std::nullopt;
    QByteArray coder = magicCoder(head);
    if (coder.isEmpty()) {
        const QByteArray extension = QFileInfo(path).suffix().toUpper().toLatin1();
        if (magiclessCoders().contains(extension)) coder = extension;
    }
    if (coder.isEmpty() || refusedCoders().contains(coder)) return std::nullopt;
    const std::optional<QByteArray> bytes = readWhole(path);
    if (!bytes) return std::nullopt;
    Loaded loaded;
    loaded.coder = coder;
    Magick::Image& image = loaded.image;
    image.quiet(true);
    image.subImage(0);
    image.subRange(1);
    image.magick(coder.toStdString());
    const Magick::Blob blob(bytes->constData(), size_t(bytes->size()));
    if (pingOnly)
        image.ping(blob);
    else
        image.read(blob);
    if (image.columns() == 0 || image.rows() == 0) return std::nullopt;
    return loaded;
}

bool isCMYK(MagickCore::ColorspaceType colorspace) {
    return colorspace == MagickCore::CMYKColorspace || colorspace == MagickCore::CMYColorspace;
}

bool isRGB(MagickCore::ColorspaceType colorspace) {
    return colorspace == MagickCore::RGBColorspace || colorspace == MagickCore::sRGBColorspace ||
           colorspace == MagickCore::TransparentColorspace || colorspace == MagickCore::UndefinedColorspace;
}

bool isGray(MagickCore::ColorspaceType colorspace) {
    return colorspace == MagickCore::GRAYColorspace || colorspace == MagickCore::Rec601LumaColorspace ||
           colorspace == MagickCore::Rec709LumaColorspace || colorspace == MagickCore::LinearGRAYColorspace;
}

}  // namespace

namespace KestMagickDecoder {

std::optional<KestDecoderProbe> probe(const QString& path) {
    try {
        std::optional<Loaded> loaded = load(path, true);
        if (!loaded) return std::nullopt;
        Magick::Image& image = loaded->image;
        KestDecoderProbe result;
        KestImageProperties& properties = result.properties;
        properties.pixelWidth = qint64(image.columns());
        properties.pixelHeight = qint64(image.rows());
        // Only an Exif tag counts: ImageMagick also reports a TGA's row order as an orientation,
        // though its reader has already put the rows top-down.
        bool isNumber = false;
        const int orientation = QString::fromStdString(image.attribute("exif:Orientation")).trimmed().toInt(&isNumber);
        if (isNumber && orientation >= 1 && orientation <= 8) properties.orientation = orientation;
        const double resolution = image.xResolution();
        if (resolution > 0) {
            properties.dpiWidth =
                image.resolutionUnits() == MagickCore::PixelsPerCentimeterResolution ? resolution * 2.54 : resolution;
        }
        properties.hasAlpha = image.matte();
        const MagickCore::ColorspaceType colorspace = image.colorSpace();
        properties.colorModel = isCMYK(colorspace)                        ? QStringLiteral("CMYK")
                                : isGray(colorspace)                      ? QStringLiteral("Gray")
                                : colorspace == MagickCore::LabColorspace ? QStringLiteral("Lab")
                                                                          : QStringLiteral("RGB");
        const Magick::Blob profile = image.iccColorProfile();
        if (profile.length() > 0)
            properties.profileName = KestVipsDecoder::profileDescription(profile.data(), profile.length());
        properties.hasGPS = !image.attribute("exif:GPSInfo").empty() || !image.attribute("exif:GPSLatitude").empty();
        const std::string model = image.attribute("exif:Model");
        if (!model.empty()) properties.cameraModel = QString::fromStdString(model).trimmed();
        properties.bitsPerComponent = image.depth() > 8 ? 16 : 8;
        result.imageCount = 1;
        return result;
    } catch (const Magick::Exception& error) {
        qCDebug(lcKestImageCore) << "ImageMagick cannot open" << path << error.what();
        return std::nullopt;
    } catch (const std::exception& error) {
        qCDebug(lcKestImageCore) << "ImageMagick cannot open" << path << error.what();
        return std::nullopt;
    }
}

QImage decode(const QString& path) {
    try {
        std::optional<Loaded> loaded = load(path, false);
        if (!loaded) return {};
        Magick::Image& image = loaded->image;
        const size_t width = image.columns();
        const size_t height = image.rows();
        if (qint64(width) * qint64(height) > kKestMaxDecodedPixels) return {};
        const MagickCore::ColorspaceType colorspace = image.colorSpace();
        const bool cmyk = isCMYK(colorspace);
        const bool alpha = image.matte();
        // The embedded profile describes the pixels only while they stay in the file's own model.
        const bool keepProfile = cmyk || isRGB(colorspace);
        if (!cmyk && !isRGB(colorspace) && !isGray(colorspace)) image.colorSpace(MagickCore::sRGBColorspace);
        const std::string map = cmyk ? (alpha ? "CMYKA" : "CMYK") : (alpha ? "RGBA" : "RGB");
        const int bands = int(map.size());
        std::vector<unsigned char> pixels(width * height * size_t(bands));
        image.write(0, 0, width, height, map, Magick::CharPixel, pixels.data());

        KestVipsBridge::ensureStarted();
        VipsImage* copied = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), int(width), int(height),
                                                            bands, VIPS_FORMAT_UCHAR);
        if (!copied) throw vips::VError();
        vips::VImage vipsImage = vips::VImage(copied).copy(
            vips::VImage::option()->set("interpretation", cmyk ? VIPS_INTERPRETATION_CMYK : VIPS_INTERPRETATION_sRGB));
        const Magick::Blob profile = image.iccColorProfile();
        if (keepProfile && profile.length() > 0) {
            void* copy = g_memdup2(profile.data(), profile.length());
            vipsImage.set(VIPS_META_ICC_NAME, freeProfileCopy, copy, profile.length());
        }
        return KestVipsBridge::toQImage(KestDecoderSupport::renderedByOneWorker(vipsImage));
    } catch (const Magick::Exception& error) {
        qCDebug(lcKestImageCore) << "ImageMagick cannot decode" << path << error.what();
        return {};
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "ImageMagick pixels unusable" << path << error.what();
        return {};
    } catch (const std::exception& error) {
        qCDebug(lcKestImageCore) << "ImageMagick cannot decode" << path << error.what();
        return {};
    }
}

}  // namespace KestMagickDecoder
