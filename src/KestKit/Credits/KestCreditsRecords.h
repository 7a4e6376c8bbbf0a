#pragma once
// The values the credits gateway returns and the account store keeps, with their JSON forms, and the
// credits subsystem's one error type.
//
// Money is counted in micros (a millionth of a US dollar); one credit is `creditUnitMicros` micros.
// Decoding is strict: a missing required key, a null where a value is required or a value of the
// wrong JSON type fails the whole record; a present null counts as missing; micros are exact signed
// 64-bit integers (a fraction or a number outside the range fails). Encoding writes the same keys and
// leaves an optional field without a value out.
// Threading: plain values, safe to copy between threads.
#include "KestKit/Utilities/KestError.h"
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

struct KestDeviceSignInStart {
    QString deviceCode;
    QString userCode;
    QString verificationURI;
    QString verificationURIComplete;
    qint64 expiresIn = 0;
    qint64 interval = 0;
    bool operator==(const KestDeviceSignInStart&) const = default;
    static std::optional<KestDeviceSignInStart> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct KestDevicePollResult {
    enum class Kind { approved, pending, slowDown, denied, expired };
    Kind kind = Kind::pending;
    QString token;  // approved only
    bool operator==(const KestDevicePollResult& other) const {
        return kind == other.kind && (kind != Kind::approved || token == other.token);
    }
    static KestDevicePollResult approved(QString token) { return {Kind::approved, std::move(token)}; }
};

struct KestAppBudgetStatus {
    QString app;
    std::optional<double> dailyLimitCredits;
    std::optional<double> monthlyLimitCredits;
    double spentTodayCredits = 0;
    double spentMonthCredits = 0;
    std::optional<double> dailyRatio;
    std::optional<double> monthlyRatio;
    bool nearLimit = false;
    bool exceeded = false;
    std::optional<double> lowBalanceThresholdCredits;

    const QString& id() const { return app; }
    std::optional<double> effectiveDailyRatio() const;
    std::optional<double> effectiveMonthlyRatio() const;
    bool hasAnyLimit() const;
    bool operator==(const KestAppBudgetStatus&) const = default;
    static std::optional<KestAppBudgetStatus> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct KestBudgetWarning {
    QString kind;
    QString severity;
    std::optional<QString> app;
    QString message;

    QString id() const;  // kind|severity|app|message
    bool isCritical() const { return severity.toLower() == u"critical"; }
    bool operator==(const KestBudgetWarning&) const = default;
    static std::optional<KestBudgetWarning> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

enum class KestCreditsHealthStatus { disconnected, healthy, warning, critical };

template <>
struct KestRawValues<KestCreditsHealthStatus> {
    static constexpr std::array<std::pair<KestCreditsHealthStatus, std::string_view>, 4> table{{
        {KestCreditsHealthStatus::disconnected, "disconnected"},
        {KestCreditsHealthStatus::healthy, "healthy"},
        {KestCreditsHealthStatus::warning, "warning"},
        {KestCreditsHealthStatus::critical, "critical"},
    }};
};
KEST_CHECK_RAW_VALUES(KestCreditsHealthStatus);

struct KestCreditAccountProfile {
    std::optional<QString> userId;
    std::optional<QString> email;
    std::optional<QString> name;
    qint64 balanceMicros = 0;
    qint64 heldMicros = 0;
    qint64 availableMicros = 0;
    qint64 creditUnitMicros = 1000;
    bool lowBalance = false;
    QString portalUrl;
    std::optional<double> lowBalanceThresholdCredits;
    std::optional<QList<KestAppBudgetStatus>> appBudgets;
    std::optional<KestAppBudgetStatus> currentAppBudget;
    std::optional<QList<KestBudgetWarning>> budgetWarnings;

    static constexpr double defaultLowBalanceThresholdCredits = 2000;

    double creditsAvailable() const;
    double creditsHeld() const;
    double availableUSD() const { return double(availableMicros) / 1'000'000.0; }
    // The profile with a live balance applied: US dollars first, else credits; with neither usable
    // (absent, not finite, or out of the 64-bit range once converted) the profile unchanged.
    KestCreditAccountProfile updatingBalance(std::optional<double> availableUSD,
                                             std::optional<double> creditsAvailable) const;

    bool operator==(const KestCreditAccountProfile&) const = default;
    static std::optional<KestCreditAccountProfile> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct KestGatewayAIProvider {
    QString id;
    QString name;
    QString description;
    QString status;
    double priceMultiplier = 1;
    double holdUSD = 0;
    QList<QString> models;
    bool operator==(const KestGatewayAIProvider&) const = default;
    static std::optional<KestGatewayAIProvider> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct KestGatewayAIModelsResponse {
    qint64 creditUnitMicros = 0;
    QList<KestGatewayAIProvider> providers;
    QList<QString> aliases;
    bool operator==(const KestGatewayAIModelsResponse&) const = default;
    static std::optional<KestGatewayAIModelsResponse> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

// The credits subsystem's thrown error; `what()` is its description in the current kit language.
class KestCreditsError : public KestError {
public:
    enum class Kind {
        insufficientCredits,
        serverError,
        signInFailed,
        invalidGatewayURL,
        notSignedIn,
        unauthorized,
        signInTimedOut,
        signInCancelled,
    };
    static KestCreditsError insufficientCredits(std::optional<qint64> availableMicros = std::nullopt);
    static KestCreditsError serverError(int status, const QString& message);
    static KestCreditsError signInFailed(const QString& message);
    static KestCreditsError simple(Kind kind);  // the cases without a payload

    Kind kind() const { return kind_; }
    std::optional<qint64> availableMicros() const { return availableMicros_; }
    int status() const { return status_; }
    const QString& message() const { return message_; }
    bool operator==(const KestCreditsError& other) const {
        return kind_ == other.kind_ && availableMicros_ == other.availableMicros_ && status_ == other.status_ &&
               message_ == other.message_;
    }

    // The user-facing text: the current kit language and distribution channel are read each time.
    static QString descriptionFor(Kind kind, int status = 0, const QString& message = {});

private:
    KestCreditsError(Kind kind, std::optional<qint64> micros, int status, QString message);
    Kind kind_;
    std::optional<qint64> availableMicros_;
    int status_ = 0;
    QString message_;
};
