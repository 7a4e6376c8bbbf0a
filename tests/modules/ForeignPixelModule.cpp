// A pixel module of another build: the entry point and table of the real ones, another version.
#include "LensmereCLI/PixelModule.h"

namespace {

const LensmereCLIPixelModule table{
    kLensmereCLIPixelModuleABI,
    "0.0.1+1",
    "image",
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
    nullptr,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LensmereCLIPixelModule* lensmere_cli_pixel_module() {
    return &table;
}
