#pragma once
// One HTTP server for every test that talks to the network: it listens on 127.0.0.1 only (any free
// port), records each request byte for byte, and answers in the way the test asks: a canned reply,
// the same reply in chunked transfer encoding, never (a stalled server, the connection held open),
// not at all (a refused connection: the port stops listening), or as a script (a streamed reply
// sent piece by piece, with pauses, that may stall after its last piece). A handler may choose the
// reply by request, for tests that serve several paths.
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
#include <memory>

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
    // A streamed reply: the head at once, then each piece in turn, `pauseMs` apart (0: back to back),
    // as its own chunk when `chunked` (else the body is sent as it comes and the connection's close
    // ends it). `holdOpen` keeps the connection open after the last piece: a server that stalls.
    struct Script {
        Reply head;
        QList<QByteArray> pieces;
        int pauseMs = 0;
        bool chunked = true;
        bool holdOpen = false;
    };
    enum class Mode { canned, chunked, stalled, refused, scripted };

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
    void serveScript(const Script& script);
    // The pieces of a script that have gone out on the last scripted connection.
    int piecesSent() const { return piecesSent_; }
    // Whether the client closed the last scripted connection before its script ended.
    bool clientClosedEarly() const { return clientClosedEarly_; }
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
    struct ScriptRun;
    void sendScript(QTcpSocket* socket);
    void scriptStep(const std::shared_ptr<ScriptRun>& run);

    QTcpServer server_;
    quint16 port_ = 0;
    Mode mode_ = Mode::canned;
    int chunkSize_ = 7;
    Reply reply_;
    Script script_;
    int piecesSent_ = 0;
    bool clientClosedEarly_ = false;
    std::function<Reply(const Request&)> handler_;
    QList<Request> requests_;
    QList<Connection> connections_;
};
