/*
 * Decides at launch whether this process passes its paths to one already listening or becomes the
 * listener, and then takes in later launches. A message is the magic bytes followed by a
 * QDataStream string list, and its end is marked only by the sender hanging up: start() writes and
 * disconnects, and readMessage() runs on that disconnect. The server exists only once start() has
 * returned primary.
 */
#include "LensmereApp/App/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>

Q_LOGGING_CATEGORY(lcSingleInstance, "lensmere.app.instance", QtWarningMsg)

namespace {

// The first bytes of every message, so a stray client speaking something else is dropped at once.
constexpr char kMagic[] = "LENSMERE-OPEN-1";

bool peerIsThisUser(QLocalSocket* socket) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // The kernel supplies the peer's user id, so the message itself need not be believed; a failed
    // query counts as a stranger.
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == getuid();
}

// Whether the path is a socket of this user's (or nothing at all).
bool pathIsOursOrFree(const QString& path) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link here is refused even if it leads to a
    // socket. Only ENOENT means free; other errors refuse the path.
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) return errno == ENOENT;
    return S_ISSOCK(info.st_mode) && info.st_uid == getuid();
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();  // removes the socket file
}

QString SingleInstance::defaultSocketPath() {
    // Qt checks that the runtime folder is the user's own with mode 0700, and makes it when it is missing.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return {};
    return QDir(runtime).filePath(QStringLiteral("lensmere.socket"));
}

SingleInstance::Role SingleInstance::start(const QStringList& paths, int timeoutMilliseconds) {
    if (socketPath_.isEmpty() || !pathIsOursOrFree(socketPath_)) {
        qCWarning(lcSingleInstance) << "no private socket for the single window; running on its own";
        return Role::standalone;
    }
    if (QFileInfo::exists(socketPath_)) {
        QLocalSocket client;
        client.connectToServer(socketPath_);
        if (client.waitForConnected(timeoutMilliseconds)) {
            QByteArray message;
            QDataStream stream(&message, QIODevice::WriteOnly);
            // sizeof counts the terminating zero, so 16 bytes go out, and readMessage() expects
            // the same 16.
            stream.writeRawData(kMagic, int(sizeof(kMagic)));
            stream << paths;
            client.write(message);
            // The wait also returns false when nothing is left to write, so an empty buffer counts
            // as written.
            const bool written = client.waitForBytesWritten(timeoutMilliseconds) || client.bytesToWrite() == 0;
            client.disconnectFromServer();
            if (written) return Role::handedOver;
        }
        // Nobody answers: a crashed instance left its socket behind.
        QLocalServer::removeServer(socketPath_);
    }
    server_ = new QLocalServer(this);
    // Must come before listen(), which creates the socket file with these permissions.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        qCWarning(lcSingleInstance) << "cannot listen on" << socketPath_ << server_->errorString();
        delete server_;
        server_ = nullptr;
        return Role::standalone;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return Role::primary;
}

void SingleInstance::acceptConnection() {
    // One signal may stand for several waiting connections, so the queue is drained until it
    // yields null.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Deletion waits for the event loop, so readMessage(), connected later to the same signal,
        // still gets a live socket.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            qCWarning(lcSingleInstance) << "ignored a connection from another user";
            // readMessage() is not connected yet, so a stranger's bytes are never parsed.
            socket->abort();
            continue;
        }
        // The whole message is read once the sender has hung up.
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            // Nothing is read before the hang-up, so this count is the whole message so far; the
            // limit is 4 << 20, or 4194304 bytes.
            if (socket->bytesAvailable() > kMaximumMessageBytes) socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { readMessage(socket); });
    }
}

void SingleInstance::readMessage(QLocalSocket* socket) {
    const QByteArray message = socket->readAll();
    if (message.size() > kMaximumMessageBytes) return;
    QDataStream stream(message);
    QByteArray magic(int(sizeof(kMagic)), Qt::Uninitialized);
    if (stream.readRawData(magic.data(), magic.size()) != magic.size() ||
        magic != QByteArray(kMagic, int(sizeof(kMagic)))) {
        return;
    }
    QStringList paths;
    stream >> paths;
    // A list cut short leaves a status other than Ok and is dropped whole, while a valid empty
    // list is still emitted.
    if (stream.status() != QDataStream::Ok) return;
    Q_EMIT pathsReceived(paths);
}
