#include "KestKit/System/KestSuiteFiles.h"

#include "KestKit/Utilities/KestAtomicFile.h"
#include "KestKit/Utilities/KestPaths.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KestSuiteFiles {

std::optional<QByteArray> readBounded(const QString& path) {
    return readBoundedAt(AT_FDCWD, QFile::encodeName(path).constData());
}

std::optional<QByteArray> readBounded(const QString& path, qint64 maximumBytes) {
    return readBoundedAt(AT_FDCWD, QFile::encodeName(path).constData(), maximumBytes);
}

std::optional<QByteArray> readBoundedAt(int folderDescriptor, const char* name, qint64 maximumBytes) {
    // O_NONBLOCK: opening a FIFO planted under the name must not hang the reader.
    const int fd = ::openat(folderDescriptor, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maximumBytes) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than the file holds: a short read is the end of a regular file, and a file that
    // grew past its size (or past the bound) shows itself by filling the buffer.
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        filled += got;
        if (got == 0 || filled < bytes.size()) break;
        if (bytes.size() > maximumBytes) {
            ::close(fd);
            return std::nullopt;
        }
        bytes.resize(std::min<qsizetype>(bytes.size() * 2, maximumBytes + 1));
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

bool writePrivate(const QString& folder, const QString& fileName, const QByteArray& bytes) {
    // The folder exists after the first publish: one stat, then the parents are left alone.
    struct stat info {};
    const bool present = ::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode);
    if (!present && !KestPaths::makePrivateFolder(folder)) return false;
    KestAtomicFile::Options options;
    options.creationMode = 0600;
    try {
        KestAtomicFile::write(QDir(folder).filePath(fileName), bytes, options);
        return true;
    } catch (const KestAtomicFileError&) {
        return false;
    }
}

}  // namespace KestSuiteFiles
