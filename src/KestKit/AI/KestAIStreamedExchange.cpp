/*
 * Sends one HTTP/1.1 request over its own socket and decodes the reply as a state machine driven
 * by socket signals. Bytes go from the socket into `buffer_`, through `parse`, which moves
 * `phase_` along, and on to the handlers. Handlers run in the middle of this and may end or pause
 * the exchange, so the code looks at `ended_` and `paused_` again after calling them. Failure,
 * cancel and normal end all go through `finish`, which reports once and schedules the object's
 * deletion.
 */
#include "KestKit/AI/KestAIStreamedExchange.h"

#include "KestKit/Localization/KestLocalization.h"

#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

// Bounds what the socket holds while nobody reads; once it is full, the socket stops taking data
// and the server has to wait.
constexpr qint64 kSocketBufferBytes = 256 * 1024;
// This limit and the next one are tested while a terminator is still missing, so a server that
// never sends one cannot grow the buffer without end.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qsizetype kMaxChunkLineBytes = 1024;

QNetworkReply::NetworkError networkError(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return QNetworkReply::ConnectionRefusedError;
        case QAbstractSocket::RemoteHostClosedError:
            return QNetworkReply::RemoteHostClosedError;
        case QAbstractSocket::HostNotFoundError:
            return QNetworkReply::HostNotFoundError;
        case QAbstractSocket::SocketTimeoutError:
            return QNetworkReply::TimeoutError;
        case QAbstractSocket::SslHandshakeFailedError:
            return QNetworkReply::SslHandshakeFailedError;
        case QAbstractSocket::ProxyConnectionRefusedError:
            return QNetworkReply::ProxyConnectionRefusedError;
        case QAbstractSocket::ProxyNotFoundError:
            return QNetworkReply::ProxyNotFoundError;
        case QAbstractSocket::ProxyAuthenticationRequiredError:
            return QNetworkReply::ProxyAuthenticationRequiredError;
        default:
            return QNetworkReply::UnknownNetworkError;
    }
}

// A line break inside a name or value would end the header early and let the rest pass as further
// headers or as the body.
bool headerSafe(const QByteArray& text) {
    return !text.contains('\r') && !text.contains('\n');
}

QString protocolText() {
    return kestText(QStringLiteral("The server's reply was not valid HTTP."),
                    QStringLiteral("Sunucunun yanıtı geçerli HTTP değildi."));
}

}  // namespace

KestAIStreamedExchange::KestAIStreamedExchange(const KestAIHTTPSession::Request& request,
                                               KestAIHTTPSession::StreamHandlers handlers, QObject* parent)
    : QObject(parent), request_(request), handlers_(std::move(handlers)) {
    idle_.setSingleShot(true);
    // A zero or negative time-out becomes 1 ms.
    idle_.setInterval(std::max(1, request_.timeoutMs));
    connect(&idle_, &QTimer::timeout, this, [this] {
        finish(QNetworkReply::TimeoutError, kestText(QStringLiteral("The server stopped answering."),
                                                     QStringLiteral("Sunucu yanıt vermeyi bıraktı.")));
    });
}

KestAIStreamedExchange::~KestAIStreamedExchange() {
    // The socket is a child and is destroyed only in the base destructor, when this class's
    // members are already gone; a signal it sends while closing must not reach them. `onEnd` is
    // not called on this path.
    if (socket_) socket_->disconnect(this);
}

void KestAIStreamedExchange::start() {
    const QUrl& url = request_.url;
    const bool https = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    // Checked before a socket exists, so nothing is sent. `onEnd` then runs inside `start`, and
    // callers must be ready for that.
    for (const auto& [name, value] : request_.headers)
        if (!headerSafe(name) || !headerSafe(value)) return finish(QNetworkReply::ProtocolUnknownError, protocolText());
    if (https) {
        auto* ssl = new QSslSocket(this);
        socket_ = ssl;
        // The request waits for `encrypted`, not `connected`, so that no byte of it leaves before
        // the handshake is done.
        connect(ssl, &QSslSocket::encrypted, this, &KestAIStreamedExchange::writeRequest);
    } else {
        socket_ = new QTcpSocket(this);
        connect(socket_, &QTcpSocket::connected, this, &KestAIStreamedExchange::writeRequest);
    }
    // A local model server must not see its prompts go out through a proxy and back.
    if (KestAIHTTPSession::isLoopbackHost(url.host())) socket_->setProxy(QNetworkProxy::NoProxy);
    socket_->setReadBufferSize(kSocketBufferBytes);
    connect(socket_, &QTcpSocket::readyRead, this, &KestAIStreamedExchange::readAvailable);
    // Sending counts as activity too, so a large body on a slow line does not time out while it is
    // still moving.
    connect(socket_, &QTcpSocket::bytesWritten, this, &KestAIStreamedExchange::touch);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A close is not yet a failure: a body without a stated length ends this way.
        // `drainAndClose` decides from the phase reached. While paused, only the flag is set and
        // `resume` does the rest.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            closed_ = true;
            if (!paused_) drainAndClose();
            return;
        }
        finish(networkError(error), socket_->errorString());
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        closed_ = true;
        if (!paused_) drainAndClose();
    });
    // Started before connecting, so name lookup, connection and handshake fall under the same
    // time-out.
    idle_.start();
    const quint16 port = quint16(url.port(https ? 443 : 80));
    if (https)
        static_cast<QSslSocket*>(socket_)->connectToHostEncrypted(url.host(), port);
    else
        socket_->connectToHost(url.host(), port);
}

void KestAIStreamedExchange::writeRequest() {
    const QUrl& url = request_.url;
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const bool https = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    if (url.port() != -1 && url.port() != (https ? 443 : 80)) host += ':' + QByteArray::number(url.port());

    QByteArray head = request_.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : request_.headers)
        head += name + ": " + value + "\r\n";
    // One exchange uses one connection, so the server is asked to close it afterwards. The decoder
    // has no decompression, hence identity encoding.
    head += "Connection: close\r\nAccept-Encoding: identity\r\n";
    if (request_.body) head += "Content-Length: " + QByteArray::number(request_.body->size()) + "\r\n";
    head += "\r\n";
    if (request_.body) head += *request_.body;
    socket_->write(head);
    touch();
}

void KestAIStreamedExchange::touch() {
    if (!ended_ && !paused_) idle_.start();
}

// The timer stops because silence is now the reader's doing, not the server's.
void KestAIStreamedExchange::pause() {
    paused_ = true;
    idle_.stop();
}

void KestAIStreamedExchange::resume() {
    if (!paused_ || ended_) return;
    paused_ = false;
    touch();
    // Bytes that arrived during the pause may bring no new `readyRead`, so they are fetched here.
    // Delivering them can pause the exchange again or end it, hence the full test on the next
    // line.
    readAvailable();
    if (!ended_ && closed_ && !paused_) drainAndClose();
}

void KestAIStreamedExchange::abort(QNetworkReply::NetworkError error, const QString& text) {
    finish(error, text);
}

void KestAIStreamedExchange::readAvailable() {
    if (paused_ || ended_ || !socket_) return;
    touch();
    buffer_ += socket_->readAll();
    deliver();
}

void KestAIStreamedExchange::deliver() {
    QByteArray decoded;
    if (!parse(decoded)) return;
    // The handler returning false means the reader wants no more; that ends the exchange as a
    // cancel.
    if (!decoded.isEmpty() && handlers_.onBytes && !handlers_.onBytes(decoded)) {
        stopped_ = true;
        return finish(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
    }
    if (ended_) return;
    // Completion is tested before pausing, so a finished body is reported at once even when the
    // reader is behind.
    if (phase_ == Phase::done) return finish(QNetworkReply::NoError, {});
    if (handlers_.shouldPause && handlers_.shouldPause()) pause();
}

// Reads and delivers first, judges after: the last bytes often arrive together with the close. A
// sized or chunked body that is complete ends inside `deliver`. What remains is a body that runs
// to the close, which is now whole, or a cut one: with a length of 100 and 60 bytes received, the
// phase is still `sized` and the result is an error.
void KestAIStreamedExchange::drainAndClose() {
    if (ended_) return;
    if (socket_) buffer_ += socket_->readAll();
    deliver();
    if (ended_) return;
    if (paused_) return;  // the rest is read when the reader catches up
    if (phase_ == Phase::untilClose) return finish(QNetworkReply::NoError, {});
    finish(QNetworkReply::RemoteHostClosedError,
           kestText(QStringLiteral("The server closed the connection before its reply was complete."),
                    QStringLiteral("Sunucu, yanıtı tamamlanmadan bağlantıyı kapattı.")));
}

// Returns true with `pos` unmoved when more bytes are needed, and false once the exchange has
// ended. On a complete head it chooses the phase that decodes the body.
bool KestAIStreamedExchange::parseHead(qsizetype& pos) {
    const qsizetype end = buffer_.indexOf("\r\n\r\n", pos);
    if (end < 0) {
        if (buffer_.size() - pos > kMaxHeadBytes) {
            finish(QNetworkReply::ProtocolFailure, protocolText());
            return false;
        }
        return true;  // wait for the rest
    }
    const QList<QByteArray> lines = buffer_.mid(pos, end - pos).split('\n');
    pos = end + 4;
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    bool ok = false;
    const int code = status.value(1).toInt(&ok);
    if (!status.value(0).startsWith("HTTP/1.") || !ok || code < 100 || code > 999) {
        finish(QNetworkReply::ProtocolFailure, protocolText());
        return false;
    }
    // `pos` has moved but the phase is still `head`, so the loop in `parse` reads the next head
    // from there.
    if (code < 200) return true;  // 100 Continue and the like: the real head follows
    KestAIHTTPSession::Head head;
    head.status = code;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Splits at the first colon only, since values may contain more. Lines without a name are
        // dropped.
        if (colon > 0) head.headers.push_back({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const std::optional<QByteArray> transfer = head.header("Transfer-Encoding");
    const std::optional<QByteArray> length = head.header("Content-Length");
    // These replies have no body whatever their headers say; waiting for a stated length would
    // hang until the time-out.
    if (request_.method == "HEAD" || code == 204 || code == 304) {
        phase_ = Phase::done;
    } else if (transfer && transfer->toLower().contains("chunked")) {
        phase_ = Phase::chunkSize;
    } else if (length) {
        remaining_ = length->trimmed().toLongLong(&ok);
        if (!ok || remaining_ < 0) {
            finish(QNetworkReply::ProtocolFailure, protocolText());
            return false;
        }
        phase_ = remaining_ == 0 ? Phase::done : Phase::sized;
    } else {
        phase_ = Phase::untilClose;
    }
    headSent_ = true;
    if (handlers_.onHead) handlers_.onHead(head);
    // `onHead` may have aborted the exchange.
    return !ended_;
}

// Walks the buffer with `pos` and removes the consumed part once at the end, not after each piece.
// "5\\r\\nhello\\r\\n0\\r\\n\\r\\n" goes through size 5, five data bytes, the line end, size 0,
// then the empty trailer line and `done`. An incomplete element stays in the buffer for the next
// read.
bool KestAIStreamedExchange::parse(QByteArray& decoded) {
    qsizetype pos = 0;
    const auto fail = [this] {
        finish(QNetworkReply::ProtocolFailure, protocolText());
        return false;
    };
    while (pos < buffer_.size() && !ended_) {
        switch (phase_) {
            case Phase::head: {
                const qsizetype before = pos;
                if (!parseHead(pos)) return false;
                if (pos == before) goto wait;  // the head is not complete yet
                break;
            }
            case Phase::chunkSize:
            case Phase::trailer: {
                const qsizetype end = buffer_.indexOf("\r\n", pos);
                if (end < 0) {
                    if (buffer_.size() - pos > kMaxChunkLineBytes) return fail();
                    goto wait;
                }
                const QByteArray line = buffer_.mid(pos, end - pos);
                pos = end + 2;
                if (phase_ == Phase::trailer) {
                    if (line.isEmpty()) phase_ = Phase::done;
                    break;
                }
                const qsizetype semicolon = line.indexOf(';');
                bool ok = false;
                // The size is hexadecimal and may be followed by extensions: "1a;x=y" gives 26.
                remaining_ = (semicolon < 0 ? line : line.left(semicolon)).trimmed().toLongLong(&ok, 16);
                if (!ok || remaining_ < 0) return fail();
                phase_ = remaining_ == 0 ? Phase::trailer : Phase::chunkData;
                break;
            }
            case Phase::chunkData:
            case Phase::sized: {
                // A body piece may be split across reads: with 100 bytes due and 60 here, 60 are
                // handed over and 40 stay due in the same phase.
                const qsizetype take = qsizetype(std::min<qint64>(remaining_, buffer_.size() - pos));
                decoded.append(buffer_.constData() + pos, take);
                pos += take;
                remaining_ -= take;
                if (remaining_ == 0) phase_ = phase_ == Phase::sized ? Phase::done : Phase::chunkDataEnd;
                break;
            }
            case Phase::chunkDataEnd:
                // The two bytes of the line end can arrive in separate reads.
                if (buffer_.size() - pos < 2) goto wait;
                if (buffer_[pos] != '\r' || buffer_[pos + 1] != '\n') return fail();
                pos += 2;
                phase_ = Phase::chunkSize;
                break;
            case Phase::untilClose:
                decoded.append(buffer_.constData() + pos, buffer_.size() - pos);
                pos = buffer_.size();
                break;
            case Phase::done:
                // Anything after the end of the body is discarded.
                pos = buffer_.size();
                break;
        }
    }
wait:
    if (ended_) return false;
    buffer_.remove(0, pos);
    return true;
}

void KestAIStreamedExchange::finish(QNetworkReply::NetworkError error, const QString& text) {
    // Setting the flag before anything else makes a second call from a handler or signal harmless,
    // so `onEnd` runs at most once.
    if (ended_) return;
    ended_ = true;
    idle_.stop();
    if (socket_) {
        // Disconnected first, because `abort` can emit `disconnected` at once and lead back into
        // `drainAndClose`.
        socket_->disconnect(this);
        socket_->abort();
    }
    if (handlers_.onEnd) handlers_.onEnd(error, text);
    // Deletion is deferred because `parse` or `deliver` may still be running further up the stack.
    deleteLater();
}
