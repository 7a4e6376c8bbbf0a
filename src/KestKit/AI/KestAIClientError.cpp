/*
 * Builds the chat client's errors and words them in English or Turkish. Each factory fills in the
 * fields its kind uses and leaves the rest neutral; the private constructor stores them and hands
 * a first wording to the `KestError` base. The wording is made in `describe`, which the
 * constructor calls with the language current at that moment and `localizedDescription` calls
 * again from the stored fields. The base's text is therefore fixed when the error is made, while a
 * later call can follow another language or distribution channel.
 */
#include "KestKit/AI/KestAIClientError.h"

#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Credits/KestDistributionChannel.h"
#include "KestKit/Localization/KestLocalization.h"

// The base is initialised before the members, so `describe` is static and reads the parameters
// while they are still whole; the moves into the fields come after it. Reading the members at that
// point would read fields that do not exist yet.
KestAIClientError::KestAIClientError(Kind kind, std::optional<QString> app, std::optional<QString> detail,
                                     int statusCode, QString message)
    : KestError(describe(kind, app, detail, statusCode, message, KestLanguage::current())),
      kind_(kind),
      app_(std::move(app)),
      detail_(std::move(detail)),
      statusCode_(statusCode),
      message_(std::move(message)) {}

// Status and message stay 0 and empty here, and the comparison operator looks at all five fields:
// two budget errors are equal when app and detail match exactly, before any trimming.
KestAIClientError KestAIClientError::appBudgetExceeded(std::optional<QString> app, std::optional<QString> detail) {
    return {Kind::appBudgetExceeded, std::move(app), std::move(detail), 0, {}};
}
KestAIClientError KestAIClientError::insufficientCredits(std::optional<QString> detail) {
    return {Kind::insufficientCredits, std::nullopt, std::move(detail), 0, {}};
}
KestAIClientError KestAIClientError::httpError(int statusCode, QString message) {
    return {Kind::httpError, std::nullopt, std::nullopt, statusCode, std::move(message)};
}
KestAIClientError KestAIClientError::invalidEndpoint() {
    return {Kind::invalidEndpoint, std::nullopt, std::nullopt, 0, {}};
}
KestAIClientError KestAIClientError::missingAPIKey() {
    return {Kind::missingAPIKey, std::nullopt, std::nullopt, 0, {}};
}
KestAIClientError KestAIClientError::emptyResponse() {
    return {Kind::emptyResponse, std::nullopt, std::nullopt, 0, {}};
}

QString KestAIClientError::localizedDescription(KestLanguage language) const {
    return describe(kind_, app_, detail_, statusCode_, message_, language);
}

QString KestAIClientError::describe(Kind kind, const std::optional<QString>& app, const std::optional<QString>& detail,
                                    int statusCode, const QString& message, KestLanguage language) {
    const auto text = [language](const QString& en, const QString& tr) {
        return kestText(en, tr, std::nullopt, language);
    };
    const QString portal = QLatin1String(KestCreditsAccountManager::portalHost);
    const bool store = KestDistribution::current() == KestDistributionChannel::appStore;
    // An unset detail and one made of blanks both count as none, so no empty brackets appear. A
    // detail of "  daily cap " gives the suffix " (daily cap)"; the two credit kinds below append
    // it.
    const QString trimmedDetail = detail.value_or(QString()).trimmed();
    const QString suffix = trimmedDetail.isEmpty() ? QString() : QStringLiteral(" (") + trimmedDetail + u')';
    switch (kind) {
        case Kind::invalidEndpoint:
            return text(QStringLiteral("Invalid AI endpoint URL."), QStringLiteral("Geçersiz AI uç noktası adresi."));
        case Kind::missingAPIKey:
            return text(QStringLiteral("API key or Kestrolyn credit token is required for this provider."),
                        QStringLiteral("Bu sağlayıcı için API anahtarı veya Kestrolyn kredi jetonu gereklidir."));
        case Kind::emptyResponse:
            return text(QStringLiteral("Provider returned an empty response."),
                        QStringLiteral("Sağlayıcı boş yanıt döndürdü."));
        case Kind::httpError:
            // Worded the same in both languages. The number is put in before the message is
            // appended, so a "%1" inside the message stays as it is: 503 with "busy" reads "HTTP
            // 503: busy".
            return QStringLiteral("HTTP %1: ").arg(statusCode) + message;
        case Kind::insufficientCredits:
            return text(QStringLiteral("Insufficient Kestrolyn Credits. Top up at ") + portal +
                            QStringLiteral("/en/credits or switch to your own API key / local Ollama."),
                        QStringLiteral("Kestrolyn Krediniz yetersiz. ") + portal +
                            QStringLiteral("/kredi üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel "
                                           "Ollama'ya geçebilirsiniz.")) +
                   suffix;
        case Kind::appBudgetExceeded: {
            // A missing or blank name falls back to a generic subject, one per language, because
            // both sentences below begin with it.
            const QString a = app.value_or(QString()).trimmed();
            const QString enLead = a.isEmpty() ? QStringLiteral("This app") : a;
            const QString trLead = a.isEmpty() ? QStringLiteral("Bu uygulama") : a;
            // In the app store channel the sentence points to the Credits menu alone; in the
            // others it also gives the portal's usage page, whose path differs between the two
            // languages.
            const QString en =
                store ? enLead + QStringLiteral(
                                     " reached its Kestrolyn credit spending limit. Increase or remove "
                                     "the limit from the Credits menu, or switch to your own API key / local Ollama.")
                      : enLead +
                            QStringLiteral(
                                " reached its Kestrolyn credit spending limit. Increase or remove "
                                "the limit from the Credits menu or ") +
                            portal + QStringLiteral("/en/usage, or switch to your own API key / local Ollama.");
            const QString tr = store ? trLead + QStringLiteral(
                                                    " için belirlediğiniz Kestrolyn kredi harcama limitine ulaşıldı. "
                                                    "Üst çubuktaki Kredi menüsünden limiti artırabilir veya kendi API "
                                                    "anahtarınıza / yerel Ollama'ya geçebilirsiniz.")
                                     : trLead +
                                           QStringLiteral(
                                               " için belirlediğiniz Kestrolyn kredi harcama limitine ulaşıldı. "
                                               "Üst çubuktaki Kredi menüsünden veya ") +
                                           portal +
                                           QStringLiteral(
                                               "/kullanim sayfasından limiti artırabilir ya da kendi API "
                                               "anahtarınıza / yerel Ollama'ya geçebilirsiniz.");
            // Both languages are built in full before one is picked. The suffix is added after the
            // choice because the detail is not translated.
            return text(en, tr) + suffix;
        }
    }
    // Reached just for a value outside the enumeration, since each case above returns. With no
    // default case, a compiler can warn when a new kind has no text.
    return {};
}
