#pragma once
// The application's 37 interface languages and its stored language choice.
//
// The choice is the same settings entry the kit uses ("com.kestrolyn.preferredLanguage": a code or
// "system"), with the same meaning, so either side sees the other's change at its next read; the
// list, names and tag matching are the kit's (`KestLanguage`), case for case. Unlike the kit's
// setters, `setCurrent` and `setFollowSystem` only write the entry: they post nothing and preload
// nothing, and the caller updates its own state.
//
// Threading: no state; every member is safe from any thread. `current` and `isFollowingSystem`
// read the settings at every call. Failure: nothing is reported; an unreadable settings entry reads
// as following the system.
#include "KestKit/Localization/KestLanguage.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

class AppLanguage {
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
    static constexpr int caseCount = KestLanguage::caseCount;

    constexpr AppLanguage() noexcept = default;  // English
    constexpr AppLanguage(Case value) noexcept : value_(value) {}
    constexpr operator Case() const noexcept {
        return value_;
    }

    // The kit's language of the same code, and back.
    constexpr KestLanguage kestLanguage() const noexcept {
        return KestLanguage(static_cast<KestLanguage::Case>(value_));
    }
    static constexpr AppLanguage fromKestLanguage(KestLanguage language) noexcept {
        return AppLanguage(static_cast<Case>(KestLanguage::Case(language)));
    }

    // Per case; the identifier is the raw value.
    QString rawValue() const {
        return kestLanguage().rawValue();
    }
    QString nativeName() const {
        return kestLanguage().nativeName();
    }
    QString englishName() const {
        return kestLanguage().englishName();
    }
    QString displayName() const {
        return kestLanguage().displayName();
    }
    QString shortCode() const {
        return kestLanguage().shortCode();
    }
    QLocale locale() const {
        return kestLanguage().locale();
    }
    std::optional<AppLanguage> fallbackParent() const;

    static std::optional<AppLanguage> fromRawValue(QStringView code);
    static const std::array<AppLanguage, caseCount>& allCases();
    static const std::array<AppLanguage, caseCount>& sortedCases();

    static constexpr const char* defaultsKey = KestLanguage::defaultsKey;
    static constexpr const char* systemPreferenceCode = KestLanguage::systemPreferenceCode;

    static std::optional<AppLanguage> match(QStringView tag);
    static AppLanguage resolve(const QStringList& tags);
    static AppLanguage systemResolved(const KestLanguageEnvironment& environment = {});
    static AppLanguage current(const KestLanguageEnvironment& environment = {});
    static bool isFollowingSystem(const KestLanguageEnvironment& environment = {});
    static void setCurrent(AppLanguage language, const KestLanguageEnvironment& environment = {});
    static void setFollowSystem(const KestLanguageEnvironment& environment = {});

    QJsonValue toJson() const {
        return QJsonValue(rawValue());
    }
    static std::optional<AppLanguage> fromJson(const QJsonValue& value);

private:
    Case value_ = en;
};

static_assert(int(AppLanguage::zhHant) == int(KestLanguage::zhHant) && int(AppLanguage::tr) == int(KestLanguage::tr),
              "AppLanguage must list its cases in the kit's order");

inline size_t qHash(AppLanguage language, size_t seed = 0) noexcept {
    return qHash(static_cast<int>(AppLanguage::Case(language)), seed);
}
