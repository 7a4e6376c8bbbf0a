/*
 * Checks the credit records, the live balance update, the error texts and the distribution channel
 * purely through return values, without network or files. JSON goes from a literal through the
 * json helper into a record's fromJson, which gives an empty optional when the input breaks a
 * rule. The channel override is state shared by the whole process: the error texts and the current
 * channel both depend on it, so a test that sets it must reset it to nullopt before it ends.
 */
#include "KestKit/Credits/KestCreditsRecords.h"
#include "KestKit/Credits/KestDistributionChannel.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace {

// Text that does not parse, or whose top level is not an object, turns into an empty object here
// instead of failing. A typo in a literal therefore behaves like "{}".
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

}  // namespace

// An empty object is a valid profile: numbers take their defaults, while the optional fields stay
// unset instead of becoming empty values.
TEST(KestCreditsRecordsTest, AProfileFillsItsDefaultsAndKeepsMicrosExact) {
    const auto empty = KestCreditAccountProfile::fromJson(json("{}"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->balanceMicros, 0);
    EXPECT_EQ(empty->creditUnitMicros, 1000);
    EXPECT_FALSE(empty->lowBalance);
    EXPECT_EQ(empty->portalUrl, "https://kestrolyn.com");
    EXPECT_FALSE(empty->userId || empty->appBudgets || empty->currentAppBudget || empty->budgetWarnings);

    // Without balance_micros the balance is derived as available plus held, 500 + 200 = 700. When
    // the key is present it wins, even where it disagrees with that sum, as 100 does below.
    EXPECT_EQ(KestCreditAccountProfile::fromJson(json(R"({"available_micros":500,"held_micros":200})"))->balanceMicros,
              700);
    EXPECT_EQ(
        KestCreditAccountProfile::fromJson(json(R"({"available_micros":500,"held_micros":200,"balance_micros":100})"))
            ->balanceMicros,
        100);
    // 2^63 - 1 has no exact double, so this holds only while the number is read as an integer from
    // end to end.
    EXPECT_EQ(KestCreditAccountProfile::fromJson(json(R"({"available_micros":9223372036854775807})"))->availableMicros,
              std::numeric_limits<qint64>::max());
    // Decoding raises a unit of zero or less to 1, which keeps later divisions by the unit
    // defined.
    for (const auto& [units, expected] :
         std::vector<std::pair<const char*, qint64>>{{"0", 1}, {"1", 1}, {"-5", 1}, {"250", 250}})
        EXPECT_EQ(
            KestCreditAccountProfile::fromJson(json((std::string(R"({"credit_unit_micros":)") + units + "}").c_str()))
                ->creditUnitMicros,
            expected);
    // A null is missing; a wrong type, a fraction or 2^63 fails the record.
    EXPECT_TRUE(KestCreditAccountProfile::fromJson(json(R"({"email":null})")));
    // One bad field rejects the whole profile, nested records included: the budget entry here
    // lacks its app name.
    for (const char* bad :
         {R"({"email":5})", R"({"available_micros":1.5})", R"({"available_micros":9223372036854775808})",
          R"({"low_balance":"yes"})", R"({"app_budgets":[{"spent_today_credits":1}]})"})
        EXPECT_FALSE(KestCreditAccountProfile::fromJson(json(bad))) << bad;
    // Fields set by hand bypass the clamp in fromJson, so creditsAvailable() has to guard its own
    // division: 7 micros with a unit of 0 count as 7 / 1 = 7.0.
    KestCreditAccountProfile handBuilt;
    handBuilt.creditUnitMicros = 0;
    handBuilt.availableMicros = 7;
    EXPECT_EQ(handBuilt.creditsAvailable(), 7.0);
}

// The first argument is scaled by a million and the second by the credit unit; the second serves
// when the first is not a finite number. The results are compared with the untouched source
// profile, so the update must return a changed copy.
TEST(KestCreditsRecordsTest, ALiveBalanceRoundsClampsAndSetsTheLowFlag) {
    KestCreditAccountProfile profile;
    profile.heldMicros = 10;
    // 0.0000025 * 1,000,000 = 2.5 micros, which rounds up to 3.
    EXPECT_EQ(profile.updatingBalance(0.0000025, std::nullopt).availableMicros, 3);
    // A negative amount is clamped to 0 available, and the balance is then rebuilt as 0 + 10 held
    // = 10.
    const auto negative = profile.updatingBalance(-4, std::nullopt);
    EXPECT_EQ(negative.availableMicros, 0);
    EXPECT_EQ(negative.balanceMicros, 10);
    EXPECT_TRUE(negative.lowBalance);
    // NaN is passed over, so 12.5 credits * 1000 micros per credit = 12500.
    EXPECT_EQ(profile.updatingBalance(std::nan(""), 12.5).availableMicros, 12500);
    KestCreditAccountProfile zeroUnit;
    zeroUnit.creditUnitMicros = 0;
    // With no usable amount the record comes back unchanged; even its zero unit is not corrected
    // on the way.
    EXPECT_EQ(zeroUnit.updatingBalance(std::nullopt, std::nullopt), zeroUnit);
    EXPECT_EQ(zeroUnit.updatingBalance(INFINITY, -INFINITY), zeroUnit);
    EXPECT_EQ(profile.updatingBalance(1e300, std::nullopt), profile);  // out of range: no balance
    // The low flag is set strictly below the threshold. With the default threshold the limit lies
    // at 2000 credits, so 1999.5 is low and 2000 is not.
    EXPECT_TRUE(profile.updatingBalance(std::nullopt, 1999.5).lowBalance);
    EXPECT_FALSE(profile.updatingBalance(std::nullopt, 2000).lowBalance);
    profile.lowBalanceThresholdCredits = 10;
    EXPECT_TRUE(profile.updatingBalance(std::nullopt, 9.99).lowBalance);
    EXPECT_FALSE(profile.updatingBalance(std::nullopt, 10).lowBalance);
}

TEST(KestCreditsRecordsTest, BudgetsWarningsProvidersAndDeviceRecords) {
    // A ratio that was sent wins over the computed one, even when it is 0; only after the reset
    // does 5 / 10 = 0.5 apply.
    auto budget = KestAppBudgetStatus::fromJson(
        json(R"({"app":"lensmere","daily_ratio":0,"daily_limit_credits":10,"spent_today_credits":5})"));
    ASSERT_TRUE(budget);
    EXPECT_EQ(budget->effectiveDailyRatio(), 0.0);
    budget->dailyRatio.reset();
    EXPECT_EQ(budget->effectiveDailyRatio(), 0.5);
    // A zero limit counts as no limit, so there is no ratio and no division by zero. The round
    // trip below must keep that zero and the absent ratio.
    budget->dailyLimitCredits = 0;
    EXPECT_EQ(budget->effectiveDailyRatio(), std::nullopt);
    EXPECT_FALSE(budget->hasAnyLimit());
    EXPECT_EQ(KestAppBudgetStatus::fromJson(budget->toJson()), budget);
    EXPECT_FALSE(KestAppBudgetStatus::fromJson(json(R"({"daily_limit_credits":1})")));

    const auto warning = KestBudgetWarning::fromJson(json(R"({"kind":"cap","severity":"CRITICAL","message":"m"})"));
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->isCritical());
    // The id joins its parts with bars and keeps the severity as it was sent; an absent part
    // leaves an empty slot, hence the double bar.
    EXPECT_EQ(warning->id(), "cap|CRITICAL||m");
    // Severity ignores case but is not trimmed, so a leading space stops it from matching.
    EXPECT_FALSE(
        KestBudgetWarning::fromJson(json(R"({"kind":"cap","severity":" critical","message":"m"})"))->isCritical());

    EXPECT_FALSE(KestDeviceSignInStart::fromJson(
        json(R"({"device_code":"d","user_code":"u","verification_uri":"https://x","expires_in":600,"interval":5})")));
    // This has the keys of the provider accepted below except models, so a provider without its
    // model list is refused.
    EXPECT_FALSE(KestGatewayAIProvider::fromJson(
        json(R"({"id":"a","name":"A","description":"","status":"ok","price_multiplier":1,"hold_usd":0.1})")));
    const auto models = KestGatewayAIModelsResponse::fromJson(json(
        R"({"credit_unit_micros":1000,"aliases":["fast"],"providers":[{"id":"a","name":"A","description":"","status":"ok","price_multiplier":1.5,"hold_usd":0.1,"models":["m2","m1"]}]})"));
    ASSERT_TRUE(models);
    // Models keep the order in which they were sent; they are not sorted.
    EXPECT_EQ(models->providers.at(0).models, (QList<QString>{"m2", "m1"}));
    EXPECT_EQ(KestGatewayAIModelsResponse::fromJson(models->toJson()), models);
    EXPECT_EQ(KestDevicePollResult::approved("a"), KestDevicePollResult::approved("a"));
    EXPECT_NE(KestDevicePollResult::approved("a"), KestDevicePollResult::approved("b"));
}

TEST(KestCreditsRecordsTest, ErrorTextsFollowTheChannel) {
    // The status and the body are joined even when the body is empty, which leaves the trailing
    // space.
    EXPECT_EQ(QString::fromUtf8(KestCreditsError::serverError(503, "").what()), "HTTP 503: ");
    EXPECT_EQ(QString::fromUtf8(KestCreditsError::signInFailed("denied by user").what()), "denied by user");
    KestDistribution::setRuntimeOverride(KestDistributionChannel::directWeb);
    EXPECT_EQ(KestCreditsError::descriptionFor(KestCreditsError::Kind::notSignedIn),
              "Connect your kestrolyn.com account first to use Kestrolyn Credits.");
    KestDistribution::setRuntimeOverride(KestDistributionChannel::appStore);
    EXPECT_EQ(KestCreditsError::descriptionFor(KestCreditsError::Kind::unauthorized),
              "Your Kestrolyn session expired. Please sign in again.");
    KestDistribution::setRuntimeOverride(std::nullopt);
    // With the override cleared the channel is detected again, and only the beginning of the text
    // is pinned.
    EXPECT_TRUE(QString::fromUtf8(KestCreditsError::insufficientCredits(5).what())
                    .startsWith("Insufficient Kestrolyn Credits. Top up at kestrolyn.com"));
}

TEST(KestDistributionChannelTest, ParsingIsLenientDecodingStrictAndDetectionInOrder) {
    using C = KestDistributionChannel;
    struct Row {
        const char* text;
        std::optional<C> channel;
    };
    // Parsing trims white space, ignores case and accepts short aliases; unknown or empty text
    // gives no channel instead of a default.
    for (const Row& row : {Row{"  APP_STORE\n", C::appStore}, Row{"MAS", C::appStore}, Row{"Play", C::googlePlay},
                           Row{"Standalone", C::directWeb}, Row{"banana", std::nullopt}, Row{"", std::nullopt}})
        EXPECT_EQ(KestDistribution::parse(row.text), row.channel) << row.text;
    EXPECT_EQ(fromRawValue<C>(u"appstore"), std::nullopt);
    EXPECT_EQ(KestDistribution::fromJson(QJsonValue("appstore")), std::nullopt);
    EXPECT_EQ(KestDistribution::fromJson(QJsonValue("google_play")), C::googlePlay);

    QProcessEnvironment environment;
    environment.insert("KEST_DISTRIBUTION_CHANNEL", "web");
    const QVariantMap direct{{"KestDistributionChannel", "direct"}};
    EXPECT_EQ(KestDistribution::detect(true, direct, environment), C::directWeb);
    EXPECT_EQ(KestDistribution::detect(false, QVariantMap{{"KestDistributionChannel", "??"}}, environment),
              C::directWeb);
    EXPECT_EQ(KestDistribution::detect(false, QVariantMap{{"KestDistributionChannel", 3}}, environment), C::directWeb);
    QProcessEnvironment play;
    play.insert("KEST_DISTRIBUTION_CHANNEL", "google_play");
    // The same environment gives two answers: the flag outranks it when true, and it decides when
    // the flag is false.
    EXPECT_EQ(KestDistribution::detect(true, std::nullopt, play), C::appStore);
    EXPECT_EQ(KestDistribution::detect(false, std::nullopt, play), C::googlePlay);
    // The last two arguments count only together; either one alone still means the web.
    EXPECT_EQ(KestDistribution::detect(false, std::nullopt, {}, false, true), C::directWeb);
    EXPECT_EQ(KestDistribution::detect(false, std::nullopt, {}, true, false), C::directWeb);
    EXPECT_EQ(KestDistribution::detect(false, std::nullopt, {}, true, true), C::appStore);
    // Here there is no sandbox and no receipt: without the values the answer is the web.
    EXPECT_EQ(KestDistribution::detect(false, std::nullopt, {}), C::directWeb);

    KestDistribution::setRuntimeOverride(C::googlePlay);
    EXPECT_EQ(KestDistribution::current(), C::googlePlay);
    KestDistribution::setRuntimeOverride(std::nullopt);
    EXPECT_EQ(KestDistribution::current(), C::directWeb);
    EXPECT_FALSE(KestDistribution::allowsExternalWebTopUpLinks(C::appStore));
    EXPECT_TRUE(KestDistribution::allowsExternalPortalManagementLinks(C::googlePlay));
}
