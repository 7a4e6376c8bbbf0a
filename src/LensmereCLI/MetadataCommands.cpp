// The commands that read or losslessly rewrite a file's metadata, "exif" and "strip". They need no
// pixel engine, so the program's thin front end runs them itself (with the shared path helpers).
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/FrontEndCore.h"
#include "LensmereCore/Services/Formats/ExivRuntime.h"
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

// Hands the command to the Qt-free front end, so each argument is first turned into UTF-8 bytes.
// The result comes back as output or an exception, plus the outputFailure state, which is copied
// in here and copied back at the end.
void runExif(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    LensmereFrontEnd::Arguments plain;
    for (const QString& argument : arguments)
        plain.push_back(argument.toUtf8().toStdString());
    const LensmereFrontEnd::Output plainOutput{output.out, output.err, output.outputFailure};
    ExivRuntime::ensureStarted();
    try {
        LensmereFrontEnd::runExif(plain, json, plainOutput, ImageMetadataService::readingPixels());
    } catch (...) {
        // plainOutput holds its own outputFailure, so it is copied back on this path too; without
        // it, a write failure noted before the exception would be lost to the caller.
        output.outputFailure = plainOutput.outputFailure;
        throw;
    }
    output.outputFailure = plainOutput.outputFailure;
}

void runStrip(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    LensmereFrontEnd::Arguments plain;
    for (const QString& argument : arguments)
        plain.push_back(argument.toUtf8().toStdString());
    const LensmereFrontEnd::Output plainOutput{output.out, output.err, output.outputFailure};
    // The front end calls this with a path as bytes. Only LensmereMetadataError is translated,
    // into a Failure that carries just its code; other exceptions pass through unchanged.
    const auto strip = [](const std::string& path) {
        try {
            ImageMetadataService().stripMetadataInPlace(QFile::decodeName(path.c_str()));
        } catch (const LensmereMetadataError& error) {
            throw MetadataStripping::Failure(error.code());
        }
    };
    try {
        LensmereFrontEnd::runStrip(plain, json, plainOutput, strip);
    } catch (...) {
        // As in runExif, the state must be copied before the exception leaves.
        output.outputFailure = plainOutput.outputFailure;
        throw;
    }
    output.outputFailure = plainOutput.outputFailure;
}

}  // namespace LensmereCommands
