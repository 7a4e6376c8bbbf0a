#pragma once
// The errors of the chat client (and of the agent engine, which shares them): a spent spending
// limit, too few credits, any other failed status, an unusable address, a missing key and an empty
// reply. The description is the message in the kit language; the channel decides whether it may
// point at the account portal.
// Threading: a plain value; every function is safe from any thread.
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/Utilities/KestError.h"

#include <QString>
#include <optional>

class KestAIClientError : public KestError {
public:
    enum class Kind {
        appBudgetExceeded,
        insufficientCredits,
        httpError,
        invalidEndpoint,
        missingAPIKey,
        emptyResponse
    };

    static KestAIClientError appBudgetExceeded(std::optional<QString> app, std::optional<QString> detail);
    static KestAIClientError insufficientCredits(std::optional<QString> detail);
    static KestAIClientError httpError(int statusCode, QString message);
    static KestAIClientError invalidEndpoint();
    static KestAIClientError missingAPIKey();
    static KestAIClientError emptyResponse();

    Kind kind() const { return kind_; }
    const std::optional<QString>& app() const { return app_; }
    const std::optional<QString>& detail() const { return detail_; }
    int statusCode() const { return statusCode_; }
    const QString& message() const { return message_; }

    // The message for `language`; the distribution channel is read each time.
    QString localizedDescription(KestLanguage language) const;
    // The message for the current kit language.
    QString errorDescription() const { return localizedDescription(KestLanguage::current()); }

    bool operator==(const KestAIClientError& other) const {
        return kind_ == other.kind_ && app_ == other.app_ && detail_ == other.detail_ &&
               statusCode_ == other.statusCode_ && message_ == other.message_;
    }

private:
    KestAIClientError(Kind kind, std::optional<QString> app, std::optional<QString> detail, int statusCode,
                      QString message);
    static QString describe(Kind kind, const std::optional<QString>& app, const std::optional<QString>& detail,
                            int statusCode, const QString& message, KestLanguage language);

    Kind kind_;
    std::optional<QString> app_;
    std::optional<QString> detail_;
    int statusCode_ = 0;
    QString message_;
};
