// The ImageMagick module's entry point: the last decoder of the image module's chain.
#include "KestImageCore/Decode/KestImageDecoders.h"
#include "LensmereCLI/PixelModule.h"

namespace {

// Catches everything so that no exception crosses the module boundary; `probe` is written only
// when true is returned.
bool magickProbe(const QString& path, KestDecoderProbe& probe) {
    try {
        std::optional<KestDecoderProbe> found = KestMagickDecoder::probe(path);
        if (!found) return false;
        probe = std::move(*found);
        return true;
    } catch (...) {
        return false;
    }
}

// A failure becomes a null image, which is also what the caller gets when this module is missing.
QImage magickDecode(const QString& path) {
    try {
        return KestMagickDecoder::decode(path);
    } catch (...) {
        return {};
    }
}

const LensmereCLIPixelModule table{
    .abi = kLensmereCLIPixelModuleABI,
    .version = LENSMERE_CLI_PIXEL_MODULE_VERSION,
    .family = "magick",
    .magickProbe = magickProbe,
    .magickDecode = magickDecode,
};

}  // namespace

// C linkage keeps the name unmangled, so a loader can look it up.
extern "C" __attribute__((visibility("default"))) const LensmereCLIPixelModule* lensmere_cli_pixel_module() {
    return &table;
}
