#pragma once
// The folder commands decode one file per core at once. libvips would give every one of those
// decodes a thread pool of its own as wide as the machine: cores × cores threads that only
// contend, each with its own buffers and allocator arena, which doubles peak memory and costs
// time. The program runs one command and exits, so the width is set once for the process.
#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestKit/Utilities/KestParallel.h"
#include "LensmereCLI/FreeCores.h"

#include <vips/vips.h>
#include <QThreadPool>

namespace LensmereCommands {

inline void useOneLibvipsWorkerPerImage() {
    KestVipsBridge::ensureStarted();
    vips_concurrency_set(1);
}

// A command on one image sizes libvips' pool and both of the kit's pools (their threads and the
// caller) to the cores free when it starts.
inline void sizePoolsToFreeCores() {
    const int threads = freeCores();
    KestVipsBridge::ensureStarted();
    vips_concurrency_set(threads);
    for (const KestParallel::Pool pool : {KestParallel::Pool::foreground, KestParallel::Pool::background})
        KestParallel::threadPool(pool).setMaxThreadCount(std::max(1, threads - 1));
}

}  // namespace LensmereCommands
