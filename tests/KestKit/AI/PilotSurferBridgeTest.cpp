/*
 * Tests how PilotSurferBridge finds its token, sends calls to a local HTTP server and cleans up
 * the agents it opens. The fixture writes a token file into a temporary folder and points a bridge
 * at a loopback stub, which answers with scripted replies and records the requests it gets. The
 * tests then compare the returned value or the coded error with that record, so they also notice
 * requests that should not have been sent. Releases after a web lookup finish in the background
 * and have to be drained before the record is final. The last test forks a listener under another
 * user id.
 */
#include "KestKit/AI/PilotSurferBridge.h"
#include "support/LoopbackHttpStub.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

namespace {

const QByteArray kToken = "pilot-token-0123456789";

// The bridge member is built before SetUp() writes the token file, so the tests depend on the
// token being read when a call is made, not at construction. Members are destroyed in reverse
// order: the bridge goes before the stub and the session, and the network manager, to which the
// session was given a raw pointer, goes after both.
class PilotSurferBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        writeToken(folder.path(), kToken + "\n");
    }

    // Creates the folder if needed and replaces an earlier token. A failed assertion leaves only
    // this function, not the test that called it.
    static void writeToken(const QString& directory, const QByteArray& text) {
        QDir().mkpath(directory);
        QFile file(QDir(directory).filePath("token"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Shares the fixture's session but takes its own port and folder. Port 1 serves where only the
    // token file is read and nothing is contacted.
    PilotSurferBridge bridgeOn(int port, std::optional<QString> directory) {
        return PilotSurferBridge(port, std::move(directory), session);
    }

    // A missing or malformed body also comes back as an empty object, so comparing with {} does
    // not prove that a body was sent.
    QJsonObject bodyOf(int index) const { return QJsonDocument::fromJson(stub.requests().at(index).body).object(); }
    QStringList paths() const {
        QStringList all;
        for (const auto& request : stub.requests())
            all.append(QString::fromLatin1(request.method + " " + request.path()));
        return all;
    }

    QTemporaryDir folder;
    QNetworkAccessManager network;
    std::shared_ptr<KestCreditsSession> session = std::make_shared<KestCreditsSession>(&network);
    LoopbackHttpStub stub;
    // Has to stay the last member: its initialiser uses the stub, the folder and the session
    // declared above it.
    PilotSurferBridge bridge{stub.port(), folder.path(), session};
};

// The releases reach the stub through the session on this thread, so the loop runs while they do.
void drainReleases(PilotSurferBridge& bridge) {
    // Alternates short waits with event processing; waiting alone would block the very loop that
    // sends the releases. There is no upper limit, so a release that never ends hangs the test.
    while (!bridge.waitForReleases(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Returns the code of a PilotSurferBridgeError, or nullopt if the call went through. Other
// exceptions pass on to the test. The message is written only on such an error, so after a success
// it still holds the text of an earlier one.
template <typename Call>
std::optional<int> failureCode(Call&& call, QString* message = nullptr) {
    try {
        call();
    } catch (const PilotSurferBridgeError& error) {
        if (message) *message = error.description();
        return error.code();
    }
    return std::nullopt;
}

}  // namespace

TEST_F(PilotSurferBridgeTest, TokenFilesCountOnlyWhenRegularSmallAndLongEnough) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    // The variable belongs to the whole process, so the old value is put back below, once the
    // checks that need this home folder are done.
    qputenv("HOME", home.path().toUtf8());
    // 15 characters and a line break make 16 bytes, yet the token is refused: surrounding white
    // space does not count. The search then goes on to the older folder, whose token has 17
    // characters once trimmed.
    writeToken(home.filePath(".pilotsurfer"), "fifteen-chars15\n");
    writeToken(home.filePath(".kestvoyager"), "  legacy-token-16ch  ");
    PilotSurferBridge defaults(47891, std::nullopt, session);
    // The reported path stays the one in .pilotsurfer, even though the token comes from the other
    // folder.
    EXPECT_EQ(defaults.tokenFileURL(), home.filePath(".pilotsurfer/token"));
    EXPECT_EQ(defaults.readToken(), "legacy-token-16ch");
    // A folder of its own: the home folder's legacy token is never read.
    QTemporaryDir own;
    writeToken(own.path(), "short");
    // HOME still leads to a valid older token here, so nullopt shows that an explicit folder has
    // no fallback.
    EXPECT_EQ(bridgeOn(1, own.path()).readToken(), std::nullopt);
    qputenv("HOME", oldHome);

    // A FIFO (no writer: reading it would wait for ever), a link to a good token and a sparse 1 GiB file.
    QTemporaryDir odd;
    const QString token = odd.filePath("token");
    const QString real = odd.filePath("real");
    QFile(real).open(QIODevice::WriteOnly);
    {
        QFile file(real);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kToken);
    }
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(::mkfifo(QFile::encodeName(token).constData(), 0600), 0);
    EXPECT_EQ(bridgeOn(1, odd.path()).readToken(), std::nullopt);
    QFile::remove(token);
    // The target holds a valid token, so the refusal can only come from the link itself.
    ASSERT_TRUE(QFile::link(real, token));
    EXPECT_EQ(bridgeOn(1, odd.path()).readToken(), std::nullopt);
    // Removes the link and leaves its target in place.
    QFile::remove(token);
    {
        QFile file(token);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kToken);
        // Growing the file after the write keeps the token at its start; where sparse files are
        // supported, the rest takes no disk space.
        ASSERT_TRUE(file.resize(qint64(1) << 30));
    }
    EXPECT_EQ(bridgeOn(1, odd.path()).readToken(), std::nullopt);
    EXPECT_LT(clock.elapsed(), 20000);  // nothing above blocked (a generous bound, not a speed figure)
}

TEST_F(PilotSurferBridgeTest, CallsCarryTheTokenAndTurnStatusesIntoCodedErrors) {
    stub.serveWith([](const LoopbackHttpStub::Request& request) {
        if (request.path() == "/missing")
            return LoopbackHttpStub::Reply{404, "Not Found", "application/json", R"({"error":"no such agent"})", {}};
        if (request.path() == "/broken") return LoopbackHttpStub::Reply{500, "Oops", "text/plain", "<html>", {}};
        if (request.path() == "/list") return LoopbackHttpStub::Reply{200, "OK", "application/json", "[1,2]", {}};
        return LoopbackHttpStub::Reply{200, "OK", "application/json", R"({"done":true})", {}};
    });
    // The path has no leading slash here; the request line checked below shows that one is added.
    EXPECT_EQ(bridge.call("api/agent/open", "POST", QJsonObject{{"a", 1}}, 5), (QJsonObject{{"done", true}}));
    EXPECT_EQ(bridge.call("/api/agent/open", "GET", QJsonObject{{"a", 1}}, 5), (QJsonObject{{"done", true}}));
    EXPECT_EQ(paths(), (QStringList{"POST /api/agent/open", "GET /api/agent/open"}));
    // The file ends in a line break, which must not reach the header.
    EXPECT_EQ(stub.requests()[0].header("Authorization"), "Bearer " + kToken);
    EXPECT_EQ(stub.requests()[0].header("Content-Type"), "application/json");
    EXPECT_EQ(bodyOf(0), (QJsonObject{{"a", 1}}));
    // The object passed along with GET is dropped, not sent.
    EXPECT_TRUE(stub.requests()[1].body.isEmpty());

    QString message;
    EXPECT_EQ(failureCode([&] { bridge.call("/missing", "POST", std::nullopt, 5); }, &message), 404);
    EXPECT_EQ(message, "no such agent");
    EXPECT_EQ(failureCode([&] { bridge.call("/broken", "POST", std::nullopt, 5); }, &message), 500);
    // The body is not JSON, so the message falls back to the status number.
    EXPECT_EQ(message, "HTTP 500");
    // A successful reply that is JSON but not an object counts as an empty object, not as an
    // error.
    EXPECT_EQ(bridge.call("/list", "POST", std::nullopt, 5), QJsonObject());
    EXPECT_EQ(failureCode([&] { bridge.call("/a b", "POST", std::nullopt, 5); }, &message), 400);
    EXPECT_EQ(message, "Invalid PilotSurfer endpoint path.");

    QTemporaryDir empty;
    // The stub is listening, so 401 comes from the missing token file and not from the server.
    EXPECT_EQ(failureCode([&] { bridgeOn(stub.port(), empty.path()).call("/x", "POST", std::nullopt, 5); }, &message),
              401);
    EXPECT_EQ(message, "PilotSurfer API token not found (~/.pilotsurfer/token).");
    // The five are the two opens, /missing, /broken and /list.
    EXPECT_EQ(stub.requests().size(), 5);  // neither the bad path nor the call without a token went out

    // A reply past 1 MiB is no answer.
    stub.serve({200, "OK", "application/json", "{\"pad\":\"" + QByteArray(2 << 20, 'x') + "\"}", {}});
    // 2 << 20 is 2,097,152 bytes of padding, twice the limit; the status 200 does not help, and
    // the caller sees 502.
    EXPECT_EQ(failureCode([&] { bridge.call("/big", "POST", std::nullopt, 30); }), 502);
}

TEST_F(PilotSurferBridgeTest, HealthIsPositiveOnlyForOkTrue) {
    stub.serve({200, "OK", "application/json", R"({"ok":true,"version":"2.4.1"})", {}});
    const PilotSurferBridge::Health health = bridge.checkHealth();
    EXPECT_TRUE(health.running);
    EXPECT_EQ(health.version, "2.4.1");
    // The health check goes out without the token, since it runs before anything is known about
    // the listener.
    EXPECT_TRUE(stub.requests().at(0).header("Authorization").isEmpty());
    // None of these may pass as healthy: a success status with no body, "true" as a string, and an
    // array instead of an object.
    for (const LoopbackHttpStub::Reply& reply :
         {LoopbackHttpStub::Reply{204, "No Content", "application/json", "", {}},
          LoopbackHttpStub::Reply{200, "OK", "application/json", R"({"ok":"true"})", {}},
          LoopbackHttpStub::Reply{200, "OK", "application/json", "[true]", {}}}) {
        stub.serve(reply);
        EXPECT_FALSE(bridge.checkHealth().running) << reply.body.constData();
    }
    stub.refuse();
    EXPECT_FALSE(bridge.checkHealth().running);
    // Nobody listens: nothing is sent, and nobody who starts listening meanwhile gets the token.
    EXPECT_EQ(failureCode([&] { bridge.call("/api/agent/open", "POST", std::nullopt, 5); }), 403);
}

TEST_F(PilotSurferBridgeTest, AListenerThatNeverAnswersEndsInTheTransportError) {
    stub.stall();
    // A timeout surfaces as the session's transport error rather than a coded bridge error;
    // checkHealth() turns the same silence into "not running".
    EXPECT_THROW(bridge.call("/api/agent/snapshot", "POST", QJsonObject{}, 0.5), KestCreditsTransportError);
    EXPECT_FALSE(bridge.checkHealth().running);
}

TEST_F(PilotSurferBridgeTest, WebLookupReleasesItsAgentExactlyOnceAfterAnOpen) {
    struct Case {
        QByteArray open;
        QByteArray snapshot;
        int snapshotStatus;
        QString text;  // empty: the lookup fails
        QStringList calls;
    };
    // The rows walk down the sources of the text: the open reply, then a separate snapshot, then a
    // fixed sentence when neither holds a usable string. In the third row compactText is a number
    // and text is empty, so "Loaded ..." is returned. In the last row the snapshot fails with 410,
    // and the agent is released all the same.
    const Case cases[] = {
        {R"({"snapshot":{"compactText":"PAGE: A"}})",
         "",
         200,
         "PAGE: A",
         {"POST /api/agent/open", "POST /api/agent/release"}},
        {R"({"snapshot":{"compactText":""}})",
         R"({"text":"plain"})",
         200,
         "plain",
         {"POST /api/agent/open", "POST /api/agent/snapshot", "POST /api/agent/release"}},
        {"{}",
         R"({"compactText":7,"text":""})",
         200,
         "Loaded https://news.example/a via PilotSurfer.",
         {"POST /api/agent/open", "POST /api/agent/snapshot", "POST /api/agent/release"}},
        {"{}",
         R"({"error":"gone"})",
         410,
         "",
         {"POST /api/agent/open", "POST /api/agent/snapshot", "POST /api/agent/release"}},
    };
    for (const Case& c : cases) {
        // A new server for each case starts with an empty record, so the calls can be compared as
        // a whole list.
        LoopbackHttpStub server;
        server.serveWith([&](const LoopbackHttpStub::Request& request) {
            if (request.path() == "/api/agent/open")
                return LoopbackHttpStub::Reply{200, "OK", "application/json", c.open, {}};
            if (request.path() == "/api/agent/snapshot")
                return LoopbackHttpStub::Reply{c.snapshotStatus, "X", "application/json", c.snapshot, {}};
            return LoopbackHttpStub::Reply{500, "Down", "application/json", "{}", {}};  // the release fails: ignored
        });
        PilotSurferBridge lookup(server.port(), folder.path(), session);
        QString text;
        std::optional<int> failed =
            failureCode([&] { text = lookup.ephemeralWebLookup("https://news.example/a", "agent-7"); });
        // If the lookup throws, the assignment never happens and text stays empty, which is what a
        // failing row expects.
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(failed.has_value(), c.text.isEmpty());
        // The release may still be on its way when the lookup returns. Waiting for the expected
        // count comes first, and draining then lets any surplus release show up in the list.
        ASSERT_TRUE(server.waitForRequests(int(c.calls.size())));
        drainReleases(lookup);
        QStringList calls;
        for (const auto& request : server.requests())
            calls.append(QString::fromLatin1(request.method + " " + request.path()));
        EXPECT_EQ(calls, c.calls) << c.open.constData();
        const QJsonObject open = QJsonDocument::fromJson(server.requests().first().body).object();
        // The whole object is compared, so an added or missing field fails the test as well.
        EXPECT_EQ(open, (QJsonObject{{"agentId", "agent-7"},
                                     {"url", "https://news.example/a"},
                                     {"ephemeral", true},
                                     {"snapshot", true},
                                     {"tokenMode", "max"},
                                     {"focus", false},
                                     {"aiClient", "kestallround"}}));
        // An agent opened for a lookup is released together with its profile; openExternalLink()
        // sends the agent id alone.
        EXPECT_EQ(QJsonDocument::fromJson(server.requests().last().body).object(),
                  (QJsonObject{{"agentId", "agent-7"}, {"deleteProfile", true}}));
    }

    // A failed open releases nothing; a page that is not on the web is never handed over.
    stub.serve({503, "Busy", "application/json", "{}", {}});
    EXPECT_EQ(failureCode([&] { bridge.ephemeralWebLookup("https://a.example/", "x"); }), 503);
    EXPECT_EQ(failureCode([&] { bridge.ephemeralWebLookup("file:///etc/passwd", "x"); }), 400);
    drainReleases(bridge);
    // The only request is the open that got 503: no release followed it, and the file URL was
    // refused with 400 before anything was sent.
    EXPECT_EQ(paths(), QStringList{"POST /api/agent/open"});
}

TEST_F(PilotSurferBridgeTest, OpenLinkAsksHealthFirstAndIgnoresTheRelease) {
    stub.serveWith([](const LoopbackHttpStub::Request& request) {
        if (request.path() == "/api/health")
            return LoopbackHttpStub::Reply{200, "OK", "application/json", R"({"ok":true})", {}};
        if (request.path() == "/api/agent/open")
            return LoopbackHttpStub::Reply{200, "OK", "application/json", "{}", {}};
        return LoopbackHttpStub::Reply{500, "Down", "application/json", "{}", {}};
    });
    EXPECT_TRUE(bridge.openExternalLink("https://docs.example/", "agent-1", true));
    // No draining is needed: the release is already on record when the call returns. Its status
    // 500 does not change the result.
    EXPECT_EQ(paths(), (QStringList{"GET /api/health", "POST /api/agent/open", "POST /api/agent/release"}));
    EXPECT_EQ(
        bodyOf(1),
        (QJsonObject{
            {"agentId", "agent-1"}, {"url", "https://docs.example/"}, {"focus", true}, {"aiClient", "kestallround"}}));
    EXPECT_EQ(bodyOf(2), (QJsonObject{{"agentId", "agent-1"}}));
    // Unlike the lookup, a link that is not a web address gives false instead of an error.
    EXPECT_FALSE(bridge.openExternalLink("javascript:alert(1)", "agent-1", false));

    stub.serve({200, "OK", "application/json", R"({"ok":false})", {}});
    EXPECT_FALSE(bridge.openExternalLink("https://docs.example/", "agent-2", false));
    // Three requests from the first link and one health check make four; the refused javascript
    // link added none.
    EXPECT_EQ(stub.requests().size(), 4);  // the health check alone
}

TEST_F(PilotSurferBridgeTest, TheTokenNeverGoesToAListenerOfAnotherUser) {
    ASSERT_EQ(::geteuid(), 0u) << "the test needs to start a listener as another user";
    // The child reports its port through ready; the parent ends the child by closing its end of
    // stop.
    int ready[2], stop[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls from here on: the parent has threads.
        ::close(ready[0]);
        ::close(stop[1]);
        // The group has to change first: once the user id is dropped, the process may no longer
        // change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        // The port stays 0, so the kernel picks a free one and getsockname() reads it back.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ::_exit(101);
        const unsigned short port = ntohs(address.sin_port);
        if (::write(ready[1], &port, sizeof port) != sizeof port) ::_exit(102);
        int accepted = 0;
        for (;;) {
            pollfd fds[2] = {{listener, POLLIN, 0}, {stop[0], POLLIN, 0}};
            // The parent never writes to stop: closing it raises POLLHUP here. The limit of 120000
            // ms ends the child even if the parent never gets that far.
            if (::poll(fds, 2, 120000) <= 0 || (fds[1].revents & (POLLIN | POLLHUP))) break;
            if (fds[0].revents & POLLIN) {
                // Connections are closed unread, since a single accepted one already counts as a
                // failure.
                const int connection = ::accept(listener, nullptr, nullptr);
                if (connection >= 0) ::close(connection);
                ++accepted;
            }
        }
        ::_exit(accepted);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    unsigned short port = 0;
    // If the child fails before sending its port, this read returns 0 instead of blocking, because
    // the parent has closed its own copy of the write end.
    ASSERT_EQ(::read(ready[0], &port, sizeof port), ssize_t(sizeof port));
    ::close(ready[0]);

    PilotSurferBridge foreign(port, folder.path(), session);
    QString message;
    EXPECT_EQ(failureCode([&] { foreign.call("/api/agent/open", "POST", QJsonObject{}, 5); }, &message), 403);
    EXPECT_EQ(message,
              QStringLiteral("PilotSurfer is not running as this user on port %1; its token was not sent.").arg(port));
    // The refusal comes at the open, so there is no agent to release either.
    EXPECT_EQ(failureCode([&] { foreign.ephemeralWebLookup("https://a.example/", "x"); }), 403);
    drainReleases(foreign);

    ::close(stop[1]);
    int status = 0;
    // Waits only after stop is closed; in the other order the child would sit in poll() until its
    // time limit.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The exit status carries the number of connections, and setup failures use 100 to 102, so
    // zero means that the listener was up and nobody connected.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "connections the listener of uid 65534 accepted";
    // Our own listener on the same kind of port is trusted.
    stub.serve({200, "OK", "application/json", "{}", {}});
    EXPECT_EQ(bridge.call("/api/agent/open", "POST", QJsonObject{}, 5), QJsonObject());
}
