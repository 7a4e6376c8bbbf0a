// The sign-in block's model over a scripted store: what each sign-in state shows, in both languages,
// and what each press calls.
#include "KestKit/Design/KestSymbols.h"
#include "KestKit/UI/KestCreditsAuthBlock.h"
#include "KestKit/UI/KestKitServices.h"
#include "support/FakeCreditsStore.h"
#include "support/FakeDesktop.h"

#include <gtest/gtest.h>

namespace {

// Test bench that joins one block to scripted fakes. A test sets fields on the store, calls
// publish() so that the block takes them up, then reads look(); presses go the other way and end
// in the store's call list, the opener or the clipboard. The shared services must point at this
// rig's fakes before the block is built. The destructor body clears that pointer first, then
// members go in reverse order, so the block dies before the store it was built on. look()
// dereferences block and must not be called once a test has reset it.
struct Rig {
    FakeClipboard clipboard;
    FakeOpener opener;
    KestKitServices services;
    FakeCreditsStore store;
    std::unique_ptr<KestCreditsAuthBlock> block;
    explicit Rig(KestLanguage language = KestLanguage::en) {
        services.clipboard = &clipboard;
        services.opener = &opener;
        KestKitServices::setShared(&services);
        block = std::make_unique<KestCreditsAuthBlock>(store, language);
    }
    ~Rig() { KestKitServices::setShared(nullptr); }
    const KestCreditsAuthLook& look() const { return block->currentLook(); }
};

// The complete address carries the user code and the plain one does not, so a test can tell from
// the opened page which of the two was chosen. Fields not set here keep the defaults of the
// struct.
KestDeviceSignInStart device(QString complete = QStringLiteral("https://kestrolyn.com/d?c=UC-1"),
                             QString plain = QStringLiteral("https://kestrolyn.com/d")) {
    KestDeviceSignInStart start;
    start.deviceCode = QStringLiteral("dc");
    start.userCode = QStringLiteral("UC-1");
    start.verificationURI = std::move(plain);
    start.verificationURIComplete = std::move(complete);
    return start;
}

TEST(KestCreditsAuthBlockTest, EachSignInStateShowsItsRows) {
    // The rows fill this struct by position: first the four inputs written to the store, then the
    // expected look. A new field in the middle shifts every value after it, and neighbouring bools
    // would still compile.
    struct Case {
        const char* name;
        bool signedIn, signingIn;
        std::optional<QUrl> connect;
        bool device;
        // expected
        bool switchRow, ways, browserEnabled, browserBusy, waiting, openBrowser, deviceRow, deviceCodeEnabled;
        const char* waitingText;
    };
    const QUrl page(QStringLiteral("https://kestrolyn.com/connect?x=1"));
    // A running sign-in turns off both ways to start one. The browser button is busy only while no
    // device code is present: "device waiting" also has a connect page, yet shows neither the busy
    // mark nor the button that opens the page. Once the wait ends, a device record that is still
    // there keeps its row while both ways can be pressed again.
    const Case cases[] = {
        {"signed out, idle", false, false, {}, false, false, true, true, false, false, false, false, true, ""},
        {"browser, page not known yet",
         false,
         true,
         {},
         false,
         false,
         true,
         false,
         true,
         true,
         false,
         false,
         false,
         "Complete sign-in in your browser…"},
        {"browser, page known", false, true, page, false, false, true, false, true, true, true, false, false,
         "Complete sign-in in your browser…"},
        {"device waiting", false, true, page, true, false, true, false, false, true, false, true, false,
         "Waiting for device approval in browser…"},
        {"device record after the wait",
         false,
         false,
         {},
         true,
         false,
         true,
         true,
         false,
         false,
         false,
         true,
         true,
         ""},
        {"signed in", true, false, {}, false, true, false, true, false, false, false, false, true, ""},
    };
    for (const Case& c : cases) {
        // A new rig for each row keeps disclosures and store state of one case from leaking into
        // the next.
        Rig rig;
        rig.store.signedIn = c.signedIn;
        rig.store.signingIn = c.signingIn;
        rig.store.connectURL = c.connect;
        if (c.device) rig.store.device = device();
        rig.store.publish();
        const KestCreditsAuthLook& look = rig.look();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(look.signedInForm, c.switchRow);
        EXPECT_EQ(look.waysVisible, c.ways);
        EXPECT_EQ(look.browserEnabled, c.browserEnabled);
        EXPECT_EQ(look.browserBusy, c.browserBusy);
        EXPECT_EQ(look.browserSymbol, QStringLiteral("safari"));
        EXPECT_EQ(look.waitingVisible, c.waiting);
        // The text matters only while its row is shown, so the empty column of the other cases is
        // no promise about what the look holds then.
        if (c.waiting) {
            EXPECT_EQ(look.waitingText, QString::fromUtf8(c.waitingText));
        }
        EXPECT_EQ(look.openBrowserVisible, c.openBrowser);
        EXPECT_EQ(look.deviceRowVisible, c.deviceRow);
        EXPECT_EQ(look.deviceCodeEnabled, c.deviceCodeEnabled);
        EXPECT_EQ(look.switchAccountSymbol, QStringLiteral("chevron.right"));
    }
}

TEST(KestCreditsAuthBlockTest, SignedInTheWaysOpenUnderSwitchAccount) {
    Rig rig;
    rig.store.signedIn = true;
    rig.store.publish();
    EXPECT_FALSE(rig.look().waysVisible);
    // When signed in, the ways are hidden until this toggle opens them, and the chevron turns from
    // right to down with it. Signed out they show without any toggle, as the state table above
    // expects.
    rig.block->toggleReconnectOptions();
    EXPECT_TRUE(rig.look().waysVisible);
    EXPECT_EQ(rig.look().switchAccountSymbol, QStringLiteral("chevron.down"));
}

// Walks one block through a browser sign-in and then a device sign-in. Refused presses leave no
// trace in the fakes, so the exact lists at the end prove both what was called and what was not.
TEST(KestCreditsAuthBlockTest, EveryPressCallsTheStoreOrTheDesktop) {
    Rig rig;
    rig.block->startBrowserSignIn();
    rig.store.signingIn = true;
    rig.store.connectURL = QUrl(QStringLiteral("https://kestrolyn.com/connect?state=s"));
    rig.store.publish();
    rig.block->startBrowserSignIn();  // disabled while one runs
    rig.block->openBrowserPage();
    rig.block->cancelSignIn();
    // The page is taken away and a device code put in its place while signingIn stays true, which
    // moves the block from the browser wait to the device wait.
    rig.store.connectURL.reset();
    rig.store.device = device();
    rig.store.publish();
    rig.block->copyUserCode();
    rig.block->openVerificationPage();
    rig.block->startDeviceSignIn();  // disabled while a sign-in runs
    rig.store.signingIn = false;
    rig.store.publish();
    rig.block->toggleOtherOptions();
    rig.block->startDeviceSignIn();
    // Five presses that start or cancel a sign-in leave three entries: the second browser press
    // and one of the two device presses must add nothing. The comparison covers the order as well.
    EXPECT_EQ(rig.store.calls, (QStringList{"startOneClickSignIn", "cancelPendingSignIn", "startDeviceSignIn"}));
    // The first page comes from connectURL. The second is the complete verification address, which
    // wins over the plain one when both are usable.
    EXPECT_EQ(rig.opener.opened, (QList<QUrl>{QUrl(QStringLiteral("https://kestrolyn.com/connect?state=s")),
                                              QUrl(QStringLiteral("https://kestrolyn.com/d?c=UC-1"))}));
    EXPECT_EQ(rig.clipboard.text(), QStringLiteral("UC-1"));
    // "Copied" stays for the life of the block, also for a later code.
    EXPECT_EQ(rig.look().copyText, QStringLiteral("Copied"));
    // A fresh record with another code shows that the copied mark belongs to the block and not to
    // the code that was copied.
    rig.store.device = device();
    rig.store.device->userCode = QStringLiteral("ZZ-9");
    rig.store.publish();
    EXPECT_EQ(rig.look().copyText, QStringLiteral("Copied"));
}

TEST(KestCreditsAuthBlockTest, OnlyHttpsVerificationPagesAreOffered) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"https://kestrolyn.com/d?c=1", "https://kestrolyn.com/d", "https://kestrolyn.com/d?c=1"},
        {"not a url", "https://kestrolyn.com/d", "https://kestrolyn.com/d"},
        {"http://kestrolyn.com/d?c=1", "https://kestrolyn.com/d", "https://kestrolyn.com/d"},
        {"javascript:alert(1)", "file:///etc/passwd", ""},
        {"", "::", ""},
    };
    for (const auto& [complete, plain, opened] : cases) {
        Rig rig;
        rig.store.device = device(QString::fromLatin1(complete), QString::fromLatin1(plain));
        rig.store.publish();
        EXPECT_EQ(rig.look().openVerificationVisible, *opened != 0) << complete;
        rig.block->openVerificationPage();
        // value(0) returns a default QUrl when nothing was opened, so rows without a usable page
        // can press the button too and need no check of the list's size.
        EXPECT_EQ(rig.opener.opened.value(0), QUrl(QString::fromLatin1(opened))) << complete;
    }
}

// The row needs two disclosures, the other ways and the manual token, and opening just the first
// is not enough. Saving is asynchronous here: saveToken() hands the text to the store, and the
// block changes its fields only when answer() delivers the result.
TEST(KestCreditsAuthBlockTest, TheConnectionCodeIsSavedThroughTheStore) {
    Rig rig;
    rig.block->toggleOtherOptions();
    EXPECT_FALSE(rig.look().manualRowVisible);
    rig.block->toggleManualToken();
    EXPECT_TRUE(rig.look().manualRowVisible);
    EXPECT_TRUE(rig.look().connectionCodeActive);
    // Blanks only: Save stays off and nothing is sent.
    rig.block->setManualTokenInput(QStringLiteral("  \n\t "));
    EXPECT_FALSE(rig.look().saveEnabled);
    // Calling the method directly shows that it checks the text itself and does not rely on the
    // disabled button.
    rig.block->saveToken();
    EXPECT_TRUE(rig.store.calls.isEmpty());

    // Collapsing the other ways hides the row and keeps its text.
    rig.block->setManualTokenInput(QStringLiteral(" kestc_abc "));
    rig.block->toggleOtherOptions();
    EXPECT_FALSE(rig.look().manualRowVisible);
    rig.block->toggleOtherOptions();
    EXPECT_TRUE(rig.look().manualRowVisible);
    EXPECT_EQ(rig.block->manualTokenInput(), QStringLiteral(" kestc_abc "));

    // Refused: everything stays as typed.
    rig.block->saveToken();
    // The recorded argument still has its outer blanks: the block passes on the text as typed, and
    // blanks count only when deciding whether there is anything to save.
    EXPECT_EQ(rig.store.calls, QStringList{"saveManualToken( kestc_abc )"});
    rig.store.answer(false);
    EXPECT_TRUE(rig.look().manualRowVisible);
    EXPECT_EQ(rig.block->manualTokenInput(), QStringLiteral(" kestc_abc "));

    // Accepted: the field empties and every disclosure closes.
    rig.store.signedIn = true;
    rig.store.publish();
    rig.block->toggleReconnectOptions();
    rig.block->saveToken();
    rig.store.answer(true);
    EXPECT_EQ(rig.block->uiState(), KestCreditsAuthUIState{});
    EXPECT_FALSE(rig.look().waysVisible);

    // An answer that lands after the block is gone touches nothing.
    rig.block->setManualTokenInput(QStringLiteral("kestc_x"));
    rig.block->saveToken();
    // The block is destroyed while its save is still pending. There is nothing left to compare, so
    // the test passes if delivering the answer does not reach into the destroyed object.
    rig.block.reset();
    rig.store.answer(true);
}

TEST(KestCreditsAuthBlockTest, TextsInTurkishAndSymbolsInTheIconTable) {
    Rig rig(KestLanguage::tr);
    // Both a running sign-in and a device code are set, so the waiting text is the one for device
    // approval and not the one for the browser.
    rig.store.signingIn = true;
    rig.store.device = device();
    rig.store.publish();
    const KestCreditsAuthLook& look = rig.look();
    EXPECT_EQ(look.browserText, QStringLiteral("Tarayıcı Üzerinden Giriş Yap ↗"));
    EXPECT_EQ(look.waitingText, QStringLiteral("Tarayıcıda cihaz onayı bekleniyor…"));
    EXPECT_EQ(look.copyText, QStringLiteral("Kopyala"));
    EXPECT_EQ(look.deviceCodeText, QStringLiteral("Cihaz Koduyla Bağlan"));
    EXPECT_EQ(look.tokenPlaceholder, QStringLiteral("kestrolyn.com bağlantı kodunu yapıştırın (kestc_…)…"));
    // The language change rebuilds the look by itself; no publish() is needed.
    rig.block->setLanguage(KestLanguage::en);
    EXPECT_EQ(rig.look().tokenPlaceholder, QStringLiteral("Paste kestrolyn.com connection code (kestc_…)…"));
    // Every symbol name must have an entry in the icon table, or no glyph could be drawn for it.
    // The down chevron is listed by hand because it appears only when a disclosure is open.
    for (const QString& name : {look.browserSymbol, look.deviceCodeSymbol, look.connectionCodeSymbol,
                                look.otherOptionsSymbol, QStringLiteral("chevron.down")})
        EXPECT_TRUE(kestSymbolCodePoint(name)) << name.toStdString();
    // A code from the gateway is shown as plain text on one line.
    rig.store.device->userCode = QStringLiteral("<b>AB\n\u202eCD</b>");
    rig.store.publish();
    EXPECT_EQ(rig.look().userCode, QStringLiteral("<b>AB CD</b>"));
}

}  // namespace
