#pragma once
// The kit's 37 interface languages and the stored language choice.
//
// The choice is one text in the user's settings file under "com.kestrolyn.preferredLanguage": a
// language code (or any language tag a person typed), or "system" for following the system's
// preferred languages. The application's own language setting reads and writes the same key with
// the same values, so a change on either side is seen by the other at its next read. Nothing is
// cached: every reader opens the settings afresh.
//
// `KestLanguage` is a small value (one of the 37 cases); it converts to and from its `Case`, so
// `KestLanguage::de`, `switch (language)` and `language == KestLanguage::tr` read naturally.
//
// Threading: every member may be called from any thread. `setCurrent`, `setFollowSystem` and
// `applyFollowSystem` emit `KestLanguageNotifications::kestLanguageDidChange` synchronously on the
// calling thread. Failure: nothing here reports errors; an unreadable or unwritable settings file
// reads as "system" and drops the write, as QSettings does.
#include <QJsonValue>
#include <QLocale>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>

// Where the choice is kept and which languages the system prefers. Default-constructed, it is the
// user's settings file and the system's own list, most preferred first; tests give their own.
struct KestLanguageEnvironment {
    QString settingsFile;                        // an INI file; empty: the user's settings
    std::optional<QStringList> systemLanguages;  // none: the system locale's interface languages

    QStringList preferredLanguages() const;
    QString storedText() const;  // the raw stored text, "" when absent or not text
    void store(const QString& value) const;
};

class KestLanguage {
public:
    // The language codes are the case names; "id" (Indonesian) meets the global id() functions of
    // the raw-value enumerations, which clang's -Wshadow reports. Callers always qualify the case.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wshadow"
#endif
    enum Case : quint8 {
        ar,
        az,
        bg,
        ca,
        cs,
        da,
        de,
        el,
        en,
        es,
        fa,
        fi,
        fr,
        he,
        hi,
        hr,
        hu,
        id,
        it,
        ja,
        ko,
        ms,
        nb,
        nl,
        pl,
        ptBR,
        ptPT,
        ro,
        ru,
        sk,
        sv,
        th,
        tr,
        uk,
        vi,
        zhHans,
        zhHant,
    };
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    static constexpr int caseCount = 37;

    constexpr KestLanguage() noexcept = default;  // English, so that a metatype can hold one
    constexpr KestLanguage(Case value) noexcept : value_(value) {}
    constexpr operator Case() const noexcept {
        return value_;
    }

    // Per case. The identifier of a language is its raw value.
    QString rawValue() const;
    QString nativeName() const;
    QString englishName() const;
    QString displayName() const;  // "Deutsch (German)"; the native name alone for English
    bool isRTL() const;
    QLocale locale() const;
    QString shortCode() const;                           // "DE", "PT", "PT-PT", "ZH", "ZH-TW"
    std::optional<KestLanguage> fallbackParent() const;  // ptPT → ptBR, zhHant → zhHans

    // Exactly one of the 37 codes, letter case included.
    static std::optional<KestLanguage> fromRawValue(QStringView code);
    static const std::array<KestLanguage, caseCount>& allCases();
    // By English name, case-insensitively, stable; the order pickers show.
    static const std::array<KestLanguage, caseCount>& sortedCases();

    static constexpr const char* defaultsKey = "com.kestrolyn.preferredLanguage";
    static constexpr const char* systemPreferenceCode = "system";

    // The nearest language for a system or hand-written tag ("de_AT", "zh-Hant-HK", "iw"), or none.
    static std::optional<KestLanguage> match(QStringView tag);
    // The first tag of the list that matches, in list order; English when none does.
    static KestLanguage resolve(const QStringList& tags);

    static QString storedPreferenceCode(const KestLanguageEnvironment& environment = {});
    static bool isFollowingSystem(const KestLanguageEnvironment& environment = {});
    static KestLanguage systemResolved(const KestLanguageEnvironment& environment = {});
    static KestLanguage current(const KestLanguageEnvironment& environment = {});

    // Stores the code (unless `applyFollowSystem` is running a body), preloads the language's
    // catalogue in the shared localization store and emits the change.
    static void setCurrent(KestLanguage language, const KestLanguageEnvironment& environment = {});
    // Stores "system", preloads the system language and emits the change with it.
    static void setFollowSystem(const KestLanguageEnvironment& environment = {});
    // Switches to following the system and runs `body` with storing suppressed: any
    // `setCurrent` made meanwhile, on any thread, preloads and notifies but keeps "system" stored.
    // Calls nest.
    static void applyFollowSystem(const std::function<void()>& body, const KestLanguageEnvironment& environment = {});

    // Coded as its code. Decoding never fails: a value that is not a string, is blank, is "system"
    // or names no language gives the system language.
    QJsonValue toJson() const {
        return QJsonValue(rawValue());
    }
    static KestLanguage fromJson(const QJsonValue& value, const KestLanguageEnvironment& environment = {});

private:
    Case value_ = en;
};

inline size_t qHash(KestLanguage language, size_t seed = 0) noexcept {
    return qHash(static_cast<int>(KestLanguage::Case(language)), seed);
}

Q_DECLARE_METATYPE(KestLanguage)

// The choice between a named language and following the system.
class KestLanguageSelection {
public:
    static KestLanguageSelection system() { return KestLanguageSelection(std::nullopt); }
    // `explicit` of the choice; C++ reserves the word.
    static KestLanguageSelection explicitChoice(KestLanguage language) { return KestLanguageSelection(language); }

    bool isSystem() const { return !language_.has_value(); }
    std::optional<KestLanguage> explicitLanguage() const { return language_; }
    KestLanguage resolvedLanguage(const KestLanguageEnvironment& environment = {}) const;

    // `system` when the stored text is "system" (ignoring case), otherwise the current language.
    static KestLanguageSelection current(const KestLanguageEnvironment& environment = {});

    bool operator==(const KestLanguageSelection&) const = default;

private:
    explicit KestLanguageSelection(std::optional<KestLanguage> language) : language_(language) {}
    std::optional<KestLanguage> language_;
};

size_t qHash(const KestLanguageSelection& selection, size_t seed = 0) noexcept;

// The in-process change notification, "com.kestrolyn.languageDidChange": one shared emitter,
// created on first use. The signal carries the new language.
class KestLanguageNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr const char* name = "com.kestrolyn.languageDidChange";
    static KestLanguageNotifications& shared();

Q_SIGNALS:
    void kestLanguageDidChange(KestLanguage language);

private:
    KestLanguageNotifications() = default;
};
