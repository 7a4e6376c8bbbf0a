// The commands of the image module, bound to their words (the library's in-process run has them
// too, in InProcessCommands.cpp).
#include "LensmereCLI/Commands.h"

LensmereCLI::CommandHandler LensmereCommands::imageHandler(const QString& word) {
    static const std::pair<const char*, LensmereCLI::CommandHandler> handlers[] = {
        {"info", runInfo},
        {"focus-score", runFocusScore},
        {"duplicates", runDuplicates},
        {"convert", runConvert},
        {"contact-sheet", runContactSheet},
        {"stitch", runStitch},
        {"ocr", runOCR},
        {"doctor", runDoctor},
        // The strips that re-encode the pixels; the program runs the lossless ones itself.
        {"strip", runStrip},
    };
    for (const auto& [name, handler] : handlers)
        if (word == QLatin1String(name)) return handler;
    return nullptr;
}
