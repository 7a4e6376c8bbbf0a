/*
 * Answers questions about a language from one constant table indexed by its enum value, maps
 * free-form tags to a case, and reads, stores and announces the user's choice. Reading runs from
 * the settings text through storedPreferenceCode to current, which turns to the system's preferred
 * languages when the text is "system" or matches nothing. Changing the choice calls store, preload
 * and emit in that order, so slots run after the first two. A mutex-protected counter, shared by
 * the whole process, tells setCurrent whether it may store.
 */
#include "KestKit/Localization/KestLanguage.h"

#include "KestKit/Localization/KestLocalizationStore.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <algorithm>

namespace {

// Codes are plain ASCII and are decoded as Latin-1. The native names are UTF-8 bytes and have to
// go through fromUtf8, or names outside ASCII would come out garbled.
struct LanguageFacts {
    const char* code;
    const char* nativeName;
    const char* englishName;
    bool rtl;
};

// One row per case, in declaration order; the static_assert below keeps the two in step.
constexpr std::array<LanguageFacts, KestLanguage::caseCount> facts{{
    {"ar", "العربية", "Arabic", true},
    {"az", "Azərbaycanca", "Azerbaijani", false},
    {"bg", "Български", "Bulgarian", false},
    {"ca", "Català", "Catalan", false},
    {"cs", "Čeština", "Czech", false},
    {"da", "Dansk", "Danish", false},
    {"de", "Deutsch", "German", false},
    {"el", "Ελληνικά", "Greek", false},
    {"en", "English", "English", false},
    {"es", "Español", "Spanish", false},
    {"fa", "فارسی", "Persian", true},
    {"fi", "Suomi", "Finnish", false},
    {"fr", "Français", "French", false},
    {"he", "עברית", "Hebrew", true},
    {"hi", "हिन्दी", "Hindi", false},
    {"hr", "Hrvatski", "Croatian", false},
    {"hu", "Magyar", "Hungarian", false},
    {"id", "Bahasa Indonesia", "Indonesian", false},
    {"it", "Italiano", "Italian", false},
    {"ja", "日本語", "Japanese", false},
    {"ko", "한국어", "Korean", false},
    {"ms", "Bahasa Melayu", "Malay", false},
    {"nb", "Norsk Bokmål", "Norwegian Bokmål", false},
    {"nl", "Nederlands", "Dutch", false},
    {"pl", "Polski", "Polish", false},
    {"pt-BR", "Português (Brasil)", "Portuguese (Brazil)", false},
    {"pt-PT", "Português (Portugal)", "Portuguese (Portugal)", false},
    {"ro", "Română", "Romanian", false},
    {"ru", "Русский", "Russian", false},
    {"sk", "Slovenčina", "Slovak", false},
    {"sv", "Svenska", "Swedish", false},
    {"th", "ไทย", "Thai", false},
    {"tr", "Türkçe", "Turkish", false},
    {"uk", "Українська", "Ukrainian", false},
    {"vi", "Tiếng Việt", "Vietnamese", false},
    {"zh-Hans", "简体中文", "Chinese (Simplified)", false},
    {"zh-Hant", "繁體中文", "Chinese (Traditional)", false},
}};

// Samples four positions, the last row among them. A row left out would leave that last element
// with a null code, and reading it here would not compile. A new language still has to be put at
// the same position in the enum and in the table.
static_assert(facts[KestLanguage::zhHant].code[0] == 'z' && facts[KestLanguage::ptBR].code[3] == 'B' &&
                  facts[KestLanguage::tr].code[0] == 't' && facts[KestLanguage::id].code[0] == 'i',
              "language table out of declaration order");

// Relies on the enumerators counting up from 0 without gaps: ar is row 0, en row 8 and zhHant row
// 36.
const LanguageFacts& factsOf(KestLanguage language) {
    return facts[static_cast<size_t>(KestLanguage::Case(language))];
}

QString trimmed(QStringView text) {
    // QString::trimmed drops exactly the white space and line breaks a person may leave around a
    // hand-written value.
    return text.toString().trimmed();
}

// While above 0, an explicit choice is not stored (the system language is being applied).
class KestLanguagePersistenceGuard {
public:
    static KestLanguagePersistenceGuard& shared() {
        static KestLanguagePersistenceGuard instance;  // thread-safe one-time initialisation
        return instance;
    }
    qint64 depth() {
        QMutexLocker locker(&lock_);
        return suppressDepth_;
    }
    // A count and not a flag, so that nested calls work: the depth goes 0, 1, 2, 1, 0, and storing
    // resumes only when the outermost call has ended.
    void raise() {
        QMutexLocker locker(&lock_);
        ++suppressDepth_;
    }
    void lower() {
        QMutexLocker locker(&lock_);
        // An unmatched call stops at 0. A negative count would swallow the next raise and let a
        // choice be stored that should be suppressed.
        if (suppressDepth_ > 0) --suppressDepth_;
    }

private:
    QMutex lock_;
    qint64 suppressDepth_ = 0;
};

}  // namespace

// MARK: - Environment

QStringList KestLanguageEnvironment::preferredLanguages() const {
    // A list that is present but empty is used as given, and resolve then gives English. Only an
    // absent list asks the system.
    if (systemLanguages) return *systemLanguages;
    return QLocale::system().uiLanguages();
}

QString KestLanguageEnvironment::storedText() const {
    const auto read = [](const QSettings& settings) {
        const QVariant value = settings.value(QLatin1String(KestLanguage::defaultsKey));
        // A value the settings cannot give as one text (an INI list, say) counts as absent.
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    if (settingsFile.isEmpty()) {
        // The two names select the file and must stay the same as in store, or a stored choice
        // would not be found again. By QSettings' default fallbacks, a key missing from the user's
        // own file is also looked up in the organisation-wide and system-wide ones.
        const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrolyn"),
                                 QStringLiteral("Lensmere"));
        return read(settings);
    }
    const QSettings settings(settingsFile, QSettings::IniFormat);
    return read(settings);
}

void KestLanguageEnvironment::store(const QString& value) const {
    const auto write = [&](QSettings& settings) {
        settings.setValue(QLatin1String(KestLanguage::defaultsKey), value);
        // Writes at once and merges what other processes have changed in the file meanwhile, so
        // their other keys survive.
        settings.sync();
    };
    if (settingsFile.isEmpty()) {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrolyn"),
                           QStringLiteral("Lensmere"));
        write(settings);
        return;
    }
    QSettings settings(settingsFile, QSettings::IniFormat);
    write(settings);
}

// MARK: - Per case

QString KestLanguage::rawValue() const {
    return QString::fromLatin1(factsOf(*this).code);
}
QString KestLanguage::nativeName() const {
    return QString::fromUtf8(factsOf(*this).nativeName);
}
QString KestLanguage::englishName() const {
    return QString::fromUtf8(factsOf(*this).englishName);
}

QString KestLanguage::displayName() const {
    const QString native = nativeName();
    const QString english = englishName();
    if (native.compare(english, Qt::CaseInsensitive) == 0) return native;
    return native + QStringLiteral(" (") + english + QLatin1Char(')');
}

bool KestLanguage::isRTL() const {
    return factsOf(*this).rtl;
}

// A bare code such as "de" leaves the territory to QLocale, which takes its default for that
// language. The user's regional settings play no part.
QLocale KestLanguage::locale() const {
    return QLocale(rawValue());
}

// The four codes with a region or script are worded by hand, since upper-casing alone would turn
// zh-Hant into "ZH-HANT" instead of "ZH-TW".
QString KestLanguage::shortCode() const {
    switch (value_) {
        case ptBR:
            return QStringLiteral("PT");
        case ptPT:
            return QStringLiteral("PT-PT");
        case zhHans:
            return QStringLiteral("ZH");
        case zhHant:
            return QStringLiteral("ZH-TW");
        default:
            return rawValue().toUpper();
    }
}

// Chains are one step long: ptBR and zhHans have no parent themselves, so code that follows
// parents until none is left comes to an end.
std::optional<KestLanguage> KestLanguage::fallbackParent() const {
    switch (value_) {
        case ptPT:
            return KestLanguage(ptBR);
        case zhHant:
            return KestLanguage(zhHans);
        default:
            return std::nullopt;
    }
}

// MARK: - Lists

std::optional<KestLanguage> KestLanguage::fromRawValue(QStringView code) {
    for (const KestLanguage language : allCases()) {
        if (code == QLatin1String(factsOf(language).code)) return language;
    }
    return std::nullopt;
}

// Built once on first use, which the language makes thread-safe. The reference stays valid
// afterwards, and position i holds the case with value i.
const std::array<KestLanguage, KestLanguage::caseCount>& KestLanguage::allCases() {
    static const std::array<KestLanguage, caseCount> cases = [] {
        std::array<KestLanguage, caseCount> all{};
        for (int i = 0; i < caseCount; ++i)
            all[size_t(i)] = KestLanguage(static_cast<Case>(i));
        return all;
    }();
    return cases;
}

const std::array<KestLanguage, KestLanguage::caseCount>& KestLanguage::sortedCases() {
    // A case-insensitive comparison of the (ASCII) English names; a collator of the user's locale
    // would reorder "I…" names under Turkish rules, and pickers should not change order with it.
    static const std::array<KestLanguage, caseCount> cases = [] {
        // Sorts a copy, so allCases keeps its enum order. The two differ: French comes before
        // German here, while de precedes fr there.
        std::array<KestLanguage, caseCount> sorted = allCases();
        std::stable_sort(sorted.begin(), sorted.end(), [](KestLanguage a, KestLanguage b) {
            return a.englishName().compare(b.englishName(), Qt::CaseInsensitive) < 0;
        });
        return sorted;
    }();
    return cases;
}

// MARK: - Matching

std::optional<KestLanguage> KestLanguage::match(QStringView tag) {
    QString normalized = trimmed(tag);
    normalized.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (normalized.isEmpty()) return std::nullopt;

    // Full codes in any letter case are settled first, so "PT_pt" and "zh-hans" never reach the
    // family rules below.
    for (const KestLanguage language : allCases()) {
        if (normalized.compare(QLatin1String(factsOf(language).code), Qt::CaseInsensitive) == 0) return language;
    }

    const QString t = normalized.toLower();
    // The hyphen makes the whole first part count: "nn-no" belongs to "nn", but the unrelated
    // "nnh" does not.
    const auto isOrStartsWith = [&](const char* base) {
        const QLatin1String b(base);
        return t == b || t.startsWith(b + QLatin1Char('-'));
    };
    // Traditional Chinese is recognised by its script or by one of three regions, so "zh-HK" gives
    // zhHant. Whatever else starts with "zh", such as "zh" alone or "zh-SG", gives zhHans.
    if (isOrStartsWith("zh")) {
        if (t.contains(QLatin1String("hant")) || t.contains(QLatin1String("-tw")) || t.contains(QLatin1String("-hk")) ||
            t.contains(QLatin1String("-mo"))) {
            return KestLanguage(zhHant);
        }
        return KestLanguage(zhHans);
    }
    // Only tags beginning with "pt-pt" mean the European variant. A bare "pt" and other regions,
    // such as "pt-AO", give ptBR.
    if (isOrStartsWith("pt")) {
        return KestLanguage(t.startsWith(QLatin1String("pt-pt")) ? ptPT : ptBR);
    }
    // "no" and "nn" have no row of their own, so the general search below would miss them.
    if (isOrStartsWith("no") || isOrStartsWith("nb") || isOrStartsWith("nn")) return KestLanguage(nb);

    // From here only the first part decides: "de-at" becomes "de". Skipping empty parts lets "-de"
    // work too, and a text of hyphens alone leaves no pieces and ends up matching nothing.
    const QStringList pieces = t.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QString base = pieces.isEmpty() ? t : pieces.first();
    // Older codes for Hebrew and Indonesian that some systems still report. The table knows only
    // "he" and "id".
    if (base == QLatin1String("iw")) return KestLanguage(he);
    if (base == QLatin1String("in")) return KestLanguage(id);
    for (const KestLanguage language : allCases()) {
        if (base == QString::fromLatin1(factsOf(language).code).toLower()) return language;
    }
    return std::nullopt;
}

// List order outranks closeness: "xx", "pt-AO", "pt-PT" gives ptBR, because the second tag already
// matches and the third is never tried.
KestLanguage KestLanguage::resolve(const QStringList& tags) {
    for (const QString& tag : tags) {
        if (const auto language = match(tag)) return *language;
    }
    return KestLanguage(en);
}

// MARK: - The stored choice

QString KestLanguage::storedPreferenceCode(const KestLanguageEnvironment& environment) {
    const QString stored = trimmed(environment.storedText());
    // Absent, blank and non-text values all become "system", so callers never see an empty code.
    // Other text is returned as typed and may name no language.
    return stored.isEmpty() ? QString::fromLatin1(systemPreferenceCode) : stored;
}

// Looks only at the stored word. A text that names no language, say "qq", gives false here even
// though current then uses the system language.
bool KestLanguage::isFollowingSystem(const KestLanguageEnvironment& environment) {
    return storedPreferenceCode(environment).compare(QLatin1String(systemPreferenceCode), Qt::CaseInsensitive) == 0;
}

KestLanguage KestLanguage::systemResolved(const KestLanguageEnvironment& environment) {
    return resolve(environment.preferredLanguages());
}

KestLanguage KestLanguage::current(const KestLanguageEnvironment& environment) {
    const QString stored = storedPreferenceCode(environment);
    if (stored.compare(QLatin1String(systemPreferenceCode), Qt::CaseInsensitive) == 0) {
        return systemResolved(environment);
    }
    // Uses match because the text may be hand-written: "de_AT" gives de. An unknown text stays in
    // the settings untouched and is merely passed over.
    if (const auto language = match(stored)) return *language;
    return systemResolved(environment);
}

// Emits even when the language is the one already in use, and also while storing is suppressed. A
// directly connected slot that calls this again without a condition would therefore recurse.
void KestLanguage::setCurrent(KestLanguage language, const KestLanguageEnvironment& environment) {
    if (KestLanguagePersistenceGuard::shared().depth() <= 0) environment.store(language.rawValue());
    KestLocalizationStore::shared().preloadIfNeeded(language);
    Q_EMIT KestLanguageNotifications::shared().kestLanguageDidChange(language);
}

// Stores whatever the guard's depth, which does no harm to a running applyFollowSystem, since that
// wants "system" stored as well.
void KestLanguage::setFollowSystem(const KestLanguageEnvironment& environment) {
    environment.store(QString::fromLatin1(systemPreferenceCode));
    const KestLanguage resolved = systemResolved(environment);
    KestLocalizationStore::shared().preloadIfNeeded(resolved);
    Q_EMIT KestLanguageNotifications::shared().kestLanguageDidChange(resolved);
}

void KestLanguage::applyFollowSystem(const std::function<void()>& body, const KestLanguageEnvironment& environment) {
    setFollowSystem(environment);
    KestLanguagePersistenceGuard::shared().raise();
    // Lowered even when the body throws, or the guard would suppress every later choice.
    struct Lower {
        ~Lower() { KestLanguagePersistenceGuard::shared().lower(); }
    } lower;
    // Calling an empty function would throw, so a missing body simply leaves the switch to the
    // system language done.
    if (body) body();
}

KestLanguage KestLanguage::fromJson(const QJsonValue& value, const KestLanguageEnvironment& environment) {
    const QString text = trimmed(value.isString() ? value.toString() : QString());
    if (text.isEmpty() || text.compare(QLatin1String(systemPreferenceCode), Qt::CaseInsensitive) == 0) {
        return systemResolved(environment);
    }
    // Exact codes are settled first and the looser rules take the rest: "nn" is no code of the
    // table, but match gives nb.
    if (const auto exact = fromRawValue(text)) return *exact;
    if (const auto matched = match(text)) return *matched;
    return systemResolved(environment);
}

// MARK: - Selection

KestLanguage KestLanguageSelection::resolvedLanguage(const KestLanguageEnvironment& environment) const {
    // A system choice is resolved afresh on each call, so the answer can change with the
    // environment while the selection still compares equal.
    return language_ ? *language_ : KestLanguage::systemResolved(environment);
}

KestLanguageSelection KestLanguageSelection::current(const KestLanguageEnvironment& environment) {
    if (KestLanguage::isFollowingSystem(environment)) return system();
    // A stored text that names no language also arrives here, and becomes an explicit choice of
    // the resolved system language.
    return explicitChoice(KestLanguage::current(environment));
}

// The leading 0 or 1 separates following the system from a named language. Equal selections hash
// alike, and explicitLanguage() has a value below because isSystem() was just ruled out.
size_t qHash(const KestLanguageSelection& selection, size_t seed) noexcept {
    if (selection.isSystem()) return qHashMulti(seed, 0);
    return qHashMulti(seed, 1, selection.explicitLanguage()->rawValue());
}

KestLanguageNotifications& KestLanguageNotifications::shared() {
    static KestLanguageNotifications* instance = [] {
        // Queued connections copy the argument into an event, which needs the type registered
        // before the signal first crosses threads.
        qRegisterMetaType<KestLanguage>();
        // An object can only be moved away by the thread it lives in, which holds here because it
        // is created and moved in the same call.
        auto* notifications = new KestLanguageNotifications;  // lives until the process ends
        // First use may come from a worker thread that ends; the emitter belongs with the application.
        if (QCoreApplication::instance() != nullptr)
            notifications->moveToThread(QCoreApplication::instance()->thread());
        return notifications;
    }();
    return *instance;
}
