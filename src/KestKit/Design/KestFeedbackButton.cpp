/*
 * Keeps the values of one feedback button, words its texts in the button's own language and opens
 * the web form with those values. The kind and language setters emit the shared `changed` only
 * when the stored value differs, and that signal also makes QML read the label and tooltip again.
 */
#include "KestKit/Design/KestFeedbackButton.h"

#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/UI/KestKitServices.h"

KestFeedbackButton::KestFeedbackButton(QObject* parent) : KestFeedbackButton(KestKitServices::shared(), parent) {}

KestFeedbackButton::KestFeedbackButton(KestKitServices& services, QObject* parent)
    : QObject(parent), services_(services) {}

void KestFeedbackButton::setKindValue(const QString& value) {
    // An unknown raw value leaves the current kind in place, whereas an unknown language code
    // falls back to English.
    const std::optional<KestFeedbackKind> next = fromRawValue<KestFeedbackKind>(value);
    if (!next || *next == kind) return;
    kind = *next;
    Q_EMIT changed();
}

void KestFeedbackButton::setLanguageCode(const QString& code) {
    const KestLanguage next = KestLanguage::fromRawValue(code).value_or(KestLanguage::en);
    if (next == language) return;
    language = next;
    Q_EMIT changed();
}

QString KestFeedbackButton::label() const {
    return kestText(QStringLiteral("Send Feedback & Ideas"), QStringLiteral("Geri Bildirim & Fikir Gönder"),
                    std::nullopt, language);
}

QString KestFeedbackButton::tooltip() const {
    return kestText(QStringLiteral("Listening to you — Report a bug or share an idea"),
                    QStringLiteral("Sizi dinliyoruz — Hata bildir veya fikir paylaş"), std::nullopt, language);
}

void KestFeedbackButton::open() {
    if (!services_.opener) return;
    // The build number goes along empty, and an empty `baseURL` is passed as no value.
    KestFeedbackService::openInBrowser(*services_.opener, appName, {shortVersion, QString()}, kind, language,
                                       baseURL.isEmpty() ? std::nullopt : std::optional<QString>(baseURL));
}
