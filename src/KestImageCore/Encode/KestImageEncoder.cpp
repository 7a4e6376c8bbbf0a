#include "KestImageCore/Encode/KestImageEncoder.h"

#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestImageCore/Core/KestVipsModules.h"
#include "KestImageCore/Encode/KestTiffFile.h"
#include "KestKit/Utilities/KestAtomicFile.h"

#include <glib.h>
#include <libheif/heif.h>
#include <webp/encode.h>
#include <QBuffer>
#include <QColorSpace>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>
#include <vips/vips8>
#include "KestKit/Utilities/KestParallel.h"
#include "KestKit/Utilities/KestThreadCheck.h"

using KestImageEncoder::Format;
using vips::VImage;

namespace {

int vipsQuality(double quality) {
    if (!std::isfinite(quality)) return 88;
    return int(std::clamp<long>(std::lround(std::clamp(quality, -1.0, 2.0) * 100.0), 1, 100));
}

int releaseBlob(void* data, void*) {
    g_free(data);
    return 0;
}

void setBlob(VImage& image, const char* name, const QByteArray& bytes) {
    void* copy = g_memdup2(bytes.constData(), gsize(bytes.size()));
    image.set(name, releaseBlob, copy, size_t(bytes.size()));
}

// The image as the 3- or 4-band 8-bit vips image a saver takes, tagged sRGB so libvips leaves
// the values alone. Opaque images drop their alpha band; JPEG, which has none, takes the
// premultiplied colour (the image over black).
std::optional<VImage> saverPixels(const QImage& image, bool alphaAllowed) {
    const std::optional<VImage> view = KestVipsBridge::premultipliedView(image);
    if (!view) return std::nullopt;
    if (!alphaAllowed || KestVipsBridge::isOpaque(image)) return view->extract_band(0, VImage::option()->set("n", 3));
    // Straight alpha for the savers. The bridge would also convert a tagged image back to sRGB,
    // so the copy it sees carries no colour space: its values are already in the target space.
    QImage straight = image.convertToFormat(QImage::Format_RGBA8888);
    straight.setColorSpace(QColorSpace());
    return KestVipsBridge::fromQImage(straight);
}

QByteArray bigEndian16(int value) {
    const char bytes[2] = {char((value >> 8) & 0xFF), char(value & 0xFF)};
    return QByteArray(bytes, 2);
}

// A JPEG from libvips' saver with nothing but pixels, given its profile (APP2 "ICC_PROFILE"
// segments of at most 65,519 bytes each) and, when asked, a JFIF density in dots per inch.
// libvips keeps a profile only together with an Exif block of its own making, which would state
// 72 dpi; building the segments here keeps the file to what was asked.
QByteArray withJpegSegments(const QByteArray& jpeg, const QByteArray& icc, std::optional<double> dpi) {
    if (!jpeg.startsWith("\xFF\xD8")) return jpeg;
    QByteArray segments;
    qsizetype rest = 2;
    if (dpi) {
        const int density = int(std::clamp<double>(std::lround(*dpi), 1, 65535));
        const QByteArray jfif =
            QByteArray("JFIF\0\x01\x02\x01", 8) + bigEndian16(density) + bigEndian16(density) + QByteArray(2, '\0');
        segments += QByteArray("\xFF\xE0") + bigEndian16(int(jfif.size()) + 2) + jfif;
        // A JFIF header of the saver's own is replaced.
        if (jpeg.size() > 11 && jpeg.mid(2, 2) == "\xFF\xE0" && jpeg.mid(6, 5) == QByteArray("JFIF\0", 5))
            rest = 4 + ((qsizetype(uchar(jpeg[4])) << 8) | uchar(jpeg[5]));
    }
    constexpr qsizetype kChunk = 65519;
    const int count = int((icc.size() + kChunk - 1) / kChunk);
    if (count > 255) return {};
    for (int i = 0; i < count; ++i) {
        const QByteArray part = icc.mid(i * kChunk, kChunk);
        segments += QByteArray("\xFF\xE2") + bigEndian16(int(part.size()) + 16) + QByteArray("ICC_PROFILE\0", 12) +
                    char(i + 1) + char(count) + part;
    }
    return jpeg.left(2) + segments + jpeg.mid(rest);
}

// A PNG without its pHYs chunk: libvips' saver always states a resolution, 72 dpi by default.
QByteArray withoutPngResolution(const QByteArray& png) {
    QByteArray out = png.left(8);
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = (quint32(uchar(png[at])) << 24) | (quint32(uchar(png[at + 1])) << 16) |
                               (quint32(uchar(png[at + 2])) << 8) | quint32(uchar(png[at + 3]));
        if (length > quint32(png.size() - at - 12)) return png;  // not a chunk structure we made
        const qsizetype whole = 12 + qsizetype(length);
        if (png.mid(at + 4, 4) != "pHYs") out += png.mid(at, whole);
        at += whole;
    }
    return at == png.size() ? out : png;
}

// The saver's JPEG or PNG as this encoder writes it: the profile and resolution segments the saver leaves out,
// libvips' own resolution out of a PNG that states none. Empty when the profile does not fit a JPEG.
QByteArray withSaverFixes(Format format, QByteArray bytes, const QByteArray& icc, std::optional<double> dpi) {
    if (format == Format::jpeg && (!icc.isEmpty() || dpi)) return withJpegSegments(bytes, icc, dpi);
    if (format == Format::png && !dpi) return withoutPngResolution(bytes);
    return bytes;
}

vips::VOption* jpegOptions(double quality) {
    return VImage::option()->set("Q", vipsQuality(quality))->set("strip", true);
}

vips::VOption* pngOptions(const QByteArray& icc) {
    return VImage::option()->set("strip", icc.isEmpty());
}

// MARK: - JPEG and PNG straight into a file

const QByteArray kJpegEnd("\xFF\xD9", 2);
const QByteArray kPngEnd("\0\0\0\0IEND\xAE\x42\x60\x82", 12);

quint32 bigEndian32(const QByteArray& bytes, qsizetype at) {
    return (quint32(uchar(bytes[at])) << 24) | (quint32(uchar(bytes[at + 1])) << 16) |
           (quint32(uchar(bytes[at + 2])) << 8) | quint32(uchar(bytes[at + 3]));
}

// How many of the saver's first bytes make the head (see writePipeline): 0 while more are needed, -1 for a
// structure no saver writes.
qsizetype headLength(Format format, const QByteArray& bytes) {
    if (format == Format::jpeg) {
        if (bytes.size() < 2) return 0;
        if (!bytes.startsWith("\xFF\xD8")) return -1;
        qsizetype at = 2;
        while (at + 4 <= bytes.size()) {
            if (uchar(bytes[at]) != 0xFF) return -1;
            const qsizetype end = at + 2 + ((qsizetype(uchar(bytes[at + 2])) << 8) | uchar(bytes[at + 3]));
            if (end < at + 4) return -1;
            if (uchar(bytes[at + 1]) == 0xDA) return end <= bytes.size() ? end : 0;
            at = end;
        }
        return 0;
    }
    if (bytes.size() < 8) return 0;
    if (!bytes.startsWith("\x89PNG\r\n\x1A\n")) return -1;
    qsizetype at = 8;
    while (at + 8 <= bytes.size()) {
        if (bytes.mid(at + 4, 4) == "IDAT") return at;
        const quint32 length = bigEndian32(bytes, at);
        if (length > 0x7FFFFFFFu) return -1;
        at += 12 + qsizetype(length);
    }
    return 0;
}

// The saver's stream on its way into the file: the head held and rewritten, the rest written as it comes.
struct HeadedFile {
    KestAtomicFile& file;
    Format format;
    const KestImageEncoder::HeadRewrite& rewrite;
    const QByteArray& icc;
    std::optional<double> dpi;
    QByteArray head = {};
    bool headWritten = false;
    QString writeFailure = {};  // the system's reason, when the file could not be written
    QString failure = {};       // when the head could not be rewritten

    // Through the file's own write, which starts each step's write-back as it goes.
    bool put(const char* data, qint64 length) {
        try {
            file.write(QByteArrayView(data, length));
            return true;
        } catch (const KestAtomicFileError& error) {
            writeFailure = error.reason();
            return false;
        }
    }

    // The head as the in-memory saver road leaves it (its segments, its resolution), then the caller's.
    std::optional<QByteArray> rewritten(const QByteArray& saverHead) {
        const QByteArray& end = format == Format::jpeg ? kJpegEnd : kPngEnd;
        QByteArray whole = withSaverFixes(format, saverHead + end, icc, dpi);
        if (whole.isEmpty()) {
            failure = QStringLiteral("the colour profile does not fit the file");
            return std::nullopt;
        }
        std::optional<QByteArray> written = rewrite ? rewrite(std::move(whole), failure) : std::move(whole);
        if (written && !written->endsWith(end)) {
            failure = QStringLiteral("the metadata could not be written before the pixels");
            return std::nullopt;
        }
        if (written) written->chop(end.size());
        return written;
    }
};

gint64 headedWrite(VipsTargetCustom*, void* data, gint64 length, HeadedFile* out) {
    const char* bytes = static_cast<const char*>(data);
    if (out->headWritten) return out->put(bytes, length) ? length : -1;
    try {
        out->head.append(bytes, qsizetype(length));
        const qsizetype end = headLength(out->format, out->head);
        if (end == 0) return length;
        if (end < 0) {
            out->failure = QStringLiteral("the saver wrote no file of its format");
            return -1;
        }
        const std::optional<QByteArray> start = out->rewritten(out->head.first(end));
        if (!start) return -1;
        out->headWritten = true;
        const QByteArray rest = out->head.sliced(end);
        out->head = QByteArray();
        return out->put(start->constData(), start->size()) && out->put(rest.constData(), rest.size()) ? length : -1;
    } catch (const std::exception& error) {
        out->failure = QString::fromUtf8(error.what());
        return -1;
    }
}

int headedEnd(VipsTargetCustom*, HeadedFile*) {
    return 0;
}

// MARK: - WebP through libwebp

// libwebp itself rather than libvips' saver, for its multi-threaded encode (the same encoder and
// settings otherwise: quality, method 4). Opaque pixels are read in place, their fourth byte
// ignored; translucent ones as straight RGBA.
std::optional<QByteArray> encodeWebp(const QImage& image, double quality) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) return std::nullopt;
    config.quality = float(std::clamp(quality, 0.0, 1.0) * 100.0);
    config.method = 4;
    config.thread_level = 1;
    if (!WebPValidateConfig(&config)) return std::nullopt;

    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return std::nullopt;
    picture.width = image.width();
    picture.height = image.height();
    const bool opaque = KestVipsBridge::isOpaque(image);
    const bool rgbaBytes =
        image.format() == QImage::Format_RGBA8888_Premultiplied || image.format() == QImage::Format_RGBA8888;
    const QImage source = opaque && rgbaBytes ? image : image.convertToFormat(QImage::Format_RGBA8888);
    const int imported = opaque ? WebPPictureImportRGBX(&picture, source.constBits(), int(source.bytesPerLine()))
                                : WebPPictureImportRGBA(&picture, source.constBits(), int(source.bytesPerLine()));
    std::optional<QByteArray> result;
    if (imported) {
        WebPMemoryWriter writer;
        WebPMemoryWriterInit(&writer);
        picture.writer = WebPMemoryWrite;
        picture.custom_ptr = &writer;
        if (WebPEncode(&config, &picture))
            result = QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size));
        else
            qCDebug(lcKestImageCore) << "libwebp could not encode:" << picture.error_code;
        WebPMemoryWriterClear(&writer);
    }
    WebPPictureFree(&picture);
    return result;
}

// MARK: - HEIC and AVIF through libheif

void startHeif() {
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

struct HeifContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifEncoderDeleter {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct HeifImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

heif_error appendToBuffer(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// libheif straight rather than through libvips: the AV1 encoder's thread count and the metadata
// items are set here (libvips would re-derive the Exif block through libexif and add one of its
// own defaults), and the colour profile goes in as it is.
std::optional<QByteArray> encodeHeif(const QImage& image, bool av1, int quality, const QByteArray& icc,
                                     const QByteArray& exifTiff, const QByteArray& xmp) {
    startHeif();
    std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
    if (!context) return std::nullopt;
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), av1 ? heif_compression_AV1 : heif_compression_HEVC,
                                            &rawEncoder)
            .code != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_encoder, HeifEncoderDeleter> encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), quality);
    if (av1) {
        heif_encoder_set_parameter_integer(encoder.get(), "speed", KestImageEncoder::kAvifSpeed);
        heif_encoder_set_parameter_integer(encoder.get(), "threads", std::clamp(QThread::idealThreadCount(), 1, 16));
    }

    const bool opaque = KestVipsBridge::isOpaque(image);
    heif_image* rawImage = nullptr;
    if (heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                          opaque ? heif_chroma_interleaved_RGB : heif_chroma_interleaved_RGBA, &rawImage)
            .code != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, HeifImageDeleter> pixels(rawImage);
    if (heif_image_add_plane(pixels.get(), heif_channel_interleaved, image.width(), image.height(), 8).code !=
        heif_error_Ok)
        return std::nullopt;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(pixels.get(), heif_channel_interleaved, &stride);
    if (!plane) return std::nullopt;
    // Straight RGBA bytes (opaque premultiplied pixels are straight already).
    const bool rgbaBytes =
        image.format() == QImage::Format_RGBA8888_Premultiplied || image.format() == QImage::Format_RGBA8888;
    const QImage source = opaque && rgbaBytes ? image : image.convertToFormat(QImage::Format_RGBA8888);
    const int width = source.width();
    KestParallel::forEach(KestParallel::Pool::foreground, source.height(), [&](int y) {
        const uchar* from = source.constScanLine(y);
        uint8_t* to = plane + qsizetype(y) * stride;
        if (opaque) {
            for (int x = 0; x < width; ++x) {
                to[3 * x] = from[4 * x];
                to[3 * x + 1] = from[4 * x + 1];
                to[3 * x + 2] = from[4 * x + 2];
            }
        } else {
            std::memcpy(to, from, size_t(width) * 4);
        }
    });
    if (!icc.isEmpty()) heif_image_set_raw_color_profile(pixels.get(), "prof", icc.constData(), size_t(icc.size()));

    heif_encoding_options* options = heif_encoding_options_alloc();
    heif_image_handle* rawHandle = nullptr;
    const heif_error encoded =
        heif_context_encode_image(context.get(), pixels.get(), encoder.get(), options, &rawHandle);
    heif_encoding_options_free(options);
    if (encoded.code != heif_error_Ok) {
        qCDebug(lcKestImageCore) << "libheif could not encode:" << encoded.message;
        return std::nullopt;
    }
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle);
    if (!exifTiff.isEmpty() &&
        heif_context_add_exif_metadata(context.get(), handle.get(), exifTiff.constData(), int(exifTiff.size())).code !=
            heif_error_Ok)
        return std::nullopt;
    if (!xmp.isEmpty() &&
        heif_context_add_XMP_metadata(context.get(), handle.get(), xmp.constData(), int(xmp.size())).code !=
            heif_error_Ok)
        return std::nullopt;

    QByteArray bytes;
    heif_writer writer{1, appendToBuffer};
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok) return std::nullopt;
    return bytes;
}

void appendBox(QByteArray& out, const char* type, const QByteArray& payload) {
    const quint64 size = quint64(payload.size()) + 8;
    const char header[8] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size),
                            type[0],          type[1],          type[2],         type[3]};
    out.append(header, 8);
    out.append(payload);
}

// A JPEG XL codestream inside the container that can hold metadata: the signature and file-type
// boxes, "Exif" (a four-byte offset to the TIFF header, here 0, then the TIFF structure), "xml "
// (the XMP packet) and the codestream box.
QByteArray jxlContainer(const QByteArray& codestream, const QByteArray& exifTiff, const QByteArray& xmp) {
    QByteArray out;
    out.append(QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12));
    appendBox(out, "ftyp", QByteArray("jxl \0\0\0\0jxl ", 12));
    if (!exifTiff.isEmpty()) appendBox(out, "Exif", QByteArray(4, '\0') + exifTiff);
    if (!xmp.isEmpty()) appendBox(out, "xml ", xmp);
    appendBox(out, "jxlc", codestream);
    return out;
}

// A container carrying a codestream: the codestream itself, found in its "jxlc" box.
bool isBareJxlCodestream(const QByteArray& bytes) {
    return bytes.startsWith("\xFF\x0A");
}

// MARK: - PDF page

// One page the size of the image in points (72 dots per inch, so one pixel is one point).
std::optional<QByteArray> encodeSinglePagePDF(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        const QPageSize pageSize(QSizeF(image.width(), image.height()), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch);
        if (!writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF()))) return std::nullopt;
        QPainter painter;
        if (!painter.begin(&writer)) return std::nullopt;
        painter.drawImage(QRectF(0, 0, image.width(), image.height()), image);
        painter.end();
    }
    buffer.close();
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

// The pixels with what every saver states: the resolution and the profile.
VImage saverImage(const VImage& pixels, const KestImageEncoder::Request& request, const QByteArray& icc) {
    // libvips counts resolution in pixels per millimetre. TIFF must state one: 72 dpi unless asked.
    const double perMillimetre = request.dpi.value_or(72.0) / 25.4;
    VImage out = pixels.copy(VImage::option()->set("xres", perMillimetre)->set("yres", perMillimetre));
    if (!icc.isEmpty()) setBlob(out, VIPS_META_ICC_NAME, icc);
    return out;
}

vips::VOption* tiffOptions(bool strip) {
    return VImage::option()->set("resunit", VIPS_FOREIGN_TIFF_RESUNIT_INCH)->set("strip", strip);
}

// The pipeline's pixels without the source's own blocks: the caller writes them by the upright rules.
VImage withoutSourceBlocks(const VImage& pixels) {
    VImage clean = pixels.copy();
    for (const char* field :
         {VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME, VIPS_META_IPTC_NAME, VIPS_META_ICC_NAME, VIPS_META_ORIENTATION})
        clean.remove(field);
    return clean;
}

// The saver's part: 3- or 4-band 8-bit pixels (already in the target colour space) to file bytes.
std::optional<QByteArray> encodeSaverPixels(const VImage& pixels, const KestImageEncoder::Request& request,
                                            const QByteArray& icc) {
    const Format format = request.format;
    const int quality = vipsQuality(request.quality);
    VImage out = saverImage(pixels, request, icc);
    const bool strip = icc.isEmpty();

    QByteArray bytes;
    switch (format) {
        case Format::jpeg:
            bytes = KestImageEncoder::takeBlob(out.jpegsave_buffer(jpegOptions(request.quality)));
            if (!bytes.isEmpty()) bytes = withSaverFixes(format, bytes, icc, request.dpi);
            break;
        case Format::png:
            bytes = KestImageEncoder::takeBlob(out.pngsave_buffer(pngOptions(icc)));
            if (!bytes.isEmpty()) bytes = withSaverFixes(format, bytes, icc, request.dpi);
            break;
        case Format::tiff:
            bytes = KestImageEncoder::takeBlob(out.tiffsave_buffer(tiffOptions(strip)));
            break;
        case Format::webp:
            // Only with a profile: libwebp itself writes the others (see encode).
            bytes = KestImageEncoder::takeBlob(out.webpsave_buffer(VImage::option()->set("Q", quality)));
            break;
        case Format::jxl: {
            KestVipsModules::ensure(KestVipsModules::Module::jxl);
            bytes = KestImageEncoder::takeBlob(
                out.jxlsave_buffer(VImage::option()->set("Q", quality)->set("strip", strip)));
            if ((!request.exif.isEmpty() || !request.xmp.isEmpty()) && isBareJxlCodestream(bytes))
                bytes = jxlContainer(bytes, request.exif, request.xmp);
            break;
        }
        case Format::gif:
            // GIF has no place for Exif or IPTC; its XMP extension is not written either.
            bytes = KestImageEncoder::takeBlob(out.gifsave_buffer(VImage::option()->set("strip", true)));
            break;
        case Format::heic:
        case Format::avif:
        case Format::pdf:
            return std::nullopt;
    }
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

std::optional<QByteArray> encodeWithVips(const QImage& image, const KestImageEncoder::Request& request,
                                         const QByteArray& icc) {
    const std::optional<VImage> pixels = saverPixels(image, request.format != Format::jpeg);
    if (!pixels) return std::nullopt;
    return encodeSaverPixels(*pixels, request, icc);
}

}  // namespace

namespace KestImageEncoder {

QByteArray takeBlob(VipsBlob* blob) {
    if (!blob) return {};
    size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(length));
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

bool writesMetadataBlocks(Format format) {
    return format == Format::heic || format == Format::avif || format == Format::jxl;
}

std::optional<QByteArray> encode(const QImage& image, const Request& request) {
    KestThreadCheck::assertNotGuiThread("An image encode");
    if (image.isNull()) return std::nullopt;
    try {
        if (request.format == Format::pdf) return encodeSinglePagePDF(image);
        KestVipsBridge::ensureStarted();
        const QByteArray icc = !request.icc.isEmpty()         ? request.icc
                               : image.colorSpace().isValid() ? image.colorSpace().iccProfile()
                                                              : QByteArray();
        switch (request.format) {
            case Format::heic:
            case Format::avif:
                return encodeHeif(image, request.format == Format::avif, vipsQuality(request.quality), icc,
                                  request.exif, request.xmp);
            case Format::webp:
                // libwebp itself for its multi-threaded encode; a profile goes through libvips' saver,
                // as libwebp's simple API writes no chunks beside the pixels.
                if (icc.isEmpty()) return encodeWebp(image, request.quality);
                return encodeWithVips(image, request, icc);
            default:
                return encodeWithVips(image, request, icc);
        }
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "encode failed:" << error.what();
    } catch (const std::exception& error) {
        qCDebug(lcKestImageCore) << "encode failed:" << error.what();
    }
    return std::nullopt;
}

std::optional<QByteArray> encodePipeline(const vips::VImage& pixels, const Request& request, QString* failure) {
    const auto failed = [&](const char* what) {
        qCDebug(lcKestImageCore) << "pipeline encode failed:" << what;
        if (failure) *failure = QString::fromUtf8(what).section(u'\n', 0, 0).trimmed();
        return std::nullopt;
    };
    switch (request.format) {
        case Format::jpeg:
        case Format::png:
        case Format::tiff:
        case Format::webp:
            break;
        default:
            return failed("no pipeline saver for the format");
    }
    try {
        KestVipsBridge::ensureStarted();
        std::optional<QByteArray> bytes = encodeSaverPixels(withoutSourceBlocks(pixels), request, request.icc);
        if (!bytes) return failed(vips_error_buffer());
        return bytes;
    } catch (const vips::VError& error) {
        std::optional<QByteArray> none = failed(error.what());
        vips_error_clear();
        return none;
    } catch (const std::exception& error) {
        return failed(error.what());
    }
}

KestTiffFile::Result writePipelineTiff(const vips::VImage& pixels, const Request& request, KestAtomicFile& file,
                                       QString& failure) {
    try {
        KestVipsBridge::ensureStarted();
        const VImage out = saverImage(withoutSourceBlocks(pixels), request, request.icc);
        const KestTiffFile::Result result = KestTiffFile::write(
            out, tiffOptions(request.icc.isEmpty()), {request.exif, request.xmp, request.iptc}, file, failure);
        if (result != KestTiffFile::Result::written) qCDebug(lcKestImageCore) << "TIFF write failed:" << failure;
        return result;
    } catch (const vips::VError& error) {
        failure = QString::fromUtf8(error.what()).section(u'\n', 0, 0).trimmed();
        vips_error_clear();
        return KestTiffFile::Result::sourceFailed;
    }
}

KestTiffFile::Result writePipeline(const vips::VImage& pixels, const Request& request, KestAtomicFile& file,
                                   const HeadRewrite& head, QString& failure) {
    if (request.format != Format::jpeg && request.format != Format::png) {
        failure = QStringLiteral("no streaming saver for the format");
        return KestTiffFile::Result::encodeFailed;
    }
    HeadedFile out{file, request.format, head, request.icc, request.dpi};
    try {
        KestVipsBridge::ensureStarted();
        const VImage image = saverImage(withoutSourceBlocks(pixels), request, request.icc);
        VipsTargetCustom* custom = vips_target_custom_new();
        g_signal_connect(custom, "write", G_CALLBACK(headedWrite), &out);
        g_signal_connect(custom, "end", G_CALLBACK(headedEnd), &out);
        const vips::VTarget target(VIPS_TARGET(custom));  // takes the reference
        // The savers' settings of the in-memory road, so the file is the same byte for byte.
        if (request.format == Format::jpeg)
            image.jpegsave_target(target, jpegOptions(request.quality));
        else
            image.pngsave_target(target, pngOptions(request.icc));
    } catch (const vips::VError& error) {
        vips_error_clear();
        if (!out.writeFailure.isEmpty()) {
            failure = out.writeFailure;
            return KestTiffFile::Result::writeFailed;
        }
        if (!out.failure.isEmpty()) {
            failure = out.failure;
            return KestTiffFile::Result::encodeFailed;
        }
        failure = QString::fromUtf8(error.what()).section(u'\n', 0, 0).trimmed();
        return KestTiffFile::Result::sourceFailed;
    }
    if (!out.headWritten) {
        failure = out.failure.isEmpty() ? QStringLiteral("the saver wrote no pixels") : out.failure;
        return KestTiffFile::Result::encodeFailed;
    }
    return KestTiffFile::Result::written;
}

bool canEncode(Format format) {
    static std::array<std::once_flag, 9> once;
    static std::array<bool, 9> answers{};
    const size_t index = size_t(format);
    std::call_once(once[index], [format, index] {
        QImage probe(16, 16, QImage::Format_RGBA8888_Premultiplied);
        probe.fill(Qt::black);
        answers[index] = encode(probe, Request{.format = format}).has_value();
        if (!answers[index]) qCDebug(lcKestImageCore) << "no encoder for format" << int(format);
    });
    return answers[index];
}

}  // namespace KestImageEncoder
