// The tool loop over HTTP: the tool request each provider gets, the Ollama retry, the gateway's
// token and balance, and the failures, against the chat tests' loopback stubs.
#include "ChatFixture.h"
#include "KestKit/AI/KestAgentChatEngine.h"
#include "KestKit/Utilities/KestJSONWriter.h"

#include <gtest/gtest.h>

namespace {

using Engine = KestAgentChatEngine;
using Kind = KestAIClientError::Kind;
using Reply = LoopbackHttpStub::Reply;

Reply json(int status, const QByteArray& body) {
    return {status, status == 200 ? "OK" : "Status", "application/json", body, {}};
}

// The arguments are a JSON object written inside a JSON string. The backslashes belong to that
// inner string and reach the engine as they stand, because the literal is raw.
const QByteArray kCallsClick =
    R"({"choices":[{"message":{"role":"assistant","tool_calls":[{"id":"c1","type":"function","function":{"name":"click","arguments":"{\"target\":\"#go\"}"}}]}}]})";

// Joins the engine to the chat fixture. The base is built first, so session and manager are ready
// when the engine's initializer uses them. The billing callback holds this, so the fixture must
// stay where it was made, and it takes billingMutex before it adds to the list.
struct EngineFixture : ChatFixture {
    Engine engine{session, *manager, [this](std::optional<double> usd, std::optional<double> credits) {
                      std::lock_guard lock(billingMutex);
                      billing.push_back({usd, credits});
                  }};
    QList<KestAgentToolDefinition> tools{
        KestAgentToolDefinition("click", "Clicks an element.", {{"type", AnySendableValue::string("object")}})};
    QList<KestAgentToolCall> executed;

    // Runs one goal with an empty history. The executor notes each call and answers "clicked",
    // which becomes the content of the tool message in the next request.
    QString run(const KestAIConfig& config, const std::optional<QString>& key = std::nullopt, int maxSteps = 5) {
        return engine.runAgentLoop(
            "sys", {}, "go", tools, config, key, maxSteps, [](const KestAgentStepRecord&) {},
            [this](const KestAgentToolCall& call) {
                executed.append(call);
                return KestAgentToolResult{true, "clicked", false};
            });
    }
};

// An empty result means that the call returned normally. Only KestAIClientError is caught, so
// another kind of exception leaves this helper and fails the test.
std::optional<KestAIClientError> failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const KestAIClientError& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace

TEST(KestAgentChatEngineTest, SendsTheWholeConversationWithToolsAndAKey) {
    EngineFixture f;
    int count = 0;
    // The first request is answered with a tool call and later ones with text, so the loop takes
    // exactly two requests.
    f.other.serveWith([&](const LoopbackHttpStub::Request&) {
        return json(200, ++count == 1 ? kCallsClick : R"({"choices":[{"message":{"content":" Clicked it. "}}]})");
    });
    // Both the key and the final answer come with spaces around them, and both must be trimmed:
    // the header below reads "Bearer sk-own".
    EXPECT_EQ(f.run(f.config(KestAIProvider::openAI, f.other.origin() + "/v1/chat/completions"), " sk-own "),
              "Clicked it.");
    ASSERT_EQ(f.other.requests().size(), 2);
    EXPECT_EQ(f.executed.size(), 1);
    const LoopbackHttpStub::Request& second = f.other.requests()[1];
    EXPECT_EQ(second.method, "POST");
    EXPECT_EQ(second.header("Authorization"), "Bearer sk-own");
    EXPECT_TRUE(second.header("X-Kestrol-App").isEmpty());
    const QJsonObject body = bodyOf(second);
    // Written message by message as the conversation grew, yet byte for byte the writer's form.
    EXPECT_EQ(second.body, KestJSONWriter::compact(body));
    EXPECT_EQ(body["model"], "model-1");
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["tool_choice"], "auto");
    EXPECT_EQ(body["tools"].toArray().at(0)["function"]["name"], "click");
    const QJsonArray messages = body["messages"].toArray();
    // Two messages open the run, from "sys" and "go", as the history is empty. The assistant's
    // call and the tool's result follow at 2 and 3, tied together by the id c1.
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages.at(2)["tool_calls"].toArray().at(0)["id"], "c1");
    EXPECT_EQ(messages.at(3).toObject(),
              (QJsonObject{{"role", "tool"}, {"tool_call_id", "c1"}, {"name", "click"}, {"content", "clicked"}}));

    // No key for an OpenAI service off this machine: nothing is sent.
    const auto missing =
        failure([&] { f.run(f.config(KestAIProvider::openAI, "https://chat.example/v1/chat/completions"), "  "); });
    ASSERT_TRUE(missing);
    // A key of spaces alone counts as none.
    EXPECT_EQ(missing->kind(), Kind::missingAPIKey);
    EXPECT_EQ(failure([&] { f.run(f.config(KestAIProvider::openAI, "not a url at all"), "k"); })->kind(),
              Kind::invalidEndpoint);
    EXPECT_EQ(f.other.requests().size(), 2);
}

TEST(KestAgentChatEngineTest, OllamaThatRefusesToolsIsAskedOnceMoreWithoutThem) {
    EngineFixture f;
    const KestAIConfig ollama = f.config(KestAIProvider::ollamaLocal, f.other.origin() + "/api/chat");
    // The stub decides by the request itself: it refuses as long as "tools" is present, so an
    // answer can only come from a request without them.
    f.other.serveWith([](const LoopbackHttpStub::Request& request) {
        // The refusal spells "Tools" with a capital, so the engine must not depend on case when it
        // recognises the message.
        if (bodyOf(request).contains("tools"))
            return json(400, R"({"error":"registry.ollama.ai/library/x does not support Tools"})");
        return json(200, R"({"message":{"role":"assistant","content":"Plain answer."},"done":true})");
    });
    EXPECT_EQ(f.run(ollama, "ignored-key"), "Plain answer.");
    ASSERT_EQ(f.other.requests().size(), 2);
    EXPECT_FALSE(bodyOf(f.other.requests()[0]).contains("tool_choice"));
    // A key was passed in, yet it is not sent to a local Ollama.
    EXPECT_TRUE(f.other.requests()[0].header("Authorization").isEmpty());
    EXPECT_FALSE(bodyOf(f.other.requests()[1]).contains("tools"));

    // Another 400, or the same from another provider, is the error it is.
    struct Row {
        KestAIConfig config;
        QByteArray body;
    };
    // Each row lacks one of the two conditions for a retry: the first is Ollama, but its message
    // does not mention tools, and the second mentions them but comes from another provider.
    const Row rows[] = {
        {ollama, R"({"error":"bad request"})"},
        {f.config(KestAIProvider::openAI, f.other.origin() + "/v1/chat/completions"), R"({"error":"no tools here"})"}};
    for (const Row& row : rows) {
        LoopbackHttpStub& server = f.other;
        const qsizetype before = server.requests().size();
        server.serve(json(400, row.body));
        const auto error = failure([&] { f.run(row.config, "key"); });
        ASSERT_TRUE(error) << row.body.constData();
        EXPECT_EQ(error->kind(), Kind::httpError);
        EXPECT_EQ(error->statusCode(), 400);
        // Exactly one more request shows that the engine did not ask again.
        EXPECT_EQ(server.requests().size(), before + 1);
    }
}

TEST(KestAgentChatEngineTest, GatewayRunsUseTheSavedTokenAndReportTheBalanceEachStep) {
    EngineFixture f;
    int count = 0;
    // The first reply's tool call has no id and gives its arguments as an object, not as a string
    // of JSON. The loop must run it all the same and go on to the second request.
    f.gateway.serveWith([&](const LoopbackHttpStub::Request&) {
        return json(
            200,
            ++count == 1
                ? QByteArray(
                      R"({"choices":[{"message":{"tool_calls":[{"function":{"name":"click","arguments":{}}}]}}],"kestrolyn_billing":{"credits_available":40}})")
                : QByteArray(
                      R"({"choices":[{"message":{"content":""}}],"kestrolyn_billing":{"credits_available":39}})"));
    });
    // The blank key gives way to the saved token, and the empty final content is replaced by
    // "Done."
    EXPECT_EQ(f.run(f.credits(), " \t "), "Done.");
    ASSERT_EQ(f.gateway.requests().size(), 2);
    EXPECT_EQ(f.gateway.requests()[0].header("Authorization"), "Bearer saved-token-1");
    EXPECT_FALSE(f.gateway.requests()[0].header("X-Kestrol-App").isEmpty());
    // One entry for each reply, in order: 40 credits, then 39. No dollar amount was sent, so that
    // half stays empty.
    EXPECT_EQ(f.billing, (std::vector<KestAIBillingBalance>{{std::nullopt, 40}, {std::nullopt, 39}}));

    // With the saved token gone and no key given, the run fails before anything is sent, so the
    // gateway's count stays at 2.
    f.manager->clearLocalToken();
    EXPECT_EQ(failure([&] { f.run(f.credits()); })->kind(), Kind::missingAPIKey);
    EXPECT_EQ(f.gateway.requests().size(), 2);
}

TEST(KestAgentChatEngineTest, BrokenRepliesEndTheRunWithTheirError) {
    EngineFixture f;
    const KestAIConfig config = f.config(KestAIProvider::openAI, f.other.origin() + "/v1/chat/completions");
    struct Row {
        const char* what;
        Reply reply;
        Kind kind;
    };
    // The first four rows come with status 200, so it is the body that makes them fail. The long
    // one is well-formed JSON holding 10,485,760 letters, and it must end in an error instead of
    // being returned as the answer. In the last row the code in the body decides, giving a kind of
    // its own in place of httpError.
    const Row rows[] = {
        {"a JSON array", json(200, "[1]"), Kind::emptyResponse},
        {"HTML", {200, "OK", "text/html", "<html></html>", {}}, Kind::emptyResponse},
        {"no reply form", json(200, R"({"id":"x"})"), Kind::emptyResponse},
        {"10 MB of text", json(200, R"({"response":")" + QByteArray(10 << 20, 'a') + "\"}"), Kind::emptyResponse},
        {"a spent budget", json(402, R"({"error":{"code":"APP_BUDGET_EXCEEDED","app":"Lensmere","message":"cap"}})"),
         Kind::appBudgetExceeded},
    };
    for (const Row& row : rows) {
        f.other.serve(row.reply);
        const auto error = failure([&] { f.run(config, "k"); });
        ASSERT_TRUE(error) << row.what;
        EXPECT_EQ(error->kind(), row.kind) << row.what;
    }
    // Tool calls in broken JSON run with no arguments rather than ending the run.
    int count = 0;
    // The arguments string breaks off after "target":, so it cannot be parsed, although the reply
    // around it is valid JSON.
    f.other.serveWith([&](const LoopbackHttpStub::Request&) {
        return json(
            200,
            ++count == 1
                ? QByteArray(
                      R"({"choices":[{"message":{"tool_calls":[{"id":"x","function":{"name":"click","arguments":"{\"target\":"}}]}}]})")
                : QByteArray(R"({"choices":[{"message":{"content":"ok"}}]})"));
    });
    EXPECT_EQ(f.run(config, "k"), "ok");
    // The fixture is shared with the rows above, so a count of one also shows that none of the
    // broken replies ran a tool.
    ASSERT_EQ(f.executed.size(), 1);
    EXPECT_TRUE(f.executed[0].arguments.empty());
}

TEST(KestAgentChatEngineTest, FriendlyTextsNameTheLikelyCause) {
    struct Row {
        QString description;
        QString english;
    };
    const QString local =
        "Could not reach your local AI server (Ollama / LM Studio). Start it or switch to Kestrolyn Credits in AI "
        "Settings.";
    const QString auth = "Authentication failed. Check your Kestrolyn sign-in or API key in Settings → AI Assistant.";
    // The first two rows lead to the local server text, one through a message with a loopback
    // address and one through a refused connection. The next two lead to the sign-in text, by
    // status number and by word. A text that fits neither comes back unchanged.
    const Row rows[] = {
        {"Error transferring http://127.0.0.1:11434/api/chat - server replied: Not Found", local},
        {"Connection refused", local},
        {"HTTP 401 from proxy", auth},
        {"Unauthorized", auth},
        {"Something else broke", "Something else broke"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Engine::friendlyErrorMessage(KestError(row.description), KestLanguage::en), row.english)
            << row.description.toStdString();
    // Lower case here and a capital in the table above, so the match must ignore case. The
    // language changes only the sentence that is returned.
    EXPECT_TRUE(Engine::friendlyErrorMessage(KestError("connection refused"), KestLanguage::tr)
                    .startsWith("Yerel AI motoruna"));
    // The engine's own error type already has a text for each language, so it is returned as it
    // is, even for a 401, and is not matched by its wording.
    const KestAIClientError own = KestAIClientError::httpError(401, "nope");
    EXPECT_EQ(Engine::friendlyErrorMessage(own, KestLanguage::en), own.localizedDescription(KestLanguage::en));
    EXPECT_EQ(Engine::friendlyErrorMessage(KestAIClientError::missingAPIKey(), KestLanguage::tr),
              KestAIClientError::missingAPIKey().localizedDescription(KestLanguage::tr));
}
