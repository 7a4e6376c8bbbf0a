// "ocr": the text found in an image ("qr", the other command that reads content out of an image,
// is in BarcodeCommand.cpp, in a module of its own). It writes no file. Its own texts are English;
// the text recognition's errors follow the interface language the application stored.
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/DecodeFailureReason.h"
#include "LensmereCLI/PerFileParallelism.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Vision/TesseractTextRecognizer.h"
#include "LensmereCore/Services/Vision/VisionAIService.h"

#include <cmath>

namespace LensmereCommands {

namespace {

QImage decodeFullSize(const QString& typed) {
    const QString path = absolutePath(typed);
    QImage image = FolderBrowserService().loadOrientedImage(path, std::nullopt);
    if (image.isNull()) failUnreadableImage(typed, path, decodeFailureReason(path));
    // Text recognition reads the scale of the text from the resolution the file states.
    if (const std::optional<ImageDocumentInfo> info = FolderBrowserService().readDocumentInfo(path);
        info && info->dpi && *info->dpi > 0) {
        const int dotsPerMeter = int(std::lround(double(*info->dpi) / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    }
    return image;
}

}  // namespace

void runOCR(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    if (arguments.isEmpty()) throw CLIError::missingArgument(QStringLiteral("<image-path>"));
    sizePoolsToFreeCores();
    const VisionAIService vision;
    // The language data loads while the image decodes; whatever happens next, that load has ended
    // before the command returns, so nothing of it outlives the program's main.
    struct EndsRecognition {
        ~EndsRecognition() { TesseractTextRecognizer::shutDown(); }
    } endsRecognition;
    vision.prepareTextRecognition();
    const QImage image = decodeFullSize(arguments.first());
    const OCRResult result = vision.recognizeText(image);
    if (json) {
        output.json(QJsonObject{
            {"lines", result.lineCount},
            {"ok", true},
            {"summary", QStringLiteral("Recognized %1 text line(s)").arg(result.lineCount)},
            {"text", result.fullText},
        });
        return;
    }
    output.line(result.fullText);
}

}  // namespace LensmereCommands
