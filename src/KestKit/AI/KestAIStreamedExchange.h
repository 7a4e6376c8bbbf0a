#pragma once
// One streamed HTTP/1.1 exchange over a socket of its own, for `KestAIHTTPSession::open`: the request
// written once, the status line and headers read, then the body (chunked, sized or up to the close)
// handed over as it is decoded, every piece that one read of the socket brings in one call. It exists
// because a reply of many small events must reach the reader as fast as the server writes it, and
// must not pile up in memory while the reader is behind: a paused exchange stops reading, and the
// server is held back by the socket's own flow control.
//
// No redirect is followed and nothing is compressed ("Accept-Encoding: identity"); https goes
// through QSslSocket with the system's certificates; loopback never through a proxy. The time-out
// is an inactivity time-out, stopped while paused.
//
// Threading: created, used and destroyed on one thread with a running event loop (the session's).
#include "KestKit/AI/KestAIHTTPSession.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QTcpSocket;

class KestAIStreamedExchange : public QObject {
    Q_OBJECT
public:
    KestAIStreamedExchange(const KestAIHTTPSession::Request& request, KestAIHTTPSession::StreamHandlers handlers,
                           QObject* parent = nullptr);
    ~KestAIStreamedExchange() override;

    void start();
    // Ends the exchange at once; `onEnd` reports `error` (OperationCanceledError for a cancel).
    void abort(QNetworkReply::NetworkError error, const QString& text);
    void pause();
    void resume();

private:
    enum class Phase { head, chunkSize, chunkData, chunkDataEnd, trailer, sized, untilClose, done };
    void writeRequest();
    void readAvailable();
    // Decodes what the buffer holds and hands it over; ends the exchange at the end of the body.
    void deliver();
    // The server closed: what it sent is read (unless paused), then the exchange ends.
    void drainAndClose();
    // Decodes what the buffer holds into `decoded`; false once the exchange has ended.
    bool parse(QByteArray& decoded);
    // The status line and headers from `pos`; `pos` moves past them once they are complete.
    bool parseHead(qsizetype& pos);
    void finish(QNetworkReply::NetworkError error, const QString& text);
    void touch();

    KestAIHTTPSession::Request request_;
    KestAIHTTPSession::StreamHandlers handlers_;
    QTcpSocket* socket_ = nullptr;
    QTimer idle_;
    QByteArray buffer_;
    Phase phase_ = Phase::head;
    qint64 remaining_ = 0;  // of the current chunk or of a sized body
    bool paused_ = false;
    bool closed_ = false;   // the server has closed its side
    bool stopped_ = false;  // the reader asked to stop
    bool ended_ = false;
    bool headSent_ = false;
};
