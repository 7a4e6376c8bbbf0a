#include "LensmereApp/Presenters/Shell/LanguageMenuPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QCollator>
#include <algorithm>

namespace LanguageMenuPresenter {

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
    QList<LanguageEntry> list;
    LanguageEntry system;
    system.isSystemEntry = true;
    system.language = systemResolved;
    system.label = S::t(QStringLiteral("System Language"), QStringLiteral("Sistem Dili"), interfaceLanguage) +
                   QStringLiteral(" (") + systemResolved.nativeName() + QLatin1Char(')');
    system.checked = followingSystem;
    system.separatorAfter = true;
    list.append(system);
    for (AppLanguage language : menuOrder(userLocale)) {
        LanguageEntry entry;
        entry.language = language;
        entry.label = language.displayName();
        entry.checked = !followingSystem && language == current;
        list.append(entry);
    }
    return list;
}

QString buttonTooltip(AppLanguage interfaceLanguage) {
    return S::t(QStringLiteral("Language"), QStringLiteral("Dil"), interfaceLanguage);
}

}  // namespace LanguageMenuPresenter
