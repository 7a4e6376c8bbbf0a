#include "KestKit/Desktop/DesktopServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <optional>

namespace {

bool makePrivateFolder(const QString& path) {
    QDir().mkpath(path);
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink()) return false;
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

}  // namespace

QString FreedesktopTrash::homeTrashDirectory() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash");
}

bool FreedesktopTrash::liesInsideTrash(const QString& location) {
    const QString cleaned = QDir::cleanPath(location);
    const QString home = homeTrashDirectory() + "/files/";
    if (cleaned.startsWith(home) && cleaned.size() > home.size()) return true;
    // A volume's own Trash: "$topdir/.Trash/$uid/files/…" or "$topdir/.Trash-$uid/files/…".
    const QString uid = QString::number(::getuid());
    const QStringList parts = cleaned.split('/');
    for (int i = 0; i + 2 < parts.size(); ++i) {
        if (parts[i] == ".Trash-" + uid && parts[i + 1] == "files") return true;
        if (i + 3 < parts.size() && parts[i] == ".Trash" && parts[i + 1] == uid && parts[i + 2] == "files") return true;
    }
    return false;
}

namespace {

struct TrashTarget {
    QString trash;        // the Trash folder: files/ and info/ below it
    QByteArray infoPath;  // the "Path" value: absolute for the home Trash, relative to the volume's top otherwise
};

dev_t deviceOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : dev_t(-1);
}

// The Trash for a file: the home Trash when the file is on its volume, else the volume's own, chosen as the
// freedesktop Trash asks: "$topdir/.Trash/$uid" when the administrator made a sticky ".Trash" that is no link,
// else "$topdir/.Trash-$uid". The folders are made private; none when they cannot be.
std::optional<TrashTarget> trashFor(const QString& absolute, QString* failedFolder) {
    const QString home = FreedesktopTrash::homeTrashDirectory();
    const auto made = [&](const QString& trash) {
        if (makePrivateFolder(trash) && makePrivateFolder(trash + "/files") && makePrivateFolder(trash + "/info"))
            return true;
        *failedFolder = trash;
        return false;
    };
    const QString folder = QFileInfo(absolute).absolutePath();
    if (!made(home)) return std::nullopt;
    const dev_t device = deviceOf(folder);
    if (device == deviceOf(home)) return TrashTarget{home, QFile::encodeName(absolute)};
    // The volume's top: the highest folder on the file's own device.
    QString top = folder;
    while (top != QStringLiteral("/")) {
        const QString parent = QFileInfo(top).absolutePath();
        if (deviceOf(parent) != device) break;
        top = parent;
    }
    const QString uid = QString::number(::getuid());
    const QString shared = QDir(top).filePath(".Trash");
    struct stat info {};
    QString trash = QDir(top).filePath(".Trash-" + uid);
    if (::lstat(QFile::encodeName(shared).constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX))
        trash = shared + "/" + uid;
    if (!made(trash)) return std::nullopt;
    QString relative = QDir(top).relativeFilePath(absolute);
    return TrashTarget{trash, QFile::encodeName(relative)};
}

// Reserves a name in the Trash by creating its info file exclusively (two programs trashing files of one name
// never share it): "name.ext", then "name.2.ext", "name.3.ext" …; the name, or none when none could be made.
std::optional<QString> reserveInfo(const QString& trash, const QString& fileName, const QByteArray& contents) {
    const QFileInfo name(fileName);
    const QString suffix = name.completeBaseName().isEmpty() ? QString() : name.suffix();
    const QString base = suffix.isEmpty() ? fileName : name.completeBaseName();
    for (int n = 1; n < 10000; ++n) {
        const QString candidate =
            n == 1 ? fileName : base + "." + QString::number(n) + (suffix.isEmpty() ? QString() : "." + suffix);
        if (QFileInfo::exists(trash + "/files/" + candidate)) continue;
        const QByteArray info = QFile::encodeName(trash + "/info/" + candidate + ".trashinfo");
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        const bool written = ::write(fd, contents.constData(), size_t(contents.size())) == contents.size();
        ::close(fd);
        if (!written) {
            ::unlink(info.constData());
            return std::nullopt;
        }
        return candidate;
    }
    return std::nullopt;
}

}  // namespace

QByteArray FreedesktopTrash::infoFileContents(const QByteArray& pathBytes, const QDateTime& deleted) {
    // The path's bytes escaped as a URL's path is, "/" kept: a name with "%", "#", spaces or other
    // scripts comes back exactly when the file is restored.
    return "[Trash Info]\nPath=" + pathBytes.toPercentEncoding("/") +
           "\nDeletionDate=" + deleted.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
}

TrashService::Outcome FreedesktopTrash::moveToTrash(const QString& path) {
    Outcome outcome;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString name = QFileInfo(absolute).fileName();
    if (!QFileInfo(absolute).exists() && !QFileInfo(absolute).isSymLink()) {
        outcome.errorDescription = QStringLiteral("“%1” could not be moved to the Trash: %2")
                                       .arg(name, QString::fromLocal8Bit(std::strerror(ENOENT)));
        return outcome;
    }
    QString failedFolder;
    const std::optional<TrashTarget> target = trashFor(absolute, &failedFolder);
    if (!target) {
        outcome.errorDescription =
            QStringLiteral("The Trash folder “%1” could not be created, so the file was not moved.").arg(failedFolder);
        return outcome;
    }
    const std::optional<QString> reserved =
        reserveInfo(target->trash, name, infoFileContents(target->infoPath, QDateTime::currentDateTime()));
    if (!reserved) {
        outcome.errorDescription = QStringLiteral("“%1” could not be moved to the Trash: %2")
                                       .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
        return outcome;
    }
    const QString location = target->trash + "/files/" + *reserved;
    const QString info = target->trash + "/info/" + *reserved + ".trashinfo";
    // The same volume by construction: a rename, never a copy and delete.
    if (!liesInsideTrash(location) ||
        ::rename(QFile::encodeName(absolute).constData(), QFile::encodeName(location).constData()) != 0) {
        const int error = errno;
        QFile::remove(info);
        outcome.errorDescription = QStringLiteral("“%1” could not be moved to the Trash: %2")
                                       .arg(name, QString::fromLocal8Bit(std::strerror(error)));
        return outcome;
    }
    outcome.moved = true;
    outcome.locationInTrash = location;
    return outcome;
}

void DesktopFileManagerReveal::reveal(const QStringList& paths) {
    if (paths.isEmpty()) return;
    QStringList uris;
    for (const QString& p : paths)
        uris << QUrl::fromLocalFile(p).toString(QUrl::FullyEncoded);
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << uris << QString();
    // Asynchronous: a file manager started on demand may take seconds to answer, and the window must
    // not freeze meanwhile. Without an answer (no such service, an error) the folder opens instead.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) QDesktopServices::openUrl(folder);
        finished->deleteLater();
    });
}

void SystemClipboard::setImage(const QImage& image) {
    QGuiApplication::clipboard()->setImage(image);
}
void SystemClipboard::setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}
QImage SystemClipboard::image() const {
    return QGuiApplication::clipboard()->image();
}
QString SystemClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}
QByteArray SystemClipboard::data(const QString& mimeType) const {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(mimeType) ? mime->data(mimeType) : QByteArray();
}

bool DesktopWorkspaceOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

void WindowFilePanels::chooseFilesOrFolders(std::function<void(std::optional<QStringList>)> completion) {
    pending_ = std::move(completion);
    Q_EMIT openPanelRequested();
}

void WindowFilePanels::finishOpenPanel(bool accepted, const QList<QUrl>& urls) {
    auto completion = std::move(pending_);
    pending_ = nullptr;
    if (!completion) return;
    if (!accepted) {
        completion(std::nullopt);
        return;
    }
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths << url.toLocalFile();
    completion(paths);
}
