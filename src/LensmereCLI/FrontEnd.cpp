// The thin program's side of the pixel module: finding and opening it on first use, and the
// metadata service's pixel needs served through it. Only the program links this file; the library
// and the module have the real MetadataPixels instead.
#include "KestKit/Utilities/KestError.h"
#include "LensmereCLI/LensmereCLI.h"
#include "LensmereCLI/PixelModule.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace {

// The folder of the running program, from the kernel's link: no QCoreApplication is needed.
QString programFolder() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return QFileInfo(QFile::decodeName(QByteArray(buffer, qsizetype(length)))).absolutePath();
}

// Beside the program (the build tree), then where the install puts it.
QStringList moduleCandidates() {
    const QString folder = programFolder();
    if (folder.isEmpty()) return {};
    return {folder + u'/' + QLatin1String(kLensmereCLIPixelModuleFile),
            folder + QStringLiteral("/../lib/lensmere/") + QLatin1String(kLensmereCLIPixelModuleFile)};
}

struct Loaded {
    const LensmereCLIPixelModule* module = nullptr;
    QString failure;
};

Loaded openModule() {
    Loaded loaded;
    QString tried;
    for (const QString& candidate : moduleCandidates()) {
        if (!QFileInfo::exists(candidate)) continue;
        // Never closed: the module's threads and static objects live until the process ends.
        void* handle = ::dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loaded.failure = QStringLiteral("Could not load the image engines (%1): %2")
                                 .arg(candidate, QString::fromLocal8Bit(::dlerror()));
            return loaded;
        }
        const auto entry = reinterpret_cast<LensmereCLIPixelModuleEntry>(::dlsym(handle, kLensmereCLIPixelModuleEntry));
        const LensmereCLIPixelModule* module = entry ? entry() : nullptr;
        if (!module || module->abi != kLensmereCLIPixelModuleABI ||
            qstrcmp(module->version, LENSMERE_CLI_PIXEL_MODULE_VERSION) != 0) {
            loaded.failure = QStringLiteral("The image engine module %1 belongs to another build of lensmere-cli")
                                 .arg(candidate);
            return loaded;
        }
        loaded.module = module;
        return loaded;
    }
    loaded.failure = QStringLiteral("The image engines are not installed: %1 was not found beside lensmere-cli")
                         .arg(QLatin1String(kLensmereCLIPixelModuleFile));
    return loaded;
}

// The module, opened once; throws KestError naming the problem when it cannot be had.
const LensmereCLIPixelModule& pixelModule() {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = openModule(); });
    if (!loaded.module) throw KestError(loaded.failure);
    return *loaded.module;
}

int delegateToModule(const QStringList& arguments, FILE* out, FILE* err) {
    const LensmereCLIPixelModule& module = pixelModule();
    // Everything printed so far must come before what the module prints on the same streams.
    std::fflush(out);
    std::fflush(err);
    return module.run(arguments, out, err);
}

}  // namespace

int LensmereCLI::runFrontEnd(const QList<QByteArray>& arguments, FILE* out, FILE* err) {
    return dispatchRaw(arguments, out, err, PixelRoute{nullptr, &delegateToModule});
}

// The metadata service's pixel needs, in the module.
namespace MetadataPixels {

std::optional<Source> open(const QString& path) { return pixelModule().openSource(path); }

void readHeifBlocks(const QString& path, ImageRawProperties& properties) {
    pixelModule().readHeifBlocks(path, properties);
}

Reencoded reencodeUpright(const QString& path, ImageExportFormat format, double quality,
                          const ImageRawProperties* metadata) {
    return pixelModule().reencodeUpright(path, format, quality, metadata);
}

}  // namespace MetadataPixels
