#include "LensmereApp/ViewModels/Output/ExclusiveOutputFile.h"

#include "KestKit/Utilities/KestError.h"
#include "LensmereCore/Services/Library/NoReplaceMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <sys/stat.h>

QString ExclusiveOutputFile::numberedName(const QString& baseName, const QString& extension, int n) {
    const QString stem = n <= 1 ? baseName : baseName + QLatin1Char('-') + QString::number(n);
    return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
}

QString ExclusiveOutputFile::writeNew(const QString& folder, const QString& baseName, const QString& extension,
                                      const QByteArray& bytes) {
    const QString firstName = numberedName(baseName, extension, 1);
    const auto fail = [&](const QString& reason) {
        return KestError(QStringLiteral("Could not write “%1”: %2").arg(firstName, reason));
    };
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".lensmere_out_XXXXXX")));
    temporary.setAutoRemove(true);
    if (!temporary.open()) throw fail(temporary.errorString());
    if (temporary.write(bytes) != bytes.size() || !temporary.flush()) throw fail(temporary.errorString());
    // The temporary file is private (0600); the new file gets what a newly created file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    temporary.setPermissions(QFileDevice::Permissions());
    ::chmod(QFile::encodeName(temporary.fileName()).constData(), 0666 & ~mask);
    temporary.close();
    for (int n = 1;; ++n) {
        const QString candidate = QDir(folder).filePath(numberedName(baseName, extension, n));
        try {
            NoReplaceMove::move(temporary.fileName(), candidate);
            temporary.setAutoRemove(false);
            return candidate;
        } catch (const FileMoveError& error) {
            if (error.errorNumber() != EEXIST || n > 100000) throw;
        }
    }
}

bool ExclusiveOutputFile::makePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}
