// The commands that need the pixel engines, bound to their words, and the runs that have every
// command in one process (the tests, and the pixel module's side of the program).
#include "LensmereCLI/Commands.h"

LensmereCLI::CommandHandler LensmereCommands::pixelHandler(const QString& word) {
    static const std::pair<const char*, LensmereCLI::CommandHandler> handlers[] = {
        {"info", runInfo},         {"focus-score", runFocusScore}, {"duplicates", runDuplicates},
        {"convert", runConvert},   {"contact-sheet", runContactSheet}, {"stitch", runStitch},
        {"ocr", runOCR},           {"qr", runQR},                  {"doctor", runDoctor},
    };
    for (const auto& [name, handler] : handlers)
        if (word == QLatin1String(name)) return handler;
    return nullptr;
}

int LensmereCLI::run(const QStringList& arguments, FILE* out, FILE* err) {
    return dispatch(arguments, out, err, PixelRoute{&LensmereCommands::pixelHandler, nullptr});
}

int LensmereCLI::runRaw(const QList<QByteArray>& arguments, FILE* out, FILE* err) {
    return dispatchRaw(arguments, out, err, PixelRoute{&LensmereCommands::pixelHandler, nullptr});
}
