#pragma once
// The kinds of chat service the kit talks to, and the chat configuration a host application keeps
// and the AI settings card edits: which kind, the full chat address and the model name.
//
// Threading: plain values and pure functions, safe from any thread. `defaultEndpoint` of the
// credits provider reads the gateway address (environment, settings) anew on every call.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

enum class KestAIProvider { ollamaLocal, openAI, kestrolynCredits };

template <>
struct KestRawValues<KestAIProvider> {
    static constexpr std::array<std::pair<KestAIProvider, std::string_view>, 3> table{{
        {KestAIProvider::ollamaLocal, "ollamaLocal"},
        {KestAIProvider::openAI, "openAI"},
        {KestAIProvider::kestrolynCredits, "kestrolynCredits"},
    }};
};
KEST_CHECK_RAW_VALUES(KestAIProvider);

// In the current kit language; the credits provider names the account portal's host outside the
// store build.
QString displayName(KestAIProvider provider);
QString defaultEndpoint(KestAIProvider provider);
QString defaultModel(KestAIProvider provider);

struct KestAIConfig {
    KestAIProvider provider = KestAIProvider::ollamaLocal;
    QString endpointURL;
    QString model;

    // A missing endpoint or model is the provider's default, resolved now; an empty text stays empty.
    explicit KestAIConfig(KestAIProvider provider_ = KestAIProvider::ollamaLocal,
                          const std::optional<QString>& endpointURL_ = std::nullopt,
                          const std::optional<QString>& model_ = std::nullopt);

    bool operator==(const KestAIConfig&) const = default;
    // "provider" (its raw value), "endpointURL" and "model", all three required; other keys ignored.
    static std::optional<KestAIConfig> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};
