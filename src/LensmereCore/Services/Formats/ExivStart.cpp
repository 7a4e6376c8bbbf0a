#include "LensmereCore/Services/Formats/ExivStart.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <atomic>
#include <mutex>

namespace {

std::atomic<ExivStart::Log> currentLog{nullptr};

void routeExivLog(int level, const char* message) {
    // Library chatter about odd files is expected on a photo viewer's input: the log's business only.
    ExivStart::note("exiv2 " + std::to_string(level) + " " + message);
}

// The XMP toolkit calls this around every use of its shared state. It may re-enter.
void lockXmpToolkit(void* data, bool lock) {
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

}  // namespace

namespace ExivStart {

void ensureStarted(Log log) {
    // A log given later still takes over: the first start may have come from a part without one.
    if (log) currentLog = log;
    static std::once_flag once;
    std::call_once(once, [] {
        static std::recursive_mutex xmpMutex;
        Exiv2::LogMsg::setHandler(routeExivLog);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        if (!Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpMutex)) note("the XMP toolkit did not start");
        // HEIF, AVIF and JPEG XL containers are read through exiv2's ISO media file support.
        Exiv2::enableBMFF(true);
    });
}

void note(const std::string& message) {
    if (const Log log = currentLog.load()) log(message);
}

}  // namespace ExivStart
