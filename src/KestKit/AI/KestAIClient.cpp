/*
 * Sends chat prompts to an AI provider over HTTP and returns the reply either whole or as a stream
 * of text pieces. Both ways begin in `buildRequest`, where `authorizationFor` decides whether a
 * key may go to the configured address. `complete` blocks for one reply and parses it, while
 * `startStream` ties the session's callbacks to a shared `State`: the network thread splits bytes
 * into lines, gathers text and hands it over under a mutex. The reader takes it by blocking in
 * `next` or through handlers queued to a context object, and a long queue pauses the transfer
 * until the reader catches up. Balances found in replies leave through `notifyBillingUpdate`.
 */
#include "KestKit/AI/KestAIClient.h"

#include "KestKit/AI/KestListeningSockets.h"

#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Credits/KestCreditsAccountStore.h"
#include "KestKit/Credits/KestCreditsSession.h"
#include "KestKit/Utilities/KestJSONWriter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <atomic>
#include <charconv>
#include <cmath>
#include <deque>
#include <vector>

#include <unistd.h>

namespace {

using Kind = KestAIClientError::Kind;

// ---- readers of replies ----

std::optional<double> finite(double value) {
    // Needed after a text parse too, because `std::from_chars` accepts "inf" and "nan".
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// The whole text has to be a number: " 12.5 " gives 12.5, while "12.5 USD" gives none because the
// parse stops before the end.
std::optional<double> parseFiniteText(QByteArray text) {
    text = text.trimmed();
    // `std::from_chars` refuses a leading plus, so one is taken off: "+5" reads as 5, "++5" still
    // fails.
    if (text.startsWith('+')) text.remove(0, 1);
    if (text.isEmpty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (error != std::errc() || end != text.constData() + text.size()) return std::nullopt;
    return finite(value);
}

// A number as it is, a text read as a number (locale-independent); anything else none; never a
// value that is infinite or not a number.
std::optional<double> parseFiniteDouble(const QJsonValue& value) {
    if (value.isDouble()) return finite(value.toDouble());
    if (value.isString()) return parseFiniteText(value.toString().toUtf8());
    return std::nullopt;
}

// An empty string counts as present here; callers that want text check for emptiness themselves.
std::optional<QString> textMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// Tries the reply shapes in order: the first choice's message, a top-level message, then
// `response`. A string found on the way wins even when it is empty, whereas a list of parts
// without text falls through to the next shape.
std::optional<QString> extractNonStreamingContent(const QJsonObject& object) {
    const QJsonValue choices = object.value(QLatin1String("choices"));
    if (choices.isArray() && !choices.toArray().isEmpty() && choices.toArray().first().isObject()) {
        const QJsonValue message = choices.toArray().first().toObject().value(QLatin1String("message"));
        if (message.isObject()) {
            const QJsonValue content = message.toObject().value(QLatin1String("content"));
            if (content.isString()) return content.toString().trimmed();
            if (content.isArray()) {
                QStringList parts;
                for (const QJsonValue& part : content.toArray())
                    if (part.isObject() && part.toObject().value(QLatin1String("text")).isString())
                        parts << part.toObject().value(QLatin1String("text")).toString();
                // Parts of a whole reply are separate blocks here, so "a" and "b" become two
                // lines.
                const QString joined = parts.join(u'\n');
                if (!joined.isEmpty()) return joined.trimmed();
            }
        }
    }
    const QJsonValue message = object.value(QLatin1String("message"));
    if (message.isObject()) {
        if (auto content = textMember(message.toObject(), "content")) return content->trimmed();
    }
    if (auto response = textMember(object, "response")) return response->trimmed();
    return std::nullopt;
}

// The text is not trimmed, because spaces at the edge of a piece belong to the reply: "Hello"
// followed by " world" would otherwise run together.
std::optional<QString> extractOllamaStreamDelta(const QJsonObject& object) {
    const QJsonValue message = object.value(QLatin1String("message"));
    if (message.isObject()) {
        if (auto content = textMember(message.toObject(), "content")) return content;
    }
    return textMember(object, "response");
}

// Reads the first choice only. A delta without content, such as one that carries just a role,
// falls through to `message` and then `text`, and gives none when those are missing as well.
std::optional<QString> extractOpenAIStreamDelta(const QJsonObject& object) {
    const QJsonValue choices = object.value(QLatin1String("choices"));
    if (!choices.isArray() || choices.toArray().isEmpty() || !choices.toArray().first().isObject()) return std::nullopt;
    const QJsonObject first = choices.toArray().first().toObject();
    const QJsonValue delta = first.value(QLatin1String("delta"));
    if (delta.isObject()) {
        const QJsonValue content = delta.toObject().value(QLatin1String("content"));
        if (content.isString()) return content.toString();
        if (content.isArray()) {
            // Joined with nothing in between, unlike the parts of a whole reply, so that no
            // character is added in the middle of streamed text.
            QString joined;
            for (const QJsonValue& part : content.toArray())
                if (part.isObject() && part.toObject().value(QLatin1String("text")).isString())
                    joined += part.toObject().value(QLatin1String("text")).toString();
            if (joined.isEmpty()) return std::nullopt;
            return joined;
        }
    }
    const QJsonValue message = first.value(QLatin1String("message"));
    if (message.isObject()) {
        if (auto content = textMember(message.toObject(), "content")) return content;
    }
    return textMember(first, "text");
}

// Valid JSON whose top level is an array or a plain value is refused as well, since the readers
// look members up by name.
std::optional<QJsonObject> jsonObject(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) return std::nullopt;
    return json.object();
}

// The first `count` user-perceived characters.
QString firstGraphemes(const QString& text, int count) {
    // Counting by grapheme boundary keeps the cut from splitting a surrogate pair or parting a
    // letter from its combining mark. A text with fewer than `count` characters is returned whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count) {
        if (finder.toNextBoundary() < 0) return text;
        ++seen;
    }
    return text.left(finder.position());
}

// ---- where a key may go ----

// Visible ASCII only: anything else could end the header line it is sent in.
bool isHeaderSafe(const QString& key) {
    // An empty key passes this loop, which is why `usableKey` tests for emptiness first.
    for (const QChar c : key)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) return false;
    return true;
}

// Requires http or https and a host. "localhost:11434/api" is refused: without "//" the parser
// takes "localhost" for the scheme and finds no host.
std::optional<QUrl> chatURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (text.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& url) { return url.scheme().toLower() == u"https" ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// A blank key, or one with a character unfit for a header, is treated as no key at all, so the
// caller goes on to its fallback or its missing-key error.
std::optional<QString> usableKey(const std::optional<QString>& apiKey) {
    if (!apiKey) return std::nullopt;
    const QString trimmed = apiKey->trimmed();
    if (trimmed.isEmpty() || !isHeaderSafe(trimmed)) return std::nullopt;
    return trimmed;
}

[[noreturn]] void throwTransport(QNetworkReply::NetworkError error, const QString& text) {
    throw KestCreditsTransportError(error, text);
}

}  // namespace

// ---- the stream ----

struct KestAIChatStream::State : std::enable_shared_from_this<KestAIChatStream::State> {
    // Guards what the reader and the network thread share: the queue, the end state, the pause
    // flag, the transfer and the waiter. It is not recursive, so methods that lock it must not be
    // called with it held.
    QMutex mutex;
    std::deque<QString> pieces;
    bool finished = false;
    // Lets the end surface once: `next` throws a failure the first time and returns none after
    // that, and `deliver` sets it for a clean end too, so `onFinished` runs a single time.
    bool errorReported = false;
    std::exception_ptr error;
    // Atomic because the line parser reads it without taking the mutex.
    std::atomic<bool> cancelled{false};
    // Reading is paused while this many pieces wait for the reader, and goes on below the lower mark:
    // a reader that falls behind holds the server back instead of filling memory.
    static constexpr std::size_t pauseAbove = 4096;
    // The gap between the marks prevents flapping: a transfer paused at 4097 pieces stays paused
    // until 1023 or fewer are left.
    static constexpr std::size_t resumeBelow = 1024;
    bool paused = false;
    std::shared_ptr<KestAIHTTPSession::Transfer> transfer;
    // A consumer waiting in `next`.
    QPointer<QObject> waiter;
    // The queued wake-up holds a copy of this pointer, which turns null if the loop is destroyed
    // before the wake-up runs.
    QPointer<QEventLoop> waiterLoop;
    // Or the context the pieces are handed to.
    QPointer<QObject> context;
    bool pushMode = false;
    // At most one delivery is queued at a time; pieces that arrive before it runs are taken along
    // by it.
    bool deliveryPending = false;
    KestAIClient::StreamHandlers handlers;

    // Network thread only.
    KestAIProvider provider = KestAIProvider::ollamaLocal;
    // With a status outside 200 to 299 the bytes are collected as an error body instead of being
    // parsed as reply lines.
    bool errorStatus = false;
    int status = 0;
    QByteArray errorBody;
    QByteArray partialLine;
    bool readingEnded = false;  // "[DONE]", Ollama's last line, a failure: nothing more is read
    bool stoppedByUs = false;
    // Starts from the reply headers, is updated field by field by later lines, and is reported
    // once when the reading ends.
    KestAIBillingBalance balance;
    std::function<void(const KestAIBillingBalance&)> reportBalance;

    // Called with the mutex held.
    void wake() {
        if (pushMode) {
            // Once the context object has been destroyed there is nobody to deliver to, so nothing
            // is queued.
            if (deliveryPending || !context) return;
            deliveryPending = true;
            QMetaObject::invokeMethod(
                context.data(),
                [weak = weak_from_this()] {
                    if (const auto self = weak.lock()) self->deliver();
                },
                Qt::QueuedConnection);
            return;
        }
        if (!waiter) return;
        // Quitting through a queued event closes a race: if the wake-up comes before `loop.exec()`
        // has started, the event waits and ends the loop as soon as it runs.
        QMetaObject::invokeMethod(
            waiter.data(),
            [loop = waiterLoop] {
                if (loop) loop->quit();
            },
            Qt::QueuedConnection);
        // One wake-up is enough; `next` registers again if it has to wait once more.
        waiter = nullptr;
    }

    // Network thread: pieces gather here while one read is parsed and go to the reader together.
    std::vector<QString> gathered;
    void push(QString piece) { gathered.push_back(std::move(piece)); }
    // Moves one read's pieces over with a single lock and a single wake-up, instead of one of each
    // per piece.
    void hand() {
        if (gathered.empty()) return;
        QMutexLocker locker(&mutex);
        // Pieces that come after the end or a cancel are dropped; `gathered` is emptied either
        // way.
        if (!finished && !cancelled) {
            for (QString& piece : gathered)
                pieces.push_back(std::move(piece));
            wake();
        }
        gathered.clear();
    }

    void finish(std::exception_ptr failure = nullptr) {
        // Has to come before `finished` is set, or `hand` would drop the last pieces, and before
        // the lock, because `hand` takes the same mutex.
        hand();
        QMutexLocker locker(&mutex);
        // The first end wins; a later call changes neither the result nor the error.
        if (finished) return;
        finished = true;
        // A cancelled stream ends without an error, even if the abort made the transfer fail.
        error = cancelled ? nullptr : failure;
        wake();
    }

    // With the mutex held: true when the reader has fallen behind.
    bool shouldPause() {
        // The flag sticks: once set it stays true while the queue shrinks, until `caughtUp` clears
        // it.
        if (pieces.size() > pauseAbove) paused = true;
        return paused;
    }
    // With the mutex held: the transfer to resume once the reader has caught up, or none.
    std::shared_ptr<KestAIHTTPSession::Transfer> caughtUp() {
        // Hands the transfer back instead of resuming it, so that callers can release the mutex
        // first.
        if (!paused || pieces.size() >= resumeBelow) return nullptr;
        paused = false;
        return transfer;
    }

    // On the context's thread.
    void deliver() {
        // Everything is taken under the lock and the handlers run after it is released, so a
        // handler may call `cancel` without a deadlock.
        std::deque<QString> taken;
        bool end = false;
        std::exception_ptr failure;
        std::shared_ptr<KestAIHTTPSession::Transfer> resume;
        {
            QMutexLocker locker(&mutex);
            // Cleared before the handlers run, so that pieces arriving meanwhile queue another
            // delivery.
            deliveryPending = false;
            if (cancelled) return;
            taken.swap(pieces);
            // The swap has just emptied the queue, so a paused transfer is due to resume here.
            resume = caughtUp();
            if (finished && !errorReported) {
                end = true;
                errorReported = true;
                failure = error;
            }
        }
        if (resume) resume->resume();
        for (const QString& piece : taken)
            if (handlers.onPiece) handlers.onPiece(piece);
        if (end && handlers.onFinished) handlers.onFinished(failure);
    }
};

KestAIChatStream::KestAIChatStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

KestAIChatStream::~KestAIChatStream() {
    // Dropping the stream stops the transfer, so a caller need not read to the end.
    cancel();
}

// Drops the waiting pieces and wakes a reader blocked in `next`, which then returns none.
void KestAIChatStream::cancel() {
    std::shared_ptr<KestAIHTTPSession::Transfer> transfer;
    {
        QMutexLocker locker(&state_->mutex);
        state_->cancelled = true;
        state_->pieces.clear();
        // Null when the request could not be built, because no transfer was opened then.
        transfer = state_->transfer;
        state_->wake();
    }
    // Done after the unlock, so the mutex is free for any stream callback that runs during the
    // abort.
    if (transfer) transfer->abort();
}

// Blocks until there is a piece, an end or a cancel, and checks all three again after each
// wake-up. None means the end; a failure is thrown once.
std::optional<QString> KestAIChatStream::next() {
    for (;;) {
        QMutexLocker locker(&state_->mutex);
        if (state_->cancelled) return std::nullopt;
        if (!state_->pieces.empty()) {
            QString piece = std::move(state_->pieces.front());
            state_->pieces.pop_front();
            if (const auto transfer = state_->caughtUp()) {
                // The mutex is released before calling into the session, as in `deliver` and
                // `cancel`.
                locker.unlock();
                transfer->resume();
            }
            return piece;
        }
        // Reached only with an empty queue, so the text received before a failure is read before
        // the failure is thrown.
        if (state_->finished) {
            if (state_->error && !state_->errorReported) {
                state_->errorReported = true;
                std::rethrow_exception(state_->error);
            }
            return std::nullopt;
        }
        QEventLoop loop;
        QObject context;  // lives on this thread: the wake-up is delivered here
        // Registered under the same lock that found the queue empty; otherwise a piece could
        // arrive in between and its wake-up would be lost.
        state_->waiter = &context;
        state_->waiterLoop = &loop;
        locker.unlock();
        // This is a nested event loop: other events of this thread are still handled while it
        // waits.
        loop.exec();
        locker.relock();
        // Cleared under the lock before `loop` and `context` go out of scope, so `wake` cannot
        // reach a destroyed object.
        state_->waiter = nullptr;
        state_->waiterLoop = nullptr;
    }
}

// ---- the client ----

KestAIClient::KestAIClient(std::shared_ptr<KestAIHTTPSession> session, KestCreditsAccountManager& accountManager,
                           BillingCallback onBillingUpdate)
    : KestAIClient(std::move(session), accountManager, std::move(onBillingUpdate), KestAIRequestTimeouts()) {}

// A null session selects the shared one.
KestAIClient::KestAIClient(std::shared_ptr<KestAIHTTPSession> session, KestCreditsAccountManager& accountManager,
                           BillingCallback onBillingUpdate, KestAIRequestTimeouts timeouts)
    : session_(session ? std::move(session) : KestAIHTTPSession::shared()),
      accountManager_(accountManager),
      onBillingUpdate_(std::move(onBillingUpdate)),
      timeouts_(timeouts) {}

// True only when a listener on the port is found and no listener found there belongs to another
// user. No listener at all gives false, so the key is withheld.
bool KestAIClient::loopbackListenerIsOurs(quint16 port, const QString& procNet) {
    bool found = false;
    const uid_t self = ::getuid();
    // The kernel's socket diagnostics list the listening sockets alone; the tables below walk every
    // connection of the machine. They stay the fallback, and the source when a test gives its own.
    if (procNet == QLatin1String("/proc/net"))
        if (const std::optional<bool> ours = kestListeningSocketsAreOurs(port, self)) return *ours;
    // Both tables are read because the port may be held by an IPv4 or an IPv6 socket. A table that
    // cannot be opened is skipped; if neither can, the answer is false.
    for (const char* table : {"tcp", "tcp6"}) {
        QFile file(procNet + u'/' + QLatin1String(table));
        if (!file.open(QIODevice::ReadOnly)) continue;
        file.readLine();  // the column names
        while (!file.atEnd()) {
            // `simplified` collapses the column padding, which fixes the indexes: 1 is the local
            // address, 3 the state and 7 the owner's user id.
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 8 || fields[3] != "0A") continue;  // listening sockets only
            // The port is the hexadecimal part after the last colon: "0100007F:2CAA" is port
            // 11434.
            const qsizetype colon = fields[1].lastIndexOf(':');
            bool portOk = false;
            if (colon < 0 || fields[1].mid(colon + 1).toUShort(&portOk, 16) != port || !portOk) continue;
            bool uidOk = false;
            const uint uid = fields[7].toUInt(&uidOk);
            // An owner that cannot be read counts as somebody else.
            if (!uidOk || uid != self) return false;
            found = true;
        }
    }
    return found;
}

// Decides between a key, no key and a refusal before anything is sent. Local Ollama gets no key,
// `openAI` needs one except on loopback, and the remaining provider cannot go without one.
KestAIRequestAuthorization KestAIClient::authorizationFor(const KestAIConfig& config,
                                                          const std::optional<QString>& apiKey,
                                                          const KestCreditsAccountManager& accountManager) {
    const std::optional<QUrl> url = chatURL(config.endpointURL);
    if (!url) throw KestAIClientError::invalidEndpoint();
    KestAIRequestAuthorization authorization{*url, std::nullopt, false};
    if (config.provider == KestAIProvider::ollamaLocal) return authorization;

    const bool loopback = KestAIHTTPSession::isLoopbackHost(url->host());
    // A key never crosses plain http off this machine: such an address cannot serve a provider
    // that needs one.
    if (url->scheme().toLower() == u"http" && !loopback) throw KestAIClientError::invalidEndpoint();
    const std::optional<QString> given = usableKey(apiKey);
    // Kept as a lambda so that the socket lookup runs only where loopback and a given key make it
    // matter.
    const auto ours = [&] {
        return loopbackListenerIsOurs(quint16(url->port(url->scheme().toLower() == u"https" ? 443 : 80)));
    };

    if (config.provider == KestAIProvider::openAI) {
        // A loopback server needs no key; it gets one only when this user runs it.
        if (loopback) {
            if (given && ours()) authorization.bearer = given;
            return authorization;
        }
        if (!given) throw KestAIClientError::missingAPIKey();
        authorization.bearer = given;
        return authorization;
    }

    // Without a valid gateway address `isGateway` is false, and the saved token then has nowhere
    // to go.
    const std::optional<QUrl> gateway =
        KestCreditsAccountManager::checkedGatewayURL(KestCreditsAccountManager::resolvedGatewayURL());
    const bool isGateway = gateway && sameOrigin(*url, *gateway);
    // A given key comes before the saved token. It may go to the gateway, to another host over
    // https, or to a loopback server this user runs.
    if (given && (isGateway || !loopback || ours())) {
        authorization.bearer = given;
    } else if (isGateway) {
        // The saved token is read only for the gateway's own origin, so changing the endpoint in
        // the configuration cannot send it elsewhere.
        const std::optional<QString> saved = usableKey(accountManager.savedToken());
        if (!saved) throw KestAIClientError::missingAPIKey();
        authorization.bearer = saved;
    } else {
        throw KestAIClientError::missingAPIKey();
    }
    authorization.sendAppHeader = isGateway;
    return authorization;
}

// Throws when authorization is refused: `complete` passes that on to its caller, while
// `startStream` stores it as the stream's failure.
KestAIHTTPSession::Request KestAIClient::buildRequest(const QString& systemPrompt, const QString& userPrompt,
                                                      const KestAIConfig& config, const std::optional<QString>& apiKey,
                                                      bool stream) const {
    const KestAIRequestAuthorization authorization = authorizationFor(config, apiKey, accountManager_);
    KestAIHTTPSession::Request request;
    request.method = "POST";
    request.url = authorization.url;
    request.timeoutMs = stream ? timeouts_.streamedMs : timeouts_.wholeMs;
    request.headers.push_back({"Content-Type", "application/json"});
    if (stream && config.provider != KestAIProvider::ollamaLocal)
        request.headers.push_back({"Accept", "text/event-stream"});
    // The Latin-1 conversion loses nothing, because `usableKey` lets only visible ASCII through.
    if (authorization.bearer)
        request.headers.push_back({"Authorization", "Bearer " + authorization.bearer->toLatin1()});
    if (authorization.sendAppHeader)
        request.headers.push_back({"X-Kestrol-App", KestCreditsAccountManager::currentAppHeader().toUtf8()});

    QJsonObject body{
        {QStringLiteral("model"), config.model},
        {QStringLiteral("messages"),
         QJsonArray{
             QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), systemPrompt}},
             QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), userPrompt}}}}};
    // Ollama streams unless told otherwise, so a whole reply has to be asked for explicitly; the
    // other providers answer whole when the member is absent.
    if (stream)
        body.insert(QStringLiteral("stream"), true);
    else if (config.provider == KestAIProvider::ollamaLocal)
        body.insert(QStringLiteral("stream"), false);
    request.body = KestJSONWriter::compact(body);
    return request;
}

QString KestAIClient::complete(const QString& systemPrompt, const QString& userPrompt, const KestAIConfig& config,
                               const std::optional<QString>& apiKey, KestCancelToken cancel) const {
    KestAIHTTPSession::Request request = buildRequest(systemPrompt, userPrompt, config, apiKey, false);
    request.cancel = cancel;
    const KestAIHTTPSession::Reply reply = session_->send(request, maxWholeReplyBytes);
    // No status means that no reply head arrived, so only the transport error can explain the
    // failure.
    if (!reply.status) throwTransport(reply.error, reply.errorText);
    // Comes before the transport check, so that a refusal is reported with the server's own
    // message even if the connection broke afterwards.
    if (*reply.status < 200 || *reply.status > 299) throw parseHTTPError(*reply.status, reply.body);
    // Tested before the transport error, so an oversized reply is reported as unusable whatever
    // error cutting it off has left behind.
    if (reply.tooLarge) throw KestAIClientError::emptyResponse();
    if (reply.error != QNetworkReply::NoError) throwTransport(reply.error, reply.errorText);

    const std::optional<QJsonObject> object = jsonObject(reply.body);
    if (config.provider == KestAIProvider::kestrolynCredits) {
        // The balance is taken before the text is looked for, so it is reported even when the
        // reply has no usable content; the headers alone are enough.
        const KestAIBillingBalance balance = extractBillingBalance(&reply.headers, object ? &*object : nullptr);
        if (!balance.isEmpty()) notifyBillingUpdate(balance);
    }
    if (object) {
        // Empty text in a known shape is returned as a success; only a reply with no known shape
        // throws.
        if (std::optional<QString> content = extractNonStreamingContent(*object)) return *content;
    }
    throw KestAIClientError::emptyResponse();
}

// Pull mode: without a context, the caller reads the pieces with `next`.
std::unique_ptr<KestAIChatStream> KestAIClient::completeStreaming(const QString& systemPrompt,
                                                                  const QString& userPrompt, const KestAIConfig& config,
                                                                  const std::optional<QString>& apiKey) const {
    return startStream(systemPrompt, userPrompt, config, apiKey, nullptr, {});
}

// Push mode: the handlers run on the thread of `context`. A null `context` falls back to pull mode
// and leaves the handlers uncalled.
std::unique_ptr<KestAIChatStream> KestAIClient::completeStreaming(const QString& systemPrompt,
                                                                  const QString& userPrompt, const KestAIConfig& config,
                                                                  const std::optional<QString>& apiKey,
                                                                  QObject* context, StreamHandlers handlers) const {
    return startStream(systemPrompt, userPrompt, config, apiKey, context, std::move(handlers));
}

namespace {

using State = KestAIChatStream::State;

// Ends the reading: nothing after this line is looked at, and the transfer is stopped.
void endReading(State& s, std::exception_ptr failure = nullptr, bool reportBalance = false) {
    // Makes `onEnd` return at once when the transfer closes later, so the end is not handled
    // twice. The balance is reported before `finish` wakes the reader.
    s.readingEnded = true;
    if (reportBalance && !s.cancelled && !s.balance.isEmpty() && s.reportBalance) s.reportBalance(s.balance);
    s.finish(failure);
}

std::optional<QJsonObject> jsonObjectIn(QByteArrayView bytes) {
    // The parser keeps nothing of its input: the line's own bytes serve without a copy.
    return jsonObject(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

// Reads one line in the provider's format: Ollama sends one JSON object per line, the others send
// server-sent events. A line that is not a JSON object is skipped and the stream goes on.
void handleLine(State& s, QByteArrayView line) {
    if (s.readingEnded || s.cancelled) return;
    line = line.trimmed();
    if (line.isEmpty()) return;
    if (s.provider == KestAIProvider::ollamaLocal) {
        const std::optional<QJsonObject> object = jsonObjectIn(line);
        if (!object) return;
        // The text is taken before `done` is tested, because the closing line may carry text too.
        if (std::optional<QString> delta = extractOllamaStreamDelta(*object); delta && !delta->isEmpty())
            s.push(std::move(*delta));
        // Ollama's last line ends the reply; it carries no balance.
        if (object->value(QLatin1String("done")) == QJsonValue(true)) endReading(s);
        return;
    }
    // Event-stream comments and fields other than data hold no reply text.
    if (line.startsWith(':') || line.startsWith("event:") || line.startsWith("id:") || line.startsWith("retry:"))
        return;
    QByteArrayView payload;
    if (line.startsWith("data:"))
        payload = line.sliced(5).trimmed();
    else if (line.startsWith('{'))
        payload = line;
    else
        return;
    // Tested before the JSON parse, which would skip this marker as an invalid line.
    if (payload == "[DONE]") return endReading(s, nullptr, true);
    const std::optional<QJsonObject> object = jsonObjectIn(payload);
    if (!object) return;
    if (s.provider == KestAIProvider::kestrolynCredits) {
        const KestAIBillingBalance update = KestAIClient::extractBillingBalance(nullptr, &*object);
        // Only fields present in the line overwrite the balance: with 4.2 USD from the headers and
        // a line that gives just 90 credits, both values are kept.
        if (update.availableUSD) s.balance.availableUSD = update.availableUSD;
        if (update.creditsAvailable) s.balance.creditsAvailable = update.creditsAvailable;
    }
    if (std::optional<QString> delta = extractOpenAIStreamDelta(*object); delta && !delta->isEmpty())
        s.push(std::move(*delta));
}

// A line past the bound is not a reply line: the stream fails rather than hold it.
bool failOverlongLine(State& s) {
    s.partialLine.clear();
    s.stoppedByUs = true;
    // `finish` first hands over the pieces already gathered, so the reader gets them before the
    // failure.
    endReading(s, std::make_exception_ptr(KestAIClientError::emptyResponse()));
    return false;
}

// Splits the bytes into lines at LF, CR and CR LF; the unfinished rest waits for the next bytes.
// False stops the transfer.
bool handleBytes(State& s, const QByteArray& bytes) {
    if (s.cancelled || s.readingEnded) return false;
    if (s.errorStatus) {
        // Takes only what still fits below the bound. A full body stops the transfer, and
        // `parseHTTPError` works from this beginning.
        s.errorBody += bytes.left(KestAIClient::maxStreamErrorBytes - s.errorBody.size());
        if (s.errorBody.size() < KestAIClient::maxStreamErrorBytes) return true;
        s.stoppedByUs = true;
        return false;
    }
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // CR LF ends a line twice; the second one is empty and `handleLine` ignores it, so the
        // pair may even be split between two reads.
        if (data[i] != '\n' && data[i] != '\r') continue;
        if (s.partialLine.size() + (i - start) > KestAIClient::maxStreamLineBytes) return failOverlongLine(s);
        // A line that lies within one read is parsed in place; only a line split across reads is
        // copied.
        if (s.partialLine.isEmpty()) {
            handleLine(s, QByteArrayView(data + start, i - start));
        } else {
            s.partialLine.append(data + start, i - start);
            // The exchange empties `partialLine` for the next line, while the old bytes live in a
            // temporary until the call returns.
            handleLine(s, std::exchange(s.partialLine, QByteArray()));
        }
        start = i + 1;
        if (s.readingEnded || s.cancelled) return false;
    }
    // The unfinished rest has the same bound, so a server that sends no line break cannot make it
    // grow without limit.
    if (s.partialLine.size() + (size - start) > KestAIClient::maxStreamLineBytes) return failOverlongLine(s);
    s.partialLine.append(data + start, size - start);
    return true;
}

}  // namespace

// After the return only the stream owns the state; the network callbacks hold weak pointers and
// stop the transfer once the stream is gone.
std::unique_ptr<KestAIChatStream> KestAIClient::startStream(const QString& systemPrompt, const QString& userPrompt,
                                                            const KestAIConfig& config,
                                                            const std::optional<QString>& apiKey, QObject* context,
                                                            StreamHandlers handlers) const {
    auto state = std::make_shared<State>();
    state->provider = config.provider;
    state->pushMode = context != nullptr;
    state->context = context;
    state->handlers = std::move(handlers);
    // Holds a copy of the client, so the balance can still be reported when the original object no
    // longer exists.
    state->reportBalance = [client = *this](const KestAIBillingBalance& balance) {
        client.notifyBillingUpdate(balance);
    };
    auto stream = std::make_unique<KestAIChatStream>(state);

    KestAIHTTPSession::Request request;
    try {
        request = buildRequest(systemPrompt, userPrompt, config, apiKey, true);
    } catch (...) {
        // A request that cannot be built is reported like a network failure: the first `next`
        // throws it, or `onFinished` receives it.
        state->finish(std::current_exception());
        return stream;
    }

    KestAIHTTPSession::StreamHandlers wire;
    // Weak, because the state owns the transfer and strong pointers in its callbacks would keep
    // both alive in a circle.
    const std::weak_ptr<State> weak = state;
    wire.onHead = [weak](const KestAIHTTPSession::Head& head) {
        const auto s = weak.lock();
        if (!s) return;
        // Stays 0 until a head arrives, which `onEnd` reads as no reply at all.
        s->status = head.status;
        s->errorStatus = head.status < 200 || head.status > 299;
        if (!s->errorStatus && s->provider == KestAIProvider::kestrolynCredits)
            s->balance = extractBillingBalance(&head.headers, nullptr);
    };
    wire.onBytes = [weak](const QByteArray& bytes) {
        const auto s = weak.lock();
        if (!s) return false;
        const bool more = handleBytes(*s, bytes);
        // Runs after the whole read has been parsed, so the reader is woken once for all of its
        // lines.
        s->hand();
        return more;
    };
    wire.shouldPause = [weak] {
        const auto s = weak.lock();
        if (!s) return false;
        QMutexLocker locker(&s->mutex);
        return s->shouldPause();
    };
    wire.onEnd = [weak](QNetworkReply::NetworkError error, const QString& text) {
        const auto s = weak.lock();
        if (!s || s->readingEnded) return;
        if (s->cancelled) return s->finish();
        // An HTTP refusal is reported from its body even when the transfer also ended with a
        // transport error.
        if (s->errorStatus) return s->finish(std::make_exception_ptr(parseHTTPError(s->status, s->errorBody)));
        if (s->status == 0 || (error != QNetworkReply::NoError && !s->stoppedByUs))
            return s->finish(std::make_exception_ptr(KestCreditsTransportError(error, text)));
        // The last line may come without a line break.
        if (!s->partialLine.isEmpty()) handleLine(*s, std::exchange(s->partialLine, QByteArray()));
        // A connection that closes normally without a closing marker is a good end too, and the
        // balance is still reported.
        if (!s->readingEnded) endReading(*s, nullptr, true);
    };
    auto transfer = session_->open(request, std::move(wire));
    {
        QMutexLocker locker(&state->mutex);
        state->transfer = transfer;
        if (state->cancelled) {
            locker.unlock();
            transfer->abort();
        }
    }
    return stream;
}

void KestAIClient::notifyBillingUpdate(const KestAIBillingBalance& balance) const {
    // A callback given by the owner replaces the store update and runs on the calling thread.
    if (onBillingUpdate_) return onBillingUpdate_(balance.availableUSD, balance.creditsAvailable);
    // The store belongs to the GUI thread; the reply's thread only hands the values over.
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no GUI thread to hand the values to, so the update is
    // dropped.
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [balance] {
            KestCreditsAccountStore::shared().applyLiveBillingBalance(balance.availableUSD, balance.creditsAvailable);
        },
        Qt::QueuedConnection);
}

// Understands a flat body such as {"error": "code", "message": "text"} and a nested one where
// `error` is an object. A body that is not JSON is used as plain text.
KestAIClientError KestAIClient::parseHTTPError(int statusCode, const QByteArray& data) {
    QString raw;
    {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder.decode(data);
        // Bytes that are not valid UTF-8 leave `raw` empty, so no garbled text reaches the
        // message.
        if (!decoder.hasError()) raw = decoded.trimmed();
    }
    const std::optional<QJsonObject> object = jsonObject(data);
    std::optional<QJsonObject> errorObject;
    if (object && object->value(QLatin1String("error")).isObject())
        errorObject = object->value(QLatin1String("error")).toObject();
    const auto first = [](std::initializer_list<std::optional<QString>> candidates) -> std::optional<QString> {
        for (const auto& candidate : candidates)
            if (candidate) return candidate;
        return std::nullopt;
    };
    const std::optional<QString> none;
    // The first candidate present wins, even if it is empty. A text in `error` is itself taken as
    // the code.
    const std::optional<QString> code =
        first({object ? textMember(*object, "error") : none, errorObject ? textMember(*errorObject, "code") : none,
               errorObject ? textMember(*errorObject, "type") : none, object ? textMember(*object, "code") : none});
    const std::optional<QString> message = first(
        {object ? textMember(*object, "message") : none, errorObject ? textMember(*errorObject, "message") : none});
    const std::optional<QString> app =
        first({object ? textMember(*object, "app") : none, errorObject ? textMember(*errorObject, "app") : none});
    if (statusCode == 402) {
        // The search in the raw text also finds the code where the body is not JSON or holds it in
        // another member.
        if ((code && code->toLower() == u"app_budget_exceeded") || raw.toLower().contains(u"app_budget_exceeded"))
            return KestAIClientError::appBudgetExceeded(app, message);
        return KestAIClientError::insufficientCredits(message);
    }
    // Prefers the message, then the code, then the raw body, and passes over an empty one. The cut
    // to 300 characters keeps a whole error page out of the message.
    const QString& chosen = message && !message->isEmpty() ? *message : code && !code->isEmpty() ? *code : raw;
    return KestAIClientError::httpError(statusCode, firstGraphemes(chosen, 300));
}

// Either source may be null. Each field comes from the JSON object when it is usable there, and
// from the headers otherwise, so the two can complement each other.
KestAIBillingBalance KestAIClient::extractBillingBalance(const KestHTTPHeaders* http, const QJsonObject* jsonObject) {
    KestAIBillingBalance balance;
    if (jsonObject && jsonObject->value(QLatin1String("kestrolyn_billing")).isObject()) {
        const QJsonObject billing = jsonObject->value(QLatin1String("kestrolyn_billing")).toObject();
        balance.availableUSD = parseFiniteDouble(billing.value(QLatin1String("available_usd")));
        // The amount in millionths is used only when the direct one is missing or unreadable:
        // 2500000 becomes 2.5.
        if (!balance.availableUSD) {
            if (const auto micros = parseFiniteDouble(billing.value(QLatin1String("available_micros"))))
                balance.availableUSD = *micros / 1'000'000.0;
        }
        balance.creditsAvailable = parseFiniteDouble(billing.value(QLatin1String("credits_available")));
    }
    // Dereferences `http`, so both calls below test the pointer first. The first header with a
    // matching name decides, even when its value is not a number.
    const auto header = [http](const QByteArray& name) -> std::optional<double> {
        for (const auto& [key, value] : *http)
            if (key.compare(name, Qt::CaseInsensitive) == 0) return parseFiniteText(value);
        return std::nullopt;
    };
    if (!balance.availableUSD && http) balance.availableUSD = header("X-Kestrol-Available-Usd");
    if (!balance.creditsAvailable && http) balance.creditsAvailable = header("X-Kestrol-Credits-Available");
    return balance;
}
