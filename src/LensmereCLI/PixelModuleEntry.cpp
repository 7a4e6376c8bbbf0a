// The pixel module's entry point: the table over the in-process commands and the real
// MetadataPixels. Nothing thrown here may reach the program, which knows the table as C.
#include "LensmereCLI/LensmereCLI.h"
#include "LensmereCLI/PixelModule.h"


namespace {

int runAll(const QStringList& arguments, FILE* out, FILE* err) {
    try {
        return LensmereCLI::run(arguments, out, err);
    } catch (...) {
        std::fputs("Error: the pixel module failed\n", err);
        return 1;
    }
}

std::optional<MetadataPixels::Source> openSource(const QString& path) {
    try {
        return MetadataPixels::open(path);
    } catch (...) {
        return std::nullopt;
    }
}

void readHeifBlocks(const QString& path, ImageRawProperties& properties) {
    try {
        MetadataPixels::readHeifBlocks(path, properties);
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

const LensmereCLIPixelModule table{
    kLensmereCLIPixelModuleABI, LENSMERE_CLI_PIXEL_MODULE_VERSION, runAll, openSource, readHeifBlocks, reencodeUpright,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LensmereCLIPixelModule* lensmere_cli_pixel_module() {
    return &table;
}
