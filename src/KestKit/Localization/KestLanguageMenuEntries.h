#pragma once
// The entries of a language menu, as every language control of the suite shows them: follow the
// system (naming the language it resolves to), a divider, then the languages; and the layout
// direction and locale a view takes from a language.
// Pure functions of their arguments; safe from any thread.
#include "KestKit/Localization/KestLanguage.h"

#include <QLocale>
#include <optional>
#include <vector>

struct KestLanguageMenuEntry {
    enum class Kind { followSystem, divider, language };
    Kind kind = Kind::language;
    std::optional<KestLanguage> language;  // for `language` entries
    QString text;
    bool checked = false;
    bool operator==(const KestLanguageMenuEntry&) const = default;
};

// "System Language (Deutsch)" in the interface language, naming the resolved system language.
QString kestFollowSystemTitle(KestLanguage interfaceLanguage, KestLanguage systemResolved);
// The entries in `order` (the kit's sorted order by default), worded in `current` unless another
// interface language is given. While following the system only its entry is checked; otherwise the
// entry of `current`.
std::vector<KestLanguageMenuEntry> kestLanguageMenuEntries(KestLanguage current, bool followingSystem,
                                                           KestLanguage systemResolved);
std::vector<KestLanguageMenuEntry> kestLanguageMenuEntries(
    KestLanguage current, bool followingSystem, KestLanguage systemResolved, const std::vector<KestLanguage>& order,
    std::optional<KestLanguage> interfaceLanguage = std::nullopt);
// Right to left for ar, fa and he only.
Qt::LayoutDirection kestContentLayoutDirection(KestLanguage language);
// The locale a view showing this language formats with ("pt-BR", "zh-Hans" …).
QLocale kestLocaleEnvironment(KestLanguage language);
