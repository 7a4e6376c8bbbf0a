// The gateway requests of the account manager: one request per call, its reply turned into a record
// or a `KestCreditsError`.
#include "KestKit/Credits/KestCreditsAccountManager.h"

#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Utilities/KestJSONWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <cmath>

// One request before the base address and headers are added. Members are filled by position in the
// braces at each `perform` call, so reordering them changes every request: `{"GET", "/v1/me",
// 12000, true, std::nullopt}` is method, path, milliseconds, authorized, body. The path must
// already be percent-encoded.
struct KestCreditsAccountManager::Call {
    QByteArray method;
    QString path;
    int timeoutMs = 15000;
    bool authorized = false;  // bearer token and the application header
    std::optional<QByteArray> body;
};

namespace {

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

// The body as UTF-8 text, or empty when it is not valid UTF-8.
QString bodyText(const QByteArray& body) {
    // Stateless makes a sequence cut off at the end of the body count as an error instead of being
    // held for a next call. Decoding happens when the result is turned into a QString, so
    // `hasError` has to be asked after that line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError()) return {};
    return text;
}

KestCreditsError serverErrorFor(const KestCreditsSession::Reply& reply) {
    return KestCreditsError::serverError(*reply.status, bodyText(reply.body));
}

// Broken JSON and non-object JSON both give an empty object, so callers look up keys without a
// parse check and simply find nothing.
QJsonObject objectIn(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    return document.object();
}

// Turns a reply into a record or throws `KestCreditsDecodingError`. Broken JSON throws at once;
// valid JSON that is no object, such as `[]`, reaches `Record::fromJson` as null, and the record
// type decides about it. Callers check the status first, so an error body is not read as a record.
template <typename Record>
Record decoded(const KestCreditsSession::Reply& reply) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError) throw KestCreditsDecodingError();
    std::optional<Record> record = Record::fromJson(document.isObject() ? QJsonValue(document.object()) : QJsonValue());
    if (!record) throw KestCreditsDecodingError();
    return std::move(*record);
}

// Throws before a request is made. The status 400 is set here, not received, so callers handle a
// bad name like a refusal by the gateway.
QString trimmedAppName(const QString& app) {
    const QString trimmed = app.trimmed();
    if (trimmed.isEmpty()) throw KestCreditsError::serverError(400, QStringLiteral("Missing app identifier."));
    // A name of "." or ".." would be read as a step up the gateway's path, not as a name.
    if (trimmed == u"." || trimmed == u"..")
        throw KestCreditsError::serverError(400, QStringLiteral("Invalid app identifier."));
    return trimmed;
}

// A limit is sent only when it is a real positive number; anything else asks for no limit.
QJsonValue limitValue(std::optional<double> value) {
    if (value && std::isfinite(*value) && *value > 0) return *value;
    return QJsonValue(QJsonValue::Null);
}

// A token from the gateway: a non-empty string of token characters, else none.
std::optional<QString> receivedToken(const QJsonObject& object) {
    const QJsonValue value = object.value(QLatin1String("access_token"));
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    if (!KestCreditsAccountManager::isValidBearerToken(value.toString())) return std::nullopt;
    return value.toString();
}

}  // namespace

// Accepts one or more token characters followed by any number of `=`. The first loop stops at the
// first character outside the set, the second demands that the rest is padding: `ab1==` passes,
// `ab=1` fails on the `1`, and `==` fails because nothing came before it. Blanks, line breaks and
// non-ASCII letters are refused, so `perform` can write the token as Latin-1 without loss.
bool KestCreditsAccountManager::isValidBearerToken(const QString& token) {
    qsizetype i = 0;
    const qsizetype n = token.size();
    for (; i < n; ++i) {
        const char16_t c = token.at(i).unicode();
        const bool tokenChar = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                               c == u'-' || c == u'.' || c == u'_' || c == u'~' || c == u'+' || c == u'/';
        if (!tokenChar) break;
    }
    if (i == 0) return false;
    for (; i < n; ++i)
        if (token.at(i) != u'=') return false;
    return true;
}

// An override wins even when it is malformed: that throws `notSignedIn` and does not fall back to
// the saved token.
QString KestCreditsAccountManager::requiredToken(const std::optional<QString>& tokenOverride) const {
    const std::optional<QString> token = tokenOverride ? tokenOverride : savedToken();
    if (!token || !isValidBearerToken(*token)) throw KestCreditsError::simple(KestCreditsError::Kind::notSignedIn);
    return *token;
}

// Returns only when a status came back, so callers may dereference `reply.status` unchecked. They
// still have to judge it: a 404 or 500 is returned just like a 200. Address problems throw first,
// then a missing session, then a failed transfer.
KestCreditsSession::Reply KestCreditsAccountManager::perform(const Call& call, const QString* token) const {
    const std::optional<QUrl> base = checkedGatewayURL(resolvedGatewayURL(override_));
    if (!base) throw KestCreditsError::simple(KestCreditsError::Kind::invalidGatewayURL);
    // Strict parsing rejects a malformed address instead of repairing it, so a name placed in the
    // path has to be encoded beforehand, as `deleteAppBudget` does.
    const QUrl url(base->toString(QUrl::FullyEncoded) + call.path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw KestCreditsError::simple(KestCreditsError::Kind::invalidGatewayURL);
    if (!session_)
        throw KestCreditsTransportError(QNetworkReply::UnknownNetworkError, QStringLiteral("No network session"));

    KestCreditsSession::Request request;
    request.method = call.method;
    request.url = url;
    request.timeoutMs = call.timeoutMs;
    request.body = call.body;
    if (call.body) request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (call.authorized && token) {
        request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toLatin1()));
        QString header = currentAppHeader();
        // A line break left in the value could end this header early and start another one.
        header.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        request.headers.append(qMakePair(QByteArray("X-Kestrol-App"), header.toUtf8()));
    }
    KestCreditsSession::Reply reply = session_->send(request);
    // No status means no HTTP answer. A network error keeps its own code and text; status 0 marks
    // the case where no error was reported either.
    if (!reply.status) {
        if (reply.error != QNetworkReply::NoError) throw KestCreditsTransportError(reply.error, reply.errorText);
        throw KestCreditsError::serverError(0, QStringLiteral("No HTTP response"));
    }
    return reply;
}

KestDeviceSignInStart KestCreditsAccountManager::startDeviceSignIn(const QString& clientName) {
    const QJsonObject body{{QStringLiteral("client"), clientName + QStringLiteral(" Linux")}};
    const auto reply =
        perform({"POST", QStringLiteral("/v1/device/code"), 15000, false, KestJSONWriter::compact(body)}, nullptr);
    if (!isSuccess(*reply.status)) throw serverErrorFor(reply);
    return decoded<KestDeviceSignInStart>(reply);
}

// Asks once; repeating and pacing are the caller's work. A 2xx reply with a usable token is saved
// before `approved` is returned. Otherwise the `error` field decides, whatever the status: a 400
// with `authorization_pending` is a normal `pending` result, not an exception. An unknown code, or
// none, throws the server error.
KestDevicePollResult KestCreditsAccountManager::pollDeviceSignIn(const QString& deviceCode) {
    const QJsonObject body{{QStringLiteral("device_code"), deviceCode}};
    const auto reply =
        perform({"POST", QStringLiteral("/v1/device/token"), 15000, false, KestJSONWriter::compact(body)}, nullptr);
    const QJsonObject object = objectIn(reply.body);
    if (isSuccess(*reply.status)) {
        if (const std::optional<QString> token = receivedToken(object)) {
            if (!saveToken(*token))
                throw KestCreditsError::signInFailed(kestText(QStringLiteral("The account token could not be saved."),
                                                              QStringLiteral("Hesap jetonu kaydedilemedi.")));
            return KestDevicePollResult::approved(*token);
        }
    }
    const QJsonValue error = object.value(QLatin1String("error"));
    if (error.isString()) {
        using K = KestDevicePollResult::Kind;
        const QString code = error.toString();
        if (code == u"authorization_pending") return {K::pending, {}};
        if (code == u"slow_down") return {K::slowDown, {}};
        if (code == u"access_denied") return {K::denied, {}};
        if (code == u"expired_token" || code == u"invalid_grant") return {K::expired, {}};
    }
    throw serverErrorFor(reply);
}

// Trades a code and its verifier for a token, and saves that token before returning it. A 2xx
// reply without a usable token throws the same server error as a refusal, so the error's status
// can be 200.
QString KestCreditsAccountManager::redeemConnectCode(const QString& code, const QString& codeVerifier) {
    const QJsonObject body{{QStringLiteral("code"), code}, {QStringLiteral("code_verifier"), codeVerifier}};
    const auto reply =
        perform({"POST", QStringLiteral("/v1/connect/token"), 15000, false, KestJSONWriter::compact(body)}, nullptr);
    if (isSuccess(*reply.status)) {
        if (const std::optional<QString> token = receivedToken(objectIn(reply.body))) {
            if (!saveToken(*token))
                throw KestCreditsError::signInFailed(kestText(QStringLiteral("The account token could not be saved."),
                                                              QStringLiteral("Hesap jetonu kaydedilemedi.")));
            return *token;
        }
    }
    throw serverErrorFor(reply);
}

KestCreditAccountProfile KestCreditsAccountManager::fetchProfile(const std::optional<QString>& tokenOverride) {
    const QString token = requiredToken(tokenOverride);
    const auto reply = perform({"GET", QStringLiteral("/v1/me"), 12000, true, std::nullopt}, &token);
    if (*reply.status == 401) throw KestCreditsError::simple(KestCreditsError::Kind::unauthorized);
    if (!isSuccess(*reply.status)) throw serverErrorFor(reply);
    return decoded<KestCreditAccountProfile>(reply);
}

// An empty result does not mean a failed save: the gateway accepted the change, but its reply held
// no readable budget. Refused and failed requests throw instead.
std::optional<KestAppBudgetStatus> KestCreditsAccountManager::saveAppBudget(
    const QString& app, std::optional<double> dailyLimitCredits, std::optional<double> monthlyLimitCredits,
    std::optional<double> lowBalanceThresholdCredits, const std::optional<QString>& tokenOverride) {
    const QString token = requiredToken(tokenOverride);
    const QString name = trimmedAppName(app);
    // Both limit keys go out on each call, and an absent limit or one of 0 is sent as null. A
    // caller who changes just one limit therefore has to pass the other again. The threshold key
    // is left out when absent.
    QJsonObject body{{QStringLiteral("app"), name},
                     {QStringLiteral("daily_limit_credits"), limitValue(dailyLimitCredits)},
                     {QStringLiteral("monthly_limit_credits"), limitValue(monthlyLimitCredits)}};
    // An absent threshold leaves the gateway's own alone; a non-finite one counts as absent.
    if (lowBalanceThresholdCredits && std::isfinite(*lowBalanceThresholdCredits))
        body.insert(QStringLiteral("low_balance_threshold_credits"), limitValue(lowBalanceThresholdCredits));
    const auto reply =
        perform({"PUT", QStringLiteral("/v1/app-budgets"), 15000, true, KestJSONWriter::compact(body)}, &token);
    if (*reply.status == 401) throw KestCreditsError::simple(KestCreditsError::Kind::unauthorized);
    if (!isSuccess(*reply.status)) throw serverErrorFor(reply);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    // The budget may be the whole reply or sit under either wrapper key; the first form that
    // parses wins.
    if (auto whole = KestAppBudgetStatus::fromJson(object)) return whole;
    for (const char* wrapper : {"budget", "app_budget"}) {
        const QJsonValue inner = object.value(QLatin1String(wrapper));
        if (!inner.isObject()) continue;
        if (auto status = KestAppBudgetStatus::fromJson(inner)) return status;
    }
    return std::nullopt;
}

// The encoded name has to stay one path segment: `a/b c` becomes `a%2Fb%20c`. With a raw slash the
// request would address a different path.
void KestCreditsAccountManager::deleteAppBudget(const QString& app, const std::optional<QString>& tokenOverride) {
    const QString token = requiredToken(tokenOverride);
    const QString name = trimmedAppName(app);
    // The characters a path segment may hold stay; "/", "?", "#", "%", blanks and the rest are encoded.
    const QByteArray segment = QUrl::toPercentEncoding(name, "!$&'()*+,;=:@");
    const auto reply = perform(
        {"DELETE", QStringLiteral("/v1/app-budgets/") + QString::fromLatin1(segment), 15000, true, std::nullopt},
        &token);
    if (*reply.status == 401) throw KestCreditsError::simple(KestCreditsError::Kind::unauthorized);
    if (!isSuccess(*reply.status)) throw serverErrorFor(reply);
}

KestGatewayAIModelsResponse KestCreditsAccountManager::fetchAvailableAIProviders(
    const std::optional<QString>& tokenOverride) {
    const QString token = requiredToken(tokenOverride);
    const auto reply = perform({"GET", QStringLiteral("/v1/ai/models"), 12000, true, std::nullopt}, &token);
    if (*reply.status == 401) throw KestCreditsError::simple(KestCreditsError::Kind::unauthorized);
    if (!isSuccess(*reply.status)) throw serverErrorFor(reply);
    return decoded<KestGatewayAIModelsResponse>(reply);
}

// The token is read before it is cleared because the logout request has to carry it. The reply's
// status is not looked at, and a malformed saved token skips the request and is just cleared.
void KestCreditsAccountManager::signOut() {
    const std::optional<QString> token = savedToken();
    if (token && isValidBearerToken(*token)) {
        try {
            perform({"POST", QStringLiteral("/v1/logout"), 8000, true, std::nullopt}, &*token);
        } catch (const std::exception&) {
            // Best effort: an unreachable gateway must not keep the user signed in here.
        }
    }
    clearLocalToken();
}
