// The account store on the scheduler's fake clock against the stub gateway: every flow is driven
// step by step, and the requests the gateway received are counted.
#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Credits/KestCreditsAccountStore.h"
#include "ScriptedBrowser.h"
#include "support/FakeScheduler.h"
#include "support/LoopbackHttpStub.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

using Reply = LoopbackHttpStub::Reply;
using H = KestCreditsHealthStatus;

// Builds a 200 JSON reply; the last, empty field is the list of extra response headers.
Reply ok(const QByteArray& body) {
    return {200, "OK", "application/json", body, {}};
}

// Wires one store to a stub gateway, a fake clock and a scripted browser. Member order matters:
// the manager takes the directory, stub and network, and the store takes the manager, clock and
// browser, so each must be built before its user and destroyed after it.
struct Rig {
    QTemporaryDir dir;
    LoopbackHttpStub stub;
    QNetworkAccessManager network;
    // Pointing the manager at the stub's origin keeps the requests on the loopback, and the fresh
    // directory means a rig starts without a saved token.
    KestCreditsAccountManager manager{dir.filePath("account"), std::nullopt, stub.origin(),
                                      std::make_shared<KestCreditsSession>(&network)};
    FakeScheduler clock;
    ScriptedBrowser browser;
    KestCreditsAccountStore store{manager, clock, browser,
                                  KestAppInfo{"com.kestrolyn.lensmere", "Lensmere", "Lensmere"}};

    // What the gateway answers, by path.
    QMap<QByteArray, Reply> answers{
        {"/v1/me", ok(R"({"available_micros":5000000,"portal_url":"https://kestrolyn.com/acct"})")},
        {"/v1/ai/models",
         ok(R"({"credit_unit_micros":1000,"providers":[{"id":"p","name":"P","description":"d","status":"up","price_multiplier":1,"hold_usd":0.1,"models":["m"]}],"aliases":[]})")},
        {"/v1/app-budgets", ok("{}")},
        {"/v1/device/code",
         ok(R"({"device_code":"dc","user_code":"UC-1","verification_uri":"https://kestrolyn.com/d","verification_uri_complete":"https://kestrolyn.com/d?c=UC-1","expires_in":30,"interval":1})")},
        {"/v1/device/token", {400, "Bad Request", "application/json", R"({"error":"authorization_pending"})", {}}},
        {"/v1/connect/token", ok(R"({"access_token":"tok-B2"})")},
        {"/v1/logout", ok("{}")},
    };

    // The handler reads answers at the moment a request arrives, so a test can change an entry
    // between two steps and the next request sees it. The handler is installed in the constructor
    // body, when answers, declared after the stub, already exists.
    Rig() {
        stub.serveWith([this](const LoopbackHttpStub::Request& r) {
            QByteArray path = r.path();
            // Deleting a budget puts the app name into the path, so these paths are folded into
            // one key and a single entry answers both saves and deletes.
            if (path.startsWith("/v1/app-budgets")) path = "/v1/app-budgets";
            return answers.value(path, Reply{404, "Not Found", "text/plain", "no", {}});
        });
    }
    // Runs the work that is ready without moving the time: timers that are still ahead, such as
    // the next device poll, stay pending until step advances the clock.
    void settle() { clock.runUntilIdle(); }
    // Moves the clock first and then runs what became due, including the requests that this work
    // sends.
    void step(qint64 ms) {
        clock.advance(ms);
        settle();
    }
    // Matches by prefix, so "/v1/app-budgets" also counts deletes, whose paths go on with the app
    // name.
    int count(const QByteArray& path) const {
        int n = 0;
        for (const auto& r : stub.requests())
            n += r.path().startsWith(path);
        return n;
    }
    // Skips the interactive flows: the token is written straight to the manager and a refresh
    // loads the account. An empty profile keeps the default answer of 5,000,000 micros.
    void signIn(const QByteArray& profile = {}) {
        if (!profile.isEmpty()) answers["/v1/me"] = ok(profile);
        manager.saveToken("tok-A1");
        store.refresh();
        settle();
    }
};

}  // namespace

TEST(KestCreditsAccountStoreTest, RefreshLoadsTheAccountOnceAtATime) {
    Rig r;
    // No token: nothing is sent and the store is signed out and synced.
    r.store.refresh();
    r.settle();
    EXPECT_TRUE(r.stub.requests().isEmpty());
    EXPECT_FALSE(r.store.isSignedIn());
    // The sync time is set although no request went out, so finding no token counts as a completed
    // refresh.
    EXPECT_TRUE(r.store.lastSyncedAt());
    EXPECT_EQ(r.store.lastError(), std::nullopt);

    r.manager.saveToken("tok-A1");
    r.store.refresh();
    r.store.refresh();  // while the first runs: skipped
    // The flag is already up before the clock has run anything, which is what lets the second call
    // see the first.
    EXPECT_TRUE(r.store.isRefreshing());
    r.settle();
    // One request shows that the overlapping refresh was dropped and not queued to run after the
    // first.
    EXPECT_EQ(r.count("/v1/me"), 1);
    EXPECT_TRUE(r.store.isSignedIn());
    EXPECT_FALSE(r.store.isRefreshing());
    EXPECT_EQ(r.store.profile()->availableMicros, 5'000'000);
    ASSERT_EQ(r.store.activeAIProviders().size(), 1);
    EXPECT_EQ(r.store.healthStatus(), H::healthy);

    // A failed catalogue keeps the providers it had and reports nothing.
    r.answers["/v1/ai/models"] = {500, "Error", "text/plain", "down", {}};
    // The profile request still succeeds here and only the catalogue fails, so the refresh as a
    // whole counts as good.
    r.store.refresh();
    r.settle();
    EXPECT_EQ(r.store.activeAIProviders().size(), 1);
    EXPECT_EQ(r.store.lastError(), std::nullopt);

    // A failed profile request keeps the account and says why.
    r.answers["/v1/me"] = {503, "Unavailable", "text/plain", "later", {}};
    r.store.refresh();
    r.settle();
    EXPECT_TRUE(r.store.isSignedIn());
    // The text is built from the status and the response body; the reason phrase "Unavailable"
    // does not appear in it.
    EXPECT_EQ(r.store.lastError(), "HTTP 503: later");
}

// Follows the age limit first after successful refreshes and then after a 401, where the token
// stays on disk but must not be retried at once. The expected request counts are running totals,
// so each step builds on the ones before it.
TEST(KestCreditsAccountStoreTest, ARejectedTokenWaitsOutTheAgeLimit) {
    Rig r;
    r.signIn();
    // Fresh within the limit: only the token is read.
    r.step(299'000);
    r.store.refreshIfStale(300);
    r.settle();
    EXPECT_EQ(r.count("/v1/me"), 1);
    // This brings the age to exactly 300 s, and the limit is inclusive: at 299 s nothing was sent,
    // at 300 s the profile is loaded again.
    r.step(1'000);
    r.store.refreshIfStale(300);
    r.settle();
    EXPECT_EQ(r.count("/v1/me"), 2);
    // A wall-clock time: the two syncs above can fall in one millisecond, so the 401's is checked against this one.
    const auto syncedAt = r.store.lastSyncedAt();
    ASSERT_TRUE(syncedAt);

    r.answers["/v1/me"] = {401, "Unauthorized", "application/json", "{}", {}};
    r.store.refresh();
    r.settle();
    EXPECT_FALSE(r.store.isSignedIn());
    EXPECT_FALSE(r.store.profile());
    // A 401 signs the store out but leaves the token saved, which is why the later calls have
    // something to hold back and then retry.
    EXPECT_EQ(r.manager.savedToken(), "tok-A1");
    EXPECT_EQ(r.store.lastError(), KestCreditsError::simple(KestCreditsError::Kind::unauthorized).description());
    EXPECT_EQ(r.store.lastSyncedAt(), syncedAt);  // from the successful refresh before, not the 401
    // The catalogue survives the rejection; only the profile is dropped.
    EXPECT_EQ(r.store.activeAIProviders().size(), 1);
    EXPECT_EQ(r.count("/v1/me"), 3);

    // The same token is not sent again before the age limit, a changed one is, and so is the old one later.
    r.step(1'000);
    r.store.refreshIfStale(300);
    r.settle();
    EXPECT_EQ(r.count("/v1/me"), 3);
    // The token was rejected 301 s ago by now, past the limit, so it is tried again. The gateway
    // still answers 401, which starts a new waiting period.
    r.step(300'000);
    r.store.refreshIfStale(300);
    r.settle();
    EXPECT_EQ(r.count("/v1/me"), 4);
    // No time passes between the last rejection and this call, so the fifth request can only come
    // from the token having changed.
    r.manager.saveToken("tok-Z9");
    // An empty object is a valid profile: the fields may be missing without the sign-in failing.
    r.answers["/v1/me"] = ok("{}");
    r.store.refreshIfStale(300);
    r.settle();
    EXPECT_EQ(r.count("/v1/me"), 5);
    EXPECT_TRUE(r.store.isSignedIn());
}

// Runs profiles through a sign-in and checks the health derived from them. An empty balance, an
// exceeded budget or a critical warning outranks the milder signs, and a budget counts only when
// it belongs to this app.
TEST(KestCreditsAccountStoreTest, HealthFollowsBalanceBudgetsAndWarnings) {
    struct Case {
        const char* profile;
        H expected;
    };
    // A daily limit of 10 with 8 spent is 80 percent and already a warning, while a limit of 0
    // means no limit, so the same 8 spent stays healthy. Severity and app names are compared
    // without regard to case: "CRITICAL" and "LENSMERE" both match, and the budget of "Other" is
    // ignored although its ratio is 0.9.
    const QList<Case> cases{
        {R"({"available_micros":0})", H::critical},
        {R"({"available_micros":5,"current_app_budget":{"app":"x","exceeded":true}})", H::critical},
        {R"({"available_micros":5,"budget_warnings":[{"kind":"k","severity":"CRITICAL","message":"m"}]})", H::critical},
        {R"({"available_micros":5,"current_app_budget":{"app":"x","daily_limit_credits":10,"spent_today_credits":8}})",
         H::warning},
        {R"({"available_micros":5,"current_app_budget":{"app":"x","daily_limit_credits":0,"spent_today_credits":8}})",
         H::healthy},
        {R"({"available_micros":5,"budget_warnings":[{"kind":"k","severity":"info","message":"m"}]})", H::warning},
        {R"({"available_micros":5,"low_balance":true})", H::warning},
        {R"({"available_micros":5,"app_budgets":[{"app":"LENSMERE","monthly_ratio":0.9}]})", H::warning},
        {R"({"available_micros":5,"app_budgets":[{"app":"Other","monthly_ratio":0.9}]})", H::healthy},
    };
    for (const Case& c : cases) {
        // A new rig for each case keeps a previous profile from influencing the result.
        Rig r;
        r.signIn(c.profile);
        EXPECT_EQ(r.store.healthStatus(), c.expected) << c.profile;
        EXPECT_EQ(r.store.hasWarningOrAlert(), c.expected == H::warning || c.expected == H::critical);
    }
    Rig r;
    // Without a token the state is disconnected, which is distinct from critical and is not
    // reported as an alert.
    EXPECT_EQ(r.store.healthStatus(), H::disconnected);
    r.signIn(R"({"available_micros":5,"app_budgets":[{"app":"lensmere","daily_limit_credits":4}]})");
    ASSERT_TRUE(r.store.currentAppBudget());
    // The budget keeps the gateway's spelling of the app, while currentAppName comes from the app
    // info given to the store.
    EXPECT_EQ(r.store.currentAppBudget()->app, "lensmere");
    EXPECT_EQ(r.store.currentAppName(), "Lensmere");
}

TEST(KestCreditsAccountStoreTest, BudgetsGoOneAtATimeAndRefreshAfterwards) {
    Rig r;
    r.signIn();
    std::optional<bool> first, second;
    // A blank name stands for the current app, so this save must reach the gateway as "Lensmere".
    r.store.saveAppBudget(QString("   "), 10.0, std::nullopt, std::nullopt, [&](bool b) { first = b; });
    r.store.saveAppBudget(QString("Other"), 1.0, 1.0, 1.0, [&](bool b) { second = b; });
    // The refusal arrives before the clock runs: a second save is answered false at once, neither
    // queued nor sent.
    EXPECT_EQ(second, false);
    EXPECT_TRUE(r.store.isSavingBudget());
    r.settle();
    EXPECT_EQ(first, true);
    EXPECT_FALSE(r.store.isSavingBudget());
    EXPECT_EQ(r.count("/v1/app-budgets"), 1);
    // The save is third from the end because the refresh that follows it adds two requests, the
    // profile and the catalogue. With the two from signIn there are five in all, and the save sits
    // at index 2.
    EXPECT_EQ(QJsonDocument::fromJson(r.stub.requests().at(r.stub.requests().size() - 3).body)
                  .object()
                  .value("app")
                  .toString(),
              "Lensmere");
    EXPECT_EQ(r.count("/v1/me"), 2);

    r.answers["/v1/app-budgets"] = {402, "Payment Required", "text/plain", "no credits", {}};
    std::optional<bool> deleted;
    r.store.deleteAppBudget(QString("Lensmere"), [&](bool b) { deleted = b; });
    r.settle();
    EXPECT_EQ(deleted, false);
    EXPECT_EQ(r.store.lastError(), "HTTP 402: no credits");
    // The count stays at 2 because a failed change starts no refresh, which also leaves the error
    // text in place.
    EXPECT_EQ(r.count("/v1/me"), 2);
}

// Walks one device sign-in from the code request to its expiry, second by second, with the gateway
// answering "authorization_pending" throughout.
TEST(KestCreditsAccountStoreTest, DeviceSignInFollowsItsScheduleOnTheClock) {
    Rig r;
    r.store.startDeviceSignIn();
    // The store reports signing in before the code request has run; the pending code appears only
    // once its answer is in.
    EXPECT_TRUE(r.store.isSigningIn());
    r.settle();
    ASSERT_TRUE(r.store.pendingDeviceSignIn());
    EXPECT_EQ(r.store.pendingDeviceSignIn()->userCode, "UC-1");
    EXPECT_EQ(QJsonDocument::fromJson(r.stub.requests().first().body).object().value("client").toString(),
              "Lensmere Linux");
    ASSERT_EQ(r.browser.opened.size(), 1);
    // The address that already carries the user code is preferred over the plain verification
    // page.
    EXPECT_EQ(r.browser.opened.first().toString(), "https://kestrolyn.com/d?c=UC-1");

    // expires_in 30 counts as 60 s; interval 1 as 3 s: a poll every 3 s, the last one at 60 s.
    for (int second = 1; second <= 60; ++second) {
        r.step(1'000);
        EXPECT_EQ(r.count("/v1/device/token"), second / 3) << "at " << second << " s";
    }
    EXPECT_FALSE(r.store.isSigningIn());
    EXPECT_EQ(r.store.lastError(), "Device approval code expired.");
    EXPECT_FALSE(r.store.pendingDeviceSignIn());
    // Another minute without a poll shows that expiry left no timer behind.
    r.step(60'000);
    EXPECT_EQ(r.count("/v1/device/token"), 20);
}

// Covers how the poll interval grows, the answers that end a device sign-in, and code replies with
// unusable addresses or numbers.
TEST(KestCreditsAccountStoreTest, DeviceSlowDownsAndEndings) {
    // Each slow_down adds 3 s up to 20 s.
    for (const auto& [interval, next] : QList<QPair<int, int>>{{16, 19}, {17, 20}, {19, 20}, {20, 20}}) {
        // The long lifetime of 600 s keeps expiry out of the way, so only the interval decides
        // when a poll comes.
        Rig r;
        r.answers["/v1/device/code"] = ok(
            QStringLiteral(
                R"({"device_code":"dc","user_code":"u","verification_uri":"https://kestrolyn.com/d","verification_uri_complete":"https://kestrolyn.com/d","expires_in":600,"interval":%1})")
                .arg(interval)
                .toUtf8());
        r.answers["/v1/device/token"] = {400, "Bad Request", "application/json", R"({"error":"slow_down"})", {}};
        r.store.startDeviceSignIn();
        r.settle();
        r.step(interval * 1000);
        ASSERT_EQ(r.count("/v1/device/token"), 1);
        // Stops one millisecond short of the expected time, and the next step supplies that
        // millisecond. For interval 19 the sum would be 22, so the second poll is due after the
        // capped 20 s.
        r.step(next * 1000 - 1);
        EXPECT_EQ(r.count("/v1/device/token"), 1) << interval;
        r.step(1);
        EXPECT_EQ(r.count("/v1/device/token"), 2) << interval;
    }
    struct Ending {
        QByteArray answer;
        std::optional<QString> error;
        bool signedIn;
    };
    for (const Ending& e :
         QList<Ending>{{R"({"error":"access_denied"})", QString("Device connection was denied."), false},
                       {R"({"error":"expired_token"})", QString("Device approval code expired."), false},
                       {R"({"access_token":"tok-D4"})", std::nullopt, true}}) {
        Rig r;
        // Even the refusals are sent with status 200 here, so the outcome must come from the error
        // field in the body.
        r.answers["/v1/device/token"] = ok(e.answer);
        r.store.startDeviceSignIn();
        r.settle();
        // The default interval of 1 is raised to 3 s, so this step brings exactly the first poll.
        r.step(3'000);
        EXPECT_EQ(r.store.lastError(), e.error) << e.answer.constData();
        EXPECT_EQ(r.store.isSignedIn(), e.signedIn);
        EXPECT_FALSE(r.store.isSigningIn());
        // Only the approval writes a token; after a denial or an expiry the manager still has
        // none.
        EXPECT_EQ(r.manager.savedToken(), e.signedIn ? std::optional<QString>("tok-D4") : std::nullopt);
    }
    // Verification pages that are not https never open; the code stays and polling goes on. Absurd
    // intervals are bounded.
    Rig r;
    // The raw string uses the delimiter j because the script address contains a closing bracket
    // followed by a quote, which would end a plain raw string early.
    r.answers["/v1/device/code"] = ok(
        R"j({"device_code":"dc","user_code":"u","verification_uri":"javascript:alert(1)","verification_uri_complete":"file:///etc/passwd","expires_in":-5,"interval":-7})j");
    r.store.startDeviceSignIn();
    r.settle();
    EXPECT_TRUE(r.browser.opened.isEmpty());
    EXPECT_TRUE(r.store.pendingDeviceSignIn());
    // An interval of -7 is raised to the 3 s minimum and the lifetime of -5 does not expire the
    // code at once, so a poll still goes out.
    r.step(3'000);
    EXPECT_EQ(r.count("/v1/device/token"), 1);
    r.answers["/v1/device/code"] = ok(
        R"({"device_code":"dc","user_code":"u","verification_uri":"https://kestrolyn.com/v","verification_uri_complete":"not a url","expires_in":1000000000,"interval":1000000000})");
    // Starting again while the first attempt is pending replaces it. The complete address is
    // unusable this time, so the plain verification page opens instead.
    r.store.startDeviceSignIn();
    r.settle();
    EXPECT_EQ(r.browser.opened.value(0).toString(), "https://kestrolyn.com/v");
    // The reply asks for a billion seconds between polls, yet one more poll falls within this
    // hour, so the count goes from 1 to 2.
    r.step(3'600'000);
    EXPECT_EQ(r.count("/v1/device/token"), 2);
}

// Runs the browser flow to its success, to its time-out and into collisions with the device flow.
// The scripted steps run inside the sign-in attempt, which is how a test acts while the store is
// waiting for the redirect.
TEST(KestCreditsAccountStoreTest, BrowserSignInPublishesItsPageAndEndsOnTheClock) {
    Rig r;
    QList<QUrl> published;
    // The signal also fires when the address is cleared, so only set values are collected.
    QObject::connect(&r.store, &KestCreditsAccountStore::pendingConnectURLChanged, [&] {
        if (r.store.pendingConnectURL()) published << *r.store.pendingConnectURL();
    });
    // The first step delivers the work already posted to the clock while the browser is open; the
    // second plays the redirect that carries the code.
    r.browser.steps = {ScriptedBrowser::doing([&] { r.clock.runPosted(); }),
                       ScriptedBrowser::get("/?state=STATE&code=c1")};
    r.store.startOneClickSignIn();
    EXPECT_TRUE(r.store.isSigningIn());
    r.settle();
    ASSERT_EQ(published.size(), 1);
    EXPECT_TRUE(published.first().toString().startsWith("https://kestrolyn.com/baglan?redirect_uri=http://127.0.0.1:"));
    EXPECT_TRUE(r.store.isSignedIn());
    EXPECT_FALSE(r.store.isSigningIn());
    // The page address is cleared once the attempt ends, so nothing is left for a user to open.
    EXPECT_FALSE(r.store.pendingConnectURL());
    EXPECT_EQ(r.manager.savedToken(), "tok-B2");

    // No redirect within 180 s on the store's clock: timed out.
    Rig late;
    // The browser never answers and moves the fake clock instead, so the three minutes cost no
    // real waiting.
    late.browser.steps = {ScriptedBrowser::doing([&] { late.clock.advance(180'000); })};
    late.store.startOneClickSignIn();
    late.settle();
    EXPECT_EQ(late.store.lastError(), KestCreditsError::simple(KestCreditsError::Kind::signInTimedOut).description());
    EXPECT_FALSE(late.store.isSigningIn());

    // A device sign-in started meanwhile ends the browser one, which then touches nothing.
    Rig both;
    both.browser.steps = {ScriptedBrowser::doing([&] { both.store.startDeviceSignIn(); })};
    both.store.startOneClickSignIn();
    both.clock.runOneDetached();  // the browser attempt, cancelled from inside by the device start
    both.settle();
    // Still signing in, but now because of the device flow: the ending browser attempt must not
    // reset a state it no longer owns.
    EXPECT_TRUE(both.store.isSigningIn());
    EXPECT_TRUE(both.store.pendingDeviceSignIn());
    EXPECT_EQ(both.store.lastError(), std::nullopt);
    // And the other way round: the cancelled device attempt sets no error.
    both.browser.steps = {ScriptedBrowser::doing([&] { both.store.cancelPendingSignIn(); })};
    both.store.startOneClickSignIn();
    // The device code is gone as soon as the browser sign-in starts, before any work has run.
    EXPECT_FALSE(both.store.pendingDeviceSignIn());
    both.settle();
    // Ten seconds are well past the 3 s poll interval, so a timer left over from the cancelled
    // device attempt would show up in the count below.
    both.step(10'000);
    EXPECT_FALSE(both.store.isSigningIn());
    EXPECT_EQ(both.store.lastError(), std::nullopt);
    EXPECT_EQ(both.count("/v1/device/token"), 0);
}

TEST(KestCreditsAccountStoreTest, PastedTokensPortalPagesAndSignOut) {
    Rig r;
    std::optional<bool> result;
    for (const char* bad : {" \n\t ", "tok with space", "tok\r\nX: 1"}) {
        // The callback comes before the call returns, so no settle is needed for a token that
        // fails the format check.
        r.store.saveManualToken(bad, [&](bool b) { result = b; });
        EXPECT_EQ(result, false) << bad;
        EXPECT_EQ(r.store.lastError(), "Please paste a valid Kestrolyn token.");
    }
    r.store.saveManualToken("  tok-P7 \n", [&](bool b) { result = b; });
    r.settle();
    EXPECT_EQ(result, true);
    EXPECT_EQ(r.manager.savedToken(), "tok-P7");
    // This is the first request of the test, so the three rejected pastes sent nothing. The token
    // goes out trimmed.
    EXPECT_EQ(r.stub.requests().first().header("Authorization"), "Bearer tok-P7");

    r.answers["/v1/me"] = {401, "Unauthorized", "application/json", "{}", {}};
    r.store.saveManualToken("tok-R8", [&](bool b) { result = b; });
    r.settle();
    EXPECT_EQ(result, false);
    EXPECT_EQ(r.store.lastError(), KestCreditsError::simple(KestCreditsError::Kind::unauthorized).description());

    // The profile's portal is used only on the built-in host; the store channel opens nothing.
    r.store.openTopUpPage(KestLanguage::tr);
    r.store.openBudgetsPage(KestLanguage::de);
    EXPECT_EQ(r.browser.opened,
              QList<QUrl>({QUrl("https://kestrolyn.com/kredi"), QUrl("https://kestrolyn.com/en/usage")}));
    // The override is shared by the whole process, so it is taken back right after the call;
    // otherwise later tests would run as the store channel.
    KestDistribution::setRuntimeOverride(KestDistributionChannel::appStore);
    r.store.openTopUpPage(KestLanguage::en);
    KestDistribution::setRuntimeOverride(std::nullopt);
    EXPECT_EQ(r.browser.opened.size(), 2);
    // The profile names a portal on another host, and the store must keep the built-in one.
    r.answers["/v1/me"] = ok(R"({"available_micros":5,"portal_url":"https://evil.example"})");
    r.store.saveManualToken("tok-A1");
    r.settle();
    EXPECT_EQ(r.store.portalBase(), "https://kestrolyn.com");

    // Sign-out forgets the account even when the gateway is down.
    r.answers["/v1/logout"] = {500, "Error", "text/plain", "", {}};
    r.store.signOut();
    r.settle();
    EXPECT_FALSE(r.store.isSignedIn());
    EXPECT_FALSE(r.store.profile());
    EXPECT_TRUE(r.store.activeAIProviders().isEmpty());
    EXPECT_EQ(r.manager.savedToken(), std::nullopt);
    // The failing sign-out request was sent once and is not repeated.
    EXPECT_EQ(r.count("/v1/logout"), 1);
}

// Balances pushed from outside are applied directly to the profile, without a request or a settle.
TEST(KestCreditsAccountStoreTest, LiveBalancesFoldIntoTheProfile) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> usd, credits;
        qint64 micros;
        bool low;
    };
    // A credit is 1,000 micros and a usd value counts 1,000,000, so 0.0625 credits are 62.5 and
    // round to 63. Negative values become 0, an infinite usd value is passed over in favour of the
    // credits, and 1,500,000 micros are low while 2,000,000 are not.
    const QList<Case> cases{{2.5, std::nullopt, 2'500'000, false},
                            {std::nullopt, 0.0625, 63, true},
                            {-3.0, std::nullopt, 0, true},
                            {std::nullopt, 1500.0, 1'500'000, true},
                            {std::nullopt, 2000.0, 2'000'000, false},
                            {inf, 5.0, 5'000, true}};
    for (const Case& c : cases) {
        Rig r;
        // Only the token is saved and nothing is refreshed, so the balance itself creates the
        // profile and marks the store signed in.
        r.manager.saveToken("tok-A1");
        r.store.applyLiveBillingBalance(c.usd, c.credits);
        ASSERT_TRUE(r.store.profile());
        EXPECT_EQ(r.store.profile()->availableMicros, c.micros);
        EXPECT_EQ(r.store.profile()->lowBalance, c.low);
        EXPECT_TRUE(r.store.isSignedIn());
    }
    Rig r;
    r.manager.saveToken("tok-A1");
    // With neither value usable no profile is created, rather than one showing a zero balance.
    r.store.applyLiveBillingBalance(std::nullopt, nan);
    EXPECT_FALSE(r.store.profile());
    r.store.applyLiveBillingBalance(1e300, std::nullopt);  // no micro count fits
    EXPECT_FALSE(r.store.profile());
    // After sign-out there is no account to update.
    r.store.signOut();
    r.settle();
    // The same 2.5 was accepted in the first case above, so it is the sign-out and not the number
    // that stops it here.
    r.store.applyLiveBillingBalance(2.5, std::nullopt);
    EXPECT_FALSE(r.store.isSignedIn());
    EXPECT_FALSE(r.store.profile());
}
