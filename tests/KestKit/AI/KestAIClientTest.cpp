// The chat client's requests, whole replies and errors against loopback stubs, and its pure readers.
#include "KestKit/AI/ChatFixture.h"
#include "KestKit/Credits/KestDistributionChannel.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <unistd.h>

using Kind = KestAIClientError::Kind;
using Reply = LoopbackHttpStub::Reply;

namespace {

// Any status but 200 gets the reason phrase "Status", so an expected error text built from these
// replies comes from the body or the status number, not from the phrase.
Reply json(int status, const QByteArray& body, KestHTTPHeaders headers = {}) {
    return {status, status == 200 ? "OK" : "Status", "application/json", body, std::move(headers)};
}

// Runs the call and turns a thrown KestAIClientError into a value, with nullopt when the call
// returns normally. An exception of an unrelated type is not caught here and fails the test, so it
// can't be mistaken for "no error". The error is returned by value because the caught object does
// not outlive its handler.
std::optional<KestAIClientError> clientError(const std::function<void()>& call) {
    try {
        call();
    } catch (const KestAIClientError& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace

TEST(KestAIClientTest, ProvidersAndConfigurationsKeepTheirDefaultsAndJSON) {
    PrivateSettings settings;
    EXPECT_EQ(rawValue(KestAIProvider::kestrolynCredits), "kestrolynCredits");
    // Raw values are matched with their case: "OpenAI" is not "openAI" and gives no provider,
    // rather than a near match.
    EXPECT_FALSE(fromRawValue<KestAIProvider>(u"OpenAI"));
    EXPECT_EQ(defaultEndpoint(KestAIProvider::ollamaLocal), "http://127.0.0.1:11434/api/chat");
    EXPECT_TRUE(defaultEndpoint(KestAIProvider::openAI).startsWith("https://"));
    // The stored address ends in a slash and the endpoint expected below has a single slash before
    // v1, so joining the two must not double it. The first defaultEndpoint checks need no stored
    // address; this one does, so the write has to come before it.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Kestrolyn", "Lensmere")
        .setValue(KestCreditsAccountManager::gatewayURLDefaultsKey, "https://gw.example/");
    EXPECT_EQ(defaultEndpoint(KestAIProvider::kestrolynCredits), "https://gw.example/v1/ai/chat/completions");
    EXPECT_EQ(KestAIConfig(KestAIProvider::kestrolynCredits).model, "kestrolyn-auto");
    EXPECT_EQ(KestAIConfig(KestAIProvider::openAI, QString(), QString()).endpointURL, "");  // empty stays empty

    const KestAIConfig config(KestAIProvider::openAI, QString("https://x.example/v1/chat/completions"), QString("m"));
    EXPECT_EQ(KestAIConfig::fromJson(config.toJson()), config);
    // One row each for a missing model, a provider in the wrong case and a null address. Each one
    // rejects the whole configuration instead of being filled from the provider's defaults, which
    // the constructor does do when it gets just the provider.
    for (const char* bad :
         {R"({"provider":"openAI","endpointURL":"x"})", R"({"provider":"OpenAI","endpointURL":"x","model":"m"})",
          R"({"provider":"openAI","endpointURL":null,"model":"m"})"})
        EXPECT_FALSE(KestAIConfig::fromJson(QJsonDocument::fromJson(bad).object())) << bad;

    KestDistribution::setRuntimeOverride(KestDistributionChannel::appStore);
    EXPECT_EQ(kestDisplayName(KestAIProvider::kestrolynCredits), "Kestrolyn Credits");
    KestDistribution::setRuntimeOverride(KestDistributionChannel::directWeb);
    EXPECT_EQ(kestDisplayName(KestAIProvider::kestrolynCredits), "Kestrolyn Credits (kestrolyn.com)");
    // The override is set through a static call and would stay in force for later tests, so it is
    // cleared here. The checks above are EXPECT, which carry on after a failure, so a wrong name
    // does not skip this line.
    KestDistribution::setRuntimeOverride(std::nullopt);
}

// Two tables share one fixture. The first sends each row and inspects what arrived at the stub;
// the second expects an error before any request leaves. Rows differ in provider, address and key,
// because what may be sent depends on all three together.
TEST(KestAIClientTest, EachRequestCarriesOnlyTheKeyAndHeadersItsAddressMayHave) {
    ChatFixture f;
    // The two stubs answer in different shapes, a choices list here and a bare message on the
    // other, and complete must read "ok" from both whatever the provider is.
    f.gateway.serve(json(200, R"({"choices":[{"message":{"content":"ok"}}]})"));
    f.other.serve(json(200, R"({"message":{"content":"ok"}})"));
    const QString elsewhere = f.other.origin() + "/v1/chat/completions";
    struct Case {
        const char* what;
        KestAIConfig config;
        std::optional<QString> key;
        LoopbackHttpStub* server;
        QByteArray authorization;  // "" when none may be sent
        bool appHeader;
        QJsonValue stream;  // undefined when the member must be absent
    };
    // Keys are trimmed, so " sk-1 " goes out as "Bearer sk-1", and a key of nothing but blanks
    // counts as not given: at the gateway "  \n" falls back to the saved token. The last row keeps
    // the credits provider but points it at the other stub, where the given key is sent without
    // the app header. The address decides about that header, not the provider alone.
    const Case cases[] = {
        {"ollama never sends a key", f.config(KestAIProvider::ollamaLocal, f.other.origin() + "/api/chat"),
         QString("k"), &f.other, "", false, false},
        {"openai sends its key to this user's loopback server", f.config(KestAIProvider::openAI, elsewhere),
         QString(" sk-1 "), &f.other, "Bearer sk-1", false, QJsonValue::Undefined},
        {"openai on loopback needs no key", f.config(KestAIProvider::openAI, elsewhere), std::nullopt, &f.other, "",
         false, QJsonValue::Undefined},
        {"credits with a key sends it and the app header", f.credits(), QString("given-1"), &f.gateway,
         "Bearer given-1", true, QJsonValue::Undefined},
        {"credits with blanks falls back to the saved token", f.credits(), QString("  \n"), &f.gateway,
         "Bearer saved-token-1", true, QJsonValue::Undefined},
        {"credits elsewhere sends only the given key", f.config(KestAIProvider::kestrolynCredits, elsewhere),
         QString("given-2"), &f.other, "Bearer given-2", false, QJsonValue::Undefined},
    };
    for (const Case& c : cases) {
        // Rows share the stubs, so the count is taken before each call and must grow by exactly
        // one: no retry and no extra probe.
        const qsizetype before = c.server->requests().size();
        EXPECT_EQ(f.client->complete("sys", "user", c.config, c.key), "ok") << c.what;
        // This has to be an ASSERT: had nothing arrived, last() would hand back the previous row's
        // request, or read an empty list, and the checks below would judge the wrong thing.
        ASSERT_EQ(c.server->requests().size(), before + 1) << c.what;
        const auto& request = c.server->requests().last();
        EXPECT_EQ(request.method, "POST") << c.what;
        EXPECT_EQ(request.header("Content-Type"), "application/json") << c.what;
        EXPECT_EQ(request.header("Authorization"), c.authorization) << c.what;
        EXPECT_EQ(!request.header("X-Kestrol-App").isEmpty(), c.appHeader) << c.what;
        EXPECT_TRUE(request.header("Accept").isEmpty() || request.header("Accept") != "text/event-stream") << c.what;
        const QJsonObject body = bodyOf(request);
        EXPECT_EQ(body["model"], "model-1") << c.what;
        // Comparing whole arrays fixes the order, system before user, and rules out any further
        // message or member.
        EXPECT_EQ(body["messages"], (QJsonArray{QJsonObject{{"role", "system"}, {"content", "sys"}},
                                                QJsonObject{{"role", "user"}, {"content", "user"}}}))
            << c.what;
        // QJsonObject::value gives Undefined for an absent key, and Undefined equals neither false
        // nor null. One comparison therefore covers both kinds of row: Ollama must be told false
        // outright, while the others must not have the member at all.
        EXPECT_EQ(body.value("stream"), c.stream) << c.what;
    }
    // The gateway's last request is the saved-token row, since the row after it goes to the other
    // stub.
    EXPECT_TRUE(f.gateway.requests().last().header("X-Kestrol-App").endsWith(" Linux"));

    // Refused before anything is sent.
    struct Refusal {
        const char* what;
        KestAIConfig config;
        std::optional<QString> key;
        Kind kind;
    };
    // Address faults give invalidEndpoint even when a key is present, and key faults give
    // missingAPIKey at an acceptable https address. A key with a line break inside is refused
    // outright, because sent as it is it would end the Authorization line and start a header of
    // its own. The last row has no key and a stub's address: the saved token that the gateway row
    // above could fall back on is not used there, so the call ends as a missing key.
    const Refusal refusals[] = {
        {"blank address", f.config(KestAIProvider::openAI, "  "), std::nullopt, Kind::invalidEndpoint},
        {"not an address", f.config(KestAIProvider::openAI, "::not a url"), std::nullopt, Kind::invalidEndpoint},
        {"a file", f.config(KestAIProvider::ollamaLocal, "file:///etc/passwd"), std::nullopt, Kind::invalidEndpoint},
        {"plain http elsewhere with a key", f.config(KestAIProvider::openAI, "http://example.com/v1/chat"),
         QString("sk-1"), Kind::invalidEndpoint},
        {"credits over plain http elsewhere", f.config(KestAIProvider::kestrolynCredits, "http://example.com/v1"),
         QString("k"), Kind::invalidEndpoint},
        {"openai with blanks", f.config(KestAIProvider::openAI, "https://api.example.invalid/v1"), QString("   "),
         Kind::missingAPIKey},
        {"a key that would break its header line", f.config(KestAIProvider::openAI, "https://api.example.invalid/v1"),
         QString("sk-1\r\nX-Injected: 1"), Kind::missingAPIKey},
        {"the saved token never leaves for another host", f.config(KestAIProvider::kestrolynCredits, elsewhere),
         std::nullopt, Kind::missingAPIKey},
    };
    // Both stubs are counted together before the refusals and compared again after them. The row
    // aimed at a live stub would raise this total if its request got out.
    const qsizetype sent = f.gateway.requests().size() + f.other.requests().size();
    for (const Refusal& r : refusals) {
        // A request that did go out to one of the unreachable hosts would fail in transfer, not
        // with the kind its row expects.
        const auto error = clientError([&] { f.client->complete("s", "u", r.config, r.key); });
        ASSERT_TRUE(error) << r.what;
        EXPECT_EQ(error->kind(), r.kind) << r.what;
    }
    EXPECT_EQ(f.gateway.requests().size() + f.other.requests().size(), sent);
}

TEST(KestAIClientTest, AKeyGoesToALoopbackServerOnlyWhenThisUserListensThere) {
    QTemporaryDir proc;
    // Writes one hand-made socket table into the directory that stands in for the system's own.
    // The ASSERT in it leaves this lambda, not the test, so after a failed open the checks below
    // still run, against a missing table. The column titles come first, as in the real tables, so
    // the reader has to get past a line that holds no socket.
    const auto table = [&](const char* name, const QByteArray& rows) {
        QFile file(proc.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n" +
            rows);
    };
    const QByteArray me = QByteArray::number(::getuid());
    table("tcp", "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     " + me +
                     "        0 1 1\n"
                     "   1: 0100007F:1F91 00000000:0000 0A 00000000:00000000 00:00000000 00000000   4242        0 2 1\n"
                     "   2: 0100007F:1F92 0100007F:9000 01 00000000:00000000 00:00000000 00000000     " +
                     me + "        0 3 1\n");
    // Puts this user on port 1F91 as well, listening on every IPv6 address. The port now has one
    // own and one foreign listener, spread over the two tables, so stopping at the first own row,
    // or reading one table alone, could give the wrong answer.
    table("tcp6",
          "   0: 00000000000000000000000000000000:1F91 00000000000000000000000000000000:0000 0A 00000000:00000000 "
          "00:00000000 00000000     " +
              me + "        0 4 1\n");
    EXPECT_TRUE(KestAIClient::loopbackListenerIsOurs(0x1F90, proc.path()));
    EXPECT_FALSE(KestAIClient::loopbackListenerIsOurs(0x1F91, proc.path()));  // another user listens too
    EXPECT_FALSE(KestAIClient::loopbackListenerIsOurs(0x1F92, proc.path()));  // connected, not listening
    // Port 0x1F93 is in neither table: no listener at all is a no, not a yes for want of a
    // stranger.
    EXPECT_FALSE(KestAIClient::loopbackListenerIsOurs(0x1F93, proc.path()));
    LoopbackHttpStub stub;  // this process's own listener, in the real tables
    EXPECT_TRUE(KestAIClient::loopbackListenerIsOurs(stub.port()));
}

TEST(KestAIClientTest, WholeRepliesGiveTheirContentOrTheRightError) {
    ChatFixture f({400, 400});
    const KestAIConfig config = f.config(KestAIProvider::openAI, f.other.origin() + "/v1/chat/completions");
    struct Case {
        const char* what;
        Reply reply;
        // A row sets either content or kind, and content picks the branch in the loop. An expected
        // "" is thus a successful reply with empty text, which is not the same as an unset
        // content, where an error must be thrown.
        std::optional<QString> content;
        std::optional<Kind> kind;
    };
    // Shapes are tried in turn until one yields text: a choices list whose parts hold no text lets
    // the reader go on to "response" and return "r". Blank text does count as found, so two blanks
    // are trimmed to "" and do not end as emptyResponse. The oversized row holds 9 << 20 letters,
    // 9437184 bytes against a cap of 8388608, in well-formed JSON, so its size is the one thing
    // that can fail it.
    const Case cases[] = {
        {"choice text, trimmed", json(200, R"({"choices":[{"message":{"content":"  hi there \n"}}]})"), "hi there", {}},
        {"two blanks are content", json(200, R"({"choices":[{"message":{"content":"  "}}]})"), "", {}},
        {"parts joined by a line feed",
         json(200, R"({"choices":[{"message":{"content":[{"text":"a"},{"x":1},{"text":"b"}]}}]})"),
         "a\nb",
         {}},
        {"parts without text fall through",
         json(200, R"({"choices":[{"message":{"content":[{"x":1}]}}],"response":"r"})"),
         "r",
         {}},
        {"ollama message", json(200, R"({"message":{"role":"assistant","content":"m"},"done":true})"), "m", {}},
        {"ollama generate", json(200, R"({"response":" g "})"), "g", {}},
        {"nothing recognisable", json(200, R"({"id":"x"})"), {}, Kind::emptyResponse},
        {"HTML", {200, "OK", "text/html", "<html>hi</html>", {}}, {}, Kind::emptyResponse},
        {"past 8 MiB", json(200, R"({"response":")" + QByteArray(9 << 20, 'a') + "\"}"), {}, Kind::emptyResponse},
        {"402", json(402, R"({"message":"top up"})"), {}, Kind::insufficientCredits},
        {"500", json(500, R"({"error":{"message":"","type":"server_error"}})"), {}, Kind::httpError},
    };
    for (const Case& c : cases) {
        f.other.serve(c.reply);
        if (c.content) {
            EXPECT_EQ(f.client->complete("s", "u", config), *c.content) << c.what;
        } else {
            const auto error = clientError([&] { f.client->complete("s", "u", config); });
            ASSERT_TRUE(error) << c.what;
            EXPECT_EQ(error->kind(), *c.kind) << c.what;
        }
    }
    // A server that never answers fails by its inactivity time-out, as a transfer failure.
    f.other.stall();
    EXPECT_THROW(f.client->complete("s", "u", config), KestCreditsTransportError);
    // Cancelling stops the wait.
    f.other.stall();
    // The token is already cancelled when complete receives it, and the stalled server sends no
    // reply that could end the call instead.
    KestCancelToken cancel = KestCancelToken::make();
    cancel.cancel();
    EXPECT_THROW(f.client->complete("s", "u", config, std::nullopt, cancel), KestCreditsTransportError);
    EXPECT_TRUE(f.billing.empty());  // not the credits provider
}

TEST(KestAIClientTest, FailedRepliesAreReadAsTheGatewayMeantThem) {
    struct Case {
        int status;
        QByteArray body;
        KestAIClientError expected;
    };
    const QString thousand = QString(1000, u'x');
    // A 402 splits in two. The budget code is recognised in any case, in JSON or in plain text,
    // and brings the app and message when they are there; another 402 is insufficientCredits, with
    // a message only if the body has one, so the bare code "insufficient_credits" leaves it unset.
    // For other statuses a non-empty message wins over the error's own text, an empty one gives
    // way to the type, plain text is cut at 300 characters, and bytes that are not UTF-8 give "".
    const Case cases[] = {
        {402, R"({"error":{"code":"APP_BUDGET_EXCEEDED","app":"Lensmere","message":"Daily cap reached"}})",
         KestAIClientError::appBudgetExceeded(QString("Lensmere"), QString("Daily cap reached"))},
        {402, "Error: app_budget_exceeded for this app",
         KestAIClientError::appBudgetExceeded(std::nullopt, std::nullopt)},
        {402, R"({"message":"Balance too low"})", KestAIClientError::insufficientCredits(QString("Balance too low"))},
        {402, R"({"error":"insufficient_credits","code":7})", KestAIClientError::insufficientCredits(std::nullopt)},
        {500, R"({"error":{"message":"","type":"server_error"}})", KestAIClientError::httpError(500, "server_error")},
        {429, R"({"error":"rate_limited","message":"slow down"})", KestAIClientError::httpError(429, "slow down")},
        {503, thousand.toUtf8(), KestAIClientError::httpError(503, thousand.left(300))},
        {500, "\xff\xfe bad", KestAIClientError::httpError(500, "")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KestAIClient::parseHTTPError(c.status, c.body), c.expected) << c.body.constData();
    // Cut by user-perceived characters: an e with a combining accent is one.
    const QString accented = QString("e\u0301").repeated(400);
    // Each accented letter takes two UTF-16 units, so 400 of them are 800 units. A cut after 300
    // visible letters keeps 600 units, hence left(600); counting units instead would keep 150
    // letters.
    EXPECT_EQ(KestAIClient::parseHTTPError(500, accented.toUtf8()).message(), accented.left(600));
}

TEST(KestAIClientTest, MessagesFollowTheLanguageAndTheChannel) {
    KestDistribution::setRuntimeOverride(KestDistributionChannel::directWeb);
    // The blanks around both texts are there to be trimmed: the name opens the sentence without
    // them, and the server's message ends it as "(cap 10)".
    const auto budget = KestAIClientError::appBudgetExceeded(QString(" Lensmere "), QString(" cap 10 "));
    EXPECT_EQ(
        budget.localizedDescription(KestLanguage::en),
        "Lensmere reached its Kestrolyn credit spending limit. Increase or remove the limit from the Credits menu or "
        "kestrolyn.com/en/usage, or switch to your own API key / local Ollama. (cap 10)");
    EXPECT_TRUE(budget.localizedDescription(KestLanguage::tr).startsWith("Lensmere için belirlediğiniz"));
    // The site's path changes with the language too: kullanim in Turkish, en/usage in English.
    EXPECT_TRUE(budget.localizedDescription(KestLanguage::tr).contains("kestrolyn.com/kullanim"));
    // A message of blanks counts as none, so the text ends without an empty pair of brackets.
    EXPECT_EQ(KestAIClientError::insufficientCredits(QString("  ")).localizedDescription(KestLanguage::en),
              "Insufficient Kestrolyn Credits. Top up at kestrolyn.com/en/credits or switch to your own API key / "
              "local Ollama.");
    EXPECT_EQ(KestAIClientError::httpError(418, "teapot").localizedDescription(KestLanguage::tr), "HTTP 418: teapot");
    EXPECT_EQ(KestAIClientError::missingAPIKey().localizedDescription(KestLanguage::tr),
              "Bu sağlayıcı için API anahtarı veya Kestrolyn kredi jetonu gereklidir.");
    // On this channel the same error must not point to the website in either language. The missing
    // app name becomes "This app", and the missing message adds nothing at the end.
    KestDistribution::setRuntimeOverride(KestDistributionChannel::appStore);
    EXPECT_EQ(
        KestAIClientError::appBudgetExceeded(std::nullopt, std::nullopt).localizedDescription(KestLanguage::en),
        "This app reached its Kestrolyn credit spending limit. Increase or remove the limit from the Credits menu, "
        "or switch to your own API key / local Ollama.");
    EXPECT_FALSE(KestAIClientError::appBudgetExceeded(std::nullopt, std::nullopt)
                     .localizedDescription(KestLanguage::tr)
                     .contains("kestrolyn.com"));
    KestDistribution::setRuntimeOverride(std::nullopt);
}

TEST(KestAIClientTest, TheLiveBalanceComesFromTheBodyThenTheHeaders) {
    // Both arguments are passed on by address and live until the lambda returns, so the balance
    // must not keep pointers into them.
    const auto read = [](const char* body, KestHTTPHeaders headers) {
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        return KestAIClient::extractBillingBalance(&headers, &object);
    };
    // Micros are millionths: 2500000 / 1000000 = 2.5. Credits are not mentioned and stay unset
    // rather than 0.
    EXPECT_EQ(read(R"({"kestrolyn_billing":{"available_micros":2500000}})", {}),
              (KestAIBillingBalance{2.5, std::nullopt}));
    // Numbers may arrive as text, with blanks around them: " 4.20 " is read as 4.2 and "12" as 12.
    EXPECT_EQ(read(R"({"kestrolyn_billing":{"available_usd":" 4.20 ","credits_available":"12"}})", {}),
              (KestAIBillingBalance{4.2, 12}));
    // The body offers no usable number, so dollars come from the header, found despite its
    // lower-case name and read past its leading blank as 7.5. "inf" is no usable number either,
    // which leaves credits unset.
    EXPECT_EQ(read(R"({"kestrolyn_billing":{"available_usd":"NaN","credits_available":1e400}})",
                   {{"x-kestrol-available-usd", " 7.5"}, {"X-Kestrol-Credits-Available", "inf"}}),
              (KestAIBillingBalance{7.5, std::nullopt}));
    // When both sources state the same amount the body wins: 3, not the header's 9.
    EXPECT_EQ(read(R"({"kestrolyn_billing":{"available_usd":3}})", {{"X-Kestrol-Available-Usd", "9"}}),
              (KestAIBillingBalance{3, std::nullopt}));
    // Either source may be null; with neither, the result is a balance with nothing set.
    EXPECT_EQ(KestAIClient::extractBillingBalance(nullptr, nullptr), KestAIBillingBalance{});

    // A whole credits reply reports it once; a failed one never does.
    ChatFixture f;
    f.gateway.serve(json(200,
                         R"({"choices":[{"message":{"content":"ok"}}],"kestrolyn_billing":{"credits_available":40}})",
                         {{"X-Kestrol-Available-Usd", "1.25"}}));
    EXPECT_EQ(f.client->complete("s", "u", f.credits()), "ok");
    ASSERT_EQ(f.billing.size(), 1u);
    // Each amount falls back by itself: credits come from the body, 40, while the dollars the body
    // lacks come from the header, 1.25.
    EXPECT_EQ(f.billing[0], (KestAIBillingBalance{1.25, 40}));
    // This failed reply carries a balance header of its own, so the count staying at 1 shows that
    // the balance was passed over, not that there was none to report.
    f.gateway.serve(json(402, R"({"message":"no"})", {{"X-Kestrol-Available-Usd", "0"}}));
    EXPECT_THROW(f.client->complete("s", "u", f.credits()), KestAIClientError);
    EXPECT_EQ(f.billing.size(), 1u);
}
