// The commands that read or losslessly rewrite a file's metadata, "exif" and "strip". They need no
// pixel engine, so the program's thin front end runs them itself (with the shared path helpers).
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "LensmereCore/Services/Metadata/LensmereMetadataError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LensmereCommands {

namespace {

// Why the file system will not give the file's bytes; empty when it will.
QString fileSystemReason(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const auto systemReason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    struct stat status {};
    if (::stat(name.constData(), &status) != 0) return systemReason();
    if (S_ISDIR(status.st_mode)) return QString::fromLocal8Bit(std::strerror(EISDIR));
    if (!S_ISREG(status.st_mode)) return QStringLiteral("Not a regular file");
    if (status.st_size == 0) return QStringLiteral("The file is empty");
    // Permission is only known for sure by trying; O_NONBLOCK in case it was swapped for a pipe.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return systemReason();
    ::close(fd);
    return {};
}

}  // namespace

void requireReadableFile(const QString& typed, const QString& path) {
    if (const QString reason = fileSystemReason(path); !reason.isEmpty()) throw CLIError::unreadableImage(typed, reason);
}

QString unreadableImageReason(const QString& path, const QString& decoderReason) {
    if (QString reason = fileSystemReason(path); !reason.isEmpty()) return reason;
    return decoderReason;
}

void failUnreadableImage(const QString& typed, const QString& path, const QString& decoderReason) {
    throw CLIError::unreadableImage(typed, unreadableImageReason(path, decoderReason));
}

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
