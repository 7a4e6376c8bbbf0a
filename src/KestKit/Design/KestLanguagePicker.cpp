/*
 * Holds the state behind the language controls and passes a choice on to KestLanguage and the
 * host. The language in use arrives through setLanguageCode, while the follow-system flag is read
 * from the stored preference and updated by choose(). Choosing does not change the model's own
 * language: it emits languageSelected, and the texts switch once the host sets the new code.
 */
#include "KestKit/Design/KestLanguagePicker.h"

#include "KestKit/Localization/KestLocalization.h"

#include <QVariantMap>

KestLanguagePickerModel::KestLanguagePickerModel(QObject* parent) : QObject(parent) {
    followingSystem_ = KestLanguage::isFollowingSystem(environment_);
}

void KestLanguagePickerModel::setEnvironment(const KestLanguageEnvironment& environment) {
    environment_ = environment;
    syncFromDefaults();
}

// An unknown code leaves the current language in place. Both signals are needed because the
// checked code and selected text also depend on the language.
void KestLanguagePickerModel::setLanguageCode(const QString& code) {
    const std::optional<KestLanguage> language = KestLanguage::fromRawValue(code);
    if (!language || *language == language_) return;
    language_ = *language;
    Q_EMIT textsChanged();
    Q_EMIT checkedChanged();
}

QString KestLanguagePickerModel::title() const {
    if (!title_.isEmpty()) return title_;
    return kestText(QStringLiteral("Language"), QStringLiteral("Dil"), std::nullopt, language_);
}

void KestLanguagePickerModel::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    Q_EMIT textsChanged();
}

QVariantList KestLanguagePickerModel::entries() const {
    // Indexed by the numeric value of the entry's kind, so the order here must match that enum.
    static const QString kinds[] = {QStringLiteral("system"), QStringLiteral("divider"), QStringLiteral("language")};
    QVariantList list;
    for (const KestLanguageMenuEntry& entry :
         kestLanguageMenuEntries(language_, followingSystem_, KestLanguage::systemResolved(environment_)))
        list.append(QVariantMap{
            {QStringLiteral("kind"), kinds[int(entry.kind)]},
            {QStringLiteral("code"), entry.kind == KestLanguageMenuEntry::Kind::followSystem ? QStringLiteral("system")
                                     : entry.language ? entry.language->rawValue()
                                                      : QString()},
            {QStringLiteral("text"), entry.text}});
    return list;
}

QString KestLanguagePickerModel::checkedCode() const {
    return followingSystem_ ? QStringLiteral("system") : language_.rawValue();
}

QString KestLanguagePickerModel::selectedText() const {
    return followingSystem_ ? kestFollowSystemTitle(language_, KestLanguage::systemResolved(environment_))
                            : language_.displayName();
}

QString KestLanguagePickerModel::tooltip() const {
    return kestText(QStringLiteral("Language"), QStringLiteral("Dil"), std::nullopt, language_);
}

void KestLanguagePickerModel::setFollowingSystem(bool following) {
    if (following == followingSystem_) return;
    followingSystem_ = following;
    Q_EMIT followingSystemChanged();
    Q_EMIT checkedChanged();
}

// Run again whenever the preference may have changed elsewhere; setFollowingSystem emits nothing
// if the flag is the same.
void KestLanguagePickerModel::syncFromDefaults() {
    setFollowingSystem(KestLanguage::isFollowingSystem(environment_));
}

void KestLanguagePickerModel::choose(const QString& code) {
    if (code == u"system") {
        // The flag changes before the host is told, so a handler of languageSelected already sees
        // "system" as the checked code.
        setFollowingSystem(true);
        // The host's answer (setCurrent with the resolved language) keeps "system" stored.
        KestLanguage::applyFollowSystem(
            [&] { Q_EMIT languageSelected(KestLanguage::systemResolved(environment_).rawValue()); }, environment_);
        return;
    }
    const std::optional<KestLanguage> language = KestLanguage::fromRawValue(code);
    if (!language) return;
    // The choice is passed to KestLanguage and the flag cleared before the signal, so handlers see
    // the new state. An unknown code has returned by now with nothing changed.
    KestLanguage::setCurrent(*language, environment_);
    setFollowingSystem(false);
    Q_EMIT languageSelected(language->rawValue());
}
