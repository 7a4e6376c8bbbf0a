#pragma once
// The AI model catalogue on this machine: the cached document and its sync record, the refresh
// from the catalogue host (at most once per time-to-live, with an ETag), the fallbacks (the
// document shipped with the kit, then a built-in empty one) and the local model servers' lists.
//
// Cache: "models.json" (the accepted reply's body, byte for byte) and "sync-meta.json" (the sync
// record, pretty with sorted keys) in GenericDataLocation/"Kestrolyn"/"AI" unless a folder is given.
// Folders are made 0700, files written 0600 from their first byte and replaced atomically, the
// record only after the document. A downloaded document is parsed strictly, and must hold at least
// one model, before it replaces anything; bodies past 8 MiB (1 MiB for a local server's list) are
// failures. Readers open only regular files, never through a link, within the same bounds.
//
// Addresses: the catalogue's is the first non-blank of the override, $KESTROLYN_AI_MODELS_URL, the
// settings key and the built-in one, and is used only when it is https, or http to a loopback host.
//
// Nothing here reports an error: every failure leaves the last good document and record in place,
// on disk and in memory, and the next call tries again.
//
// Threading: one call runs at a time. The blocking forms wait on the calling thread (a worker);
// the `…Async` forms run the same call on the registry's own serial worker and hand the result to
// `context`'s thread, so the GUI thread never waits. Safe from any thread.
#include "KestKit/AI/KestAIModelCatalog.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class KestAIHTTPSession;
class QThreadPool;

class KestAIModelRegistry {
public:
    static constexpr const char* defaultCatalogURL = "https://kestrolyn.com/api/v1/ai/models.json";
    static constexpr const char* catalogURLDefaultsKey = "com.kestrolyn.aiModelsURL";
    static constexpr const char* catalogURLEnvironment = "KESTROLYN_AI_MODELS_URL";
    static constexpr const char* fallbackResource = ":/kestkit/ai/ai-models-default.json";
    static constexpr qint64 maxCatalogBytes = 8 << 20;
    static constexpr qint64 maxDiscoveryBytes = 1 << 20;
    static constexpr qint64 maxMetaBytes = 1 << 20;
    static constexpr int minimumFreshnessSeconds = 300;

    struct Options {
        int catalogTimeoutMs = 8000;
        int discoveryTimeoutMs = 1400;
        std::function<QDateTime()> now;  // none: the system clock
    };
    struct Current {
        KestAIModelCatalogDocument document;
        KestAIModelSyncMeta meta;
    };
    struct SyncResult {
        KestAIModelCatalogDocument document;
        KestAIModelSyncMeta meta;
        bool updated = false;  // a new document was accepted
    };

    // No folder: the default one below. Nothing is created until a file is written. No session:
    // the program's shared one.
    explicit KestAIModelRegistry(std::optional<QString> cacheDirectory = std::nullopt,
                                 std::optional<QString> remoteURLOverride = std::nullopt,
                                 std::shared_ptr<KestAIHTTPSession> session = nullptr);
    KestAIModelRegistry(std::optional<QString> cacheDirectory, std::optional<QString> remoteURLOverride,
                        std::shared_ptr<KestAIHTTPSession> session, Options options);
    ~KestAIModelRegistry();  // waits for the worker's running call
    KestAIModelRegistry(const KestAIModelRegistry&) = delete;
    KestAIModelRegistry& operator=(const KestAIModelRegistry&) = delete;

    // The program's one registry: default folder, no override, the shared session.
    static KestAIModelRegistry& shared();

    static QString defaultCacheDirectory();
    static QString resolvedCatalogURL(const std::optional<QString>& override = std::nullopt);
    // The document shipped with the kit when it reads and decodes (an empty model list included),
    // else the built-in empty one.
    static KestAIModelCatalogDocument loadBundledFallback();
    static KestAIModelCatalogDocument builtInEmptyDocument();

    const QString& cacheDirectory() const { return cacheDirectory_; }
    const std::optional<QString>& remoteURLOverride() const { return remoteURLOverride_; }
    QString modelsFileURL() const;
    QString metaFileURL() const;

    Current loadCurrent();
    SyncResult syncIfNeeded(bool force);
    // Ollama's entries first, then LM Studio's, each in reply order.
    QList<KestAIDiscoveredLocalModel> discoverLocalModels(const QString& ollamaBaseURL, const QString& lmStudioBaseURL);

    // `done` runs on `context`'s thread; nothing runs when the context is gone by then.
    void loadCurrentAsync(QObject* context, std::function<void(Current)> done);
    void syncIfNeededAsync(bool force, QObject* context, std::function<void(SyncResult)> done);
    void discoverLocalModelsAsync(const QString& ollamaBaseURL, const QString& lmStudioBaseURL, QObject* context,
                                  std::function<void(QList<KestAIDiscoveredLocalModel>)> done);

private:
    Current loadCurrentLocked();
    void persistMeta(const KestAIModelSyncMeta& meta) const;
    bool persistAtomic(const QByteArray& data, const QString& fileName) const;
    QDateTime now() const;
    void runOnWorker(std::function<void()> work);

    QString cacheDirectory_;
    std::optional<QString> remoteURLOverride_;
    std::shared_ptr<KestAIHTTPSession> session_;
    Options options_;
    std::optional<KestAIModelCatalogDocument> inMemoryDocument_;
    std::optional<KestAIModelSyncMeta> inMemoryMeta_;
    QMutex serial_;
    std::unique_ptr<QThreadPool> worker_;
};
