#pragma once
// How the running copy was distributed, which decides the wording of the credits errors and whether
// links to the web account portal may be opened.
//
// On Linux there is no sandbox container and no store receipt: both read as absent, so detection
// comes down to the build's information value (an app-info value), the build flag and the
// environment. Threading: `current` and `setRuntimeOverride` may be called from any thread; only
// the override is guarded.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QJsonValue>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantMap>
#include <optional>

enum class KestDistributionChannel { directWeb, appStore, googlePlay };

template <>
struct KestRawValues<KestDistributionChannel> {
    static constexpr std::array<std::pair<KestDistributionChannel, std::string_view>, 3> table{{
        {KestDistributionChannel::directWeb, "direct_web"},
        {KestDistributionChannel::appStore, "app_store"},
        {KestDistributionChannel::googlePlay, "google_play"},
    }};
};
KEST_CHECK_RAW_VALUES(KestDistributionChannel);

namespace KestDistribution {
// The build was made for the store (false in this build).
inline constexpr bool compiledForAppStore = false;
// The information key a build may carry to name its channel.
inline constexpr const char* infoKey = "KestDistributionChannel";

// Lenient: trimmed, any case, and the usual other names ("mas", "dmg", "play" …).
std::optional<KestDistributionChannel> parse(const QString& text);
// Strict: only the three raw values as a JSON string.
std::optional<KestDistributionChannel> fromJson(const QJsonValue& value);
QJsonValue toJson(KestDistributionChannel channel);

KestDistributionChannel current();
void setRuntimeOverride(std::optional<KestDistributionChannel> channel);
KestDistributionChannel detect(bool compileTimeAppStore, const std::optional<QVariantMap>& infoDictionary,
                               const QProcessEnvironment& environment,
                               std::optional<bool> hasStoreReceipt = std::nullopt,
                               std::optional<bool> isSandboxed = std::nullopt);

inline bool allowsExternalWebTopUpLinks(KestDistributionChannel channel) {
    return channel != KestDistributionChannel::appStore;
}
inline bool allowsExternalPortalManagementLinks(KestDistributionChannel channel) {
    return allowsExternalWebTopUpLinks(channel);
}
}  // namespace KestDistribution
