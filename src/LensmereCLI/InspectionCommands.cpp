// The read-only commands: they print what the services find and write no file.
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/DecodeFailureReason.h"
#include "LensmereCore/Models/ImageDocumentInfo.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include <QFileInfo>

namespace LensmereCommands {

// Prints one image's facts as either a JSON object or a single text line, never both. The two
// differ on missing values: without a colour profile JSON gives an empty string and text gives
// "n/a", and a missing dpi is 0 in JSON and left out of the text.
void runInfo(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    if (arguments.isEmpty()) throw CLIError::missingArgument(QStringLiteral("<image-path>"));
    const QString& typed = arguments.first();
    const QString path = absolutePath(typed);
    const std::optional<ImageDocumentInfo> info = FolderBrowserService().readDocumentInfo(path);
    // This call must not return, because everything below dereferences `info`. It gets `typed` as
    // well as `path` so that the message can show the path as the user wrote it.
    if (!info) failUnreadableImage(typed, path, decodeFailureReason(path));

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
            {"summary",
             QStringLiteral("%1 · %2 · %3").arg(info->fileName, info->dimensionsText(), info->formattedFileSize())},
            {"width", info->pixelWidth},
        });
        return;
    }
    // The multi-argument `arg` fills these places in one pass, so a file name that itself contains
    // "%2" is printed as it is.
    output.line(QStringLiteral("%1  %2 (%3)  %4  profile=%5  frames=%6")
                    .arg(info->fileName, info->dimensionsText(), info->megapixelsText(), info->formattedFileSize(),
                         info->colorProfile.value_or(QStringLiteral("n/a")), QString::number(info->frameCount)));
}

}  // namespace LensmereCommands
