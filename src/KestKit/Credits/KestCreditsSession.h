#pragma once
// The one network session every gateway request of the credits account goes through: it wraps the
// QNetworkAccessManager it is given, sends one request at a time per call and waits for the whole
// reply. The calling thread waits on a local event loop, so callers are worker threads (the account
// store's detached work); the manager itself may live on any thread with a running event loop, the
// caller's own included, and several callers may wait on it at once.
//
// Replies are read up to `maxReplyBytes`; an answer past that is cut off and marked `tooLarge`, its
// body never read further. Redirects are not followed: a token must never follow a 3xx to a host
// the address checks did not see.
//
// Threading: `send` is safe from any thread except the manager's own while that thread's loop is
// not running. The session does not own the QNetworkAccessManager unless `adopt` is used.
#include "KestKit/Utilities/KestError.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QThread;

// A failure of the transfer itself (no connection, time-out), with the network layer's own text.
class KestCreditsTransportError : public KestError {
public:
    KestCreditsTransportError(QNetworkReply::NetworkError code, const QString& text) : KestError(text), code_(code) {}
    QNetworkReply::NetworkError code() const { return code_; }

private:
    QNetworkReply::NetworkError code_;
};

// A reply that does not hold the record it should.
class KestCreditsDecodingError : public KestError {
public:
    KestCreditsDecodingError();
};

class KestCreditsSession {
public:
    static constexpr qint64 maxReplyBytes = 1 << 20;

    struct Request {
        QByteArray method;
        QUrl url;
        int timeoutMs = 15000;
        QList<QPair<QByteArray, QByteArray>> headers;
        std::optional<QByteArray> body;
    };
    struct Reply {
        std::optional<int> status;  // none when no HTTP answer came
        QByteArray body;
        bool tooLarge = false;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorText;
    };

    // Uses `manager` where it lives; it must outlive the session.
    explicit KestCreditsSession(QNetworkAccessManager* manager);
    ~KestCreditsSession();
    KestCreditsSession(const KestCreditsSession&) = delete;
    KestCreditsSession& operator=(const KestCreditsSession&) = delete;

    // A session with a manager of its own on a thread of its own (the program's shared client).
    static std::shared_ptr<KestCreditsSession> withOwnThread();

    Reply send(const Request& request) const;

private:
    QNetworkAccessManager* manager_;
    QThread* ownThread_ = nullptr;
};
