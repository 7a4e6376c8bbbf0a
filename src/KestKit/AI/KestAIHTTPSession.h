#pragma once
// The network session of the AI client and the model registry: one QNetworkAccessManager, reached
// from any thread, for whole replies (read up to a cap, then cut off) and for streamed replies
// (handed over piece by piece as the bytes arrive, never held whole).
//
// Time-outs are inactivity time-outs: a transfer fails only when no byte has moved for that long,
// so a long reply that keeps arriving is never cut. Loopback addresses never go through a proxy
// (a local model server must not see its prompts leave the machine). Redirects are followed only
// where a request asks for it, and then never from https to http: a key must not follow a 3xx to a
// host the address checks did not see.
//
// Threading: `send` blocks its caller on a local event loop (so a test's stub on the same thread
// keeps serving); it is called from workers, never the GUI thread of a window. `open` returns at
// once; its handlers run on the session's thread. Safe from any thread except the manager's own
// while that thread's loop is not running.
#include "KestKit/Utilities/KestCancelToken.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QThread;

using KestHTTPHeaders = QList<QPair<QByteArray, QByteArray>>;

class KestAIHTTPSession {
public:
    struct Request {
        QByteArray method = "GET";
        QUrl url;
        int timeoutMs = 30000;  // inactivity
        KestHTTPHeaders headers;
        std::optional<QByteArray> body;
        bool followRedirects = false;
        // Cancelling it aborts the transfer (within a few milliseconds).
        KestCancelToken cancel;
    };
    struct Reply {
        std::optional<int> status;  // none when no HTTP answer came
        KestHTTPHeaders headers;
        QByteArray body;
        bool tooLarge = false;  // the body passed the cap: it holds nothing then
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorText;
        // The first header of that name (case-insensitive).
        std::optional<QByteArray> header(const QByteArray& name) const;
    };

    // The head of a streamed reply: status and headers, before any byte of the body.
    struct Head {
        int status = 0;
        KestHTTPHeaders headers;
        std::optional<QByteArray> header(const QByteArray& name) const;
    };
    // Called on the session's thread, in this order: `onHead` once (when an HTTP answer came),
    // `onBytes` for each piece of the body (returning false aborts the transfer: `onEnd` then
    // reports OperationCanceledError), `onEnd` exactly once.
    struct StreamHandlers {
        std::function<void(const Head&)> onHead;
        std::function<bool(const QByteArray&)> onBytes;
        std::function<void(QNetworkReply::NetworkError, const QString&)> onEnd;
        // Asked after each `onBytes`: true pauses reading (the server is held back) until `resume`.
        std::function<bool()> shouldPause;
    };
    // A running streamed transfer. `abort` stops it at once and `resume` reads on after a pause,
    // from any thread; a transfer that has ended ignores both.
    class Transfer {
    public:
        virtual ~Transfer() = default;
        virtual void abort() = 0;
        virtual void resume() = 0;
    };

    // Uses `manager` where it lives; it must outlive the session.
    explicit KestAIHTTPSession(QNetworkAccessManager* manager);
    ~KestAIHTTPSession();
    KestAIHTTPSession(const KestAIHTTPSession&) = delete;
    KestAIHTTPSession& operator=(const KestAIHTTPSession&) = delete;

    // A session with a manager of its own on a thread of its own.
    static std::shared_ptr<KestAIHTTPSession> withOwnThread();
    // The program's one session, created on first use.
    static std::shared_ptr<KestAIHTTPSession> shared();

    // The whole reply, its body read up to `maxBytes`; a longer body is cut off unread and marked.
    Reply send(const Request& request, qint64 maxBytes) const;
    // A streamed reply. Without redirects it is read straight from a socket of its own, as fast as
    // it arrives and no faster than the reader asks (`shouldPause`); with them, through the manager.
    std::shared_ptr<Transfer> open(const Request& request, StreamHandlers handlers) const;

    // 127.0.0.1 (any 127/8 address), ::1 or "localhost".
    static bool isLoopbackHost(const QString& host);

private:
    QNetworkAccessManager* manager_;
    QThread* ownThread_ = nullptr;
};
