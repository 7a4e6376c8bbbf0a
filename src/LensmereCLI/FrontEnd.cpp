// The thin program: `--version`, help, the argument check, `exif` and the lossless `strip` run
// here on the plain rules (FrontEndCore.h), linking exiv2 and no Qt; every other command (and a
// strip that re-encodes) is handed, as the argument bytes, to the module of its family. Only the
// program links this file.
#include "LensmereCLI/FrontEndCore.h"
#include "LensmereCLI/PixelModule.h"

#include <clocale>

namespace {

// The metadata reading's pixel needs, in the image module, opened only for a file whose header
// states no depth.
const MetadataReading::Pixels& modulePixels() {
    static const MetadataReading::Pixels pixels{
        [](const std::string& path) { return LensmereCLIModules::require(LensmereCLIFamily::image).openSource(path); },
        [](const std::string& path, ImageRawProperties& properties) {
            LensmereCLIModules::require(LensmereCLIFamily::image).readHeifBlocks(path, properties);
        },
    };
    return pixels;
}

int delegateToModule(const LensmereFrontEnd::Arguments& arguments, FILE* out, FILE* err) {
    std::string word;
    for (const std::string& argument : arguments) {
        if (argument == "--json") continue;
        word = argument;
        break;
    }
    const LensmereCLIPixelModule& module = LensmereCLIModules::require(LensmereCLIModules::familyOf(word));
    std::vector<const char*> bytes;
    bytes.reserve(arguments.size());
    for (const std::string& argument : arguments)
        bytes.push_back(argument.c_str());
    // Everything printed so far must come before what the module prints on the same streams.
    std::fflush(out);
    std::fflush(err);
    return module.run(int(bytes.size()), bytes.data(), out, err);
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments arrive as bytes in the locale's encoding; they are checked and read as such. The
    // system's error texts stay in English, as the rest of the output.
    std::setlocale(LC_CTYPE, "");
    LensmereFrontEnd::Arguments arguments(argv + 1, argv + argc);
    const LensmereFrontEnd::Route route{
        // A strip that must re-encode the pixels runs in the image module, as the pixel commands.
        [](const std::string& word, const LensmereFrontEnd::Arguments& commandArguments) {
            return word == "exif" || (word == "strip" && LensmereFrontEnd::stripNeedsNoEncoder(commandArguments));
        },
        [](const std::string& word, const LensmereFrontEnd::Arguments& commandArguments, bool json,
           const LensmereFrontEnd::Output& output) {
            if (word == "strip") {
                LensmereFrontEnd::runStrip(commandArguments, json, output, [](const std::string& path) {
                    LensmereFrontEnd::stripLosslessly(path, modulePixels());
                });
                return;
            }
            LensmereFrontEnd::runExif(commandArguments, json, output, modulePixels());
        },
        delegateToModule,
    };
    return LensmereFrontEnd::dispatchRaw(arguments, stdout, stderr, route);
}
