/*
 * Supplies the per-provider texts and defaults, and turns a chat configuration into JSON and back.
 * The constructor fills whatever the caller left out from the default functions, while the JSON
 * reader passes empty texts instead, so a stored configuration is taken as it was saved and no
 * default is mixed in.
 */
#include "KestKit/AI/KestAIProvider.h"

#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Credits/KestDistributionChannel.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Utilities/KestJSONReader.h"

QString displayName(KestAIProvider provider) {
    switch (provider) {
        case KestAIProvider::ollamaLocal:
            return kestText(QStringLiteral("Local Ollama (100% Offline)"),
                            QStringLiteral("Yerel Ollama (%100 Çevrimdışı)"));
        case KestAIProvider::openAI:
            return kestText(QStringLiteral("OpenAI-Compatible (BYO Key)"),
                            QStringLiteral("OpenAI Uyumlu (Kendi Anahtarın)"));
        case KestAIProvider::kestrolynCredits:
            // The store build returns before the host is added, so its name carries no web
            // address.
            if (KestDistribution::current() == KestDistributionChannel::appStore)
                return kestText(QStringLiteral("Kestrolyn Credits"), QStringLiteral("Kestrolyn Kredisi"));
            const QString host = QStringLiteral(" (%1)").arg(QLatin1String(KestCreditsAccountManager::portalHost));
            return kestText(QStringLiteral("Kestrolyn Credits") + host, QStringLiteral("Kestrolyn Kredisi") + host);
    }
    // Reached only by a value outside the enum; with no default case, a compiler can warn when a
    // new provider is not handled.
    return {};
}

QString defaultEndpoint(KestAIProvider provider) {
    switch (provider) {
        case KestAIProvider::ollamaLocal:
            return QStringLiteral("http://127.0.0.1:11434/api/chat");
        case KestAIProvider::openAI:
            return QStringLiteral("https://api.openai.com/v1/chat/completions");
        case KestAIProvider::kestrolynCredits:
            // The result can differ between calls, but a configuration keeps the address it was
            // built with.
            return KestCreditsAccountManager::resolvedGatewayURL() + QStringLiteral("/v1/ai/chat/completions");
    }
    return {};
}

QString defaultModel(KestAIProvider provider) {
    switch (provider) {
        case KestAIProvider::ollamaLocal:
            return QStringLiteral("llama3.2");
        case KestAIProvider::openAI:
            return QStringLiteral("gpt-4o-mini");
        case KestAIProvider::kestrolynCredits:
            return QStringLiteral("kestrolyn-auto");
    }
    return {};
}

// Both defaults follow the argument, so changing `provider` later leaves the old endpoint and
// model in place.
KestAIConfig::KestAIConfig(KestAIProvider provider_, const std::optional<QString>& endpointURL_,
                           const std::optional<QString>& model_)
    : provider(provider_),
      endpointURL(endpointURL_ ? *endpointURL_ : defaultEndpoint(provider_)),
      model(model_ ? *model_ : defaultModel(provider_)) {}

std::optional<KestAIConfig> KestAIConfig::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader reader(value.toObject());
    // Explicit empty texts keep the constructor from resolving defaults that the reads below would
    // overwrite.
    KestAIConfig config(KestAIProvider::ollamaLocal, QString(), QString());
    reader.require("provider", config.provider);
    reader.require("endpointURL", config.endpointURL);
    reader.require("model", config.model);
    if (reader.failed()) return std::nullopt;
    return config;
}

QJsonObject KestAIConfig::toJson() const {
    // The keys must match those `fromJson` requires, or a saved configuration will not load.
    return {{QStringLiteral("provider"), rawValue(provider)},
            {QStringLiteral("endpointURL"), endpointURL},
            {QStringLiteral("model"), model}};
}
