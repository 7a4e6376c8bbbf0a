/*
 * Builds numbered names and leaves the writing to KestAtomicFile, which is told never to replace
 * for new files. A free name is found by trying the write, not by looking first, so another
 * process cannot take the name in between.
 */
#include "LensmereApp/ViewModels/Output/ExclusiveOutputFile.h"

#include "KestKit/Utilities/KestAtomicFile.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <algorithm>

QString ExclusiveOutputFile::numberedName(const QString& baseName, const QString& extension, int n) {
    const QString stem = n <= 1 ? baseName : baseName + QLatin1Char('-') + QString::number(n);
    return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
}

namespace {
// Where a file system has no unnamed files, the hidden name a write goes through.
constexpr char kHiddenPrefix[] = ".lensmere_out_";
}  // namespace

QString ExclusiveOutputFile::writeNew(const QString& folder, const QString& baseName, const QString& extension,
                                      const QByteArray& bytes, int firstNumber) {
    KestAtomicFile::Options options;
    options.hiddenPrefix = QString::fromLatin1(kHiddenPrefix);
    options.neverReplace = true;
    // Numbers below 1 count as 1. With photo.png and photo-2.png taken, the third try writes
    // photo-3.png.
    for (int n = std::max(1, firstNumber);; ++n) {
        const QString candidate = QDir(folder).filePath(numberedName(baseName, extension, n));
        try {
            KestAtomicFile::write(candidate, bytes, options);
            return candidate;
        } catch (const KestAtomicFileError& error) {
            // Just a taken name leads to the next number; another failure, such as a full disk, is
            // rethrown at once.
            if (!error.nameTaken() || n > 100000) throw;
        }
    }
}

void ExclusiveOutputFile::replaceAtomically(const QString& path, const QByteArray& bytes) {
    KestAtomicFile::Options options;
    options.hiddenPrefix = QString::fromLatin1(kHiddenPrefix);
    KestAtomicFile::write(path, bytes, options);
}

bool ExclusiveOutputFile::makePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}
