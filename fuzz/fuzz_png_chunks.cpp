// libFuzzer target for the PNG chunk walk that runs before every decode: any bytes give a verdict
// without reading past them, and the walk over a file (headers read through a window) agrees with
// the walk over the same bytes in memory.
#include "KestImageCore/Decode/KestPNGChunkWalk.h"

#include <sys/mman.h>
#include <unistd.h>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const KestPNGChunkWalk::Verdict inMemory = KestPNGChunkWalk::check(bytes);

    static const int fd = ::memfd_create("png", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) return 0;
    if (size > 0 && ::pwrite(fd, data, size, 0) != ssize_t(size)) return 0;
    const KestPNGChunkWalk::Verdict inFile =
        KestPNGChunkWalk::checkFile(QStringLiteral("/proc/self/fd/") + QString::number(fd));
    if (inFile != inMemory) __builtin_trap();
    return 0;
}
