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
    // O_NONBLOCK: opening a FIFO planted under the name must not hang the reader.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maximumFileBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size) + 1);  // one more, to see a file that grew past the bound
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        filled += got;
        if (filled > maximumFileBytes) {
            ::close(fd);
            return std::nullopt;
        }
        if (filled == bytes.size() && bytes.size() <= maximumFileBytes) bytes.resize(std::min<qsizetype>(bytes.size() * 2, maximumFileBytes + 1));
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

bool writePrivate(const QString& folder, const QString& fileName, const QByteArray& bytes) {
    if (!KestPaths::makePrivateFolder(folder)) return false;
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
