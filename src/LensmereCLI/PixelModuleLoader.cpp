// Finding and opening the pixel modules, without Qt. The program and every module that calls
// another family compile this file, and all of them find the modules beside the running program:
// dlopen of a file already open gives its handle again, so each module is loaded once per process.
#include "LensmereCLI/FrontEndCore.h"
#include "LensmereCLI/PixelModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The folder of the running program, from the kernel's link: no QCoreApplication is needed.
std::string programFolder() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    const std::string program(buffer, size_t(length));
    const size_t slash = program.rfind('/');
    return slash == 0 ? "/" : program.substr(0, slash);
}

bool exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

LensmereCLIModules::Found openModule(LensmereCLIFamily family) {
    LensmereCLIModules::Found found;
    const std::string file = LensmereCLIModules::fileName(family);
    const std::string folder = programFolder();
    // Beside the program (the build tree), then where the install puts it.
    std::vector<std::string> candidates;
    if (!folder.empty()) candidates = {folder + '/' + file, folder + "/../lib/lensmere/" + file};
    for (const std::string& candidate : candidates) {
        if (!exists(candidate)) continue;
        // Never closed: the module's threads and static objects live until the process ends.
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            found.failure = "Could not load the image engines (" + candidate + "): " + ::dlerror();
            return found;
        }
        const auto entry = reinterpret_cast<LensmereCLIPixelModuleEntry>(::dlsym(handle, kLensmereCLIPixelModuleEntry));
        const LensmereCLIPixelModule* module = entry ? entry() : nullptr;
        if (!module || module->abi != kLensmereCLIPixelModuleABI ||
            std::strcmp(module->version, LENSMERE_CLI_PIXEL_MODULE_VERSION) != 0 ||
            std::strcmp(module->family, LensmereCLIModules::familyName(family)) != 0) {
            found.failure = "The image engine module " + candidate + " belongs to another build of lensmere-cli";
            return found;
        }
        found.module = module;
        return found;
    }
    found.failure = "The image engines are not installed: " + file + " was not found beside lensmere-cli";
    return found;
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

std::string LensmereCLIModules::fileName(LensmereCLIFamily family) {
    return std::string("lensmere-cli-") + familyName(family) + ".so";
}

const LensmereCLIModules::Found& LensmereCLIModules::find(LensmereCLIFamily family) {
    static std::array<std::once_flag, 4> once;
    static std::array<Found, 4> found;
    const auto index = size_t(family);
    std::call_once(once[index], [&] { found[index] = openModule(family); });
    return found[index];
}

const LensmereCLIPixelModule& LensmereCLIModules::require(LensmereCLIFamily family) {
    const Found& found = find(family);
    if (!found.module) throw LensmereFrontEnd::Failure(found.failure);
    return *found.module;
}

LensmereCLIFamily LensmereCLIModules::familyOf(const std::string& word) {
    return word == "qr" ? LensmereCLIFamily::codes : LensmereCLIFamily::image;
}
