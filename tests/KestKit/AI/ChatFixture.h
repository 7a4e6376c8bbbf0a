#pragma once
// A chat client against loopback stubs: one stub is the credits gateway (the settings key names it,
// and the account file holds a token for it), another any other server. Billing updates are
// recorded as they arrive.
#include "KestKit/AI/KestAIClient.h"
#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Credits/KestCreditsSession.h"
#include "support/LoopbackHttpStub.h"
#include "support/PrivateSettings.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <mutex>
#include <vector>

struct ChatFixture {
    PrivateSettings settings;
    QTemporaryDir dir;
    LoopbackHttpStub gateway;
    LoopbackHttpStub other;
    QNetworkAccessManager network;
    std::shared_ptr<KestAIHTTPSession> session = std::make_shared<KestAIHTTPSession>(&network);
    std::unique_ptr<KestCreditsAccountManager> manager;
    std::mutex billingMutex;
    std::vector<KestAIBillingBalance> billing;
    std::unique_ptr<KestAIClient> client;

    explicit ChatFixture(KestAIRequestTimeouts timeouts = {}) {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Kestrolyn", "Lensmere")
            .setValue(KestCreditsAccountManager::gatewayURLDefaultsKey, gateway.origin());
        manager = std::make_unique<KestCreditsAccountManager>(dir.filePath("account"), std::nullopt, std::nullopt);
        manager->saveToken("saved-token-1");
        client = std::make_unique<KestAIClient>(
            session, *manager,
            [this](std::optional<double> usd, std::optional<double> credits) {
                std::lock_guard lock(billingMutex);
                billing.push_back({usd, credits});
            },
            timeouts);
    }

    KestAIConfig config(KestAIProvider provider, const QString& endpoint) const {
        return KestAIConfig(provider, endpoint, QString("model-1"));
    }
    KestAIConfig credits() const {
        return config(KestAIProvider::kestrolynCredits, gateway.origin() + "/v1/ai/chat/completions");
    }

    // Every piece of a stream, and the error it ended with (empty when it ended normally).
    std::pair<QStringList, QString> drain(KestAIChatStream& stream) {
        QStringList pieces;
        try {
            while (auto piece = stream.next())
                pieces << *piece;
        } catch (const KestAIClientError& error) {
            return {pieces, error.localizedDescription(KestLanguage::en)};
        } catch (const KestCreditsTransportError& error) {
            return {pieces, QStringLiteral("transport %1").arg(int(error.code()))};
        }
        return {pieces, QString()};
    }
};

inline QJsonObject bodyOf(const LoopbackHttpStub::Request& request) {
    return QJsonDocument::fromJson(request.body).object();
}
