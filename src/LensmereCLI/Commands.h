#pragma once
// The command handlers. Each takes the arguments after its command word and the JSON flag, prints
// its result through `output`, and throws a KestError (CLIError or a service's error) on failure.
#include "KestKit/Utilities/KestPlainPaths.h"
#include "LensmereCLI/LensmereCLI.h"

#include <QFile>

#include <QDir>
#include <QFileInfo>

namespace LensmereCommands {

void runInfo(const QStringList& arguments, bool json, const LensmereCLI::Output& output);
void runExif(const QStringList& arguments, bool json, const LensmereCLI::Output& output);
void runFocusScore(const QStringList& arguments, bool json, const LensmereCLI::Output& output);
void runDuplicates(const QStringList& arguments, bool json, const LensmereCLI::Output& output);
void runStrip(const QStringList& arguments, bool json, const LensmereCLI::Output& output);
void runConvert(const QStringList& arguments, bool json, const LensmereCLI::Output& output);
void runContactSheet(const QStringList& arguments, bool json, const LensmereCLI::Output& output);
void runStitch(const QStringList& arguments, bool json, const LensmereCLI::Output& output);
void runOCR(const QStringList& arguments, bool json, const LensmereCLI::Output& output);
void runQR(const QStringList& arguments, bool json, const LensmereCLI::Output& output);
// Never throws: every problem is a check of its report.
void runDoctor(const QStringList& arguments, bool json, const LensmereCLI::Output& output);

// A path as typed on the command line, as the absolute path the services take
// (LensmereFrontEnd::absolutePath). Inline, so that the modules that have no metadata commands
// need not link them for it.
inline QString absolutePath(const QString& typed) {
    return QFile::decodeName(KestPlainPaths::absolutePath(QFile::encodeName(typed).toStdString()).c_str());
}
// Throws CLIError::unreadableImage with the reason when `path` (typed as `typed`) is missing, a
// folder or another non-regular file, empty, or not readable.
void requireReadableFile(const QString& typed, const QString& path);
// For a file the decoders could not read: throws CLIError::unreadableImage with the file system's
// reason where there is one (as requireReadableFile), else with `decoderReason`.
[[noreturn]] void failUnreadableImage(const QString& typed, const QString& path,
                                      const QString& decoderReason = QStringLiteral("Not an image file"));
// The reason failUnreadableImage gives.
QString unreadableImageReason(const QString& path, const QString& decoderReason = QStringLiteral("Not an image file"));

// The handler of a command of the image module; null for the others. Lives beside them, in the
// library and the image module, never in the thin front end.
LensmereCLI::CommandHandler imageHandler(const QString& word);

}  // namespace LensmereCommands
