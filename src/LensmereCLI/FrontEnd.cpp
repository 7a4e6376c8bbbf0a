// The thin program's side of the pixel modules: the commands it runs itself, the others handed to
// their family's module, and the metadata service's pixel needs served by the image module. Only
// the program links this file; the library and the modules have the real MetadataPixels instead.
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/LensmereCLI.h"
#include "LensmereCLI/PixelModule.h"

namespace {

LensmereCLI::CommandHandler thinHandler(const QString& word) {
    if (word == QLatin1String("exif")) return LensmereCommands::runExif;
    if (word == QLatin1String("strip")) return LensmereCommands::runStrip;
    return nullptr;
}

int delegateToModule(const QStringList& arguments, FILE* out, FILE* err) {
    QStringList commandList = arguments;
    commandList.removeAll(QStringLiteral("--json"));
    const LensmereCLIPixelModule& module =
        LensmereCLIModules::require(LensmereCLIModules::familyOf(commandList.value(0)));
    // Everything printed so far must come before what the module prints on the same streams.
    std::fflush(out);
    std::fflush(err);
    return module.run(arguments, out, err);
}

const LensmereCLIPixelModule& imageModule() {
    return LensmereCLIModules::require(LensmereCLIFamily::image);
}

}  // namespace

int LensmereCLI::runFrontEnd(const QList<QByteArray>& arguments, FILE* out, FILE* err) {
    return dispatchRaw(arguments, out, err, PixelRoute{&thinHandler, &delegateToModule});
}

// The metadata service's pixel needs, in the image module.
namespace MetadataPixels {

std::optional<Source> open(const QString& path) {
    return imageModule().openSource(path);
}

void readHeifBlocks(const QString& path, ImageRawProperties& properties) {
    imageModule().readHeifBlocks(path, properties);
}

Reencoded reencodeUpright(const QString& path, ImageExportFormat format, double quality,
                          const ImageRawProperties* metadata) {
    return imageModule().reencodeUpright(path, format, quality, metadata);
}

}  // namespace MetadataPixels
