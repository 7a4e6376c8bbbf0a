// The metadata module's entry point: `strip`, on the metadata service over QtCore and exiv2, whose
// pixel needs (a file's decoding, HEIF blocks, re-encoding) are served by the image module.
#include "KestKit/Utilities/KestError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/LensmereCLI.h"
#include "LensmereCLI/PixelModule.h"
#include "LensmereCore/Services/Metadata/MetadataPixels.h"

#include <QFile>

namespace {

// Null for every word but "strip" tells the dispatch that this module has no handler for it.
LensmereCLI::CommandHandler metadataHandler(const QString& word) {
    return word == QLatin1String("strip") ? LensmereCommands::runStrip : nullptr;
}

// The argument conversion is inside the try as well, so a failure there also ends as exit code 1
// instead of an exception crossing the module's border.
int runMetadataCommands(int count, const char* const* arguments, FILE* out, FILE* err) {
    try {
        return LensmereCLI::dispatch(LensmereCLI::textArguments(count, arguments), out, err,
                                     LensmereCLI::PixelRoute{&metadataHandler});
    } catch (...) {
        std::fputs("Error: the pixel module failed\n", err);
        return 1;
    }
}

// Filled by position, so the entries must follow the field order of LensmereCLIPixelModule; a
// field inserted there shifts these. The ten nulls are the image, vision and magick entries, which
// must not be called through this table.
const LensmereCLIPixelModule table{
    kLensmereCLIPixelModuleABI,
    LENSMERE_CLI_PIXEL_MODULE_VERSION,
    "metadata",
    runMetadataCommands,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// find keeps its first result for the process, a failure included, so once the image module cannot
// be used every later call throws the same message.
const LensmereCLIPixelModule& imageModule() {
    const LensmereCLIModules::Found& found = LensmereCLIModules::find(LensmereCLIFamily::image);
    if (!found.module) throw KestError(QString::fromStdString(found.failure));
    return *found.module;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const LensmereCLIPixelModule* lensmere_cli_pixel_module() {
    return &table;
}

// The metadata service's pixel needs, in the image module.
namespace MetadataPixels {

// An empty result means that the image module could not open the file or caught an exception while
// trying; a module that cannot be loaded throws instead.
std::optional<Source> open(const QString& path) {
    const std::optional<MetadataReading::PixelFacts> facts =
        imageModule().openSource(QFile::encodeName(path).toStdString());
    if (!facts) return std::nullopt;
    return Source(SourceProperties{facts->bitsPerComponent, facts->orientation}, facts->imageCount);
}

// Fills the caller's properties in place. The image module swallows its own exceptions, so a
// failed read is not reported here.
void readHeifBlocks(const QString& path, ImageRawProperties& properties) {
    imageModule().readHeifBlocks(QFile::encodeName(path).toStdString(), properties);
}

// An exception during the re-encoding arrives as a default Reencoded, while a module that cannot
// be loaded throws.
Reencoded reencodeUpright(const QString& path, ImageExportFormat format, double quality,
                          const ImageRawProperties* metadata) {
    return imageModule().reencodeUpright(path, format, quality, metadata);
}

}  // namespace MetadataPixels
