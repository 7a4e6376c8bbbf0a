/*
 * Builds everything the wallet popover displays as one plain value and publishes only the
 * differences to QML. `look` reads the store and a language and returns a complete
 * `KestCreditsPopoverLook`; `recompute` compares it with the one held in the private base class,
 * replaces it and emits the signals whose fields changed. Store changes, language changes and a
 * new store all lead to `recompute`, so no setter edits a displayed field directly. The button
 * methods go the other way: they call the store and leave the display to the `changed` signal that
 * follows.
 */
#include "KestKit/UI/KestCreditsWalletPopover.h"

#include "KestKit/Design/KestTheme.h"
#include "KestKit/UI/KestCreditsHeaderPill.h"
#include "KestKit/UI/KestCreditsUIFormatter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <tuple>

namespace {

// "$12.34": two decimals, a point, no grouping; not finite or negative reads 0.00.
QString dollars(qint64 micros) {
    // Micros are millionths of a dollar: 12345678 becomes 12.345678 and prints as "12.35".
    double value = double(micros) / 1'000'000.0;
    // Clamping before formatting also keeps a tiny negative amount from printing as "-0.00".
    if (!std::isfinite(value) || value < 0) value = 0;
    std::array<char, 64> buffer;
    // `to_chars` ignores the locale, which keeps the decimal point fixed. The largest 64-bit
    // amount needs 13 digits before the point, so 64 characters are ample.
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    return QStringLiteral("$") + (error == std::errc() ? QString::fromLatin1(buffer.data(), int(end - buffer.data()))
                                                       : QStringLiteral("0.00"));
}

}  // namespace

// Fields that do not apply to the current state keep their empty defaults, which is how the view
// knows to leave them out. Since the result starts from a fresh value, nothing from an earlier
// state can linger after a sign-out.
KestCreditsPopoverLook KestCreditsWalletPopover::look(const KestCreditsViewStore& store, KestLanguage language) {
    const auto t = [language](const char16_t* en, const char16_t* tr) {
        return kestViewText(QString::fromUtf16(en), QString::fromUtf16(tr), language);
    };
    const std::optional<KestCreditAccountProfile> profile = store.profile();
    const KestDistributionChannel channel = store.distributionChannel();
    const bool topUpAllowed = KestDistribution::allowsExternalWebTopUpLinks(channel);
    const bool manageAllowed = KestDistribution::allowsExternalPortalManagementLinks(channel);

    KestCreditsPopoverLook look;
    look.languageCode = language.rawValue();
    look.dotColor = KestCreditsAmounts::dotColor(store.healthStatus());
    look.title = t(u"Kestrolyn Credits", u"Kestrolyn Kredisi");
    look.refreshText = t(u"Refresh", u"Yenile");
    look.refreshSymbol = QStringLiteral("arrow.clockwise");
    look.refreshBusy = store.isRefreshing();
    // Being signed in is not enough: until a profile is present the popover shows the signed-out
    // branch. This condition is also what makes dereferencing `profile` below valid.
    look.connected = store.isSignedIn() && profile;
    look.topUpText = t(u"Top Up ↗", u"Kredi Yükle ↗");
    look.manageText = t(u"Manage in Portal ↗", u"Portalda Yönet ↗");
    look.topUpVisible = topUpAllowed;
    look.manageVisible = manageAllowed;
    if (look.connected) {
        look.balanceText = KestCreditsAmounts::balanceText(*profile, language);
        look.dollarText = QStringLiteral("≈ ") + dollars(profile->availableMicros);
        if (profile->email && !profile->email->trimmed().isEmpty())
            look.emailText = KestCreditsUIFormatter::plainOutsideText(*profile->email);
        // Zero and negative holds are left out; a single micro is enough to show the text.
        if (profile->heldMicros >= 1)
            look.heldText = QStringLiteral("· ") + t(u"Held", u"Bloke") + QStringLiteral(": ") +
                            KestCreditsUIFormatter::formatCredits(
                                KestCreditsAmounts::credits(profile->heldMicros, profile->creditUnitMicros), language);
        look.signOutText = t(u"Sign Out", u"Çıkış");
    } else {
        look.introText =
            t(u"Connect your Kestrolyn account once to share AI credits and per-app spending limits across all your "
              u"devices.",
              u"Tek seferde Kestrolyn hesabınızı bağlayarak tüm cihazlarınızda ortak AI kredisi ve uygulama bazlı "
              u"harcama limiti kullanın.");
        // The row is needed only if at least one link is allowed, otherwise its divider would
        // stand alone.
        look.linksVisible = topUpAllowed || manageAllowed;
    }
    // Read outside both branches, since a failed sign-in has an error to show while signed out.
    if (const std::optional<QString> error = store.lastError())
        look.errorText = KestCreditsUIFormatter::plainOutsideText(*error, KestCreditsUIFormatter::wrappedLimit);
    look.errorSymbol = QStringLiteral("exclamationmark.triangle.fill");
    return look;
}

KestCreditsWalletPopover::KestCreditsWalletPopover(QObject* parent) : KestLanguageAwareUIState(parent) {
    accentColor_ = KestGlassTokens::accentCyan();
    // Texts are stored already translated, so a language change has to rebuild them.
    connect(this, &KestLanguageAwareUIState::languageRevisionChanged, this, &KestCreditsWalletPopover::recompute);
}

KestCreditsWalletPopover::KestCreditsWalletPopover(KestCreditsViewStore& store, std::optional<KestLanguage> language,
                                                   QObject* parent)
    : KestCreditsWalletPopover(parent) {
    // Set before `setStore`, whose `recompute` already needs the language; otherwise the first
    // texts would be built in the wrong one.
    languageOverride_ = language;
    setStore(&store);
}

KestLanguage KestCreditsWalletPopover::currentLanguage() const {
    return viewLanguage(languageOverride_);
}

void KestCreditsWalletPopover::setStore(KestCreditsViewStore* store) {
    // Passing the store already held changes nothing. Null is accepted and makes `recompute` read
    // the detached store.
    if (!store_.reset(store, this, &KestCreditsWalletPopover::recompute)) return;
    Q_EMIT storeChanged();
    recompute();
}

void KestCreditsWalletPopover::setAccentColor(const QColor& color) {
    if (color == accentColor_) return;
    accentColor_ = color;
    Q_EMIT changed();
}

void KestCreditsWalletPopover::setLanguageOverride(std::optional<KestLanguage> language) {
    if (language == languageOverride_) return;
    languageOverride_ = language;
    recompute();
    // Emitted even when `recompute` found no difference, because the `languageOverride` property
    // itself changed, for example from none to the language already in use.
    Q_EMIT changed();
}

void KestCreditsWalletPopover::setLanguageOverrideCode(const QString& code) {
    // An empty code removes the override, and so does a code for which `fromRawValue` gives none.
    setLanguageOverride(code.isEmpty() ? std::nullopt : KestLanguage::fromRawValue(code));
}

// Splits the comparison so that a new balance wakes only the four card bindings. If the balance
// text alone differs, `balance` is true and `others` false, and just `balanceChanged` is emitted.
void KestCreditsWalletPopover::recompute() {
    KestCreditsPopoverLook next = look(*store_, currentLanguage());
    if (next == currentLook()) return;
    const auto card = [](auto& l) { return std::tie(l.balanceText, l.dollarText, l.emailText, l.heldText); };
    const bool balance = card(next) != card(currentLook());
    KestCreditsPopoverLook rest = next;
    // `std::tie` yields references, so this copies the current card texts into `rest`; whatever
    // still differs afterwards lies outside the card. A field moved to `balanceChanged` in the
    // header must be added to `card` too.
    card(rest) = card(currentLook());
    const bool others = !(rest == currentLook());
    // Both flags must be computed before this line overwrites the old look, and the signals must
    // follow it so that bindings read the new values.
    static_cast<KestCreditsPopoverLook&>(*this) = std::move(next);
    if (others) Q_EMIT changed();
    if (balance) Q_EMIT balanceChanged();
}

void KestCreditsWalletPopover::appeared() {
    store_->refreshIfStale(KestCreditsHeaderPill::staleAfterSeconds);
}

void KestCreditsWalletPopover::refresh() {
    if (store_->isRefreshing()) return;
    store_->refresh();
}

void KestCreditsWalletPopover::openTopUp() {
    // The channel is checked again at the press, so the rule holds even if the method is invoked
    // while the link is hidden.
    if (!KestDistribution::allowsExternalWebTopUpLinks(store_->distributionChannel())) return;
    store_->openTopUpPage(currentLanguage());
}

void KestCreditsWalletPopover::openManage() {
    if (!KestDistribution::allowsExternalPortalManagementLinks(store_->distributionChannel())) return;
    store_->openBudgetsPage(currentLanguage());
}

void KestCreditsWalletPopover::signOut() {
    store_->signOut();
}
