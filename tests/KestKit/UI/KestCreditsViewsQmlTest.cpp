// The credits views in an offscreen window over a scripted store: every control is pressed and the
// calls the store received are read back.
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/UI/KestCreditsAuthBlock.h"
#include "KestKit/UI/KestKitServices.h"
#include "support/FakeCreditsStore.h"
#include "support/FakeDesktop.h"
#include "support/FakeScheduler.h"
#include "support/QmlScene.h"
#include "support/gallery/GalleryUnderXvfb.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QTest>

namespace {

// The services hold raw pointers to the fakes, which are declared first and so are destroyed after
// them. A test must create its Views before its scene: the scene then dies first, while the store
// and the shared services it was built on still exist.
struct Views {
    FakeScheduler scheduler;
    FakeClipboard clipboard;
    FakeOpener opener;
    KestKitServices services;
    FakeCreditsStore store;
    // The fake clipboard and opener reach the views only through the shared services, so these are
    // installed, and the QML module registered, before any scene is built.
    Views() {
        services.scheduler = &scheduler;
        services.clipboard = &clipboard;
        services.opener = &opener;
        KestKitServices::setShared(&services);
        kestRegisterDesignQmlModule();
    }
    // The shared pointer outlives a single test. Left set, it would point into a destroyed Views
    // when the next test starts.
    ~Views() { KestKitServices::setShared(nullptr); }

    // A scene of `body` on the popover's dark ground, with the store as `fakeStore`.
    std::unique_ptr<QmlScene> scene(const QString& body, int width = 400, int height = 560) {
        // Each arg() fills the lowest marker left, so the body goes last: a percent marker inside
        // it cannot be taken by the width or height. The root's language property is what the
        // bodies bind to, so a test switches language by setting it there.
        const QByteArray text = QStringLiteral(
                                    "import QtQuick\nimport KestKit.Design\nRectangle {\n  width: %1; height: %2\n"
                                    "  color: \"#121528\"\n  property string language: \"en\"\n"
                                    "  required property KestCreditsViewStore fakeStore\n  %3\n}\n")
                                    .arg(width)
                                    .arg(height)
                                    .arg(body)
                                    .toUtf8();
        // fakeStore is a required property, so it has to be supplied at creation or the scene does
        // not load. The scene gets a plain pointer and the store stays owned by Views.
        auto qml = std::make_unique<QmlScene>(
            text, kestQmlImportPath(),
            QVariantMap{{QStringLiteral("fakeStore"), QVariant::fromValue<QObject*>(&store)}});
        return qml;
    }
};

// Walks the visual tree depth first, a parent before its children, and adds to the list without
// clearing it. The starting item itself is not compared.
void collect(QQuickItem* from, const QString& name, QList<QQuickItem*>& found) {
    for (QQuickItem* item : from->childItems()) {
        if (item->objectName() == name) found << item;
        collect(item, name, found);
    }
}

// Gives the first match in depth-first order, or null when there is none. Names may repeat, so a
// caller narrows the search by passing a subtree: spendBar is looked up inside spendToday or
// spendMonth. The root must not be null.
QQuickItem* child(QQuickItem* root, const char* name) {
    QList<QQuickItem*> found;
    collect(root, QString::fromLatin1(name), found);
    return found.value(0);
}

// Shown on screen: the item and every parent visible.
bool shown(QQuickItem* item) {
    // isVisible() already takes the parents into account. A null item counts as not shown, so
    // expecting false holds for a hidden item and for one that was not created.
    return item && item->isVisible() && item->width() > 0;
}

// Layouts place their children when the window polishes; a grab runs that before the click is aimed.
void click(QQuickView& view, QQuickItem* item) {
    view.grabWindow();
    // A failed assertion here returns from this helper only: the click is skipped and the failure
    // recorded, but the calling test goes on.
    ASSERT_TRUE(item);
    ASSERT_TRUE(shown(item)) << item->objectName().toStdString();
    // The click goes to a place in the window and not to the item itself, so whatever lies on top
    // receives it. An item of 100 by 30 at (10, 20) is clicked at (60, 35).
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    QCoreApplication::processEvents();
}

// A missing item yields a marker string, so the comparison fails with a readable message where a
// null pointer would crash the test.
QString text(QQuickItem* root, const char* name) {
    QQuickItem* item = child(root, name);
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

TEST(KestCreditsViewsQml, TheSignInBlockPressesEveryWay) {
    Views v;
    auto qml =
        v.scene(QStringLiteral("KestCreditsAuthBlock { objectName: \"authBlock\"; x: 16; y: 16; width: 368; "
                               "store: fakeStore; language: parent.language; compact: true }"));
    ASSERT_TRUE(qml->ready()) << qml->error();
    ASSERT_TRUE(qml->show());
    QQuickItem* root = qml->root();

    click(qml->view, child(root, "authBrowserButton"));
    // The store logs one entry per call, with any arguments in parentheses, so comparing the whole
    // list also proves that nothing else was called.
    EXPECT_EQ(v.store.calls, QStringList{"startOneClickSignIn"});

    // Waiting in the browser, its page known.
    v.store.signingIn = true;
    v.store.connectURL = QUrl(QStringLiteral("https://kestrolyn.com/connect?s=1"));
    v.store.publish();
    QCoreApplication::processEvents();
    EXPECT_EQ(text(root, "authWaitingText"), QStringLiteral("Complete sign-in in your browser…"));
    // The button must still be shown, since click() asserts it, yet this press may not start a
    // second sign-in. The full call list compared further down holds startOneClickSignIn just
    // once.
    click(qml->view, child(root, "authBrowserButton"));  // disabled
    click(qml->view, child(root, "authOpenBrowser"));
    click(qml->view, child(root, "authCancel"));
    // Opening the page goes through the opener and leaves no entry in the store's log, while the
    // cancel press does and is checked later.
    EXPECT_EQ(v.opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://kestrolyn.com/connect?s=1"))});

    // A device code.
    v.store.connectURL.reset();
    KestDeviceSignInStart device;
    device.userCode = QStringLiteral("QX-42");
    device.verificationURIComplete = QStringLiteral("https://kestrolyn.com/d?c=QX-42");
    v.store.device = device;
    v.store.publish();
    QCoreApplication::processEvents();
    // With connectURL reset there is no page to open, so the browser link must go even though
    // signingIn is still true.
    EXPECT_FALSE(shown(child(root, "authOpenBrowser")));
    EXPECT_EQ(text(root, "authUserCode"), QStringLiteral("QX-42"));
    EXPECT_EQ(child(root, "authUserCode")->property("textFormat").toInt(), int(Qt::PlainText));
    click(qml->view, child(root, "authCopyCode"));
    EXPECT_EQ(v.clipboard.text(), QStringLiteral("QX-42"));
    // The label is searched inside the copy button because other buttons use the same buttonLabel
    // name.
    EXPECT_EQ(text(child(root, "authCopyCode"), "buttonLabel"), QStringLiteral("Copied"));
    click(qml->view, child(root, "authOpenVerification"));
    // The opener's list keeps the earlier connect page at index 0, so the verification page is the
    // second entry. value() gives an empty URL if it is absent, which fails the comparison without
    // a crash.
    EXPECT_EQ(v.opener.opened.value(1), QUrl(QStringLiteral("https://kestrolyn.com/d?c=QX-42")));

    // The other ways, then a connection code typed into the password field.
    v.store.signingIn = false;
    v.store.device.reset();
    v.store.publish();
    QCoreApplication::processEvents();
    // The device code way stays folded until authOtherOptions is pressed. The clicks that follow
    // prove the unfolding, because click() asserts that its target is shown.
    EXPECT_FALSE(shown(child(root, "authDeviceCode")));
    click(qml->view, child(root, "authOtherOptions"));
    click(qml->view, child(root, "authDeviceCode"));
    click(qml->view, child(root, "authConnectionCode"));
    QQuickItem* field = child(root, "authTokenField");
    ASSERT_TRUE(shown(field));
    // authTokenField is a wrapper. The echo mode and the typed text belong to the item in its
    // input property.
    auto* input = field->property("input").value<QQuickItem*>();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->property("echoMode").toInt(), 2);  // TextInput.Password
    // Key events go to whatever has the focus, so the field is clicked before any typing.
    click(qml->view, field);
    for (char c : std::string("kestc_9z"))
        QTest::keyClick(&qml->view, c);
    QTest::keyClick(&qml->view, Qt::Key_Return);  // does nothing
    // Two presses of the browser button gave one sign-in, authCancel and authDeviceCode gave one
    // call each, and Return after the typed code added nothing.
    EXPECT_EQ(v.store.calls, (QStringList{"startOneClickSignIn", "cancelPendingSignIn", "startDeviceSignIn"}));
    // Switched on just before the save, so that the press is answered and its result, a folded and
    // emptied field, can be checked at once.
    v.store.autoAnswer = true;
    click(qml->view, child(root, "authSaveToken"));
    EXPECT_EQ(v.store.calls.last(), QStringLiteral("saveManualToken(kestc_9z)"));
    EXPECT_FALSE(shown(child(root, "authTokenField")));
    // The input is read through the pointer taken earlier, although its field is now hidden: the
    // typed code must not stay behind in it.
    EXPECT_EQ(input->property("text").toString(), QString());

    // Signed in: only "Switch Account", which opens the ways again.
    v.store.signedIn = true;
    v.store.publish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown(child(root, "authBrowserButton")));
    click(qml->view, child(root, "authSwitchAccount"));
    EXPECT_TRUE(shown(child(root, "authBrowserButton")));

    // Turkish, with the block open.
    root->setProperty("language", QStringLiteral("tr"));
    QCoreApplication::processEvents();
    EXPECT_EQ(text(child(root, "authSwitchAccount"), "disclosureLabel"), QStringLiteral("Hesap Değiştir"));
}

// Replaces the field's whole content. Without select-all and Backspace, typing 12,5 after abc
// would give a mixture of both. Keys are sent one char at a time, so they must be plain ASCII. If
// the click fails, the keys still go to whichever item has the focus.
void type(QQuickView& view, QQuickItem* field, const std::string& keys) {
    click(view, field);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Backspace);
    for (char c : keys)
        QTest::keyClick(&view, c);
    QCoreApplication::processEvents();
}

TEST(KestCreditsViewsQml, TheSpendingBlocksShowTheBudgetAndEditItsCaps) {
    Views v;
    KestAppBudgetStatus budget;
    budget.app = QStringLiteral("Lensmere");
    // There is a daily limit but no monthly one, so one budget covers both kinds of row: with a
    // cap and without.
    budget.dailyLimitCredits = 50;
    budget.spentTodayCredits = 12.5;
    budget.spentMonthCredits = 3.5;
    budget.nearLimit = true;
    v.store.signedIn = true;
    // The account starts empty, so a profile has to be stored before its fields are reached
    // through the arrow.
    v.store.account = KestCreditAccountProfile{};
    v.store.account->currentAppBudget = budget;
    v.store.account->budgetWarnings = QList<KestBudgetWarning>{
        {QStringLiteral("cap"), QStringLiteral("critical"), std::nullopt, QStringLiteral("<i>Stop</i> & go")}};
    auto qml = v.scene(QStringLiteral(
        "Column { x: 16; y: 16; width: 324; spacing: 12; "
        "KestAppBudgetSummaryBlock { width: parent.width; store: fakeStore; language: parent.parent.language } "
        "KestAppBudgetEditorBlock { width: parent.width; store: fakeStore; language: parent.parent.language } }"));
    ASSERT_TRUE(qml->ready()) << qml->error();
    ASSERT_TRUE(qml->show());
    QQuickItem* root = qml->root();

    EXPECT_EQ(text(root, "summaryTitle"), QStringLiteral("Lensmere Spending"));
    EXPECT_TRUE(shown(child(root, "summaryBadge")));
    // 12.5 of 50 is a quarter, hence 25%. Both rows have a spendAmount, so the search starts from
    // the row.
    EXPECT_EQ(text(child(root, "spendToday"), "spendAmount"), QStringLiteral("12.5 / 50 cr (25%)"));
    EXPECT_TRUE(shown(child(child(root, "spendToday"), "spendBar")));
    EXPECT_EQ(text(child(root, "spendMonth"), "spendAmount"), QStringLiteral("3.5 cr · No cap"));
    // Without a cap there is no share to draw, so the bar is hidden and the text says so.
    EXPECT_FALSE(shown(child(child(root, "spendMonth"), "spendBar")));
    // The warning holds markup and an ampersand, and must appear character for character.
    EXPECT_EQ(text(root, "budgetWarningText"), QStringLiteral("<i>Stop</i> & go"));
    EXPECT_EQ(child(root, "budgetWarningText")->property("textFormat").toInt(), int(Qt::PlainText));

    click(qml->view, child(root, "editorToggle"));
    ASSERT_TRUE(shown(child(root, "editorPanel")));
    // Looks the cap up afresh on each use and returns its inner text field. The named item must
    // exist, as its property is read without a check.
    auto fieldOf = [&](const char* name) { return child(root, name)->property("field").value<QQuickItem*>(); };
    EXPECT_EQ(fieldOf("dailyCap")->property("text").toString(), QStringLiteral("50"));
    type(qml->view, fieldOf("dailyCap"), "abc");
    click(qml->view, child(root, "saveCaps"));
    // One unreadable number stops the save before the store is called. The message tells the user
    // that blank, unlike abc, is a valid entry.
    EXPECT_TRUE(v.store.calls.isEmpty());
    EXPECT_EQ(text(root, "editorMessage"),
              QStringLiteral("Enter valid non-negative numbers (or leave blank for unlimited)."));
    type(qml->view, fieldOf("dailyCap"), "12,5");
    type(qml->view, fieldOf("monthlyCap"), "300");
    v.store.autoAnswer = true;
    click(qml->view, child(root, "saveCaps"));
    // The comma is read as a decimal mark: 12,5 reaches the store as 12.5.
    EXPECT_EQ(v.store.calls, QStringList{"saveAppBudget(-,12.5,300,-)"});
    EXPECT_EQ(text(root, "editorMessage"), QStringLiteral("App limits updated."));
    click(qml->view, child(root, "clearCaps"));
    EXPECT_EQ(v.store.calls.last(), QStringLiteral("deleteAppBudget(-)"));
    EXPECT_EQ(fieldOf("dailyCap")->property("text").toString(), QString());
    EXPECT_EQ(text(root, "editorMessage"), QStringLiteral("Caps removed."));

    // The language switches with the editor open.
    root->setProperty("language", QStringLiteral("tr"));
    QCoreApplication::processEvents();
    // A message already on screen changes with the language, so it cannot be kept as text that was
    // finished when the caps were removed.
    EXPECT_EQ(text(root, "editorMessage"), QStringLiteral("Limitler kaldırıldı."));
    EXPECT_EQ(text(root, "summaryTitle"), QStringLiteral("Lensmere Harcaması"));
    click(qml->view, child(root, "editorToggle"));
    EXPECT_FALSE(shown(child(root, "editorPanel")));
}

// The popover's items are found under the popup's contentItem, not among the pill's children.
// Gives null when the popup, its content or the name is missing; the pill itself must not be null.
QQuickItem* popupChild(QQuickItem* pill, const char* name) {
    auto* popup = pill->property("popup").value<QObject*>();
    QQuickItem* content = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    return content ? child(content, name) : nullptr;
}

TEST(KestCreditsViewsQml, ThePillOpensThePopoverWhoseButtonsCallTheStore) {
    Views v;
    KestCreditAccountProfile profile;
    profile.email = QStringLiteral("ada@example.com");
    // A credit is 1,000 micros and a dollar 1,000,000. So 1,284,500 micros show as 1,284 credits,
    // the half dropped, and as $1.28, while the 12,000 held show as 12.
    profile.availableMicros = 1'284'500;
    profile.heldMicros = 12'000;
    v.store.signedIn = true;
    v.store.account = profile;
    v.store.health = KestCreditsHealthStatus::healthy;
    auto qml = v.scene(QStringLiteral("KestCreditsHeaderPill { objectName: \"pill\"; x: 300; y: 12; store: fakeStore; "
                                      "language: parent.language }"),
                       420, 760);
    ASSERT_TRUE(qml->ready()) << qml->error();
    ASSERT_TRUE(qml->show());
    QQuickItem* root = qml->root();
    QQuickItem* pill = child(root, "pill");
    EXPECT_EQ(text(pill, "pillLabel"), QStringLiteral("1,284 cr"));
    EXPECT_FALSE(shown(child(pill, "pillWarning")));
    EXPECT_EQ(v.store.calls, QStringList{"refreshIfStale(300)"});  // shown
    // Hiding and showing the pill again must ask for a refresh each time it appears, not just the
    // first time.
    pill->setVisible(false);
    pill->setVisible(true);
    EXPECT_EQ(v.store.calls.size(), 2);  // shown again

    click(qml->view, pill);
    auto* popup = pill->property("popup").value<QObject*>();
    // Opening can take several frames. The clicks below are aimed at positions inside the popover,
    // so they wait until it is fully open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 5000));
    EXPECT_EQ(v.store.calls.last(), QStringLiteral("refreshIfStale(300)"));  // opened
    QQuickItem* content = popup->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content);
    EXPECT_EQ(text(content, "popoverBalance"), QStringLiteral("1,284 cr"));
    EXPECT_EQ(text(content, "popoverDollars"), QStringLiteral("≈ $1.28"));
    EXPECT_EQ(text(content, "popoverHeld"), QStringLiteral("· Held: 12"));
    v.store.calls.clear();
    // The two refresh controls make the same call, hence two refresh entries. Sign-out is pressed
    // last and merely logged: signedIn stays true until the test changes it, so the signed-in
    // controls can still be used afterwards.
    for (const char* button :
         {"popoverTopUp", "popoverManage", "popoverRefresh", "popoverRefreshIcon", "popoverSignOut"})
        click(qml->view, popupChild(pill, button));
    EXPECT_EQ(v.store.calls,
              (QStringList{"openTopUpPage(en)", "openBudgetsPage(en)", "refresh", "refresh", "signOut"}));
    click(qml->view, popupChild(pill, "editorToggle"));
    EXPECT_TRUE(shown(popupChild(pill, "editorPanel")));
    click(qml->view, popupChild(pill, "authSwitchAccount"));
    EXPECT_TRUE(shown(popupChild(pill, "authBrowserButton")));

    // A long error from the gateway, as plain text; then the language switches with the popover open.
    v.store.error = QStringLiteral("<b>HTTP 500</b>\n") + QString(10'000, QChar(u'x'));
    v.store.health = KestCreditsHealthStatus::critical;
    v.store.publish();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(popupChild(pill, "popoverError")));
    EXPECT_EQ(popupChild(pill, "popoverErrorText")->property("textFormat").toInt(), int(Qt::PlainText));
    // The same mark was hidden while the health was healthy.
    EXPECT_TRUE(shown(child(pill, "pillWarning")));
    root->setProperty("language", QStringLiteral("tr"));
    QCoreApplication::processEvents();
    EXPECT_EQ(text(pill, "pillLabel"), QStringLiteral("1.284 kr"));
    EXPECT_EQ(popupChild(pill, "popoverTitle")->property("text").toString(), QStringLiteral("Kestrolyn Kredisi"));
    EXPECT_EQ(text(popupChild(pill, "popoverTopUp"), "buttonLabel"), QStringLiteral("Kredi Yükle ↗"));
    v.store.calls.clear();
    click(qml->view, popupChild(pill, "popoverTopUp"));
    EXPECT_EQ(v.store.calls, QStringList{"openTopUpPage(tr)"});

    // Signed out elsewhere: the popover shows its intro at once, with its links.
    v.store.signedIn = false;
    // The account goes together with signedIn, so the pill has no balance left to show and falls
    // back to a plain word.
    v.store.account.reset();
    v.store.publish();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(popupChild(pill, "popoverIntro")));
    EXPECT_EQ(text(pill, "pillLabel"), QStringLiteral("Kredi"));
    v.store.calls.clear();
    click(qml->view, popupChild(pill, "popoverManage"));
    EXPECT_EQ(v.store.calls, QStringList{"openBudgetsPage(tr)"});

    // Escape closes it and the pill's flag follows.
    QTest::keyClick(&qml->view, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 5000));
    // Here the popup closed by itself, not through the pill. If the flag stayed true, the next
    // press would be taken as a request to close, so the press below must open it again.
    EXPECT_FALSE(pill->property("model").value<QObject*>()->property("isPopoverPresented").toBool());
    click(qml->view, pill);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 5000));
    click(qml->view, pill);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 5000));
}

// Near-white pixels (a primary button) below a line: the part of the view that must have been drawn.
int lightPixelsBelow(const QImage& image, int top) {
    int count = 0;
    // The row at top is included. A top at or beyond the image height counts nothing, which fails
    // the caller's check.
    for (int y = top; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) > 235;
    return count;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class CreditsGalleryUnderXvfb : public GalleryUnderXvfb {};

TEST_F(CreditsGalleryUnderXvfb, GrabsThePillThePopoverAndTheSignInBlock) {
    // The view, and a line below which a primary button must show: the open popover's "Top Up", the
    // signed-out popover's browser button, the second sign-in block's code row.
    const std::pair<const char*, int> views[] = {
        {"CreditsPill", 300}, {"CreditsPopoverSignedOut", 90}, {"CreditsAuthBlock", 20}};
    // Three views in three languages make nine grabs. Arabic adds the right-to-left layout.
    for (const auto& [view, top] : views) {
        for (const char* language : {"en", "tr", "ar"}) {
            const QImage grab = grabView(view, language);
            // An empty grab ends the whole test, since its size and pixels would tell nothing.
            ASSERT_FALSE(grab.isNull()) << view << " " << language;
            EXPECT_GE(grab.width(), 380);
            // A light patch of 20 by 11 pixels, 220 in all, is enough to pass. The view and
            // language are printed to tell which grab failed.
            EXPECT_GT(lightPixelsBelow(grab, top), 200) << view << " " << language;
        }
    }
}

}  // namespace
