// The commands that read or losslessly rewrite a file's metadata, "exif" and "strip". They need no
// pixel engine, so the program's thin front end runs them itself (with the shared path helpers).
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "LensmereCore/Services/Metadata/LensmereMetadataError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <cerrno>
#include <cstring>

namespace LensmereCommands {

void runExif(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    if (arguments.isEmpty()) throw CLIError::missingArgument(QStringLiteral("<image-path>"));
    const QString& typed = arguments.first();
    const QString path = absolutePath(typed);
    // A file without metadata has the empty report; one that cannot be read, or is no image at
    // all, is an error, so that a typing mistake is not reported as a clean file.
    requireReadableFile(typed, path);
    const ImageMetadataService service;
    const std::optional<ImageRawProperties> properties = service.readRawProperties(path);
    if (!properties) failUnreadableImage(typed, path);
    const ExifMetadataReport report = ImageMetadataService::report(*properties);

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

void runStrip(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    if (arguments.isEmpty()) throw CLIError::missingArgument(QStringLiteral("<image-path>"));
    const QString& typed = arguments.first();
    const QString path = absolutePath(typed);
    requireReadableFile(typed, path);
    try {
        ImageMetadataService().stripMetadataInPlace(path);
    } catch (const LensmereMetadataError& error) {
        if (error.code() == LensmereMetadataError::couldNotReadImage) failUnreadableImage(typed, path);
        throw;
    }

    if (json) {
        output.json(QJsonObject{
            {"ok", true},
            {"path", path},
            {"summary", QStringLiteral("Stripped EXIF/GPS/IPTC metadata from ") + QFileInfo(path).fileName()},
        });
        return;
    }
    output.line(QStringLiteral("Stripped metadata: ") + path);
}

}  // namespace LensmereCommands
