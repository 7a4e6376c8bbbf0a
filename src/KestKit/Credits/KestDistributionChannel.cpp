/*
 * Works out which distribution channel the running copy belongs to and converts channels to and
 * from text. A runtime override wins; otherwise detect weighs its sources in a fixed order and
 * falls back to directWeb. The result is not cached, so a changed override or environment shows at
 * the next call to current.
 */
#include "KestKit/Credits/KestDistributionChannel.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex& overrideLock() {
    static QMutex lock;
    return lock;
}
// Returns a reference to shared state, so overrideLock must be held for as long as it is used.
std::optional<KestDistributionChannel>& runtimeOverride() {
    static std::optional<KestDistributionChannel> channel;
    return channel;
}

}  // namespace

namespace KestDistribution {

std::optional<KestDistributionChannel> parse(const QString& text) {
    // " DMG " becomes "dmg" and gives directWeb. The lists also contain the three raw values, so
    // text written by toJson parses here too.
    const QString word = text.trimmed().toLower();
    for (const char* name : {"app_store", "appstore", "mas", "ios_app_store", "apple"})
        if (word == QLatin1String(name)) return KestDistributionChannel::appStore;
    for (const char* name : {"direct_web", "direct", "web", "dmg", "standalone"})
        if (word == QLatin1String(name)) return KestDistributionChannel::directWeb;
    for (const char* name : {"google_play", "play_store", "play", "android"})
        if (word == QLatin1String(name)) return KestDistributionChannel::googlePlay;
    return std::nullopt;
}

std::optional<KestDistributionChannel> fromJson(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return fromRawValue<KestDistributionChannel>(value.toString());
}

QJsonValue toJson(KestDistributionChannel channel) {
    return QJsonValue(rawValue(channel));
}

KestDistributionChannel detect(bool compileTimeAppStore, const std::optional<QVariantMap>& infoDictionary,
                               const QProcessEnvironment& environment, std::optional<bool> hasStoreReceipt,
                               std::optional<bool> isSandboxed) {
    // A value that is not a string, or is a word parse does not know, decides nothing and the next
    // source is asked.
    if (infoDictionary) {
        const QVariant value = infoDictionary->value(QLatin1String(infoKey));
        if (value.typeId() == QMetaType::QString)
            if (const auto channel = parse(value.toString())) return *channel;
    }
    if (compileTimeAppStore) return KestDistributionChannel::appStore;
    if (environment.contains(QStringLiteral("KEST_DISTRIBUTION_CHANNEL")))
        if (const auto channel = parse(environment.value(QStringLiteral("KEST_DISTRIBUTION_CHANNEL")))) return *channel;
    // No sandbox container or store receipt exists on Linux: absent unless a caller says otherwise.
    const bool sandboxed = isSandboxed.value_or(environment.contains(QStringLiteral("APP_SANDBOX_CONTAINER_ID")));
    const bool receipt = hasStoreReceipt.value_or(false);
    // Both signs are required: a sandbox variable in the environment without a receipt still ends
    // as directWeb.
    if (sandboxed && receipt) return KestDistributionChannel::appStore;
    return KestDistributionChannel::directWeb;
}

KestDistributionChannel current() {
    {
        QMutexLocker locker(&overrideLock());
        if (runtimeOverride()) return *runtimeOverride();
    }
    // The build names no channel of its own here: no information value is compiled in.
    return detect(compiledForAppStore, std::nullopt, QProcessEnvironment::systemEnvironment());
}

void setRuntimeOverride(std::optional<KestDistributionChannel> channel) {
    // Setting an empty optional removes the override, and current goes back to detection.
    QMutexLocker locker(&overrideLock());
    runtimeOverride() = channel;
}

}  // namespace KestDistribution
