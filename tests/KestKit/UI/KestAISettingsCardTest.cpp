// The AI settings card's model over real account and catalogue stores on loopback stubs: what one
// appearance asks of them (and what a thousand do), the configuration it writes, the key handed to the
// host with the host's real outcome, the language it speaks and the rows it shows.
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/UI/KestAISettingsCard.h"
#include "support/AISettingsWorld.h"
#include "support/FakeScheduler.h"

#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

using P = KestAIProvider;

struct Rig {
    FakeScheduler clock;
    AISettingsWorld world{clock};
    KestAIUnifiedSettingsCard card;
    Rig() {
        card.setCreditsStore(&world.credits);
        card.setCatalogStore(&world.catalog);
    }
    // The account's work on the fake clock, then the catalogue's on its own worker.
    bool settle() {
        clock.runUntilIdle();
        return QTest::qWaitFor([&] { return !world.catalog.isSyncing(); }, 30000);
    }
};

}  // namespace

TEST(KestAISettingsCard, AppearingRefreshesTheAccountThenTheCatalogueOnce) {
    Rig r;
    r.world.manager.saveToken(QStringLiteral("tok-A1"));  // never synced: stale
    r.card.appear();
    EXPECT_FALSE(r.world.catalog.isSyncing());  // not side by side: the account comes first
    r.clock.runUntilIdle();
    EXPECT_EQ(r.world.count("/v1/me"), 1);
    EXPECT_TRUE(r.world.catalog.isSyncing());
    ASSERT_TRUE(r.settle());
    EXPECT_EQ(r.world.count("/v1/me"), 1);
    EXPECT_EQ(r.world.catalogueRequests(), 1);
    EXPECT_EQ(r.world.ollama.requests().size(), 1);
    EXPECT_TRUE(r.card.account().value("hasProfile").toBool());

    // The rows follow the store: the catalogue's models, Ollama's installed one, LM Studio's own.
    const auto& rows = r.card.rows();
    ASSERT_GE(rows.size(), 13);
    EXPECT_EQ(rows[0].id, "kestrolyn/kestrolyn-auto");
    EXPECT_EQ(rows[3].id, "lmstudio/phi-4-mini");
    EXPECT_EQ(rows[4].id, "ollama/qwen3:8b");
    EXPECT_TRUE(rows[4].isInstalledLocally);
    EXPECT_EQ(r.card.catalogLine(), QStringLiteral("2026.12.3 · %1 models · 2 local installed").arg(rows.size()));

    // Shown again within five minutes: no account request; the catalogue decides itself (fresh).
    r.card.disappear();
    r.card.appear();
    ASSERT_TRUE(r.settle());
    EXPECT_EQ(r.world.count("/v1/me"), 1);
    EXPECT_EQ(r.world.catalogueRequests(), 1);
    EXPECT_FALSE(r.card.isAppearing());
}

TEST(KestAISettingsCard, AThousandAppearancesLeaveNothingRunning) {
    Rig r;
    r.world.manager.saveToken(QStringLiteral("tok-A1"));
    for (int i = 0; i < 1000; ++i) {
        r.card.appear();
        r.card.disappear();
    }
    ASSERT_TRUE(r.settle());
    EXPECT_LE(r.world.count("/v1/me"), 1);
    EXPECT_EQ(r.world.catalogueRequests(), 0);  // every appearance left before its catalogue step
    EXPECT_FALSE(r.card.isAppearing());
    EXPECT_FALSE(r.world.credits.isRefreshing());

    // A card that goes while its account refresh runs asks nothing more.
    auto gone = std::make_unique<KestAIUnifiedSettingsCard>();
    gone->setCreditsStore(&r.world.credits);
    gone->setCatalogStore(&r.world.catalog);
    r.clock.advance(301'000);
    gone->appear();
    gone.reset();
    ASSERT_TRUE(r.settle());
    EXPECT_EQ(r.world.catalogueRequests(), 0);

    r.card.appear();
    ASSERT_TRUE(r.settle());
    EXPECT_EQ(r.world.catalogueRequests(), 1);
}

TEST(KestAISettingsCard, ChoicesWriteWholeConfigurationsAndTheOwnKeyStaysWithOpenAI) {
    Rig r;
    ASSERT_TRUE((r.card.appear(), r.settle()));
    QSignalSpy changed(&r.card, &KestAIUnifiedSettingsCard::configChanged);

    r.card.selectQuickPick(QStringLiteral("auto"));
    EXPECT_EQ(r.card.config(), KestAIConfig(P::kestrolynCredits,
                                            KestCreditsAccountManager::resolvedGatewayURL() + "/v1/ai/chat/completions",
                                            "kestrolyn-auto"));
    EXPECT_TRUE(r.card.quickPicks().value(0).toMap().value("selected").toBool());
    EXPECT_EQ(r.card.activeChipText(), "Active: Kestrolyn Auto (Smart Cost Router)");

    // On credits a cloud row goes through the gateway by its catalogue id.
    r.card.selectRow(QStringLiteral("anthropic/claude-sonnet-4-5"));
    EXPECT_EQ(r.card.config().model, "anthropic/claude-sonnet-4-5");
    EXPECT_EQ(r.card.config().provider, P::kestrolynCredits);

    // The own key: OpenAI's models only; another vendor's leaves the configuration and says why.
    r.card.selectProvider(P::openAI);
    EXPECT_EQ(r.card.config(), KestAIConfig(P::openAI, defaultEndpoint(P::openAI), "gpt-4o-mini"));
    EXPECT_EQ(r.card.uiState()->selectedCategory(), KestAIModelFilterCategory::cloud);
    const KestAIConfig ownKey = r.card.config();
    r.card.selectRow(QStringLiteral("anthropic/claude-sonnet-4-5"));
    EXPECT_EQ(r.card.config(), ownKey);
    EXPECT_TRUE(r.card.selectionNotice().contains("Kestrolyn Credits"));
    r.card.selectRow(QStringLiteral("openai/gpt-5"));
    EXPECT_EQ(r.card.config(), KestAIConfig(P::openAI, "https://api.openai.com/v1/chat/completions", "gpt-5"));
    EXPECT_TRUE(r.card.selectionNotice().isEmpty());

    // Local: Ollama's model by its tag; the tile's category follows what was found.
    r.card.selectRow(QStringLiteral("ollama/qwen3:8b"));
    EXPECT_EQ(r.card.config(), KestAIConfig(P::ollamaLocal, "http://127.0.0.1:11434/api/chat", "qwen3:8b"));
    r.card.selectProvider(QStringLiteral("ollamaLocal"));
    EXPECT_EQ(r.card.uiState()->selectedCategory(), KestAIModelFilterCategory::installed);

    // The advanced fields write exactly what was typed, and nothing else.
    const int before = int(changed.count());
    r.card.setModelText(QStringLiteral(" my model "));
    r.card.setEndpointURL(QString());
    EXPECT_EQ(r.card.config(), KestAIConfig(P::ollamaLocal, "", " my model "));
    EXPECT_EQ(changed.count(), before + 2);
    EXPECT_EQ(r.card.endpointPlaceholder(), "http://127.0.0.1:11434/api/chat");
    EXPECT_EQ(r.card.activeChipText(), "Active:  my model ");
    r.card.selectProvider(QStringLiteral("openAI"));  // a tile fills the defaults in again
    EXPECT_EQ(r.card.config().endpointURL, defaultEndpoint(P::openAI));

    // A configuration from the host with a provider no one knows is not taken.
    r.card.setProperty("config", QVariantMap{{"provider", "gemini"}, {"endpointURL", "x"}, {"model", "y"}});
    EXPECT_EQ(r.card.config().provider, P::openAI);
}

TEST(KestAISettingsCard, TheKeyGoesToTheHostAndItsRealOutcomeIsShown) {
    Rig r;
    KestAIUnifiedSettingsUIState& ui = *r.card.uiState();
    QStringList saved;
    QList<KestAIUnifiedSettingsCard::Done> waiting;
    r.card.setOnSaveAPIKey([&](const QString& key, KestAIUnifiedSettingsCard::Done done) {
        saved << key;
        waiting << std::move(done);
    });
    r.card.selectProvider(P::openAI);

    ui.setApiKeyInput(QStringLiteral("   "));
    EXPECT_FALSE(r.card.canSaveAPIKey());
    r.card.saveAPIKey();
    EXPECT_TRUE(saved.isEmpty());

    ui.setApiKeyInput(QStringLiteral("  sk-test-123 \n"));
    r.card.saveAPIKey();
    r.card.saveAPIKey();  // while the host is saving: once
    EXPECT_EQ(saved, QStringList{"sk-test-123"});
    EXPECT_TRUE(r.card.isSavingAPIKey());
    EXPECT_FALSE(r.card.canSaveAPIKey());

    // The keyring said no: the draft stays for another try and the reason is shown.
    waiting.takeFirst()(QStringLiteral("No Secret Service is running."));
    EXPECT_FALSE(r.card.isSavingAPIKey());
    EXPECT_EQ(ui.apiKeyInput(), "  sk-test-123 \n");
    EXPECT_TRUE(ui.apiKeyFeedbackIsError());
    EXPECT_EQ(ui.apiKeyFeedbackText(), "The API key was not saved: No Secret Service is running.");

    r.card.saveAPIKey();
    waiting.takeFirst()(std::nullopt);
    EXPECT_TRUE(ui.apiKeyInput().isEmpty());
    EXPECT_FALSE(ui.apiKeyFeedbackIsError());
    EXPECT_EQ(ui.apiKeyFeedbackText(), "API key saved.");

    // Clear exists only with a saved key and a host that can clear; its outcome is shown the same way.
    EXPECT_FALSE(r.card.showClearAPIKey());
    r.card.setHasSavedAPIKey(true);
    EXPECT_FALSE(r.card.showClearAPIKey());
    int cleared = 0;
    r.card.setOnClearAPIKey([&](KestAIUnifiedSettingsCard::Done done) {
        ++cleared;
        done(std::nullopt);
    });
    EXPECT_TRUE(r.card.showClearAPIKey());
    EXPECT_TRUE(r.card.apiKeyPlaceholder().contains("system keyring"));
    r.card.setLanguageOverride(KestLanguage::tr);
    r.card.clearAPIKey();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(ui.apiKeyFeedbackText(), "API anahtarı silindi.");

    // Another provider drops the feedback, keeps the draft; a late answer to a card that went is dropped.
    ui.setApiKeyInput(QStringLiteral("sk-draft"));
    r.card.selectProvider(P::ollamaLocal);
    EXPECT_FALSE(ui.apiKeyFeedback());
    EXPECT_EQ(ui.apiKeyInput(), "sk-draft");
    {
        KestAIUnifiedSettingsCard brief;
        brief.setOnSaveAPIKey(
            [&](const QString&, KestAIUnifiedSettingsCard::Done done) { waiting << std::move(done); });
        brief.uiState()->setApiKeyInput(QStringLiteral("sk-late"));
        brief.saveAPIKey();
    }
    waiting.takeFirst()(std::nullopt);
}

TEST(KestAISettingsCard, TheLanguageIsTheOverrideOrTheKitsAndTheRowsFollowIt) {
    Rig r;
    KestLanguage::setCurrent(KestLanguage::en);
    QCoreApplication::processEvents();
    r.card.setLanguageOverride(KestLanguage::tr);
    EXPECT_EQ(r.card.t("Refresh", "Yenile"), "Yenile");
    EXPECT_EQ(r.card.rows()[0].displayName, "Kestrolyn Auto (Akıllı Maliyet Yönlendirici)");
    EXPECT_EQ(r.card.browserTitle(), QStringLiteral("Tüm modelleri gör ve ara (%1 model)").arg(r.card.rowCount()));
    KestLanguage::setCurrent(KestLanguage::de);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.card.t("Refresh", "Yenile"), "Yenile");

    QSignalSpy rows(&r.card, &KestAIUnifiedSettingsCard::rowsChanged);
    r.card.setLanguageOverride(std::nullopt);
    EXPECT_EQ(r.card.rows()[0].displayName, "Kestrolyn Auto (Smart Cost Router)");  // German falls back to English
    KestLanguage::setCurrent(KestLanguage::tr);
    QTRY_COMPARE_WITH_TIMEOUT(r.card.t("Refresh", "Yenile"), QStringLiteral("Yenile"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(r.card.rows()[0].displayName,
                              QStringLiteral("Kestrolyn Auto (Akıllı Maliyet Yönlendirici)"), 5000);
    EXPECT_GE(rows.count(), 2);
    KestLanguage::setCurrent(KestLanguage::en);
    QCoreApplication::processEvents();
}

TEST(KestAISettingsCard, TheBrowserFiltersTheRowsByCategoryAndQuery) {
    Rig r;
    ASSERT_TRUE((r.card.appear(), r.settle()));
    KestAIModelBrowserRows& list = *r.card.browserRows();
    KestAIUnifiedSettingsUIState& ui = *r.card.uiState();
    EXPECT_EQ(list.count(), r.card.rowCount());
    ui.setSearchQuery(QStringLiteral("  GEMINI "));
    EXPECT_EQ(list.count(), 2);
    r.card.selectCategory(QStringLiteral("reasoning"));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.data(list.index(0), KestAIModelBrowserRows::RowId).toString(), "google/gemini-2.5-pro");
    r.card.selectCategory(QStringLiteral("no-such-chip"));
    EXPECT_EQ(ui.selectedCategory(), KestAIModelFilterCategory::reasoning);
    r.card.clearSearch();
    EXPECT_EQ(ui.selectedCategory(), KestAIModelFilterCategory::reasoning);  // the chip stays
    ui.setSearchQuery(QStringLiteral("alibaba"));                            // a vendor found, never shown as a field
    ui.setSelectedCategory(KestAIModelFilterCategory::all);
    EXPECT_EQ(list.count(), 1);
    ui.setSearchQuery(QStringLiteral("nothing like this"));
    EXPECT_EQ(list.count(), 0);

    // Typing narrows and widens the list by removing and inserting rows, never by starting it again,
    // and it always holds exactly the rows that match, in row order.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    for (const char* query : {"g", "gp", "gpt", "gpt-5", "gpt", "", "o", "ol", "o", "e", "model", ""}) {
        ui.setSearchQuery(QString::fromLatin1(query));
        QStringList expected, shown;
        for (const auto& row : r.card.rows())
            if (row.matches(ui.selectedCategory(), ui.searchQuery())) expected << row.id;
        for (int i = 0; i < list.count(); ++i)
            shown << list.data(list.index(i), KestAIModelBrowserRows::RowId).toString();
        EXPECT_EQ(shown, expected) << query;
    }
    EXPECT_EQ(resets.count(), 0);

    // The selection mark follows the configuration.
    ui.setSearchQuery({});
    QSignalSpy marks(&list, &QAbstractItemModel::dataChanged);
    r.card.selectRow(QStringLiteral("openai/gpt-5-mini"));
    EXPECT_EQ(marks.count(), 1);
    int selected = 0;
    for (int i = 0; i < list.count(); ++i)
        selected += list.data(list.index(i), KestAIModelBrowserRows::Selected).toBool();
    EXPECT_EQ(selected, 1);
}

TEST(KestAISettingsCard, TheAccountStepReadsTheStore) {
    Rig r;
    QVariantMap account = r.card.account();
    EXPECT_FALSE(account.value("signedIn").toBool());
    EXPECT_EQ(account.value("health").toString(), "disconnected");
    r.world.signIn();
    r.clock.runUntilIdle();
    account = r.card.account();
    EXPECT_TRUE(account.value("hasProfile").toBool());
    EXPECT_EQ(account.value("creditsText").toString(), "250 cr");
    EXPECT_EQ(account.value("dollarsText").toString(), "≈ $2.50");
    EXPECT_EQ(account.value("email").toString(), "ada@example.com");
    EXPECT_TRUE(account.value("showSpending").toBool());
    r.card.setLanguageOverride(KestLanguage::tr);
    EXPECT_EQ(r.card.account().value("creditsText").toString(), "250 kr");

    r.card.openTopUp();
    r.card.openSpending();
    ASSERT_EQ(r.world.opener.opened.size(), 2);
    EXPECT_TRUE(r.world.opener.opened[0].toString().endsWith("/kredi"));
    EXPECT_EQ(r.card.providerTiles().value(0).toMap().value("subtitle").toString(), "kestrolyn.com");

    // On the store channel the links it does not allow are not offered, and the credits tile says so.
    KestDistribution::setRuntimeOverride(KestDistributionChannel::appStore);
    EXPECT_FALSE(r.card.account().value("showTopUp").toBool());
    EXPECT_FALSE(r.card.account().value("showSpending").toBool());
    r.card.openTopUp();
    EXPECT_EQ(r.world.opener.opened.size(), 2);
    EXPECT_EQ(r.card.providerTiles().value(0).toMap().value("subtitle").toString(), "Ortak Bulut Cüzdanı");
    KestDistribution::setRuntimeOverride(std::nullopt);

    r.world.answers["/v1/me"] = {503, "Unavailable", "text/plain", "later", {}};
    r.card.refreshAccount();
    r.clock.runUntilIdle();
    EXPECT_EQ(r.card.account().value("lastError").toString(), "HTTP 503: later");
    r.card.signOut();
    r.clock.runUntilIdle();
    EXPECT_FALSE(r.card.account().value("signedIn").toBool());
}

TEST(KestAISettingsCard, AHostileCatalogueAndSilentServersNeitherCrashNorShowMarkup) {
    Rig r;
    // 6,000 models (as many as fit the catalogue's 8 MiB), one named with 10 kB of markup and control
    // characters, every id twice.
    QJsonArray models;
    const QString markup = QStringLiteral("<b>Bold</b>\u0007\n<img src=x>") + QString(10'000, QLatin1Char('x'));
    models.append(
        AISample::named(CatalogFixtures::model("evil/one", "evil"), "one", markup, "<i>Vendor</i>", markup, markup, 1));
    for (int i = 0; i < 6'000; ++i)
        models.append(CatalogFixtures::model(QStringLiteral("dup/m%1").arg(i % 3000), "dup"));
    const QByteArray body = CatalogFixtures::bytes(CatalogFixtures::document(models));
    ASSERT_LT(body.size(), KestAIModelRegistry::maxCatalogBytes);
    r.world.catalogHost.serve(AISettingsWorld::ok(body));
    r.world.ollama.stall();     // accepts and never answers
    r.world.lmStudio.refuse();  // nothing listening
    r.card.appear();
    r.clock.runUntilIdle();
    ASSERT_TRUE(r.world.catalog.isSyncing());
    KestLanguage::setCurrent(KestLanguage::tr);  // a language switch while the sync runs
    ASSERT_TRUE(r.settle());
    QTRY_COMPARE_WITH_TIMEOUT(r.card.rows()[0].displayName,
                              QStringLiteral("Kestrolyn Auto (Akıllı Maliyet Yönlendirici)"), 5000);
    EXPECT_EQ(r.card.rowCount(), 3 + 1 + 3000);  // one row per provider and model
    EXPECT_TRUE(r.world.catalog.discoveredLocalModels().isEmpty());
    EXPECT_TRUE(r.card.catalogLine().endsWith(" · 0 yerel yüklü"));

    KestAIModelBrowserRows& list = *r.card.browserRows();
    r.card.uiState()->setSearchQuery(QStringLiteral("bold"));
    ASSERT_EQ(list.count(), 1);
    const QString name = list.data(list.index(0), KestAIModelBrowserRows::DisplayName).toString();
    EXPECT_LE(name.size(), 301);
    EXPECT_FALSE(name.contains(QChar(7)) || name.contains(QLatin1Char('\n')));
    EXPECT_TRUE(name.startsWith("<b>Bold</b>"));  // shown as the text it is, never as markup
    r.card.selectRow(list.data(list.index(0), KestAIModelBrowserRows::RowId).toString());
    EXPECT_LE(r.card.activeChipText().size(), 320);
    KestLanguage::setCurrent(KestLanguage::en);
    QCoreApplication::processEvents();
}
