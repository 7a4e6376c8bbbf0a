#pragma once
// The client of PilotSurfer's loopback interface (the suite's browser-automation program, a
// separate process): is it running, open a page in one of its agents and read back a compact text
// of it (a one-off web lookup), or just open a link there. Plain HTTP to 127.0.0.1 only; every
// call but the health check carries the bearer token of the token file in the user's home folder
// ("~/.pilotsurfer/token", then the older "~/.kestvoyager/token").
//
// The token goes only to a listener of this user: before a call is sent, the kernel's socket
// tables must show that every socket listening on the port belongs to us (the chat client's rule
// for loopback servers); otherwise nothing is sent and the call fails with code 403. Only http and https pages are
// handed to the browser. The token file is read only when it is a regular file (a link, a FIFO or a device is passed
// over, without blocking) of at most 1 MiB, and so are replies (past 1 MiB a call fails as if no
// HTTP answer came).
//
// Errors of `call` are `PilotSurferBridgeError` (domain "PilotSurferBridge", the code and the
// message of the reply) or the transfer's own `KestCreditsTransportError`.
//
// Threading: every operation blocks its thread until its reply, so callers are worker threads;
// the bridge holds no state between calls and several may run at once. The release that follows
// a web lookup runs on a thread of the bridge after the lookup has returned; `waitForReleases`
// waits for those (the destructor too), so the session's own thread must not be the one waiting.
#include "KestKit/Credits/KestCreditsSession.h"
#include "KestKit/Utilities/KestError.h"

#include <QJsonObject>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <optional>

class PilotSurferBridgeError : public KestError {
public:
    PilotSurferBridgeError(int code, const QString& message) : KestError(message), code_(code) {}
    static QString domain() { return QStringLiteral("PilotSurferBridge"); }
    int code() const { return code_; }

private:
    int code_;
};

class PilotSurferBridge {
public:
    static constexpr int defaultPort = 47891;
    static constexpr qint64 maxTokenFileBytes = 1 << 20;

    struct Health {
        bool running = false;
        std::optional<QString> version;
    };

    // Without a folder: "~/.pilotsurfer" with "~/.kestvoyager" as the legacy folder; with one, that
    // folder alone. `procNet` is where the socket tables are read (a parameter for tests).
    PilotSurferBridge(int port, std::optional<QString> baseDirectory, std::shared_ptr<KestCreditsSession> session,
                      QString procNet = QStringLiteral("/proc/net"));
    ~PilotSurferBridge();
    PilotSurferBridge(const PilotSurferBridge&) = delete;
    PilotSurferBridge& operator=(const PilotSurferBridge&) = delete;

    // Port 47891, the home-folder defaults and a session on a thread of its own; made on first use.
    static PilotSurferBridge& shared();

    int port() const { return port_; }
    const QString& baseDirectoryURL() const { return base_; }
    const std::optional<QString>& legacyFallbackDirectoryURL() const { return legacy_; }
    QString tokenFileURL() const;

    // The first token file that holds more than 15 characters once trimmed; never throws.
    std::optional<QString> readToken() const;
    // GET /api/health within 1.5 s: running only for status 200 with "ok" true. Never throws.
    Health checkHealth() const;
    // One authorised request; a path without a leading "/" gets one; a GET never carries a body.
    QJsonObject call(const QString& path, const QByteArray& method, const std::optional<QJsonObject>& body,
                     double timeoutSeconds) const;
    // Opens the page in an ephemeral agent and returns its compact text; the agent is released
    // (with its profile) once the lookup ends, whatever the outcome after a successful open.
    QString ephemeralWebLookup(const QString& url, const QString& agentId);
    // True when PilotSurfer took the link; never throws.
    bool openExternalLink(const QString& url, const QString& agentId, bool bringToFront);

    // True once no release runs any more (false when `timeoutMs` passed first; -1 waits for ever).
    bool waitForReleases(int timeoutMs = -1);

private:
    KestCreditsSession::Reply send(const QString& path, const QByteArray& method,
                                   const std::optional<QJsonObject>& body, double timeoutSeconds,
                                   const QString* token) const;

    int port_;
    QString base_;
    std::optional<QString> legacy_;
    std::shared_ptr<KestCreditsSession> session_;
    QString procNet_;
    QThreadPool releases_;
};
