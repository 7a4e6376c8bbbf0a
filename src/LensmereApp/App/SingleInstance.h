#pragma once
// One Lensmere window per user session. The first instance listens on a local socket in the user's private
// runtime folder; a later launch connects, hands over the paths it was given (or none, which only raises the
// running window) and exits.
//
// The socket lives in XDG_RUNTIME_DIR (mode 0700, the user's own), and the listener also checks each peer's
// user id, so no other account can make the window open files. A socket left by a crashed instance is removed
// and listened on again; a path that is not a socket of ours is left alone, and the program then runs without the
// hand-over rather than touch someone else's file.
//
// Threading: main thread (a QObject of the GUI thread). Failure: listening or handing over can fail; both report
// it and the caller carries on as a single process.
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `socketPath` is the full path of the socket (see defaultSocketPath).
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket in the user's runtime folder; empty when there is no private runtime folder to put it in.
    static QString defaultSocketPath();

    enum class Role { primary, handedOver, standalone };
    // Hands `paths` to a running instance when one answers (handedOver: the caller exits); otherwise starts
    // listening (primary), or runs alone when the socket cannot be made (standalone).
    Role start(const QStringList& paths, int timeoutMilliseconds = 2000);

    // Longest message a peer may send; larger ones are cut off and dropped.
    static constexpr qint64 kMaximumMessageBytes = 4 << 20;

Q_SIGNALS:
    // A later launch's paths, in its argument order; empty when it only asked to bring the window forward.
    void pathsReceived(const QStringList& paths);

private:
    void acceptConnection();
    void readMessage(QLocalSocket* socket);

    QString socketPath_;
    QLocalServer* server_ = nullptr;
};
