/*
 * Parses HTTP/1.1 requests from local sockets and answers them according to `mode_`. `accept`
 * gives each socket its own buffer, `read` collects bytes until one request is whole, then records
 * and announces it, and `answer` replies or hands the socket to `sendScript` and `scriptStep`. The
 * mode is looked up only once a request is complete, so a test sets it before then.
 */
#include "support/LoopbackHttpStub.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

QByteArray LoopbackHttpStub::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

LoopbackHttpStub::LoopbackHttpStub() {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpStub::accept);
    // Port 0 lets the system pick a free port. It is kept in `port_` because `serverPort` returns
    // 0 once `refuse` has closed the listener, while `url` must still name it.
    server_.listen(QHostAddress::LocalHost, 0);
    port_ = server_.serverPort();
}

LoopbackHttpStub::~LoopbackHttpStub() {
    for (Connection& c : connections_) {
        if (!c.socket) continue;
        // Slots are cut off first so that `abort` cannot call back into a stub being torn down.
        // `accept` unparented the sockets, so they are deleted here.
        c.socket->disconnect(this);
        c.socket->abort();
        delete c.socket;
    }
}

QString LoopbackHttpStub::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QUrl LoopbackHttpStub::url(const QString& path) const {
    return QUrl(origin() + path);
}

void LoopbackHttpStub::serve(const Reply& reply) {
    mode_ = Mode::canned;
    reply_ = reply;
    // `answer` prefers a handler to `reply_`, so one left by `serveWith` must be cleared.
    handler_ = nullptr;
}

void LoopbackHttpStub::serveChunked(const Reply& reply, int chunkSize) {
    mode_ = Mode::chunked;
    reply_ = reply;
    // A step of 0 would keep the chunk loop in `answer` from ever advancing.
    chunkSize_ = std::max(1, chunkSize);
    handler_ = nullptr;
}

void LoopbackHttpStub::serveWith(std::function<Reply(const Request&)> handler) {
    mode_ = Mode::canned;
    handler_ = std::move(handler);
}

void LoopbackHttpStub::serveScript(const Script& script) {
    mode_ = Mode::scripted;
    script_ = script;
    handler_ = nullptr;
}

void LoopbackHttpStub::stall() {
    mode_ = Mode::stalled;
}

void LoopbackHttpStub::refuse() {
    mode_ = Mode::refused;
    // Accepted sockets stay open but get no answer. Only the constructor calls `listen`, so a
    // later `serve` does not reopen the port.
    server_.close();
}

bool LoopbackHttpStub::waitForRequests(int count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (requests_.size() < count && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (requests_.size() < count) QThread::msleep(1);
    }
    return requests_.size() >= count;
}

void LoopbackHttpStub::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(nullptr);
        connections_.push_back({socket, {}});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    }
}

void LoopbackHttpStub::read(QTcpSocket* socket) {
    Connection* connection = nullptr;
    for (Connection& c : connections_)
        if (c.socket == socket) connection = &c;
    if (!connection) return;
    // Sampled before the new bytes are added, so the interim 100 reply goes out once, when the
    // head completes, and not again as the body arrives.
    const bool hadHead = connection->buffer.contains("\r\n\r\n");
    connection->buffer += socket->readAll();
    QByteArray& buffer = connection->buffer;
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return;

    Request request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
    request.method = words.value(0);
    request.target = words.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) request.headers.push_back({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    if (!hadHead && request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
        socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    bool ok = false;
    const qint64 length = request.header("Content-Length").toLongLong(&ok);
    const qint64 bodyStart = headEnd + 4;
    // A partial body stays buffered and the head is parsed again on the next read. With `headEnd`
    // 96 the body starts at 100, so for a length of 10 a buffer of 104 bytes waits and one of 110
    // goes on.
    if (ok && buffer.size() - bodyStart < length) return;
    request.body = buffer.mid(bodyStart, ok ? length : 0);
    request.raw = buffer.left(bodyStart + (ok ? length : 0));
    buffer.remove(0, request.raw.size());
    // Recorded before the signal and the answer, so a slot on `requested` finds it in `requests()`
    // and a stalled request still counts.
    requests_.push_back(request);
    Q_EMIT requested(QString::fromLatin1(request.target));
    answer(socket, request);
}

void LoopbackHttpStub::answer(QTcpSocket* socket, const Request& request) {
    if (mode_ == Mode::stalled || mode_ == Mode::refused) return;
    if (mode_ == Mode::scripted) return sendScript(socket);
    const Reply reply = handler_ ? handler_(request) : reply_;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    if (!reply.contentType.isEmpty()) head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [key, value] : reply.headers)
        head += key + ": " + value + "\r\n";
    head += "Connection: close\r\n";
    if (mode_ == Mode::chunked) {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        socket->write(head);
        // A 20-byte body with `chunkSize_` 7 goes out as 7, 7 and 6 bytes. Sizes are hexadecimal,
        // so 16 is announced as "10".
        for (qsizetype at = 0; at < reply.body.size(); at += chunkSize_) {
            const QByteArray piece = reply.body.mid(at, chunkSize_);
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            socket->flush();
        }
        socket->write("0\r\n\r\n");
    } else {
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
        socket->write(head + reply.body);
    }
    socket->disconnectFromHost();
}

struct LoopbackHttpStub::ScriptRun {
    QPointer<QTcpSocket> socket;
    Script script;
    int index = 0;
};

void LoopbackHttpStub::sendScript(QTcpSocket* socket) {
    // The run copies the script, so `serveScript` can replace `script_` while timers are still
    // sending this one.
    auto run = std::make_shared<ScriptRun>(ScriptRun{socket, script_, 0});
    const Reply& reply = run->script.head;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    if (!reply.contentType.isEmpty()) head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [key, value] : reply.headers)
        head += key + ": " + value + "\r\n";
    head += "Connection: close\r\n";
    if (run->script.chunked) head += "Transfer-Encoding: chunked\r\n";
    socket->write(head + "\r\n");
    socket->flush();
    piecesSent_ = 0;
    clientClosedEarly_ = false;
    scriptStep(run);
}

// With a pause, each call sends one piece and a timer resumes at `index`; without one, the loop
// sends them all. Three pieces 50 ms apart leave at about 0, 50 and 100 ms, and the ending follows
// at about 150. A client that leaves after the last piece is not marked as early.
void LoopbackHttpStub::scriptStep(const std::shared_ptr<ScriptRun>& run) {
    const Script& script = run->script;
    while (run->index < script.pieces.size()) {
        if (!run->socket || run->socket->state() != QAbstractSocket::ConnectedState) {
            clientClosedEarly_ = true;
            return;
        }
        const QByteArray& piece = script.pieces[run->index];
        run->socket->write(script.chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece);
        run->socket->flush();
        piecesSent_ = ++run->index;
        if (script.pauseMs > 0) {
            QTimer::singleShot(script.pauseMs, this, [this, run] { scriptStep(run); });
            return;
        }
    }
    // A held chunked reply also lacks its zero-size chunk, so the client cannot take the body as
    // finished.
    if (script.holdOpen || !run->socket) return;
    if (script.chunked) run->socket->write("0\r\n\r\n");
    run->socket->disconnectFromHost();
}
