#pragma once
// The toolbar's language menu as data: the kit's language entries (the system entry naming the language the system
// resolves to, the check mark on it while following the system, else on the chosen language), here with the 37
// languages ordered by English name in the user's locale; the button's short code and tooltip.
// Pure functions of their arguments; safe from any thread.
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace LanguageMenuPresenter {

struct LanguageEntry {
    bool isSystemEntry = false;
    AppLanguage language;  // the language chosen by this entry (the resolved one for the system entry)
    QString label;
    bool checked = false;
    bool separatorAfter = false;
};

// "System Language (English)", a divider, then every language by its display name.
QList<LanguageEntry> entries(AppLanguage current, bool followingSystem, AppLanguage systemResolved,
                             AppLanguage interfaceLanguage, const QLocale& userLocale = QLocale());

// The languages in menu order: by English name, case-insensitively, as the user's locale collates.
QList<AppLanguage> menuOrder(const QLocale& userLocale);

// "EN", "PT-PT", "ZH-TW": the code on the button.
inline QString buttonCode(AppLanguage language) {
    return language.shortCode();
}
QString buttonTooltip(AppLanguage interfaceLanguage);

}  // namespace LanguageMenuPresenter
