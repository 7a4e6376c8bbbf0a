/*
 * Checks that the app's language type lists, matches, stores and reads languages just as the kit's
 * KestLanguage does. Both work on the same settings key, so a choice written through one must be
 * read back by the other. Every settings test passes in an environment with its own INI file and
 * its own list of system languages, which keeps the user's real settings and locale out of the
 * results.
 */
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <gtest/gtest.h>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// The INI file lives in a temporary directory that is deleted with this object, so the object must
// outlive every call that uses its environment.
struct LanguageSettings {
    QTemporaryDir dir;
    KestLanguageEnvironment environment;
    explicit LanguageSettings(QStringList systemLanguages) {
        environment.settingsFile = dir.filePath(QStringLiteral("Lensmere.ini"));
        environment.systemLanguages = std::move(systemLanguages);
    }
    // Writes the text unchecked, past the setters, so tests can store values that the setters
    // would not produce. The QSettings object writes its changes out when it is destroyed at the
    // end of the call.
    void storeRaw(const QString& value) const {
        QSettings settings(environment.settingsFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("com.kestrolyn.preferredLanguage"), value);
    }
    QString stored() const {
        QSettings settings(environment.settingsFile, QSettings::IniFormat);
        return settings.value(QStringLiteral("com.kestrolyn.preferredLanguage")).toString();
    }
};

}  // namespace

TEST(AppLanguage, ListsTheSameLanguagesAsTheKit) {
    ASSERT_EQ(AppLanguage::allCases().size(), 37u);
    // Comparing index by index fixes the order of both lists as well as their contents.
    for (size_t i = 0; i < AppLanguage::allCases().size(); ++i) {
        EXPECT_EQ(AppLanguage::allCases()[i].rawValue(), KestLanguage::allCases()[i].rawValue());
        EXPECT_EQ(AppLanguage::sortedCases()[i].rawValue(), KestLanguage::sortedCases()[i].rawValue());
    }
    EXPECT_EQ(AppLanguage(AppLanguage::en).displayName(), QStringLiteral("English"));
    EXPECT_EQ(AppLanguage(AppLanguage::tr).displayName(), QStringLiteral("Türkçe (Turkish)"));
    EXPECT_EQ(AppLanguage(AppLanguage::ptBR).shortCode(), QStringLiteral("PT"));
    EXPECT_EQ(AppLanguage(AppLanguage::nb).shortCode(), QStringLiteral("NB"));
    EXPECT_EQ(AppLanguage(AppLanguage::zhHant).fallbackParent(), AppLanguage(AppLanguage::zhHans));
    // Matching is lenient: it takes underscores and drops a region it has no entry for, so "de_AT"
    // gives de. fromRawValue below wants the exact spelling, upper and lower case included.
    EXPECT_EQ(AppLanguage::match(u"de_AT"), AppLanguage(AppLanguage::de));
    EXPECT_EQ(AppLanguage::match(u"zh-Hant-HK"), AppLanguage(AppLanguage::zhHant));
    EXPECT_EQ(AppLanguage::match(u"fil"), std::nullopt);
    EXPECT_EQ(AppLanguage::fromRawValue(u"zh-Hant"), AppLanguage(AppLanguage::zhHant));
    EXPECT_EQ(AppLanguage::fromRawValue(u"ZH-HANT"), std::nullopt);
    EXPECT_EQ(AppLanguage::fromJson(QJsonValue(QStringLiteral("pt-PT"))), AppLanguage(AppLanguage::ptPT));
    // "system" is a stored marker for following the system, not a language, so it does not decode
    // to one.
    EXPECT_EQ(AppLanguage::fromJson(QJsonValue(QStringLiteral("system"))), std::nullopt);
}

TEST(AppLanguage, CurrentFollowsTheStoredChoiceOrTheSystem) {
    // The system list is tried in order: "fil" has no match and is passed over, "tr-TR" gives tr,
    // and "de" is not reached.
    LanguageSettings settings({QStringLiteral("fil"), QStringLiteral("tr-TR"), QStringLiteral("de")});
    EXPECT_TRUE(AppLanguage::isFollowingSystem(settings.environment));
    EXPECT_EQ(AppLanguage::current(settings.environment), AppLanguage::tr);

    settings.storeRaw(QStringLiteral("SYSTEM"));
    EXPECT_TRUE(AppLanguage::isFollowingSystem(settings.environment));
    settings.storeRaw(QStringLiteral("  de  "));
    EXPECT_FALSE(AppLanguage::isFollowingSystem(settings.environment));
    EXPECT_EQ(AppLanguage::current(settings.environment), AppLanguage::de);
    settings.storeRaw(QStringLiteral("pt_br"));
    EXPECT_EQ(AppLanguage::current(settings.environment), AppLanguage::ptBR);
    // An unknown stored value counts as a choice, so this is not following the system, yet the
    // language still comes from the system list.
    settings.storeRaw(QStringLiteral("no such language"));
    EXPECT_FALSE(AppLanguage::isFollowingSystem(settings.environment));
    EXPECT_EQ(AppLanguage::current(settings.environment), AppLanguage::tr);

    // When neither the stored value nor the system list yields a language, English is the last
    // resort.
    LanguageSettings unsupported({QStringLiteral("fil")});
    EXPECT_EQ(AppLanguage::current(unsupported.environment), AppLanguage::en);
}

TEST(AppLanguage, SharesTheKeyWithTheKitAndPostsNothing) {
    LanguageSettings settings({QStringLiteral("en")});
    int notifications = 0;
    const auto connection =
        QObject::connect(&KestLanguageNotifications::shared(), &KestLanguageNotifications::kestLanguageDidChange,
                         [&](KestLanguage) { ++notifications; });
    // Neither this setter nor setFollowSystem below may raise the count; the one notification
    // expected at the end comes from KestLanguage::setCurrent.
    AppLanguage::setCurrent(AppLanguage::zhHant, settings.environment);
    EXPECT_EQ(settings.stored(), QStringLiteral("zh-Hant"));
    EXPECT_EQ(KestLanguage::current(settings.environment), KestLanguage::zhHant);
    AppLanguage::setFollowSystem(settings.environment);
    EXPECT_EQ(settings.stored(), QStringLiteral("system"));
    EXPECT_TRUE(KestLanguage::isFollowingSystem(settings.environment));
    KestLanguage::setCurrent(KestLanguage::nb, settings.environment);
    EXPECT_EQ(AppLanguage::current(settings.environment), AppLanguage::nb);
    // The lambda refers to a local counter while the sender is shared and outlives the test, so
    // the connection has to end here.
    QObject::disconnect(connection);
    EXPECT_EQ(notifications, 1);  // only the kit's setter notifies
}
