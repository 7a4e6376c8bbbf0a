// The tool loop against a scripted model: each test gives the replies the model sends, in the
// forms providers send them, and checks what the loop sent back, ran and returned.
#include "KestKit/AI/KestAgentChatEngine.h"
#include "KestKit/Utilities/KestJSONWriter.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace {

using Engine = KestAgentChatEngine;
using Value = AnySendableValue;

const QString kMaxSteps = "Reached maximum tool steps for this turn. Ask a follow-up to continue.";

// A literal that does not parse gives an empty object and no error here, so a typo shows up only
// in the checks that follow.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// A reply whose message asks for `name` natively.
QJsonObject nativeCall(const QString& name, const QString& arguments = "{}", const QString& id = "call-1") {
    QJsonObject entry{{"type", "function"}, {"function", QJsonObject{{"name", name}, {"arguments", arguments}}}};
    if (!id.isEmpty()) entry.insert("id", id);
    return QJsonObject{
        {"choices",
         QJsonArray{QJsonObject{{"message", QJsonObject{{"role", "assistant"}, {"tool_calls", QJsonArray{entry}}}}}}}};
}

QJsonObject textReply(const QString& text) {
    return QJsonObject{
        {"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"role", "assistant"}, {"content", text}}}}}}};
}

// The model side: replies in order (the last one repeats), every conversation it was sent.
struct ScriptedModel {
    QList<QJsonObject> replies;
    QList<QJsonArray> conversations;
    QList<QJsonArray> toolLists;
    // Each reply goes through the engine's own readReply, so the loop gets provider JSON read in
    // the usual way. The result is dereferenced unchecked: replies must not be empty, and an entry
    // must be in a form that readReply accepts.
    Engine::SingleTurnResult operator()(const QJsonArray& messages, const QJsonArray& tools, bool) {
        // Recorded before the reply is chosen, so the first request sees a size of 1 and takes
        // index 0. With two replies the third request takes min(2, 1) = 1, the last one again.
        conversations.append(messages);
        toolLists.append(tools);
        const QJsonObject reply = replies.at(std::min<qsizetype>(conversations.size() - 1, replies.size() - 1));
        return *Engine::readReply(reply);
    }
};

// One run of the loop with its inputs and a log of what it did. A test sets the fields, calls the
// object, then reads model, executed and steps. The logs are appended to, so a second call on the
// same object would add to the first.
struct AgentRun {
    ScriptedModel model;
    QList<KestAgentToolDefinition> tools{KestAgentToolDefinition("read_page", "Reads the page.", {}),
                                         KestAgentToolDefinition("click", "Clicks.", {})};
    QList<KestAgentChatMessage> history;
    QList<KestAgentToolCall> executed;
    QList<KestAgentStepRecord> steps;
    std::function<KestAgentToolResult(const KestAgentToolCall&)> tool = [](const KestAgentToolCall& call) {
        return KestAgentToolResult{true, "ran " + call.name, false};
    };
    KestCancelToken cancel;

    QString operator()(int maxSteps = 5, const QString& user = "Do it") {
        return Engine::runAgentLoop(
            "You are helpful.", history, user, tools, maxSteps,
            [&](const KestAgentStepRecord& step) { steps.append(step); },
            [&](const KestAgentToolCall& call) {
                // Logged before the tool runs, so a call whose tool cancels the run still counts.
                executed.append(call);
                return tool(call);
            },
            [&](const QJsonArray& m, const QJsonArray& t, bool a) { return model(m, t, a); }, cancel);
    }
    QJsonArray lastConversation() const { return model.conversations.last(); }
};

KestAgentChatMessage entry(KestAgentChatMessage::Role role, const QString& text, bool isError = false) {
    return KestAgentChatMessage(QUuid::createUuid(), role, text, {}, isError, QDateTime::currentDateTimeUtc());
}

}  // namespace

// The window is taken before unusable entries are dropped: of m0 to m11 the last ten are m2 to
// m11, and m5, m8 and m9 then fall out without older ones moving up. Filtering first would leave
// eight usable entries and let m0 in.
TEST(KestAgentLoopTest, SendsTheLastTenUsableEntriesCutAndTheNewMessage) {
    AgentRun run;
    run.model.replies = {textReply("  Hello.  ")};
    using Role = KestAgentChatMessage::Role;
    for (int i = 0; i < 12; ++i)
        run.history.append(entry(i % 2 ? Role::assistant : Role::user, QStringLiteral("m%1").arg(i)));
    run.history[1].isError = true;  // outside the window of ten
    run.history[5].isError = true;
    run.history[8].isError = true;
    run.history[9].text = " \n\t ";
    run.history[10].text = QString(3000, QLatin1Char('x'));
    EXPECT_EQ(run(), "Hello.");
    const QJsonArray sent = run.lastConversation();
    QStringList shape;
    for (const QJsonValue& m : sent)
        shape.append(m["role"].toString() + ":" + m["content"].toString().left(3));
    EXPECT_EQ(shape, (QStringList{"system:You", "user:m2", "assistant:m3", "user:m4", "user:m6", "assistant:m7",
                                  "user:xxx", "assistant:m11", "user:Do "}));
    // Index 6 is m10, after the system message and m2, m3, m4, m6 and m7; its 3000 characters were
    // cut to 2400.
    EXPECT_EQ(sent[6]["content"].toString().size(), 2400);
    EXPECT_EQ(run.model.toolLists.first().size(), 2);
    EXPECT_EQ(run.model.toolLists.first().at(0)["function"]["name"], "read_page");
}

TEST(KestAgentLoopTest, StepLimitIsClampedAndEndsTheRunWithItsText) {
    struct Row {
        int maxSteps;
        int requests;
    };
    // The limit is held between 1 and 14: 0 and -7 still give one request, 3 stays 3 and 50
    // becomes 14.
    for (const Row row : {Row{0, 1}, Row{-7, 1}, Row{1, 1}, Row{3, 3}, Row{50, 14}}) {
        AgentRun run;
        run.model.replies = {nativeCall("read_page")};  // a model that never stops calling
        EXPECT_EQ(run(row.maxSteps), kMaxSteps);
        EXPECT_EQ(run.model.conversations.size(), row.requests) << row.maxSteps;
        // One step per request, so the call in the last permitted reply is still carried out
        // before the loop gives up.
        EXPECT_EQ(run.steps.size(), row.requests);
    }
    AgentRun done;
    done.model.replies = {textReply(" \n ")};
    EXPECT_EQ(done(), "Done.");
}

TEST(KestAgentLoopTest, LoopTextsFollowTheKitLanguage) {
    // The language is shared by the whole process, so it must be set back at the end or later
    // tests would compare English text with Turkish. The checks between are EXPECT ones, which do
    // not return on failure, so the reset is still reached.
    KestLanguage::setCurrent(KestLanguage::tr);
    AgentRun done;
    done.model.replies = {textReply("")};
    EXPECT_EQ(done(), "Tamamlandı.");
    AgentRun limited;
    limited.model.replies = {nativeCall("click")};
    EXPECT_EQ(limited(1),
              "Bu tur için maksimum araç adımına ulaşıldı. Devam etmek için yeni bir talimat verebilirsiniz.");
    KestLanguage::setCurrent(KestLanguage::en);
}

TEST(KestAgentLoopTest, NativeCallsGoBackAsToolMessagesUnderIdsTheModelCanFind) {
    AgentRun run;
    QJsonObject twoCalls = json(R"({"choices":[{"message":{"role":"assistant","content":"Looking.","tool_calls":[
        {"type":"function","function":{"name":"read_page","arguments":"{not json"}},
        {"type":"function","function":{"arguments":{}}},
        {"id":"given","type":"function","function":{"name":"click","arguments":{"target":"@e3","count":2}}}]}}]})");
    run.model.replies = {twoCalls, textReply("All done.")};
    EXPECT_EQ(run(), "All done.");
    ASSERT_EQ(run.executed.size(), 2);
    EXPECT_TRUE(run.executed[0].arguments.empty());  // arguments that are not JSON: none
    EXPECT_EQ(run.executed[1].arguments,
              (AnySendableObject{{"target", Value::string("@e3")}, {"count", Value::number(2)}}));
    const QString made = run.executed[0].id;
    EXPECT_FALSE(QUuid::fromString(made).isNull());
    EXPECT_EQ(made, made.toUpper());

    // With no history the request reads system, user, assistant, then one tool message for each
    // call that ran, at 3 and 4.
    const QJsonArray sent = run.lastConversation();
    const QJsonObject assistant = sent[2].toObject();
    EXPECT_EQ(assistant["content"], "Looking.");
    const QJsonArray raw = assistant["tool_calls"].toArray();
    ASSERT_EQ(raw.size(), 3);       // the nameless entry stays, as received
    EXPECT_EQ(raw[0]["id"], made);  // the id made up for the call is in the list too
    EXPECT_FALSE(raw[1].toObject().contains("id"));
    EXPECT_EQ(raw[2]["id"], "given");
    EXPECT_EQ(
        sent[3].toObject(),
        (QJsonObject{{"role", "tool"}, {"tool_call_id", made}, {"name", "read_page"}, {"content", "ran read_page"}}));
    EXPECT_EQ(sent[4]["tool_call_id"], "given");
    EXPECT_EQ(run.steps.size(), 2);
    // Arguments are listed by key, so count comes before target although the model sent them the
    // other way round.
    EXPECT_EQ(run.steps[1].summary, "click(count=2, target=@e3)");
    EXPECT_TRUE(run.steps[1].ok);
}

TEST(KestAgentLoopTest, OnlyOfferedToolsRunAndTextCallsNeedOfferedTools) {
    // A native call to a tool not on offer does not reach the executor. It still leaves a failed
    // step and an answer for the model, which then gets another turn.
    AgentRun unknown;
    unknown.model.replies = {nativeCall("delete_everything"), textReply("ok")};
    EXPECT_EQ(unknown(), "ok");
    EXPECT_TRUE(unknown.executed.isEmpty());
    ASSERT_EQ(unknown.steps.size(), 1);
    EXPECT_FALSE(unknown.steps[0].ok);
    EXPECT_TRUE(unknown.lastConversation().at(3)["content"].toString().startsWith("Unknown tool: delete_everything"));

    struct Row {
        QString text;
        bool runs;
    };
    // A call in plain text counts when the whole reply is the object or when the object sits in a
    // closed fence; the same object in the middle of a sentence does not. The name is trimmed and
    // must not be blank.
    const Row rows[] = {
        {R"({"tool":" click ","arguments":{"target":"#go"}})", true},
        {"Sure, here:\n```json\n{\"tool\":\"click\",\"arguments\":{\"target\":\"#go\"}}\n```\nThen I wait.", true},
        {"Sure, here: {\"tool\":\"click\",\"arguments\":{\"target\":\"#go\"}} and then I wait.", false},
        {R"({"tool":"click","arguments":["#go"]})", true},  // arguments that are no object: none
        {R"({"tool":"  ","arguments":{}})", false},
        {R"({"tool": "click", broken)", false},
        {"```json\n{\"tool\":\"click\"}", false},  // no closing fence and no whole object
    };
    for (const Row& row : rows) {
        AgentRun run;
        run.model.replies = {textReply(row.text), textReply("finished")};
        const QString reply = run();
        EXPECT_EQ(run.executed.size(), row.runs ? 1 : 0) << row.text.toStdString();
        if (!row.runs) continue;
        EXPECT_EQ(run.executed[0].name, "click");
        EXPECT_EQ(reply, "finished");
        const QJsonArray sent = run.lastConversation();
        // A text call has no id to answer to, so it goes back in plain messages: the reply
        // unchanged, then the result in the user role and not as a tool message.
        EXPECT_EQ(sent[2].toObject(), (QJsonObject{{"role", "assistant"}, {"content", row.text}}));
        EXPECT_EQ(sent[3].toObject(),
                  (QJsonObject{{"role", "user"}, {"content", "[Tool result for click]:\nran click"}}));
    }
    // With no tools offered a tool object in the text is only text.
    AgentRun none;
    none.tools.clear();
    none.model.replies = {textReply(R"({"tool":"click","arguments":{}})")};
    EXPECT_EQ(none(), R"({"tool":"click","arguments":{}})");
    EXPECT_TRUE(none.executed.isEmpty());
    EXPECT_TRUE(none.model.toolLists.first().isEmpty());
}

TEST(KestAgentLoopTest, HumanActionEndsTheTurnAfterItsCallsWithTheWholeOutput) {
    AgentRun run;
    run.model.replies = {json(R"({"choices":[{"message":{"tool_calls":[
        {"id":"a","function":{"name":"click","arguments":"{}"}},
        {"id":"b","function":{"name":"read_page","arguments":"{}"}}]}}]})")};
    const QString longOutput = QString(6001, QLatin1Char('y'));
    run.tool = [&](const KestAgentToolCall& call) {
        // The human action comes from the first call, yet the second still runs, and its failure
        // and empty output do not change the answer.
        return call.name == "click" ? KestAgentToolResult{true, longOutput, true}
                                    : KestAgentToolResult{false, "", false};
    };
    EXPECT_EQ(run(), longOutput);
    EXPECT_EQ(run.executed.size(), 2);
    EXPECT_EQ(run.steps.size(), 2);
    EXPECT_FALSE(run.steps[1].ok);
    EXPECT_EQ(run.model.conversations.size(), 1);

    // What went back to the model was cut (the next request shows it).
    AgentRun cut;
    cut.model.replies = {nativeCall("read_page"), textReply("seen")};
    // A megabyte of output read from bad UTF-8 bytes.
    const QString mega = QString::fromUtf8(QByteArray(1 << 20, '\xC3'));
    cut.tool = [&](const KestAgentToolCall&) {
        return KestAgentToolResult{true, QString(6001, QLatin1Char('z')) + mega, false};
    };
    EXPECT_EQ(cut(), "seen");
    EXPECT_EQ(cut.lastConversation().at(3)["content"].toString(), QString(6000, QLatin1Char('z')) + "\n…[truncated]");

    AgentRun empty;
    empty.model.replies = {nativeCall("click")};
    empty.tool = [](const KestAgentToolCall&) { return KestAgentToolResult{true, "", true}; };
    // An empty output from a human action is returned as it is, without the closing text that a
    // blank reply gets.
    EXPECT_EQ(empty(), "");
}

TEST(KestAgentLoopTest, CancellationStopsBeforeTheNextRequestOrToolCall) {
    AgentRun before;
    before.cancel = KestCancelToken::make();
    before.cancel.cancel();
    before.model.replies = {textReply("never")};
    EXPECT_THROW(before(), KestAgentCancelledError);
    EXPECT_TRUE(before.model.conversations.isEmpty());

    AgentRun midway;
    midway.cancel = KestCancelToken::make();
    midway.model.replies = {json(R"({"choices":[{"message":{"tool_calls":[
        {"id":"a","function":{"name":"click","arguments":"{}"}},
        {"id":"b","function":{"name":"click","arguments":"{}"}}]}}]})")};
    // The first call cancels while it runs. Its sibling b comes from the same reply but is not
    // started, so the token is looked at between calls and not just between requests.
    midway.tool = [&](const KestAgentToolCall&) {
        midway.cancel.cancel();
        return KestAgentToolResult{true, "", false};
    };
    EXPECT_THROW(midway(), KestAgentCancelledError);
    EXPECT_EQ(midway.executed.size(), 1);
}

TEST(KestAgentLoopTest, SummariesShowTwoArgumentsAndMaskSecrets) {
    const auto summary = [](AnySendableObject arguments) {
        return Engine::summarizeCall(KestAgentToolCall{"id", "fill", std::move(arguments)});
    };
    EXPECT_EQ(summary({}), "fill");
    // In key order the three are alpha, apiToken and zeta, of which the first two are shown.
    // Masking keeps the key and hides the value.
    EXPECT_EQ(
        summary({{"zeta", Value::string("z")}, {"alpha", Value::number(1.5)}, {"apiToken", Value::string("s3cr3t")}}),
        "fill(alpha=1.5, apiToken=••••)");
    // A text of 40 is cut to 36 with an ellipsis, one of exactly 36 stays whole, and a list is
    // shown as an ellipsis alone.
    EXPECT_EQ(summary({{"a", Value::string(QString(40, QLatin1Char('v')))}, {"b", Value::array({})}}),
              "fill(a=" + QString(36, QLatin1Char('v')) + "…, b=…)");
    EXPECT_EQ(summary({{"a", Value::string(QString(36, QLatin1Char('v')))}}),
              "fill(a=" + QString(36, QLatin1Char('v')) + ")");
    // Graphemes, not code units: 36 flags are 36 characters.
    QString flags;
    // A flag is two code points of two UTF-16 units each, so 37 flags take 148 units and the cut
    // after 36 falls at unit 144. Cutting at 36 units would leave nine flags.
    for (int i = 0; i < 37; ++i)
        flags += QString::fromUtf16(u"\U0001F1F9\U0001F1F7");
    EXPECT_EQ(summary({{"a", Value::string(flags)}}), "fill(a=" + flags.left(36 * 4) + "…)");
    for (const char* key : {"password", "clientSecret", "api_key", "Authorization", "credentials", "sessionId",
                            "passphrase", "PIN", "otpCode", "bearer", "cookieJar"})
        EXPECT_TRUE(Engine::isSecretArgument(key)) << key;
    for (const char* key : {"target", "value", "url", "direction"})
        EXPECT_FALSE(Engine::isSecretArgument(key)) << key;
}

TEST(KestAgentLoopTest, RepliesAreReadInTheirThreeFormsOnly) {
    // Content may be a list of parts: those with text are joined by line breaks, type or no type,
    // and the image without text is passed over.
    EXPECT_EQ(
        Engine::readReply(
            json(R"({"choices":[{"message":{"content":[{"type":"text","text":"a"},{"type":"image"},{"text":"b"}]}}]})"))
            ->text,
        "a\nb");
    // A message in choices decides the form: content of the wrong kind gives empty text, and
    // response is not consulted.
    EXPECT_EQ(Engine::readReply(json(R"({"choices":[{"message":{"content":7}}],"response":"r"})"))->text, "");
    EXPECT_EQ(
        Engine::readReply(
            json(
                R"({"message":{"content":"ollama","tool_calls":[{"function":{"name":"click","arguments":{"x":1}}}]}})"))
            ->toolCalls.size(),
        1);
    // A choice without a message does not count as the first form, so reading moves on to
    // response.
    EXPECT_EQ(Engine::readReply(json(R"({"choices":[{}],"response":"generated"})"))->text, "generated");
    EXPECT_EQ(Engine::readReply(json(R"({"message":{"content":["x"]}})"))->text, "");
    EXPECT_FALSE(Engine::readReply(json(R"({"choices":[],"output":"x"})")));
    // Takes the message and not the whole reply. One entry that is no object, here the 3, voids
    // the list, and the valid call beside it is lost too.
    EXPECT_TRUE(Engine::parseNativeToolCalls(json(R"({"tool_calls":[{"function":{"name":"a"}},3]})")).first.isEmpty());
}
