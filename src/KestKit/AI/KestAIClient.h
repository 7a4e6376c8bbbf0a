#pragma once
// The kit's one-shot chat client: one system prompt and one user prompt to a local Ollama server,
// an OpenAI-compatible service or the credits gateway, and the reply whole (`complete`) or as the
// pieces of text it streams (`completeStreaming`). Nothing is kept between calls, written to disk
// or retried. The gateway's live balance, read from its replies, goes to `onBillingUpdate` or, when
// there is none, to the credits store on the GUI thread.
//
// Where a key may go: the saved credits token and the "X-Kestrol-App" header only to the resolved
// gateway itself (same scheme, host and port); elsewhere only a key given for the configuration.
// No key crosses plain http outside loopback, and a key goes to a loopback server only when its
// listening socket belongs to this user. Addresses other than http and https are refused.
//
// Bounds: a whole reply past 8 MiB, and a streamed line past 1 MiB, fail as an empty response; an
// error body of a stream is read up to 8192 bytes and its message cut to 300 characters. Time-outs
// are inactivity time-outs (90 s whole, 180 s streamed): a long reply that keeps arriving is never
// cut. Cancelling stops the transfer at once.
//
// Failures: `KestAIClientError`, or `KestCreditsTransportError` when the transfer itself failed
// (no connection, time-out).
// Threading: `complete` and a stream's `next` block their thread on a local event loop: call them
// from workers (a test's stub on the same thread keeps serving). Everything else returns at once
// and is safe from any thread.
#include "KestKit/AI/KestAIClientError.h"
#include "KestKit/AI/KestAIHTTPSession.h"
#include "KestKit/AI/KestAIProvider.h"
#include "KestKit/Credits/KestCreditsSession.h"  // KestCreditsTransportError
#include "KestKit/Utilities/KestCancelToken.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class KestCreditsAccountManager;

struct KestAIBillingBalance {
    std::optional<double> availableUSD;
    std::optional<double> creditsAvailable;
    bool isEmpty() const { return !availableUSD && !creditsAvailable; }
    bool operator==(const KestAIBillingBalance&) const = default;
};

// Inactivity time-outs of the client's requests (tests shorten them).
struct KestAIRequestTimeouts {
    int wholeMs = 90000;
    int streamedMs = 180000;
};

// What may be sent with a request to a configuration's address (see the header's rules).
struct KestAIRequestAuthorization {
    QUrl url;
    std::optional<QString> bearer;  // for "Authorization: Bearer …"
    bool sendAppHeader = false;     // "X-Kestrol-App"
};

// A streamed reply, read piece by piece. Dropping it cancels the request.
class KestAIChatStream {
public:
    struct State;
    explicit KestAIChatStream(std::shared_ptr<State> state);
    ~KestAIChatStream();
    KestAIChatStream(const KestAIChatStream&) = delete;
    KestAIChatStream& operator=(const KestAIChatStream&) = delete;

    // The next piece of text (never empty), waiting for it; none once the reply is complete (or
    // cancelled). Throws the error the stream ended with, after every piece that came before it.
    std::optional<QString> next();
    // Stops the transfer; the stream then ends without an error, and no balance is reported.
    void cancel();

private:
    std::shared_ptr<State> state_;
};

class KestAIClient {
public:
    // Called from the network thread (any thread) with the live balance.
    using BillingCallback =
        std::function<void(std::optional<double> availableUSD, std::optional<double> creditsAvailable)>;
    // A streamed reply delivered on a context's thread instead of read with `next`.
    struct StreamHandlers {
        std::function<void(const QString& piece)> onPiece;
        // Once, at the end: none for a normal end (or a cancellation), else the error.
        std::function<void(std::exception_ptr error)> onFinished;
    };

    KestAIClient(std::shared_ptr<KestAIHTTPSession> session, KestCreditsAccountManager& accountManager,
                 BillingCallback onBillingUpdate = {});
    KestAIClient(std::shared_ptr<KestAIHTTPSession> session, KestCreditsAccountManager& accountManager,
                 BillingCallback onBillingUpdate, KestAIRequestTimeouts timeouts);

    QString complete(const QString& systemPrompt, const QString& userPrompt, const KestAIConfig& config,
                     const std::optional<QString>& apiKey = std::nullopt, KestCancelToken cancel = {}) const;
    // Starts the request now; errors (an unusable address included) come out of `next`.
    std::unique_ptr<KestAIChatStream> completeStreaming(const QString& systemPrompt, const QString& userPrompt,
                                                        const KestAIConfig& config,
                                                        const std::optional<QString>& apiKey = std::nullopt) const;
    // The same, with the pieces and the end handed to `context`'s thread (nothing once it is gone).
    // Dropping the returned stream cancels the request.
    std::unique_ptr<KestAIChatStream> completeStreaming(const QString& systemPrompt, const QString& userPrompt,
                                                        const KestAIConfig& config,
                                                        const std::optional<QString>& apiKey, QObject* context,
                                                        StreamHandlers handlers) const;

    // Shared with the agent engine.
    static KestAIClientError parseHTTPError(int statusCode, const QByteArray& data);
    static KestAIBillingBalance extractBillingBalance(const KestHTTPHeaders* http, const QJsonObject* jsonObject);
    // The address and the key a request to the configuration may carry: throws `invalidEndpoint`
    // (before any key is looked at) or `missingAPIKey`. May read the saved token.
    static KestAIRequestAuthorization authorizationFor(const KestAIConfig& config, const std::optional<QString>& apiKey,
                                                       const KestCreditsAccountManager& accountManager);
    // Whether every socket listening on the loopback `port` (tcp and tcp6) belongs to this user;
    // false when none listens. `procNet` is /proc/net (tests give their own tables).
    static bool loopbackListenerIsOurs(quint16 port, const QString& procNet = QStringLiteral("/proc/net"));

    static constexpr qint64 maxWholeReplyBytes = 8 << 20;
    static constexpr qint64 maxStreamLineBytes = 1 << 20;
    static constexpr qint64 maxStreamErrorBytes = 8192;

private:
    KestAIHTTPSession::Request buildRequest(const QString& systemPrompt, const QString& userPrompt,
                                            const KestAIConfig& config, const std::optional<QString>& apiKey,
                                            bool stream) const;
    std::unique_ptr<KestAIChatStream> startStream(const QString& systemPrompt, const QString& userPrompt,
                                                  const KestAIConfig& config, const std::optional<QString>& apiKey,
                                                  QObject* context, StreamHandlers handlers) const;
    void notifyBillingUpdate(const KestAIBillingBalance& balance) const;

    std::shared_ptr<KestAIHTTPSession> session_;
    KestCreditsAccountManager& accountManager_;
    BillingCallback onBillingUpdate_;
    KestAIRequestTimeouts timeouts_;
};
