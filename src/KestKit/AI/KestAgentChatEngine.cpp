/*
 * Runs a conversation in which the model may ask for tools, and returns the final text. The static
 * loop builds the message list, asks a sender for one turn, runs the requested tools, appends
 * their results and asks again until there is no call, a person must act or the step limit is
 * reached. The member overload supplies a sender that posts over HTTP through `sendTurn`, and
 * `readReply` brings the accepted reply shapes into one result. Calls block, and failures and
 * cancellation leave as exceptions.
 */
#include "KestKit/AI/KestAgentChatEngine.h"

#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Credits/KestCreditsAccountStore.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Utilities/KestJSONWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QThread>
#include <QUuid>

namespace {

// These limits affect only the one-line summary of a call, not what the tool or the model
// receives.
constexpr int kSummaryArguments = 2;
constexpr int kSummaryValueCut = 36;

QString freshId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject message(const QString& role, const QString& content) {
    return QJsonObject{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

void checkCancel(const KestCancelToken& cancel) {
    if (cancel.isCancelled()) throw KestAgentCancelledError();
}

// A reply text as a JSON object, or none.
std::optional<QJsonObject> objectOf(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

}  // namespace

KestAgentChatEngine::KestAgentChatEngine(std::shared_ptr<KestAIHTTPSession> session,
                                         KestCreditsAccountManager& accountManager, BillingCallback onBillingUpdate)
    : session_(std::move(session)), accountManager_(&accountManager), onBillingUpdate_(std::move(onBillingUpdate)) {}

QString KestAgentChatEngine::runAgentLoop(const QString& systemPrompt, const QList<KestAgentChatMessage>& history,
                                          const QString& userMessage, const QList<KestAgentToolDefinition>& tools,
                                          const KestAIConfig& config, const std::optional<QString>& apiKey,
                                          int maxSteps, const StepCallback& onToolStep, const ToolExecutor& executeTool,
                                          const KestCancelToken& cancel) const {
    // The conversation only ever grows at its end, so each message is written once.
    QByteArray written;
    qsizetype writtenCount = 0;
    return runAgentLoop(
        systemPrompt, history, userMessage, tools, maxSteps, onToolStep, executeTool,
        [&](const QJsonArray& messages, const QJsonArray& toolList, bool allowTools) {
            // A shorter list cannot be a continuation of the cached one, so the text is built
            // anew.
            if (messages.size() < writtenCount) {
                written.clear();
                writtenCount = 0;
            }
            for (; writtenCount < messages.size(); ++writtenCount) {
                if (writtenCount > 0) written += ',';
                written += KestJSONWriter::compact(messages.at(writtenCount));
            }
            return sendTurn('[' + written + ']', toolList, config, apiKey, allowTools, cancel);
        },
        cancel);
}

KestAgentChatEngine::SingleTurnResult KestAgentChatEngine::sendSingleTurn(
    const QJsonArray& messages, const QJsonArray& tools, const KestAIConfig& config,
    const std::optional<QString>& apiKey, bool allowTools, const KestCancelToken& cancel) const {
    return sendTurn(KestJSONWriter::compact(QJsonValue(messages)), tools, config, apiKey, allowTools, cancel);
}

// Posts one turn and turns every outcome into a result or an exception. The checks run in a fixed
// order: cancellation, no status, error status, oversized body, broken transfer, unreadable JSON.
// An error status therefore wins over a cut body, and a cancel over everything.
KestAgentChatEngine::SingleTurnResult KestAgentChatEngine::sendTurn(const QByteArray& messagesJSON,
                                                                    const QJsonArray& tools, const KestAIConfig& config,
                                                                    const std::optional<QString>& apiKey,
                                                                    bool allowTools,
                                                                    const KestCancelToken& cancel) const {
    const KestAIRequestAuthorization authorization = KestAIClient::authorizationFor(config, apiKey, *accountManager_);
    KestAIHTTPSession::Request request;
    request.method = "POST";
    request.url = authorization.url;
    request.timeoutMs = requestTimeoutSeconds * 1000;
    request.cancel = cancel;
    request.headers.push_back({"Content-Type", "application/json"});
    if (authorization.bearer)
        request.headers.push_back({"Authorization", "Bearer " + authorization.bearer->toLatin1()});
    if (authorization.sendAppHeader)
        request.headers.push_back({"X-Kestrol-App", KestCreditsAccountManager::currentAppHeader().toUtf8()});
    // The body in the writer's form: keys in code-point order, "messages" first.
    QJsonObject rest{{QStringLiteral("model"), config.model}, {QStringLiteral("stream"), false}};
    // Tools are sent only when allowed and present; the retry below depends on this flag to happen
    // no more than once.
    const bool withTools = allowTools && !tools.isEmpty();
    if (withTools) {
        rest.insert(QStringLiteral("tools"), tools);
        if (config.provider != KestAIProvider::ollamaLocal)
            rest.insert(QStringLiteral("tool_choice"), QStringLiteral("auto"));
    }
    // Joins the ready message text to the other fields by dropping the opening brace of `rest`:
    // {"model":"m","stream":false} becomes {"messages":[…],"model":"m","stream":false}. `rest`
    // always holds at least two keys, so the comma is valid, and "messages" sorts before all of
    // its keys.
    request.body = "{\"messages\":" + messagesJSON + ',' + KestJSONWriter::compact(rest).mid(1);

    const KestAIHTTPSession::Reply reply = session_->send(request, KestAIClient::maxWholeReplyBytes);
    // A cancelled send may also look like a transport error, so cancellation is tested first to
    // give the caller the right exception.
    if (cancel.isCancelled()) throw KestAgentCancelledError();
    if (!reply.status) throw KestCreditsTransportError(reply.error, reply.errorText);
    if (*reply.status < 200 || *reply.status > 299) {
        // A local model that rejects tools answers 400 and mentions them. The same messages are
        // then sent once more without tools; as the list is now empty, `withTools` is false and
        // this branch cannot be taken again.
        if (config.provider == KestAIProvider::ollamaLocal && withTools && *reply.status == 400 &&
            QString::fromUtf8(reply.body).toLower().contains(QLatin1String("tool")))
            return sendTurn(messagesJSON, {}, config, apiKey, false, cancel);
        throw KestAIClient::parseHTTPError(*reply.status, reply.body);
    }
    if (reply.tooLarge) throw KestAIClientError::emptyResponse();
    if (reply.error != QNetworkReply::NoError) throw KestCreditsTransportError(reply.error, reply.errorText);
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject()) throw KestAIClientError::emptyResponse();
    const QJsonObject object = document.object();
    // Done before the turn is read, so the balance is updated even when the reply turns out to
    // hold no usable message.
    if (config.provider == KestAIProvider::kestrolynCredits) {
        const KestAIBillingBalance balance = KestAIClient::extractBillingBalance(&reply.headers, &object);
        if (!balance.isEmpty()) reportBalance(balance);
    }
    std::optional<SingleTurnResult> turn = readReply(object);
    if (!turn) throw KestAIClientError::emptyResponse();
    return std::move(*turn);
}

// A callback given to the constructor replaces the store update entirely and runs on the calling
// thread. Without one and without an application object, the balance is dropped.
void KestAgentChatEngine::reportBalance(const KestAIBillingBalance& balance) const {
    if (onBillingUpdate_) return onBillingUpdate_(balance.availableUSD, balance.creditsAvailable);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const auto apply = [balance] {
        KestCreditsAccountStore::shared().applyLiveBillingBalance(balance.availableUSD, balance.creditsAvailable);
    };
    // The store belongs to the GUI thread; the run waits until it shows the new balance.
    if (QThread::currentThread() == app->thread())
        apply();
    else
        QMetaObject::invokeMethod(app, apply, Qt::BlockingQueuedConnection);
}

// Client errors bring their own localized text. Others are recognised by lower-case fragments of
// their description, and the connection fragments are tried first, so a text with both "connection
// refused" and "401" gets the local server advice. With no match, the description is returned
// unchanged.
QString KestAgentChatEngine::friendlyErrorMessage(const std::exception& error, KestLanguage language) {
    if (const auto* client = dynamic_cast<const KestAIClientError*>(&error))
        return client->localizedDescription(language);
    const auto* kest = dynamic_cast<const KestError*>(&error);
    const QString description = kest ? kest->description() : QString::fromUtf8(error.what());
    const QString lower = description.toLower();
    for (const char* marker : {"11434", "1234", "could not connect", "connection refused"})
        if (lower.contains(QLatin1String(marker)))
            return kestText(
                QStringLiteral("Could not reach your local AI server (Ollama / LM Studio). Start it or switch to "
                               "Kestrolyn Credits in AI Settings."),
                QStringLiteral("Yerel AI motoruna (Ollama / LM Studio) ulaşılamadı. Uygulamanın açık olduğundan "
                               "emin olun veya AI Ayarları'ndan Kestrolyn Kredisi seçin."),
                std::nullopt, language);
    for (const char* marker : {"401", "unauthorized", "invalid_api_key"})
        if (lower.contains(QLatin1String(marker)))
            return kestText(
                QStringLiteral("Authentication failed. Check your Kestrolyn sign-in or API key in Settings → AI "
                               "Assistant."),
                QStringLiteral("Kimlik doğrulama başarısız. Ayarlar → AI Asistan bölümünden Kestrolyn oturumunuzu "
                               "veya API anahtarınızı kontrol edin."),
                std::nullopt, language);
    return description;
}

// Counts user-visible characters, not code units, so an accent or a surrogate pair is not torn
// from its base. For "e" plus a combining accent plus "ab" and a count of 2, the boundaries are 2
// and 3, and the first three code units are kept.
QString KestAgentChatEngine::cutCharacters(const QString& text, int count) {
    if (text.size() <= count) return text;  // never more characters than code units
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype at = 0;
    while (seen < count) {
        const qsizetype next = graphemes.toNextBoundary();
        // The text has fewer characters than code units and ended before the count was reached.
        if (next < 0) return text;
        at = next;
        ++seen;
    }
    return text.left(at);
}

// Matches fragments anywhere in the name, ignoring case, and leans towards hiding: "apiKey" is
// masked, and so is "monkey".
bool KestAgentChatEngine::isSecretArgument(const QString& key) {
    static const char* const words[] = {"password", "secret",  "token", "key", "auth", "credential",
                                        "cookie",   "session", "pass",  "pin", "otp",  "bearer"};
    const QString lower = key.toLower();
    for (const char* word : words)
        if (lower.contains(QLatin1String(word))) return true;
    return false;
}

// Builds the line shown for a step. A call of `read` with path "a.txt" and token "x" gives
// read(path=a.txt, token=••••). Further arguments are left out without a mark, and a value with no
// string form shows as "…".
QString KestAgentChatEngine::summarizeCall(const KestAgentToolCall& call) {
    if (call.arguments.empty()) return call.name;
    // std::map keeps the keys in code-unit order.
    QStringList parts;
    for (const auto& [key, value] : call.arguments) {
        if (parts.size() == kSummaryArguments) break;
        QString shown;
        // Tested on the name before the value is read, so a secret does not reach the summary even
        // in shortened form.
        if (isSecretArgument(key)) {
            shown = QStringLiteral("••••");
        } else {
            shown = value.stringValue().value_or(QStringLiteral("…"));
            const QString cut = cutCharacters(shown, kSummaryValueCut);
            // The ellipsis is added only when something was cut, so a value of exactly 36
            // characters stays as it is.
            if (cut.size() < shown.size()) shown = cut + QStringLiteral("…");
        }
        parts.append(key + QLatin1Char('=') + shown);
    }
    return call.name + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Returns the calls to run together with the entries to send back in the assistant message. The
// entries stay as received except for a missing id, because the server expects to see its own
// calls again before their results.
std::pair<QList<KestAgentToolCall>, QJsonArray> KestAgentChatEngine::parseNativeToolCalls(const QJsonObject& reply) {
    QList<KestAgentToolCall> calls;
    QJsonArray raw;
    const QJsonValue listValue = reply.value(QLatin1String("tool_calls"));
    if (!listValue.isArray()) return {calls, raw};
    const QJsonArray list = listValue.toArray();
    for (const QJsonValue& item : list)
        if (!item.isObject()) return {calls, raw};  // not a list of dictionaries: no calls at all
    for (const QJsonValue& item : list) {
        QJsonObject entry = item.toObject();
        const QJsonValue functionValue = entry.value(QLatin1String("function"));
        const QJsonObject function = functionValue.toObject();
        const QJsonValue name = function.value(QLatin1String("name"));
        if (!functionValue.isObject() || !name.isString()) {
            raw.append(entry);
            continue;
        }
        const QJsonValue idValue = entry.value(QLatin1String("id"));
        QString id;
        if (idValue.isString()) {
            id = idValue.toString();
        } else {
            id = freshId();
            // The new id goes into the raw entry as well as the call, so the result's
            // "tool_call_id" matches the assistant message it answers.
            entry.insert(QStringLiteral("id"), id);
        }
        AnySendableObject arguments;
        const QJsonValue argumentValue = function.value(QLatin1String("arguments"));
        std::optional<QJsonObject> decoded;
        // Arguments may come as JSON text or as an object, and both are accepted. If neither gives
        // an object, the call has empty arguments.
        if (argumentValue.isString()) decoded = objectOf(argumentValue.toString());
        if (!decoded && argumentValue.isObject()) decoded = argumentValue.toObject();
        if (decoded) arguments = kestSendableObject(*decoded);
        calls.append(KestAgentToolCall{id, name.toString(), std::move(arguments)});
        raw.append(entry);
    }
    return {calls, raw};
}

// Finds a call that the model wrote into its text instead of the reply's call field. It accepts a
// fenced json block, with or without prose around it, or a text that is one bare object. The quick
// search for the quoted word "tool" spares ordinary replies the parsing.
std::optional<KestAgentToolCall> KestAgentChatEngine::parseFallbackJSONToolCall(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.contains(QLatin1String("\"tool\""))) return std::nullopt;
    QString candidate;
    const QLatin1String opening("```json");
    const qsizetype open = trimmed.indexOf(opening);
    // The search starts after the opening fence, whose own backticks would otherwise match. With
    // the opening at 0, which is 7 long, and the closing fence at 30, the candidate is the 23
    // characters between them.
    const qsizetype close = open >= 0 ? trimmed.indexOf(QLatin1String("```"), open + opening.size()) : -1;
    if (open >= 0 && close >= 0) {
        candidate = trimmed.mid(open + opening.size(), close - open - opening.size()).trimmed();
    } else if (trimmed.startsWith(QLatin1Char('{')) && trimmed.endsWith(QLatin1Char('}'))) {
        candidate = trimmed;
    } else {
        return std::nullopt;
    }
    const std::optional<QJsonObject> object = objectOf(candidate);
    if (!object) return std::nullopt;
    const QJsonValue tool = object->value(QLatin1String("tool"));
    // A blank name cannot be matched to a tool, so the text is treated as an ordinary answer.
    if (!tool.isString() || tool.toString().trimmed().isEmpty()) return std::nullopt;
    const QJsonValue arguments = object->value(QLatin1String("arguments"));
    return KestAgentToolCall{freshId(), tool.toString().trimmed(),
                             arguments.isObject() ? kestSendableObject(arguments.toObject()) : AnySendableObject{}};
}

// Tries the shapes in order: "choices" with a message, a top-level "message", then a plain
// "response" text. An unusable "choices" falls through to the others. A message object with no
// content still counts as a turn, with empty text; none is returned only when no shape fits.
std::optional<KestAgentChatEngine::SingleTurnResult> KestAgentChatEngine::readReply(const QJsonObject& reply) {
    const auto fromMessage = [](const QJsonObject& message, bool partsAllowed) {
        SingleTurnResult turn;
        const QJsonValue content = message.value(QLatin1String("content"));
        if (content.isString()) {
            turn.text = content.toString();
        } else if (partsAllowed && content.isArray()) {
            const QJsonArray parts = content.toArray();
            // One part that is not an object makes the whole list unusable as text; calls are
            // still read from the message.
            bool allObjects = true;
            for (const QJsonValue& part : parts)
                allObjects = allObjects && part.isObject();
            if (allObjects) {
                QStringList texts;
                for (const QJsonValue& part : parts) {
                    const QJsonValue text = part.toObject().value(QLatin1String("text"));
                    if (text.isString()) texts.append(text.toString());
                }
                turn.text = texts.join(QLatin1Char('\n'));
            }
        }
        auto [calls, raw] = parseNativeToolCalls(message);
        turn.toolCalls = std::move(calls);
        turn.rawToolCalls = std::move(raw);
        return turn;
    };
    const QJsonValue choices = reply.value(QLatin1String("choices"));
    if (choices.isArray() && !choices.toArray().isEmpty()) {
        const QJsonArray list = choices.toArray();
        bool allObjects = true;
        for (const QJsonValue& choice : list)
            allObjects = allObjects && choice.isObject();
        const QJsonObject first = list.first().toObject();
        const QJsonValue message = first.value(QLatin1String("message"));
        // Every choice must be an object, though only the first is used.
        if (allObjects && !first.isEmpty() && message.isObject()) return fromMessage(message.toObject(), true);
    }
    const QJsonValue ollama = reply.value(QLatin1String("message"));
    if (ollama.isObject()) return fromMessage(ollama.toObject(), false);
    const QJsonValue response = reply.value(QLatin1String("response"));
    if (response.isString()) return SingleTurnResult{response.toString(), {}, {}};
    return std::nullopt;
}

// Reaches the model only through `send`, so the loop itself knows nothing of HTTP or providers.
// What `send` or a tool throws passes straight to the caller, and the conversation built so far is
// lost with it.
QString KestAgentChatEngine::runAgentLoop(const QString& systemPrompt, const QList<KestAgentChatMessage>& history,
                                          const QString& userMessage, const QList<KestAgentToolDefinition>& tools,
                                          int maxSteps, const StepCallback& onToolStep, const ToolExecutor& executeTool,
                                          const TurnSender& send, const KestCancelToken& cancel) {
    QJsonArray conversation{message(QStringLiteral("system"), systemPrompt)};
    // Only the newest entries are considered, and a history shorter than the window starts at 0.
    // Errors and blank entries are skipped after the window is chosen, so they use up places in
    // it.
    for (qsizetype i = std::max<qsizetype>(0, history.size() - historyWindow); i < history.size(); ++i) {
        const KestAgentChatMessage& entry = history[i];
        if (entry.isError || entry.text.trimmed().isEmpty()) continue;
        conversation.append(message(rawValue(entry.role), cutCharacters(entry.text, historyTextCut)));
    }
    conversation.append(message(QStringLiteral("user"), userMessage));

    QJsonArray toolList;
    // The names a call is checked against before it may run.
    QSet<QString> offered;
    for (const KestAgentToolDefinition& tool : tools) {
        toolList.append(tool.toOpenAIDictionary());
        offered.insert(tool.name);
    }
    // Zero or a negative number still allows one step.
    const int limit = std::clamp(maxSteps, 1, maxStepLimit);

    for (int step = 0;;) {
        checkCancel(cancel);
        const SingleTurnResult turn = send(conversation, toolList, true);

        QList<KestAgentToolCall> calls = turn.toolCalls;
        // Native calls take priority; the text is searched only when there are none.
        if (calls.isEmpty()) {
            // A call written into the text counts only where tools were offered at all.
            const std::optional<KestAgentToolCall> written =
                tools.isEmpty() ? std::nullopt : parseFallbackJSONToolCall(turn.text);
            if (!written) {
                const QString reply = turn.text.trimmed();
                // A turn with neither text nor call still needs something to show.
                return reply.isEmpty() ? kestText(QStringLiteral("Done."), QStringLiteral("Tamamlandı.")) : reply;
            }
            calls.append(*written);
        }

        // Decides the form of both the assistant message and the results below, which must agree.
        // Native results refer to a call id in the assistant message; a call found in the text has
        // no id known to the server, so its result goes back as an ordinary user message.
        const bool native = !turn.rawToolCalls.isEmpty();
        if (native) {
            QJsonObject assistant{{QStringLiteral("role"), QStringLiteral("assistant")},
                                  {QStringLiteral("tool_calls"), turn.rawToolCalls}};
            if (!turn.text.isEmpty()) assistant.insert(QStringLiteral("content"), turn.text);
            // Appended before any result, since a tool message has to follow the call it answers.
            conversation.append(assistant);
        } else {
            conversation.append(message(QStringLiteral("assistant"), turn.text));
        }

        std::optional<QString> humanReply;
        for (const KestAgentToolCall& call : calls) {
            // Checked before each call, so a cancel between two tools keeps the second from
            // running.
            checkCancel(cancel);
            const KestAgentToolResult result =
                offered.contains(call.name)
                    ? executeTool(call)
                    : KestAgentToolResult{
                          false, QStringLiteral("Unknown tool: ") + call.name + QStringLiteral(". It was not offered."),
                          false};
            // Limits what goes into the conversation, which is sent in full on every later turn.
            // The mark tells the model that it did not see everything.
            QString output = cutCharacters(result.output, toolOutputCut);
            if (output.size() < result.output.size()) output += QStringLiteral("\n…[truncated]");
            // Reported after the tool has finished, failed and unknown calls included. The
            // callback is called without a test, so the caller must supply one.
            onToolStep(KestAgentStepRecord{QUuid::createUuid(), call.name, summarizeCall(call), result.ok,
                                           QDateTime::currentDateTimeUtc()});
            if (native) {
                conversation.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("tool")},
                                                {QStringLiteral("tool_call_id"), call.id},
                                                {QStringLiteral("name"), call.name},
                                                {QStringLiteral("content"), output}});
            } else {
                conversation.append(message(QStringLiteral("user"), QStringLiteral("[Tool result for ") + call.name +
                                                                        QStringLiteral("]:\n") + output));
            }
            // The remaining calls of this turn still run. If several need a person, the last one's
            // text is returned, and it is the full output, not the shortened one.
            if (result.requiresHumanAction) humanReply = result.output;
        }
        if (humanReply) return *humanReply;
        // Counts turns that used tools, not single calls. With a limit of 1, the first turn's
        // calls all run, then the loop ends without sending their results to the model.
        if (++step == limit)
            return kestText(
                QStringLiteral("Reached maximum tool steps for this turn. Ask a follow-up to continue."),
                QStringLiteral("Bu tur için maksimum araç adımına ulaşıldı. Devam etmek için yeni bir talimat "
                               "verebilirsiniz."));
    }
}
