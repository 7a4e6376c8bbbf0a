/*
 * Runs a refresh as a chain of registry calls: load, then sync, then local discovery if asked for,
 * each started from the callback of the one before. Results pass through a comparison with the
 * held value, so a signal goes out only on a real change. The chain ends in `finish`.
 */
#include "KestKit/AI/KestAIModelCatalogStore.h"

#include "KestKit/AI/KestAIModelRegistry.h"

KestAIModelCatalogStore::KestAIModelCatalogStore(KestAIModelRegistry& registry, QObject* parent)
    : KestAIModelCatalogStore(registry, LocalServers(), parent) {}

// The fallback is read here, on the calling thread, so the getters have a document before the
// first refresh.
KestAIModelCatalogStore::KestAIModelCatalogStore(KestAIModelRegistry& registry, LocalServers servers, QObject* parent)
    : QObject(parent),
      registry_(registry),
      servers_(std::move(servers)),
      document_(KestAIModelRegistry::loadBundledFallback()),
      meta_(QLatin1String(KestAIModelRegistry::defaultCatalogURL), KestAICatalogOrigin::bundled) {}

KestAIModelCatalogStore& KestAIModelCatalogStore::shared() {
    // Never deleted, so it stays valid while other statics are destroyed at exit.
    static KestAIModelCatalogStore* store = new KestAIModelCatalogStore(KestAIModelRegistry::shared());
    return *store;
}

void KestAIModelCatalogStore::refresh(bool force, bool discoverLocal, std::function<void()> done) {
    if (isSyncing_) {
        if (done) done();
        return;
    }
    setSyncing(true);
    // With `this` as the context, a callback is dropped once the store is gone, and `done` is then
    // not called.
    registry_.loadCurrentAsync(this, [this, force, discoverLocal, done](KestAIModelRegistry::Current current) {
        setDocument(std::move(current.document));
        setMeta(std::move(current.meta));
        registry_.syncIfNeededAsync(force, this, [this, discoverLocal, done](KestAIModelRegistry::SyncResult result) {
            setDocument(std::move(result.document));
            setMeta(std::move(result.meta));
            // Ending here leaves the list from an earlier discovery in place.
            if (!discoverLocal) return finish(done);
            registry_.discoverLocalModelsAsync(servers_.ollamaBaseURL, servers_.lmStudioBaseURL, this,
                                               [this, done](QList<KestAIDiscoveredLocalModel> models) {
                                                   // An empty answer counts as a change too: servers
                                                   // that have stopped clear the list.
                                                   if (models != discovered_) {
                                                       discovered_ = std::move(models);
                                                       Q_EMIT discoveredLocalModelsChanged();
                                                   }
                                                   finish(done);
                                               });
        });
    });
}

void KestAIModelCatalogStore::finish(const std::function<void()>& done) {
    // The flag is cleared first so that `done` may start another refresh.
    setSyncing(false);
    if (done) done();
}

void KestAIModelCatalogStore::setDocument(KestAIModelCatalogDocument document) {
    if (document == document_) return;
    document_ = std::move(document);
    Q_EMIT documentChanged();
}

void KestAIModelCatalogStore::setMeta(KestAIModelSyncMeta meta) {
    if (meta == meta_) return;
    meta_ = std::move(meta);
    Q_EMIT metaChanged();
}

void KestAIModelCatalogStore::setSyncing(bool value) {
    if (value == isSyncing_) return;
    isSyncing_ = value;
    Q_EMIT isSyncingChanged();
}
