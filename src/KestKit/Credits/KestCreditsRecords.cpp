/*
 * Turns the credits gateway's JSON into account records and back, recalculates a profile when a
 * live balance arrives, and builds the user-facing text of credits errors. Each `fromJson` refuses
 * a value that is not an object, reads the fields through one reader and asks once at the end
 * whether a read failed, so a caller gets a whole record or nothing. Money is kept as integer
 * micros; credits are micros divided by the profile's credit unit. Nothing here holds state
 * between calls: records are returned as new values, and an error's text is settled when it is
 * constructed.
 */
#include "KestKit/Credits/KestCreditsRecords.h"

#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Credits/KestDistributionChannel.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Utilities/KestJSONReader.h"

#include <QJsonArray>
#include <cmath>
#include <limits>

namespace {

// 2^63 as a double is exact, while the largest qint64, 2^63 - 1, has no exact double and would
// round up to this same value. Hence the bound is compared with >= above and with < below.
constexpr double kTwoTo63 = 9223372036854775808.0;

// Rounded half away from zero, when the result fits a signed 64-bit integer.
std::optional<qint64> roundedMicros(double value) {
    // NaN compares false with both bounds below, so without this check it would reach the cast,
    // which is undefined for it.
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::round(value);
    // -2^63 itself fits and is let through; +2^63 is one too many and is refused. Casting an
    // out-of-range double to an integer is undefined, so this has to come before the cast.
    if (rounded < -kTwoTo63 || rounded >= kTwoTo63) return std::nullopt;
    return qint64(rounded);
}

// Adds without wrapping: a sum that does not fit stops at the nearest limit. Overflow needs both
// operands on the same side of zero, so the sign of `b` alone tells which limit applies.
qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// An empty optional leaves its key out of the object instead of writing null, so absent stays
// distinct from a value of 0.
void putOptional(QJsonObject& object, const char* key, const std::optional<double>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}
void putOptional(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}

// Works for record types with a `toJson` of their own; order and duplicates are kept, and an empty
// list gives an empty array.
template <typename T>
QJsonArray arrayOf(const QList<T>& items) {
    QJsonArray array;
    for (const T& item : items)
        array.append(item.toJson());
    return array;
}

// Strings have no `toJson`. For a list of strings overload resolution prefers this plain function
// to the template, so callers write `arrayOf` for both.
QJsonArray arrayOf(const QList<QString>& items) {
    QJsonArray array;
    for (const QString& item : items)
        array.append(item);
    return array;
}

// English first, Turkish second. Both arguments must already have their placeholders filled in,
// since nothing is substituted after this call.
QString text(const QString& en, const QString& tr) {
    return kestText(en, tr);
}

// A copy taken by value and changed in place: GCC 12 at -O3 reads a named copy of a record with
// optional texts as uninitialised (-Wmaybe-uninitialized), a parameter it does not.
KestCreditAccountProfile withBalance(KestCreditAccountProfile profile, qint64 available, qint64 balance, qint64 unit,
                                     bool low) {
    // The held amount is left alone, so the caller must pass a `balance` that already includes it.
    profile.availableMicros = available;
    profile.balanceMicros = balance;
    profile.creditUnitMicros = unit;
    profile.lowBalance = low;
    return profile;
}

}  // namespace

std::optional<KestDeviceSignInStart> KestDeviceSignInStart::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    // The reader collects the outcome of all the reads, which is why they run without a check in
    // between and `failed` is asked before the record is handed out.
    KestJSONReader reader(value.toObject());
    KestDeviceSignInStart start;
    reader.require("device_code", start.deviceCode);
    reader.require("user_code", start.userCode);
    reader.require("verification_uri", start.verificationURI);
    reader.require("verification_uri_complete", start.verificationURIComplete);
    reader.require("expires_in", start.expiresIn);
    reader.require("interval", start.interval);
    if (reader.failed()) return std::nullopt;
    return start;
}

QJsonObject KestDeviceSignInStart::toJson() const {
    return {{QStringLiteral("device_code"), deviceCode},
            {QStringLiteral("user_code"), userCode},
            {QStringLiteral("verification_uri"), verificationURI},
            {QStringLiteral("verification_uri_complete"), verificationURIComplete},
            {QStringLiteral("expires_in"), expiresIn},
            {QStringLiteral("interval"), interval}};
}

std::optional<double> KestAppBudgetStatus::effectiveDailyRatio() const {
    // A ratio sent by the gateway wins over one worked out here, even when no limit came with it.
    // Otherwise 30 credits spent against a limit of 120 give 0.25. A missing, zero or negative
    // limit means no ratio at all, which also keeps the division away from zero.
    if (dailyRatio) return dailyRatio;
    if (dailyLimitCredits && *dailyLimitCredits > 0) return spentTodayCredits / *dailyLimitCredits;
    return std::nullopt;
}

std::optional<double> KestAppBudgetStatus::effectiveMonthlyRatio() const {
    // Same order as the daily ratio, but with the month's own spending and limit; the two are
    // never mixed.
    if (monthlyRatio) return monthlyRatio;
    if (monthlyLimitCredits && *monthlyLimitCredits > 0) return spentMonthCredits / *monthlyLimitCredits;
    return std::nullopt;
}

bool KestAppBudgetStatus::hasAnyLimit() const {
    // Only a limit above zero counts. A ratio from the gateway without a limit does not make this
    // true.
    return (dailyLimitCredits && *dailyLimitCredits > 0) || (monthlyLimitCredits && *monthlyLimitCredits > 0);
}

std::optional<KestAppBudgetStatus> KestAppBudgetStatus::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader reader(value.toObject());
    KestAppBudgetStatus budget;
    // Only the app name is mandatory. The limits, ratios and threshold stay optional so that "not
    // set" can be told from 0.
    reader.require("app", budget.app);
    reader.readIfPresent("daily_limit_credits", budget.dailyLimitCredits);
    reader.readIfPresent("monthly_limit_credits", budget.monthlyLimitCredits);
    reader.readIfPresent("spent_today_credits", budget.spentTodayCredits);
    reader.readIfPresent("spent_month_credits", budget.spentMonthCredits);
    reader.readIfPresent("daily_ratio", budget.dailyRatio);
    reader.readIfPresent("monthly_ratio", budget.monthlyRatio);
    reader.readIfPresent("near_limit", budget.nearLimit);
    reader.readIfPresent("exceeded", budget.exceeded);
    reader.readIfPresent("low_balance_threshold_credits", budget.lowBalanceThresholdCredits);
    if (reader.failed()) return std::nullopt;
    return budget;
}

QJsonObject KestAppBudgetStatus::toJson() const {
    QJsonObject object{{QStringLiteral("app"), app},
                       {QStringLiteral("spent_today_credits"), spentTodayCredits},
                       {QStringLiteral("spent_month_credits"), spentMonthCredits},
                       {QStringLiteral("near_limit"), nearLimit},
                       {QStringLiteral("exceeded"), exceeded}};
    putOptional(object, "daily_limit_credits", dailyLimitCredits);
    putOptional(object, "monthly_limit_credits", monthlyLimitCredits);
    putOptional(object, "daily_ratio", dailyRatio);
    putOptional(object, "monthly_ratio", monthlyRatio);
    putOptional(object, "low_balance_threshold_credits", lowBalanceThresholdCredits);
    return object;
}

QString KestBudgetWarning::id() const {
    // Built from the content alone, so the same warning keeps its id across refreshes, and two
    // warnings equal in all four parts share one. An absent app and an empty app give the same id.
    return kind + u'|' + severity + u'|' + app.value_or(QString()) + u'|' + message;
}

std::optional<KestBudgetWarning> KestBudgetWarning::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader reader(value.toObject());
    KestBudgetWarning warning;
    reader.require("kind", warning.kind);
    reader.require("severity", warning.severity);
    // A warning may apply to no particular app, so this is the one field that can be missing.
    reader.readIfPresent("app", warning.app);
    reader.require("message", warning.message);
    if (reader.failed()) return std::nullopt;
    return warning;
}

QJsonObject KestBudgetWarning::toJson() const {
    QJsonObject object{
        {QStringLiteral("kind"), kind}, {QStringLiteral("severity"), severity}, {QStringLiteral("message"), message}};
    putOptional(object, "app", app);
    return object;
}

double KestCreditAccountProfile::creditsAvailable() const {
    // A unit below 2 counts as 1, so a zero or negative unit can neither divide by zero nor flip
    // the sign. With a unit of 10,000, 2,500,000 micros are 250 credits.
    return double(availableMicros) / double(creditUnitMicros < 2 ? 1 : creditUnitMicros);
}

double KestCreditAccountProfile::creditsHeld() const {
    return double(heldMicros) / double(creditUnitMicros < 2 ? 1 : creditUnitMicros);
}

KestCreditAccountProfile KestCreditAccountProfile::updatingBalance(std::optional<double> usd,
                                                                   std::optional<double> credits) const {
    // The same floor as in `creditsAvailable`. The adjusted unit is also what the returned profile
    // stores.
    const qint64 unit = creditUnitMicros < 2 ? 1 : creditUnitMicros;
    std::optional<qint64> amount;
    // Dollars come first: 1 USD is 1,000,000 micros, so 1.25 becomes 1,250,000. A figure too large
    // for 64 bits leaves `amount` empty, and the credits below get their turn.
    if (usd && std::isfinite(*usd)) amount = roundedMicros(*usd * 1'000'000.0);
    // Used only when dollars gave nothing. 12.5 credits at a unit of 10,000 are 125,000 micros.
    if (!amount && credits && std::isfinite(*credits)) amount = roundedMicros(*credits * double(unit));
    // A negative live balance is shown as 0. A missing amount also becomes 0 here, but the check
    // below returns the unchanged profile before that 0 can be used.
    const qint64 available = std::max<qint64>(0, amount.value_or(0));
    qint64 balance = 0;
    // A balance that would not fit is no balance the gateway can have meant.
    if (!amount || __builtin_add_overflow(available, heldMicros, &balance)) return *this;
    const double threshold = lowBalanceThresholdCredits.value_or(defaultLowBalanceThresholdCredits);
    // An empty account is low even if the user's threshold is 0. Otherwise credits are compared
    // with the threshold strictly: with 125,000 micros at a unit of 10,000, 12.5 credits are low
    // under a threshold of 20 but not under 12.5.
    return withBalance(*this, available, balance, unit, available == 0 || double(available) / double(unit) < threshold);
}

std::optional<KestCreditAccountProfile> KestCreditAccountProfile::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    KestJSONReader reader(object);
    KestCreditAccountProfile profile;
    // Set before the reads, so the built-in portal stands when the gateway sends no `portal_url`.
    profile.portalUrl = QLatin1String(KestCreditsAccountManager::defaultPortalURL);
    reader.readIfPresent("user_id", profile.userId);
    reader.readIfPresent("email", profile.email);
    reader.readIfPresent("name", profile.name);
    reader.readIfPresent("available_micros", profile.availableMicros);
    reader.readIfPresent("held_micros", profile.heldMicros);
    // Read into a local optional, because the profile's own field could not tell a missing balance
    // from one of 0.
    std::optional<qint64> balance;
    reader.readIfPresent("balance_micros", balance);
    reader.readIfPresent("credit_unit_micros", profile.creditUnitMicros);
    reader.readIfPresent("low_balance", profile.lowBalance);
    reader.readIfPresent("portal_url", profile.portalUrl);
    reader.readIfPresent("low_balance_threshold_credits", profile.lowBalanceThresholdCredits);
    reader.readIfPresent("app_budgets", profile.appBudgets);
    reader.readIfPresent("current_app_budget", profile.currentAppBudget);
    reader.readIfPresent("budget_warnings", profile.budgetWarnings);
    if (reader.failed()) return std::nullopt;
    // Without a balance from the gateway it is available plus held: 900,000 and 100,000 give
    // 1,000,000. A sum too large is capped rather than failing the whole profile.
    profile.balanceMicros = balance.value_or(saturatingAdd(profile.availableMicros, profile.heldMicros));
    // Zero and negative units are stored as 1, so a profile read here has a unit of at least 1.
    if (profile.creditUnitMicros <= 1) profile.creditUnitMicros = 1;
    return profile;
}

QJsonObject KestCreditAccountProfile::toJson() const {
    QJsonObject object{
        {QStringLiteral("balance_micros"), balanceMicros},     {QStringLiteral("held_micros"), heldMicros},
        {QStringLiteral("available_micros"), availableMicros}, {QStringLiteral("credit_unit_micros"), creditUnitMicros},
        {QStringLiteral("low_balance"), lowBalance},           {QStringLiteral("portal_url"), portalUrl}};
    putOptional(object, "user_id", userId);
    putOptional(object, "email", email);
    putOptional(object, "name", name);
    putOptional(object, "low_balance_threshold_credits", lowBalanceThresholdCredits);
    // An absent list is left out, while a list that is present but empty is written as an empty
    // array.
    if (appBudgets) object.insert(QStringLiteral("app_budgets"), arrayOf(*appBudgets));
    if (currentAppBudget) object.insert(QStringLiteral("current_app_budget"), currentAppBudget->toJson());
    if (budgetWarnings) object.insert(QStringLiteral("budget_warnings"), arrayOf(*budgetWarnings));
    return object;
}

std::optional<KestGatewayAIProvider> KestGatewayAIProvider::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader reader(value.toObject());
    KestGatewayAIProvider provider;
    // Every field is mandatory here: a provider without a price multiplier or hold amount is
    // refused, not filled with defaults.
    reader.require("id", provider.id);
    reader.require("name", provider.name);
    reader.require("description", provider.description);
    reader.require("status", provider.status);
    reader.require("price_multiplier", provider.priceMultiplier);
    reader.require("hold_usd", provider.holdUSD);
    reader.require("models", provider.models);
    if (reader.failed()) return std::nullopt;
    return provider;
}

QJsonObject KestGatewayAIProvider::toJson() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("description"), description},
            {QStringLiteral("status"), status},
            {QStringLiteral("price_multiplier"), priceMultiplier},
            {QStringLiteral("hold_usd"), holdUSD},
            {QStringLiteral("models"), arrayOf(models)}};
}

std::optional<KestGatewayAIModelsResponse> KestGatewayAIModelsResponse::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader reader(value.toObject());
    KestGatewayAIModelsResponse response;
    reader.require("credit_unit_micros", response.creditUnitMicros);
    reader.require("providers", response.providers);
    reader.require("aliases", response.aliases);
    if (reader.failed()) return std::nullopt;
    return response;
}

QJsonObject KestGatewayAIModelsResponse::toJson() const {
    return {{QStringLiteral("credit_unit_micros"), creditUnitMicros},
            {QStringLiteral("providers"), arrayOf(providers)},
            {QStringLiteral("aliases"), arrayOf(aliases)}};
}

// The base class is initialised before the members, so the description is built while `message` is
// still intact; only the last initialiser moves it away. Because the text is made here, a later
// change of language does not alter an existing error.
KestCreditsError::KestCreditsError(Kind kind, std::optional<qint64> micros, int status, QString message)
    : KestError(descriptionFor(kind, status, message)),
      kind_(kind),
      availableMicros_(micros),
      status_(status),
      message_(std::move(message)) {}

// The amount is carried for callers to read; the description does not mention it.
KestCreditsError KestCreditsError::insufficientCredits(std::optional<qint64> availableMicros) {
    return {Kind::insufficientCredits, availableMicros, 0, {}};
}
KestCreditsError KestCreditsError::serverError(int status, const QString& message) {
    return {Kind::serverError, std::nullopt, status, message};
}
KestCreditsError KestCreditsError::signInFailed(const QString& message) {
    return {Kind::signInFailed, std::nullopt, 0, message};
}
// For kinds whose text needs neither status nor message. A `serverError` made this way would read
// "HTTP 0: ".
KestCreditsError KestCreditsError::simple(Kind kind) {
    return {kind, std::nullopt, 0, {}};
}

QString KestCreditsError::descriptionFor(Kind kind, int status, const QString& message) {
    const QString host = QLatin1String(KestCreditsAccountManager::portalHost);
    // In the app store channel the texts for a missing or expired sign-in leave out the portal's
    // host name.
    const bool store = KestDistribution::current() == KestDistributionChannel::appStore;
    switch (kind) {
        case Kind::serverError:
            // The status is filled in before the message is appended, so a "%1" inside the
            // server's own text stays as it is.
            return QStringLiteral("HTTP %1: ").arg(status) + message;
        case Kind::signInFailed:
            // Passed through untranslated, so whoever creates this error must supply text ready to
            // show.
            return message;
        case Kind::insufficientCredits:
            return text(
                QStringLiteral(
                    "Insufficient Kestrolyn Credits. Top up at %1 or switch to your own API key / local Ollama.")
                    .arg(host),
                QStringLiteral("Kestrolyn Krediniz yetersiz. %1 üzerinden kredi yükleyebilir veya kendi API "
                               "anahtarınıza / yerel Ollama'ya geçebilirsiniz.")
                    .arg(host));
        case Kind::invalidGatewayURL:
            return text(QStringLiteral("Invalid Kestrolyn API gateway URL."),
                        QStringLiteral("Geçersiz Kestrolyn API geçit adresi."));
        case Kind::notSignedIn:
            if (store)
                return text(QStringLiteral("Connect your Kestrolyn account first to use Kestrolyn Credits."),
                            QStringLiteral("Kestrolyn Kredisi kullanmak için önce Kestrolyn hesabınızı bağlayın."));
            return text(QStringLiteral("Connect your %1 account first to use Kestrolyn Credits.").arg(host),
                        QStringLiteral("Kestrolyn Kredisi kullanmak için önce %1 hesabınızı bağlayın.").arg(host));
        case Kind::unauthorized:
            if (store)
                return text(QStringLiteral("Your Kestrolyn session expired. Please sign in again."),
                            QStringLiteral("Kestrolyn oturumunuzun süresi doldu. Lütfen yeniden oturum açın."));
            return text(QStringLiteral("Your Kestrolyn session expired. Please reconnect your %1 account.").arg(host),
                        QStringLiteral("Kestrolyn oturumunuzun süresi doldu. Lütfen %1 hesabınızı yeniden bağlayın.")
                            .arg(host));
        case Kind::signInTimedOut:
            return text(QStringLiteral("Browser sign-in timed out. Please try connecting again."),
                        QStringLiteral("Tarayıcı bağlantısı zaman aşımına uğradı. Lütfen yeniden bağlanmayı deneyin."));
        case Kind::signInCancelled:
            return text(QStringLiteral("Sign-in was cancelled."), QStringLiteral("Hesap bağlantısı iptal edildi."));
    }
    // The switch has no default, which lets compiler warnings point out a kind added without a
    // text. This line is reached only by a value that matches no case and gives an empty
    // description.
    return {};
}
