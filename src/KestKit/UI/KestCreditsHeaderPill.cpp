/*
 * Turns the store's account state into what the pill draws and signals only what changed. `look`
 * computes the whole appearance from a store and a language, and `recompute` compares it with the
 * one held in the private base before replacing it. Setters that can alter the texts go through
 * `recompute`; those for the accent colour and the popover flag only emit `changed`. The colour
 * and amount helpers hold no state.
 */
#include "KestKit/UI/KestCreditsHeaderPill.h"

#include "KestKit/Design/KestTheme.h"
#include "KestKit/UI/KestCreditsUIFormatter.h"

namespace {

QColor withOpacity(QColor colour, float opacity) {
    colour.setAlphaF(opacity);
    return colour;
}

}  // namespace

// With 2,500,000 micros and a unit of 10,000 the result is 250 credits. The floor of 1 keeps a
// zero unit from dividing by zero and a negative one from flipping the sign.
double KestCreditsAmounts::credits(qint64 micros, qint64 creditUnitMicros) {
    return double(micros) / double(creditUnitMicros > 1 ? creditUnitMicros : 1);
}

QString KestCreditsAmounts::balanceText(const KestCreditAccountProfile& profile, KestLanguage language) {
    return KestCreditsUIFormatter::formatCredits(credits(profile.availableMicros, profile.creditUnitMicros), language) +
           QLatin1Char(' ') + kestViewText(QStringLiteral("cr"), QStringLiteral("kr"), language);
}

QColor KestCreditsAmounts::dotColor(KestCreditsHealthStatus health) {
    switch (health) {
        case KestCreditsHealthStatus::disconnected:
            return KestGlassTokens::textMuted();
        case KestCreditsHealthStatus::healthy:
            return KestGlassTokens::success();
        case KestCreditsHealthStatus::warning:
            return KestGlassTokens::warning();
        case KestCreditsHealthStatus::critical:
            return KestGlassTokens::danger();
    }
    // Reached only by a value outside the four cases; with no `default`, compilers can warn here
    // when a status is added.
    return KestGlassTokens::textMuted();
}

QColor KestCreditsAmounts::borderColor(KestCreditsHealthStatus health) {
    switch (health) {
        case KestCreditsHealthStatus::warning:
            return withOpacity(KestGlassTokens::warning(), 0.55f);
        case KestCreditsHealthStatus::critical:
            return withOpacity(KestGlassTokens::danger(), 0.65f);
        case KestCreditsHealthStatus::disconnected:
        case KestCreditsHealthStatus::healthy:
            break;
    }
    return KestGlassTokens::borderSubtle();
}

KestCreditsPillLook KestCreditsHeaderPill::look(const KestCreditsViewStore& store, KestLanguage language) {
    const std::optional<KestCreditAccountProfile> profile = store.profile();
    // Signed in without a profile counts as not connected: the label is "Credits" and the tooltip
    // invites to connect, though the warning sign, which needs only the sign-in, may still show.
    const bool connected = store.isSignedIn() && profile;
    const KestCreditsHealthStatus health = store.healthStatus();
    const QList<KestBudgetWarning> warnings = store.budgetWarnings();
    const QString host = KestCreditsViewStore::portalHostName();

    KestCreditsPillLook look;
    const QString balance = connected ? KestCreditsAmounts::balanceText(*profile, language) : QString();
    look.label = connected ? balance : kestViewText(QStringLiteral("Credits"), QStringLiteral("Kredi"), language);
    look.dotColor = KestCreditsAmounts::dotColor(health);
    look.borderColor = KestCreditsAmounts::borderColor(health);
    look.warningVisible = store.isSignedIn() &&
                          ((profile && profile->lowBalance) || !warnings.isEmpty() ||
                           health == KestCreditsHealthStatus::warning || health == KestCreditsHealthStatus::critical);
    // Only critical health gives the danger colour; a low balance or a budget warning under
    // healthy status uses the milder one.
    look.warningColor =
        health == KestCreditsHealthStatus::critical ? KestGlassTokens::danger() : KestGlassTokens::warning();
    look.warningSymbol = QStringLiteral("exclamationmark.triangle.fill");
    if (connected) {
        // E-mail and warning message come from outside, so both are made plain first. Of several
        // budget warnings only the first is shown.
        look.tooltip = balance + QStringLiteral(" · ") +
                       (profile->email ? KestCreditsUIFormatter::plainOutsideText(*profile->email) : host);
        if (!warnings.isEmpty())
            look.tooltip += QStringLiteral(" — ") + KestCreditsUIFormatter::plainOutsideText(warnings.first().message);
    } else {
        look.tooltip = kestViewText(QStringLiteral("Connect your ") + host + QStringLiteral(" shared credits wallet"),
                                    host + QStringLiteral(" ortak kredi cüzdanınızı bağlayın"), language);
    }
    return look;
}

KestCreditsHeaderPill::KestCreditsHeaderPill(QObject* parent) : KestLanguageAwareUIState(parent) {
    accentColor_ = KestGlassTokens::accentCyan();
    connect(this, &KestLanguageAwareUIState::languageRevisionChanged, this, &KestCreditsHeaderPill::recompute);
}

KestCreditsHeaderPill::KestCreditsHeaderPill(KestCreditsViewStore& store, std::optional<KestLanguage> language,
                                             QObject* parent)
    : KestCreditsHeaderPill(parent) {
    // Set before the store, because `setStore` recomputes and reads it.
    languageOverride_ = language;
    setStore(&store);
}

void KestCreditsHeaderPill::setStore(KestCreditsViewStore* store) {
    if (!store_.reset(store, this, &KestCreditsHeaderPill::recompute)) return;
    // Goes out before `recompute`, so a handler of this signal still reads the previous look.
    Q_EMIT storeChanged();
    recompute();
}

void KestCreditsHeaderPill::setAccentColor(const QColor& color) {
    if (color == accentColor_) return;
    accentColor_ = color;
    Q_EMIT changed();
}

void KestCreditsHeaderPill::setLanguageOverride(std::optional<KestLanguage> language) {
    if (language == languageOverride_) return;
    languageOverride_ = language;
    recompute();
    // Needed besides `recompute`, which stays silent when the override names the language already
    // drawn although the property changed. Otherwise `changed` may go out twice, which is harmless
    // to bindings.
    Q_EMIT changed();
}

void KestCreditsHeaderPill::setLanguageOverrideCode(const QString& code) {
    setLanguageOverride(code.isEmpty() ? std::nullopt : KestLanguage::fromRawValue(code));
}

void KestCreditsHeaderPill::setPopoverPresented(bool presented) {
    if (presented == isPopoverPresented_) return;
    isPopoverPresented_ = presented;
    Q_EMIT changed();
}

void KestCreditsHeaderPill::appeared() {
    store_->refreshIfStale(staleAfterSeconds);
}

void KestCreditsHeaderPill::recompute() {
    const KestLanguage language = viewLanguage(languageOverride_);
    KestCreditsPillLook next = look(*store_, language);
    // Both comparisons must run before the assignment below, since `tooltip` and `currentLook()`
    // read the base it overwrites.
    const bool tip = next.tooltip != tooltip;
    KestCreditsPillLook rest = next;
    // Giving the copy the old tooltip leaves the other fields to decide `others`, so a change in
    // the tooltip alone emits only `tooltipChanged`. The language is compared too, because
    // `popoverLanguage` can change while the look stays equal.
    rest.tooltip = tooltip;
    const bool others = !(rest == currentLook()) || language != drawnLanguage_;
    drawnLanguage_ = language;
    static_cast<KestCreditsPillLook&>(*this) = std::move(next);
    if (others) Q_EMIT changed();
    if (tip) Q_EMIT tooltipChanged();
}
