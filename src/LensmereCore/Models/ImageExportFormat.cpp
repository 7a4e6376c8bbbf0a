#include "LensmereCore/Models/ImageExportFormat.h"

#include "KestImageCore/Core/KestVipsBridge.h"

#include <QLoggingCategory>
#include <array>
#include <glib.h>

Q_LOGGING_CATEGORY(lcExportFormats, "lensmere.models.exportformats", QtWarningMsg)

QString displayName(ImageExportFormat format) {
    switch (format) {
    case ImageExportFormat::jpeg: return QStringLiteral("JPEG (.jpg)");
    case ImageExportFormat::png: return QStringLiteral("PNG (.png)");
    case ImageExportFormat::heic: return QStringLiteral("HEIC (.heic)");
    case ImageExportFormat::avif: return QStringLiteral("AVIF (.avif)");
    case ImageExportFormat::webp: return QStringLiteral("WebP (.webp)");
    case ImageExportFormat::jxl: return QStringLiteral("JPEG XL (.jxl)");
    case ImageExportFormat::tiff: return QStringLiteral("TIFF (.tiff)");
    case ImageExportFormat::gif: return QStringLiteral("GIF (.gif)");
    case ImageExportFormat::pdf: return QStringLiteral("PDF (.pdf)");
    }
    return {};
}

QString fileExtension(ImageExportFormat format) {
    switch (format) {
    case ImageExportFormat::jpeg: return QStringLiteral("jpg");
    case ImageExportFormat::png: return QStringLiteral("png");
    case ImageExportFormat::heic: return QStringLiteral("heic");
    case ImageExportFormat::avif: return QStringLiteral("avif");
    case ImageExportFormat::webp: return QStringLiteral("webp");
    case ImageExportFormat::jxl: return QStringLiteral("jxl");
    case ImageExportFormat::tiff: return QStringLiteral("tiff");
    case ImageExportFormat::gif: return QStringLiteral("gif");
    case ImageExportFormat::pdf: return QStringLiteral("pdf");
    }
    return {};
}

QString utTypeIdentifier(ImageExportFormat format) {
    switch (format) {
    case ImageExportFormat::jpeg: return QStringLiteral("public.jpeg");
    case ImageExportFormat::png: return QStringLiteral("public.png");
    case ImageExportFormat::heic: return QStringLiteral("public.heic");
    case ImageExportFormat::avif: return QStringLiteral("public.avif");
    case ImageExportFormat::webp: return QStringLiteral("org.webmproject.webp");
    case ImageExportFormat::jxl: return QStringLiteral("public.jpeg-xl");
    case ImageExportFormat::tiff: return QStringLiteral("public.tiff");
    case ImageExportFormat::gif: return QStringLiteral("com.compuserve.gif");
    case ImageExportFormat::pdf: return QStringLiteral("com.adobe.pdf");
    }
    return {};
}

bool supportsQuality(ImageExportFormat format) {
    switch (format) {
    case ImageExportFormat::jpeg:
    case ImageExportFormat::heic:
    case ImageExportFormat::avif:
    case ImageExportFormat::webp:
    case ImageExportFormat::jxl: return true;
    case ImageExportFormat::png:
    case ImageExportFormat::tiff:
    case ImageExportFormat::gif:
    case ImageExportFormat::pdf: return false;
    }
    return false;
}

namespace {

// A saver being registered is not enough: HEIC and AVIF go through one saver whose encoders
// (x265, aom) may be missing, so each format is proven by encoding a small image.
bool encoderWrites(ImageExportFormat format) {
    const char* suffix = nullptr;
    int heifCompression = -1;
    switch (format) {
    case ImageExportFormat::jpeg: suffix = ".jpg"; break;
    case ImageExportFormat::png: suffix = ".png"; break;
    case ImageExportFormat::heic:
        suffix = ".heic";
        heifCompression = VIPS_FOREIGN_HEIF_COMPRESSION_HEVC;
        break;
    case ImageExportFormat::avif:
        suffix = ".heif";
        heifCompression = VIPS_FOREIGN_HEIF_COMPRESSION_AV1;
        break;
    case ImageExportFormat::webp: suffix = ".webp"; break;
    case ImageExportFormat::jxl: suffix = ".jxl"; break;
    case ImageExportFormat::tiff: suffix = ".tiff"; break;
    case ImageExportFormat::gif: suffix = ".gif"; break;
    case ImageExportFormat::pdf: return false;
    }
    try {
        KestVipsBridge::ensureStarted();
        const vips::VImage probe =
            vips::VImage::black(16, 16, vips::VImage::option()->set("bands", 3)).cast(VIPS_FORMAT_UCHAR);
        // The saver takes ownership of the options.
        vips::VOption* options = vips::VImage::option();
        if (heifCompression >= 0) options->set("compression", heifCompression);
        void* buffer = nullptr;
        size_t size = 0;
        probe.write_to_buffer(suffix, &buffer, &size, options);
        g_free(buffer);
        return size > 0;
    } catch (const std::exception& error) {
        qCDebug(lcExportFormats) << "cannot write" << suffix << error.what();
        return false;
    }
}

}  // namespace

std::vector<ImageExportFormat> availableFormats(const std::function<bool(ImageExportFormat)>& encoderCanWrite) {
    std::vector<ImageExportFormat> formats;
    for (ImageExportFormat format : allCases<ImageExportFormat>()) {
        if (format == ImageExportFormat::pdf || encoderCanWrite(format)) formats.push_back(format);
    }
    return formats;
}

std::vector<ImageExportFormat> availableFormats() {
    static const std::array<bool, caseCount<ImageExportFormat>()> writable = [] {
        std::array<bool, caseCount<ImageExportFormat>()> answers{};
        for (ImageExportFormat format : allCases<ImageExportFormat>()) {
            answers[std::size_t(format)] = encoderWrites(format);
        }
        return answers;
    }();
    return availableFormats([](ImageExportFormat format) { return writable[std::size_t(format)]; });
}
