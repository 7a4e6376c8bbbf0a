// The catalogue store on the GUI thread over a registry that talks to loopback stubs.
#include "KestKit/AI/KestAIModelCatalogStore.h"

#include "KestKit/AI/CatalogFixtures.h"
#include "KestKit/AI/KestAIHTTPSession.h"
#include "KestKit/AI/KestAIModelRegistry.h"
#include "support/LoopbackHttpStub.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace CatalogFixtures;

TEST(KestAIModelCatalogStoreTest, ARefreshPublishesTheRegistrysViewAndOneRunsAtATime) {
    QTemporaryDir dir;
    LoopbackHttpStub catalogHost;
    LoopbackHttpStub ollama;
    LoopbackHttpStub lmStudio;
    catalogHost.serve({200,
                       "OK",
                       "application/json",
                       bytes(document({model("gpt-x")}, QJsonArray{}, "remote-1")),
                       {{"ETag", "\"r1\""}}});
    ollama.serve({200, "OK", "application/json", R"({"models":[{"name":"gpt-x","size":12}]})", {}});
    // One dead local server must not spoil discovery: the model from the Ollama stub is still
    // expected as the single result.
    lmStudio.refuse();
    auto session = KestAIHTTPSession::withOwnThread();  // the registry's worker waits on it
    KestAIModelRegistry registry(dir.filePath("AI"), catalogHost.origin() + "/m.json", session);
    KestAIModelCatalogStore store(registry, {ollama.origin(), lmStudio.origin() + "/v1"});

    // Before any refresh the store already has a full document, the bundled one, so its readers
    // need no empty state.
    EXPECT_EQ(store.document(), KestAIModelRegistry::loadBundledFallback());
    EXPECT_EQ(store.meta(), KestAIModelSyncMeta(KestAIModelRegistry::defaultCatalogURL, KestAICatalogOrigin::bundled));
    // The spies have to exist before the first refresh, which turns isSyncing on before it
    // returns.
    QSignalSpy syncing(&store, &KestAIModelCatalogStore::isSyncingChanged);
    QSignalSpy discovered(&store, &KestAIModelCatalogStore::discoveredLocalModelsChanged);

    bool finished = false;
    store.refresh(false, true, [&] { finished = true; });
    EXPECT_TRUE(store.isSyncing());
    bool secondReturned = false;
    // A call made while another runs is dropped, not queued: its callback fires at once, and the
    // host sees one request in all even though this call passes true first.
    store.refresh(true, true, [&] { secondReturned = true; });
    EXPECT_TRUE(secondReturned);  // at once, without waiting for the first
    // The wait keeps the event loop turning so that the result can reach this thread. The callback
    // writes to a local by reference, so the test must not move on before it has run.
    QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
    EXPECT_FALSE(store.isSyncing());
    // One change to true and one back to false; the dropped call adds none.
    EXPECT_EQ(syncing.count(), 2);
    EXPECT_EQ(catalogHost.requests().size(), 1);
    EXPECT_EQ(store.document().catalogVersion, "remote-1");
    EXPECT_EQ(store.meta().origin, KestAICatalogOrigin::remote);
    EXPECT_EQ(store.meta().etag, "\"r1\"");
    ASSERT_EQ(store.discoveredLocalModels().size(), 1);
    EXPECT_EQ(store.discoveredLocalModels()[0].displayName, "GPT-X");
    EXPECT_EQ(discovered.count(), 1);

    // Without discovery the list stays as it was, even when the server has gone.
    ollama.refuse();
    finished = false;
    store.refresh(false, false, [&] { finished = true; });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
    EXPECT_EQ(store.discoveredLocalModels().size(), 1);
    EXPECT_EQ(catalogHost.requests().size(), 1);  // still fresh
    finished = false;
    store.refresh(false, true, [&] { finished = true; });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
    // With discovery on and both servers refusing, the old entry is cleared, unlike in the refresh
    // before, which did not look.
    EXPECT_TRUE(store.discoveredLocalModels().isEmpty());
}
