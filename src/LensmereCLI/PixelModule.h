#pragma once
// The pixel module of the command-line program: a shared library beside the program
// ("lensmere-cli-pixels.so"; installed under lib/lensmere) holding every command that needs the
// image engines, and the metadata service's pixel needs. The thin program opens it with dlopen on
// first use, so that the commands that need no pixels never load libvips, OpenCV, ImageMagick,
// tesseract or zxing.
//
// The module's one C entry point returns its function table. The table passes C++ values (Qt
// strings, the metadata service's types), so the program uses it only when both were built from
// the same sources: the ABI number and the version and build strings must match.
#include "LensmereCore/Models/ImageExportFormat.h"
#include "LensmereCore/Services/Metadata/MetadataPixels.h"

#include <QStringList>
#include <cstdio>
#include <optional>

struct LensmereCLIPixelModule {
    int abi;
    const char* version;  // LENSMERE_VERSION "+" LENSMERE_BUILD of the module's build
    // The whole dispatch with every command in the module's process space; never throws.
    int (*run)(const QStringList& arguments, FILE* out, FILE* err);
    std::optional<MetadataPixels::Source> (*openSource)(const QString& path);
    void (*readHeifBlocks)(const QString& path, ImageRawProperties& properties);
    MetadataPixels::Reencoded (*reencodeUpright)(const QString& path, ImageExportFormat format, double quality,
                                                 const ImageRawProperties* metadata);
};

inline constexpr int kLensmereCLIPixelModuleABI = 1;
inline constexpr const char* kLensmereCLIPixelModuleFile = "lensmere-cli-pixels.so";
inline constexpr const char* kLensmereCLIPixelModuleEntry = "lensmere_cli_pixel_module";
#define LENSMERE_CLI_PIXEL_MODULE_VERSION LENSMERE_VERSION "+" LENSMERE_BUILD

extern "C" {
using LensmereCLIPixelModuleEntry = const LensmereCLIPixelModule* (*)();
}
