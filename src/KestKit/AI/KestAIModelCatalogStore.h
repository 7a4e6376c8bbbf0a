#pragma once
// The GUI thread's face of the model registry: the current catalogue document, its sync record,
// the models the local servers reported and whether a refresh is running, for the AI settings card.
// It starts with the shipped fallback document; `refresh` replaces it with the registry's view
// (after loading, then after syncing) and, when asked, asks the local servers again.
//
// Every registry call runs on the registry's worker; the store only assigns the results, so the
// GUI thread never waits for a file or a server. `isSyncing` is the one guard: a refresh asked for
// while one runs returns at once and changes nothing. Nothing here reports an error.
//
// Threading: GUI thread only (the thread the store was created on).
#include "KestKit/AI/KestAIModelCatalog.h"

#include <QObject>
#include <QString>
#include <functional>

class KestAIModelRegistry;

class KestAIModelCatalogStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(QString catalogVersion READ catalogVersion NOTIFY documentChanged)

public:
    static constexpr const char* defaultOllamaBaseURL = "http://127.0.0.1:11434";
    static constexpr const char* defaultLMStudioBaseURL = "http://127.0.0.1:1234/v1";

    struct LocalServers {
        QString ollamaBaseURL = QLatin1String(defaultOllamaBaseURL);
        QString lmStudioBaseURL = QLatin1String(defaultLMStudioBaseURL);
    };

    explicit KestAIModelCatalogStore(KestAIModelRegistry& registry, QObject* parent = nullptr);
    KestAIModelCatalogStore(KestAIModelRegistry& registry, LocalServers servers, QObject* parent = nullptr);
    // The program's one store over `KestAIModelRegistry::shared()`; created on first use, on the
    // GUI thread.
    static KestAIModelCatalogStore& shared();

    const KestAIModelCatalogDocument& document() const { return document_; }
    const KestAIModelSyncMeta& meta() const { return meta_; }
    const QList<KestAIDiscoveredLocalModel>& discoveredLocalModels() const { return discovered_; }
    bool isSyncing() const { return isSyncing_; }
    QString catalogVersion() const { return document_.catalogVersion; }
    KestAIModelRegistry& registry() const { return registry_; }

    // `done` runs on the GUI thread when the refresh has finished (at once when one was running).
    Q_INVOKABLE void refresh(bool force, bool discoverLocal) { refresh(force, discoverLocal, {}); }
    void refresh(bool force, bool discoverLocal, std::function<void()> done);

Q_SIGNALS:
    void documentChanged();
    void metaChanged();
    void discoveredLocalModelsChanged();
    void isSyncingChanged();

private:
    void setDocument(KestAIModelCatalogDocument document);
    void setMeta(KestAIModelSyncMeta meta);
    void setSyncing(bool value);
    void finish(const std::function<void()>& done);

    KestAIModelRegistry& registry_;
    LocalServers servers_;
    KestAIModelCatalogDocument document_;
    KestAIModelSyncMeta meta_;
    QList<KestAIDiscoveredLocalModel> discovered_;
    bool isSyncing_ = false;
};
