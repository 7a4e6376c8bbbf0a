/*
 * Turns a progress record into the texts, colours and step list that a banner shows. look()
 * computes all of that from its arguments alone; the setters store an input and call recompute(),
 * which emits changed() when the result differs. User actions go the other way: cancel() and
 * dismiss() check the action in the current look, then run the stored callback and emit a signal.
 * An input that affects the look must therefore go through its setter, or the view and the
 * permitted action become stale.
 */
#include "KestKit/Design/KestOffloadProgressBanner.h"

#include "KestKit/Design/KestSymbols.h"
#include "KestKit/Design/KestTheme.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Utilities/KestFormattersAndHashes.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace {

struct StepTitle {
    const char* en;
    const char* tr;
};
// Indexed by step number minus one; the loop in look() runs over four steps and needs four rows
// here.
constexpr StepTitle stepTitles[] = {
    {"1. Measure RAM", "1. Bellek Ölçümü"},
    {"2. Freeze Idle Apps", "2. Pasifleri Dondur"},
    {"3. Swap Wave", "3. Swap Dalgası"},
    {"4. Release & Verify", "4. İade & Sonuç"},
};

QString text(const char* en, const char* tr, KestLanguage language) {
    return kestText(QString::fromUtf8(en), QString::fromUtf8(tr), std::nullopt, language);
}

}  // namespace

double KestOffloadProgressBanner::boundedFraction(double fractionCompleted) {
    // NaN has to be caught first because clamp would return it unchanged. The infinities need no
    // such care and become 0 or 1.
    if (std::isnan(fractionCompleted)) return 0;
    return std::clamp(fractionCompleted, 0.0, 1.0);
}

double KestOffloadProgressBanner::fillWidth(double fraction, double availableWidth) {
    const double width = std::max(availableWidth, 0.0);
    const double f = boundedFraction(fraction);
    if (f <= 0) return 0;
    // A started bar shows at least 6 units but never more than the space it has: 0.01 of 200 is 2
    // and becomes 6, while in a space of 4 it becomes 4. A fraction of zero has already returned
    // 0.
    return std::min(std::max(f * width, 6.0), width);
}

QString KestOffloadProgressBanner::plainLine(const QString& text) {
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), 300));
    for (const QChar c : text) {
        // Control characters, line breaks and tabs among them, are dropped without a space in
        // their place, and they do not count towards the limit of 300 UTF-16 units.
        if (c.category() == QChar::Other_Control) continue;
        if (out.size() == 300) break;
        out.append(c);
    }
    // Never end on half a surrogate pair.
    if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
    return out;
}

KestOffloadProgressBanner::Look KestOffloadProgressBanner::look(const KestMemoryOffloadLiveProgress& p,
                                                                KestLanguage language, bool compact, bool hasCancel,
                                                                bool hasDismiss) {
    Look look;
    // Completion comes first, so a finished run shows the success colour even if the last pressure
    // reading was critical. An unrecognised pressure falls through to violet.
    if (p.isCompletedSummary)
        look.accentColor = KestGlassTokens::success();
    else if (p.livePressure == QStringLiteral("critical"))
        look.accentColor = KestGlassTokens::danger();
    else if (p.livePressure == QStringLiteral("warning"))
        look.accentColor = KestGlassTokens::warning();
    else
        look.accentColor = KestGlassTokens::accentViolet();

    look.showsActivity = p.isRunning;
    look.badgeText = p.isCompletedSummary ? text("DONE", "TAMAMLANDI", language)
                                          : text("STEP ", "ADIM ", language) + QString::number(p.stepIndex) + u'/' +
                                                QString::number(p.totalSteps);
    look.phaseTitle = plainLine(kestText(p.phaseTitleEN, p.phaseTitleTR, std::nullopt, language));
    // Without a positive target there is nothing to compare with, so the bytes text stays empty,
    // as it does once the run stops.
    if (p.isRunning && p.targetBytes > 0)
        look.bytesText = KestByteFormatter::format(p.allocatedBytes) + QStringLiteral(" / ") +
                         KestByteFormatter::format(p.targetBytes);
    look.fraction = boundedFraction(p.fractionCompleted);
    // Taken from the bounded fraction, so it stays within 0 to 100; 0.625 gives 62.5 and so 63.
    look.percentage = qint64(std::round(look.fraction * 100));  // halves away from zero
    // At most one action is offered: cancel belongs to a running operation and dismiss to a
    // stopped one. Without the matching handler flag the action stays empty, and cancel() and
    // dismiss() then do nothing.
    if (p.isRunning && hasCancel)
        look.action = QStringLiteral("cancel");
    else if (!p.isRunning && hasDismiss)
        look.action = QStringLiteral("dismiss");
    look.cancelText = text("Cancel", "İptal", language);
    look.detailText = plainLine(kestText(p.detailEN, p.detailTR, std::nullopt, language));

    if (!compact) {
        for (int index = 1; index <= 4; ++index) {
            Step step;
            step.title = text(stepTitles[index - 1].en, stepTitles[index - 1].tr, language);
            // While step 3 is running, 1 and 2 are done, 3 is current and 4 is pending. If the run
            // stops without completing, step 3 turns pending too, since being current requires a
            // running operation.
            const bool done = p.isCompletedSummary || index < p.stepIndex;
            step.current = p.isRunning && index == p.stepIndex;
            step.state = done ? StepState::done : step.current ? StepState::current : StepState::pending;
            step.color = done           ? KestGlassTokens::success()
                         : step.current ? look.accentColor
                                        : KestGlassTokens::textMuted();
            step.backgroundOpacity = step.current ? 0.22 : done ? 0.14 : 0.06;
            step.symbolName = done           ? QStringLiteral("checkmark.circle.fill")
                              : step.current ? QStringLiteral("bolt.circle.fill")
                                             : QStringLiteral("circle");
            look.steps.append(step);
        }
    }
    return look;
}

// Fills the look directly, without a signal, so the getters are valid before any setter is called.
KestOffloadProgressBanner::KestOffloadProgressBanner(QObject* parent) : QObject(parent) {
    look_ = look(progress_, language_, compact_, hasCancel_, hasDismiss_);
}

void KestOffloadProgressBanner::recompute() {
    const Look next = look(progress_, language_, compact_, hasCancel_, hasDismiss_);
    // Different inputs can give the same look, for instance a fraction change too small to alter
    // any text still alters the bar, but a new detail in the unused language alters nothing.
    // Stopping here spares the view a needless refresh.
    if (next == look_) return;
    look_ = next;
    Q_EMIT changed();
}

void KestOffloadProgressBanner::setProgress(const KestMemoryOffloadLiveProgress& progress) {
    // Compared field by field: a NaN fraction makes a record unequal to itself, so recompute then.
    if (progress == progress_) return;
    progress_ = progress;
    recompute();
}

void KestOffloadProgressBanner::setLanguage(KestLanguage language) {
    if (language == language_) return;
    language_ = language;
    recompute();
}

// An unknown code selects English here instead of keeping the previous language.
void KestOffloadProgressBanner::setLanguageCode(const QString& code) {
    setLanguage(KestLanguage::fromRawValue(code).value_or(KestLanguage::en));
}

void KestOffloadProgressBanner::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    look_ = look(progress_, language_, compact_, hasCancel_, hasDismiss_);
    Q_EMIT changed();  // the metrics change even when the look's values do not
}

// Functions cannot be compared, so the callback is always replaced; the look is recomputed only
// when having one or not changes.
void KestOffloadProgressBanner::setOnCancel(std::function<void()> onCancel) {
    onCancel_ = std::move(onCancel);
    setHasCancel(bool(onCancel_));
}

void KestOffloadProgressBanner::setOnDismiss(std::function<void()> onDismiss) {
    onDismiss_ = std::move(onDismiss);
    setHasDismiss(bool(onDismiss_));
}

void KestOffloadProgressBanner::setHasCancel(bool has) {
    if (has == hasCancel_) return;
    hasCancel_ = has;
    recompute();
}

void KestOffloadProgressBanner::setHasDismiss(bool has) {
    if (has == hasDismiss_) return;
    hasDismiss_ = has;
    recompute();
}

QString KestOffloadProgressBanner::stateGlyph() const {
    return kestSymbolGlyph(u"checkmark.seal.fill");
}
QString KestOffloadProgressBanner::dismissGlyph() const {
    return kestSymbolGlyph(u"xmark");
}

QVariantList KestOffloadProgressBanner::steps() const {
    QVariantList list;
    for (const Step& step : look_.steps) {
        // The background is the step's own colour with its alpha replaced, so the two stay matched
        // when the accent changes.
        QColor background = step.color;
        background.setAlphaF(float(step.backgroundOpacity));
        list.append(QVariantMap{
            {QStringLiteral("title"), step.title},
            {QStringLiteral("color"), step.color},
            {QStringLiteral("backgroundColor"), background},
            {QStringLiteral("glyph"), kestSymbolGlyph(step.symbolName)},
            {QStringLiteral("bold"), step.state != StepState::pending || step.current},
        });
    }
    return list;
}

QVariantMap KestOffloadProgressBanner::metrics() const {
    const bool c = compact_;
    return {
        {QStringLiteral("spacing"), c ? 6 : 8},           {QStringLiteral("horizontalPadding"), c ? 10 : 14},
        {QStringLiteral("verticalPadding"), c ? 8 : 10},  {QStringLiteral("cornerRadius"), c ? 10 : 11},
        {QStringLiteral("stateSymbolSize"), c ? 12 : 14}, {QStringLiteral("badgeFont"), c ? 9.0 : 9.5},
        {QStringLiteral("titleFont"), c ? 11.0 : 12.5},   {QStringLiteral("bytesFont"), c ? 9.5 : 10.5},
        {QStringLiteral("percentFont"), c ? 10.5 : 11.5}, {QStringLiteral("cancelFont"), c ? 9.5 : 10.5},
        {QStringLiteral("barHeight"), c ? 5 : 7},         {QStringLiteral("detailFont"), c ? 9.5 : 10.5},
    };
}

void KestOffloadProgressBanner::cancel() {
    // The action is tested again here because a click can arrive after the run has ended.
    if (look_.action != QStringLiteral("cancel")) return;
    // The flag can be set without a callback, so the function is tested before the call. The
    // callback runs before the signal, which is emitted even if the callback has already changed
    // the progress.
    if (onCancel_) onCancel_();
    Q_EMIT cancelRequested();
}

void KestOffloadProgressBanner::dismiss() {
    // Mirrors cancel(): nothing happens while the operation runs, as the action is then never
    // "dismiss".
    if (look_.action != QStringLiteral("dismiss")) return;
    if (onDismiss_) onDismiss_();
    Q_EMIT dismissRequested();
}
