#include "LensmereCore/Services/Vision/ZXingBarcodeReader.h"

#include "KestKit/Utilities/KestError.h"
#include "KestImageCore/Render/DrawingSupport.h"
#include "KestKit/Utilities/KestParallel.h"
#include "LensmereCore/Services/Vision/ZXingBarcodePasses.h"

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <QElapsedTimer>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using ZXing::BarcodeFormat;
using ZXingBarcodePasses::LumPlane;
using ZXingBarcodePasses::Symbol;
using Pass = ZXingBarcodePasses::Pass;

// The luminance plane zxing works on, made here once: premultiplied pixels over white (a
// transparent area reads as paper), weighted as zxing weighs RGB itself, so a file reads exactly
// as the library's own tool reads it.
LumPlane lumPlane(const QImage& image) {
    const QImage canvas = DrawingSupport::canvasFormat(image);
    LumPlane plane;
    if (canvas.isNull()) return plane;
    plane.width = canvas.width();
    plane.height = canvas.height();
    plane.pixels.resize(size_t(plane.width) * size_t(plane.height));
    constexpr int kRowsPerTask = 64;
    const int tasks = (plane.height + kRowsPerTask - 1) / kRowsPerTask;
    KestParallel::forEach(KestParallel::Pool::foreground, tasks, [&](int task) {
        for (int y = task * kRowsPerTask; y < std::min((task + 1) * kRowsPerTask, plane.height); ++y) {
            const uchar* p = canvas.constScanLine(y);
            uint8_t* out = plane.pixels.data() + size_t(y) * size_t(plane.width);
            for (int x = 0; x < plane.width; ++x, p += 4) {
                const unsigned paper = 255u - p[3];
                out[x] = ZXing::RGBToLum(p[0] + paper, p[1] + paper, p[2] + paper);
            }
        }
    });
    return plane;
}

// ---- the helper process ----------------------------------------------------------------------

// A helper gets this long; zxing reads a 12-megapixel photo in well under a second.
constexpr qint64 kChildTimeLimitMs = 60000;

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
    std::string path(buffer, size_t(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Where the install puts the helper, else where this build made it; empty when neither exists.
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

// The plane as the helper reads it, in an anonymous memory file (its standard input): one copy,
// written before the helper starts, so no pipe can fill up between the two processes.
int planeFile(Pass pass, const LumPlane& plane) {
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

enum class ChildResult { finished, died, failed, unavailable };

ChildResult readInChild(Pass pass, const LumPlane& plane, std::vector<Symbol>& symbols) {
    const std::string& helper = helperPath();
    if (helper.empty()) return ChildResult::unavailable;
    const int input = planeFile(pass, plane);
    if (input < 0) return ChildResult::unavailable;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ::close(input);
        return ChildResult::unavailable;
    }
    // posix_spawn starts the helper without copying this process's page tables (a fork of the
    // program with a decoded 24-MP image in memory stalls every thread for tens of milliseconds).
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
        return ChildResult::unavailable;
    }
    QByteArray bytes;
    char buffer[4096];
    // A reader that never finishes would hold the program as surely as an abort ends it: after
    // the time limit the helper is killed and the image counts as unreadable.
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    for (;;) {
        const qint64 left = kChildTimeLimitMs - clock.elapsed();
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
    if (waited != pid || timedOut) return ChildResult::failed;
    if (WIFSIGNALED(status)) return ChildResult::died;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return ChildResult::failed;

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
        if (!take(format)) return ChildResult::failed;
        if (format == ZXingBarcodePasses::kEndMark) break;
        uint32_t length = 0;
        if (!take(length) || at + qsizetype(length) > bytes.size()) return ChildResult::failed;
        parsed.push_back({format, std::string(bytes.constData() + at, length)});
        at += length;
    }
    symbols = std::move(parsed);
    return ChildResult::finished;
}

// The bare platform names of the symbologies; zxing's UPC-A is the EAN-13 with a leading zero.
BarcodeReading reading(const Symbol& symbol) {
    QString payload = QString::fromStdString(symbol.text);
    const auto named = [&](const char* name) { return BarcodeReading{QString::fromLatin1(name), payload}; };
    switch (BarcodeFormat(symbol.format)) {
    case BarcodeFormat::Aztec: return named("Aztec");
    case BarcodeFormat::Codabar: return named("Codabar");
    case BarcodeFormat::Code39: return named("Code39");
    case BarcodeFormat::Code93: return named("Code93");
    case BarcodeFormat::Code128: return named("Code128");
    case BarcodeFormat::DataBar: return named("GS1DataBar");
    case BarcodeFormat::DataBarExpanded: return named("GS1DataBarExpanded");
    case BarcodeFormat::DataMatrix: return named("DataMatrix");
    case BarcodeFormat::EAN8: return named("EAN8");
    case BarcodeFormat::EAN13: return named("EAN13");
    case BarcodeFormat::ITF: return named(payload.size() == 14 ? "ITF14" : "I2of5");
    case BarcodeFormat::MaxiCode: return named("MaxiCode");
    case BarcodeFormat::PDF417: return named("PDF417");
    case BarcodeFormat::QRCode: return named("QR");
    case BarcodeFormat::UPCA: return BarcodeReading{QStringLiteral("EAN13"), u'0' + payload};
    case BarcodeFormat::UPCE: return named("UPCE");
    case BarcodeFormat::MicroQRCode: return named("MicroQR");
    default: return named(ZXing::ToString(BarcodeFormat(symbol.format)));
    }
}

}  // namespace

ZXingBarcodeReader::Outcome ZXingBarcodeReader::read(const QImage& image) const {
    Outcome outcome;
    const LumPlane plane = lumPlane(image);
    if (plane.pixels.empty()) {
        outcome.finished = ZXingBarcodeReader::Pass::everyOption;
        return outcome;
    }
    std::vector<Symbol> symbols;
    for (const ZXingBarcodeReader::Pass pass : {ZXingBarcodeReader::Pass::everyOption, ZXingBarcodeReader::Pass::withoutDownscaling,
                                                ZXingBarcodeReader::Pass::oneLinearCodeAtATime}) {
        const ChildResult result = readInChild(ZXingBarcodePasses::Pass(pass), plane, symbols);
        if (result == ChildResult::finished) {
            outcome.finished = pass;
            break;
        }
        if (result == ChildResult::died) {
            outcome.diedPasses.append(pass);
            continue;
        }
        if (result == ChildResult::unavailable) {
            // No helper process here: only the pass that cannot meet the assertion runs in-process.
            outcome.inProcess = true;
            try {
                symbols = ZXingBarcodePasses::run(ZXingBarcodePasses::Pass::oneLinearCodeAtATime, plane);
                outcome.finished = ZXingBarcodeReader::Pass::oneLinearCodeAtATime;
            } catch (const std::exception&) {
            }
            break;
        }
        // The child stopped on an exception of the library (or could not report): the image is
        // not readable this way, and the other passes use the same library calls.
        break;
    }
    if (!outcome.finished) return outcome;
    for (const Symbol& symbol : symbols) outcome.readings.append(reading(symbol));
    return outcome;
}

QList<BarcodeReading> ZXingBarcodeReader::readBarcodes(const QImage& image) const {
    Outcome outcome = read(image);
    if (!outcome.finished) throw KestError(QStringLiteral("The barcode reader could not read this image."));
    return std::move(outcome.readings);
}
