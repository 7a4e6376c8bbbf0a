/*
 * Lets libvips save a TIFF at an even distance `base` into the file, leaving room in front for the
 * Exif block, then joins the two with one new directory. The saver writes through callbacks that
 * add `base` to each position, so it sees an ordinary file starting at 0. Its directory is then
 * read back, its strip or tile offsets are moved by `base`, the block's descriptive tags, XMP and
 * IPTC are merged in, and the result is appended. The eight-byte header at offset 0 is written
 * last and points at that new directory.
 */
#include "KestImageCore/Encode/KestTiffFile.h"

#include "KestKit/Utilities/KestAtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>
#include <vips/vips8>

namespace {

constexpr uint16_t kTypeByte = 1;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagTileOffsets = 324;
constexpr uint16_t kTagXmp = 700;
constexpr uint16_t kTagIptc = 33723;
// A directory larger than this is not one libvips wrote.
constexpr uint16_t kMaximumEntries = 4096;

uint16_t get16(const uchar* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t get32(const uchar* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put16(QByteArray& out, uint16_t v) {
    out.append(char(v & 0xFF)).append(char(v >> 8));
}
void put32(QByteArray& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((v >> shift) & 0xFF));
}

// Bytes per value for the TIFF field types 1 to 13. Any other type gives 0, which readDirectory
// takes as a sign to leave the entry out, since the length of its value cannot be known.
qint64 typeSize(uint16_t type) {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return 1;
        case 3:
        case 8:
            return 2;
        case 4:
        case 9:
        case 11:
        case 13:
            return 4;
        case 5:
        case 10:
        case 12:
            return 8;
        default:
            return 0;
    }
}

// One directory entry with its whole value (inline or not).
struct Entry {
    uint16_t type = 0;
    uint32_t count = 0;
    QByteArray value;
};
using Directory = std::map<uint16_t, Entry>;

// The tags that describe the saver's image: the saver's own stand, the Exif block's are dropped
// (a JPEG's Exif block may state a YCbCr layout or a size the TIFF does not have).
bool isImageTag(uint16_t tag) {
    // Orientation (0x0112) falls in 0x0111–0x011C and is dropped, while the camera make (0x010F)
    // and the Exif pointer (0x8769) pass. XMP and IPTC are listed too, so a copy inside the Exif
    // block is dropped even when the request brings none of its own.
    return (tag >= 0x00FE && tag <= 0x0103) || tag == 0x0106 || (tag >= 0x0107 && tag <= 0x010A) ||
           (tag >= 0x0111 && tag <= 0x011C) || (tag >= 0x0122 && tag <= 0x0125) || tag == 0x0128 || tag == 0x0129 ||
           tag == 0x012D || (tag >= 0x013D && tag <= 0x0145) || tag == 0x014A || tag == 0x014C ||
           (tag >= 0x0152 && tag <= 0x0159) || (tag >= 0x0200 && tag <= 0x0214) || tag == 0x828D || tag == 0x828E ||
           tag == 0x8773 || tag == kTagXmp || tag == kTagIptc;
}

// Reads a directory through `read(offset, length)`; false for anything malformed.
template <typename Read>
bool readDirectory(uint32_t offset, Read read, Directory& directory, uint32_t& next) {
    // `read` must return exactly the length asked for, or something shorter on failure: the size
    // checks are the only error signal. On false, `directory` may already hold some entries.
    QByteArray head = read(offset, 2);
    if (head.size() != 2) return false;
    const uint16_t count = get16(reinterpret_cast<const uchar*>(head.constData()));
    if (count == 0 || count > kMaximumEntries) return false;
    const QByteArray body = read(offset + 2, qint64(count) * 12 + 4);
    if (body.size() != qint64(count) * 12 + 4) return false;
    const auto* p = reinterpret_cast<const uchar*>(body.constData());
    for (int i = 0; i < count; ++i, p += 12) {
        Entry entry{get16(p + 2), get32(p + 4), {}};
        // Computed in 64 bits, so a large count cannot wrap: the largest product is 8 times a
        // 32-bit count.
        const qint64 size = typeSize(entry.type) * entry.count;
        if (size == 0 && entry.count != 0) continue;  // a type no reader knows: left out
        // A value of up to four bytes sits in the entry itself, a longer one at the offset stored
        // there. Two SHORTs (4 bytes) are inline; one RATIONAL (8 bytes) is fetched. Holding each
        // value whole lets the directory be written elsewhere later.
        if (size <= 4) {
            entry.value = QByteArray(reinterpret_cast<const char*>(p + 8), size);
        } else {
            entry.value = read(get32(p + 8), size);
            if (entry.value.size() != size) return false;
        }
        directory[get16(p)] = std::move(entry);
    }
    next = get32(p);
    return true;
}

// All or nothing: an error or an early end of file gives an empty array, which callers recognise
// by its size.
QByteArray preadAll(int fd, qint64 offset, qint64 length) {
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        done += n;
    }
    return bytes;
}

bool pwriteAll(int fd, const char* data, qint64 length, qint64 offset) {
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure; retrying it could loop without end.
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// The saver's view of the file: everything it writes lands `base` bytes further on.
struct ShiftedFile {
    KestAtomicFile& file;
    int fd;
    qint64 base;
    qint64 position = 0;
    int error = 0;
};

// Writes the whole buffer or fails, so the saver never has to deal with a partial write. The error
// is kept in `file->error` because libvips reports only that saving failed; `write` uses it to
// tell a file failure from a source failure.
gint64 shiftedWrite(VipsTargetCustom*, void* data, gint64 length, ShiftedFile* file) {
    if (!pwriteAll(file->fd, static_cast<const char*>(data), length, file->base + file->position)) {
        file->error = errno ? errno : ENOSPC;
        return -1;
    }
    file->position += length;
    // Reported as an absolute file offset, `base` included, not as the saver's own position.
    file->file.writtenThrough(file->base + file->position);
    return length;
}

gint64 shiftedRead(VipsTargetCustom*, void* data, gint64 length, ShiftedFile* file) {
    const ssize_t n = ::pread(file->fd, data, size_t(length), off_t(file->base + file->position));
    if (n < 0) return -1;
    file->position += n;
    return n;
}

// Positions are relative to `base` in all three modes; SEEK_SET keeps the origin at 0. With a base
// of 102 and a file still empty, the end would come out at -102, so it is clamped to 0. A target
// before the saver's start is refused, as it would reach into the Exif block's space.
gint64 shiftedSeek(VipsTargetCustom*, gint64 offset, int whence, ShiftedFile* file) {
    qint64 origin = 0;
    if (whence == SEEK_CUR) origin = file->position;
    if (whence == SEEK_END) {
        struct stat status {};
        if (::fstat(file->fd, &status) != 0) return -1;
        origin = std::max<qint64>(0, qint64(status.st_size) - file->base);
    }
    if (origin + offset < 0) return -1;
    file->position = origin + offset;
    return file->position;
}

// Nothing is buffered here, so there is nothing to flush; 0 tells libvips the end succeeded.
int shiftedEnd(VipsTargetCustom*, ShiftedFile*) {
    return 0;
}

QByteArray systemReason(int error) {
    return QByteArray(std::strerror(error));
}

}  // namespace

namespace KestTiffFile {

Result write(const vips::VImage& saverImage, vips::VOption* options, const Blocks& blocks, KestAtomicFile& atomicFile,
             QString& failure) {
    const int fd = atomicFile.descriptor();
    const QByteArray& exif = blocks.exif;
    if (!exif.isEmpty() && (exif.size() < 8 || !exif.startsWith(QByteArray("II*\0", 4)))) {
        // The saver is not reached on this path, so the options this function has taken are
        // released here.
        delete options;
        failure = QStringLiteral("the Exif block is not a little-endian TIFF structure");
        return Result::encodeFailed;
    }
    // Offsets in TIFF are 32-bit and even.
    const qint64 base = (exif.size() + 1) & ~qint64(1);
    // Exif of 101 bytes gives a base of 102; no Exif gives 0, and the saver's file then starts at
    // the very beginning. The struct lives on the stack and the callbacks point to it, so it must
    // outlast the save.
    ShiftedFile file{atomicFile, fd, base};
    VipsTargetCustom* custom = vips_target_custom_new();
    g_signal_connect(custom, "write", G_CALLBACK(shiftedWrite), &file);
    g_signal_connect(custom, "read", G_CALLBACK(shiftedRead), &file);
    g_signal_connect(custom, "seek", G_CALLBACK(shiftedSeek), &file);
    g_signal_connect(custom, "end", G_CALLBACK(shiftedEnd), &file);
    const vips::VTarget target(VIPS_TARGET(custom));  // takes the reference
    try {
        saverImage.tiffsave_target(target, options);
    } catch (const vips::VError& error) {
        // The exception has its own copy of the text. Clearing libvips' error buffer keeps this
        // failure's lines out of the next message.
        vips_error_clear();
        if (file.error) {
            failure = QString::fromLocal8Bit(systemReason(file.error));
            return Result::writeFailed;
        }
        failure = QString::fromUtf8(error.what()).section(u'\n', 0, 0).trimmed();
        return Result::sourceFailed;
    }
    // Without blocks `base` is 0, so the saver's file is already complete and correct as it
    // stands.
    if (exif.isEmpty() && blocks.xmp.isEmpty() && blocks.iptc.isEmpty()) return Result::written;

    // Takes offsets as the saver's file states them and adds `base`, so its directory can be read
    // unchanged.
    const auto fileRead = [&](qint64 offset, qint64 length) { return preadAll(fd, base + offset, length); };
    const QByteArray header = fileRead(0, 8);
    if (header.size() != 8 || !header.startsWith(QByteArray("II*\0", 4))) {
        failure = QStringLiteral("the saver wrote no little-endian TIFF");
        return Result::encodeFailed;
    }
    Directory directory;
    uint32_t next = 0;
    // A following directory is refused because the new one is written as the last: further pages
    // would be lost.
    if (!readDirectory(get32(reinterpret_cast<const uchar*>(header.constData()) + 4), fileRead, directory, next) ||
        next != 0) {
        failure = QStringLiteral("the saver's TIFF directory could not be read");
        return Result::encodeFailed;
    }
    // The image data moved by `base`.
    for (const uint16_t tag : {kTagStripOffsets, kTagTileOffsets}) {
        const auto it = directory.find(tag);
        if (it == directory.end()) continue;
        Entry& entry = it->second;
        const auto* p = reinterpret_cast<const uchar*>(entry.value.constData());
        QByteArray moved;
        for (uint32_t i = 0; i < entry.count; ++i)
            put32(moved, uint32_t((entry.type == kTypeShort ? get16(p + 2 * i) : get32(p + 4 * i)) + base));
        // Always stored as LONG, since a SHORT may no longer fit: offset 8 with a base of 70000
        // becomes 70008. A sum beyond 32 bits would wrap, but such a file fails the size check
        // below before the directory is written.
        entry = Entry{kTypeLong, entry.count, moved};
    }
    if (!exif.isEmpty()) {
        const auto blockRead = [&](qint64 offset, qint64 length) {
            return offset < 0 || offset + length > exif.size() ? QByteArray() : exif.mid(offset, length);
        };
        Directory block;
        uint32_t blockNext = 0;
        if (!readDirectory(get32(reinterpret_cast<const uchar*>(exif.constData()) + 4), blockRead, block, blockNext)) {
            failure = QStringLiteral("the Exif block's first directory could not be read");
            return Result::encodeFailed;
        }
        // The Exif and GPS directories it points to lie at their own offsets, where they were encoded.
        for (auto& [tag, entry] : block)
            if (!isImageTag(tag)) directory.emplace(tag, std::move(entry));
    }
    // Assignment replaces whatever the saver may have put under this tag.
    if (!blocks.xmp.isEmpty()) directory[kTagXmp] = Entry{kTypeByte, uint32_t(blocks.xmp.size()), blocks.xmp};
    if (!blocks.iptc.isEmpty()) {
        QByteArray record = blocks.iptc;
        // The record is stored as LONGs, so it is padded to a multiple of four: 10 bytes become
        // 12, with a count of 3.
        record.append(QByteArray((4 - record.size() % 4) % 4, '\0'));
        directory[kTagIptc] = Entry{kTypeLong, uint32_t(record.size() / 4), record};
    }

    // The new first directory at the end of the file, its long values after it.
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        failure = QString::fromLocal8Bit(systemReason(errno));
        return Result::writeFailed;
    }
    // A file of 1001 bytes puts the directory at 1002. With 20 entries it takes 2 + 240 + 4 bytes,
    // so the long values start at 1248. Both starts are even, and each odd-sized value is padded
    // to keep the next one even.
    const qint64 at = (qint64(status.st_size) + 1) & ~qint64(1);
    const qint64 valuesAt = at + 2 + qint64(directory.size()) * 12 + 4;
    QByteArray entries, values;
    put16(entries, uint16_t(directory.size()));
    // The map iterates in ascending tag order, the order TIFF requires of a directory.
    for (const auto& [tag, entry] : directory) {
        put16(entries, tag);
        put16(entries, entry.type);
        put32(entries, entry.count);
        if (entry.value.size() <= 4) {
            entries.append(entry.value).append(QByteArray(4 - entry.value.size(), '\0'));
        } else {
            put32(entries, uint32_t(valuesAt + values.size()));
            values.append(entry.value);
            if (values.size() % 2) values.append('\0');
        }
    }
    // No next directory. The Exif block's own next directory, where a thumbnail usually lies, is
    // therefore not linked.
    put32(entries, 0);
    if (valuesAt + values.size() > qint64(UINT32_MAX)) {
        failure = QStringLiteral("the file is too large for TIFF");
        return Result::encodeFailed;
    }
    QByteArray start("II*\0", 4);
    put32(start, uint32_t(at));
    const QByteArray tail = (at > status.st_size ? QByteArray(1, '\0') : QByteArray()) + entries + values;
    // The header goes last, so it points to a directory already in place. The block is copied from
    // its ninth byte on, because `start` takes the place of its eight-byte header; everything
    // after it keeps its original offset.
    if (!pwriteAll(fd, tail.constData(), tail.size(), status.st_size) ||
        (exif.size() > 8 && !pwriteAll(fd, exif.constData() + 8, exif.size() - 8, 8)) ||
        !pwriteAll(fd, start.constData(), start.size(), 0)) {
        failure = QString::fromLocal8Bit(systemReason(errno ? errno : ENOSPC));
        return Result::writeFailed;
    }
    return Result::written;
}

}  // namespace KestTiffFile
