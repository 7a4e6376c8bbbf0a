// The codes module's entry point: `qr` over zxing, and its hop to the image module for a file
// that libpng and libjpeg do not read.
#include "KestKit/Utilities/KestError.h"
#include "LensmereCLI/BarcodePixels.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/LensmereCLI.h"
#include "LensmereCLI/PixelModule.h"

namespace {

LensmereCLI::CommandHandler codesHandler(const QString& word) {
    return word == QLatin1String("qr") ? LensmereCommands::runQR : nullptr;
}

int runCodesCommands(int count, const char* const* arguments, FILE* out, FILE* err) {
    try {
        return LensmereCLI::dispatch(LensmereCLI::textArguments(count, arguments), out, err,
                                     LensmereCLI::PixelRoute{&codesHandler});
    } catch (...) {
        std::fputs("Error: the pixel module failed\n", err);
        return 1;
    }
}

const LensmereCLIPixelModule table{
    .abi = kLensmereCLIPixelModuleABI,
    .version = LENSMERE_CLI_PIXEL_MODULE_VERSION,
    .family = "codes",
    .run = runCodesCommands,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LensmereCLIPixelModule* lensmere_cli_pixel_module() {
    return &table;
}

// The decoder chain lives in the image module. Its absence is the command's error, naming it.
bool BarcodePixels::decodeOriented(const QString& path, LuminancePlane& plane) {
    const LensmereCLIModules::Found& found = LensmereCLIModules::find(LensmereCLIFamily::image);
    if (!found.module) throw KestError(QString::fromStdString(found.failure));
    return found.module->decodeLuminance(path, plane);
}
