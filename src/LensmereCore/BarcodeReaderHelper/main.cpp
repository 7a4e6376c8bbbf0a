// lensmere-barcode-reader: runs one zxing pass over the luminance plane on its standard input and
// writes the symbols it found to its standard output (the format is in ZXingBarcodePasses.h). The
// reader starts it with posix_spawn for every pass, so a library abort ends only this small
// process, and starting it never copies the large program's memory map nor forks its threads.
#include "LensmereCore/Services/Vision/ZXingBarcodePasses.h"

#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace ZXingBarcodePasses;

bool readAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

int main() {
    // A library abort leaves no core file for the program's user.
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // The tests' stand-in for a library abort (LENSMERE_FAULT_BARCODE_HELPER=abort).
    if (const char* fault = std::getenv("LENSMERE_FAULT_BARCODE_HELPER"); fault && std::strcmp(fault, "abort") == 0)
        std::abort();

    uint32_t header[4] = {};
    if (!readAll(STDIN_FILENO, header, sizeof header) || header[0] != kMagic ||
        header[1] > uint32_t(Pass::oneLinearCodeAtATime))
        return 2;
    if (header[2] == 0 || header[3] == 0 || uint64_t(header[2]) * uint64_t(header[3]) > kMostPixels ||
        header[2] > uint32_t(INT32_MAX) || header[3] > uint32_t(INT32_MAX))
        return 2;
    try {
        LuminancePlane plane;
        plane.width = int(header[2]);
        plane.height = int(header[3]);
        plane.pixels.resize(size_t(plane.width) * size_t(plane.height));
        if (!readAll(STDIN_FILENO, plane.pixels.data(), plane.pixels.size())) return 2;
        for (const Symbol& symbol : run(Pass(header[1]), plane)) {
            const uint32_t record[2] = {symbol.format, uint32_t(symbol.text.size())};
            if (!writeAll(STDOUT_FILENO, record, sizeof record) ||
                !writeAll(STDOUT_FILENO, symbol.text.data(), symbol.text.size()))
                return 4;
        }
        if (!writeAll(STDOUT_FILENO, &kEndMark, sizeof kEndMark)) return 4;
    } catch (...) {
        return 3;
    }
    return 0;
}
