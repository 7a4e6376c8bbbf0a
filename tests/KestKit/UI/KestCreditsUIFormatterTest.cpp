// The credits views' shared pieces: amounts in the interface language's locale, byte sizes, the cap
// fields' reading and writing, the compact bar's fill, and the language revision of the UI states.
#include "KestKit/UI/KestCreditsUIFormatter.h"
#include "KestKit/UI/KestLanguageAwareUIState.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <clocale>
#include <cmath>
#include <limits>

namespace {

using F = KestCreditsUIFormatter;
using L = KestLanguage;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The expected text is UTF-16 so that the rows can spell out narrow and no-break spaces and Arabic
// digits exactly.
struct AmountCase {
    double amount;
    KestLanguage language;
    const char16_t* text;
};

// The locale's own grouping and decimal mark, half-even rounding, and the fraction rule.
TEST(KestCreditsUIFormatterTest, CreditAmountsFollowTheLanguageAndTheFractionRule) {
    const AmountCase cases[] = {
        {1234.4, L::en, u"1,234"},
        {1234.4, L::tr, u"1.234"},
        {12.3, L::en, u"12.3"},
        {12.3, L::tr, u"12,3"},
        {12.25, L::en, u"12.25"},
        {3.999, L::en, u"4"},
        {99.999, L::en, u"100"},
        {0, L::en, u"0"},
        {150.75, L::en, u"151"},
        {5, L::en, u"5"},
        {0.5, L::tr, u"0,5"},
        // Half to even, on the amount as written: 150.5 and 12.125 are ties.
        {150.5, L::en, u"150"},
        {151.5, L::en, u"152"},
        {12.125, L::en, u"12.12"},
        // Five other locales, each with a rule of its own.
        {1234567.0, L::de, u"1.234.567"},
        {1234.5, L::fr, u"1\u202f234"},
        {1234.0, L::es, u"1.234"},
        {1234.5, L::ru, u"1\u00a0234"},
        {1234567.0, L::hi, u"12,34,567"},
        {12.5, L::ptBR, u"12,5"},
        {1234.0, L::ar, u"١٬٢٣٤"},
        // Never negative, NaN or infinite.
        {-5, L::en, u"0"},
        {nan, L::en, u"0"},
        {inf, L::tr, u"0"},
        {-inf, L::en, u"0"},
        {-0.0, L::en, u"0"},
        // Digits beyond a double's precision are written as zeros, not as noise.
        {double(std::numeric_limits<qint64>::max()), L::en, u"9,223,372,036,854,776,000"},
    };
    for (const AmountCase& c : cases)
        EXPECT_EQ(F::formatCredits(c.amount, c.language), QString::fromUtf16(c.text))
            << c.amount << " " << c.language.rawValue().toStdString();
    // Hundreds of digits still come back whole.
    EXPECT_EQ(F::formatCredits(1e300, L::en).count(u','), 100);
}

// Units are powers of 1024, with whole megabytes below 2^30 bytes and gigabytes with one decimal
// from there on. One byte under the limit still counts as megabytes and rounds up to 1024 MB. Zero
// and negative sizes give an empty text.
TEST(KestCreditsUIFormatterTest, ByteSizesAreBinaryWithAPoint) {
    const std::pair<qint64, const char*> cases[] = {
        {0, ""},
        {-1, ""},
        {std::numeric_limits<qint64>::min(), ""},
        {1, "0 MB"},
        {524'288'000, "500 MB"},
        {1'073'741'823, "1024 MB"},
        {1'073'741'824, "1.0 GB"},
        {1'610'612'736, "1.5 GB"},
        {std::numeric_limits<qint64>::max(), "8589934592.0 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(F::formatBytes(bytes), QLatin1String(text)) << bytes;
}

// Valid without a value means that no cap is set, as for a blank field or zero. Invalid means the
// text was refused, and then there is no value either.
struct LimitCase {
    const char16_t* typed;
    bool valid;
    std::optional<double> value;
};

// Comma and point both serve as the decimal mark, so 1,5 and 1.5 are equal, but a text with both
// is refused because neither is read as grouping. Plain spaces inside a number are skipped, while
// a tab or no-break space there is not. An exponent is accepted as long as the result fits a
// double: 1e3 is 1000, 1e309 is refused.
const LimitCase limitCases[] = {
    {u"", true, std::nullopt},
    {u"  \n ", true, std::nullopt},
    {u"0", true, std::nullopt},
    {u"0,0", true, std::nullopt},
    {u"-0", true, std::nullopt},
    {u"12,5", true, 12.5},
    {u"1.5", true, 1.5},
    {u"1,5", true, 1.5},
    {u" 1 000 ", true, 1000},
    {u"+5", true, 5},
    {u"1e3", true, 1000},
    {u"12345678901234567890", true, 12345678901234567890.0},
    {u"1,234.5", false, std::nullopt},
    {u"-3", false, std::nullopt},
    {u"abc", false, std::nullopt},
    {u"1\t000", false, std::nullopt},
    {u"1\u00a0000", false, std::nullopt},
    {u"1e309", false, std::nullopt},
    {u"inf", false, std::nullopt},
    {u"nan", false, std::nullopt},
    {u"0x10", false, std::nullopt},
    {u"١٢", false, std::nullopt},
    {u"+-5", false, std::nullopt},
    {u".", false, std::nullopt},
};

// Kept apart from the tests so that the same table runs under the starting locale and again under
// each changed one.
void expectLimits() {
    for (const LimitCase& c : limitCases) {
        const QString typed = QString::fromUtf16(c.typed);
        EXPECT_EQ(F::parseLimitInput(typed), (F::LimitInput{c.valid, c.value})) << typed.toStdString();
    }
}

TEST(KestCreditsUIFormatterTest, CapFieldsReadBothDecimalMarksAndRefuseTheRest) {
    expectLimits();
}

// The user's C and Qt locales never change what a cap field reads or writes.
TEST(KestCreditsUIFormatterTest, CapFieldsIgnoreTheUsersLocale) {
    // In the German C locale the decimal mark is a comma, so a conversion that followed it would
    // misread 1.5. Without that locale installed the test could prove nothing, hence the
    // assertion.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is needed";
    for (const char* qtLocale : {"de_DE", "tr_TR"}) {
        // Changes what a default-constructed QLocale returns from here on, which catches code that
        // relies on it in place of a fixed locale.
        QLocale::setDefault(QLocale(QString::fromLatin1(qtLocale)));
        expectLimits();
        EXPECT_EQ(F::editableNumberText(12.5), QStringLiteral("12.50"));
        EXPECT_EQ(F::formatBytes(1'610'612'736), QStringLiteral("1.5 GB"));
        EXPECT_EQ(F::formatCredits(12.5, L::en), QStringLiteral("12.5"));
    }
    // Both settings belong to the whole process and would otherwise carry over into the tests that
    // run later.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
}

TEST(KestCreditsUIFormatterTest, StoredCapsBecomeTextsTheFieldReadsBack) {
    const std::pair<std::optional<double>, const char*> cases[] = {
        {std::nullopt, ""},
        {0, ""},
        {-1, ""},
        {nan, ""},
        {inf, ""},
        {1500, "1500"},
        {12.5, "12.50"},
        {9.996, "10"},
        {0.004, "0"},
        {1e19, "10000000000000000000"},
        {9.3e18, "9300000000000000000"},
    };
    for (const auto& [credits, text] : cases) {
        const QString written = F::editableNumberText(credits);
        EXPECT_EQ(written, QLatin1String(text));
        // What is written reads back as a cap of the same value, or as no cap.
        const F::LimitInput back = F::parseLimitInput(written);
        EXPECT_TRUE(back.valid) << text;
        // A cap such as 0.004 is written as 0, which the field reads as no cap, so there may be no
        // value to compare.
        if (back.value) {
            // Writing two decimals moves a value by at most 0.005. For huge caps the allowance
            // grows with the value to cover double precision: at 1e19 it is 0.005 * 10,000 = 50.
            EXPECT_NEAR(*back.value, *credits, 0.005 * std::max(1.0, *credits * 1e-15));
        }
    }
}

// The fill is ratio times width, held between 0 and the full width. Any use above zero gets at
// least 4: 0.001 * 200 = 0.2 is raised to 4, while 1.7 stops at 200. NaN counts as no use and
// infinity as a full bar.
TEST(KestCreditsUIFormatterTest, TheCompactBarShowsASliverForAnyUse) {
    const std::tuple<double, double, double> cases[] = {
        {-0.5, 200, 0},  {0, 200, 0},   {0.001, 200, 4}, {0.5, 200, 100},
        {1.7, 200, 200}, {nan, 200, 0}, {inf, 200, 200}, {0.5, 0, 0},
    };
    for (const auto& [ratio, width, fill] : cases)
        EXPECT_DOUBLE_EQ(F::progressFillWidth(ratio, width), fill) << ratio;
}

// The signal is emitted directly, so the kit's current language stays as it was. Two changes in a
// row must count as two and not be merged into one, which is why the revision has to reach exactly
// 2.
TEST(KestLanguageAwareUIStateTest, EachLanguageChangeRaisesTheRevisionInACallOfItsOwn) {
    KestLanguageAwareUIState state;
    int seen = 0;
    QObject::connect(&state, &KestLanguageAwareUIState::languageRevisionChanged, [&] { ++seen; });
    Q_EMIT KestLanguageNotifications::shared().kestLanguageDidChange(KestLanguage::tr);
    Q_EMIT KestLanguageNotifications::shared().kestLanguageDidChange(KestLanguage::en);
    EXPECT_EQ(state.languageRevision(), 0);  // never inside the notification
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.languageRevision() == 2; }, 5000));
    EXPECT_EQ(seen, 2);

    // A state released before its call runs is left alone.
    QPointer<KestLanguageAwareUIState> gone = new KestLanguageAwareUIState;
    Q_EMIT KestLanguageNotifications::shared().kestLanguageDidChange(KestLanguage::tr);
    delete gone.data();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone.isNull());
    // The surviving state received the same third notification, so its count proves that the event
    // loop did deliver calls while the deleted state was passed over.
    EXPECT_EQ(state.languageRevision(), 3);
}

TEST(KestLanguageAwareUIStateTest, AnOverrideWinsOverTheKitLanguage) {
    KestLanguageAwareUIState state;
    EXPECT_EQ(state.t(QStringLiteral("Credits"), QStringLiteral("Kredi"), KestLanguage::tr), QStringLiteral("Kredi"));
    // Compared with the text for whatever language is current, so the check holds no matter which
    // language earlier tests left behind.
    EXPECT_EQ(state.t(QStringLiteral("Credits"), QStringLiteral("Kredi"), std::nullopt),
              kestViewText(QStringLiteral("Credits"), QStringLiteral("Kredi"), KestLanguage::current()));
    EXPECT_EQ(kestViewText(QStringLiteral("Credits"), QStringLiteral("Kredi"), KestLanguage::en),
              QStringLiteral("Credits"));
}

}  // namespace
