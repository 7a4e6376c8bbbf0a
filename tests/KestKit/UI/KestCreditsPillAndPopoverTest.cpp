// The credits pill and the wallet popover over a scripted store: health colours, labels, tooltips,
// the balance card and the links the channel allows, in both languages, and what each press calls.
#include "KestKit/Design/KestSymbols.h"
#include "KestKit/Design/KestTheme.h"
#include "KestKit/UI/KestCreditsHeaderPill.h"
#include "KestKit/UI/KestCreditsWalletPopover.h"
#include "support/FakeCreditsStore.h"
#include "support/PrivateSettings.h"

#include <gtest/gtest.h>
#include <QTest>
#include <limits>

namespace {

namespace Tokens = KestGlassTokens;
using H = KestCreditsHealthStatus;

// Takes the colour by value, so the theme token itself keeps its alpha. The opacity runs from 0 to
// 1.
QColor faded(QColor c, float opacity) {
    c.setAlphaF(opacity);
    return c;
}

// Amounts are stored in micros and divided by the unit to give credits: 1,284,500 / 1000 = 1284.5,
// shown as 1,284 because amounts of this size lose their fraction and ties round to even. Tests
// pass other values to reach odd units and balances.
KestCreditAccountProfile profile(qint64 availableMicros = 1'284'500, qint64 unit = 1000) {
    KestCreditAccountProfile p;
    p.email = QStringLiteral("ada@example.com");
    p.availableMicros = availableMicros;
    p.creditUnitMicros = unit;
    return p;
}

// Only the message varies between tests; the other fields are filled by position with fixed
// values.
KestBudgetWarning warning(const QString& message) {
    return {QStringLiteral("k"), QStringLiteral("warning"), std::nullopt, message};
}

// The sign has two sources. Health of warning or critical raises it together with a tinted border
// in the same colour, while a low balance on a healthy account raises it alone: the dot stays in
// the success colour and the border stays plain.
TEST(KestCreditsHeaderPillTest, HealthGivesTheDotTheBorderAndTheWarningSign) {
    struct Case {
        bool signedIn;
        H health;
        bool lowBalance;
        const char* label;
        QColor dot, border;
        bool sign;
        QColor signColour;
    };
    const Case cases[] = {
        {false, H::disconnected, false, "Credits", Tokens::textMuted(), Tokens::borderSubtle(), false, {}},
        {true, H::healthy, false, "1,284 cr", Tokens::success(), Tokens::borderSubtle(), false, {}},
        {true, H::warning, false, "1,284 cr", Tokens::warning(), faded(Tokens::warning(), 0.55f), true,
         Tokens::warning()},
        {true, H::critical, false, "1,284 cr", Tokens::danger(), faded(Tokens::danger(), 0.65f), true,
         Tokens::danger()},
        {true, H::healthy, true, "1,284 cr", Tokens::success(), Tokens::borderSubtle(), true, Tokens::warning()},
    };
    for (const Case& c : cases) {
        FakeCreditsStore store;
        store.signedIn = c.signedIn;
        if (c.signedIn) store.account = profile();
        // Signed-out cases have no account, so the optional is checked before the flag is written
        // through it.
        if (store.account) store.account->lowBalance = c.lowBalance;
        store.health = c.health;
        // The look is computed straight from the store's present fields, so these tests need
        // neither a pill object nor publish().
        const KestCreditsPillLook look = KestCreditsHeaderPill::look(store, KestLanguage::en);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(look.label, QLatin1String(c.label));
        EXPECT_EQ(look.dotColor, c.dot);
        EXPECT_EQ(look.borderColor, c.border);
        EXPECT_EQ(look.warningVisible, c.sign);
        // A hidden sign has no colour to promise, so the default QColor in those rows is not
        // compared.
        if (c.sign) {
            EXPECT_EQ(look.warningColor, c.signColour);
        }
    }
    // Even a store left at its defaults must name a symbol the icon table knows.
    FakeCreditsStore store;
    EXPECT_TRUE(kestSymbolCodePoint(KestCreditsHeaderPill::look(store, KestLanguage::en).warningSymbol));
}

// Signed in, the tooltip is the balance label, a dot and the email, followed by a dash and the
// first budget warning if there is one. Further warnings are left out. A line break in the message
// turns into a space, and tags remain plain characters.
TEST(KestCreditsHeaderPillTest, TheTooltipNamesTheAccountAndTheFirstWarning) {
    FakeCreditsStore store;
    EXPECT_EQ(KestCreditsHeaderPill::look(store, KestLanguage::en).tooltip,
              QStringLiteral("Connect your kestrolyn.com shared credits wallet"));
    EXPECT_EQ(KestCreditsHeaderPill::look(store, KestLanguage::tr).tooltip,
              QStringLiteral("kestrolyn.com ortak kredi cüzdanınızı bağlayın"));
    store.signedIn = true;
    store.account = profile();
    store.account->budgetWarnings =
        QList<KestBudgetWarning>{warning(QStringLiteral("First\n<b>one</b>")), warning(QStringLiteral("Second"))};
    EXPECT_EQ(KestCreditsHeaderPill::look(store, KestLanguage::en).tooltip,
              QStringLiteral("1,284 cr · ada@example.com — First <b>one</b>"));
    store.account->budgetWarnings.reset();
    // An email that is present but empty is shown as it is, leaving nothing after the dot. Only a
    // missing email, as after the reset below, falls back to the site name.
    store.account->email = QString();
    EXPECT_EQ(KestCreditsHeaderPill::look(store, KestLanguage::en).tooltip, QStringLiteral("1,284 cr · "));
    store.account->email.reset();
    EXPECT_EQ(KestCreditsHeaderPill::look(store, KestLanguage::en).tooltip, QStringLiteral("1,284 cr · kestrolyn.com"));
    // Signed in without a profile yet: the signed-out label and prompt.
    store.account.reset();
    EXPECT_EQ(KestCreditsHeaderPill::look(store, KestLanguage::en).label, QStringLiteral("Credits"));
}

// Each row gives micros, unit and label. 12,500 / 1000 = 12.5 keeps its fraction, and a negative
// balance shows as 0. The largest qint64 goes through a double, whose shortest form ends in
// 776,000 where the integer ends in 775,807.
TEST(KestCreditsHeaderPillTest, AmountsSurviveOddUnitsAndBalances) {
    const std::tuple<qint64, qint64, const char*> cases[] = {
        {1'284'500, 1000, "1,284 cr"},
        {1500, 0, "1,500 cr"},  // a unit of 1 or less: credits are micros
        {1500, -5, "1,500 cr"},
        {12'500, 1000, "12.5 cr"},
        {-4000, 1000, "0 cr"},
        {std::numeric_limits<qint64>::max(), 1, "9,223,372,036,854,776,000 cr"},
        {std::numeric_limits<qint64>::min(), 1000, "0 cr"},
    };
    for (const auto& [micros, unit, text] : cases) {
        FakeCreditsStore store;
        store.signedIn = true;
        store.account = profile(micros, unit);
        EXPECT_EQ(KestCreditsHeaderPill::look(store, KestLanguage::en).label, QString::fromUtf8(text)) << micros;
    }
}

TEST(KestCreditsHeaderPillTest, AnOverrideFixesTheLanguageAndOtherwiseItFollowsTheKit) {
    PrivateSettings settings;
    // The current language is shared by the whole process, so it is set before the pills are built
    // and put back to English further down.
    KestLanguage::setCurrent(KestLanguage::en);
    FakeCreditsStore store;
    store.signedIn = true;
    store.account = profile();
    // Two pills on one store differ only in the override, so a difference between their labels can
    // come only from the language rule.
    KestCreditsHeaderPill fixed(store, KestLanguage::tr);
    KestCreditsHeaderPill following(store, std::nullopt);
    EXPECT_EQ(fixed.currentLook().label, QStringLiteral("1.284 kr"));
    EXPECT_EQ(fixed.popoverLanguage(), QStringLiteral("tr"));
    EXPECT_EQ(following.currentLook().label, QStringLiteral("1,284 cr"));

    KestLanguage::setCurrent(KestLanguage::tr);
    // The wait runs the event loop for up to five seconds, since the pill may take up the new
    // language after setCurrent() has returned. Reading the label at once could still give the old
    // one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return following.currentLook().label == QStringLiteral("1.284 kr"); }, 5000));
    EXPECT_EQ(following.popoverLanguage(), QStringLiteral("tr"));
    KestLanguage::setCurrent(KestLanguage::en);
    EXPECT_TRUE(QTest::qWaitFor([&] { return following.currentLook().label == QStringLiteral("1,284 cr"); }, 5000));
    EXPECT_EQ(fixed.currentLook().label, QStringLiteral("1.284 kr"));

    // Presses: the popover flag and the refresh when shown.
    following.togglePopover();
    EXPECT_TRUE(following.isPopoverPresented());
    following.appeared();
    EXPECT_EQ(store.calls, QStringList{"refreshIfStale(300)"});
}

TEST(KestCreditsWalletPopoverTest, TheBalanceCardShowsDollarsHeldAndEmail) {
    FakeCreditsStore store;
    store.signedIn = true;
    store.account = profile();
    // The held amount appears as soon as it is above zero in micros, even when it rounds to
    // nothing: 1 / 1000 = 0.001 credits is written as 0.
    store.account->heldMicros = 1;
    auto look = KestCreditsWalletPopover::look(store, KestLanguage::en);
    EXPECT_TRUE(look.connected);
    EXPECT_EQ(look.balanceText, QStringLiteral("1,284 cr"));
    // Dollars come from the micros directly and not from the credit unit: 1,284,500 / 1,000,000 =
    // 1.2845, shown with two decimals as 1.28.
    EXPECT_EQ(look.dollarText, QStringLiteral("≈ $1.28"));
    EXPECT_EQ(look.emailText, QStringLiteral("ada@example.com"));
    EXPECT_EQ(look.heldText, QStringLiteral("· Held: 0"));  // one micro, as credits
    EXPECT_EQ(look.signOutText, QStringLiteral("Sign Out"));
    store.account->heldMicros = 0;
    store.account->email = QString();
    // A negative balance is raised to zero in both the credit and the dollar text.
    store.account->availableMicros = -3;
    look = KestCreditsWalletPopover::look(store, KestLanguage::tr);
    EXPECT_TRUE(look.heldText.isEmpty());
    EXPECT_TRUE(look.emailText.isEmpty());
    EXPECT_EQ(look.dollarText, QStringLiteral("≈ $0.00"));
    EXPECT_EQ(look.title, QStringLiteral("Kestrolyn Kredisi"));
    EXPECT_EQ(look.balanceText, QStringLiteral("0 kr"));
    // The upper end must neither overflow nor switch to an exponent: 9,223,372,036,854,775,807
    // micros are about 9223372036854.78 dollars, written without grouping.
    store.account->availableMicros = std::numeric_limits<qint64>::max();
    EXPECT_EQ(KestCreditsWalletPopover::look(store, KestLanguage::en).dollarText,
              QStringLiteral("≈ $9223372036854.78"));
    EXPECT_TRUE(kestSymbolCodePoint(look.refreshSymbol));
    EXPECT_TRUE(kestSymbolCodePoint(look.errorSymbol));
}

TEST(KestCreditsWalletPopoverTest, LinksFollowTheChannelAndErrorsArePlainText) {
    struct Case {
        bool signedIn;
        KestDistributionChannel channel;
        bool links, topUp, manage;
    };
    // Top-up and manage depend on the channel alone: the App Store shows neither. The links need a
    // signed-out wallet as well, so a signed-in directWeb wallet has top-up and manage but no
    // links.
    const Case cases[] = {
        {true, KestDistributionChannel::directWeb, false, true, true},
        {true, KestDistributionChannel::appStore, false, false, false},
        {false, KestDistributionChannel::directWeb, true, true, true},
        {false, KestDistributionChannel::appStore, false, false, false},
        {false, KestDistributionChannel::googlePlay, true, true, true},
    };
    for (const Case& c : cases) {
        FakeCreditsStore store;
        store.signedIn = c.signedIn;
        if (c.signedIn) store.account = profile();
        store.channel = c.channel;
        const auto look = KestCreditsWalletPopover::look(store, KestLanguage::en);
        EXPECT_EQ(look.linksVisible, c.links);
        EXPECT_EQ(look.topUpVisible, c.topUp);
        EXPECT_EQ(look.manageVisible, c.manage);
        if (!c.signedIn) {
            EXPECT_TRUE(look.introText.startsWith(QStringLiteral("Connect your Kestrolyn account once")));
        }
    }

    FakeCreditsStore store;
    store.error = QString();
    EXPECT_TRUE(KestCreditsWalletPopover::look(store, KestLanguage::en).errorText.isEmpty());
    // NUL and escape are control characters and vanish, while the printable rest of the colour
    // sequence, [31m, stays. That leaves 22 characters before the 10,000 letters; the text is cut
    // to 600 and given an ellipsis, which makes 601.
    store.error = QStringLiteral("<script>x</script>\u0000\u001b[31m") + QString(10'000, QChar(u'e'));
    const QString shown = KestCreditsWalletPopover::look(store, KestLanguage::en).errorText;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("<script>x</script>[31m")));
    EXPECT_EQ(shown.size(), 601);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
}

// The popover is built with Turkish, and both page calls must carry that language. appeared() asks
// for a refresh only if the data is stale, whereas refresh() asks for one outright.
TEST(KestCreditsWalletPopoverTest, EveryActionCallsTheStoreInTheViewsLanguage) {
    FakeCreditsStore store;
    store.signedIn = true;
    store.account = profile();
    KestCreditsWalletPopover popover(store, KestLanguage::tr);
    popover.appeared();
    popover.refresh();
    popover.openTopUp();
    popover.openManage();
    popover.signOut();
    store.refreshing = true;
    store.publish();
    EXPECT_TRUE(popover.currentLook().refreshBusy);
    popover.refresh();  // not while one runs
    // The channel changes without publish(), and the two presses that follow must still add no
    // calls. The check therefore has to use the store's channel at the moment of the press, not
    // the look built earlier.
    store.channel = KestDistributionChannel::appStore;
    popover.openTopUp();
    popover.openManage();
    EXPECT_EQ(store.calls,
              (QStringList{"refreshIfStale(300)", "refresh", "openTopUpPage(tr)", "openBudgetsPage(tr)", "signOut"}));
    // Signing out anywhere switches the content at once.
    store.signedIn = false;
    store.account.reset();
    store.publish();
    EXPECT_FALSE(popover.currentLook().connected);
}

}  // namespace
