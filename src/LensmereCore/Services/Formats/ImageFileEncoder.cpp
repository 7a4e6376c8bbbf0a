#include "LensmereCore/Services/Formats/ImageFileEncoder.h"

#include "KestImageCore/Core/KestVipsBridge.h"
#include "LensmereCore/Services/Formats/ExivRuntime.h"

#include <QColorSpace>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <atomic>
#include <vector>
#include <algorithm>
#include <cmath>
#include <glib.h>
#include <libheif/heif.h>
#include <webp/encode.h>
#include <memory>
#include <mutex>
#include <numeric>
#include <vips/vips8>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

using vips::VImage;

namespace {

int vipsQuality(double quality) {
    if (!std::isfinite(quality)) return 88;
    return int(std::clamp<long>(std::lround(quality * 100.0), 1, 100));
}

QByteArray takeBlob(VipsBlob* blob) {
    if (!blob) return {};
    size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(length));
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

int releaseBlob(void* data, void*) {
    g_free(data);
    return 0;
}

void setBlob(VImage& image, const char* name, const QByteArray& bytes) {
    void* copy = g_memdup2(bytes.constData(), gsize(bytes.size()));
    image.set(name, releaseBlob, copy, size_t(bytes.size()));
}

bool supportsAlpha(ImageExportFormat format) {
    return format != ImageExportFormat::jpeg;
}

// The image as the 3- or 4-band 8-bit vips image a saver takes, tagged sRGB so libvips leaves
// the values alone. Opaque images drop their alpha band; JPEG, which has none, takes the
// premultiplied colour (the image over black), as the platform's encoder writes it.
std::optional<VImage> saverPixels(const QImage& image, ImageExportFormat format) {
    const std::optional<VImage> view = KestVipsBridge::premultipliedView(image);
    if (!view) return std::nullopt;
    if (!supportsAlpha(format) || KestVipsBridge::isOpaque(image)) return view->extract_band(0, VImage::option()->set("n", 3));
    // Straight alpha for the savers. The bridge would also convert a tagged image back to sRGB,
    // so the copy it sees carries no colour space: its values are already in the target space.
    QImage straight = image.convertToFormat(QImage::Format_RGBA8888);
    straight.setColorSpace(QColorSpace());
    return KestVipsBridge::fromQImage(straight);
}

// Exiv2's Exif block as the bytes of a TIFF structure (what follows "Exif\0\0" in a JPEG).
QByteArray exifTiffBytes(const Exiv2::ExifData& exif) {
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

QByteArray xmpPacket(const Exiv2::XmpData& xmp) {
    if (xmp.empty()) return {};
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) != 0) return {};
    return QByteArray::fromStdString(packet);
}

void setRational(Exiv2::ExifData& exif, const char* key, qint64 value) {
    exif[key] = Exiv2::URational(uint32_t(std::clamp<qint64>(value, 0, UINT32_MAX)), 1);
}

// The Exif block as this file will carry it: upright (Orientation 1), the pixel-dimension tags
// of the pixels written, no thumbnail, and the requested resolution.
Exiv2::ExifData uprightExif(Exiv2::ExifData exif, const QImage& image, std::optional<qint64> dpi,
                            bool resolutionNeedsExif) {
    for (auto it = exif.begin(); it != exif.end();) {
        const std::string group = it->groupName();
        // IFD1 (the thumbnail) and the offsets of a thumbnail kept inside IFD0.
        if (group == "Thumbnail" || (group == "Image" && (it->tag() == 0x0201 || it->tag() == 0x0202)))
            it = exif.erase(it);
        else
            ++it;
    }
    if (dpi && (resolutionNeedsExif || !exif.empty())) {
        setRational(exif, "Exif.Image.XResolution", *dpi);
        setRational(exif, "Exif.Image.YResolution", *dpi);
        exif["Exif.Image.ResolutionUnit"] = uint16_t(2);  // inches
    }
    if (exif.empty()) return exif;
    exif["Exif.Image.Orientation"] = uint16_t(1);
    const auto rewrite = [&exif](const char* key, int value) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it != exif.end()) *it = uint32_t(value);
    };
    rewrite("Exif.Photo.PixelXDimension", image.width());
    rewrite("Exif.Photo.PixelYDimension", image.height());
    return exif;
}

// Writes the blocks into an encoded file in memory, replacing whatever the saver put there (its own
// Exif block of defaults, for JPEG and WebP); the colour profile the saver embedded is kept.
// exiv2 rewrites only the metadata segments and copies the image data as it is.
std::optional<QByteArray> injectMetadata(const QByteArray& encoded, const Exiv2::ExifData& exif,
                                         const Exiv2::IptcData& iptc, const Exiv2::XmpData& xmp, bool holdsIim) {
    Exiv2::Image::AutoPtr file =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(encoded.constData()), long(encoded.size()));
    if (!file.get()) return std::nullopt;
    file->readMetadata();
    file->setExifData(exif);
    if (holdsIim) file->setIptcData(iptc);
    file->setXmpData(xmp);
    file->writeMetadata();
    Exiv2::BasicIo& io = file->io();
    if (io.open() != 0) return std::nullopt;
    const long size = long(io.size());
    QByteArray result(qsizetype(size), Qt::Uninitialized);
    io.seek(0, Exiv2::BasicIo::beg);
    const long read = io.read(reinterpret_cast<Exiv2::byte*>(result.data()), size);
    io.close();
    if (read != size) return std::nullopt;
    return result;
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
            qCDebug(lcLensmereMetadata) << "libwebp could not encode:" << picture.error_code;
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
        heif_encoder_set_parameter_integer(encoder.get(), "speed", ImageFileEncoder::kAvifSpeed);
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
    std::vector<int> rows(size_t(source.height()));
    std::iota(rows.begin(), rows.end(), 0);
    const int width = source.width();
    QtConcurrent::blockingMap(rows, [&](int y) {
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
    const heif_error encoded = heif_context_encode_image(context.get(), pixels.get(), encoder.get(), options, &rawHandle);
    heif_encoding_options_free(options);
    if (encoded.code != heif_error_Ok) {
        qCDebug(lcLensmereMetadata) << "libheif could not encode:" << encoded.message;
        return std::nullopt;
    }
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle);
    if (!exifTiff.isEmpty() &&
        heif_context_add_exif_metadata(context.get(), handle.get(), exifTiff.constData(), int(exifTiff.size())).code !=
            heif_error_Ok)
        return std::nullopt;
    if (!xmp.isEmpty() &&
        heif_context_add_XMP_metadata(context.get(), handle.get(), xmp.constData(), int(xmp.size())).code != heif_error_Ok)
        return std::nullopt;

    QByteArray bytes;
    heif_writer writer{1, appendToBuffer};
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok) return std::nullopt;
    return bytes;
}

void appendBox(QByteArray& out, const char* type, const QByteArray& payload) {
    const quint64 size = quint64(payload.size()) + 8;
    const char header[8] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size),
                            type[0], type[1], type[2], type[3]};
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
bool isBareJxlCodestream(const QByteArray& bytes) { return bytes.startsWith("\xFF\x0A"); }

}  // namespace

namespace ImageFileEncoder {

std::optional<QByteArray> encode(const QImage& image, const ImageEncodeRequest& request) {
    if (image.isNull() || request.format == ImageExportFormat::pdf) return std::nullopt;
    ExivRuntime::ensureStarted();
    KestVipsBridge::ensureStarted();
    const ImageExportFormat format = request.format;
    const int quality = vipsQuality(request.quality);
    const QByteArray icc = image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();

    // The XMP carries the IPTC fields too, for every format (and is how four of them carry IPTC).
    Exiv2::XmpData xmp = request.metadata.xmp;
    if (!request.metadata.iptc.empty()) Exiv2::copyIptcToXmp(request.metadata.iptc, xmp);
    // PNG and TIFF state a resolution of their own; the others (JPEG as libvips writes it: without a
    // JFIF header once Exif is there) only in the Exif block.
    const bool nativeResolution = format == ImageExportFormat::png || format == ImageExportFormat::tiff;
    const Exiv2::ExifData exif = uprightExif(request.metadata.exif, image, request.dpi, !nativeResolution);

    try {
        if (format == ImageExportFormat::heic || format == ImageExportFormat::avif)
            return encodeHeif(image, format == ImageExportFormat::avif, quality, icc,
                              exif.empty() ? QByteArray() : exifTiffBytes(exif), xmpPacket(xmp));
        if (format == ImageExportFormat::webp && icc.isEmpty()) {
            // WebP holds no IPTC-IIM: its fields travel in the XMP. (A profile goes through libvips'
            // saver below: exiv2 cannot add one to a simple WebP file.)
            const std::optional<QByteArray> bytes = encodeWebp(image, request.quality);
            if (!bytes) return std::nullopt;
            if (exif.empty() && xmp.empty()) return bytes;
            return injectMetadata(*bytes, exif, Exiv2::IptcData(), xmp, false);
        }

        std::optional<VImage> pixels = saverPixels(image, format);
        if (!pixels) return std::nullopt;
        // libvips counts resolution in pixels per millimetre; without a request the file states
        // 72 dots per inch, the usual default of image writers.
        const double perMillimetre = double(request.dpi.value_or(72)) / 25.4;
        VImage out = pixels->copy(VImage::option()->set("xres", perMillimetre)->set("yres", perMillimetre));

        QByteArray bytes;
        switch (format) {
        case ImageExportFormat::jpeg:
        case ImageExportFormat::png:
        case ImageExportFormat::tiff:
        case ImageExportFormat::webp: {
            // Pixels, resolution and profile from libvips, the blocks then through exiv2.
            if (!icc.isEmpty()) setBlob(out, VIPS_META_ICC_NAME, icc);
            if (format == ImageExportFormat::jpeg)
                bytes = takeBlob(out.jpegsave_buffer(VImage::option()->set("Q", quality)));
            else if (format == ImageExportFormat::png)
                bytes = takeBlob(out.pngsave_buffer());
            else if (format == ImageExportFormat::tiff)
                bytes = takeBlob(out.tiffsave_buffer(VImage::option()->set("resunit", VIPS_FOREIGN_TIFF_RESUNIT_INCH)));
            else
                bytes = takeBlob(out.webpsave_buffer(VImage::option()->set("Q", quality)));
            if (bytes.isEmpty()) return std::nullopt;
            // libvips' TIFF and PNG savers add no block of their own: nothing to replace.
            if ((format == ImageExportFormat::tiff || format == ImageExportFormat::png) && exif.empty() &&
                xmp.empty() && request.metadata.iptc.empty())
                return bytes;
            const bool holdsIim = format != ImageExportFormat::webp;
            return injectMetadata(bytes, exif, holdsIim ? request.metadata.iptc : Exiv2::IptcData(), xmp, holdsIim);
        }
        case ImageExportFormat::heic:
        case ImageExportFormat::avif:
        case ImageExportFormat::pdf:
            return std::nullopt;  // handled above
        case ImageExportFormat::jxl: {
            if (!icc.isEmpty()) setBlob(out, VIPS_META_ICC_NAME, icc);
            bytes = takeBlob(out.jxlsave_buffer(VImage::option()->set("Q", quality)->set("strip", icc.isEmpty())));
            if (bytes.isEmpty()) return std::nullopt;
            const QByteArray exifBytes = exif.empty() ? QByteArray() : exifTiffBytes(exif);
            const QByteArray packet = xmpPacket(xmp);
            if ((!exifBytes.isEmpty() || !packet.isEmpty()) && isBareJxlCodestream(bytes))
                bytes = jxlContainer(bytes, exifBytes, packet);
            break;
        }
        case ImageExportFormat::gif:
            // GIF has no place for Exif or IPTC; its XMP extension is not written either.
            bytes = takeBlob(out.gifsave_buffer(VImage::option()->set("strip", true)));
            break;
        }
        if (bytes.isEmpty()) return std::nullopt;
        return bytes;
    } catch (const vips::VError& error) {
        qCDebug(lcLensmereMetadata) << "encode failed:" << error.what();
    } catch (const Exiv2::AnyError& error) {
        qCDebug(lcLensmereMetadata) << "metadata could not be written:" << error.what();
    } catch (const std::exception& error) {
        qCDebug(lcLensmereMetadata) << "encode failed:" << error.what();
    }
    return std::nullopt;
}

}  // namespace ImageFileEncoder
