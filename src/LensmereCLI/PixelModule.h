#pragma once
// The pixel modules of the command-line program: shared libraries beside the program (installed
// under lib/lensmere), one per family of libraries, each opened with dlopen on first use, so that
// a command loads only the libraries it calls:
//   image   "lensmere-cli-image.so"   libvips, libraw, lcms2, libheif, libwebp, Qt Gui: info,
//           convert, focus-score, duplicates, contact-sheet, stitch, ocr (tesseract is opened by
//           the text recognizer at its first use), doctor, the strips that re-encode, and the
//           metadata reading's pixel needs
//   vision  "lensmere-cli-vision.so"  OpenCV: the face cascade and the subject masks
//   magick  "lensmere-cli-magick.so"  ImageMagick: the last decoder of the decoder chain
//   codes   "lensmere-cli-codes.so"   zxing over libpng and libjpeg: qr
// A module that needs another family's library calls that module's table (ModuleHops.cpp), so
// focus-score loads OpenCV only to find faces and info loads ImageMagick only for a file that no
// other decoder reads.
//
// Each module's one C entry point, of one name in all, returns its function table. The table
// passes C++ values (Qt values, the services' types), so the program uses a module only when both
// were built from the same sources: the ABI number and the version and build strings must match,
// and the module must be of the family asked for.
// The table is plain C++ for the thin program, which links no Qt: it starts a module's commands
// over the argument bytes and asks the image module for the metadata reading's pixel needs. The
// other entries pass Qt values between modules that all link Qt; the program never calls them.
#include "KestImageCore/Encode/KestImageEncodeFormat.h"
#include "LensmereCore/Services/Metadata/MetadataReading.h"

#include <cstdio>
#include <optional>
#include <string>

class QImage;
class QRectF;
class QString;
template <typename T>
class QList;
struct KestDecoderProbe;
struct LuminancePlane;
namespace MetadataPixels {
struct Reencoded;
}

enum class LensmereCLIFamily { image, vision, magick, codes };

struct LensmereCLIPixelModule {
    int abi = 0;
    const char* version = nullptr;  // LENSMERE_VERSION "+" LENSMERE_BUILD of the module's build
    const char* family = nullptr;   // "image", "vision", "magick" or "codes"
    // The dispatch over the module's own commands, on the arguments' bytes (without the program
    // path) as the program received them and checked them; never throws. Null in a module without
    // commands.
    int (*run)(int count, const char* const* arguments, FILE* out, FILE* err) = nullptr;

    // image: the metadata reading's pixel needs (paths in the file system's bytes), the re-encoding
    // of the metadata writers, and the upright pixels of a file as a luminance plane (none when no
    // decoder reads it).
    std::optional<MetadataReading::PixelFacts> (*openSource)(const std::string& path) = nullptr;
    void (*readHeifBlocks)(const std::string& path, ImageRawProperties& properties) = nullptr;
    MetadataPixels::Reencoded (*reencodeUpright)(const QString& path, KestImageEncodeFormat format, double quality,
                                                 const ImageRawProperties* metadata) = nullptr;
    bool (*decodeLuminance)(const QString& path, LuminancePlane& plane) = nullptr;

    // vision: KestFaceCascade and KestSubjectMask. No exception crosses a module's border: a mask
    // that fails is a null image and the error's description in `failure`.
    QList<QRectF> (*detectFaces)(const QString& cascadePath, const QImage& image) = nullptr;
    QString (*findDefaultCascade)() = nullptr;
    QImage (*salientSubject)(const QImage& source, QString& failure) = nullptr;
    QImage (*personAroundFaces)(const QImage& source, const QList<QRectF>& faces, QString& failure) = nullptr;

    // magick: KestMagickDecoder.
    bool (*magickProbe)(const QString& path, KestDecoderProbe& probe) = nullptr;
    QImage (*magickDecode)(const QString& path) = nullptr;
};

inline constexpr int kLensmereCLIPixelModuleABI = 3;
inline constexpr const char* kLensmereCLIPixelModuleEntry = "lensmere_cli_pixel_module";
#define LENSMERE_CLI_PIXEL_MODULE_VERSION LENSMERE_VERSION "+" LENSMERE_BUILD

extern "C" {
using LensmereCLIPixelModuleEntry = const LensmereCLIPixelModule* (*)();
}

namespace LensmereCLIModules {

// "image", "vision" …, and the module's file name.
const char* familyName(LensmereCLIFamily family);
std::string fileName(LensmereCLIFamily family);

// The family's module, opened once per process, or the reason it cannot be used: not installed,
// not loadable, or of another build.
struct Found {
    const LensmereCLIPixelModule* module = nullptr;
    std::string failure;
};
const Found& find(LensmereCLIFamily family);
// The family's module; throws a LensmereFrontEnd::Failure naming the module when `find` has none.
const LensmereCLIPixelModule& require(LensmereCLIFamily family);

// The family whose module runs a command the program does not run itself.
LensmereCLIFamily familyOf(const std::string& word);

}  // namespace LensmereCLIModules
