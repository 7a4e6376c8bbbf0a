/*
 * Sends one HTTP request through a QNetworkAccessManager and blocks the calling thread until the
 * reply is complete. The request is posted to the manager's thread, signal handlers gather the
 * answer there, and it returns through the mutex-guarded Exchange and a queued wake-up of the
 * caller's local event loop. The manager is borrowed unless withOwnThread created it; then
 * ownThread_ is set and the destructor takes down both.
 */
#include "KestKit/Credits/KestCreditsSession.h"

#include "KestKit/Localization/KestLocalization.h"

#include <QBuffer>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

KestCreditsDecodingError::KestCreditsDecodingError()
    : KestError(kestText(QStringLiteral("The gateway's reply could not be read."),
                         QStringLiteral("Geçidin yanıtı okunamadı."))) {}

KestCreditsSession::KestCreditsSession(QNetworkAccessManager* manager) : manager_(manager) {}

KestCreditsSession::~KestCreditsSession() {
    if (!ownThread_) return;
    // The manager must be deleted in the thread it lives in while that thread's loop still runs,
    // hence before quit(). The call blocks until that is done, so running this destructor on
    // ownThread_ itself would deadlock.
    QMetaObject::invokeMethod(
        manager_, [manager = manager_] { delete manager; }, Qt::BlockingQueuedConnection);
    ownThread_->quit();
    ownThread_->wait();
    delete ownThread_;
}

std::shared_ptr<KestCreditsSession> KestCreditsSession::withOwnThread() {
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("KestCreditsNetwork"));
    auto* manager = new QNetworkAccessManager;
    manager->moveToThread(thread);
    thread->start();
    auto session = std::make_shared<KestCreditsSession>(manager);
    session->ownThread_ = thread;
    return session;
}

namespace {

// What the manager's thread hands back to the waiting caller.
struct Exchange {
    QMutex mutex;
    bool done = false;
    KestCreditsSession::Reply reply;
};

}  // namespace

KestCreditsSession::Reply KestCreditsSession::send(const Request& request) const {
    if (!manager_) {
        Reply none;
        none.error = QNetworkReply::UnknownNetworkError;
        none.errorText = QStringLiteral("No network session");
        return none;
    }
    auto exchange = std::make_shared<Exchange>();
    QEventLoop loop;
    QPointer<QEventLoop> waiter(&loop);
    QObject context;  // lives on the caller's thread: the wake-up is delivered there
    auto finish = [exchange, ctx = QPointer<QObject>(&context), waiter](KestCreditsSession::Reply reply) {
        {
            QMutexLocker locker(&exchange->mutex);
            exchange->reply = std::move(reply);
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

    QMetaObject::invokeMethod(
        manager_,
        [manager = manager_, request, finish] {
            QNetworkRequest outgoing(request.url);
            // Limits the time without any bytes moving, not the whole duration: a slow but steady
            // reply may take longer than timeoutMs.
            outgoing.setTransferTimeout(request.timeoutMs);
            outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            outgoing.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
            for (const auto& [name, value] : request.headers)
                outgoing.setRawHeader(name, value);
            QNetworkReply* reply = request.body ? manager->sendCustomRequest(outgoing, request.method, *request.body)
                                                : manager->sendCustomRequest(outgoing, request.method);
            auto body = std::make_shared<QByteArray>();
            auto cut = std::make_shared<bool>(false);
            // Reads up to one byte past the limit of 1,048,576, so a reply of exactly that size
            // passes and a longer one shows itself. With 1,000,000 bytes held, the next read takes
            // at most 48,577.
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, cut] {
                if (*cut) return;
                *body += reply->read(maxReplyBytes + 1 - body->size());
                if (body->size() > maxReplyBytes) {
                    // Enough to know it is too much: the rest is never read.
                    *cut = true;
                    // abort() emits finished, whose handler must already find cut set.
                    reply->abort();
                }
            });
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, cut, finish] {
                if (!*cut && reply->isOpen()) *body += reply->read(maxReplyBytes + 1 - body->size());
                Reply answer;
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (status.isValid()) answer.status = status.toInt();
                answer.tooLarge = *cut || body->size() > maxReplyBytes;
                if (!answer.tooLarge) answer.body = *body;
                // A cut reply would otherwise report a cancelled operation; tooLarge tells the
                // caller instead. Qt also sets an error for HTTP statuses such as 404, so an error
                // can come together with a status.
                answer.error = *cut ? QNetworkReply::NoError : reply->error();
                answer.errorText = reply->errorString();
                reply->deleteLater();
                finish(std::move(answer));
            });
        },
        Qt::QueuedConnection);

    // The wake-up is a queued event for this thread, so it cannot run before exec() and get lost.
    // The flag is tested again after each return from the loop, which makes an early exit
    // harmless.
    for (;;) {
        {
            QMutexLocker locker(&exchange->mutex);
            if (exchange->done) return std::move(exchange->reply);
        }
        loop.exec();
    }
}
