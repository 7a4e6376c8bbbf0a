// The feedback button, the feedback sheet and the version viewer as the gallery hosts them, offscreen and
// driven by clicks: paste, choose through a scripted panel, send to the loopback stub, the receipt, another
// note, a language switch with the sheet open; the viewer's filter, Copy and Clear. Then the gallery program
// itself under Xvfb, grabbing the sheet and the viewer in English, Turkish and Arabic.
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/Design/KestFeedbackSheet.h"
#include "KestKit/Design/KestSymbols.h"
#include "KestKit/Design/KestVersionAndLogsView.h"
#include "KestKit/UI/KestKitServices.h"
#include "support/FakeDesktop.h"
#include "support/FakeScheduler.h"
#include "support/LoopbackHttpStub.h"
#include "support/QmlScene.h"
#include "support/gallery/GalleryUnderXvfb.h"
#include "support/gallery/GalleryViews.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QBuffer>
#include <QMap>
#include <QNetworkAccessManager>

namespace {

// Test services installed as the kit's shared set for the life of one test.
struct ViewServices {
    FakeScheduler scheduler;
    FakeClipboard clipboard;
    ScriptedPanels panels;
    FakeOpener opener;
    FakeReveal reveal;
    // Declared before the logger, so the folder that holds its logs is removed only after the
    // logger is gone.
    QTemporaryDir folder;
    std::unique_ptr<KestAppLogger> logger;
    KestKitServices services;
    ViewServices() {
        // Logs go below the temporary folder, and a fixed version stands in for the running
        // program's.
        logger = std::make_unique<KestAppLogger>(QStringLiteral("Lensmere"), folder.filePath("logs"), 2 << 20, 2, [] {
            return KestAppVersion{"1.4.2", "87"};
        });
        services.scheduler = &scheduler;
        services.clipboard = &clipboard;
        services.filePanels = &panels;
        services.opener = &opener;
        services.fileManager = &reveal;
        services.logger = logger.get();
        // This folder is never created, so the viewer finds no releases and shows its empty
        // notice.
        services.releaseLogFolders = {folder.filePath("none")};
        services.makeNetworkSession = [] { return std::make_unique<QNetworkAccessManager>(); };
        // Items created from QML are not handed services by the tests, so the shared set has to be
        // in place before a scene loads.
        KestKitServices::setShared(&services);
        kestRegisterDesignQmlModule();
    }
    // Clears the shared pointer before the members it refers to are destroyed. Tests declare this
    // object ahead of their scene, so the scene goes first.
    ~ViewServices() { KestKitServices::setShared(nullptr); }
};

// Items by object name through the visual tree: a Repeater's delegates have no QObject parent.
void collect(QQuickItem* from, const QString& name, QList<QQuickItem*>& found) {
    // Walks depth first and lists a parent before its descendants. Hidden items are included, but
    // the starting item itself is not tested.
    for (QQuickItem* item : from->childItems()) {
        if (item->objectName() == name) found << item;
        collect(item, name, found);
    }
}

// Returns the first match, or null when there is none. It also finds hidden items, so a test can
// assert that something is present but not visible.
QQuickItem* child(QQuickItem* root, const char* name) {
    QList<QQuickItem*> found;
    collect(root, QString::fromLatin1(name), found);
    return found.value(0);
}

// A negative x, the default, means the centre of the item. The ASSERT leaves only this helper: the
// test is marked as failed but goes on after the call.
void click(QQuickView& view, QQuickItem* item, QPointF at = {-1, -1}) {
    ASSERT_TRUE(item);
    if (at.x() < 0) at = QPointF(item->width() / 2, item->height() / 2);
    QTest::mouseClick(&view, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
}

// Unlike child, this keeps only visible items, so its count matches what the user sees. An item
// inside a hidden parent is left out.
QList<QQuickItem*> children(QQuickItem* root, const char* name) {
    QList<QQuickItem*> all, found;
    collect(root, QString::fromLatin1(name), all);
    for (QQuickItem* item : all)
        if (item->isVisible()) found << item;
    return found;
}

}  // namespace

TEST(KestFeedbackViewsQml, EveryViewSymbolHasAGlyph) {
    QStringList used{"xmark.circle.fill",
                     "photo.on.rectangle.angled",
                     "doc.on.clipboard",
                     "plus.circle",
                     "exclamationmark.triangle.fill",
                     "globe",
                     "checkmark.seal.fill",
                     "tag.fill",
                     "clock.arrow.circlepath",
                     "doc.text.magnifyingglass",
                     "arrow.clockwise",
                     "doc.on.doc",
                     "folder",
                     "trash",
                     "bubble.left.and.exclamationmark.bubble.right"};
    // Adds the symbol of every kind from allCases, so a new kind is covered without touching the
    // list above.
    for (KestFeedbackKind kind : allCases<KestFeedbackKind>())
        used << symbolName(kind);
    for (const QString& name : used)
        EXPECT_TRUE(kestSymbolCodePoint(name).has_value()) << name.toStdString();
}

TEST(KestFeedbackViewsQml, TheSheetPastesChoosesSendsAndStartsAnother) {
    ViewServices s;
    LoopbackHttpStub stub;
    stub.serve({201,
                "Created",
                "application/json",
                R"({"reference_code":"FB-77","attachments_count":3,"message":"Noted <i>x</i>"})",
                {}});
    QImage red(64, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    s.clipboard.setImage(red);
    const QString chosen = s.folder.filePath("chosen.png");
    red.save(chosen);
    // The second path was never written. It is passed over, so choosing adds one screenshot and
    // not two.
    s.panels.answer = QStringList{chosen, s.folder.filePath("gone.gif")};

    QByteArray scene = gallerySceneText(*findGalleryView(QStringLiteral("FeedbackSheet")), QStringLiteral("en"));
    // Points the gallery scene at the stub before it is loaded, so that Send reaches a server
    // which answers.
    scene.replace("http://127.0.0.1:9", stub.origin().toUtf8());
    QmlScene qml(scene, kestQmlImportPath());
    ASSERT_TRUE(qml.ready()) << qml.error();
    ASSERT_TRUE(qml.show());
    QQuickItem* root = qml.root();
    // The state is found through the QObject tree, since it is not a visual item that child could
    // reach.
    auto* state = root->findChild<KestFeedbackSheetState*>(QStringLiteral("feedbackSheetState"));
    ASSERT_TRUE(state);
    EXPECT_GE(root->width(), 560);
    EXPECT_GE(root->height(), 540);

    click(qml.view, child(root, "pasteButton"));
    // The screenshot is attached within the click itself; only its thumbnail waits for the
    // scheduler.
    EXPECT_EQ(state->screenshots().size(), 1);
    EXPECT_TRUE(child(root, "statusHint")->isVisible());
    click(qml.view, child(root, "chooseButton"));
    EXPECT_EQ(state->screenshots().size(), 2);
    // Two steps are needed here and after later clicks: the scheduler runs the background work,
    // then the event loop lets the scene take in the results.
    s.scheduler.runUntilIdle();  // thumbnails
    QCoreApplication::processEvents();
    EXPECT_EQ(children(root, "thumbnail").size(), 2);

    click(qml.view, child(root, "chip_bug"));
    EXPECT_EQ(state->kind(), KestFeedbackKind::bug);
    // The texts are set on the state directly, while the kind was chosen by a click, so the chip's
    // link to the state is tested too.
    state->setEmail(QStringLiteral("ada@example.com"));
    state->setSubject(QStringLiteral("Crash on open"));
    state->setMessage(QStringLiteral("The third folder crashes it."));
    click(qml.view, child(root, "sendButton"));
    EXPECT_TRUE(state->isSubmitting());
    // The scheduler has not run yet, so the first post is still pending. A second one would show
    // up in the request count below.
    click(qml.view, child(root, "sendButton"));  // disabled while sending
    s.scheduler.runUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(stub.requests().size(), 1);
    ASSERT_TRUE(child(root, "receiptCard")->isVisible());
    EXPECT_FALSE(child(root, "feedbackForm")->isVisible());
    EXPECT_EQ(child(root, "receiptReference")->property("text").toString(), QStringLiteral("Reference: FB-77"));
    // Plain text makes the server's <i> appear as typed, so a reply cannot style the card.
    EXPECT_EQ(child(root, "receiptMessage")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_TRUE(child(root, "receiptAttachments")->isVisible());
    EXPECT_TRUE(child(root, "doneButton")->isVisible());

    click(qml.view, child(root, "sendAnotherButton"));
    EXPECT_TRUE(child(root, "feedbackForm")->isVisible());
    EXPECT_EQ(state->email(), QStringLiteral("ada@example.com"));
    EXPECT_TRUE(state->screenshots().isEmpty());

    // A failure in the error row; the language switches with the sheet open and the error stays as worded.
    state->setMessage(QStringLiteral("short"));
    // The message has 5 characters and 10 are needed, so this attempt ends in the error row.
    click(qml.view, child(root, "sendButton"));
    s.scheduler.runUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(child(root, "errorRow")->isVisible());
    root->setProperty("galleryLanguage", QStringLiteral("tr"));
    QCoreApplication::processEvents();
    EXPECT_EQ(child(root, "feedbackTitle")->property("text").toString(),
              QStringLiteral("Sizi dinleyerek programlarımızı sürekli geliştiriyoruz"));
    // The title follows the new language through its binding, but the error keeps the wording it
    // had when it arose.
    EXPECT_EQ(state->errorMessageText(), QStringLiteral("Please write a bit more detail (at least 10 characters)."));
    root->setProperty("galleryLanguage", QStringLiteral("ar"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(state->isRTL());

    click(qml.view, child(root, "openInBrowserButton"));
    ASSERT_EQ(s.opener.opened.size(), 1);
    // The page opens in the language the sheet shows now, Arabic, not the English it started with.
    EXPECT_EQ(s.opener.opened[0].path(), QStringLiteral("/ar/feedback"));
}

TEST(KestFeedbackViewsQml, TheCompactButtonTakesNoFocusAndAnswersATapOnItsPadding) {
    ViewServices s;
    // The two buttons differ in what is left out: the pill has an empty app name and sets no
    // language. Both use a test address that the fake opener only records.
    QmlScene qml(R"(
import QtQuick
import KestKit.Design
Rectangle {
    width: 200; height: 80; color: "#14182a"
    FeedbackButton { objectName: "compact"; x: 20; y: 20; appName: "Lensmere"; shortVersion: "1.4.2"; language: "tr"
                     buttonStyle: "compactIcon"; baseURL: "https://site.test" }
    FeedbackButton { objectName: "pill"; x: 20; y: 50; appName: ""; buttonStyle: "labeledPill"; baseURL: "https://site.test" }
})",
                 kestQmlImportPath());
    ASSERT_TRUE(qml.ready()) << qml.error();
    ASSERT_TRUE(qml.show());
    QQuickItem* compact = child(qml.root(), "compact");
    click(qml.view, compact, QPointF(1, 1));  // the padding, not the glyph
    ASSERT_EQ(s.opener.opened.size(), 1);
    EXPECT_EQ(s.opener.opened[0].path(), QStringLiteral("/tr/geri-bildirim"));
    // Neither the Tab key nor the click just made may move focus to the button, so it does not
    // take the keyboard from the host's own fields.
    EXPECT_FALSE(compact->activeFocusOnTab());
    EXPECT_FALSE(compact->hasActiveFocus());
    // Qt keeps ownership of the returned interface, so it is not deleted here.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(compact);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    // The compact button shows only an icon, so the accessible name is what a screen reader has to
    // go by. It follows the button's language.
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Sizi dinliyoruz — Hata bildir veya fikir paylaş"));

    click(qml.view, child(qml.root(), "pill"));
    ASSERT_EQ(s.opener.opened.size(), 2);
    EXPECT_FALSE(s.opener.opened[1].query().contains(QStringLiteral("app="))) << "no app item for an empty name";
}

TEST(KestFeedbackViewsQml, TheViewerFiltersCopiesAndClears) {
    ViewServices s;
    // Both entries are written before the scene loads, one below the error level and one at it, so
    // the filter has something to remove.
    s.logger->debug(QStringLiteral("a debug line"), QStringLiteral("c"));
    s.logger->error(QStringLiteral("an error line"), QStringLiteral("c"));
    QmlScene qml(gallerySceneText(*findGalleryView(QStringLiteral("VersionAndLogs")), QStringLiteral("en")),
                 kestQmlImportPath());
    ASSERT_TRUE(qml.ready()) << qml.error();
    ASSERT_TRUE(qml.show());
    QQuickItem* root = qml.root();
    // The log is read through the scheduler, and the rows exist only after the event loop has run
    // as well.
    s.scheduler.runUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(children(root, "logRow").size(), 2);
    EXPECT_TRUE(child(root, "noReleases")->isVisible());
    EXPECT_EQ(child(root, "viewerTitle")->property("text").toString(), QStringLiteral("Lensmere · Version & Logs"));

    click(qml.view, child(root, "level_error"));
    s.scheduler.runUntilIdle();
    QCoreApplication::processEvents();
    // The debug line drops out and one of the two rows remains.
    EXPECT_EQ(children(root, "logRow").size(), 1);

    click(qml.view, child(root, "copyButton"));
    s.scheduler.runUntilIdle();
    QCoreApplication::processEvents();
    // Copy takes the filtered list. Only the end is compared, because what precedes the message on
    // its line is not fixed by this test.
    EXPECT_TRUE(s.clipboard.text_.endsWith(QStringLiteral("an error line")));
    EXPECT_TRUE(child(root, "copyButton")->property("label").toString() == QStringLiteral("Copied"));

    click(qml.view, child(root, "folderButton"));
    // The fake records the request, so no file manager opens during the test.
    ASSERT_EQ(s.reveal.revealed.size(), 1);

    click(qml.view, child(root, "clearButton"));
    s.scheduler.runUntilIdle();
    QCoreApplication::processEvents();
    // The error filter is still on at this point, and the one row it showed is gone, which brings
    // up the empty notice.
    EXPECT_TRUE(children(root, "logRow").isEmpty());
    EXPECT_TRUE(child(root, "noEntries")->isVisible());
}

// The empty subclass gives these grabs a suite name of their own and inherits the set-up.
class KitGalleryUnderXvfb : public GalleryUnderXvfb {};

TEST_F(KitGalleryUnderXvfb, GrabsTheKitViewsInThreeLanguages) {
    // Seven views in three languages make 21 grabs. Arabic is among them because it also turns the
    // layout right to left.
    for (const char* view : {"FeedbackSheet", "VersionAndLogs", "LanguageControls", "MainMenuBar", "SuiteStatus",
                             "QuickActionsStrip", "GaugeCard"}) {
        for (const char* language : {"en", "tr", "ar"}) {
            const QImage grab = grabView(view, language);
            // A missing grab ends the whole test, as the size and colour checks need an image. The
            // message names the view and language.
            ASSERT_FALSE(grab.isNull()) << view << " " << language;
            EXPECT_GE(grab.width(), 560);
            // Something was drawn: the grab is not one colour.
            EXPECT_GT(colourCount(grab), 8) << view << " " << language;
        }
    }
}

TEST(KestFeedbackViewsQml, TheBadgeOpensAFreshViewerInASheetThatEscapeCloses) {
    ViewServices s;
    s.logger->info(QStringLiteral("one"), QStringLiteral("c"));
    QmlScene qml(gallerySceneText(*findGalleryView(QStringLiteral("VersionBadgeButton")), QStringLiteral("en")),
                 kestQmlImportPath());
    ASSERT_TRUE(qml.ready()) << qml.error();
    ASSERT_TRUE(qml.show());
    QQuickItem* badge = child(qml.root(), "versionBadge");
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->activeFocusOnTab());
    EXPECT_TRUE(child(qml.root(), "badgeFeedbackButton")->isVisible());
    // A window is not part of the visual item tree, so it is looked up as a QObject. The lookup is
    // repeated at each use, so no pointer is kept from one opening to the next.
    const auto sheet = [&] { return qml.root()->findChild<QQuickWindow*>(QStringLiteral("versionSheet")); };
    ASSERT_TRUE(sheet());
    // The sheet's window already exists before the first click, only hidden, so opening is judged
    // by visibility and not by existence.
    EXPECT_FALSE(sheet()->isVisible());

    click(qml.view, badge);
    // Keeps the event loop running until the sheet shows, for at most 10 seconds, instead of
    // sleeping a fixed time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet()->isVisible(); }, 10000));
    EXPECT_GE(sheet()->minimumWidth(), 720);
    EXPECT_GE(sheet()->minimumHeight(), 560);
    // Also looked up anew each time: reopening may put another viewer in the sheet, and a stored
    // pointer would then dangle.
    auto viewer = [&] { return sheet()->findChild<KestVersionLogsViewState*>(QStringLiteral("versionLogsState")); };
    ASSERT_TRUE(viewer());
    // Moves the level away from its starting value, so a viewer that kept its state would still
    // say "error" after reopening.
    viewer()->setSelectedMinLevel(QStringLiteral("error"));
    s.scheduler.runUntilIdle();

    // Waits for the window to be exposed, not just marked visible, so the Escape key has a window
    // ready to take it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet(), 10000));
    QTest::keyClick(sheet(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet()->isVisible(); }, 10000));
    click(qml.view, badge);
    // Waits for the viewer as well as the sheet, because the next line uses it without a null
    // check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet()->isVisible() && viewer(); }, 10000));
    EXPECT_EQ(viewer()->selectedMinLevel(), QStringLiteral("debug")) << "each opening starts afresh";
}
