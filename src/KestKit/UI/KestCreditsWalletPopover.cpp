#include "KestKit/UI/KestCreditsWalletPopover.h"

#include "KestKit/Design/KestTheme.h"
#include "KestKit/UI/KestCreditsHeaderPill.h"
#include "KestKit/UI/KestCreditsUIFormatter.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// "$12.34": two decimals, a point, no grouping; not finite or negative reads 0.00.
QString dollars(qint64 micros) {
    double value = double(micros) / 1'000'000.0;
    if (!std::isfinite(value) || value < 0) value = 0;
    std::array<char, 64> buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    return QStringLiteral("$") + (error == std::errc() ? QString::fromLatin1(buffer.data(), int(end - buffer.data()))
                                                       : QStringLiteral("0.00"));
}

}  // namespace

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
        if (profile->heldMicros >= 1)
            look.heldText = QStringLiteral("· ") + t(u"Held", u"Bloke") + QStringLiteral(": ") +
                            KestCreditsUIFormatter::formatCredits(
                                KestCreditsAmounts::credits(profile->heldMicros, profile->creditUnitMicros), language);
        look.signOutText = t(u"Sign Out", u"Çıkış");
    } else {
        look.introText = t(u"Connect your Kestrolyn account once to share AI credits and per-app spending limits across all your devices.",
                           u"Tek seferde Kestrolyn hesabınızı bağlayarak tüm cihazlarınızda ortak AI kredisi ve uygulama bazlı harcama limiti kullanın.");
        look.linksVisible = topUpAllowed || manageAllowed;
    }
    if (const std::optional<QString> error = store.lastError())
        look.errorText = KestCreditsUIFormatter::plainOutsideText(*error, KestCreditsUIFormatter::wrappedLimit);
    look.errorSymbol = QStringLiteral("exclamationmark.triangle.fill");
    return look;
}

KestCreditsWalletPopover::KestCreditsWalletPopover(QObject* parent) : KestLanguageAwareUIState(parent) {
    accentColor_ = KestGlassTokens::accentCyan();
    connect(this, &KestLanguageAwareUIState::languageRevisionChanged, this, &KestCreditsWalletPopover::recompute);
}

KestCreditsWalletPopover::KestCreditsWalletPopover(KestCreditsViewStore& store, std::optional<KestLanguage> language,
                                                   QObject* parent)
    : KestCreditsWalletPopover(parent) {
    languageOverride_ = language;
    setStore(&store);
}

KestCreditsViewStore& KestCreditsWalletPopover::liveStore() const {
    return store_ ? *store_ : KestCreditsViewStore::detached();
}

KestLanguage KestCreditsWalletPopover::currentLanguage() const { return KestLanguageAwareUIState::language(languageOverride_); }

void KestCreditsWalletPopover::setStore(KestCreditsViewStore* store) {
    if (store == store_ && store) return;
    if (storeWatch_) disconnect(storeWatch_);
    store_ = store;
    if (store_) storeWatch_ = connect(store_, &KestCreditsViewStore::changed, this, &KestCreditsWalletPopover::recompute);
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
    Q_EMIT changed();
}

void KestCreditsWalletPopover::setLanguageOverrideCode(const QString& code) {
    setLanguageOverride(code.isEmpty() ? std::nullopt : KestLanguage::fromRawValue(code));
}

void KestCreditsWalletPopover::recompute() {
    KestCreditsPopoverLook next = look(liveStore(), currentLanguage());
    if (next == currentLook()) return;
    static_cast<KestCreditsPopoverLook&>(*this) = std::move(next);
    Q_EMIT changed();
}

void KestCreditsWalletPopover::appeared() { liveStore().refreshIfStale(KestCreditsHeaderPill::staleAfterSeconds); }

void KestCreditsWalletPopover::refresh() {
    if (liveStore().isRefreshing()) return;
    liveStore().refresh();
}

void KestCreditsWalletPopover::openTopUp() {
    if (!KestDistribution::allowsExternalWebTopUpLinks(liveStore().distributionChannel())) return;
    liveStore().openTopUpPage(currentLanguage());
}

void KestCreditsWalletPopover::openManage() {
    if (!KestDistribution::allowsExternalPortalManagementLinks(liveStore().distributionChannel())) return;
    liveStore().openBudgetsPage(currentLanguage());
}

void KestCreditsWalletPopover::signOut() { liveStore().signOut(); }
