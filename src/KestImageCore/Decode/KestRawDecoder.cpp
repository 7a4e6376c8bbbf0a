// The camera-raw stage of the decoder chain (libraw). Raw pixels are developed to 8-bit sRGB with
// the camera's white balance; bounded decodes use the embedded preview when it is large enough.
#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Core/KestImageOrientation.h"
#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestImageCore/Decode/KestImageDecoders.h"

#include <libraw/libraw.h>
#include <QFile>
#include <memory>

namespace {

void ignoreDataError(void*, const char*, const int) {}

struct ProcessedImageDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter>;

struct BlobDeleter {
    void operator()(VipsBlob* blob) const { vips_area_unref(VIPS_AREA(blob)); }
};

std::unique_ptr<LibRaw> openRaw(const QString& path) {
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    // libraw prints damaged-data notes to stderr by default; a damaged file is ours to report.
    raw->set_dataerror_handler(ignoreDataError, nullptr);
    if (raw->open_file(QFile::encodeName(path).constData()) != LIBRAW_SUCCESS) return nullptr;
    if (raw->imgdata.sizes.width == 0 || raw->imgdata.sizes.height == 0) return nullptr;
    return raw;
}

// An 8-bit processed image (developed raw or bitmap preview) as a premultiplied RGBA QImage.
QImage fromProcessed(const libraw_processed_image_t* image) {
    if (!image || image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8) return {};
    const int width = image->width;
    const int height = image->height;
    const int colors = image->colors;
    if (width <= 0 || height <= 0 || (colors != 1 && colors != 3)) return {};
    const qsizetype rowBytes = qsizetype(width) * colors;
    if (qsizetype(image->data_size) < rowBytes * height) return {};
    const QImage view(image->data, width, height, rowBytes,
                      colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    return view.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

QImage develop(LibRaw& raw, bool halfSize) {
    libraw_output_params_t& params = raw.imgdata.params;
    params.output_color = 1;  // sRGB
    params.output_bps = 8;
    params.use_camera_wb = 1;
    params.user_flip = 0;  // stored orientation; callers turn it upright
    params.half_size = halfSize ? 1 : 0;
    const qint64 pixels = qint64(raw.imgdata.sizes.width) * raw.imgdata.sizes.height;
    if (pixels > (halfSize ? kKestMaxStreamedPixels : kKestMaxDecodedPixels)) return {};
    if (raw.unpack() != LIBRAW_SUCCESS) return {};
    if (raw.dcraw_process() != LIBRAW_SUCCESS) return {};
    int error = 0;
    const ProcessedImage image(raw.dcraw_make_mem_image(&error));
    if (error != LIBRAW_SUCCESS) return {};
    return fromProcessed(image.get());
}

// The embedded preview, bounded to `maxPixelSize`, in the raw file's stored orientation.
QImage embeddedPreview(LibRaw& raw, int maxPixelSize) {
    if (raw.unpack_thumb() != LIBRAW_SUCCESS) return {};
    int status = 0;
    const ProcessedImage thumb(raw.dcraw_make_mem_thumb(&status));
    if (status != LIBRAW_SUCCESS || !thumb) return {};
    QImage preview;
    if (thumb->type == LIBRAW_IMAGE_JPEG) {
        KestVipsBridge::ensureStarted();
        // The blob borrows the preview's bytes, which outlive it.
        const std::unique_ptr<VipsBlob, BlobDeleter> blob(vips_blob_new(nullptr, thumb->data, thumb->data_size));
        try {
            // The preview is stored like the raw data; the raw file's own flip turns both upright.
            const vips::VImage image = vips::VImage::thumbnail_buffer(blob.get(), maxPixelSize,
                                                                      vips::VImage::option()
                                                                          ->set("height", maxPixelSize)
                                                                          ->set("size", VIPS_SIZE_DOWN)
                                                                          ->set("no_rotate", true));
            preview = KestVipsBridge::toQImage(KestDecoderSupport::renderedByOneWorker(image));
        } catch (const vips::VError& error) {
            qCDebug(lcKestImageCore) << "raw preview unreadable:" << error.what();
            return {};
        }
    } else {
        preview = KestDecoderSupport::boundedScale(fromProcessed(thumb.get()), maxPixelSize);
    }
    if (preview.isNull() || std::max(preview.width(), preview.height()) < maxPixelSize) return {};
    return preview;
}

}  // namespace

namespace KestRawDecoder {

std::optional<KestDecoderProbe> probe(const QString& path) {
    try {
        const std::unique_ptr<LibRaw> raw = openRaw(path);
        if (!raw) return std::nullopt;
        const libraw_data_t& data = raw->imgdata;
        KestDecoderProbe result;
        KestImageProperties& properties = result.properties;
        properties.pixelWidth = data.sizes.width;
        properties.pixelHeight = data.sizes.height;
        properties.orientation = KestImageOrientation::fromRawFlip(data.sizes.flip);
        properties.hasAlpha = false;
        properties.colorModel = QStringLiteral("RGB");
        properties.hasGPS = data.other.parsed_gps.gpsparsed != 0;
        const QString make = QString::fromLatin1(data.idata.make).trimmed();
        const QString model = QString::fromLatin1(data.idata.model).trimmed();
        // libraw splits the maker from the model; the file's own Model tag usually starts with it.
        if (!model.isEmpty())
            properties.cameraModel =
                make.isEmpty() || model.startsWith(make, Qt::CaseInsensitive) ? model : make + u' ' + model;
        properties.bitsPerComponent = 16;
        result.imageCount = 1;
        // Bounded decodes use the preview or a half-size development.
        result.maxThumbnailPixels = kKestMaxStreamedPixels;
        return result;
    } catch (const std::exception& error) {
        qCDebug(lcKestImageCore) << "libraw cannot open" << path << error.what();
        return std::nullopt;
    }
}

QImage decode(const QString& path) {
    try {
        const std::unique_ptr<LibRaw> raw = openRaw(path);
        if (!raw) return {};
        return develop(*raw, false);
    } catch (const std::exception& error) {
        qCDebug(lcKestImageCore) << "libraw cannot decode" << path << error.what();
        return {};
    }
}

QImage thumbnail(const QString& path, int maxPixelSize) {
    if (maxPixelSize <= 0) return {};
    try {
        std::unique_ptr<LibRaw> raw = openRaw(path);
        if (!raw) return {};
        const int orientation = KestImageOrientation::fromRawFlip(raw->imgdata.sizes.flip);
        const libraw_thumbnail_t& thumb = raw->imgdata.thumbnail;
        if (std::max<int>(thumb.twidth, thumb.theight) >= maxPixelSize) {
            const QImage preview = embeddedPreview(*raw, maxPixelSize);
            if (!preview.isNull()) return KestImageOrientation::apply(preview, orientation);
            raw = openRaw(path);  // a failed preview leaves the handle in an unknown state
            if (!raw) return {};
        }
        // Half size halves each side; use it whenever that still covers the request.
        const bool halfSize = std::max(raw->imgdata.sizes.width, raw->imgdata.sizes.height) / 2 >= maxPixelSize;
        const QImage developed = develop(*raw, halfSize);
        return KestImageOrientation::apply(KestDecoderSupport::boundedScale(developed, maxPixelSize), orientation);
    } catch (const std::exception& error) {
        qCDebug(lcKestImageCore) << "libraw cannot make a thumbnail of" << path << error.what();
        return {};
    }
}

}  // namespace KestRawDecoder
