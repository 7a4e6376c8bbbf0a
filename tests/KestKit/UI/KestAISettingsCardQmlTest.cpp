// The AI settings card as a window shows it, offscreen over real stores on loopback stubs: every
// section driven by clicks and keys and read back from the card's model, the requests that coming on
// screen makes (once, and after a thousand shows and hides), and the symbols it draws. Then the
// gallery under Xvfb, grabbing the card signed out and signed in, in English, Turkish and Arabic.
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/Design/KestSymbols.h"
#include "KestKit/UI/KestAISettingsCard.h"
#include "support/AISettingsWorld.h"
#include "support/FakeScheduler.h"
#include "support/QmlScene.h"
#include "support/gallery/GalleryUnderXvfb.h"

#include <gtest/gtest.h>
#include <QQuickItem>

namespace {

void collect(QQuickItem* from, const QString& name, QList<QQuickItem*>& found) {
    for (QQuickItem* item : from->childItems()) {
        if (item->objectName() == name) found << item;
        collect(item, name, found);
    }
}

QQuickItem* child(QQuickItem* root, const char* name) {
    QList<QQuickItem*> found;
    collect(root, QString::fromLatin1(name), found);
    for (QQuickItem* item : found)
        if (item->isVisible()) return item;
    return found.value(0);
}

QList<QQuickItem*> visibleChildren(QQuickItem* root, const char* name) {
    QList<QQuickItem*> all, shown;
    collect(root, QString::fromLatin1(name), all);
    for (QQuickItem* item : all)
        if (item->isVisible()) shown << item;
    return shown;
}

// Lists apply their model's changes when the window next lays out; a grab makes it do so now. Delegates
// of rows that left the list go with deleteLater: let them go before the next look.
void laidOut(QQuickView& view) {
    QCoreApplication::processEvents();
    (void)view.grabWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void click(QQuickView& view, QQuickItem* item) {
    ASSERT_TRUE(item);
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    QCoreApplication::processEvents();
    laidOut(view);
}

void type(QQuickView& view, const char* text) {
    for (const char* c = text; *c; ++c)
        QTest::keyClick(&view, *c);
    laidOut(view);
}

// The header of the collapsible section with that object name.
QQuickItem* header(QQuickItem* root, const char* section) {
    return child(child(root, section), "disclosureHeader");
}

const QByteArray scene =
    "import QtQuick\nimport KestKit.Design\nItem { width: 640; height: 1800\n"
    "  KestAISettingsCard { objectName: \"card\"; width: parent.width; visible: shown }\n"
    "  property bool shown: true }\n";

struct Rig {
    FakeScheduler clock;
    AISettingsWorld world{clock};
    QmlScene qml{(kestRegisterDesignQmlModule(), scene), kestQmlImportPath()};
    KestAIUnifiedSettingsCard* card = nullptr;
    QStringList savedKeys;

    bool start() {
        if (!qml.ready() || !qml.show()) return false;
        card = qml.root()->findChild<KestAIUnifiedSettingsCard*>(QStringLiteral("aiSettingsCardModel"));
        if (!card) return false;
        card->setOnSaveAPIKey([this](const QString& key, KestAIUnifiedSettingsCard::Done done) {
            savedKeys << key;
            done(std::nullopt);
        });
        card->setCreditsStore(&world.credits);
        card->setCatalogStore(&world.catalog);
        return settle();
    }
    bool settle() {
        clock.runUntilIdle();
        const bool idle = QTest::qWaitFor([&] { return !world.catalog.isSyncing(); }, 30000);
        QCoreApplication::processEvents();
        return idle;
    }
};

}  // namespace

TEST(KestAISettingsCardQml, EverySymbolOfTheCardHasAGlyph) {
    for (const char* name :
         {"chevron.down", "chevron.right", "arrow.clockwise", "exclamationmark.triangle.fill", "magnifyingglass",
          "xmark.circle.fill", "checkmark.circle.fill", "sparkles", "key.fill", "desktopcomputer", "bolt.fill",
          "checkmark.shield.fill", "checkmark.seal.fill", "info.circle", "arrow.triangle.2.circlepath"})
        EXPECT_TRUE(kestSymbolCodePoint(QString::fromLatin1(name))) << name;
}

TEST(KestAISettingsCardQml, ComingOnScreenAsksOnceAndAThousandShowsLeaveNothingRunning) {
    Rig r;
    r.world.manager.saveToken(QStringLiteral("tok-A1"));
    ASSERT_TRUE(r.start()) << r.qml.error();
    EXPECT_EQ(r.world.count("/v1/me"), 1);
    EXPECT_EQ(r.world.catalogueRequests(), 1);

    for (int i = 0; i < 1000; ++i) {
        r.qml.root()->setProperty("shown", false);
        r.qml.root()->setProperty("shown", true);
    }
    r.qml.root()->setProperty("shown", false);
    ASSERT_TRUE(r.settle());
    EXPECT_EQ(r.world.count("/v1/me"), 1);  // fresh: within five minutes
    EXPECT_LE(r.world.catalogueRequests(), 2);
    EXPECT_FALSE(r.card->isAppearing());
    EXPECT_FALSE(r.world.credits.isRefreshing());
}

TEST(KestAISettingsCardQml, EverySectionIsDrivenFromTheWindow) {
    Rig r;
    ASSERT_TRUE(r.start()) << r.qml.error();
    QQuickItem* root = r.qml.root();
    QQuickView& view = r.qml.view;

    // Quick picks.
    EXPECT_EQ(visibleChildren(root, "quickPick_auto").size(), 1);
    click(view, child(root, "quickPick_local"));  // the first installed: LM Studio's own model
    EXPECT_EQ(r.card->config(),
              KestAIConfig(KestAIProvider::openAI, "http://127.0.0.1:1234/v1/chat/completions", "phi-4-mini"));
    click(view, child(root, "quickPick_auto"));
    EXPECT_EQ(r.card->config().model, "kestrolyn-auto");
    EXPECT_EQ(child(root, "activeChipText")->property("text").toString(), "Active: Kestrolyn Auto (Smart Cost Router)");

    // Model browser: closed until its header is pressed; search, chips, a row.
    EXPECT_FALSE(child(root, "modelList"));
    click(view, header(root, "modelBrowser"));
    QQuickItem* list = child(root, "modelList");
    ASSERT_TRUE(list);
    EXPECT_GE(list->property("height").toDouble(), 160);
    EXPECT_LE(list->property("height").toDouble(), 260);
    EXPECT_EQ(list->property("count").toInt(), r.card->rowCount());
    click(view, child(root, "modelSearchField"));
    type(view, "google");
    QCoreApplication::processEvents();
    EXPECT_EQ(r.card->uiState()->searchQuery(), "google");
    EXPECT_EQ(list->property("count").toInt(), 3);  // two cloud models and a local one
    click(view, child(root, "category_local"));
    EXPECT_EQ(list->property("count").toInt(), 1);
    click(view, child(root, "clearSearchButton"));
    EXPECT_TRUE(r.card->uiState()->searchQuery().isEmpty());
    EXPECT_EQ(r.card->uiState()->selectedCategory(), KestAIModelFilterCategory::local);
    click(view, child(root, "category_cloud"));
    click(view, child(root, "modelSearchField"));
    type(view, "claude");
    QCoreApplication::processEvents();
    ASSERT_EQ(list->property("count").toInt(), 1);
    QTRY_VERIFY(child(root, "modelRow"));
    click(view, child(root, "modelRow"));
    EXPECT_EQ(r.card->config().model, "anthropic/claude-sonnet-4-5");  // on credits: by catalogue id
    EXPECT_EQ(visibleChildren(root, "selectedMark").size(), 1);
    QStringList badges;
    for (QQuickItem* badge : visibleChildren(root, "badge"))
        badges << badge->property("label").toString();
    EXPECT_EQ(badges, (QStringList{"Standard", "Vision & Deep Thinking"}));
    click(view, child(root, "modelSearchField"));
    type(view, "zzz");
    QCoreApplication::processEvents();
    EXPECT_TRUE(child(root, "noModels")->isVisible());

    // Own key: the OpenAI tile shows the masked key field; the key goes to the host.
    click(view, header(root, "ownKeySection"));
    EXPECT_FALSE(child(root, "keyBlock")->isVisible());
    EXPECT_TRUE(child(root, "creditsLine")->isVisible());
    click(view, child(root, "providerTile_openAI"));
    EXPECT_EQ(r.card->config().provider, KestAIProvider::openAI);
    EXPECT_EQ(r.card->uiState()->selectedCategory(), KestAIModelFilterCategory::cloud);
    QQuickItem* keyField = child(root, "apiKeyField");
    ASSERT_TRUE(keyField && keyField->isVisible());
    auto* input = keyField->property("input").value<QQuickItem*>();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->property("echoMode").toInt(), 2);  // TextInput.Password
    EXPECT_FALSE(child(root, "saveKeyButton")->isEnabled());
    click(view, keyField);
    type(view, " sk-live-42 ");
    QCoreApplication::processEvents();
    EXPECT_TRUE(child(root, "saveKeyButton")->isEnabled());
    click(view, child(root, "saveKeyButton"));
    EXPECT_EQ(r.savedKeys, QStringList{"sk-live-42"});
    EXPECT_EQ(child(root, "keyFeedback")->property("text").toString(), "API key saved.");
    EXPECT_TRUE(input->property("text").toString().isEmpty());
    EXPECT_FALSE(child(root, "clearKeyButton")->isVisible());
    EXPECT_FALSE(child(root, "connectKestSageButton")->isVisible());

    // Advanced settings: the catalogue line, the fields written as typed, the forced sync.
    click(view, header(root, "advancedSettings"));
    EXPECT_TRUE(child(root, "catalogLine")->property("text").toString().startsWith("2026.12.3 · "));
    QQuickItem* model = child(root, "modelField");
    ASSERT_TRUE(model);
    click(view, model);
    QTest::keySequence(&view, QKeySequence::SelectAll);
    QTest::keyClick(&view, Qt::Key_Backspace);
    type(view, "gpt-5 ");
    QCoreApplication::processEvents();
    EXPECT_EQ(r.card->config().model, "gpt-5 ");
    const int before = r.world.catalogueRequests();
    click(view, child(root, "syncCatalogButton"));
    EXPECT_TRUE(r.card->isSyncing());
    click(view, child(root, "syncCatalogButton"));  // disabled while it runs
    ASSERT_TRUE(r.settle());
    EXPECT_EQ(r.world.catalogueRequests(), before + 1);

    // The sections keep their state while the card lives: closing and opening shows the same query.
    click(view, header(root, "modelBrowser"));
    EXPECT_FALSE(child(root, "modelList"));
    click(view, header(root, "modelBrowser"));
    EXPECT_EQ(r.card->uiState()->searchQuery(), "claudezzz");
}

class AISettingsCardUnderXvfb : public GalleryUnderXvfb {};

TEST_F(AISettingsCardUnderXvfb, TheGalleryGrabsTheCardInThreeLanguages) {
    for (const char* view : {"AISettingsCard", "AISettingsCardSignedIn"}) {
        for (const char* language : {"en", "tr", "ar"}) {
            const QImage grab = grabView(view, language);
            ASSERT_FALSE(grab.isNull()) << view << " " << language;
            EXPECT_EQ(grab.width(), 640);
            // The card was drawn: its glass cards and texts make many colours.
            EXPECT_GT(colourCount(grab), 8) << view << " " << language;
        }
    }
}

TEST(KestAISettingsCardQml, TheAccountStepFollowsTheAccount) {
    Rig r;
    ASSERT_TRUE(r.start()) << r.qml.error();
    QQuickItem* root = r.qml.root();
    QQuickView& view = r.qml.view;
    // Signed out: the pitch, the sign-in block and the badge.
    EXPECT_TRUE(child(root, "signedOutPitch")->isVisible());
    EXPECT_TRUE(child(root, "authBlock")->isVisible());
    EXPECT_TRUE(child(root, "notConnectedBadge")->isVisible());
    EXPECT_FALSE(child(root, "balanceRow")->isVisible());
    EXPECT_FALSE(child(root, "accountError")->isVisible());

    r.world.signIn();
    ASSERT_TRUE(r.settle());
    EXPECT_FALSE(child(root, "signedOutPitch")->isVisible());
    EXPECT_FALSE(child(root, "authBlock")->isVisible());
    EXPECT_TRUE(child(root, "accountRefreshButton")->isVisible());
    EXPECT_EQ(child(root, "creditsText")->property("text").toString(), "250 cr");
    EXPECT_EQ(child(root, "dollarsText")->property("text").toString(), "≈ $2.50");
    EXPECT_EQ(child(root, "healthDot")->property("color").value<QColor>(), r.card->tint("success"));

    EXPECT_FALSE(child(root, "budgetEditor")->isVisible());
    click(view, child(root, "spendingLimitsRow"));
    EXPECT_TRUE(r.card->uiState()->showBudgetEditor());
    EXPECT_TRUE(child(root, "budgetEditor")->isVisible());

    click(view, child(root, "topUpButton"));
    ASSERT_EQ(r.world.opener.opened.size(), 1);

    // A failed refresh shows the gateway's words in the strip, as plain text.
    r.world.answers["/v1/me"] = {503, "Unavailable", "text/plain", "<b>later</b>", {}};
    click(view, child(root, "accountRefreshButton"));
    ASSERT_TRUE(r.settle());
    QQuickItem* strip = child(root, "accountError");
    ASSERT_TRUE(strip->isVisible());
    EXPECT_TRUE(r.card->account().value("lastError").toString().contains("<b>later</b>"));

    click(view, child(root, "signOutButton"));
    ASSERT_TRUE(r.settle());
    EXPECT_TRUE(child(root, "authBlock")->isVisible());
    EXPECT_TRUE(r.card->uiState()->showBudgetEditor());  // kept for the next sign-in
}

TEST(KestAISettingsCardQml, EveryTextFollowsTheLanguage) {
    KestLanguage::setCurrent(KestLanguage::en);
    QCoreApplication::processEvents();
    Rig r;
    ASSERT_TRUE(r.start()) << r.qml.error();
    QQuickItem* root = r.qml.root();
    const auto title = [&] { return child(root, "quickPicksTitle")->property("text").toString(); };
    EXPECT_EQ(title(), "2. Quick Model Selection");
    r.card->setProperty("language", QStringLiteral("tr"));
    EXPECT_EQ(title(), "2. Hızlı Model Seçimi");
    EXPECT_EQ(child(root, "activeChipText")->property("text").toString(),
              "Aktif: Kestrolyn Auto (Akıllı Maliyet Yönlendirici)");
    r.card->setProperty("language", QString());
    EXPECT_EQ(title(), "2. Quick Model Selection");
    KestLanguage::setCurrent(KestLanguage::tr);  // the kit's own language, with no override
    QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("2. Hızlı Model Seçimi"), 5000);
    KestLanguage::setCurrent(KestLanguage::en);
    QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("2. Quick Model Selection"), 5000);
}
