#include "KestImageCore/Decode/KestPNGChunkWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr qint64 kChunkOverhead = 12;  // length, type, CRC
constexpr quint32 kMaxChunkLength = 0x7fffffff;
constexpr std::size_t kWindowBytes = 64 * 1024;

bool isLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// `read(offset, buffer, n)` fills `buffer` with n bytes at `offset` or returns false.
template <typename Read>
KestPNGChunkWalk::Verdict walk(qint64 size, const Read& read) {
    using KestPNGChunkWalk::Verdict;
    unsigned char header[8];
    if (size < 8 || !read(0, header, 8) || std::memcmp(header, kSignature, 8) != 0) return Verdict::notPNG;
    qint64 at = 8;
    // Fewer bytes than a chunk header: a file cut short, which the decoders handle on their own.
    while (size - at >= kChunkOverhead) {
        if (!read(at, header, 8)) return Verdict::chunkPastEnd;
        const quint32 length =
            (quint32(header[0]) << 24) | (quint32(header[1]) << 16) | (quint32(header[2]) << 8) | quint32(header[3]);
        if (length > kMaxChunkLength) return Verdict::badChunk;
        if (!isLetter(header[4]) || !isLetter(header[5]) || !isLetter(header[6]) || !isLetter(header[7]))
            return Verdict::badChunk;
        if (qint64(length) > size - at - kChunkOverhead) {
            // Image data is read as it comes, never allocated by its stated length: a cut one is a
            // file cut short, shown as far as it goes. Any other chunk is allocated whole.
            const bool imageData = std::memcmp(header + 4, "IDAT", 4) == 0 || std::memcmp(header + 4, "fdAT", 4) == 0;
            return imageData ? Verdict::sound : Verdict::chunkPastEnd;
        }
        at += qint64(length) + kChunkOverhead;
        // What follows the end chunk is no concern of the decoders.
        if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    }
    return Verdict::sound;
}

}  // namespace

namespace KestPNGChunkWalk {

Verdict check(QByteArrayView bytes) {
    return walk(bytes.size(), [&bytes](qint64 offset, unsigned char* buffer, qint64 n) {
        if (offset < 0 || offset + n > bytes.size()) return false;
        std::memcpy(buffer, bytes.data() + offset, size_t(n));
        return true;
    });
}

Verdict checkFile(const QString& path) {
    // Non-blocking: the caller has checked for a regular file, but the name may change under us.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Verdict::notPNG;
    struct stat status {};
    Verdict verdict = Verdict::notPNG;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        // Headers are served from a window of the file, so many small chunks cost sequential
        // reads, and large ones one read each.
        std::vector<unsigned char> window(kWindowBytes);
        qint64 windowStart = 0;
        qint64 windowSize = 0;
        verdict = walk(qint64(status.st_size), [&](qint64 offset, unsigned char* buffer, qint64 n) {
            if (offset < windowStart || offset + n > windowStart + windowSize) {
                windowStart = offset;
                windowSize = 0;
                while (windowSize < qint64(window.size())) {
                    const ssize_t got = ::pread(fd, window.data() + windowSize, window.size() - size_t(windowSize),
                                                off_t(windowStart + windowSize));
                    if (got < 0 && errno == EINTR) continue;
                    if (got <= 0) break;
                    windowSize += got;
                }
                if (offset + n > windowStart + windowSize) return false;
            }
            std::memcpy(buffer, window.data() + (offset - windowStart), size_t(n));
            return true;
        });
    }
    ::close(fd);
    return verdict;
}

}  // namespace KestPNGChunkWalk
