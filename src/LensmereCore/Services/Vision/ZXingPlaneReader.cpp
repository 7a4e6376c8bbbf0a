// The reading of a luminance plane: everything of the barcode reader but the conversion from a
// QImage, so that it links without Qt Gui. Each pass runs in the helper process; this side writes
// the plane for it, waits for it within the time limit and reads back what it found.
#include "LensmereCore/Services/Vision/ZXingBarcodeReader.h"

#include "KestKit/Utilities/KestError.h"

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QByteArray>
#include <QElapsedTimer>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

extern char** environ;

namespace {

using ZXing::BarcodeFormat;
using ZXingBarcodePasses::Symbol;
using HelperPass = ZXingBarcodePasses::Pass;

// A helper gets this long; zxing reads a 12-megapixel photo in well under a second.
constexpr qint64 kHelperTimeLimitMs = 60000;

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

// The folder of the running program, from the kernel's link.
std::string programFolder() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    const std::string path(buffer, size_t(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Where the install puts the helper (../libexec/lensmere beside the window program and the command
// line), else where this build made it; empty when neither exists.
const std::string& helperPath() {
    static const std::string found = [] {
        std::vector<std::string> candidates;
        const std::string folder = programFolder();
        if (!folder.empty()) candidates.push_back(folder + "/../libexec/lensmere/lensmere-barcode-reader");
#ifdef LENSMERE_BARCODE_HELPER_BUILD_PATH
        candidates.emplace_back(LENSMERE_BARCODE_HELPER_BUILD_PATH);
#endif
        for (const std::string& candidate : candidates)
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        return std::string();
    }();
    return found;
}

// The plane as the helper reads it, in an anonymous memory file (its standard input): written once
// before the helper starts, so no pipe can fill up between the two processes.
int planeFile(HelperPass pass, const LuminancePlane& plane) {
    const int fd = ::memfd_create("lensmere-barcode-plane", MFD_CLOEXEC);
    if (fd < 0) return -1;
    const uint32_t header[4] = {ZXingBarcodePasses::kMagic, uint32_t(pass), uint32_t(plane.width),
                                uint32_t(plane.height)};
    if (!writeAll(fd, header, sizeof header) || !writeAll(fd, plane.pixels.data(), plane.pixels.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class HelperResult { finished, died, failed, unavailable };

HelperResult readInHelper(HelperPass pass, const LuminancePlane& plane, std::vector<Symbol>& symbols) {
    const std::string& helper = helperPath();
    if (helper.empty()) return HelperResult::unavailable;
    const int input = planeFile(pass, plane);
    if (input < 0) return HelperResult::unavailable;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ::close(input);
        return HelperResult::unavailable;
    }
    // posix_spawn starts the helper without copying this process's page tables: a fork of the
    // window program with a decoded 24-MP image in memory stalls every thread for tens of
    // milliseconds, and a forked child of a threaded process may only make async-signal-safe calls.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // The library's assertion message is no business of the program's user.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>(helper.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return HelperResult::unavailable;
    }
    QByteArray bytes;
    char buffer[4096];
    // A reader that never finishes would hold the program as surely as an abort ends it: after
    // the time limit the helper is killed and the image counts as unreadable.
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    for (;;) {
        const qint64 left = kHelperTimeLimitMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd ready{fds[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(left));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) {
            timedOut = polled == 0;
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, n);
    }
    ::close(fds[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid || timedOut) return HelperResult::failed;
    if (WIFSIGNALED(status)) return HelperResult::died;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return HelperResult::failed;

    qsizetype at = 0;
    const auto take = [&](uint32_t& value) {
        if (at + 4 > bytes.size()) return false;
        std::memcpy(&value, bytes.constData() + at, 4);
        at += 4;
        return true;
    };
    std::vector<Symbol> parsed;
    for (;;) {
        uint32_t format = 0;
        if (!take(format)) return HelperResult::failed;
        if (format == ZXingBarcodePasses::kEndMark) break;
        uint32_t length = 0;
        if (!take(length) || at + qsizetype(length) > bytes.size()) return HelperResult::failed;
        parsed.push_back({format, std::string(bytes.constData() + at, length)});
        at += length;
    }
    symbols = std::move(parsed);
    return HelperResult::finished;
}

// The bare platform names of the symbologies; zxing's UPC-A is the EAN-13 with a leading zero.
BarcodeReading reading(const Symbol& symbol) {
    QString payload = QString::fromStdString(symbol.text);
    const auto named = [&](const char* name) { return BarcodeReading{QString::fromLatin1(name), payload}; };
    switch (BarcodeFormat(symbol.format)) {
        case BarcodeFormat::Aztec:
            return named("Aztec");
        case BarcodeFormat::Codabar:
            return named("Codabar");
        case BarcodeFormat::Code39:
            return named("Code39");
        case BarcodeFormat::Code93:
            return named("Code93");
        case BarcodeFormat::Code128:
            return named("Code128");
        case BarcodeFormat::DataBar:
            return named("GS1DataBar");
        case BarcodeFormat::DataBarExpanded:
            return named("GS1DataBarExpanded");
        case BarcodeFormat::DataMatrix:
            return named("DataMatrix");
        case BarcodeFormat::EAN8:
            return named("EAN8");
        case BarcodeFormat::EAN13:
            return named("EAN13");
        case BarcodeFormat::ITF:
            return named(payload.size() == 14 ? "ITF14" : "I2of5");
        case BarcodeFormat::MaxiCode:
            return named("MaxiCode");
        case BarcodeFormat::PDF417:
            return named("PDF417");
        case BarcodeFormat::QRCode:
            return named("QR");
        case BarcodeFormat::UPCA:
            return BarcodeReading{QStringLiteral("EAN13"), u'0' + payload};
        case BarcodeFormat::UPCE:
            return named("UPCE");
        case BarcodeFormat::MicroQRCode:
            return named("MicroQR");
        default:
            return named(ZXing::ToString(BarcodeFormat(symbol.format)));
    }
}

}  // namespace

ZXingBarcodeReader::Outcome ZXingBarcodeReader::read(const LuminancePlane& plane) {
    Outcome outcome;
    if (plane.width == 0 && plane.height == 0 && plane.pixels.empty()) {
        outcome.finished = Pass::everyOption;  // no picture: nothing to read
        return outcome;
    }
    if (!ZXingBarcodePasses::wellFormed(plane)) {
        outcome.malformed = true;
        return outcome;
    }
    std::vector<Symbol> symbols;
    for (const Pass pass : {Pass::everyOption, Pass::withoutDownscaling, Pass::oneLinearCodeAtATime}) {
        const HelperResult result = readInHelper(HelperPass(uint32_t(pass)), plane, symbols);
        if (result == HelperResult::finished) {
            outcome.finished = pass;
            break;
        }
        if (result == HelperResult::died) {
            outcome.diedPasses.append(pass);
            continue;
        }
        if (result == HelperResult::unavailable) {
            // No helper here: only the pass that cannot meet the assertion runs in-process.
            outcome.inProcess = true;
            try {
                symbols = ZXingBarcodePasses::run(HelperPass::oneLinearCodeAtATime, plane);
                outcome.finished = Pass::oneLinearCodeAtATime;
            } catch (const std::exception&) {
            }
            break;
        }
        // The helper stopped on an exception of the library (or could not report): the image is
        // not readable this way, and the other passes use the same library calls.
        break;
    }
    if (!outcome.finished) return outcome;
    for (const Symbol& symbol : symbols)
        outcome.readings.append(reading(symbol));
    return outcome;
}

QList<BarcodeReading> ZXingBarcodeReader::readBarcodes(const LuminancePlane& plane) {
    Outcome outcome = read(plane);
    if (!outcome.finished) throw KestError(QStringLiteral("The barcode reader could not read this image."));
    return std::move(outcome.readings);
}
