// The read-only commands: they print what the services find and write no file.
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCore/Models/ImageDocumentInfo.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace LensmereCommands {

QString absolutePath(const QString& typed) {
    return QDir::cleanPath(QFileInfo(typed).absoluteFilePath());
}

void runInfo(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    if (arguments.isEmpty()) throw CLIError::missingArgument(QStringLiteral("<image-path>"));
    const QString& typed = arguments.first();
    const std::optional<ImageDocumentInfo> info = FolderBrowserService().readDocumentInfo(absolutePath(typed));
    if (!info) throw CLIError::unreadableImage(typed);

    if (json) {
        output.json(QJsonObject{
            {"colorProfile", info->colorProfile.value_or(QString())},
            {"dpi", info->dpi.value_or(0)},
            {"fileName", info->fileName},
            {"fileSizeBytes", info->fileSizeBytes},
            {"frames", info->frameCount},
            {"hasAlpha", info->hasAlpha},
            {"height", info->pixelHeight},
            {"megapixels", info->megapixelsText()},
            {"ok", true},
            {"summary", QStringLiteral("%1 · %2 · %3")
                            .arg(info->fileName, info->dimensionsText(), info->formattedFileSize())},
            {"width", info->pixelWidth},
        });
        return;
    }
    output.line(QStringLiteral("%1  %2 (%3)  %4  profile=%5  frames=%6")
                    .arg(info->fileName, info->dimensionsText(), info->megapixelsText(), info->formattedFileSize(),
                         info->colorProfile.value_or(QStringLiteral("n/a")), QString::number(info->frameCount)));
}

void runExif(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    if (arguments.isEmpty()) throw CLIError::missingArgument(QStringLiteral("<image-path>"));
    // Never fails: a file that is no image has the empty report.
    const ExifMetadataReport report = ImageMetadataService().inspect(absolutePath(arguments.first()));

    if (json) {
        QJsonArray entries;
        for (const ExifMetadataReport::Entry& entry : report.entries)
            entries.append(QJsonObject{{"group", entry.group()}, {"label", entry.label()}, {"value", entry.value()}});
        output.json(QJsonObject{
            {"entries", entries},
            {"hasGPS", report.hasGPS()},
            {"ok", true},
            {"sensitiveTags", report.sensitiveTagCount},
            {"summary", QStringLiteral("%1 metadata tags (%2 sensitive)")
                            .arg(QString::number(report.entries.size()), QString::number(report.sensitiveTagCount))},
        });
        return;
    }
    if (report.entries.isEmpty()) {
        output.line(QStringLiteral("No EXIF/IPTC metadata found."));
        return;
    }
    for (const ExifMetadataReport::Entry& entry : report.entries)
        output.line(QStringLiteral("[%1] %2: %3").arg(entry.group(), entry.label(), entry.value()));
}

}  // namespace LensmereCommands
