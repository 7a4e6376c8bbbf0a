#pragma once
// A bounded loop in which a chat model works with the tools a host offers. The host passes a
// system prompt, the recent transcript, the new message, the tool definitions and two callbacks;
// the engine sends the conversation with the tool list, runs every call the model asks for through
// the host's executor, feeds the results back and asks again, until the model answers without a
// call, a tool needs the user, or the step limit (1…14) is reached. It returns the reply text and
// reports every executed step as it happens.
//
// What the model may make happen: only tools that were offered run (any other name gets an ok-false
// "unknown tool" result and the executor is not called); a tool call written as JSON in the reply
// text counts only when tools were offered; ids made up for calls that came without one are written
// into the assistant message too, so every tool result names a call the model can find. Step
// summaries mask values whose key names a secret (password, secret, token, key, auth, credential,
// cookie, session, pass, pin, otp, bearer).
//
// The model is reached through a `TurnSender`, "send this conversation, give me the reply". The
// engine's own, `sendSingleTurn`, posts the whole conversation with the tools (never streamed, 90 s
// of inactivity at most, replies up to 8 MiB) to the configuration's provider under the chat
// client's rules of where a key may go (`KestAIClient::authorizationFor`), and fails with the
// client's errors (`KestAIClientError`, `KestCreditsTransportError`). An Ollama server that answers
// 400 about tools gets the request once more without them. The gateway's live balance goes to the
// billing callback, or to the credits store on the GUI thread, before the loop goes on.
//
// Threading: `runAgentLoop` blocks the caller's thread (a worker) for the whole run; nothing of a
// run runs in parallel, and each callback is called on that thread and returns before the loop goes
// on. The engine keeps no state between runs. Cancellation is checked before every request and
// every tool call; a run that sees it throws `KestAgentCancelledError`.
#include "KestKit/AI/KestAIClient.h"
#include "KestKit/AI/KestAgentRecords.h"
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/Utilities/KestCancelToken.h"
#include "KestKit/Utilities/KestError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class KestAgentCancelledError : public KestError {
public:
    KestAgentCancelledError() : KestError(QStringLiteral("The agent run was cancelled.")) {}
};

class KestAgentChatEngine {
public:
    // Called on the run's thread with the gateway's live balance.
    using BillingCallback = KestAIClient::BillingCallback;

    KestAgentChatEngine(std::shared_ptr<KestAIHTTPSession> session, KestCreditsAccountManager& accountManager,
                        BillingCallback onBillingUpdate = {});

    static constexpr int historyWindow = 10;
    static constexpr int historyTextCut = 2400;
    static constexpr int maxStepLimit = 14;
    static constexpr int toolOutputCut = 6000;
    static constexpr int requestTimeoutSeconds = 90;

    // The result of one model request.
    struct SingleTurnResult {
        QString text;                        // the reply text, empty when it had none
        QList<KestAgentToolCall> toolCalls;  // native calls in reply order
        QJsonArray rawToolCalls;             // the reply's "tool_calls" as received (empty when absent)
    };
    // One request: the conversation, the tool entries, whether tools may be sent.
    using TurnSender =
        std::function<SingleTurnResult(const QJsonArray& messages, const QJsonArray& tools, bool allowTools)>;
    using StepCallback = std::function<void(const KestAgentStepRecord&)>;
    using ToolExecutor = std::function<KestAgentToolResult(const KestAgentToolCall&)>;

    // The loop against the configuration's provider.
    QString runAgentLoop(const QString& systemPrompt, const QList<KestAgentChatMessage>& history,
                         const QString& userMessage, const QList<KestAgentToolDefinition>& tools,
                         const KestAIConfig& config, const std::optional<QString>& apiKey, int maxSteps,
                         const StepCallback& onToolStep, const ToolExecutor& executeTool,
                         const KestCancelToken& cancel = {}) const;
    // One model request with the conversation and the tool entries.
    SingleTurnResult sendSingleTurn(const QJsonArray& messages, const QJsonArray& tools, const KestAIConfig& config,
                                    const std::optional<QString>& apiKey, bool allowTools,
                                    const KestCancelToken& cancel = {}) const;
    // The text a host shows for a failure of the loop.
    static QString friendlyErrorMessage(const std::exception& error, KestLanguage language);

    // The loop over any model seam.
    static QString runAgentLoop(const QString& systemPrompt, const QList<KestAgentChatMessage>& history,
                                const QString& userMessage, const QList<KestAgentToolDefinition>& tools, int maxSteps,
                                const StepCallback& onToolStep, const ToolExecutor& executeTool, const TurnSender& send,
                                const KestCancelToken& cancel = {});

    // The reply of a chat-completions, Ollama chat or generate request; none when no form fits.
    static std::optional<SingleTurnResult> readReply(const QJsonObject& reply);
    // The calls of a reply message's "tool_calls"; entries without a function name are skipped (and
    // stay in `raw`). Ids the provider did not send are made up (upper-case UUID texts) and also
    // written into `raw`.
    static std::pair<QList<KestAgentToolCall>, QJsonArray> parseNativeToolCalls(const QJsonObject& message);
    // A call written as a JSON object with a "tool" member, the whole reply or inside a json fence.
    static std::optional<KestAgentToolCall> parseFallbackJSONToolCall(const QString& text);
    // "name(alpha=1, apiToken=••••)": the first two arguments by key, values cut at 36 characters.
    static QString summarizeCall(const KestAgentToolCall& call);
    // Whether a step summary hides the value of this argument.
    static bool isSecretArgument(const QString& key);
    // The first `count` user-perceived characters.
    static QString cutCharacters(const QString& text, int count);

private:
    // The request with the conversation already written as a JSON array (the loop writes each
    // message once, as it is added, instead of the whole conversation at every step).
    SingleTurnResult sendTurn(const QByteArray& messagesJSON, const QJsonArray& tools, const KestAIConfig& config,
                              const std::optional<QString>& apiKey, bool allowTools,
                              const KestCancelToken& cancel) const;
    void reportBalance(const KestAIBillingBalance& balance) const;

    std::shared_ptr<KestAIHTTPSession> session_;
    KestCreditsAccountManager* accountManager_;
    BillingCallback onBillingUpdate_;
};
