/*
 * Signs a user in through the browser: a one-time loopback server waits for the redirect that
 * carries a code, and the code is exchanged for a token. startOneClickSignIn() makes the PKCE
 * verifier and the state, starts the listener, builds the link with the listener's port and then
 * blocks in a local event loop. A redirect with the right state, the deadline or the cancel signal
 * ends the wait, and the first outcome recorded stands. The redirect's connection stays open
 * during the exchange so that the browser can be shown the real result. Server, sockets and loop
 * all belong to the calling thread; only the cancel signal is reached from others.
 */
#include "KestKit/Credits/KestBrowserSignIn.h"

#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/Localization/KestLocalization.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <cmath>
#include <variant>
#include <vector>

// ---- PKCE ----

namespace {

// The URL alphabet without padding has no "+", "/" or "=", so the text can stand in a query
// without escaping.
QString base64URL(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

// Draws from the system's secure generator. Three bytes become four characters and padding is
// dropped, so 32 bytes give 43 characters and 16 give 22; a negative count is taken as zero and
// gives an empty text.
QString KestPKCECrypto::randomBase64URL(int byteCount) {
    QByteArray bytes(qMax(0, byteCount), Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint8*>(bytes.data()),
                                         reinterpret_cast<quint8*>(bytes.data()) + bytes.size());
    return base64URL(bytes);
}

// Hashes the characters of the text, not the bytes it was encoded from, as the S256 method
// requires. The result is 43 characters whatever the input length.
QString KestPKCECrypto::sha256Base64URL(const QString& text) {
    return base64URL(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256));
}

// ---- Cancel signal ----

KestLoopbackCancelSignal::Reason KestLoopbackCancelSignal::reason() const {
    QMutexLocker locker(&lock_);
    return reason_;
}

void KestLoopbackCancelSignal::attach(QEventLoop* loop) {
    QMutexLocker locker(&lock_);
    waiter_ = loop;
}

// Must run before the loop is destroyed. As end() posts under the same lock, it can never reach a
// loop that is already gone.
void KestLoopbackCancelSignal::detach() {
    QMutexLocker locker(&lock_);
    waiter_ = nullptr;
}

void KestLoopbackCancelSignal::end(Reason reason) {
    QMutexLocker locker(&lock_);
    // The first reason stands: a cancel that follows an expiry still reads as expired. It is
    // stored before the loop is woken, so the waiter finds it when it looks.
    if (reason_ == Reason::none) reason_ = reason;
    // Queued to the loop's own thread; a loop that is detached first drops the call with it.
    if (waiter_) QMetaObject::invokeMethod(waiter_, &QEventLoop::quit, Qt::QueuedConnection);
}

// ---- Pages ----

QString KestLoopbackHTTP::escapeHTML(const QString& text) {
    QString out;
    out.reserve(text.size());
    // One pass over the source, so the "&" of an inserted entity is not escaped again: "a<b & c"
    // becomes "a&lt;b &amp; c".
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'&':
                out += QLatin1String("&amp;");
                break;
            case u'<':
                out += QLatin1String("&lt;");
                break;
            case u'>':
                out += QLatin1String("&gt;");
                break;
            case u'"':
                out += QLatin1String("&quot;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Title and message are escaped here, so callers pass plain text. The accent goes into the style
// attribute as it stands and must be a fixed colour; the title appears both in the head and as the
// heading.
QString KestLoopbackHTTP::page(const QString& title, const QString& message, const QString& accent) {
    const QString t = escapeHTML(title);
    return QStringLiteral("<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>") + t +
           QStringLiteral(
               "</title></head>\n<body style=\"font-family:-apple-system,BlinkMacSystemFont,system-ui,sans-serif;"
               "background:#0d0e1a;color:#f8fafc;padding:48px;text-align:center;line-height:1.5\">\n"
               "<div style=\"max-width:460px;margin:0 auto;padding:28px;border-radius:16px;"
               "background:rgba(255,255,255,0.06);border:1px solid rgba(255,255,255,0.14)\">\n<h2 style=\"color:") +
           accent + QStringLiteral(";margin:0 0 12px 0\">") + t +
           QStringLiteral("</h2>\n<p style=\"color:rgba(255,255,255,0.78);margin:0\">") + escapeHTML(message) +
           QStringLiteral("</p>\n</div>\n</body>\n</html>");
}

// The length is counted on the encoded bytes, since one character can take several: "✓" takes
// three. Any status but 200 is labelled "Bad Request", so this serves 200 and 400 only.
QByteArray KestLoopbackHTTP::response(int status, const QString& text) {
    const QByteArray body = text.toUtf8();
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Bad Request") +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::optional<QUrl> KestLoopbackHTTP::connectURL(const QString& portalBase, quint16 port, const QString& challenge,
                                                 const QString& state) {
    // Outer slashes are cut so that the path is joined by exactly one, however the base was
    // written.
    QString base = portalBase;
    while (base.startsWith(u'/'))
        base.remove(0, 1);
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl url(base + QStringLiteral("/baglan"), QUrl::StrictMode);
    // A base without a scheme can still parse as a relative URL, so scheme and host are asked for
    // separately.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
    QUrlQuery query;
    // The redirect address must name the port the listener really got. Only the challenge travels
    // in this link; the verifier stays in the process until the exchange.
    query.setQueryItems({{QStringLiteral("redirect_uri"), QStringLiteral("http://127.0.0.1:%1").arg(port)},
                         {QStringLiteral("code_challenge"), challenge},
                         {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                         {QStringLiteral("state"), state},
                         {QStringLiteral("client"), KestCreditsAccountManager::currentAppHeader()}});
    url.setQuery(query);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// ---- The listener ----

namespace {

using KestLoopbackHTTP::page;
using KestLoopbackHTTP::response;

QString tx(const char* en, const char* tr, KestLanguage language) {
    return kestText(QString::fromUtf8(en), QString::fromUtf8(tr), std::nullopt, language);
}

// Only the titles are translated here; the message must arrive already worded, because it may be
// text taken from the redirect.
QByteArray statusPage(const char* titleEn, const char* titleTr, const QString& message, const char* accent,
                      KestLanguage language) {
    return response(400, page(tx(titleEn, titleTr, language), message, QString::fromLatin1(accent)));
}

// The socket belongs to the listener's holder, so a hit can be used only while its Listener lives.
struct Hit {
    QString code;
    QTcpSocket* socket;
};

// Name/value pairs of a query in order; pieces without "=" have no value and are skipped, and a
// later value of a name replaces an earlier one.
QMap<QString, QString> queryValues(const QByteArray& query) {
    QMap<QString, QString> values;
    // Pairs are split before they are decoded, so an escaped "&" or "=" stays inside its value:
    // "code=a%3Db&state=x" gives code "a=b" and state "x".
    for (const QByteArray& piece : query.split('&')) {
        const qsizetype equals = piece.indexOf('=');
        if (equals < 0) continue;
        values.insert(QUrl::fromPercentEncoding(piece.left(equals)), QUrl::fromPercentEncoding(piece.mid(equals + 1)));
    }
    return values;
}

// Writes the last page on the redirect's connection, waiting at most the connection budget.
void finalPage(QTcpSocket* socket, const QByteArray& bytes) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    socket->write(bytes);
    // One deadline covers the whole write, as each wait gets only the time left. The wait is done
    // by hand because the event loop is not turning here, and bytes still queued would be lost
    // when the listener goes.
    const QDeadlineTimer budget(KestLoopbackHTTP::connectionBudgetMs);
    while (socket->bytesToWrite() > 0 && !budget.hasExpired() &&
           socket->waitForBytesWritten(int(budget.remainingTime()))) {
    }
    socket->disconnectFromHost();
}

// One waiting sign-in's loopback side: every connection is read at once, answered, and closed.
class Listener {
public:
    Listener(QString expectedState, KestLanguage language) : state_(std::move(expectedState)), language_(language) {}
    // The holder goes in the destructor body, while the fields that the sockets' slots read still
    // exist.
    ~Listener() {
        server_.close();
        // Deleting the holder closes every connection still open, the redirect's included.
        delete holder_;
    }

    void listen() {
        server_.setListenBacklogSize(8);
        // Port 0 lets the system pick a free one. Binding to the IPv4 loopback matches the host
        // written into the redirect address and keeps other machines out.
        if (!server_.listen(QHostAddress::LocalHost, 0)) {
            const auto error = server_.serverError();
            if (error == QAbstractSocket::SocketResourceError ||
                error == QAbstractSocket::UnsupportedSocketOperationError)
                throw KestCreditsError::signInFailed(
                    tx("Could not open local loopback socket.", "Yerel bağlantı soketi açılamadı.", language_));
            if (error == QAbstractSocket::AddressInUseError ||
                error == QAbstractSocket::SocketAddressNotAvailableError || error == QAbstractSocket::SocketAccessError)
                throw KestCreditsError::signInFailed(
                    tx("Could not bind loopback callback port.", "Yerel geri çağrı portu bağlanamadı.", language_));
            throw KestCreditsError::signInFailed(
                tx("Could not listen on loopback callback port.", "Yerel geri çağrı portu dinlenemedi.", language_));
        }
        if (server_.serverPort() == 0)
            throw KestCreditsError::signInFailed(
                tx("Could not determine assigned loopback port.", "Atanan yerel port okunamadı.", language_));
        // Connecting the slot after listening loses nothing: the signal is delivered by this
        // thread's event loop, which starts turning in wait(). Until then the system queues early
        // connections.
        QObject::connect(&server_, &QTcpServer::newConnection, holder_, [this] { acceptAll(); });
    }
    // Meaningful from listen() until finish() closes the server.
    quint16 port() const { return server_.serverPort(); }

    // Runs `loop` until a hit, a failure, the deadline or the signal.
    std::variant<Hit, KestCreditsError> wait(QEventLoop& loop, double timeoutSeconds,
                                             KestLoopbackCancelSignal& signal) {
        loop_ = &loop;
        // NaN passes through a clamp unchanged, so it is caught first and becomes one second.
        // Other values are held between one second and seven days: 0.2 waits 1000 ms, and the
        // upper end is 604,800,000 ms, which fits the timer's int.
        const double seconds = std::isnan(timeoutSeconds) ? 1.0 : std::clamp(timeoutSeconds, 1.0, 86400.0 * 7);
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::CoarseTimer);
        QObject::connect(&deadline, &QTimer::timeout, &loop,
                         [this] { finish(KestCreditsError::simple(KestCreditsError::Kind::signInTimedOut)); });
        deadline.start(int(std::min(seconds * 1000.0, 2147483647.0)));
        // Attached before the first check: a signal ended earlier is seen by the loop condition,
        // and one ended later posts a quit that exec() will process.
        signal.attach(&loop);
        // A quit alone proves nothing, so the state is checked again after each return, and before
        // the first exec() as well.
        while (!outcome_ && !ended(signal))
            loop.exec();
        signal.detach();
        loop_ = nullptr;
        // A recorded outcome wins over the signal: if the redirect came in just before a cancel,
        // the sign-in still goes on.
        if (!outcome_) {
            return KestCreditsError::simple(signal.reason() == KestLoopbackCancelSignal::Reason::expired
                                                ? KestCreditsError::Kind::signInTimedOut
                                                : KestCreditsError::Kind::signInCancelled);
        }
        return std::move(*outcome_);
    }

private:
    bool ended(const KestLoopbackCancelSignal& signal) const { return signal.isCancelled(); }

    // Later outcomes are ignored. Closing the server refuses new connections but leaves accepted
    // ones open, which the redirect's socket needs for its final page.
    void finish(std::variant<Hit, KestCreditsError> outcome) {
        if (outcome_) return;
        outcome_ = std::move(outcome);
        server_.close();
        if (loop_) loop_->quit();
    }

    void acceptAll() {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            if (outcome_) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // Moved from the server to the holder, so that deleting the holder closes all accepted
            // connections together.
            socket->setParent(holder_);
            // Runs from the accept, so a client that connects and sends nothing is cut off too. As
            // a child of the socket it dies with it.
            auto* budget = new QTimer(socket);
            budget->setSingleShot(true);
            QObject::connect(budget, &QTimer::timeout, socket, [socket] { socket->abort(); });
            budget->start(KestLoopbackHTTP::connectionBudgetMs);
            // A request may arrive in pieces; they gather here, shared with the slot and freed
            // with the connection.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, budget] {
                if (buffer->size() >= KestLoopbackHTTP::maxRequestBytes) return;
                *buffer += socket->read(KestLoopbackHTTP::maxRequestBytes - buffer->size());
                // The request line is all that is needed; the headers after it are never
                // interpreted.
                const qsizetype lineEnd = buffer->indexOf("\r\n");
                if (lineEnd < 0) {
                    // A request line longer than the buffer is no redirect of ours.
                    if (buffer->size() >= KestLoopbackHTTP::maxRequestBytes) drop(socket);
                    return;
                }
                handle(socket, budget, buffer->left(lineEnd));
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                // The redirect's socket must outlive its connection, because the hit still points
                // to it; the holder deletes it later.
                if (!hitSocket_ || hitSocket_ != socket) socket->deleteLater();
            });
        }
    }

    // Ends a connection without a reply. The abort fires the disconnected slot, which deletes the
    // socket later, so the slot now running can still return through it.
    void drop(QTcpSocket* socket) {
        socket->disconnect(holder_);
        socket->abort();
    }

    // Only for replies after which the sign-in goes on waiting, since the running loop sends the
    // bytes. A reply that ends the sign-in needs finalPage().
    void answer(QTcpSocket* socket, const QByteArray& bytes) {
        socket->write(bytes);
        socket->disconnectFromHost();  // after the page is out; the budget still bounds it
    }

    void handle(QTcpSocket* socket, QTimer* budget, const QByteArray& line) {
        // One request for each connection: headers that arrive later must not bring the same line
        // here again.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        // Stateless makes a character cut off at the end of the line count as an error instead of
        // being kept for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(line);
        const QStringList pieces = text.split(u' ', Qt::SkipEmptyParts);
        if (decoder.hasError() || pieces.size() < 2) {
            drop(socket);
            return;
        }
        // "GET /?state=x HTTP/1.1" splits into three pieces, and the second is the target.
        const QString target = pieces.at(1);
        const QUrl url(QStringLiteral("http://127.0.0.1") + target, QUrl::StrictMode);
        // Without a leading slash the target would run into the host: "5/x" would change its last
        // number.
        if (!target.startsWith(u'/') || !url.isValid()) {
            answer(socket, statusPage("Invalid request", "Geçersiz istek",
                                      tx("You can close this tab and try again.",
                                         "Bu sekmeyi kapatıp yeniden deneyebilirsiniz.", language_),
                                      "#ff647c", language_));
            return;
        }
        const QString path = url.path();
        // Browsers ask for these by themselves. They carry no state, so they are answered before
        // the state check and do not affect the wait.
        if (path == u"/favicon.ico" || path == u"/robots.txt") {
            answer(socket, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
            return;
        }
        // Taken still encoded, as queryValues() must split before it decodes; in that form it is
        // plain ASCII, so Latin-1 loses nothing.
        const QMap<QString, QString> values = queryValues(url.query(QUrl::FullyEncoded).toLatin1());
        const QString state = values.value(QStringLiteral("state")).trimmed();
        // Only the browser that holds this sign-in's state may end it, with a code or an error.
        if (state.isEmpty() || state != state_) {
            answer(socket,
                   statusPage("Connection verification failed", "Bağlantı doğrulanamadı",
                              tx("Security state mismatch. Please close this tab and try again.",
                                 "Güvenlik durumu uyuşmadı. Bu sekmeyi kapatıp yeniden deneyebilirsiniz.", language_),
                              "#ff647c", language_));
            return;
        }
        // Looked at before the code, so a redirect with both counts as declined.
        const QString error = values.value(QStringLiteral("error"));
        if (!error.isEmpty()) {
            const QString detail = values.contains(QStringLiteral("error_description"))
                                       ? values.value(QStringLiteral("error_description"))
                                       : error;
            // The sign-in ends here, so the page goes out before the connections close.
            finalPage(socket, statusPage("Connection declined", "Bağlantı reddedildi", detail, "#ff647c", language_));
            finish(KestCreditsError::signInFailed(detail));
            return;
        }
        const QString code = values.value(QStringLiteral("code")).trimmed();
        // A blank code does not end the sign-in; the listener keeps waiting for a complete
        // redirect until the deadline.
        if (code.isEmpty()) {
            answer(socket, statusPage("Missing authorization code", "Yetkilendirme kodu eksik",
                                      tx("You can close this tab and try connecting again.",
                                         "Bu sekmeyi kapatıp yeniden bağlanmayı deneyebilirsiniz.", language_),
                                      "#ffb84d", language_));
            return;
        }
        budget->stop();  // the exchange that follows is not the browser's time
        // Marked before the loop turns again, because the disconnected slot would otherwise delete
        // the socket if the browser hung up.
        hitSocket_ = socket;
        finish(Hit{code, socket});
    }

    QString state_;
    KestLanguage language_;
    // Parent of the accepted sockets and context of the accept slot; owned by hand and deleted in
    // the destructor.
    QObject* holder_ = new QObject;
    QTcpServer server_;
    // Set only while wait() runs, so finish() has no stale loop to quit.
    QEventLoop* loop_ = nullptr;
    QTcpSocket* hitSocket_ = nullptr;
    // Empty until the first finish(); it is both the result and the mark that the wait is over.
    std::optional<std::variant<Hit, KestCreditsError>> outcome_;
};

}  // namespace

// Blocks until the sign-in ends and returns the token; every other ending is an exception. Leaving
// by either way destroys the listener, which closes the port and its connections.
QString KestCreditsAccountManager::startOneClickSignIn(const QString& portalBase, double timeoutSeconds,
                                                       WorkspaceOpener* opener,
                                                       const std::function<void(const QUrl&)>& onConnectURLReady,
                                                       const std::shared_ptr<KestLoopbackCancelSignal>& cancelSignal) {
    const auto signal = cancelSignal ? cancelSignal : std::make_shared<KestLoopbackCancelSignal>();
    // A signal that has already ended stops the sign-in before a port is opened or a browser
    // started.
    if (signal->isCancelled())
        throw KestCreditsError::simple(signal->reason() == KestLoopbackCancelSignal::Reason::expired
                                           ? KestCreditsError::Kind::signInTimedOut
                                           : KestCreditsError::Kind::signInCancelled);
    const QString verifier = KestPKCECrypto::randomBase64URL(32);
    const QString challenge = KestPKCECrypto::sha256Base64URL(verifier);
    const QString state = KestPKCECrypto::randomBase64URL(16);

    // Must come before the link, because the port is known only once the server listens.
    Listener listener(state, KestLanguage::current());
    listener.listen();
    const std::optional<QUrl> url = KestLoopbackHTTP::connectURL(portalBase, listener.port(), challenge, state);
    if (!url) throw KestCreditsError::simple(KestCreditsError::Kind::invalidGatewayURL);
    if (onConnectURLReady) onConnectURLReady(*url);
    if (opener)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [opener, u = *url] { opener->open(u); }, Qt::QueuedConnection);

    QEventLoop loop;
    auto outcome = listener.wait(loop, timeoutSeconds, *signal);
    if (auto* error = std::get_if<KestCreditsError>(&outcome)) throw *error;
    const Hit hit = std::get<Hit>(outcome);
    // Becomes null if the socket is deleted in the meantime, which finalPage() takes as nothing to
    // write.
    QPointer<QTcpSocket> browser(hit.socket);

    // Read again, as the user may have changed the language during the wait.
    const KestLanguage language = KestLanguage::current();
    QString token;
    try {
        token = redeemConnectCode(hit.code, verifier);
    } catch (...) {
        finalPage(browser,
                  statusPage("Connection code expired or invalid", "Bağlantı kodu geçersiz veya süresi doldu",
                             tx("Please return to your Kestrolyn app and click Connect again.",
                                "Lütfen Kestrolyn uygulamanıza dönüp yeniden Bağlan düğmesine tıklayın.", language),
                             "#ff647c", language));
        throw;
    }
    // Success is shown only now, after the exchange has really given a token. If the browser has
    // hung up, the page is skipped and the token is still returned.
    finalPage(
        browser,
        response(200,
                 page(tx("✓ Kestrolyn Account Connected", "✓ Kestrolyn Hesabı Bağlandı", language),
                      tx("Your shared credits are ready across all Kestrolyn apps. You can close this browser tab.",
                         "Ortak kredileriniz tüm Kestrolyn uygulamalarında kullanıma hazır. Bu tarayıcı sekmesini "
                         "kapatabilirsiniz.",
                         language),
                      QStringLiteral("#3ee6a8"))));
    return token;
}
