/*
 * Builds a language menu as plain values from the current language, the follow-system flag and the
 * resolved system language. The shorter overload supplies the sorted order and hands over to the
 * longer one, which puts two fixed entries before the languages. The stored choice is not read
 * here, so callers must pass matching values and rebuild the entries after a change.
 */
#include "KestKit/Localization/KestLanguageMenuEntries.h"

#include "KestKit/Localization/KestLocalization.h"

QString kestFollowSystemTitle(KestLanguage interfaceLanguage, KestLanguage systemResolved) {
    return kestText(QStringLiteral("System Language"), QStringLiteral("Sistem Dili"), std::nullopt, interfaceLanguage) +
           QStringLiteral(" (") + systemResolved.nativeName() + u')';
}

std::vector<KestLanguageMenuEntry> kestLanguageMenuEntries(KestLanguage current, bool followingSystem,
                                                           KestLanguage systemResolved,
                                                           const std::vector<KestLanguage>& order,
                                                           std::optional<KestLanguage> interfaceLanguage) {
    using Kind = KestLanguageMenuEntry::Kind;
    std::vector<KestLanguageMenuEntry> entries;
    // Room for the follow-system entry and the divider as well: 37 languages make 39 entries.
    entries.reserve(order.size() + 2);
    entries.push_back({Kind::followSystem, std::nullopt,
                       kestFollowSystemTitle(interfaceLanguage.value_or(current), systemResolved), followingSystem});
    entries.push_back({Kind::divider, std::nullopt, QString(), false});
    // When `current` is not in `order` and the system is not followed, no entry is checked.
    for (const KestLanguage language : order)
        entries.push_back({Kind::language, language, language.displayName(), !followingSystem && language == current});
    return entries;
}

std::vector<KestLanguageMenuEntry> kestLanguageMenuEntries(KestLanguage current, bool followingSystem,
                                                           KestLanguage systemResolved) {
    const auto& sorted = KestLanguage::sortedCases();
    return kestLanguageMenuEntries(current, followingSystem, systemResolved,
                                   std::vector<KestLanguage>(sorted.begin(), sorted.end()));
}

Qt::LayoutDirection kestContentLayoutDirection(KestLanguage language) {
    return language.isRTL() ? Qt::RightToLeft : Qt::LeftToRight;
}

QLocale kestLocaleEnvironment(KestLanguage language) {
    return language.locale();
}
