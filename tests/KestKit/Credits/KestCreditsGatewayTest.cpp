// The gateway requests against the loopback stub: the bytes of every request, the reading of every
// kind of answer, and the checks that keep a token from going where it must not.
#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "support/LoopbackHttpStub.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

namespace {

using Kind = KestCreditsError::Kind;
using Reply = LoopbackHttpStub::Reply;

// A manager that talks to the stub with "tok-A1" already saved. Its calls block and return their
// result, so no clock is needed, and the session is kept as a member so that a test can build
// further managers on it.
struct Gateway {
    QTemporaryDir dir;
    LoopbackHttpStub stub;
    QNetworkAccessManager network;
    std::shared_ptr<KestCreditsSession> session = std::make_shared<KestCreditsSession>(&network);
    KestCreditsAccountManager manager{dir.filePath("account"), std::nullopt, stub.origin(), session};
    Gateway() { manager.saveToken("tok-A1"); }
};

// Runs a call and hands back the credits error it throws, or nothing if it returns. An exception
// of an unrelated type passes through and fails the test, so a transport error cannot be mistaken
// for an expected one.
template <typename F>
std::optional<KestCreditsError> creditsError(F&& call) {
    try {
        call();
    } catch (const KestCreditsError& error) {
        return error;
    }
    return std::nullopt;
}

// True only for a decoding failure; a call that returns gives false, and other exceptions pass
// through.
template <typename F>
bool throwsDecoding(F&& call) {
    try {
        call();
    } catch (const KestCreditsDecodingError&) {
        return true;
    }
    return false;
}

// The reason phrase for other statuses is arbitrary, because the errors carry the status and the
// body only.
Reply json(int status, const QByteArray& body) {
    return {status, status == 200 ? "OK" : "Status", "application/json", body, {}};
}

const QByteArray kBudget = R"({"app":"Lensmere","daily_limit_credits":10,"spent_today_credits":2})";
const QByteArray kModels = R"({"credit_unit_micros":1000,"providers":[],"aliases":["fast"]})";
// Holds the complete verification address as well, because a device reply without it is rejected
// as undecodable.
const QByteArray kDevice =
    R"({"device_code":"dc","user_code":"UC-1","verification_uri":"https://k.example/d","verification_uri_complete":"https://k.example/d?c=UC-1","expires_in":600,"interval":5})";

}  // namespace

// Sends each operation once and compares the request as the stub received it, while the lambda in
// the table checks what the manager read from the reply.
TEST(KestCreditsGatewayTest, EveryOperationSendsItsMethodPathHeadersAndBody) {
    Gateway g;
    // An empty body means that no content type is expected either, and authorized covers both the
    // token and the app header.
    struct Case {
        const char* what;
        QByteArray reply;
        std::function<void(KestCreditsAccountManager&)> call;
        QByteArray method, target, body;
        bool authorized;
    };
    // In the budget save the name is trimmed, a limit of 0.0 becomes null and a missing threshold
    // leaves its key out. In the delete the space and the slash are escaped, so "My App/2" stays a
    // single path segment.
    const QList<Case> cases{
        {"device code", kDevice, [](auto& m) { EXPECT_EQ(m.startDeviceSignIn("Lensmere").userCode, "UC-1"); }, "POST",
         "/v1/device/code", R"({"client":"Lensmere Linux"})", false},
        {"device poll", R"({"error":"authorization_pending"})",
         [](auto& m) { EXPECT_EQ(m.pollDeviceSignIn("dc").kind, KestDevicePollResult::Kind::pending); }, "POST",
         "/v1/device/token", R"({"device_code":"dc"})", false},
        {"connect token", R"({"access_token":"tok-B2"})",
         [](auto& m) { EXPECT_EQ(m.redeemConnectCode("c0de", "v3r"), "tok-B2"); }, "POST", "/v1/connect/token",
         R"({"code":"c0de","code_verifier":"v3r"})", false},
        {"profile", R"({"available_micros":5})",
         [](auto& m) { EXPECT_EQ(m.fetchProfile("tok-C3").availableMicros, 5); }, "GET", "/v1/me", "", true},
        {"budget save", kBudget,
         [](auto& m) { EXPECT_EQ(m.saveAppBudget(" Lensmere ", 10.5, 0.0, std::nullopt, "tok-C3")->app, "Lensmere"); },
         "PUT", "/v1/app-budgets", R"({"app":"Lensmere","daily_limit_credits":10.5,"monthly_limit_credits":null})",
         true},
        {"budget delete", "", [](auto& m) { m.deleteAppBudget("My App/2", "tok-C3"); }, "DELETE",
         "/v1/app-budgets/My%20App%2F2", "", true},
        {"catalogue", kModels,
         [](auto& m) { EXPECT_EQ(m.fetchAvailableAIProviders("tok-C3").aliases, QList<QString>{"fast"}); }, "GET",
         "/v1/ai/models", "", true},
    };
    for (const Case& c : cases) {
        g.stub.serve(json(200, c.reply));
        const qsizetype before = g.stub.requests().size();
        c.call(g.manager);
        // Exactly one more request: a retry or a second lookup would fail here before the wrong
        // request could be compared.
        ASSERT_EQ(g.stub.requests().size(), before + 1) << c.what;
        const auto& r = g.stub.requests().last();
        EXPECT_EQ(r.method, c.method) << c.what;
        EXPECT_EQ(r.target, c.target) << c.what;
        EXPECT_EQ(r.body, c.body) << c.what;
        EXPECT_EQ(r.header("Content-Type"), c.body.isEmpty() ? "" : "application/json") << c.what;
        // The token passed to the call wins over the saved one, and the sign-in requests carry
        // none although "tok-A1" is saved.
        EXPECT_EQ(r.header("Authorization"), c.authorized ? "Bearer tok-C3" : "") << c.what;
        EXPECT_EQ(r.header("X-Kestrol-App"), c.authorized ? KestCreditsAccountManager::currentAppHeader().toUtf8() : "")
            << c.what;
    }
    // The redeemed token is saved for this gateway; without an override the saved one is sent.
    EXPECT_EQ(g.manager.savedToken(), "tok-B2");
    g.stub.serve(json(200, "{}"));
    // No token is passed this time, so the header shows which one was stored.
    g.manager.fetchProfile();
    EXPECT_EQ(g.stub.requests().last().header("Authorization"), "Bearer tok-B2");
    EXPECT_TRUE(KestCreditsAccountManager::currentAppHeader().endsWith(" Linux"));
}

// Sorts the replies into three outcomes: a 401 to a request with a token, any other failing status
// with its body, and a 2xx whose body is not the expected record.
TEST(KestCreditsGatewayTest, StatusesMapToUnauthorizedServerErrorsAndDecodingFailures) {
    Gateway g;
    // 401 means unauthorized only where a token was sent; the sign-in requests report it as it came.
    g.stub.serve(json(401, "nope"));
    for (const auto& call : QList<std::function<void()>>{
             [&] { g.manager.fetchProfile(); }, [&] { g.manager.saveAppBudget("a", 1.0, 1.0, 1.0); },
             [&] { g.manager.deleteAppBudget("a"); }, [&] { g.manager.fetchAvailableAIProviders(); }})
        EXPECT_EQ(creditsError(call)->kind(), Kind::unauthorized);
    for (const auto& call : QList<std::function<void()>>{[&] { g.manager.startDeviceSignIn("x"); },
                                                         [&] { g.manager.redeemConnectCode("c", "v"); },
                                                         [&] { g.manager.pollDeviceSignIn("d"); }})
        EXPECT_EQ(*creditsError(call), KestCreditsError::serverError(401, "nope"));

    g.stub.serve(json(403, "forbidden"));
    EXPECT_EQ(*creditsError([&] { g.manager.fetchProfile(); }), KestCreditsError::serverError(403, "forbidden"));
    // These bytes are not valid UTF-8, so the message is left empty instead of being filled with
    // replacement characters.
    g.stub.serve(json(503, "\xff\xfe broken"));
    EXPECT_EQ(*creditsError([&] { g.manager.fetchProfile(); }), KestCreditsError::serverError(503, ""));
    // A redirect is not followed: the token stays with the gateway that was checked.
    g.stub.serve({302, "Found", "text/html", "", {{"Location", "http://127.0.0.1:1/v1/me"}}});
    // The redirect surfaces as an error with its own status, which also shows that no second
    // request was made to the address in Location.
    EXPECT_EQ(creditsError([&] { g.manager.fetchProfile(); })->status(), 302);

    // 2xx answers that do not hold their record.
    for (const QByteArray& body :
         QList<QByteArray>{"<html>hi</html>", R"({"available_micros":"5"})",
                           R"({"available_micros":9223372036854775808})", R"({"available_micros":NaN})", "[]"}) {
        // The bodies are a page instead of JSON, a number given as text, a count one above the
        // largest qint64, a NaN that JSON does not allow, and an array where an object is needed.
        g.stub.serve(json(200, body));
        EXPECT_TRUE(throwsDecoding([&] { g.manager.fetchProfile(); })) << body.constData();
    }
    // Well-formed JSON, but verification_uri_complete is missing, and one absent field is enough
    // to refuse the record.
    g.stub.serve(
        json(200, R"({"device_code":"d","user_code":"u","verification_uri":"v","expires_in":1,"interval":1})"));
    EXPECT_TRUE(throwsDecoding([&] { g.manager.startDeviceSignIn("x"); }));
    // A reply past 1 MiB is cut off and read as no record at all.
    g.stub.serve(json(200, "{\"name\":\"" + QByteArray(10 << 20, 'a') + "\"}"));
    EXPECT_TRUE(throwsDecoding([&] { g.manager.fetchProfile(); }));
    // Chunked transfer is read whole.
    g.stub.serveChunked(json(200, R"({"available_micros":9223372036854775807})"), 3);
    // The largest qint64 must come back exactly. A double cannot tell it from the value one higher
    // that is refused above, so the number must not be read through one.
    EXPECT_EQ(g.manager.fetchProfile().availableMicros, std::numeric_limits<qint64>::max());
}

// Feeds the poll with statuses and bodies and checks that the error word decides the result,
// whatever the status.
TEST(KestCreditsGatewayTest, DevicePollsMapTheGatewaysAnswers) {
    Gateway g;
    using P = KestDevicePollResult::Kind;
    struct Case {
        int status;
        QByteArray body;
        std::optional<P> expected;  // none: a server error with the status and body
    };
    // An empty or malformed access_token is treated as absent, so the error beside it still
    // counts. The words must match exactly: "Authorization_Pending" is unknown and ends as a
    // server error, as does a 200 that holds neither a token nor an error.
    const QList<Case> cases{
        {400, R"({"error":"authorization_pending"})", P::pending},
        {400, R"({"error":"slow_down"})", P::slowDown},
        {403, R"({"error":"access_denied"})", P::denied},
        {400, R"({"error":"expired_token"})", P::expired},
        {400, R"({"error":"invalid_grant"})", P::expired},
        {200, R"({"access_token":"","error":"slow_down"})", P::slowDown},
        {200, R"({"access_token":"bad token\r\nX-Evil: 1","error":"authorization_pending"})", P::pending},
        {200, R"({"status":"ok"})", std::nullopt},
        {400, R"({"error":"Authorization_Pending"})", std::nullopt},
        {500, "<html>", std::nullopt},
    };
    for (const Case& c : cases) {
        g.stub.serve(json(c.status, c.body));
        if (c.expected) {
            EXPECT_EQ(g.manager.pollDeviceSignIn("d").kind, *c.expected) << c.body.constData();
        } else {
            EXPECT_EQ(*creditsError([&] { g.manager.pollDeviceSignIn("d"); }),
                      KestCreditsError::serverError(c.status, QString::fromUtf8(c.body)))
                << c.body.constData();
        }
    }
    // The earlier token is still there, so neither the empty nor the malformed one from the table
    // was stored.
    EXPECT_EQ(g.manager.savedToken(), "tok-A1");
    // An approval has saved the token by the time it returns.
    g.stub.serve(json(200, R"({"access_token":"tok-D4"})"));
    EXPECT_EQ(g.manager.pollDeviceSignIn("d"), KestDevicePollResult::approved("tok-D4"));
    EXPECT_EQ(g.manager.savedToken(), "tok-D4");
}

// Checks both directions of a budget save: which limits are written as null or left out, and which
// shapes of reply yield a status.
TEST(KestCreditsGatewayTest, BudgetBodiesSendNullsAndReadWrappedStatuses) {
    Gateway g;
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> daily, monthly, threshold;
        QByteArray body;
    };
    // Daily and monthly limits are present in all bodies, and anything not positive and finite is
    // null. The threshold differs: NaN or no value leaves the key out, while 0.0 sends an explicit
    // null. The keys come in alphabetical order because QJsonObject sorts them.
    const QList<Case> cases{
        {0.0, std::nullopt, std::nullopt, R"({"app":"A","daily_limit_credits":null,"monthly_limit_credits":null})"},
        {-1.0, 30.0, 0.0,
         R"({"app":"A","daily_limit_credits":null,"low_balance_threshold_credits":null,"monthly_limit_credits":30})"},
        {nan, inf, nan, R"({"app":"A","daily_limit_credits":null,"monthly_limit_credits":null})"},
        {1.0, 2.0, 12.5,
         R"({"app":"A","daily_limit_credits":1,"low_balance_threshold_credits":12.5,"monthly_limit_credits":2})"},
    };
    // An empty reply is a success without a status, so the save returns nothing and does not
    // throw.
    g.stub.serve(json(200, ""));
    for (const Case& c : cases) {
        EXPECT_EQ(g.manager.saveAppBudget("A", c.daily, c.monthly, c.threshold), std::nullopt);
        EXPECT_EQ(g.stub.requests().last().body, c.body);
    }
    // The status may be the whole object or sit under budget or app_budget. A budget object
    // without an app is skipped and app_budget is tried next. A reply that holds no status, even
    // one that is not JSON, gives nothing, unlike a profile, where it would be a decoding failure.
    for (const auto& [body, app] : QList<QPair<QByteArray, std::optional<QString>>>{
             {kBudget, "Lensmere"},
             {R"({"app_budget":{"app":"Wrapped"}})", "Wrapped"},
             {R"({"budget":{"nope":1},"app_budget":{"app":"Second"}})", "Second"},
             {R"({"budget":"Lensmere"})", std::nullopt},
             {"not json", std::nullopt}}) {
        g.stub.serve(json(200, body));
        const auto status = g.manager.saveAppBudget("A", 1.0, 1.0, std::nullopt);
        EXPECT_EQ(status ? std::optional<QString>(status->app) : std::nullopt, app) << body.constData();
    }
}

// Works through the checks that run before a request is made. The stub would answer 200 to
// anything, so the errors here must come from the manager itself.
TEST(KestCreditsGatewayTest, NothingIsSentWithoutAUsableTokenNameOrAddress) {
    Gateway g;
    g.stub.serve(json(200, "{}"));
    // The missing token is reported before the blank name; bad names and tokens send nothing.
    g.manager.clearLocalToken();
    EXPECT_EQ(creditsError([&] { g.manager.saveAppBudget("   ", 1.0, 1.0, 1.0); })->kind(), Kind::notSignedIn);
    g.manager.saveToken("tok-A1");
    // A name that is blank after trimming is refused locally, in the same form as a 400 from the
    // gateway.
    EXPECT_EQ(*creditsError([&] { g.manager.saveAppBudget(" \n ", 1.0, 1.0, 1.0); }),
              KestCreditsError::serverError(400, "Missing app identifier."));
    // Dot names need their own refusal: as path segments they mean the current and the parent
    // directory, so the request could end up at another path. They are trimmed before the check.
    for (const char* name : {".", " .. "})
        EXPECT_EQ(creditsError([&] { g.manager.deleteAppBudget(name); })->status(), 400) << name;
    // A bad token passed to the call does not fall back to the saved "tok-A1". Equals signs are
    // accepted only as padding at the end, so both "=abc" and "a=b" fail.
    for (const char* token : {"tok\r\nX-Evil: 1", "two words", "", "=abc", "a=b"})
        EXPECT_EQ(creditsError([&] { g.manager.fetchProfile(QString::fromUtf8(token)); })->kind(), Kind::notSignedIn)
            << token;
    EXPECT_TRUE(g.stub.requests().isEmpty());
    // Shows the accepted alphabet: letters, digits, the marks - . _ ~ + / and trailing equals
    // signs.
    EXPECT_TRUE(KestCreditsAccountManager::isValidBearerToken("aB9-._~+/=="));

    // Addresses that would send the token in clear or nowhere sensible; sign-out still forgets it.
    for (const QString& address :
         {QString(""), QString("   "), QString("ftp://x"), QString("http://example.test"), QString("https://"),
          QString::fromUtf8("https://gw\0.example", 19), QString(10000, QChar(u'h'))}) {
        KestCreditsAccountManager m(g.dir.filePath("account"), std::nullopt, address, g.session);
        m.saveToken("tok-E5");
        if (address.trimmed().isEmpty()) continue;  // blank falls through to the built-in address
        EXPECT_EQ(creditsError([&] { m.fetchProfile(); })->kind(), Kind::invalidGatewayURL)
            << address.left(20).toStdString();
        // Starting a device sign-in carries no token, yet the address is checked for it as well.
        EXPECT_EQ(creditsError([&] { m.startDeviceSignIn("x"); })->kind(), Kind::invalidGatewayURL);
        // There is no usable gateway to notify, and the sign-out must still return normally and
        // remove the token.
        m.signOut();
        EXPECT_EQ(m.savedToken(), std::nullopt);
    }
    EXPECT_TRUE(g.stub.requests().isEmpty());
}

// Signs out against a gateway that fails, hangs or refuses the connection. The local token must be
// gone each time, and the call must not throw.
TEST(KestCreditsGatewayTest, SignOutAlwaysForgetsTheLocalToken) {
    Gateway g;
    g.stub.serve(json(500, "down"));
    g.manager.signOut();
    ASSERT_EQ(g.stub.requests().size(), 1);
    EXPECT_EQ(g.stub.requests().last().method, "POST");
    EXPECT_EQ(g.stub.requests().last().target, "/v1/logout");
    EXPECT_EQ(g.stub.requests().last().header("Authorization"), "Bearer tok-A1");
    EXPECT_EQ(g.manager.savedToken(), std::nullopt);
    // Without a token nothing is sent.
    g.manager.signOut();
    // The count is unchanged, so a second sign-out is harmless and stays off the network.
    EXPECT_EQ(g.stub.requests().size(), 1);

    // A gateway that never answers holds sign-out only for its time-out; a refused one not at all.
    g.manager.saveToken("tok-A1");
    g.stub.stall();
    g.manager.signOut();
    EXPECT_EQ(g.manager.savedToken(), std::nullopt);
    g.stub.refuse();
    // The stalled sign-out removed the token, so it is saved again; without one fetchProfile would
    // stop with notSignedIn before it tried to connect.
    g.manager.saveToken("tok-A1");
    // The helpers above return credits errors and spot decoding failures, whereas this case needs
    // the network code carried by a transport error, so it is caught by hand.
    try {
        g.manager.fetchProfile();
        ADD_FAILURE() << "a refused connection must fail";
    } catch (const KestCreditsTransportError& error) {
        EXPECT_EQ(error.code(), QNetworkReply::ConnectionRefusedError);
    }
    // The same refused connection that made fetchProfile throw is swallowed here, and the token is
    // still removed.
    g.manager.signOut();
    EXPECT_EQ(g.manager.savedToken(), std::nullopt);
}
