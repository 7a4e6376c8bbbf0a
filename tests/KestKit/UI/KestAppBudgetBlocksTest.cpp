// The spending summary and the cap editor over a scripted store: rows, badges and warnings in both
// languages, and the editor's hydrate, save and clear with their messages.
#include "KestKit/Design/KestSymbols.h"
#include "KestKit/Design/KestTheme.h"
#include "KestKit/UI/KestAppBudgetEditorBlock.h"
#include "KestKit/UI/KestAppBudgetSummaryBlock.h"
#include "support/FakeCreditsStore.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

using S = KestAppBudgetSummaryBlock;
namespace Tokens = KestGlassTokens;

TEST(KestAppBudgetSummaryBlockTest, SpendRowsShowAmountPercentAndTint) {
    // The text is UTF-16 so that the "·" survives whatever the compiler's narrow character set is.
    // Tint and ratio are compared only for rows with a cap.
    struct Case {
        double spent;
        std::optional<double> limit, ratio;
        bool exceeded;
        const char16_t* text;
        bool hasCap;
        QColor tint;
        double ratioShown;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Without a ratio from the gateway it is spent / limit: 12.5 / 50 = 0.25. The tint turns to
    // warning by 0.9 and to danger at 1. 200 / 10 = 20 would read 2000%, so the text stops at 999%
    // while the ratio stays 20. A cap of 0 means no cap, a NaN ratio is replaced by the computed
    // one, and an infinite one is kept. Spending of -4 is written as 0, but its ratio stays -0.4.
    const Case cases[] = {
        {12.5, 50, {}, false, u"12.5 / 50 cr (25%)", true, Tokens::success(), 0.25},
        {45, 50, {}, false, u"45 / 50 cr (90%)", true, Tokens::warning(), 0.9},
        {50, 50, {}, false, u"50 / 50 cr (100%)", true, Tokens::danger(), 1},
        {200, 10, {}, false, u"200 / 10 cr (999%)", true, Tokens::danger(), 20},
        {80, 100, 0.5, false, u"80 / 100 cr (50%)", true, Tokens::success(), 0.5},  // the gateway's ratio wins
        {1, 100, {}, true, u"1 / 100 cr (1%)", true, Tokens::danger(), 0.01},       // the row is exceeded
        {3.5, {}, 0.9, false, u"3.5 cr · No cap", false, Tokens::warning(), 0.9},
        {3.5, 0, {}, false, u"3.5 cr · No cap", false, Tokens::success(), 0},
        {5, 10, nan, false, u"5 / 10 cr (50%)", true, Tokens::success(), 0.5},
        {5, 10, std::numeric_limits<double>::infinity(), false, u"5 / 10 cr (999%)", true, Tokens::danger(),
         std::numeric_limits<double>::infinity()},
        {-4, 10, {}, false, u"0 / 10 cr (0%)", true, Tokens::success(), -0.4},
    };
    for (const Case& c : cases) {
        const KestSpendRowLook row =
            S::spendRow(QStringLiteral("Today"), c.spent, c.limit, c.ratio, c.exceeded, KestLanguage::en);
        const QString expected = QString::fromUtf16(c.text);
        EXPECT_EQ(row.amountText, expected);
        EXPECT_EQ(row.hasCap, c.hasCap) << expected.toStdString();
        if (c.hasCap) {
            EXPECT_EQ(row.tint, c.tint) << expected.toStdString();
            // An exact comparison is fine here: the same division gives the same double, and
            // infinity equals itself.
            EXPECT_EQ(row.ratio, c.ratioShown) << expected.toStdString();
        }
    }
    // Turkish changes the decimal sign to a comma and the unit to "kr", while the percent sign
    // stays behind the number.
    EXPECT_EQ(S::spendRow(QStringLiteral("Bugün"), 12.5, 50, {}, false, KestLanguage::tr).amountText,
              QStringLiteral("12,5 / 50 kr (25%)"));
    // Arabic-Indic digits keep the row in reading order.
    EXPECT_EQ(S::spendRow(QStringLiteral("Today"), 12.5, 50, {}, false, KestLanguage::ar).amountText,
              QStringLiteral("١٢٫٥\u200e / ٥٠\u200e cr (25%)"));
}

// The spending is fixed, so the caps alone set the ratios: with 50 for both, today is at 12.5 / 50
// = 25% and the month at 60 / 50 = 120%. No ratio is supplied.
KestAppBudgetStatus budget(std::optional<double> daily, std::optional<double> monthly, bool nearLimit = false,
                           bool exceeded = false) {
    KestAppBudgetStatus b;
    b.app = QStringLiteral("Lensmere");
    b.dailyLimitCredits = daily;
    b.monthlyLimitCredits = monthly;
    b.spentTodayCredits = 12.5;
    b.spentMonthCredits = 60;
    b.nearLimit = nearLimit;
    b.exceeded = exceeded;
    return b;
}

TEST(KestAppBudgetSummaryBlockTest, TheBadgeFollowsTheGatewaysFlagsOnly) {
    // The exceeded flag wins over the near flag, and it does so even when the near flag is not
    // set.
    const std::tuple<bool, bool, const char*, QColor> cases[] = {
        {true, true, "Cap Reached", Tokens::danger()},
        {false, true, "Cap Reached", Tokens::danger()},
        {true, false, "Near Cap", Tokens::warning()},
        {false, false, "", QColor()},
    };
    for (const auto& [near, exceeded, text, colour] : cases) {
        // 60 of a 50 cap this month: the ratios alone never raise a badge.
        const auto look = S::look(QStringLiteral("Lensmere"), budget(50, 50, near, exceeded), {}, KestLanguage::en);
        EXPECT_EQ(look.badgeText, QLatin1String(text));
        // Without a badge the colour is the default, invalid QColor, so a view can tell it from a
        // real one.
        EXPECT_EQ(look.badgeColor, colour);
        EXPECT_TRUE(look.hasBudget);
        // Exceeded marks only the row that is at or past its cap.
        EXPECT_EQ(look.month.tint, Tokens::danger());
        EXPECT_EQ(look.today.tint, Tokens::success());
    }
}

TEST(KestAppBudgetSummaryBlockTest, NoBudgetAndWarningsInBothLanguages) {
    // The severity is in capitals to show that its case is ignored. The message carries markup, a
    // line break and a control character. The markup has to stay as literal text, and the other
    // two collapse into one space.
    KestBudgetWarning critical{QStringLiteral("cap"), QStringLiteral("CRITICAL"), QStringLiteral("Lensmere"),
                               QStringLiteral("<b>Daily cap</b> reached\n\u0007now")};
    // This severity is not critical, so it gets the triangle and the warning colour. It names no
    // app, and its text is far too long for the card.
    KestBudgetWarning other{QStringLiteral("low"), QStringLiteral("warning"), std::nullopt,
                            QString(10'000, QChar(u'x'))};
    // A missing budget does not hide the warnings: they are built from their own list.
    const auto look = S::look(QStringLiteral("Lensmere"), std::nullopt, {critical, other}, KestLanguage::en);
    EXPECT_EQ(look.title, QStringLiteral("Lensmere Spending"));
    EXPECT_TRUE(look.badgeText.isEmpty());
    EXPECT_FALSE(look.hasBudget);
    EXPECT_EQ(look.noBudgetText, QStringLiteral("No spending cap configured for Lensmere yet."));
    ASSERT_EQ(look.warnings.size(), 2);
    EXPECT_EQ(look.warnings[0].symbol, QStringLiteral("exclamationmark.octagon.fill"));
    EXPECT_EQ(look.warnings[0].color, Tokens::danger());
    EXPECT_EQ(look.warnings[0].message, QStringLiteral("<b>Daily cap</b> reached now"));
    // The id is carried over from the warning, so a view can tell which one a line stands for.
    EXPECT_EQ(look.warnings[0].id, critical.id());
    EXPECT_EQ(look.warnings[1].symbol, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(look.warnings[1].color, Tokens::warning());
    // 600 characters are kept and the "…" adds one, which makes 601.
    EXPECT_EQ(look.warnings[1].message.size(), 601);  // cut, with "…"
    // Every symbol name must be known to the symbol table, or the view would have no glyph to
    // draw.
    for (const auto& w : look.warnings)
        EXPECT_TRUE(kestSymbolCodePoint(w.symbol));
    EXPECT_TRUE(kestSymbolCodePoint(look.titleSymbol));

    // Only the daily cap is set, so the month row has to fall back to the text for no cap, in
    // Turkish and without decimals for a whole number.
    const auto tr = S::look(QStringLiteral("Lensmere"), budget(50, {}), {}, KestLanguage::tr);
    EXPECT_EQ(tr.title, QStringLiteral("Lensmere Harcaması"));
    EXPECT_EQ(tr.today.label, QStringLiteral("Bugün"));
    EXPECT_EQ(tr.month.label, QStringLiteral("Bu Ay"));
    EXPECT_EQ(tr.month.amountText, QStringLiteral("60 kr · Limitsiz"));
    EXPECT_EQ(S::look(QStringLiteral("Lensmere"), std::nullopt, {}, KestLanguage::tr).noBudgetText,
              QStringLiteral("Lensmere için henüz harcama limiti tanımlanmadı."));
}

// The store is declared before the editor because the editor is built from it. Members are
// destroyed in reverse order, so the store also outlives the editor.
struct EditorRig {
    FakeCreditsStore store;
    KestAppBudgetEditorBlock editor{store, KestLanguage::en};
    EditorRig(std::optional<KestAppBudgetStatus> current = std::nullopt) {
        store.signedIn = true;
        // The account has to exist before its budget can be set. The editor was built before any
        // of this, so publish() at the end is what tells it about the sign-in and the caps.
        store.account = KestCreditAccountProfile{};
        store.account->currentAppBudget = current;
        store.publish();
    }
    // Reads a fresh look on each call, so a test sees the message as it is now.
    QString message() const { return editor.currentLook().messageText; }
};

TEST(KestAppBudgetEditorBlockTest, ExpandingFillsTheFieldsFromTheStore) {
    EditorRig rig(budget(1500, 12.5));
    // The panel starts closed, and publishing the store does not open it.
    EXPECT_FALSE(rig.editor.currentLook().panelVisible);
    EXPECT_EQ(rig.editor.currentLook().toggleText, QStringLiteral("Edit"));
    rig.editor.toggle();
    EXPECT_TRUE(rig.editor.currentLook().panelVisible);
    EXPECT_EQ(rig.editor.currentLook().toggleText, QStringLiteral("Hide"));
    // A whole cap is written without decimals, any other with two: 1500 gives "1500" and 12.5
    // gives "12.50".
    EXPECT_EQ(rig.editor.dailyLimitText(), QStringLiteral("1500"));
    EXPECT_EQ(rig.editor.monthlyLimitText(), QStringLiteral("12.50"));
    EXPECT_TRUE(rig.editor.currentLook().clearVisible);
    // A refresh while the user types does not overwrite the field.
    rig.editor.setDailyLimitText(QStringLiteral("20"));
    // Stands for a refresh that arrives with a new cap while the panel is open.
    rig.store.account->currentAppBudget->dailyLimitCredits = 99;
    rig.store.publish();
    EXPECT_EQ(rig.editor.dailyLimitText(), QStringLiteral("20"));

    // No budget: empty fields and no Clear.
    EditorRig none;
    // This rig has an account but no budget, which must be handled apart from a budget whose
    // limits are null, as tested below.
    none.editor.toggle();
    EXPECT_TRUE(none.editor.dailyLimitText().isEmpty());
    EXPECT_TRUE(none.editor.monthlyLimitText().isEmpty());
    EXPECT_FALSE(none.editor.currentLook().clearVisible);
    // A budget with null limits has nothing to clear either.
    EditorRig nulls(budget(std::nullopt, std::nullopt));
    nulls.editor.toggle();
    EXPECT_FALSE(nulls.editor.currentLook().clearVisible);
}

TEST(KestAppBudgetEditorBlockTest, SaveSendsValidCapsAndRefusesTheRest) {
    // The daily cap is the second argument and the monthly cap the third, with "-" for a missing
    // value. Blank and 0 both mean no cap. "12,5" is read as 12.5 and " 1 000 " as 1000, but
    // "1,234.5" mixes both signs and is refused. 1e309 is beyond the range of a double. A double
    // holds about 17 digits, so the end of the 20-digit number comes out as zeros.
    const std::tuple<const char16_t*, const char16_t*, const char*> cases[] = {
        {u"", u"", "saveAppBudget(-,-,-,-)"},
        {u"12,5", u"1.5", "saveAppBudget(-,12.5,1.5,-)"},
        {u"0", u" 1 000 ", "saveAppBudget(-,-,1000,-)"},
        {u"12345678901234567890", u"", "saveAppBudget(-,12345678901234567000,-,-)"},
        {u"-1", u"", nullptr},
        {u"abc", u"5", nullptr},
        {u"5", u"1e309", nullptr},
        {u"1,234.5", u"", nullptr},
    };
    for (const auto& [daily, monthly, sent] : cases) {
        // A new rig for each case, so the calls and the message start out empty.
        EditorRig rig;
        // The store answers at once, so the message is already there when saveCaps() returns.
        rig.store.autoAnswer = true;
        rig.editor.toggle();
        rig.editor.setDailyLimitText(QString::fromUtf16(daily));
        rig.editor.setMonthlyLimitText(QString::fromUtf16(monthly));
        rig.editor.saveCaps();
        if (sent) {
            EXPECT_EQ(rig.store.calls.join(u';').toStdString(), sent);
            EXPECT_EQ(rig.message(), QStringLiteral("App limits updated."));
            EXPECT_EQ(rig.editor.currentLook().messageColor, Tokens::success());
        } else {
            // One bad field stops the whole save: "abc" with a valid 5 sends no call, so half of
            // the input is never stored.
            EXPECT_TRUE(rig.store.calls.isEmpty()) << QString::fromUtf16(daily).toStdString();
            EXPECT_EQ(rig.message(),
                      QStringLiteral("Enter valid non-negative numbers (or leave blank for unlimited)."));
            EXPECT_EQ(rig.editor.currentLook().messageColor, Tokens::danger());
        }
        // The fields keep what was typed.
        EXPECT_EQ(rig.editor.dailyLimitText(), QString::fromUtf16(daily));
    }
}

TEST(KestAppBudgetEditorBlockTest, SavingDisablesTheButtonsAndAFailureLeavesNoMessage) {
    EditorRig rig(budget(50, {}));
    rig.editor.toggle();
    // First leaves an error message on screen, so that its removal by the next save can be seen.
    rig.editor.setDailyLimitText(QStringLiteral("abc"));
    rig.editor.saveCaps();
    EXPECT_FALSE(rig.message().isEmpty());
    rig.editor.setDailyLimitText(QStringLiteral("40"));
    // The store does not answer by itself here, so this save stays open until answer() is called
    // further down.
    rig.editor.saveCaps();
    EXPECT_TRUE(rig.message().isEmpty());  // cleared as the save starts
    // The busy state is taken from the store, not from the editor's own call, so it has to be
    // published before the look changes.
    rig.store.savingBudget = true;
    rig.store.publish();
    EXPECT_TRUE(rig.editor.currentLook().saveBusy);
    EXPECT_FALSE(rig.editor.currentLook().saveEnabled);
    EXPECT_FALSE(rig.editor.currentLook().clearEnabled);
    rig.editor.saveCaps();  // ignored while saving
    rig.editor.clearCaps();
    // The one call is the save of 40: "abc" was refused before sending, and the two clicks during
    // the save were dropped.
    EXPECT_EQ(rig.store.calls.size(), 1);
    rig.store.savingBudget = false;
    // The reason for the failure is put in the store's error, and the editor adds no message of
    // its own.
    rig.store.error = QStringLiteral("HTTP 500: down");
    rig.store.answer(false);
    rig.store.publish();
    EXPECT_TRUE(rig.message().isEmpty());
    // The typed cap is kept after a failure, so the user can try again without entering it anew.
    EXPECT_EQ(rig.editor.dailyLimitText(), QStringLiteral("40"));
}

TEST(KestAppBudgetEditorBlockTest, ClearEmptiesTheFieldsAndTheMessagesFollowTheLanguage) {
    EditorRig rig(budget(50, 500));
    rig.editor.toggle();
    rig.editor.clearCaps();
    // The fields are not emptied yet at this point: the editor waits for the answer, as the
    // failure below shows.
    EXPECT_EQ(rig.store.calls, QStringList{"deleteAppBudget(-)"});
    rig.store.answer(false);
    EXPECT_EQ(rig.editor.dailyLimitText(), QStringLiteral("50"));  // nothing changes on failure
    rig.editor.clearCaps();
    // After a clear the budget is still there but with null limits. It is published before the
    // answer, so the Clear button is judged by the new state.
    rig.store.account->currentAppBudget = budget(std::nullopt, std::nullopt);
    rig.store.publish();
    rig.store.answer(true);
    EXPECT_TRUE(rig.editor.dailyLimitText().isEmpty());
    EXPECT_TRUE(rig.editor.monthlyLimitText().isEmpty());
    EXPECT_EQ(rig.message(), QStringLiteral("Caps removed."));
    EXPECT_FALSE(rig.editor.currentLook().clearVisible);
    // The message already on screen changes language too, so the editor has to remember which
    // message it is and not only its text.
    rig.editor.setLanguage(KestLanguage::tr);
    EXPECT_EQ(rig.message(), QStringLiteral("Limitler kaldırıldı."));
    EXPECT_EQ(rig.editor.currentLook().dailyLabel, QStringLiteral("Günlük Limit (kr)"));
    // Collapsing keeps the message; expanding again drops it and reads the caps anew.
    rig.editor.toggle();
    EXPECT_EQ(rig.message(), QStringLiteral("Limitler kaldırıldı."));
    // Opening the panel is the step that resets it, so an old message does not stand beside newly
    // read caps.
    rig.editor.toggle();
    EXPECT_TRUE(rig.message().isEmpty());
}

}  // namespace
