// The browser sign-in, with a scripted client playing the browser against the loopback listener and
// the stub playing the gateway.
#include "KestKit/Credits/KestBrowserSignIn.h"
#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "ScriptedBrowser.h"
#include "support/LoopbackHttpStub.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

using Kind = KestCreditsError::Kind;

// The order of the members matters. The manager's initialiser uses the folder, the stub's address
// and the network object, so those must be declared before it; they are then also destroyed after
// it.
struct SignIn {
    QTemporaryDir dir;
    LoopbackHttpStub stub;
    QNetworkAccessManager network;
    KestCreditsAccountManager manager{dir.filePath("account"), std::nullopt, stub.origin(),
                                      std::make_shared<KestCreditsSession>(&network)};
    ScriptedBrowser browser;
    // Shared with the running sign-in, so that a script step or a test can end the wait from
    // outside.
    std::shared_ptr<KestLoopbackCancelSignal> signal = std::make_shared<KestLoopbackCancelSignal>();

    // Sets a successful exchange as the gateway's default answer. A test that needs another calls
    // serve again before run.
    SignIn() { stub.serve({200, "OK", "application/json", R"({"access_token":"tok-F6"})", {}}); }

    // The token, or the credits error the sign-in ended with.
    std::variant<QString, KestCreditsError> run(double timeoutSeconds = 30) {
        // Starts as an empty token, so the variant holds an error only if one was thrown.
        // Exceptions other than credits errors leave run and fail the test.
        std::variant<QString, KestCreditsError> outcome = QString();
        try {
            outcome = manager.startOneClickSignIn("https://portal.example//", timeoutSeconds, &browser, {}, signal);
        } catch (const KestCreditsError& error) {
            outcome = error;
        }
        // Let the browser read what the listener sent before it closed.
        QDeadlineTimer bound(10000);
        // The scripted browser lives on this same thread, so its sockets make progress only while
        // events are processed. The loop ends once no connection is marked open, and the bound
        // keeps one that never closes from hanging the run.
        while (!bound.hasExpired() && browser.closed.contains(false))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return outcome;
    }
};

int openDescriptors() {
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// The blank line that ends the headers is four bytes long, and the body starts right behind it.
// The answer must contain that line for the result to mean anything.
QByteArray bodyOf(const QByteArray& answer) {
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

}  // namespace

TEST(KestBrowserSignInTest, PkceValuesAndTheConnectAddress) {
    // The worked example of RFC 7636.
    EXPECT_EQ(KestPKCECrypto::sha256Base64URL("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const QString verifier = KestPKCECrypto::randomBase64URL(32);
    // 32 bytes are 256 bits, which at six bits a character take 43 characters without padding. In
    // the same way the 16 bytes below are 128 bits and take 22.
    EXPECT_EQ(verifier.size(), 43);
    EXPECT_EQ(KestPKCECrypto::randomBase64URL(16).size(), 22);
    EXPECT_NE(verifier, KestPKCECrypto::randomBase64URL(32));
    // Plus, slash and equals sign have meanings of their own in a query, so the URL-safe alphabet
    // without padding is required.
    EXPECT_FALSE(verifier.contains(u'+') || verifier.contains(u'/') || verifier.contains(u'='));

    // Both trailing slashes of the portal have to go, or the path would begin with an empty
    // segment.
    const auto url = KestLoopbackHTTP::connectURL("https://portal.example//", 4321, "chal", "st");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(QUrl::RemoveQuery), "https://portal.example/baglan");
    QStringList names;
    for (const auto& [name, value] : QUrlQuery(*url).queryItems())
        names << name;
    EXPECT_EQ(names, QStringList({"redirect_uri", "code_challenge", "code_challenge_method", "state", "client"}));
    // The colon and slashes of the redirect address stay unescaped, so the portal sees it
    // literally. The trailing ampersand shows that no path follows the port.
    EXPECT_TRUE(url->toEncoded().contains("redirect_uri=http://127.0.0.1:4321&"));
    EXPECT_TRUE(url->toEncoded().endsWith("client=" +
                                          QUrl::toPercentEncoding(KestCreditsAccountManager::currentAppHeader(), "/")));
    EXPECT_FALSE(KestLoopbackHTTP::connectURL("not a portal", 1, "c", "s"));
}

TEST(KestBrowserSignInTest, PagesEscapeOutsideTextAndCountBytes) {
    // The detail text may come from outside, through the redirect's query, so its markup must
    // reach the page as visible text. The title contains non-ASCII letters, which the length check
    // below relies on.
    const QString page = KestLoopbackHTTP::page("✓ Kestrolyn Hesabı Bağlandı", R"(<b>"x" & y</b>)", "#3ee6a8");
    EXPECT_TRUE(page.contains("&lt;b&gt;&quot;x&quot; &amp; y&lt;/b&gt;"));
    EXPECT_FALSE(page.contains("<b>"));
    const QByteArray answer = KestLoopbackHTTP::response(200, page);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                  QByteArray::number(page.toUtf8().size()) + "\r\nConnection: close\r\n\r\n"));
    // Confirms that this page is longer in bytes than in characters. Without that, a
    // Content-Length wrongly counted in characters would pass the check above, while a real
    // browser would cut the page short.
    EXPECT_GT(page.toUtf8().size(), page.size());
}

TEST(KestBrowserSignInTest, OnlyThisSignInsRedirectWithACodeEndsIt) {
    SignIn s;
    using B = ScriptedBrowser;
    // The state is random for each run, so the word STATE in a target has to be replaced by the
    // real one before sending. The first seven steps must leave the listener waiting. The last one
    // shows what is tolerated: another path, blanks around the state, and a repeated code, of
    // which the last counts.
    s.browser.steps = {
        B::get("/favicon.ico"),
        B::get("/?code=abc"),             // no state
        B::get("/?error=access_denied"),  // an error without state does not end the sign-in
        B::get("/?state=WRONG&code=x"),
        B::get("/?state=STATE&code=%20%0D%0A"),  // a blank code
        B::get("/?state=STATE&code=" + QByteArray(64 * 1024, 'a')),
        {[](const QString&) { return QByteArray("HELLO\r\n"); }, true, 0, {}},
        B::get("/cb?code=first&code=second&state=%20STATE%0A"),
    };
    const auto outcome = s.run();
    ASSERT_TRUE(std::holds_alternative<QString>(outcome)) << std::get<KestCreditsError>(outcome).what();
    EXPECT_EQ(std::get<QString>(outcome), "tok-F6");
    // The token must be stored as well as returned, so that a later start finds it.
    EXPECT_EQ(s.manager.savedToken(), "tok-F6");
    ASSERT_EQ(s.browser.opened.size(), 1);
    // One entry for each step, where a connection closed without an answer counts as an empty one.
    // The fixed indexes below depend on this.
    ASSERT_EQ(s.browser.answers.size(), 8);
    const auto& a = s.browser.answers;
    EXPECT_EQ(a[0], "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    // A missing state, an error without state and a wrong state get the same page, so the reply
    // does not tell which part was wrong.
    for (int i : {1, 2, 3}) {
        EXPECT_TRUE(a[i].startsWith("HTTP/1.1 400 Bad Request")) << i;
        EXPECT_TRUE(a[i].contains("Connection verification failed")) << i;
    }
    // Here the state matched but the code was blank after trimming. The visitor gets a different
    // page, and the sign-in still goes on.
    EXPECT_TRUE(a[4].contains("Missing authorization code") && a[4].contains("#ffb84d"));
    EXPECT_EQ(a[5], "");  // an oversized request line is dropped unanswered
    EXPECT_EQ(a[6], "");  // so is a client that does not speak HTTP
    EXPECT_TRUE(a[7].startsWith("HTTP/1.1 200 OK"));
    EXPECT_TRUE(a[7].contains("Kestrolyn Account Connected"));
    EXPECT_TRUE(a[7].contains("Content-Length: " + QByteArray::number(bodyOf(a[7]).size()) + "\r\n"));

    // The exchange carried the last code and the verifier behind the challenge the browser saw.
    ASSERT_EQ(s.stub.requests().size(), 1);
    const auto& exchange = s.stub.requests().first();
    EXPECT_EQ(exchange.target, "/v1/connect/token");
    const QJsonObject body = QJsonDocument::fromJson(exchange.body).object();
    EXPECT_EQ(body.value("code").toString(), "second");
    // The challenge went out through the browser and the verifier goes straight to the gateway.
    // Hashing one must give the other, or a real gateway would refuse the exchange.
    EXPECT_EQ(KestPKCECrypto::sha256Base64URL(body.value("code_verifier").toString()), s.browser.challenge);
    EXPECT_EQ(s.browser.state.size(), 22);
}

TEST(KestBrowserSignInTest, DeclinesAndFailedExchangesEndWithTheirPage) {
    struct Case {
        QByteArray target;
        LoopbackHttpStub::Reply gateway;
        KestCreditsError expected;
        QByteArray shown;
    };
    // The description is preferred to the bare error code when both are given. It is kept as plain
    // text in the error and escaped only on the page. A 200 answer without an access_token is a
    // failure too, reported with its status and body.
    const QList<Case> cases{
        {"/?state=STATE&error=denied&error_description=%3Cb%3E%22no%22%20%26%20bye",
         {},
         KestCreditsError::signInFailed(R"(<b>"no" & bye)"),
         "&lt;b&gt;&quot;no&quot; &amp; bye"},
        {"/?state=STATE&error=access_denied", {}, KestCreditsError::signInFailed("access_denied"), "access_denied"},
        {"/?state=STATE&code=c",
         {400, "Bad Request", "application/json", "expired", {}},
         KestCreditsError::serverError(400, "expired"),
         "Connection code expired or invalid"},
        {"/?state=STATE&code=c",
         {200, "OK", "application/json", R"({"token":"x"})", {}},
         KestCreditsError::serverError(200, R"({"token":"x"})"),
         "Connection code expired or invalid"},
    };
    for (const Case& c : cases) {
        SignIn s;
        // The declined cases keep the success answer set by the constructor. If a decline still
        // led to an exchange, a token would come back and the check on the outcome would fail.
        if (c.gateway.status) s.stub.serve(c.gateway);
        s.browser.steps = {ScriptedBrowser::get(c.target)};
        const auto outcome = s.run();
        ASSERT_TRUE(std::holds_alternative<KestCreditsError>(outcome)) << c.target.constData();
        EXPECT_EQ(std::get<KestCreditsError>(outcome), c.expected) << c.target.constData();
        ASSERT_EQ(s.browser.answers.size(), 1);
        EXPECT_TRUE(s.browser.answers[0].startsWith("HTTP/1.1 400 Bad Request")) << c.target.constData();
        EXPECT_TRUE(s.browser.answers[0].contains(c.shown)) << s.browser.answers[0].constData();
        EXPECT_EQ(s.manager.savedToken(), std::nullopt);
    }
}

TEST(KestBrowserSignInTest, DeadlinesAndCancelsEndTheWaitAndCloseEverything) {
    // Taken before the first sign-in and compared after the last. Each SignIn lives in an inner
    // scope so that its sockets are closed by then.
    const int before = openDescriptors();
    // Zero, negative and not-a-number all end up as a wait of about one second. NaN is listed
    // separately because comparisons with it are false, so it can slip through an ordinary lower
    // bound. The 900 milliseconds leave room for timer tolerance.
    for (double timeout : {0.0, -5.0, std::nan("")}) {
        SignIn s;
        QElapsedTimer clock;
        clock.start();
        const auto outcome = s.run(timeout);
        EXPECT_EQ(std::get<KestCreditsError>(outcome).kind(), Kind::signInTimedOut);
        EXPECT_GE(clock.elapsed(), 900);
    }
    {
        // Cancelled before it starts: no listener, no browser.
        SignIn s;
        s.signal->cancel();
        EXPECT_EQ(std::get<KestCreditsError>(s.run()).kind(), Kind::signInCancelled);
        EXPECT_TRUE(s.browser.opened.isEmpty());
    }
    {
        // A portal that forms no address ends the sign-in before any browser opens.
        SignIn s;
        try {
            // Called directly and not through run, which has a valid portal address built in.
            s.manager.startOneClickSignIn("no portal here", 30, &s.browser, {}, s.signal);
            ADD_FAILURE() << "no address, no sign-in";
        } catch (const KestCreditsError& error) {
            EXPECT_EQ(error.kind(), Kind::invalidGatewayURL);
        }
        EXPECT_TRUE(s.browser.opened.isEmpty());
    }
    for (bool expire : {false, true}) {
        SignIn s;
        // The signal is raised from within the script, so the listener is already waiting when it
        // arrives. The 600 seconds make sure that the signal ends the wait and not the deadline,
        // and expiring must look the same to the caller as a real timeout.
        s.browser.steps = {ScriptedBrowser::doing([&] { expire ? s.signal->expire() : s.signal->cancel(); })};
        EXPECT_EQ(std::get<KestCreditsError>(s.run(600)).kind(), expire ? Kind::signInTimedOut : Kind::signInCancelled);
    }
    {
        // A tab that connects and says nothing and one that sends a byte a second do not hold up the
        // real redirect.
        SignIn s;
        // The second field is false in the first two steps, so the script moves on while those
        // connections are still open. A listener that served one connection at a time would stay
        // stuck on the silent one.
        s.browser.steps = {
            {[](const QString&) { return QByteArray(); }, false, 0, {}},
            {[](const QString&) { return QByteArray("GET /?state=x HTTP/1.1\r\n\r\n"); }, false, 1000, {}},
            ScriptedBrowser::get("/?state=STATE&code=c")};
        EXPECT_EQ(std::get<QString>(s.run()), "tok-F6");
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(KestBrowserSignInTest, ASilentConnectionIsDroppedAfterItsBudget) {
    SignIn s;
    s.browser.steps = {{[](const QString&) { return QByteArray(); }, true, 0, {}},
                       ScriptedBrowser::doing([&] { s.signal->cancel(); })};
    // The cancel is reached only once the listener has closed the silent connection.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(std::get<KestCreditsError>(s.run(120)).kind(), Kind::signInCancelled);
    EXPECT_TRUE(s.browser.closed.value(0));
    // The silent connection is given at least 4.5 seconds, so a slow browser is not cut off, yet
    // it is dropped long before the 120 seconds of the whole sign-in.
    EXPECT_GE(clock.elapsed(), 4500);
}
