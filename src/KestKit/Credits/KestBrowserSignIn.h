#pragma once
// The pieces of the browser sign-in (`KestCreditsAccountManager::startOneClickSignIn`): the PKCE
// values (RFC 7636, S256), the cancel signal a waiting sign-in listens to, and the loopback pages.
//
// The listener binds 127.0.0.1 only, on a port the system picks, and serves every connection at once
// from the sign-in's own event loop, so a browser tab that connects and says nothing never holds up
// the real redirect; each connection has 5 seconds in all. A request acts (code or error) only when
// its `state` is the one this sign-in made; anything else gets a 400 page and the wait goes on until
// the deadline. Every way out closes the listener and every connection.
//
// Threading: the cancel signal is safe from any thread; the rest is pure.
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QUrl>

class QEventLoop;

namespace KestPKCECrypto {
// `byteCount` bytes from the system's secure random source, base64url without padding.
QString randomBase64URL(int byteCount);
// SHA-256 of the text's UTF-8 bytes, base64url without padding.
QString sha256Base64URL(const QString& text);
}  // namespace KestPKCECrypto

// Ends a waiting sign-in from any thread: `cancel` with `signInCancelled`, `expire` with
// `signInTimedOut` (the account store's own deadline, on its scheduler's clock). The first call wins.
class KestLoopbackCancelSignal {
public:
    enum class Reason { none, cancelled, expired };
    void cancel() { end(Reason::cancelled); }
    void expire() { end(Reason::expired); }
    Reason reason() const;
    bool isCancelled() const { return reason() != Reason::none; }

    // The loop to wake; the sign-in attaches its own loop while it waits and detaches it before
    // the loop goes away.
    void attach(QEventLoop* loop);
    void detach();

private:
    void end(Reason reason);
    mutable QMutex lock_;
    Reason reason_ = Reason::none;
    QEventLoop* waiter_ = nullptr;
};

namespace KestLoopbackHTTP {
inline constexpr int maxRequestBytes = 8192;
inline constexpr int connectionBudgetMs = 5000;

// "&", "<", ">" and the double quote as entities; nothing else.
QString escapeHTML(const QString& text);
// The status page: escaped title (twice) and message on the dark card with the accent colour.
QString page(const QString& title, const QString& message, const QString& accent);
// The whole answer: status line, content type, Content-Length in UTF-8 bytes, Connection: close.
QByteArray response(int status, const QString& page);
// The portal's connect page: the base without "/" at either end, "/baglan", and the query items
// redirect_uri, code_challenge, code_challenge_method, state, client, in that order. None when it
// does not form an address with a scheme and a host.
std::optional<QUrl> connectURL(const QString& portalBase, quint16 port, const QString& challenge, const QString& state);
}  // namespace KestLoopbackHTTP
