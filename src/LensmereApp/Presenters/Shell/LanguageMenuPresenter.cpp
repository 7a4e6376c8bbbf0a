/*
 * Builds the language menu by sorting the app's languages, passing that order to the kit and
 * translating the kit's rows back into app entries. Dividers do not become rows of their own but a
 * flag on the entry before them.
 */
#include "LensmereApp/Presenters/Shell/LanguageMenuPresenter.h"

#include "KestKit/Localization/KestLanguageMenuEntries.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QCollator>
#include <algorithm>

namespace LanguageMenuPresenter {

// Names that collate as equal, for example differing only in case, keep their allCases order
// because the sort is stable.
QList<AppLanguage> menuOrder(const QLocale& userLocale) {
    QCollator collator(userLocale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto& cases = AppLanguage::allCases();
    QList<AppLanguage> order(cases.begin(), cases.end());
    std::stable_sort(order.begin(), order.end(), [&](AppLanguage a, AppLanguage b) {
        return collator.compare(a.englishName(), b.englishName()) < 0;
    });
    return order;
}

QList<LanguageEntry> entries(AppLanguage current, bool followingSystem, AppLanguage systemResolved,
                             AppLanguage interfaceLanguage, const QLocale& userLocale) {
    // The kit's entries, in the window's own order.
    std::vector<KestLanguage> order;
    for (AppLanguage language : menuOrder(userLocale))
        order.push_back(language.kestLanguage());
    QList<LanguageEntry> list;
    for (const KestLanguageMenuEntry& kit :
         kestLanguageMenuEntries(current.kestLanguage(), followingSystem, systemResolved.kestLanguage(), order,
                                 interfaceLanguage.kestLanguage())) {
        LanguageEntry entry;
        switch (kit.kind) {
            case KestLanguageMenuEntry::Kind::divider:
                // Relies on the kit placing a divider after some entry, since last() must not be
                // called on an empty list. The continue skips the append below, so the divider
                // adds no row.
                list.last().separatorAfter = true;
                continue;
            case KestLanguageMenuEntry::Kind::followSystem:
                entry.isSystemEntry = true;
                entry.language = systemResolved;
                break;
            case KestLanguageMenuEntry::Kind::language:
                // The language is dereferenced only for this kind; the system entry takes its
                // language from systemResolved instead.
                entry.language = AppLanguage::fromKestLanguage(*kit.language);
                break;
        }
        entry.label = kit.text;
        entry.checked = kit.checked;
        list.append(entry);
    }
    return list;
}

QString buttonTooltip(AppLanguage interfaceLanguage) {
    return S::languageMenu(interfaceLanguage);
}

}  // namespace LanguageMenuPresenter
