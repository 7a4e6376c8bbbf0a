#include "LensmereCore/Services/Formats/ImageContainer.h"

#include "KestKit/Utilities/KestPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace {

bool startsWith(const QByteArray& bytes, qsizetype offset, const char* magic, qsizetype length) {
    return bytes.size() >= offset + length && std::memcmp(bytes.constData() + offset, magic, size_t(length)) == 0;
}

quint32 bigEndian32(const QByteArray& bytes, qsizetype offset) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + offset);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The brands of an ISO media file's "ftyp" box: the major brand and the compatible ones.
ImageContainer isoMediaKind(const QByteArray& head) {
    if (!startsWith(head, 4, "ftyp", 4)) return ImageContainer::other;
    const quint32 boxSize = bigEndian32(head, 0);
    const qsizetype end = std::min<qsizetype>(head.size(), boxSize < 16 ? 16 : qsizetype(boxSize));
    bool avif = false;
    bool heif = false;
    const auto note = [&](qsizetype at) {
        const QByteArray brand = head.mid(at, 4);
        if (brand == "avif" || brand == "avis") avif = true;
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" ||
            brand == "hevx" || brand == "mif1" || brand == "msf1")
            heif = true;
    };
    note(8);
    for (qsizetype at = 16; at + 4 <= end; at += 4)
        note(at);
    // The major brand decides first: an AVIF file lists "mif1" among its compatible brands too.
    const QByteArray major = head.mid(8, 4);
    if (major == "avif" || major == "avis") return ImageContainer::avif;
    if (heif && major != "mif1" && major != "msf1") return ImageContainer::heic;
    if (avif) return ImageContainer::avif;
    if (heif) return ImageContainer::heic;
    return ImageContainer::other;
}

const QSet<QString>& rawExtensions() {
    static const QSet<QString> set{"dng", "cr2", "cr3", "nef", "arw", "orf", "rw2", "raf", "srw", "pef", "iiq",
                                   "3fr", "x3f", "rwl", "nrw", "erf", "kdc", "dcr", "mrw", "mos", "sr2", "srf"};
    return set;
}

// Walks the JPEG markers up to the first frame header, whose first byte is the sample precision.
// Metadata segments before it can be large (an ICC profile of megabytes), so the walk seeks in the
// file once it passes the bytes already read; it gives up after 64 segments.
std::optional<int> jpegPrecision(const QByteArray& head, const QString& path) {
    QFile file;
    const auto bytesAt = [&](qint64 offset, qint64 count) -> QByteArray {
        if (offset + count <= head.size()) return head.mid(offset, count);
        if (!file.isOpen()) {
            file.setFileName(path);
            if (!file.open(QIODevice::ReadOnly)) return {};
        }
        if (!file.seek(offset)) return {};
        return file.read(count);
    };
    qint64 at = 2;
    for (int segment = 0; segment < 64; ++segment) {
        QByteArray marker = bytesAt(at, 5);
        if (marker.size() < 4 || uchar(marker[0]) != 0xFF) return std::nullopt;
        const uchar code = uchar(marker[1]);
        if (code == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (code == 0xD9 || code == 0xDA) return std::nullopt;
        const qint64 length = (qint64(uchar(marker[2])) << 8) | uchar(marker[3]);
        if (length < 2) return std::nullopt;
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            if (marker.size() < 5) return std::nullopt;
            const int precision = uchar(marker[4]);
            if (precision >= 2 && precision <= 16) return precision;
            return std::nullopt;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

ImageContainer sniffImageContainer(const QByteArray& head, const QString& path) {
    // Raw files are told by name: most are TIFF containers, and one (CR3) an ISO media file.
    if (rawExtensions().contains(QFileInfo(path).suffix().toLower())) return ImageContainer::cameraRaw;
    if (startsWith(head, 0, "\xFF\xD8\xFF", 3)) return ImageContainer::jpeg;
    if (startsWith(head, 0, "\x89PNG\r\n\x1A\n", 8)) return ImageContainer::png;
    if (startsWith(head, 0, "II*\0", 4) || startsWith(head, 0, "MM\0*", 4)) return ImageContainer::tiff;
    if (startsWith(head, 0, "RIFF", 4) && startsWith(head, 8, "WEBP", 4)) return ImageContainer::webp;
    if (startsWith(head, 0, "GIF87a", 6) || startsWith(head, 0, "GIF89a", 6)) return ImageContainer::gif;
    if (startsWith(head, 0, "\xFF\x0A", 2) || startsWith(head, 0, "\0\0\0\x0CJXL \r\n\x87\n", 12))
        return ImageContainer::jxl;
    return isoMediaKind(head);
}

QByteArray readImageHead(const QString& path) {
    // Only a regular file: opening a FIFO named like an image would wait for a writer for ever.
    if (!KestPaths::isReadableRegularFile(path)) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(kImageContainerSniffBytes);
}

std::optional<int> headerBitDepth(ImageContainer container, const QByteArray& head, const QString& path) {
    switch (container) {
        case ImageContainer::png:
            // Signature, IHDR length and type, width, height, then the bit depth.
            if (head.size() >= 25 && startsWith(head, 12, "IHDR", 4)) {
                const int depth = uchar(head[24]);
                if (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16) return depth;
            }
            return std::nullopt;
        case ImageContainer::jpeg:
            return jpegPrecision(head, path);
        case ImageContainer::gif:
        case ImageContainer::webp:
            return 8;
        default:
            return std::nullopt;
    }
}
