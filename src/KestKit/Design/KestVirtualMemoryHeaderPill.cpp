/*
 * Turns a memory summary and a language into the pill's colours, symbol and texts, and decides
 * what a click does. A changed summary or language is stored and passed to recompute(), which
 * builds a fresh Look and emits one signal for all outputs if it differs from the cached one. The
 * getters read that cached Look; the tap settings stay out of it because they only steer click().
 */
#include "KestKit/Design/KestVirtualMemoryHeaderPill.h"

#include "KestKit/Design/KestSymbols.h"
#include "KestKit/Design/KestTheme.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/System/KestSuiteApp.h"

KestVirtualMemoryHeaderPill::Look KestVirtualMemoryHeaderPill::look(const KestVirtualMemorySummary& summary,
                                                                    KestLanguage language) {
    Look look;
    const bool expansion = summary.isKestMemoryVirtualExpansionActive();
    if (summary.pressureLevel == QStringLiteral("critical"))
        look.color = KestGlassTokens::danger();
    else if (expansion)
        look.color = KestGlassTokens::accentViolet();
    else if (summary.pressureLevel == QStringLiteral("warning"))
        look.color = KestGlassTokens::warning();
    else
        look.color = KestGlassTokens::accentCyan();
    // Follows expansion alone: at "critical" pressure during expansion the colour is danger, but
    // the symbol is still the drive.
    look.symbolName = expansion ? QStringLiteral("externaldrive.badge.timemachine") : QStringLiteral("memorychip");
    const QString badge = summary.compactBadgeText();
    // In English a badge "2 GB" gives "VM: 2 GB", an empty one "VM ON".
    look.title = kestText(QStringLiteral("VM"), QStringLiteral("Sanal Bellek"), std::nullopt, language) +
                 (badge.isEmpty() ? QStringLiteral(" ON") : QStringLiteral(": ") + badge);
    look.helpText =
        kestText(QStringLiteral("Virtual Memory active — click to open KestMemory"),
                 QStringLiteral("Sanal Bellek aktif — KestMemory ile yönetmek için tıklayın"), std::nullopt, language);
    return look;
}

KestVirtualMemoryHeaderPill::KestVirtualMemoryHeaderPill(QObject* parent, Launcher launcher)
    : QObject(parent), launcher_(std::move(launcher)) {
    // click() calls the launcher unchecked, and calling an empty std::function throws.
    if (!launcher_) launcher_ = [] { return KestSuiteApp::of(KestAppIdentity::kestMemory).launchInBackground(); };
    // Set directly, so the getters are filled from the start without a signal.
    look_ = look(summary_, language_);
}

void KestVirtualMemoryHeaderPill::setSummary(const KestVirtualMemorySummary& summary) {
    if (summary == summary_) return;
    summary_ = summary;
    recompute();
}

void KestVirtualMemoryHeaderPill::setLanguageCode(const QString& code) {
    // An unknown code selects English; it does not keep the current language.
    setLanguage(KestLanguage::fromRawValue(code).value_or(KestLanguage::en));
}

void KestVirtualMemoryHeaderPill::setLanguage(KestLanguage language) {
    if (language == language_) return;
    language_ = language;
    recompute();
}

void KestVirtualMemoryHeaderPill::setHandlesTap(bool handles) {
    if (handles == handlesTap_) return;
    handlesTap_ = handles;
    Q_EMIT handlesTapChanged();
}

void KestVirtualMemoryHeaderPill::recompute() {
    const Look next = look(summary_, language_);
    if (next == look_) return;
    look_ = next;
    Q_EMIT changed();
}

QColor KestVirtualMemoryHeaderPill::fillColor() const {
    QColor c = look_.color;
    c.setAlphaF(0.2f);
    return c;
}

QColor KestVirtualMemoryHeaderPill::strokeColor() const {
    QColor c = look_.color;
    c.setAlphaF(0.45f);
    return c;
}

QString KestVirtualMemoryHeaderPill::symbolGlyph() const {
    return kestSymbolGlyph(look_.symbolName);
}

void KestVirtualMemoryHeaderPill::click() {
    if (onTap_) {
        onTap_();
        return;
    }
    if (handlesTap_) {
        Q_EMIT tapped();
        return;
    }
    // A default QFuture is not valid, so the first click gets through. The bool result is not
    // read: a finished launch allows another even if it failed.
    if (launch_.isValid() && !launch_.isFinished()) return;  // one launch per wait
    launch_ = launcher_();
}
