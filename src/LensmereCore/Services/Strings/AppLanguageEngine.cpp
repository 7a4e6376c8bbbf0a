/*
 * Answers language questions by handing them to KestLanguage and converting the results back, with
 * lift for optionals and arrays and fromKestLanguage for single values. The setters write a code
 * through the environment they are given and keep no copy, so the choice is found again by reading
 * that environment.
 */
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

namespace {

// None stays none, so an unmatched code or tag does not turn into the default, English.
std::optional<AppLanguage> lift(std::optional<KestLanguage> language) {
    if (!language) return std::nullopt;
    return AppLanguage::fromKestLanguage(*language);
}

std::array<AppLanguage, AppLanguage::caseCount> lift(
    const std::array<KestLanguage, KestLanguage::caseCount>& languages) {
    std::array<AppLanguage, AppLanguage::caseCount> lifted{};
    for (size_t i = 0; i < languages.size(); ++i)
        lifted[i] = AppLanguage::fromKestLanguage(languages[i]);
    return lifted;
}

}  // namespace

std::optional<AppLanguage> AppLanguage::fallbackParent() const {
    return lift(kestLanguage().fallbackParent());
}

std::optional<AppLanguage> AppLanguage::fromRawValue(QStringView code) {
    return lift(KestLanguage::fromRawValue(code));
}

const std::array<AppLanguage, AppLanguage::caseCount>& AppLanguage::allCases() {
    // Converted once, at the first call; later calls return the same array, so callers may keep
    // the reference.
    static const auto cases = lift(KestLanguage::allCases());
    return cases;
}

const std::array<AppLanguage, AppLanguage::caseCount>& AppLanguage::sortedCases() {
    static const auto cases = lift(KestLanguage::sortedCases());
    return cases;
}

std::optional<AppLanguage> AppLanguage::match(QStringView tag) {
    return lift(KestLanguage::match(tag));
}

AppLanguage AppLanguage::resolve(const QStringList& tags) {
    return fromKestLanguage(KestLanguage::resolve(tags));
}

AppLanguage AppLanguage::systemResolved(const KestLanguageEnvironment& environment) {
    return fromKestLanguage(KestLanguage::systemResolved(environment));
}

AppLanguage AppLanguage::current(const KestLanguageEnvironment& environment) {
    return fromKestLanguage(KestLanguage::current(environment));
}

bool AppLanguage::isFollowingSystem(const KestLanguageEnvironment& environment) {
    return KestLanguage::isFollowingSystem(environment);
}

void AppLanguage::setCurrent(AppLanguage language, const KestLanguageEnvironment& environment) {
    environment.store(language.rawValue());
}

void AppLanguage::setFollowSystem(const KestLanguageEnvironment& environment) {
    environment.store(QString::fromLatin1(systemPreferenceCode));
}

std::optional<AppLanguage> AppLanguage::fromJson(const QJsonValue& value) {
    // QJsonValue::toString gives an empty string for a number or null, so other types are turned
    // away before the code lookup.
    if (!value.isString()) return std::nullopt;
    return fromRawValue(value.toString());
}
