#include "support/gallery/GalleryViews.h"

#include "KestKit/Cloud/KestFeedbackService.h"
#include "KestKit/Design/KestAppMenu.h"
#include "KestKit/Design/KestFeedbackSheet.h"
#include "KestKit/Design/KestOffloadProgressBanner.h"
#include "KestKit/Design/KestSuiteQuickActionsStrip.h"
#include "KestKit/Design/KestVirtualMemoryGaugeCard.h"
#include "KestKit/Design/KestVirtualMemoryHeaderPill.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Scheduling/QtScheduler.h"
#include "KestKit/UI/KestAISettingsCard.h"
#include "KestKit/UI/KestCreditsAuthBlock.h"
#include "KestKit/UI/KestCreditsHeaderPill.h"
#include "KestKit/UI/KestKitServices.h"
#include "KestKit/Utilities/KestAppLogger.h"
#include "support/AISettingsWorld.h"
#include "support/FakeCreditsStore.h"
#include "support/FakeDesktop.h"
#include "support/LoopbackHttpStub.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QQmlListReference>
#include <QQuickItem>
#include <QTemporaryDir>

namespace {

// The sample state a view shows in grabs: a note being written, with one pasted screenshot.
void fillFeedbackSheet(QQuickItem* root) {
    // The search goes through the whole item tree and needs both the type and the name to match.
    // The name comes from inside the sheet, not from the table row. When nothing matches, the step
    // ends quietly and the grab shows the sheet without sample text.
    auto* state = root->findChild<KestFeedbackSheetState*>(QStringLiteral("feedbackSheetState"));
    if (!state) return;
    state->setEmail(QStringLiteral("ada@example.com"));
    state->setSubject(QStringLiteral("Export names"));
    state->setMessage(QStringLiteral("Batch export could keep the original file names."));
    state->setKindValue(QStringLiteral("bug"));
    // The picture comes from the kit's clipboard, which holds an image because
    // installGalleryServices ran before the scene was loaded.
    state->pasteFromClipboard();
}

// The receipt card: the same note, sent to a loopback stub that accepts it.
void sendFeedbackSheet(QQuickItem* root) {
    // The lambda runs on the first call and its stub is kept from then on. It is deliberately a
    // heap object with no delete: the request may still be under way when this function returns,
    // and the stub has to be there to answer it.
    static LoopbackHttpStub* stub = [] {
        auto* server = new LoopbackHttpStub;
        // The two raw strings join into one JSON body. Its attachments_count of 1 agrees with the
        // single picture that fillFeedbackSheet pastes, so a change to the number of pastes
        // belongs here as well.
        server->serve({201,
                       "Created",
                       "application/json",
                       R"({"reference_code":"KEST-FB-20261227-0042","attachments_count":1,)"
                       R"("message":"Thank you! We read every note and answer within two working days."})",
                       {}});
        return server;
    }();
    // The note has to be complete before it is submitted further down, so the filling comes first.
    fillFeedbackSheet(root);
    auto* state = root->findChild<KestFeedbackSheetState*>(QStringLiteral("feedbackSheetState"));
    if (!state) return;
    // The receipt row sets no baseURL in its QML, so the address is given here, before the submit.
    // The stub's origin is known only at run time, which is why it cannot stand in the table.
    state->setBaseURL(stub->origin());
    state->submitFeedback();
}

// The language button's menu open, so the grab shows its entries.
void openLanguageMenu(QQuickItem* root) {
    QQuickItem* button = root->findChild<QQuickItem*>(QStringLiteral("galleryLanguageButton"));
    // The menu is read as a plain QObject and opened by method name, as no C++ type for it is
    // included here. A missing button and a button without a menu both end in null, and then
    // nothing is opened.
    if (QObject* menu = button ? button->property("menu").value<QObject*>() : nullptr)
        QMetaObject::invokeMethod(menu, "open");
}

// A suite program's main menu in the gallery's language, with its Edit menu open.
void showMainMenu(QQuickItem* root) {
    // A code that fromRawValue does not know falls back to English for the texts built here, while
    // the scene's galleryLanguage keeps the code as it was given.
    const auto language =
        KestLanguage::fromRawValue(root->property("galleryLanguage").toString()).value_or(KestLanguage::en);
    KestMainMenuDescription description;
    description.appName = QStringLiteral("Lensmere");
    // The language is captured by value in this and the later lambdas, so they stay valid when the
    // controller calls them after this function has returned.
    description.language = [language] { return language; };
    // The empty callbacks give the menu entries something to call that has no effect.
    description.onOpenSettings = [] {};
    description.onSendFeedback = [] {};
    description.fileMenuItems = {KestMenuElement::item(
        [language] { return kestText(QStringLiteral("Open…"), QStringLiteral("Aç…"), std::nullopt, language); }, [] {},
        QStringLiteral("o"))};
    description.customMenus = {KestCustomMenu(
        [language] { return kestText(QStringLiteral("View"), QStringLiteral("Görünüm"), std::nullopt, language); },
        {KestMenuElement::languageSubmenu([language] { return language; }, [](KestLanguage) {})})};
    // The root item is the parent and deletes the controller along with itself, also when the bar
    // is not found and the function returns early.
    auto* controller = new KestAppMenuController(description, root);
    QQuickItem* bar = root->findChild<QQuickItem*>(QStringLiteral("galleryMenuBar"));
    if (!bar) return;
    bar->setProperty("controller", QVariant::fromValue<QObject*>(controller));
    QQmlListReference menus(bar, "menus");
    // Index 2 is the third menu, the Edit menu wanted here, so a menu added ahead of it would
    // shift the number. The count check keeps the access in range; a list that cannot be read
    // counts as 0 and opens nothing.
    if (menus.count() > 2) QMetaObject::invokeMethod(menus.at(2), "open");
}

// The memory pill over a machine with a disk pool and some swap, and an offload run at its second step.
void fillSuiteStatus(QQuickItem* root) {
    // Both models take the language as a code string, so the property is passed on as it is,
    // without the fallback to English used in the other steps.
    const QString language = root->property("galleryLanguage").toString();
    if (auto* pill = root->findChild<KestVirtualMemoryHeaderPill*>(QStringLiteral("galleryPillModel"))) {
        // The byte figures are decimal: 64'000'000'000 is 64 GB and 500'000'000 is half a
        // gigabyte.
        KestVirtualMemorySummary summary;
        summary.activeDiskPoolCount = 1;
        summary.diskPoolVirtualBytes = 64'000'000'000;
        summary.swapUsedBytes = 500'000'000;
        pill->setSummary(summary);
        pill->setLanguageCode(language);
    }
    if (auto* banner = root->findChild<KestOffloadProgressBanner*>(QStringLiteral("galleryBannerModel"))) {
        KestMemoryOffloadLiveProgress progress;
        progress.isRunning = true;
        progress.stepIndex = 2;
        progress.totalSteps = 4;
        // The fraction is a sample figure of its own, not worked out from its neighbours: the
        // bytes give 1.2 / 4.0 = 0.30 and the steps 2 / 4 = 0.50. A bar drawn at 42 % therefore
        // follows this field.
        progress.fractionCompleted = 0.42;
        progress.phaseTitleEN = QStringLiteral("Freezing idle apps");
        progress.phaseTitleTR = QStringLiteral("Pasif uygulamalar donduruluyor");
        progress.detailEN = QStringLiteral("3 apps frozen, 1.2 GB reclaimed");
        progress.allocatedBytes = 1'200'000'000;
        progress.targetBytes = 4'000'000'000;
        progress.livePressure = QStringLiteral("warning");
        banner->setProgress(progress);
        banner->setLanguageCode(language);
    }
}

// The quick-actions strip of a photo program with all three members at hand, three apps frozen and two
// problematic, in the regular and the compact layout.
void fillQuickActions(QQuickItem* root) {
    const auto language =
        KestLanguage::fromRawValue(root->property("galleryLanguage").toString()).value_or(KestLanguage::en);
    KestVirtualMemorySummary summary;
    summary.frozenAppCount = 3;
    KestReaperLiveStatus reaper;
    reaper.problematicCount = 2;
    const QList<KestSuiteApp> members{KestSuiteApp::of(KestAppIdentity::kestMemory),
                                      KestSuiteApp::of(KestAppIdentity::kestReaper),
                                      KestSuiteApp::of(KestAppIdentity::kestSensors)};
    // Both models get the same data, so the two strips in the grab differ only through the compact
    // flag and the placing set in the QML. A name that is not found is skipped and the other strip
    // is still filled.
    for (const char* name : {"galleryStripModel", "galleryCompactStripModel"})
        if (auto* strip = root->findChild<KestSuiteQuickActionsStrip*>(QString::fromLatin1(name))) {
            strip->setSummary(summary);
            strip->setReaperStatus(reaper);
            strip->setLanguage(language);
            strip->setReachable(members);
        }
}

// The gauge card over a machine with swap, a disk pool, a virtual disk and frozen apps, the memory member
// installed and running.
void fillGaugeCard(QQuickItem* root) {
    const auto language =
        KestLanguage::fromRawValue(root->property("galleryLanguage").toString()).value_or(KestLanguage::en);
    auto* card = root->findChild<KestVirtualMemoryGaugeCard*>(QStringLiteral("galleryCardModel"));
    if (!card) return;
    KestVirtualMemorySummary s;
    // The pairs give partly filled gauges: 21.4 of 32 GB is about 67 % of memory and 2.1 of 8 GB
    // about 26 % of swap. The pool and the sparse disk likewise take less room than they offer,
    // 9.5 of 64 GB and 3 of 20 GB.
    s.physicalTotalBytes = 32'000'000'000;
    s.physicalUsedBytes = 21'400'000'000;
    s.swapTotalBytes = 8'000'000'000;
    s.swapUsedBytes = 2'100'000'000;
    s.swapFileCount = 1;
    s.swapEncrypted = true;
    s.isKestMemoryRunning = true;
    s.activeDiskPoolCount = 1;
    s.diskPoolVirtualBytes = 64'000'000'000;
    s.diskPoolActualDiskBytes = 9'500'000'000;
    // The name lists have one entry each, in step with the counts of 1 for the pool and the sparse
    // disk.
    s.diskPoolNames = {QStringLiteral("pool-a")};
    s.mountedSparseDiskCount = 1;
    s.sparseDiskVirtualBytes = 20'000'000'000;
    s.sparseDiskActualBytes = 3'000'000'000;
    s.sparseDiskNames = {QStringLiteral("scratch")};
    s.frozenAppCount = 3;
    s.reclaimedFromFrozenBytes = 1'200'000'000;
    card->setSummary(s);
    card->setLanguage(language);
    // Presence is handed over apart from the summary, which has a running flag of its own. Both
    // say the member is running, and they should be changed together.
    card->setMemberPresence(true, true);
}

// The credits views read scripted stores: one per block, kept for the life of the program.
FakeCreditsStore* galleryCreditsStore(const QString& name) {
    static QMap<QString, FakeCreditsStore*> stores;
    // Looking up a new name inserts a null pointer, and the reference lets the next line fill that
    // same slot. A later call with the name returns the same store with whatever state it has
    // gathered, so two blocks that must differ need two names.
    FakeCreditsStore*& store = stores[name];
    if (!store) store = new FakeCreditsStore;
    return store;
}

// Gives the C++ model behind a credits block, or null when the block is not in the scene or its
// model property holds another type.
KestCreditsAuthBlock* authModel(QQuickItem* root, const char* name) {
    QQuickItem* block = root->findChild<QQuickItem*>(QString::fromLatin1(name));
    return block ? block->property("model").value<KestCreditsAuthBlock*>() : nullptr;
}

// Two sign-in blocks: signed out with the other ways and the connection-code field open, and a device
// sign-in waiting for approval.
void fillAuthBlocks(QQuickItem* root) {
    FakeCreditsStore* idle = galleryCreditsStore(QStringLiteral("authIdle"));
    FakeCreditsStore* waiting = galleryCreditsStore(QStringLiteral("authWaiting"));
    // These are plain field writes, so they are made before the store is handed to its block,
    // which then finds the sign-in already under way.
    waiting->signingIn = true;
    KestDeviceSignInStart device;
    // The same code is repeated in the complete address below, so the two have to be changed
    // together.
    device.userCode = QStringLiteral("KQ7M-4TXP");
    device.verificationURIComplete = QStringLiteral("https://kestrolyn.com/device?code=KQ7M-4TXP");
    waiting->device = device;
    // The explicit QObject pointer type makes the variant carry the base class, which the QML
    // property can take without knowing the fake store's own type.
    if (QQuickItem* item = root->findChild<QQuickItem*>(QStringLiteral("galleryAuthIdle")))
        item->setProperty("store", QVariant::fromValue<QObject*>(idle));
    if (QQuickItem* item = root->findChild<QQuickItem*>(QStringLiteral("galleryAuthWaiting")))
        item->setProperty("store", QVariant::fromValue<QObject*>(waiting));
    // The toggles flip the present state: they open both parts from the closed start, and a second
    // run on the same scene would close them again. The stores are already attached at this point.
    if (KestCreditsAuthBlock* block = authModel(root, "galleryAuthIdle")) {
        block->toggleOtherOptions();
        block->toggleManualToken();
    }
}

// The pill signed in with its popover open, and the pill signed out beside it.
void fillCreditsPill(QQuickItem* root) {
    FakeCreditsStore* account = galleryCreditsStore(QStringLiteral("pillAccount"));
    account->signInSampleAccount();
    FakeCreditsStore* signedOut = galleryCreditsStore(QStringLiteral("pillSignedOut"));
    // Each pair ties an objectName from the table row to its store, so a further pill needs a pair
    // here and an item in the QML.
    const std::pair<const char*, FakeCreditsStore*> pills[] = {{"galleryPill", account},
                                                               {"gallerySignedOutPill", signedOut}};
    for (const auto& [name, store] : pills)
        if (QQuickItem* pill = root->findChild<QQuickItem*>(QString::fromLatin1(name)))
            pill->setProperty("store", QVariant::fromValue<QObject*>(store));
    QQuickItem* pill = root->findChild<QQuickItem*>(QStringLiteral("galleryPill"));
    // The popover is opened last, once the pill has its signed-in store, so it opens on the sample
    // account.
    if (auto* model = pill ? pill->property("model").value<KestCreditsHeaderPill*>() : nullptr)
        model->setPopoverPresented(true);
}

// The popover signed out, with a long gateway error in its box.
void fillSignedOutPopover(QQuickItem* root) {
    FakeCreditsStore* store = galleryCreditsStore(QStringLiteral("popoverSignedOut"));
    // The text holds HTML tags, a control character and a tab, so the grab shows what the error
    // box does with characters that are not plain prose.
    store->error =
        QStringLiteral("HTTP 502: <html><body><h1>Bad gateway</h1>\u0007\tupstream did not answer</body></html>");
    if (QQuickItem* popover = root->findChild<QQuickItem*>(QStringLiteral("galleryPopover")))
        popover->setProperty("store", QVariant::fromValue<QObject*>(store));
}

// The AI settings card over stores on the gallery's own stubs: a catalogue with cloud and local models,
// an Ollama server with one of them installed, LM Studio with a model of its own. Signed out with the
// model browser open, or signed in with the own key and the advanced settings open.
void showAISettingsCard(QQuickItem* root, bool signedIn) {
    // The world is built with this scheduler, so the scheduler is declared first, and both stay
    // for the life of the program. A sign-in also stays in the world: after a signed-in card, a
    // signed-out one in the same process would meet the signed-in account. The main program runs
    // one view's step per process.
    static QtScheduler scheduler;
    static AISettingsWorld* world = new AISettingsWorld(scheduler);
    auto* card = root->findChild<KestAIUnifiedSettingsCard*>(QStringLiteral("aiSettingsCardModel"));
    if (!card) return;
    if (signedIn) {
        world->signIn();
        card->setHasSavedAPIKey(true);
        // Both handlers call done at once with an empty optional, so saving and clearing finish
        // immediately and no key is stored anywhere.
        card->setOnSaveAPIKey([](const QString&, KestAIUnifiedSettingsCard::Done done) { done(std::nullopt); });
        card->setOnClearAPIKey([](KestAIUnifiedSettingsCard::Done done) { done(std::nullopt); });
        card->setOnConnectKestSage([] {});
        card->selectProvider(KestAIProvider::openAI);
        card->uiState()->setApiKeyInput(QStringLiteral("sk-gallery-key"));
        card->uiState()->setShowOwnKeySection(true);
        card->uiState()->setShowAdvancedSettings(true);
    } else {
        // The signed-out card starts on the credits provider with a model already chosen, and the
        // model browser is opened over that choice.
        card->setConfig(
            KestAIConfig(KestAIProvider::kestrolynCredits, std::nullopt, QStringLiteral("openai/gpt-5-mini")));
        card->uiState()->setShowAllModels(true);
    }
    card->setCreditsStore(&world->credits);
    card->setCatalogStore(&world->catalog);
    // Saving comes last because it builds on the steps above: the handler, the typed key and both
    // stores are then in place.
    if (signedIn) card->saveAPIKey();
}

}  // namespace

// The list is built on the first call and kept unchanged afterwards, so references and pointers
// into it, such as those findGalleryView returns, stay valid for the whole run.
const QList<GalleryView>& galleryViews() {
    // A row lists its values in the order of GalleryView's fields: name, QML, width, height, step.
    // A nullptr step becomes an empty function, which the main program tests before calling.
    // Fragments use galleryLanguage freely because the surrounding scene declares it. The two AI
    // settings rows share the same QML and differ in the flag their lambdas pass and in height,
    // 1000 against 980.
    static const QList<GalleryView> views{
        {QStringLiteral("FeedbackSheet"),
         QStringLiteral(
             "FeedbackSheet { anchors.fill: parent; appName: \"Lensmere\"; shortVersion: \"1.4.2\"; "
             "buildNumber: \"87\"; language: galleryLanguage; closable: true; baseURL: \"http://127.0.0.1:9\" }"),
         600, 760, fillFeedbackSheet},
        {QStringLiteral("FeedbackReceipt"),
         QStringLiteral("FeedbackSheet { anchors.fill: parent; appName: \"Lensmere\"; shortVersion: \"1.4.2\"; "
                        "buildNumber: \"87\"; language: galleryLanguage; closable: true }"),
         600, 420, sendFeedbackSheet},
        {QStringLiteral("VersionAndLogs"),
         QStringLiteral("VersionAndLogsView { anchors.fill: parent; appName: \"Lensmere\"; shortVersion: \"1.4.2\"; "
                        "buildNumber: \"87\"; language: galleryLanguage; closable: true }"),
         760, 900, nullptr},
        {QStringLiteral("VersionBadgeButton"),
         QStringLiteral(
             "Rectangle { anchors.fill: parent; color: \"#14182a\"; VersionBadgeButton { x: 16; y: 16; "
             "appName: \"Lensmere\"; shortVersion: \"1.4.2\"; buildNumber: \"87\"; language: galleryLanguage; "
             "showFeedbackButton: true } }"),
         240, 60, nullptr},
        {QStringLiteral("LanguageControls"),
         QStringLiteral("Rectangle { anchors.fill: parent; color: \"#14182a\"; "
                        "KestLanguageMenuButton { objectName: \"galleryLanguageButton\"; x: 16; y: 16; language: "
                        "galleryLanguage } "
                        "KestLanguagePicker { x: 320; y: 16; language: galleryLanguage } }"),
         600, 760, openLanguageMenu},
        {QStringLiteral("MainMenuBar"),
         QStringLiteral("Rectangle { anchors.fill: parent; color: \"#14182a\"; "
                        "KestMainMenuBar { objectName: \"galleryMenuBar\"; width: parent.width } }"),
         600, 420, showMainMenu},
        {QStringLiteral("SuiteStatus"),
         QStringLiteral(
             "Rectangle { anchors.fill: parent; color: \"#14182a\"; "
             "VirtualMemoryHeaderPillModel { id: pillModel; objectName: \"galleryPillModel\" } "
             "OffloadProgressBannerModel { id: bannerModel; objectName: \"galleryBannerModel\"; hasCancel: true } "
             "VirtualMemoryHeaderPill { x: 16; y: 16; model: pillModel } "
             "OffloadProgressBanner { x: 16; y: 64; width: 568; model: bannerModel } }"),
         600, 300, fillSuiteStatus},
        {QStringLiteral("QuickActionsStrip"),
         QStringLiteral("Rectangle { anchors.fill: parent; color: \"#14182a\"; "
                        "SuiteQuickActionsStripModel { id: stripModel; objectName: \"galleryStripModel\" } "
                        "SuiteQuickActionsStripModel { id: compactModel; objectName: \"galleryCompactStripModel\"; "
                        "compact: true } "
                        "SuiteQuickActionsStrip { y: 16; width: parent.width; model: stripModel } "
                        "SuiteQuickActionsStrip { x: 16; y: 72; width: parent.width - 32; model: compactModel } }"),
         900, 120, fillQuickActions},
        {QStringLiteral("GaugeCard"),
         QStringLiteral("Rectangle { anchors.fill: parent; color: \"#14182a\"; "
                        "VirtualMemoryGaugeCardModel { id: cardModel; objectName: \"galleryCardModel\" } "
                        "VirtualMemoryGaugeCard { x: 16; y: 16; width: parent.width - 32; model: cardModel } }"),
         760, 330, fillGaugeCard},
        {QStringLiteral("CreditsAuthBlock"),
         QStringLiteral("Rectangle { anchors.fill: parent; color: Qt.rgba(18 / 255, 21 / 255, 40 / 255, 0.97); "
                        "KestCreditsAuthBlock { objectName: \"galleryAuthIdle\"; x: 14; y: 14; width: 324; "
                        "language: galleryLanguage; compact: true } "
                        "KestCreditsAuthBlock { objectName: \"galleryAuthWaiting\"; x: 14; y: 220; width: 324; "
                        "language: galleryLanguage; compact: true } }"),
         400, 440, fillAuthBlocks},
        {QStringLiteral("CreditsPill"),
         QStringLiteral(
             "Rectangle { anchors.fill: parent; color: \"#14182a\"; "
             "KestCreditsHeaderPill { objectName: \"gallerySignedOutPill\"; x: 16; y: 16; language: galleryLanguage } "
             "KestCreditsHeaderPill { objectName: \"galleryPill\"; x: parent.width - width - 16; y: 16; "
             "language: galleryLanguage } }"),
         420, 800, fillCreditsPill},
        {QStringLiteral("CreditsPopoverSignedOut"),
         QStringLiteral(
             "Rectangle { anchors.fill: parent; color: \"#14182a\"; "
             "KestCreditsWalletPopover { objectName: \"galleryPopover\"; x: 16; y: 16; language: galleryLanguage } }"),
         384, 420, fillSignedOutPopover},
        {QStringLiteral("AISettingsCard"),
         QStringLiteral("Rectangle { anchors.fill: parent; color: \"#14182a\"; "
                        "KestAISettingsCard { x: 16; y: 16; width: parent.width - 32; language: galleryLanguage } }"),
         640, 1000, [](QQuickItem* root) { showAISettingsCard(root, false); }},
        {QStringLiteral("AISettingsCardSignedIn"),
         QStringLiteral("Rectangle { anchors.fill: parent; color: \"#14182a\"; "
                        "KestAISettingsCard { x: 16; y: 16; width: parent.width - 32; language: galleryLanguage } }"),
         640, 980, [](QQuickItem* root) { showAISettingsCard(root, true); }},
    };
    return views;
}

// The match is exact and case-sensitive, so "gaugecard" does not find "GaugeCard". An unknown or
// empty name gives null, which the main program reports before it exits with code 2.
const GalleryView* findGalleryView(const QString& name) {
    // Looping by reference matters here, as the address returned must be that of the row in the
    // list and not of a copy in the loop.
    for (const GalleryView& view : galleryViews())
        if (view.name == name) return &view;
    return nullptr;
}

QByteArray gallerySceneText(const GalleryView& view, const QString& language) {
    // Each arg call replaces the lowest marker left, so width and height go in first;
    // FeedbackSheet becomes "width: 600; height: 760". Language and fragment follow in one call,
    // which fills %3 and %4 in a single pass, so a percent sign with a digit inside the language
    // text would not be taken for a marker.
    return QStringLiteral(
               "import QtQuick\nimport KestKit.Design\nItem {\n  width: %1; height: %2\n"
               "  property string galleryLanguage: \"%3\"\n  %4\n}\n")
        .arg(view.width)
        .arg(view.height)
        .arg(language, view.qml)
        .toUtf8();
}

namespace {

// A picture for the clipboard, so a paste shows a real thumbnail.
QImage samplePicture() {
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 400);
    gradient.setColorAt(0, QColor(40, 60, 140));
    gradient.setColorAt(1, QColor(200, 90, 120));
    // A new QImage of this kind starts with undefined pixels, so the fill covers the whole picture
    // before anything else is drawn.
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    // With no brush set this draws just the outline, a white frame of 300 by 180 over the
    // gradient.
    painter.drawRect(40, 40, 300, 180);
    return image;
}

// Owns the sample services and the folder their files live in. The services member points at its
// neighbours, so the object has to stay at one address for as long as the kit uses them.
struct Gallery {
    QTemporaryDir folder;
    QtScheduler scheduler;
    FakeClipboard clipboard;
    ScriptedPanels panels;  // answers "cancelled"
    FakeOpener opener;      // opens nothing: the gallery never leaves the machine
    FakeReveal fileManager;
    std::unique_ptr<KestAppLogger> logger;
    KestKitServices services;

    Gallery() {
        clipboard.setImage(samplePicture());
        // The logger is made in the body because its path needs the temporary folder, which exists
        // by then. The size argument 2 << 20 is 2 × 1,048,576 = 2,097,152. The version 1.4.2 and
        // build 87 match the table's rows and the newest release entry below.
        logger = std::make_unique<KestAppLogger>(QStringLiteral("Lensmere"), folder.filePath(QStringLiteral("logs")),
                                                 2 << 20, 5, [] {
                                                     return KestAppVersion{"1.4.2", "87"};
                                                 });
        // One entry for each of the four levels used here, so a log view has different kinds of
        // line to show.
        logger->info(QStringLiteral("Opened folder with 1,204 images"), QStringLiteral("library"));
        logger->debug(QStringLiteral("Decoder chain: libvips for .jpg"), QStringLiteral("decode"));
        logger->warn(QStringLiteral("Slow disk: thumbnail cache took 420 ms"), QStringLiteral("cache"));
        logger->error(QStringLiteral("Could not read IMG_0042.CR3: truncated file"), QStringLiteral("decode"));
        // Opening a file for writing does not create missing folders, so the share folder has to
        // be made first.
        QDir().mkpath(folder.filePath(QStringLiteral("share")));
        QFile log(folder.filePath(QStringLiteral("share/release-log.jsonl")));
        // If the file cannot be opened, the gallery still starts, just without sample releases.
        if (log.open(QIODevice::WriteOnly)) {
            // The file holds one JSON object per line. Raw strings do not turn \n into a line
            // break, so each break is an ordinary literal joined on after its object. The first
            // entry has a Turkish summary and the second has none, so a Turkish grab covers both
            // cases.
            log.write(
                R"({"timestamp":"2026-10-02T09:00:00Z","app":"Lensmere","toVersion":"1.4.1","toBuild":86,"bumpKind":"patch","section":"Fixed","summary":"Faster folder opening","summary_i18n":{"tr":"Klasörler daha hızlı açılıyor"},"details":["Thumbnails load in parallel"]})"
                "\n"
                R"({"timestamp":"2026-11-20T09:00:00Z","app":"Lensmere","toVersion":"1.4.2","toBuild":87,"bumpKind":"patch","section":"Added","summary":"Feedback from inside the app","details":["Up to five screenshots","A reference code for each note"]})"
                "\n");
        }
        // The services get plain pointers and this object keeps ownership of what they point to.
        services.scheduler = &scheduler;
        services.clipboard = &clipboard;
        services.filePanels = &panels;
        services.opener = &opener;
        services.fileManager = &fileManager;
        // Each call makes a new network manager that belongs to the caller, with the feedback
        // service's transfer timeout already set.
        services.makeNetworkSession = [] {
            auto session = std::make_unique<QNetworkAccessManager>();
            session->setTransferTimeout(KestFeedbackService::transferTimeoutMs);
            return session;
        };
        services.logger = logger.get();
        // This names the folder, not the file, and must be the same share folder the release log
        // was written to above.
        services.releaseLogFolders = {folder.filePath(QStringLiteral("share"))};
    }
};

}  // namespace

void installGalleryServices() {
    // Further calls reuse the first Gallery and set the same pointer again. It is not deleted, so
    // the shared services stay valid while other objects are being torn down at exit.
    static Gallery* gallery = new Gallery;
    KestKitServices::setShared(&gallery->services);
}
