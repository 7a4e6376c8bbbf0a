/*
 * These tests pin how a language is chosen from tags, from a stored setting and from the system
 * list, and what is stored and announced when it changes. Each settings test builds a
 * LanguageSettings and passes its environment to every call, so the choice depends only on that
 * struct. Raw values go into the file through storeRaw, and results come back through the
 * KestLanguage getters or through stored. A ChangeRecorder must be created before the setter under
 * test, because it collects only the notifications sent while it is connected.
 */
#include "KestKit/Localization/KestLanguage.h"

#include <gtest/gtest.h>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// A private settings file and a fixed list of system languages, so no test sees the user's choice.
struct LanguageSettings {
    // The folder and the settings file in it are deleted with this struct, so it has to outlive
    // each call that uses its environment.
    QTemporaryDir dir;
    KestLanguageEnvironment environment;

    // By default the system resolves to French, from "fr-CA". German comes second, so a test that
    // gets fr also shows that the order of the list counts.
    explicit LanguageSettings(QStringList systemLanguages = {QStringLiteral("fr-CA"), QStringLiteral("de")}) {
        environment.settingsFile = dir.filePath(QStringLiteral("Lensmere.ini"));
        environment.systemLanguages = std::move(systemLanguages);
    }
    // Writes past the KestLanguage setters, so a test can store blanks, odd spellings or lists.
    // The local QSettings flushes its change when it is destroyed on return.
    void storeRaw(const QVariant& value) const {
        QSettings settings(environment.settingsFile, QSettings::IniFormat);
        settings.setValue(QLatin1String(KestLanguage::defaultsKey), value);
    }
    QVariant stored() const {
        QSettings settings(environment.settingsFile, QSettings::IniFormat);
        return settings.value(QLatin1String(KestLanguage::defaultsKey));
    }
};

// Reduces a match to its raw code, so the table below can hold plain strings while "no match"
// stays distinct as nullopt.
std::optional<QString> matchedCode(const char* tag) {
    const auto language = KestLanguage::match(QString::fromUtf8(tag));
    if (!language) return std::nullopt;
    return language->rawValue();
}

// Records every change notification while it lives.
struct ChangeRecorder {
    std::vector<KestLanguage> languages;
    QMetaObject::Connection connection;
    ChangeRecorder() {
        // No context object is given, so the lambda runs directly inside the emitting call, and
        // the list is up to date as soon as a setter returns. The lambda holds this, so a recorder
        // must not be copied or moved.
        connection =
            QObject::connect(&KestLanguageNotifications::shared(), &KestLanguageNotifications::kestLanguageDidChange,
                             [this](KestLanguage language) { languages.push_back(language); });
    }
    // Without this, the shared notifier would keep calling a lambda whose recorder is gone.
    ~ChangeRecorder() { QObject::disconnect(connection); }
};

}  // namespace

TEST(KestLanguage, MatchesSystemAndHandWrittenTags) {
    // Separators, letter case and surrounding space do not matter. A bare "pt" or "zh" gets a
    // default variant, while the regions TW, HK and MO select Traditional Chinese. Older codes map
    // to current ones, such as "iw" to "he". "fil" must give nothing although "fi" is supported,
    // so matching on the first two letters would be wrong.
    const std::vector<std::pair<const char*, std::optional<QString>>> table{
        {"en_US", "en"},
        {"  de\n", "de"},
        {"de_AT", "de"},
        {"pt", "pt-BR"},
        {"pt_PT", "pt-PT"},
        {"pt-AO", "pt-BR"},
        {"PT-br", "pt-BR"},
        {"zh", "zh-Hans"},
        {"zh-CN", "zh-Hans"},
        {"zh-TW", "zh-Hant"},
        {"zh-HK", "zh-Hant"},
        {"zh-MO", "zh-Hant"},
        {"zh-Hant-TW", "zh-Hant"},
        {"zh_TW", "zh-Hant"},
        {"ZH-HANT", "zh-Hant"},
        {"zh-Hant-HK", "zh-Hant"},
        {"no", "nb"},
        {"nn-NO", "nb"},
        {"nb", "nb"},
        {"iw-IL", "he"},
        {"in", "id"},
        {"es-419", "es"},
        {"-en", "en"},
        {"tr-TR", "tr"},
        {"fil", std::nullopt},
        {"sr-Latn", std::nullopt},
        {"", std::nullopt},
        {"_", std::nullopt},
        {"   ", std::nullopt},
        {"C", std::nullopt},
    };
    for (const auto& [tag, expected] : table)
        EXPECT_EQ(matchedCode(tag), expected) << "tag: " << tag;
}

TEST(KestLanguage, ResolvesTheFirstMatchingTagOrEnglish) {
    // "fil" matches nothing and is skipped, then "fr-CA" gives fr, and "de" is not reached.
    EXPECT_EQ(KestLanguage::resolve({QStringLiteral("fil"), QStringLiteral("fr-CA"), QStringLiteral("de")}),
              KestLanguage::fr);
    EXPECT_EQ(KestLanguage::resolve({}), KestLanguage::en);
    EXPECT_EQ(KestLanguage::resolve({QStringLiteral("fil"), QStringLiteral("sr-Latn")}), KestLanguage::en);
}

TEST(KestLanguage, CasesCarryTheirNamesAndCodes) {
    // A new language changes this count as well as the ordered list in
    // SortedCasesFollowEnglishNames.
    EXPECT_EQ(KestLanguage::allCases().size(), 37u);
    // The name is the native one followed by the English one in brackets, but English shows its
    // name just once. For ptPT both names already contain brackets, hence the nested pair.
    EXPECT_EQ(KestLanguage(KestLanguage::en).displayName(), QStringLiteral("English"));
    EXPECT_EQ(KestLanguage(KestLanguage::de).displayName(), QStringLiteral("Deutsch (German)"));
    EXPECT_EQ(KestLanguage(KestLanguage::tr).displayName(), QStringLiteral("Türkçe (Turkish)"));
    EXPECT_EQ(KestLanguage(KestLanguage::ptPT).displayName(),
              QStringLiteral("Português (Portugal) (Portuguese (Portugal))"));
    // The short code is not always the raw code in capitals: zh-Hant gives ZH-TW and pt-BR gives
    // PT.
    EXPECT_EQ(KestLanguage(KestLanguage::zhHant).shortCode(), QStringLiteral("ZH-TW"));
    EXPECT_EQ(KestLanguage(KestLanguage::ptBR).shortCode(), QStringLiteral("PT"));
    EXPECT_EQ(KestLanguage(KestLanguage::uk).shortCode(), QStringLiteral("UK"));
    EXPECT_EQ(KestLanguage(KestLanguage::nb).shortCode(), QStringLiteral("NB"));
    // The localization store asks the parent's catalogue when the language's own has no text, so
    // these pairs decide which texts a user sees.
    EXPECT_EQ(KestLanguage(KestLanguage::ptPT).fallbackParent(), KestLanguage(KestLanguage::ptBR));
    EXPECT_EQ(KestLanguage(KestLanguage::zhHant).fallbackParent(), KestLanguage(KestLanguage::zhHans));
    EXPECT_EQ(KestLanguage(KestLanguage::de).fallbackParent(), std::nullopt);
    int rtl = 0;
    for (const KestLanguage language : KestLanguage::allCases()) {
        // The bool adds 0 or 1, so the total also catches a language wrongly marked as
        // right-to-left.
        rtl += language.isRTL();
        EXPECT_EQ(KestLanguage::fromRawValue(language.rawValue()), language);
    }
    EXPECT_EQ(rtl, 3);
    EXPECT_TRUE(KestLanguage(KestLanguage::he).isRTL());
    EXPECT_EQ(KestLanguage::fromRawValue(u"pt-br"), std::nullopt);  // exact, letter case included
    EXPECT_EQ(KestLanguage(KestLanguage::zhHans).locale().language(), QLocale::Chinese);
}

// The order follows the English name, not the code: zh-Hans (Chinese) stands between ca (Catalan)
// and hr (Croatian), and de (German) comes after fr (French).
TEST(KestLanguage, SortedCasesFollowEnglishNames) {
    QStringList codes;
    for (const KestLanguage language : KestLanguage::sortedCases())
        codes << language.rawValue();
    EXPECT_EQ(codes.join(u' '),
              QStringLiteral("ar az bg ca zh-Hans zh-Hant hr cs da nl en fi fr de el he hi hu id it ja ko ms nb fa "
                             "pl pt-BR pt-PT ro ru sk es sv th tr uk vi"));
}

TEST(KestLanguage, StoredPreferenceFollowsTheSystemWhenAbsentBlankOrSystem) {
    LanguageSettings settings;
    EXPECT_EQ(KestLanguage::storedPreferenceCode(settings.environment), QStringLiteral("system"));
    EXPECT_TRUE(KestLanguage::isFollowingSystem(settings.environment));
    EXPECT_EQ(KestLanguage::current(settings.environment), KestLanguage::fr);
    EXPECT_TRUE(KestLanguageSelection::current(settings.environment).isSystem());

    settings.storeRaw(QString());
    EXPECT_EQ(KestLanguage::storedPreferenceCode(settings.environment), QStringLiteral("system"));
    // The word is trimmed and compared without regard to case before it is recognised.
    settings.storeRaw(QStringLiteral("  SYSTEM \n"));
    EXPECT_TRUE(KestLanguage::isFollowingSystem(settings.environment));
    EXPECT_EQ(KestLanguage::current(settings.environment), KestLanguage::fr);
}

TEST(KestLanguage, StoredTagsAreMatchedAndUnknownOnesFollowTheSystem) {
    LanguageSettings settings;
    // "xx" has to stay the last row: its value is still in the file when the selection is checked
    // after the loop.
    const std::vector<std::pair<QString, KestLanguage>> table{
        {QStringLiteral("  de "), KestLanguage::de},
        {QStringLiteral("de_CH"), KestLanguage::de},
        {QStringLiteral("pt-pt"), KestLanguage::ptPT},
        {QStringLiteral("xx"), KestLanguage::fr},
    };
    for (const auto& [stored, expected] : table) {
        settings.storeRaw(stored);
        EXPECT_EQ(KestLanguage::current(settings.environment), expected) << stored.toStdString();
        EXPECT_FALSE(KestLanguage::isFollowingSystem(settings.environment)) << stored.toStdString();
    }
    // An unknown text is an explicit choice that carries the system language.
    const KestLanguageSelection selection = KestLanguageSelection::current(settings.environment);
    EXPECT_EQ(selection, KestLanguageSelection::explicitChoice(KestLanguage::fr));
    EXPECT_EQ(selection.resolvedLanguage(settings.environment), KestLanguage::fr);
}

TEST(KestLanguage, ListValuedSettingsCountAsAbsent) {
    LanguageSettings settings;
    // QSettings reads an unquoted comma list in an INI file back as a string list, so a
    // hand-edited entry can arrive in this shape. Its first element is not used.
    settings.storeRaw(QStringList{QStringLiteral("de"), QStringLiteral("fr")});
    EXPECT_TRUE(KestLanguage::isFollowingSystem(settings.environment));
}

TEST(KestLanguage, SystemWithoutSupportedLanguagesGivesEnglish) {
    LanguageSettings settings({QStringLiteral("fil"), QStringLiteral("C")});
    EXPECT_EQ(KestLanguage::current(settings.environment), KestLanguage::en);
}

TEST(KestLanguage, SettersStoreAndNotify) {
    LanguageSettings settings;
    ChangeRecorder spy;

    KestLanguage::setCurrent(KestLanguage::tr, settings.environment);
    EXPECT_EQ(settings.stored().toString(), QStringLiteral("tr"));
    // A fatal assertion, since indexing an empty vector on the next line would be undefined.
    ASSERT_EQ(spy.languages.size(), 1u);
    EXPECT_EQ(spy.languages[0], KestLanguage::tr);

    KestLanguage::setFollowSystem(settings.environment);
    // The word "system" is written out; the entry is not removed.
    EXPECT_EQ(settings.stored().toString(), QStringLiteral("system"));
    ASSERT_EQ(spy.languages.size(), 2u);
    EXPECT_EQ(spy.languages[1], KestLanguage::fr);  // the resolved system language
}

TEST(KestLanguage, ApplyFollowSystemSuppressesStoringAndNests) {
    LanguageSettings settings;
    // Runs before the recorder exists, so it is not counted, and it leaves "de" in the file for
    // applyFollowSystem to replace.
    KestLanguage::setCurrent(KestLanguage::de, settings.environment);
    ChangeRecorder spy;

    KestLanguage::applyFollowSystem(
        [&] {
            KestLanguage::setCurrent(KestLanguage::it, settings.environment);
            // The inner call ends while the outer body is still running. If it simply switched
            // storing back on, the ko choice after it would be written to the file.
            KestLanguage::applyFollowSystem([&] { KestLanguage::setCurrent(KestLanguage::ja, settings.environment); },
                                            settings.environment);
            KestLanguage::setCurrent(KestLanguage::ko, settings.environment);  // still inside the outer body
        },
        settings.environment);
    EXPECT_EQ(settings.stored().toString(), QStringLiteral("system"));
    // One notification comes before the body, then it, two from the nested call, and ko last.
    // Suppression therefore stops the storing but not the announcing.
    ASSERT_EQ(spy.languages.size(), 5u);
    EXPECT_EQ(spy.languages[1], KestLanguage::it);
    EXPECT_EQ(spy.languages[4], KestLanguage::ko);

    // Once every body has finished, a choice is stored again, also after a body that threw.
    EXPECT_THROW(KestLanguage::applyFollowSystem([] { throw std::runtime_error("body failed"); }, settings.environment),
                 std::runtime_error);
    KestLanguage::setCurrent(KestLanguage::fr, settings.environment);
    EXPECT_EQ(settings.stored().toString(), QStringLiteral("fr"));
}

TEST(KestLanguage, DecodingNeverFailsOnTheValue) {
    // Italian is the only system language, so a result of it shows that the value fell back to the
    // system.
    LanguageSettings settings({QStringLiteral("it")});
    EXPECT_EQ(KestLanguage::fromJson(QJsonValue(QStringLiteral("system")), settings.environment), KestLanguage::it);
    // A wrong JSON type is handled like an unknown tag, with no exception, so one bad field cannot
    // stop a larger document from loading.
    EXPECT_EQ(KestLanguage::fromJson(QJsonValue(42), settings.environment), KestLanguage::it);
    EXPECT_EQ(KestLanguage::fromJson(QJsonValue(QStringLiteral("klingon")), settings.environment), KestLanguage::it);
    EXPECT_EQ(KestLanguage::fromJson(QJsonValue(QStringLiteral(" de_DE ")), settings.environment), KestLanguage::de);
    EXPECT_EQ(KestLanguage::fromJson(QJsonValue(QStringLiteral("zh-Hant")), settings.environment),
              KestLanguage::zhHant);
    EXPECT_EQ(KestLanguage(KestLanguage::ptBR).toJson(), QJsonValue(QStringLiteral("pt-BR")));
}

TEST(KestLanguageSelection, EqualityAndHashSeparateSystemFromExplicit) {
    const auto system = KestLanguageSelection::system();
    const auto german = KestLanguageSelection::explicitChoice(KestLanguage::de);
    EXPECT_NE(system, german);
    EXPECT_EQ(german, KestLanguageSelection::explicitChoice(KestLanguage::de));
    // Equal values must hash alike for use in a QHash. Different hashes for these two values are a
    // stronger demand, which a change to qHash has to keep.
    EXPECT_NE(qHash(system), qHash(german));
    EXPECT_EQ(qHash(german), qHash(KestLanguageSelection::explicitChoice(KestLanguage::de)));
}
