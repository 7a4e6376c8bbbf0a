/*
 * Maps each export format to its fixed texts and its quality support, and builds the list of
 * formats to offer. The four lookups are independent switches over the same enumeration, so a new
 * format needs a case in each. availableFormats walks the raw-value table and combines it with the
 * caller's answer about the encoder.
 */
#include "LensmereCore/Models/ImageExportFormat.h"

QString displayName(ImageExportFormat format) {
    switch (format) {
        case ImageExportFormat::jpeg:
            return QStringLiteral("JPEG (.jpg)");
        case ImageExportFormat::png:
            return QStringLiteral("PNG (.png)");
        case ImageExportFormat::heic:
            return QStringLiteral("HEIC (.heic)");
        case ImageExportFormat::avif:
            return QStringLiteral("AVIF (.avif)");
        case ImageExportFormat::webp:
            return QStringLiteral("WebP (.webp)");
        case ImageExportFormat::jxl:
            return QStringLiteral("JPEG XL (.jxl)");
        case ImageExportFormat::tiff:
            return QStringLiteral("TIFF (.tiff)");
        case ImageExportFormat::gif:
            return QStringLiteral("GIF (.gif)");
        case ImageExportFormat::pdf:
            return QStringLiteral("PDF (.pdf)");
    }
    // Reached only by a value outside the enumeration. With no default label above, a compiler can
    // warn when a new case is left out.
    return {};
}

// Differs from the raw value only for jpeg ("jpg" against "jpeg"), so the two texts are not
// interchangeable.
QString fileExtension(ImageExportFormat format) {
    switch (format) {
        case ImageExportFormat::jpeg:
            return QStringLiteral("jpg");
        case ImageExportFormat::png:
            return QStringLiteral("png");
        case ImageExportFormat::heic:
            return QStringLiteral("heic");
        case ImageExportFormat::avif:
            return QStringLiteral("avif");
        case ImageExportFormat::webp:
            return QStringLiteral("webp");
        case ImageExportFormat::jxl:
            return QStringLiteral("jxl");
        case ImageExportFormat::tiff:
            return QStringLiteral("tiff");
        case ImageExportFormat::gif:
            return QStringLiteral("gif");
        case ImageExportFormat::pdf:
            return QStringLiteral("pdf");
    }
    return {};
}

// The identifiers cannot be built from the extension, because prefixes and endings vary: jxl gives
// "public.jpeg-xl" and webp gives "org.webmproject.webp".
QString utTypeIdentifier(ImageExportFormat format) {
    switch (format) {
        case ImageExportFormat::jpeg:
            return QStringLiteral("public.jpeg");
        case ImageExportFormat::png:
            return QStringLiteral("public.png");
        case ImageExportFormat::heic:
            return QStringLiteral("public.heic");
        case ImageExportFormat::avif:
            return QStringLiteral("public.avif");
        case ImageExportFormat::webp:
            return QStringLiteral("org.webmproject.webp");
        case ImageExportFormat::jxl:
            return QStringLiteral("public.jpeg-xl");
        case ImageExportFormat::tiff:
            return QStringLiteral("public.tiff");
        case ImageExportFormat::gif:
            return QStringLiteral("com.compuserve.gif");
        case ImageExportFormat::pdf:
            return QStringLiteral("com.adobe.pdf");
    }
    return {};
}

bool supportsQuality(ImageExportFormat format) {
    switch (format) {
        case ImageExportFormat::jpeg:
        case ImageExportFormat::heic:
        case ImageExportFormat::avif:
        case ImageExportFormat::webp:
        case ImageExportFormat::jxl:
            return true;
        case ImageExportFormat::png:
        case ImageExportFormat::tiff:
        case ImageExportFormat::gif:
        case ImageExportFormat::pdf:
            return false;
    }
    // A value outside the enumeration counts as having no quality setting.
    return false;
}

std::vector<ImageExportFormat> availableFormats(const std::function<bool(ImageExportFormat)>& encoderCanWrite) {
    std::vector<ImageExportFormat> formats;
    for (ImageExportFormat format : allCases<ImageExportFormat>()) {
        // The pdf test comes first so that the callback is never asked about pdf. An encoder that
        // accepts only jpeg and png gives jpeg, png, pdf; one that accepts nothing still gives
        // pdf. An empty std::function throws std::bad_function_call at the first other format.
        if (format == ImageExportFormat::pdf || encoderCanWrite(format)) formats.push_back(format);
    }
    return formats;
}
