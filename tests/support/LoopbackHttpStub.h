#pragma once
// One HTTP server for every test that talks to the network: it listens on 127.0.0.1 only (any free
// port), records each request byte for byte, and answers in the way the test asks: a canned reply,
// the same reply in chunked transfer encoding, never (a stalled server, the connection held open), or
// not at all (a refused connection: the port stops listening). A handler may choose the reply by
// request, for tests that serve several paths.
//
// Threading: lives on the test's thread and serves from its event loop; wait with `waitForRequests`
// or a QSignalSpy on `requested`.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <functional>

class QTcpSocket;

class LoopbackHttpStub : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray raw;  // every byte received: request line, headers and body
        QByteArray method;
        QByteArray target;  // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The first header of that name (case-insensitive), or empty.
        QByteArray header(const QByteArray& name) const;
        QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    };
    struct Reply {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray contentType = "application/json";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;  // extra headers
    };
    enum class Mode { canned, chunked, stalled, refused };

    LoopbackHttpStub();
    ~LoopbackHttpStub() override;

    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    QString origin() const;
    QUrl url(const QString& path = QString()) const;

    // Every later request gets `reply`, whole or in chunks of `chunkSize` bytes.
    void serve(const Reply& reply);
    void serveChunked(const Reply& reply, int chunkSize = 7);
    void serveWith(std::function<Reply(const Request&)> handler);
    // Read requests but never answer, holding the connection open.
    void stall();
    // Stop listening: connections to the port are refused from now on.
    void refuse();
    Mode mode() const { return mode_; }

    const QList<Request>& requests() const { return requests_; }
    // True once `count` complete requests have arrived (waits up to `timeoutMs` on the event loop).
    bool waitForRequests(int count, int timeoutMs = 30000);

Q_SIGNALS:
    void requested(const QString& target);

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray buffer;
    };
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);

    QTcpServer server_;
    quint16 port_ = 0;
    Mode mode_ = Mode::canned;
    int chunkSize_ = 7;
    Reply reply_;
    std::function<Reply(const Request&)> handler_;
    QList<Request> requests_;
    QList<Connection> connections_;
};
