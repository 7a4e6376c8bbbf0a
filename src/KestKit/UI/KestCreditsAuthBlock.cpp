/*
 * Drives the account sign-in panel: it shows how far a sign-in has come and passes the user's
 * choices to the store. Two flows share the panel, told apart by whether the store has a pending
 * device sign-in, and a pasted connection code is a third way in. The static look() derives the
 * texts and flags from the store, the UI state and the language, and recompute() publishes them
 * when they differ. Actions check the store's state again before acting, because it may have
 * changed since the button was drawn. Pages are opened only after passing httpsPage().
 */
#include "KestKit/UI/KestCreditsAuthBlock.h"

#include "KestKit/Design/KestTheme.h"
#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/UI/KestCreditsUIFormatter.h"
#include "KestKit/UI/KestKitServices.h"
#include "KestKit/UI/KestLanguageAwareUIState.h"

namespace {

// Accepts only a strictly parsed https address that names a host. A text such as "https:page" has
// the right scheme but no host, so it gives nullopt, as does any other scheme.
std::optional<QUrl> httpsPage(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString chevron(bool expanded) {
    return expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
}

}  // namespace

std::optional<QUrl> KestCreditsAuthBlock::verificationPage(const KestDeviceSignInStart& start) {
    // Prefers the complete address and falls back to the plain one when the first is missing or
    // refused. If neither passes, look() hides the open button and openVerificationPage() does
    // nothing.
    if (auto complete = httpsPage(start.verificationURIComplete)) return complete;
    return httpsPage(start.verificationURI);
}

KestCreditsAuthLook KestCreditsAuthBlock::look(const KestCreditsViewStore& store, const KestCreditsAuthUIState& ui,
                                               KestLanguage language) {
    const auto t = [language](const char16_t* en, const char16_t* tr) {
        return kestViewText(QString::fromUtf16(en), QString::fromUtf16(tr), language);
    };
    const bool signedIn = store.isSignedIn();
    const bool signingIn = store.isSigningIn();
    const std::optional<KestDeviceSignInStart> device = store.pendingDeviceSignIn();
    const std::optional<QUrl> connectPage = store.pendingConnectURL();

    KestCreditsAuthLook look;
    look.signedInForm = signedIn;
    look.switchAccountText = t(u"Switch Account", u"Hesap Değiştir");
    look.switchAccountSymbol = chevron(ui.showReconnectOptions);
    // Signed-out users always see the ways to sign in; signed-in users see them only after opening
    // the switch-account section.
    look.waysVisible = !signedIn || ui.showReconnectOptions;

    look.browserText = t(u"Sign In via Browser ↗", u"Tarayıcı Üzerinden Giriş Yap ↗");
    look.browserEnabled = !signingIn;
    // The browser button shows as busy only in the browser flow. During a device sign-in it is
    // disabled but not busy.
    look.browserBusy = signingIn && !device;
    look.browserSymbol = QStringLiteral("safari");

    look.waitingVisible = signingIn;
    look.waitingText = device ? t(u"Waiting for device approval in browser…", u"Tarayıcıda cihaz onayı bekleniyor…")
                              : t(u"Complete sign-in in your browser…", u"Tarayıcıda oturum açmayı tamamlayın…");
    // Uses the same conditions as openBrowserPage(), so the button does not appear for a page that
    // would be refused on click.
    look.openBrowserVisible = !device && connectPage && httpsPage(connectPage->toString());
    look.openBrowserText = t(u"Open Browser ↗", u"Tarayıcıda Aç ↗");
    look.cancelText = t(u"Cancel", u"İptal");

    look.deviceRowVisible = device.has_value();
    // The cleaned text, limited to 64, is for display only; copyUserCode() takes the code as the
    // store holds it.
    look.userCode = device ? KestCreditsUIFormatter::plainOutsideText(device->userCode, 64) : QString();
    look.copyText = ui.copiedCode ? t(u"Copied", u"Kopyalandı") : t(u"Copy", u"Kopyala");
    look.openVerificationVisible = device && verificationPage(*device);
    look.openVerificationText = t(u"Open ↗", u"Aç ↗");

    look.otherOptionsText = t(u"Other sign-in options (Device Code, Connection Code)",
                              u"Diğer giriş yöntemleri (Cihaz Kodu, Bağlantı Kodu)");
    look.otherOptionsSymbol = chevron(ui.showOtherOptions);
    look.otherOptionsExpanded = ui.showOtherOptions;
    look.deviceCodeText = t(u"Device Code", u"Cihaz Koduyla Bağlan");
    look.deviceCodeSymbol = QStringLiteral("qrcode");
    look.deviceCodeEnabled = !signingIn;
    look.connectionCodeText = t(u"Connection Code", u"Bağlantı Kodu Gir");
    look.connectionCodeSymbol = QStringLiteral("key.fill");
    look.connectionCodeActive = ui.showManualToken;

    // Needs both flags, so folding the other options hides the row without forgetting it:
    // unfolding them shows it again.
    look.manualRowVisible = ui.showOtherOptions && ui.showManualToken;
    // The host name comes first in the Turkish text and in the middle of the English one, so each
    // sentence is joined separately.
    const QString host = KestCreditsViewStore::portalHostName();
    const QString prefix = QStringLiteral("(") + QLatin1String(connectionCodePrefix) + QStringLiteral("…)…");
    look.tokenPlaceholder = kestViewText(QStringLiteral("Paste ") + host + QStringLiteral(" connection code ") + prefix,
                                         host + QStringLiteral(" bağlantı kodunu yapıştırın ") + prefix, language);
    look.saveText = t(u"Save", u"Kaydet");
    // Input of nothing but spaces counts as empty, the same test saveToken() makes.
    look.saveEnabled = !ui.manualTokenInput.trimmed().isEmpty();
    return look;
}

KestCreditsAuthBlock::KestCreditsAuthBlock(QObject* parent) : QObject(parent) {
    // The services are read once, here, so replacing them in the shared object later does not
    // affect an existing block. Either may be null, which is why each use is checked.
    const KestKitServices& services = KestKitServices::shared();
    clipboard_ = services.clipboard;
    opener_ = services.opener;
    accentColor_ = KestGlassTokens::accentCyan();
}

KestCreditsAuthBlock::KestCreditsAuthBlock(KestCreditsViewStore& store, KestLanguage language, QObject* parent)
    : KestCreditsAuthBlock(parent) {
    // Set before the store, so that the recompute in setStore() already uses this language. The
    // delegated constructor has by then fetched the services.
    language_ = language;
    setStore(&store);
}

void KestCreditsAuthBlock::setStore(KestCreditsViewStore* store) {
    if (!store_.reset(store, this, &KestCreditsAuthBlock::recompute)) return;
    Q_EMIT storeChanged();
    recompute();
}

void KestCreditsAuthBlock::setLanguageCode(const QString& code) {
    // A code that fromRawValue() does not recognise selects English.
    setLanguage(KestLanguage::fromRawValue(code).value_or(KestLanguage::en));
}

void KestCreditsAuthBlock::setLanguage(KestLanguage language) {
    if (language == language_) return;
    language_ = language;
    recompute();
}

void KestCreditsAuthBlock::setAccentColor(const QColor& color) {
    if (color == accentColor_) return;
    accentColor_ = color;
    // The accent colour is not part of the look, so recompute() would not notice the change.
    Q_EMIT changed();
}

void KestCreditsAuthBlock::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    Q_EMIT changed();
}

void KestCreditsAuthBlock::setManualTokenInput(const QString& text) {
    if (text == ui_.manualTokenInput) return;
    ui_.manualTokenInput = text;
    recompute();
}

void KestCreditsAuthBlock::recompute() {
    KestCreditsAuthLook next = look(*store_, ui_, language_);
    if (next == currentLook()) return;
    // Only the look base is assigned; the UI state, store and services are left alone.
    static_cast<KestCreditsAuthLook&>(*this) = std::move(next);
    Q_EMIT changed();
}

void KestCreditsAuthBlock::toggleReconnectOptions() {
    ui_.showReconnectOptions = !ui_.showReconnectOptions;
    recompute();
}

void KestCreditsAuthBlock::startBrowserSignIn() {
    // Repeats the condition that disables the button, so a call arriving during a sign-in does not
    // start a second one.
    if (store_->isSigningIn()) return;
    store_->startOneClickSignIn();
}

void KestCreditsAuthBlock::openBrowserPage() {
    const std::optional<QUrl> page = store_->pendingConnectURL();
    // A pending device sign-in takes precedence: its page is opened by openVerificationPage()
    // instead.
    if (store_->pendingDeviceSignIn() || !page) return;
    if (const auto https = httpsPage(page->toString()); https && opener_) opener_->open(*https);
}

void KestCreditsAuthBlock::cancelSignIn() {
    store_->cancelPendingSignIn();
}

void KestCreditsAuthBlock::copyUserCode() {
    const std::optional<KestDeviceSignInStart> device = store_->pendingDeviceSignIn();
    if (!device) return;
    if (clipboard_) clipboard_->setText(device->userCode);
    ui_.copiedCode = true;
    recompute();
}

void KestCreditsAuthBlock::openVerificationPage() {
    const std::optional<KestDeviceSignInStart> device = store_->pendingDeviceSignIn();
    if (!device) return;
    if (const auto page = verificationPage(*device); page && opener_) opener_->open(*page);
}

void KestCreditsAuthBlock::toggleOtherOptions() {
    ui_.showOtherOptions = !ui_.showOtherOptions;
    recompute();
}

void KestCreditsAuthBlock::startDeviceSignIn() {
    if (store_->isSigningIn()) return;
    store_->startDeviceSignIn();
}

void KestCreditsAuthBlock::toggleManualToken() {
    ui_.showManualToken = !ui_.showManualToken;
    recompute();
}

void KestCreditsAuthBlock::saveToken() {
    if (ui_.manualTokenInput.trimmed().isEmpty()) return;
    // Guards the callback against this block being destroyed before the store answers.
    QPointer<KestCreditsAuthBlock> self(this);
    store_->saveManualToken(ui_.manualTokenInput, [self](bool signedIn) {
        // After a failed attempt the typed code and the open sections stay, so the user can
        // correct the code and try again.
        if (!self || !signedIn) return;
        // Success empties the input and folds all three sections, so the code no longer stands in
        // the field and the panel returns to its short form.
        self->ui_.manualTokenInput.clear();
        self->ui_.showManualToken = false;
        self->ui_.showOtherOptions = false;
        self->ui_.showReconnectOptions = false;
        self->recompute();
    });
}
