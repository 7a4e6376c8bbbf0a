// The image module's entry point: its commands, the real MetadataPixels, and the decoder chain's
// road to a barcode plane for the codes module. Nothing thrown here may reach the caller, which
// knows the table as C.
#include "LensmereCLI/BarcodePixels.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/LensmereCLI.h"
#include "LensmereCLI/PixelModule.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "LensmereCore/Services/Metadata/MetadataPixels.h"

#include <cstdlib>

namespace {

// libvips loads every module of its own when it starts, ImageMagick and poppler with theirs: about
// thirty libraries that a JPEG never needs. Here it starts without them (VIPSHOME names a place
// that has none; a VIPSHOME the user set is kept), and the decoders load the one a file needs
// (KestVipsModules). This runs when the module is opened, before anything in the process starts
// libvips and while the program has only its main thread.
const bool vipsStartsWithoutModules = [] {
    ::setenv("VIPSHOME", "/dev/null", 0);
    return true;
}();

int runImageCommands(int count, const char* const* arguments, FILE* out, FILE* err) {
    try {
        return LensmereCLI::dispatch(LensmereCLI::textArguments(count, arguments), out, err,
                                     LensmereCLI::PixelRoute{&LensmereCommands::imageHandler});
    } catch (...) {
        std::fputs("Error: the pixel module failed\n", err);
        return 1;
    }
}

std::optional<MetadataReading::PixelFacts> openSource(const std::string& path) {
    try {
        return ImageMetadataService::readingPixels().open(path);
    } catch (...) {
        return std::nullopt;
    }
}

void readHeifBlocks(const std::string& path, ImageRawProperties& properties) {
    try {
        ImageMetadataService::readingPixels().readHeifBlocks(path, properties);
    } catch (...) {
    }
}

MetadataPixels::Reencoded reencodeUpright(const QString& path, ImageExportFormat format, double quality,
                                          const ImageRawProperties* metadata) {
    try {
        return MetadataPixels::reencodeUpright(path, format, quality, metadata);
    } catch (...) {
        return {};
    }
}

bool decodeLuminance(const QString& path, LuminancePlane& plane) {
    try {
        return BarcodePixels::decodeOriented(path, plane);
    } catch (...) {
        return false;
    }
}

const LensmereCLIPixelModule table{
    .abi = kLensmereCLIPixelModuleABI,
    .version = LENSMERE_CLI_PIXEL_MODULE_VERSION,
    .family = "image",
    .run = runImageCommands,
    .openSource = openSource,
    .readHeifBlocks = readHeifBlocks,
    .reencodeUpright = reencodeUpright,
    .decodeLuminance = decodeLuminance,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LensmereCLIPixelModule* lensmere_cli_pixel_module() {
    return &table;
}
