// The commands that rewrite or write one image file: "strip" (metadata out, in place) and
// "convert" (one image into another format with export options).
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/DecodeFailureReason.h"
#include "LensmereCore/Models/ImageExportOptions.h"
#include "LensmereCore/Services/Export/ImageExportService.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"

#include <QFileInfo>

namespace {

// The width, height and aspect lock of the editor's export request; resizing stays off.
constexpr qint64 kConvertWidth = 1920;
constexpr qint64 kConvertHeight = 1080;
constexpr double kConvertDefaultQuality = 0.88;

ImageExportFormat formatForWord(const QString& typed) {
    const QString word = typed.toLower();
    if (word == "png") return ImageExportFormat::png;
    if (word == "heic" || word == "heif") return ImageExportFormat::heic;
    if (word == "avif") return ImageExportFormat::avif;
    if (word == "webp") return ImageExportFormat::webp;
    if (word == "jxl") return ImageExportFormat::jxl;
    if (word == "tif" || word == "tiff") return ImageExportFormat::tiff;
    if (word == "gif") return ImageExportFormat::gif;
    if (word == "pdf") return ImageExportFormat::pdf;
    return ImageExportFormat::jpeg;
}

ExportColorProfile profileForWord(const QString& typed) {
    const QString word = typed.toLower();
    if (word == "srgb") return ExportColorProfile::sRGB;
    if (word == "p3" || word == "displayp3") return ExportColorProfile::displayP3;
    if (word == "adobergb" || word == "adobe") return ExportColorProfile::adobeRGB;
    return ExportColorProfile::preserve;
}

QString fileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

}  // namespace

namespace LensmereCommands {

void runConvert(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    if (arguments.isEmpty()) throw CLIError::missingArgument(QStringLiteral("<source> -o <dest>"));
    std::optional<QString> typedOutput = LensmereCLI::stringFlag(QStringLiteral("-o"), arguments);
    if (!typedOutput) typedOutput = LensmereCLI::stringFlag(QStringLiteral("--output"), arguments);
    if (!typedOutput) throw CLIError::missingArgument(QStringLiteral("-o <output-path>"));

    const QString& typedSource = arguments.first();
    const QString source = absolutePath(typedSource);
    const QString destination = absolutePath(*typedOutput);
    const std::optional<QString> formatWord = LensmereCLI::stringFlag(QStringLiteral("--format"), arguments);
    const ImageExportFormat format = formatForWord(formatWord ? *formatWord : QFileInfo(destination).suffix());
    const bool strip = LensmereCLI::boolFlag(QStringLiteral("--strip"), arguments);
    const ImageExportOptions options(
        format, LensmereCLI::doubleFlag(QStringLiteral("--quality"), arguments).value_or(kConvertDefaultQuality), false,
        kConvertWidth, kConvertHeight, true, strip,
        profileForWord(LensmereCLI::stringFlag(QStringLiteral("--profile"), arguments).value_or("preserve")),
        LensmereCLI::intFlag(QStringLiteral("--dpi"), arguments),
        LensmereCLI::intFlag(QStringLiteral("--max-kb"), arguments));

    const std::optional<ImageRawProperties> metadata =
        strip ? std::nullopt : ImageMetadataService().readRawProperties(source);
    // JPEG, PNG, TIFF and WebP from a file libvips streams go from its decoder to the encoder
    // without the whole decoded image in memory; everything else decodes first.
    const ImageExportService exporter;
    QString unreadable;
    std::optional<ImageExportResult> streamed =
        exporter.exportPipeline(source, options, destination, metadata, unreadable);
    if (!unreadable.isEmpty()) throw CLIError::unreadableImage(typedSource, unreadable);
    if (!streamed) {
        const QImage image = FolderBrowserService().loadOrientedImage(source, std::nullopt);
        if (image.isNull()) failUnreadableImage(typedSource, source, decodeFailureReason(source));
        streamed = exporter.exportImage(image, options, destination, metadata);
    }
    const ImageExportResult& result = *streamed;
    const QFileInfo written(destination);
    const qint64 bytes = written.exists() ? written.size() : 0;

    // The smallest encode is written when the size budget cannot be met; say so rather than let
    // the file pass for one within it.
    if (!result.budgetMet && result.budgetBytes)
        output.errorLine(QStringLiteral("⚠ Size budget of %1 KB not met: the smallest encoding is %2 bytes")
                             .arg(QString::number(*result.budgetBytes / kExportBytesPerKB), QString::number(bytes)));
    if (json) {
        output.json(QJsonObject{
            {"bytes", bytes},
            {"format", rawValue(format)},
            {"ok", true},
            {"output", destination},
            {"summary", QStringLiteral("Exported %1 (%2 bytes)").arg(fileNameOf(destination), QString::number(bytes))},
        });
        return;
    }
    output.line(QStringLiteral("Exported %1 (%2 bytes)").arg(destination, QString::number(bytes)));
}

}  // namespace LensmereCommands
