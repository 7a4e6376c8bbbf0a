/*
 * Moves HTTP requests onto the network manager's thread and brings the answers back through
 * handlers. `open` posts each request there and picks its route: a socket exchange of its own when
 * redirects are not followed, else the manager. `send` is built on `open`: its handlers gather the
 * body on the network thread, and the caller waits on a local event loop until the end is
 * reported. The handle that `open` returns can be aborted before its transfer exists, so both
 * routes attach first and check for an abort afterwards.
 */
#include "KestKit/AI/KestAIHTTPSession.h"

#include "KestKit/AI/KestAIStreamedExchange.h"
#include "KestKit/Localization/KestLocalization.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

// The first match wins when a name is repeated. A header that is present with an empty value is
// returned as such, which differs from none.
std::optional<QByteArray> findHeader(const KestHTTPHeaders& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

// Loopback hosts go direct; every other host goes the way the application's proxy settings say.
class LoopbackBypassingProxyFactory : public QNetworkProxyFactory {
public:
    // The manager asks this for the connections it makes, so a changed application proxy counts
    // from the next query on. The host is judged by its text, without a name lookup.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        if (KestAIHTTPSession::isLoopbackHost(query.peerHostName())) return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy::applicationProxy()};
    }
};

void prepare(QNetworkAccessManager* manager) {
    // The manager takes ownership of the factory and deletes it.
    manager->setProxyFactory(new LoopbackBypassingProxyFactory);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QNetworkRequest outgoingRequest(const KestAIHTTPSession::Request& request) {
    QNetworkRequest outgoing(request.url);
    // Qt reads a time-out of 0 as no time-out at all, so zero and negative values become 1 ms
    // instead of a transfer that could hang for good.
    outgoing.setTransferTimeout(std::max(1, request.timeoutMs));
    // Set on each request, this overrides the manual policy `prepare` gave the manager. The
    // following policy still refuses a step from https to http.
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.followRedirects
                                                                        ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                        : QNetworkRequest::ManualRedirectPolicy);
    outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    outgoing.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // `setRawHeader` replaces an earlier value, so a name listed twice goes out with its last one.
    for (const auto& [name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    return outgoing;
}

// The caller's handle on one transfer. At most one of the two pointers is set, depending on the
// route, and the mutex guards them because they are attached on the manager's thread and read from
// others.
class RunningTransfer final : public KestAIHTTPSession::Transfer {
public:
    void abort() override {
        // The flag is raised before the lock is taken. If nothing is attached yet, no call is
        // posted, and the starting function sees the flag once it has attached; if something is
        // attached, the posted call stops it. Checking before attaching would leave a gap in which
        // an abort is lost.
        aborted_.store(true);
        QMutexLocker locker(&mutex_);
        if (reply_)
            QMetaObject::invokeMethod(
                reply_.data(),
                [reply = reply_] {
                    if (reply) reply->abort();
                },
                Qt::QueuedConnection);
        if (exchange_)
            QMetaObject::invokeMethod(
                exchange_.data(),
                [exchange = exchange_] {
                    if (exchange)
                        exchange->abort(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
                },
                Qt::QueuedConnection);
    }
    void resume() override {
        QMutexLocker locker(&mutex_);
        // A transfer through the manager has nothing to resume, because `start` does not ask
        // `shouldPause`.
        if (exchange_)
            QMetaObject::invokeMethod(
                exchange_.data(),
                [exchange = exchange_] {
                    if (exchange) exchange->resume();
                },
                Qt::QueuedConnection);
    }
    void attach(QNetworkReply* reply) {
        QMutexLocker locker(&mutex_);
        reply_ = reply;
    }
    void attach(KestAIStreamedExchange* exchange) {
        QMutexLocker locker(&mutex_);
        exchange_ = exchange;
    }
    bool aborted() const { return aborted_.load(); }

private:
    QMutex mutex_;
    QPointer<QNetworkReply> reply_;
    QPointer<KestAIStreamedExchange> exchange_;
    std::atomic<bool> aborted_{false};
};

// Runs on the manager's thread: a streamed exchange on a socket of its own.
void startExchange(QNetworkAccessManager* manager, const KestAIHTTPSession::Request& request,
                   KestAIHTTPSession::StreamHandlers handlers, const std::shared_ptr<RunningTransfer>& transfer) {
    auto* exchange = new KestAIStreamedExchange(request, std::move(handlers), manager);
    transfer->attach(exchange);
    if (request.cancel.canBeCancelled()) {
        // The token is polled every 10 ms on the exchange's own thread. The timer is a child of
        // the exchange, so the polling ends with it.
        auto* poll = new QTimer(exchange);
        QObject::connect(poll, &QTimer::timeout, exchange, [exchange, cancel = request.cancel] {
            if (cancel.isCancelled())
                exchange->abort(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
        });
        poll->start(10);
    }
    // Catches an abort or a cancellation that came while the request was still queued: the
    // exchange is ended without being started.
    if (transfer->aborted() || request.cancel.isCancelled())
        return exchange->abort(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
    exchange->start();
}

// Runs on the manager's thread: starts the request and wires the handlers to the reply.
void start(QNetworkAccessManager* manager, const KestAIHTTPSession::Request& request,
           KestAIHTTPSession::StreamHandlers handlers, const std::shared_ptr<RunningTransfer>& transfer) {
    const QNetworkRequest outgoing = outgoingRequest(request);
    QNetworkReply* reply = request.body ? manager->sendCustomRequest(outgoing, request.method, *request.body)
                                        : manager->sendCustomRequest(outgoing, request.method);
    transfer->attach(reply);

    // Shared by the lambdas below, which outlive this function. They run on the reply's thread, so
    // plain flags are enough.
    struct State {
        bool headSent = false;
        bool stopped = false;
        bool ended = false;
    };
    auto state = std::make_shared<State>();
    auto shared = std::make_shared<KestAIHTTPSession::StreamHandlers>(std::move(handlers));
    const bool follows = request.followRedirects;
    const auto sendHead = [reply, state, shared, follows] {
        // Both the metadata signal and `drain` come here; the flag keeps `onHead` to one call.
        if (state->headSent) return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status means that no HTTP answer has come, as with a refused connection: `onHead` is
        // then not called.
        if (!status.isValid()) return;
        // A redirect the manager goes on to follow is not the answer.
        const int code = status.toInt();
        // With following on, a 302 that has a Location is passed over, while a 304, or a 302
        // without a Location, is reported as the answer.
        if (follows && code >= 300 && code < 400 && code != 304 && reply->hasRawHeader("Location")) return;
        state->headSent = true;
        KestAIHTTPSession::Head head;
        head.status = status.toInt();
        for (const auto& pair : reply->rawHeaderPairs())
            head.headers.push_back(pair);
        if (shared->onHead) shared->onHead(head);
    };
    const auto drain = [reply, state, shared, sendHead] {
        // After a refusal by `onBytes`, late bytes are read and thrown away so that the handler is
        // not called again.
        if (state->stopped) {
            reply->readAll();
            return;
        }
        // The head goes out first even if bytes are signalled before the metadata.
        sendHead();
        const QByteArray bytes = reply->readAll();
        // Bytes before the head are a followed redirect's body, not the reply's.
        if (bytes.isEmpty() || !state->headSent) return;
        if (shared->onBytes && !shared->onBytes(bytes)) {
            // Set before the abort, because the abort can run the finished handler at once and
            // that handler reads the flag.
            state->stopped = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, sendHead);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, state, shared, drain, transfer, cancel = request.cancel] {
            if (state->ended) return;
            // Takes the bytes that were not signalled separately. An aborted reply may already be
            // closed, and then there is nothing to read. The error is chosen after this, so a
            // refusal of the last piece still ends as OperationCanceledError.
            if (reply->isOpen() && !state->stopped) drain();
            state->ended = true;
            QNetworkReply::NetworkError error = state->stopped ? QNetworkReply::OperationCanceledError : reply->error();
            QString text = reply->errorString();
            // The inactivity time-out ends a transfer as a cancellation that nobody asked for.
            if (error == QNetworkReply::OperationCanceledError && !state->stopped && !transfer->aborted() &&
                !cancel.isCancelled()) {
                error = QNetworkReply::TimeoutError;
                text = kestText(QStringLiteral("The server stopped answering."),
                                QStringLiteral("Sunucu yanıt vermeyi bıraktı."));
            }
            // The reply is still emitting its signal, so its deletion waits for the event loop;
            // the polling timer, its child, goes with it.
            reply->deleteLater();
            if (shared->onEnd) shared->onEnd(error, text);
        });
    // Only now that the handlers are wired: an abort reports its end at once.
    if (request.cancel.canBeCancelled()) {
        auto* poll = new QTimer(reply);
        QObject::connect(poll, &QTimer::timeout, reply, [reply, cancel = request.cancel] {
            if (cancel.isCancelled()) reply->abort();
        });
        poll->start(10);
    }
    if (transfer->aborted() || request.cancel.isCancelled()) reply->abort();
}

// What the manager's thread hands back to a caller waiting on its own event loop.
struct Exchange {
    QMutex mutex;
    bool done = false;
    KestAIHTTPSession::Reply reply;
};

}  // namespace

std::optional<QByteArray> KestAIHTTPSession::Reply::header(const QByteArray& name) const {
    return findHeader(headers, name);
}
std::optional<QByteArray> KestAIHTTPSession::Head::header(const QByteArray& name) const {
    return findHeader(headers, name);
}

KestAIHTTPSession::KestAIHTTPSession(QNetworkAccessManager* manager) : manager_(manager) {
    // Runs at once on the manager's own thread and is queued from another. Requests are queued to
    // the same object later, so the settings are in place before the first one starts.
    if (manager_)
        QMetaObject::invokeMethod(
            manager_, [manager = manager_] { prepare(manager); }, Qt::AutoConnection);
}

KestAIHTTPSession::~KestAIHTTPSession() {
    // A manager passed in from outside is left alone. An owned one is deleted on its own thread
    // while that thread's loop still runs, and the blocking call waits for this before the thread
    // is stopped. The last reference must therefore be dropped on a different thread, or the call
    // would wait for itself.
    if (!ownThread_) return;
    QMetaObject::invokeMethod(
        manager_, [manager = manager_] { delete manager; }, Qt::BlockingQueuedConnection);
    ownThread_->quit();
    ownThread_->wait();
    delete ownThread_;
}

std::shared_ptr<KestAIHTTPSession> KestAIHTTPSession::withOwnThread() {
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("KestAINetwork"));
    auto* manager = new QNetworkAccessManager;
    // Moved before the thread starts, since an object can be pushed to another thread just from
    // the one it lives on.
    manager->moveToThread(thread);
    thread->start();
    auto session = std::make_shared<KestAIHTTPSession>(manager);
    // Marks the manager as owned, which is what the destructor goes by.
    session->ownThread_ = thread;
    return session;
}

std::shared_ptr<KestAIHTTPSession> KestAIHTTPSession::shared() {
    static const std::shared_ptr<KestAIHTTPSession> session = withOwnThread();
    return session;
}

bool KestAIHTTPSession::isLoopbackHost(const QString& host) {
    const QString lower = host.toLower();
    if (lower == u"localhost") return true;
    // URL brackets are stripped before parsing: "[::1]" has 5 characters, so 3 are taken from
    // index 1, giving "::1". A name that is not an address parses to a null address, which equals
    // neither loopback address.
    const QHostAddress ip(lower.startsWith(u'[') && lower.endsWith(u']') ? lower.mid(1, lower.size() - 2) : lower);
    return ip == QHostAddress(QHostAddress::LocalHost) || ip == QHostAddress(QHostAddress::LocalHostIPv6);
}

std::shared_ptr<KestAIHTTPSession::Transfer> KestAIHTTPSession::open(const Request& request,
                                                                     StreamHandlers handlers) const {
    auto transfer = std::make_shared<RunningTransfer>();
    // Here `onEnd` runs on the caller's thread, before `open` returns.
    if (!manager_) {
        if (handlers.onEnd) handlers.onEnd(QNetworkReply::UnknownNetworkError, QStringLiteral("No network session"));
        return transfer;
    }
    // https needs a TLS backend; without one the manager reports the failure in its own words.
    const bool direct = !request.followRedirects &&
                        (request.url.scheme().compare(u"https", Qt::CaseInsensitive) != 0 || QSslSocket::supportsSsl());
    // Queued even on the manager's own thread, so no handler runs before the caller has its
    // handle. The queued call holds the transfer too: dropping the returned handle does not abort
    // it.
    QMetaObject::invokeMethod(
        manager_,
        [manager = manager_, request, handlers = std::move(handlers), transfer, direct]() mutable {
            if (direct)
                startExchange(manager, request, std::move(handlers), transfer);
            else
                start(manager, request, std::move(handlers), transfer);
        },
        Qt::QueuedConnection);
    return transfer;
}

KestAIHTTPSession::Reply KestAIHTTPSession::send(const Request& request, qint64 maxBytes) const {
    auto exchange = std::make_shared<Exchange>();
    QEventLoop loop;
    QPointer<QEventLoop> waiter(&loop);
    QObject context;  // lives on the caller's thread: the wake-up is delivered there
    const QPointer<QObject> ctx(&context);

    auto reply = std::make_shared<Reply>();
    StreamHandlers handlers;
    handlers.onHead = [reply](const Head& head) {
        reply->status = head.status;
        reply->headers = head.headers;
    };
    handlers.onBytes = [reply, maxBytes](const QByteArray& bytes) {
        // Checked before appending, so the body does not grow past the cap. With a cap of 10 and 8
        // bytes held, a piece of 2 fits exactly, while a piece of 3 makes 11: the body is emptied
        // and the transfer aborted.
        if (reply->body.size() + bytes.size() > maxBytes) {
            // Enough to know it is too much: the rest is never read.
            reply->tooLarge = true;
            reply->body.clear();
            return false;
        }
        reply->body += bytes;
        return true;
    };
    handlers.onEnd = [reply, exchange, ctx, waiter](QNetworkReply::NetworkError error, const QString& text) {
        {
            QMutexLocker locker(&exchange->mutex);
            exchange->reply = std::move(*reply);
            // Cutting off a long body ends the transfer as a cancellation; that is not a network
            // failure, so `tooLarge` alone tells the caller.
            exchange->reply.error = exchange->reply.tooLarge ? QNetworkReply::NoError : error;
            exchange->reply.errorText = text;
            exchange->done = true;
        }
        if (ctx)
            QMetaObject::invokeMethod(
                ctx.data(),
                [waiter] {
                    if (waiter) waiter->quit();
                },
                Qt::QueuedConnection);
    };
    open(request, std::move(handlers));
    // `done` is tested before each wait, which covers an end reported inside `open` itself. If the
    // end comes between the test and `exec`, the queued quit is delivered once the loop runs; a
    // direct quit at that moment would be lost. A wake-up for another reason just leads to a new
    // test.
    for (;;) {
        {
            QMutexLocker locker(&exchange->mutex);
            if (exchange->done) return std::move(exchange->reply);
        }
        loop.exec();
    }
}
