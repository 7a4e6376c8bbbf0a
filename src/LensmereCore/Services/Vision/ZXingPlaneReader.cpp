// The reading of a luminance plane: everything of the barcode reader but the conversion from a
// QImage, so that it links without Qt Gui.
#include "LensmereCore/Services/Vision/ZXingBarcodeReader.h"

#include "KestKit/Utilities/KestError.h"


#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using ZXing::BarcodeFormat;

struct Symbol {
    BarcodeFormat format = BarcodeFormat::None;
    std::string text;
};

ZXing::ImageView view(const LuminancePlane& plane) {
    return {plane.pixels.data(), plane.width, plane.height, ZXing::ImageFormat::Lum};
}

std::vector<Symbol> collect(const ZXing::Results& results) {
    std::vector<Symbol> symbols;
    for (const ZXing::Result& result : results) {
        if (!result.isValid()) continue;
        symbols.push_back({result.format(), result.text()});
    }
    return symbols;
}

std::vector<Symbol> readEveryOption(const LuminancePlane& plane) {
    return collect(ZXing::ReadBarcodes(view(plane), ZXing::DecodeHints()));
}

std::vector<Symbol> readWithoutDownscaling(const LuminancePlane& plane) {
    return collect(ZXing::ReadBarcodes(view(plane), ZXing::DecodeHints().setTryDownscale(false)));
}

// Matrix-code comparisons never reach the library's failing assertion, and a read limited to one
// symbol compares nothing, so this pass cannot meet it.
std::vector<Symbol> readOneLinearCodeAtATime(LuminancePlane plane) {
    constexpr int kMostLinearCodes = 8;
    std::vector<Symbol> symbols = collect(ZXing::ReadBarcodes(
        view(plane), ZXing::DecodeHints().setFormats(BarcodeFormat::MatrixCodes)));
    for (int i = 0; i < kMostLinearCodes; ++i) {
        const ZXing::Results found = ZXing::ReadBarcodes(
            view(plane), ZXing::DecodeHints().setFormats(BarcodeFormat::LinearCodes).setMaxNumberOfSymbols(1));
        if (found.empty()) break;
        const ZXing::Result& result = found.front();
        if (result.isValid()) symbols.push_back({result.format(), result.text()});
        // Paint the code out (its scan lines cover only part of its bars, so the box grows by half
        // its length) before looking for the next one.
        int minX = plane.width, minY = plane.height, maxX = 0, maxY = 0;
        for (const auto& point : result.position()) {
            minX = std::min(minX, point.x);
            maxX = std::max(maxX, point.x);
            minY = std::min(minY, point.y);
            maxY = std::max(maxY, point.y);
        }
        const int grow = std::max(maxX - minX, maxY - minY) / 2 + 4;
        minX = std::max(minX - grow, 0);
        minY = std::max(minY - grow, 0);
        maxX = std::min(maxX + grow, plane.width - 1);
        maxY = std::min(maxY + grow, plane.height - 1);
        if (minX > maxX || minY > maxY) break;
        for (int y = minY; y <= maxY; ++y)
            std::memset(plane.pixels.data() + size_t(y) * size_t(plane.width) + size_t(minX), 255,
                        size_t(maxX - minX + 1));
    }
    return symbols;
}

std::vector<Symbol> runPass(ZXingBarcodeReader::Pass pass, const LuminancePlane& plane) {
    switch (pass) {
    case ZXingBarcodeReader::Pass::everyOption: return readEveryOption(plane);
    case ZXingBarcodeReader::Pass::withoutDownscaling: return readWithoutDownscaling(plane);
    case ZXingBarcodeReader::Pass::oneLinearCodeAtATime: return readOneLinearCodeAtATime(plane);
    }
    return {};
}

// ---- the child process ---------------------------------------------------------------------------

// Records on the pipe: format bits (4 bytes), text length (4 bytes), text; then the end mark.
// A child gets this long; zxing reads a 12-megapixel photo in well under a second.
constexpr qint64 kChildTimeLimitMs = 60000;
constexpr uint32_t kEndMark = 0xFFFFFFFFu;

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

[[noreturn]] void childMain(int fd, ZXingBarcodeReader::Pass pass, const LuminancePlane& plane) {
    // The library's assertion message and a core file are no business of the program's user.
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull >= 0) ::dup2(devnull, STDERR_FILENO);
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    int code = 0;
    try {
        for (const Symbol& symbol : runPass(pass, plane)) {
            const uint32_t header[2] = {uint32_t(symbol.format), uint32_t(symbol.text.size())};
            if (!writeAll(fd, header, sizeof header) || !writeAll(fd, symbol.text.data(), symbol.text.size()))
                ::_exit(4);
        }
        if (!writeAll(fd, &kEndMark, sizeof kEndMark)) code = 4;
    } catch (...) {
        code = 3;
    }
    ::_exit(code);
}

enum class ChildResult { finished, died, failed, unavailable };

ChildResult readInChild(ZXingBarcodeReader::Pass pass, const LuminancePlane& plane, std::vector<Symbol>& symbols) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return ChildResult::unavailable;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return ChildResult::unavailable;
    }
    if (pid == 0) {
        ::close(fds[0]);
        childMain(fds[1], pass, plane);
    }
    ::close(fds[1]);
    QByteArray bytes;
    char buffer[4096];
    // A reader that never finishes would hold the program as surely as an abort ends it: after
    // the time limit the child is killed and the image counts as unreadable.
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
        if (format == kEndMark) break;
        uint32_t length = 0;
        if (!take(length) || at + qsizetype(length) > bytes.size()) return ChildResult::failed;
        parsed.push_back({BarcodeFormat(format), std::string(bytes.constData() + at, length)});
        at += length;
    }
    symbols = std::move(parsed);
    return ChildResult::finished;
}

// The bare platform names of the symbologies; zxing's UPC-A is the EAN-13 with a leading zero.
BarcodeReading reading(const Symbol& symbol) {
    QString payload = QString::fromStdString(symbol.text);
    const auto named = [&](const char* name) { return BarcodeReading{QString::fromLatin1(name), payload}; };
    switch (symbol.format) {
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
    default: return named(ZXing::ToString(symbol.format));
    }
}

}  // namespace

ZXingBarcodeReader::Outcome ZXingBarcodeReader::read(const LuminancePlane& plane) {
    Outcome outcome;
    if (plane.pixels.empty()) {
        outcome.finished = Pass::everyOption;
        return outcome;
    }
    std::vector<Symbol> symbols;
    for (const Pass pass : {Pass::everyOption, Pass::withoutDownscaling, Pass::oneLinearCodeAtATime}) {
        const ChildResult result = readInChild(pass, plane, symbols);
        if (result == ChildResult::finished) {
            outcome.finished = pass;
            break;
        }
        if (result == ChildResult::died) {
            outcome.diedPasses.append(pass);
            continue;
        }
        if (result == ChildResult::unavailable) {
            // No child process here: only the pass that cannot meet the assertion runs in-process.
            outcome.inProcess = true;
            try {
                symbols = readOneLinearCodeAtATime(plane);
                outcome.finished = Pass::oneLinearCodeAtATime;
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

QList<BarcodeReading> ZXingBarcodeReader::readBarcodes(const LuminancePlane& plane) {
    Outcome outcome = read(plane);
    if (!outcome.finished) throw KestError(QStringLiteral("The barcode reader could not read this image."));
    return std::move(outcome.readings);
}
