/*
 * Hands each request to the process-wide store, so all callers share its overrides and cached
 * catalogues.
 */
#include "KestKit/Localization/KestLocalization.h"

#include "KestKit/Localization/KestLocalizationStore.h"

QString kestText(const QString& en, const QString& tr, const std::optional<QString>& key, KestLanguage language) {
    return KestLocalizationStore::shared().resolve(key, en, tr, language);
}
