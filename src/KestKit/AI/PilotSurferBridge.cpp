/*
 * Sends small JSON requests to a program on this machine's loopback port and turns its answers
 * into page text or a yes or no. `call` is the authorised path: token, then path and port, then
 * the owner of the listening socket, and only then `send`, which builds the request for the
 * session. `checkHealth` goes to `send` directly, without a token. A web lookup opens an agent,
 * takes the first text an answer offers, and leaves the release to `releases_`, whose tasks use
 * this object until the destructor has waited for them.
 */
#include "KestKit/AI/PilotSurferBridge.h"

#include "KestKit/AI/KestAIClient.h"
#include "KestKit/Utilities/KestJSONWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QJsonDocument>
#include <QUrl>
#include <cerrno>

namespace {

constexpr int kMinimumTokenLength = 16;

QString origin(int port) {
    return QStringLiteral("http://127.0.0.1:") + QString::number(port);
}

int milliseconds(double seconds) {
    if (!(seconds > 0)) return 1;
    return seconds >= 86400.0 ? 86400 * 1000 : std::max(1, int(seconds * 1000.0));
}

// The whole file when it is a regular file of at most `limit` bytes. Opened without following a
// link and without waiting for a writer (a FIFO), then checked on the open descriptor.
std::optional<QByteArray> readSmallRegularFile(const QString& path, qint64 limit) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<QByteArray> result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit) {
        QByteArray bytes;
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            bytes.append(buffer, got);
            if (bytes.size() > limit) break;  // the file grew under us
        }
        // The loop may stop up to one buffer past the limit, so a file that grew gives nothing
        // rather than a shortened text.
        if (bytes.size() <= limit) result = bytes;
    }
    ::close(fd);
    return result;
}

QJsonObject objectOf(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

// A missing key, a non-string and an empty string all become the null QString, which lets callers
// chain fallbacks on isEmpty alone.
QString nonEmptyText(const QJsonValue& value) {
    return value.isString() && !value.toString().isEmpty() ? value.toString() : QString();
}

bool isWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace

PilotSurferBridge::PilotSurferBridge(int port, std::optional<QString> baseDirectory,
                                     std::shared_ptr<KestCreditsSession> session, QString procNet)
    : port_(port), session_(std::move(session)), procNet_(std::move(procNet)) {
    if (baseDirectory) {
        base_ = QDir::cleanPath(*baseDirectory);
    } else {
        base_ = QDir::home().filePath(QStringLiteral(".pilotsurfer"));
        legacy_ = QDir::home().filePath(QStringLiteral(".kestvoyager"));
    }
    releases_.setMaxThreadCount(2);
}

// Queued releases hold a plain pointer to this object and use its session and paths, so they must
// end before the members go. With a release still under way, this blocks for as long as its
// request takes.
PilotSurferBridge::~PilotSurferBridge() {
    releases_.waitForDone();
}

PilotSurferBridge& PilotSurferBridge::shared() {
    // Construction of a local static is thread-safe in C++, so several workers may race to the
    // first call. Its destructor runs at normal program exit and waits there for pending releases.
    static PilotSurferBridge bridge(defaultPort, std::nullopt, KestCreditsSession::withOwnThread());
    return bridge;
}

QString PilotSurferBridge::tokenFileURL() const {
    return QDir(base_).filePath(QStringLiteral("token"));
}

std::optional<QString> PilotSurferBridge::readToken() const {
    QStringList candidates{tokenFileURL()};
    if (legacy_) candidates.append(QDir(*legacy_).filePath(QStringLiteral("token")));
    for (const QString& path : candidates) {
        const std::optional<QByteArray> bytes = readSmallRegularFile(path, maxTokenFileBytes);
        if (!bytes) continue;
        const QString token = QString::fromUtf8(*bytes).trimmed();
        // A missing, unreadable or too short token does not end the search: with 10 characters in
        // the first file, the legacy one is still tried.
        if (token.size() >= kMinimumTokenLength) return token;
    }
    return std::nullopt;
}

KestCreditsSession::Reply PilotSurferBridge::send(const QString& path, const QByteArray& method,
                                                  const std::optional<QJsonObject>& body, double timeoutSeconds,
                                                  const QString* token) const {
    const QUrl url(origin(port_) + path, QUrl::StrictMode);
    // The path is joined to the origin as text, so the host is checked after parsing: a path
    // starting with "@" would turn the address and port into user info and name another host.
    if (!url.isValid() || url.host() != QLatin1String("127.0.0.1"))
        throw PilotSurferBridgeError(400, QStringLiteral("Invalid PilotSurfer endpoint path."));
    KestCreditsSession::Request request;
    request.method = method;
    request.url = url;
    request.timeoutMs = milliseconds(timeoutSeconds);
    // `checkHealth` passes no token because it asks a listener whose owner has not been checked;
    // its request then carries neither of these headers.
    if (token) {
        request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toUtf8()));
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    }
    if (body && method != "GET") request.body = KestJSONWriter::compact(*body);
    return session_->send(request);
}

PilotSurferBridge::Health PilotSurferBridge::checkHealth() const {
    KestCreditsSession::Reply reply;
    try {
        reply = send(QStringLiteral("/api/health"), "GET", std::nullopt, 1.5, nullptr);
    } catch (const KestError&) {
        return {};
    }
    if (reply.status != 200 || reply.tooLarge) return {};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject()) return {};
    const QJsonObject health = document.object();
    if (health.value(QLatin1String("ok")) != QJsonValue(true)) return {};
    const QJsonValue version = health.value(QLatin1String("version"));
    return {true, version.isString() ? std::optional<QString>(version.toString()) : std::nullopt};
}

QJsonObject PilotSurferBridge::call(const QString& path, const QByteArray& method,
                                    const std::optional<QJsonObject>& body, double timeoutSeconds) const {
    const std::optional<QString> token = readToken();
    if (!token)
        throw PilotSurferBridgeError(401, QStringLiteral("PilotSurfer API token not found (~/.pilotsurfer/token)."));
    const QString fullPath = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    // The range check must come before the cast to quint16 below, which would turn 65537 into port
    // 1 and look at the wrong listener.
    if (port_ < 1 || port_ > 65535 || !QUrl(origin(port_) + fullPath, QUrl::StrictMode).isValid())
        throw PilotSurferBridgeError(400, QStringLiteral("Invalid PilotSurfer endpoint path."));
    // Checked before anything is sent, so a listener of another user never sees the token.
    if (!KestAIClient::loopbackListenerIsOurs(quint16(port_), procNet_))
        throw PilotSurferBridgeError(
            403,
            QStringLiteral("PilotSurfer is not running as this user on port %1; its token was not sent.").arg(port_));
    const KestCreditsSession::Reply reply = send(fullPath, method, body, timeoutSeconds, &*token);
    if (!reply.status) {
        if (reply.error != QNetworkReply::NoError) throw KestCreditsTransportError(reply.error, reply.errorText);
        throw PilotSurferBridgeError(502, QStringLiteral("No HTTP response from PilotSurfer."));
    }
    if (reply.tooLarge) throw PilotSurferBridgeError(502, QStringLiteral("No HTTP response from PilotSurfer."));
    const QJsonObject answer = objectOf(reply.body);
    // A 2xx status is a success even when the body is no JSON object; the result is then empty.
    // Otherwise the status becomes the error code: a 404 whose "error" is "no agent" throws 404
    // with that text, a 500 with an HTML body throws "HTTP 500".
    if (*reply.status >= 200 && *reply.status <= 299) return answer;
    const QJsonValue error = answer.value(QLatin1String("error"));
    throw PilotSurferBridgeError(
        *reply.status, error.isString() ? error.toString() : QStringLiteral("HTTP ") + QString::number(*reply.status));
}

QString PilotSurferBridge::ephemeralWebLookup(const QString& url, const QString& agentId) {
    if (!isWebAddress(url))
        throw PilotSurferBridgeError(400, QStringLiteral("PilotSurfer opens only http and https pages."));
    const QJsonObject opened = call(QStringLiteral("/api/agent/open"), "POST",
                                    QJsonObject{{QStringLiteral("agentId"), agentId},
                                                {QStringLiteral("url"), url},
                                                {QStringLiteral("ephemeral"), true},
                                                {QStringLiteral("snapshot"), true},
                                                {QStringLiteral("tokenMode"), QStringLiteral("max")},
                                                {QStringLiteral("focus"), false},
                                                {QStringLiteral("aiClient"), QStringLiteral("kestallround")}},
                                    30);
    // From here on exactly one release follows, whatever happens.
    struct Release {
        PilotSurferBridge* bridge;
        QString agentId;
        ~Release() {
            // Copied into locals because the task may run after this guard is gone; reaching its
            // members through `this` would then dangle.
            PilotSurferBridge* owner = bridge;
            const QString agent = agentId;
            owner->releases_.start([owner, agent] {
                // An exception leaving a pool task would end the program, and nobody waits for
                // this result, so a failed release is dropped.
                try {
                    owner->call(
                        QStringLiteral("/api/agent/release"), "POST",
                        QJsonObject{{QStringLiteral("agentId"), agent}, {QStringLiteral("deleteProfile"), true}}, 30);
                } catch (const std::exception&) {
                }
            });
        }
    } release{this, agentId};

    // The open request already asked for a snapshot, so a second request is made only when its
    // text is missing. After that come "compactText", "text" and last a fixed sentence, so a
    // lookup that does not throw never returns empty text.
    const QString compact =
        nonEmptyText(opened.value(QLatin1String("snapshot")).toObject().value(QLatin1String("compactText")));
    if (!compact.isEmpty()) return compact;
    const QJsonObject snapshot = call(
        QStringLiteral("/api/agent/snapshot"), "POST",
        QJsonObject{{QStringLiteral("agentId"), agentId}, {QStringLiteral("format"), QStringLiteral("compact")}}, 30);
    QString text = nonEmptyText(snapshot.value(QLatin1String("compactText")));
    if (text.isEmpty()) text = nonEmptyText(snapshot.value(QLatin1String("text")));
    if (text.isEmpty()) text = QStringLiteral("Loaded ") + url + QStringLiteral(" via PilotSurfer.");
    return text;
}

bool PilotSurferBridge::openExternalLink(const QString& url, const QString& agentId, bool bringToFront) {
    if (!isWebAddress(url) || !checkHealth().running) return false;
    try {
        call(QStringLiteral("/api/agent/open"), "POST",
             QJsonObject{{QStringLiteral("agentId"), agentId},
                         {QStringLiteral("url"), url},
                         {QStringLiteral("focus"), bringToFront},
                         {QStringLiteral("aiClient"), QStringLiteral("kestallround")}},
             8);
    } catch (const std::exception&) {
        return false;
    }
    // The link is open by now, so a failed release does not change the answer. This release leaves
    // out "deleteProfile", unlike the one after a lookup.
    try {
        call(QStringLiteral("/api/agent/release"), "POST", QJsonObject{{QStringLiteral("agentId"), agentId}}, 4);
    } catch (const std::exception&) {
    }
    return true;
}

bool PilotSurferBridge::waitForReleases(int timeoutMs) {
    return releases_.waitForDone(timeoutMs);
}
