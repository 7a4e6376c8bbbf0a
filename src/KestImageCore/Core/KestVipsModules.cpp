/*
 * Loads libvips' plug-in modules on demand, each at most once per process. `ensureFor` picks a
 * module from a file's first bytes, `ensureAll` goes through the whole list, and both end in
 * `ensure`, which starts libvips before it opens anything.
 */
#include "KestImageCore/Core/KestVipsModules.h"

#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Core/KestVipsBridge.h"

#include <gmodule.h>
#include <QFile>
#include <array>
#include <cstring>
#include <mutex>

namespace KestVipsModules {

namespace {

// Indexed by the value of `Module`, so the order must match the enum.
constexpr std::array<const char*, 5> kModuleFiles = {"vips-heif.so", "vips-jxl.so", "vips-poppler.so", "vips-magick.so",
                                                     "vips-openslide.so"};

}  // namespace

void ensure(Module module) {
    KestVipsBridge::ensureStarted();
    // One flag per module, so loading one does not block another. A failed load uses up its flag
    // too and is not tried again.
    static std::array<std::once_flag, kModuleFiles.size()> once;
    const size_t index = size_t(module);
    std::call_once(once[index], [index] {
        const QByteArray path = QByteArray(KEST_VIPS_MODULE_DIR) + '/' + kModuleFiles[index];
        // Opening a module runs its g_module_check_init, which registers its loaders and savers;
        // one libvips loaded already is only counted again. Modules stay: their types do.
        GModule* opened = g_module_open(path.constData(), G_MODULE_BIND_LAZY);
        if (!opened) {
            qCDebug(lcKestImageCore) << "libvips module not loaded:" << g_module_error();
            return;
        }
        g_module_make_resident(opened);
    });
}

void ensureFor(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray head = file.read(1024);
    const auto at = [&](qsizetype offset, const char* bytes, size_t length) {
        // The length is checked first, so a file shorter than the signature never matches.
        return head.size() >= offset + qsizetype(length) && std::memcmp(head.constData() + offset, bytes, length) == 0;
    };
    // The box type follows a four-byte box size, hence offset 4.
    if (at(4, "ftyp", 4))
        ensure(Module::heif);
    else if (at(0, "\xFF\x0A", 2) || at(0, "\0\0\0\x0CJXL \r\n\x87\n", 12))
        ensure(Module::jxl);
    else if (head.contains("%PDF"))
        ensure(Module::poppler);
}

void ensureAll() {
    for (const Module module : {Module::heif, Module::jxl, Module::poppler, Module::magick, Module::openslide})
        ensure(module);
}

}  // namespace KestVipsModules
