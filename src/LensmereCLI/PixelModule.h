#pragma once
// The pixel modules of the command-line program: shared libraries beside the program (installed
// under lib/lensmere), one per family of libraries, each opened with dlopen on first use, so that
// a command loads only the libraries it calls:
//   image   "lensmere-cli-image.so"   libvips, libraw, lcms2, libheif, libwebp, Qt Gui: info,
//           convert, focus-score, duplicates, contact-sheet, stitch, ocr (tesseract is opened by
//           the text recognizer at its first use), doctor, and the metadata service's pixel needs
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
#include "LensmereCore/Models/ImageExportFormat.h"
#include "LensmereCore/Services/Metadata/MetadataPixels.h"

#include <QList>
#include <QStringList>
#include <cstdio>
#include <optional>

class QImage;
class QRectF;
struct KestDecoderProbe;
struct LuminancePlane;

enum class LensmereCLIFamily { image, vision, magick, codes };

struct LensmereCLIPixelModule {
    int abi;
    const char* version;  // LENSMERE_VERSION "+" LENSMERE_BUILD of the module's build
    const char* family;   // "image", "vision", "magick" or "codes"
    // The dispatch over the module's own commands; never throws. Null in a module without commands.
    int (*run)(const QStringList& arguments, FILE* out, FILE* err);

    // image: the metadata service's pixel needs, and the upright pixels of a file as a luminance
    // plane (none when no decoder reads it).
    std::optional<MetadataPixels::Source> (*openSource)(const QString& path);
    void (*readHeifBlocks)(const QString& path, ImageRawProperties& properties);
    MetadataPixels::Reencoded (*reencodeUpright)(const QString& path, ImageExportFormat format, double quality,
                                                 const ImageRawProperties* metadata);
    bool (*decodeLuminance)(const QString& path, LuminancePlane& plane);

    // vision: KestFaceCascade and KestSubjectMask. No exception crosses a module's border: a mask
    // that fails is a null image and the error's description in `failure`.
    QList<QRectF> (*detectFaces)(const QString& cascadePath, const QImage& image);
    QString (*findDefaultCascade)();
    QImage (*salientSubject)(const QImage& source, QString& failure);
    QImage (*personAroundFaces)(const QImage& source, const QList<QRectF>& faces, QString& failure);

    // magick: KestMagickDecoder.
    bool (*magickProbe)(const QString& path, KestDecoderProbe& probe);
    QImage (*magickDecode)(const QString& path);
};

inline constexpr int kLensmereCLIPixelModuleABI = 2;
inline constexpr const char* kLensmereCLIPixelModuleEntry = "lensmere_cli_pixel_module";
#define LENSMERE_CLI_PIXEL_MODULE_VERSION LENSMERE_VERSION "+" LENSMERE_BUILD

extern "C" {
using LensmereCLIPixelModuleEntry = const LensmereCLIPixelModule* (*)();
}

namespace LensmereCLIModules {

// "image", "vision" …, and the module's file name.
const char* familyName(LensmereCLIFamily family);
QString fileName(LensmereCLIFamily family);

// The family's module, opened once per process; throws a KestError naming the module when it is
// not installed, cannot be loaded or belongs to another build.
const LensmereCLIPixelModule& require(LensmereCLIFamily family);

// The family whose module runs a pixel command.
LensmereCLIFamily familyOf(const QString& word);

}  // namespace LensmereCLIModules
