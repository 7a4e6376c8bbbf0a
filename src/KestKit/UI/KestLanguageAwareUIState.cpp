/*
 * Keeps a cached kit language in step with change notifications and picks view text from it. A
 * notification reaches this object through two queued calls, and the second updates the cache and
 * the revision together. Text lookups take the view's override first and the cache otherwise.
 */
#include "KestKit/UI/KestLanguageAwareUIState.h"

#include "KestKit/Localization/KestLocalization.h"

KestLanguageAwareUIState::KestLanguageAwareUIState(QObject* parent)
    : QObject(parent), kitLanguage_(KestLanguage::current()) {
    observer_ = connect(
        &KestLanguageNotifications::shared(), &KestLanguageNotifications::kestLanguageDidChange, this,
        [this] {
            // A second hop: the revision moves after the handler has returned, in its own call.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The cache is refreshed before the signal goes out, so a slot that asks for
                    // text right away gets the new language.
                    kitLanguage_ = KestLanguage::current();
                    ++languageRevision_;
                    Q_EMIT languageRevisionChanged();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

KestLanguageAwareUIState::~KestLanguageAwareUIState() {
    if (observer_) disconnect(observer_);
}

KestLanguage KestLanguageAwareUIState::language(std::optional<KestLanguage> languageOverride) {
    // Without an override this reads the setting anew, so it can differ from viewLanguage until
    // the second queued call has run.
    return languageOverride ? *languageOverride : KestLanguage::current();
}

KestLanguage KestLanguageAwareUIState::viewLanguage(std::optional<KestLanguage> languageOverride) const {
    return languageOverride ? *languageOverride : kitLanguage_;
}

QString KestLanguageAwareUIState::t(const QString& en, const QString& tr,
                                    std::optional<KestLanguage> languageOverride) const {
    return kestText(en, tr, std::nullopt, viewLanguage(languageOverride));
}

QString kestViewText(const QString& en, const QString& tr, KestLanguage language) {
    return kestText(en, tr, std::nullopt, language);
}
