#include "KestKit/Desktop/DesktopServices.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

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
        if (i + 3 < parts.size() && parts[i] == ".Trash" && parts[i + 1] == uid && parts[i + 2] == "files")
            return true;
    }
    return false;
}

TrashService::Outcome FreedesktopTrash::moveToTrash(const QString& path) {
    Outcome outcome;
    const QString trash = homeTrashDirectory();
    if (!makePrivateFolder(trash) || !makePrivateFolder(trash + "/files") || !makePrivateFolder(trash + "/info")) {
        outcome.errorDescription =
            QStringLiteral("The Trash folder “%1” could not be created, so the file was not moved.").arg(trash);
        return outcome;
    }
    QFile file(path);
    if (!file.moveToTrash()) {
        outcome.errorDescription = QStringLiteral("“%1” could not be moved to the Trash: %2")
                                       .arg(QFileInfo(path).fileName(), file.errorString());
        return outcome;
    }
    const QString location = file.fileName();
    if (!liesInsideTrash(location)) {
        // The file went somewhere that is no Trash: put it back rather than report a move that a
        // Trash listing would never show.
        QFile::rename(location, path);
        outcome.errorDescription =
            QStringLiteral("“%1” could not be moved to the Trash.").arg(QFileInfo(path).fileName());
        return outcome;
    }
    outcome.moved = true;
    outcome.locationInTrash = location;
    return outcome;
}

void DesktopFileManagerReveal::reveal(const QStringList& paths) {
    if (paths.isEmpty()) return;
    QStringList uris;
    for (const QString& p : paths) uris << QUrl::fromLocalFile(p).toString(QUrl::FullyEncoded);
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

void SystemClipboard::setImage(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }
void SystemClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QImage SystemClipboard::image() const { return QGuiApplication::clipboard()->image(); }
QString SystemClipboard::text() const { return QGuiApplication::clipboard()->text(); }
QByteArray SystemClipboard::data(const QString& mimeType) const {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(mimeType) ? mime->data(mimeType) : QByteArray();
}

bool DesktopWorkspaceOpener::open(const QUrl& url) { return QDesktopServices::openUrl(url); }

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
