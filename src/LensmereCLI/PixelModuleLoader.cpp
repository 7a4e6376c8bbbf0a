// Finding and opening the pixel modules. The program and every module that calls another family
// compile this file, and all of them find the modules beside the running program: dlopen of a file
// already open gives its handle again, so each module is loaded once per process.
#include "KestKit/Utilities/KestError.h"
#include "LensmereCLI/PixelModule.h"

#include <dlfcn.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <mutex>

namespace {

// The folder of the running program, from the kernel's link: no QCoreApplication is needed.
QString programFolder() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return QFileInfo(QFile::decodeName(QByteArray(buffer, qsizetype(length)))).absolutePath();
}

struct Loaded {
    const LensmereCLIPixelModule* module = nullptr;
    QString failure;
};

Loaded openModule(LensmereCLIFamily family) {
    Loaded loaded;
    const QString file = LensmereCLIModules::fileName(family);
    const QString folder = programFolder();
    // Beside the program (the build tree), then where the install puts it.
    const QStringList candidates =
        folder.isEmpty() ? QStringList()
                         : QStringList{folder + u'/' + file, folder + QStringLiteral("/../lib/lensmere/") + file};
    for (const QString& candidate : candidates) {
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
            qstrcmp(module->version, LENSMERE_CLI_PIXEL_MODULE_VERSION) != 0 ||
            qstrcmp(module->family, LensmereCLIModules::familyName(family)) != 0) {
            loaded.failure =
                QStringLiteral("The image engine module %1 belongs to another build of lensmere-cli").arg(candidate);
            return loaded;
        }
        loaded.module = module;
        return loaded;
    }
    loaded.failure =
        QStringLiteral("The image engines are not installed: %1 was not found beside lensmere-cli").arg(file);
    return loaded;
}

}  // namespace

const char* LensmereCLIModules::familyName(LensmereCLIFamily family) {
    switch (family) {
        case LensmereCLIFamily::image:
            return "image";
        case LensmereCLIFamily::vision:
            return "vision";
        case LensmereCLIFamily::magick:
            return "magick";
        case LensmereCLIFamily::codes:
            return "codes";
    }
    return "image";
}

QString LensmereCLIModules::fileName(LensmereCLIFamily family) {
    return QStringLiteral("lensmere-cli-%1.so").arg(QLatin1String(familyName(family)));
}

const LensmereCLIPixelModule& LensmereCLIModules::require(LensmereCLIFamily family) {
    static std::array<std::once_flag, 4> once;
    static std::array<Loaded, 4> loaded;
    const auto index = size_t(family);
    std::call_once(once[index], [&] { loaded[index] = openModule(family); });
    if (!loaded[index].module) throw KestError(loaded[index].failure);
    return *loaded[index].module;
}

LensmereCLIFamily LensmereCLIModules::familyOf(const QString& word) {
    return word == QLatin1String("qr") ? LensmereCLIFamily::codes : LensmereCLIFamily::image;
}
