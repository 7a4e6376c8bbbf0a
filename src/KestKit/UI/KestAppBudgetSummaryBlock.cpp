/*
 * Builds a spending summary from an application name, an optional budget and a list of warnings,
 * and hands it to QML. Inputs arrive through setInputs(), either from the host or from
 * followStore(), which copies the store's current values; both end in recompute(). That calls the
 * static look(), which uses spendRow() for each of the two rows, and compares the result with the
 * stored one. Separate signals then announce only the parts that differ, and the getters read from
 * the stored look.
 */
#include "KestKit/UI/KestAppBudgetSummaryBlock.h"

#include "KestKit/Design/KestTheme.h"
#include "KestKit/UI/KestCreditsUIFormatter.h"
#include "KestKit/UI/KestLanguageAwareUIState.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// Arabic-Indic digits pull the " / " between two amounts into right-to-left order ("50 / 12.5" on
// screen); a left-to-right mark after the first amount keeps the row in reading order.
QString keptInOrder(const QString& amount) {
    // Looks for Arabic-Indic digits by their bidirectional class, so an amount in European digits
    // comes back unchanged. U+200E is the invisible left-to-right mark.
    for (const QChar c : amount)
        if (c.direction() == QChar::DirAN) return amount + QChar(0x200E);
    return amount;
}

// KestSpendRowLook is a plain struct without Q_GADGET, so QML cannot read its fields; the row
// crosses over as a map, and these keys are the names QML has to use.
QVariantMap rowMap(const KestSpendRowLook& row) {
    return {{QStringLiteral("label"), row.label},
            {QStringLiteral("amountText"), row.amountText},
            {QStringLiteral("hasCap"), row.hasCap},
            {QStringLiteral("ratio"), row.ratio},
            {QStringLiteral("tint"), row.tint}};
}

}  // namespace

KestSpendRowLook KestAppBudgetSummaryBlock::spendRow(const QString& label, double spent, std::optional<double> limit,
                                                     std::optional<double> ratio, bool exceeded,
                                                     KestLanguage language) {
    const auto fc = [language](double credits) { return KestCreditsUIFormatter::formatCredits(credits, language); };
    const QString unit = kestViewText(QStringLiteral("cr"), QStringLiteral("kr"), language);
    KestSpendRowLook row;
    row.label = label;
    // A limit of zero, below zero, infinite or NaN counts as no cap. This also keeps the division
    // below from ever dividing by zero.
    row.hasCap = limit && *limit > 0 && std::isfinite(*limit);
    double r = 0;
    // A NaN ratio is treated as missing, so the row falls back to its own sum: 30 spent of 40
    // gives 0.75. Without a ratio and a usable cap, r stays 0.
    if (ratio && !std::isnan(*ratio))
        r = *ratio;  // the gateway's ratio wins; an infinite one reads as full
    else if (row.hasCap && std::isfinite(spent))
        r = spent / *limit;
    // Stored unclamped, so 1.5 stays 1.5; only the printed percentage is limited.
    row.ratio = r;
    if (row.hasCap) {
        // Clamping comes before the integer conversion, which would be undefined for an infinite
        // value: an infinite ratio prints 999%, a negative one 0%.
        const double percent = std::clamp(std::round(r * 100), 0.0, 999.0);
        row.amountText = keptInOrder(fc(spent)) + QStringLiteral(" / ") + keptInOrder(fc(*limit)) + QLatin1Char(' ') +
                         unit + QStringLiteral(" (") + QString::number(qint64(percent)) + QStringLiteral("%)");
    } else {
        row.amountText = fc(spent) + QLatin1Char(' ') + unit + QStringLiteral(" · ") +
                         kestViewText(QStringLiteral("No cap"), QStringLiteral("Limitsiz"), language);
    }
    // The colour follows the unrounded ratio, so 0.996 prints as 100% but still gets the warning
    // colour. A ratio given without a cap colours the row too.
    row.tint = r >= 1 || exceeded ? KestGlassTokens::danger()
               : r >= 0.8         ? KestGlassTokens::warning()
                                  : KestGlassTokens::success();
    return row;
}

KestAppBudgetSummaryLook KestAppBudgetSummaryBlock::look(const QString& appName,
                                                         const std::optional<KestAppBudgetStatus>& budget,
                                                         const QList<KestBudgetWarning>& warnings,
                                                         KestLanguage language) {
    const auto t = [language](const QString& en, const QString& tr) { return kestViewText(en, tr, language); };
    // The name is cleaned and limited once, before it is joined into the title or the no-budget
    // text.
    const QString name = KestCreditsUIFormatter::plainOutsideText(appName, 80);
    KestAppBudgetSummaryLook look;
    look.title = t(name + QStringLiteral(" Spending"), name + QStringLiteral(" Harcaması"));
    look.titleSymbol = QStringLiteral("gauge.with.dots.needle.33percent");
    if (budget) {
        // Exceeded is tested first, so a budget with both flags set shows the cap-reached badge.
        if (budget->exceeded) {
            look.badgeText = t(QStringLiteral("Cap Reached"), QStringLiteral("Limit Doldu"));
            look.badgeColor = KestGlassTokens::danger();
        } else if (budget->nearLimit) {
            look.badgeText = t(QStringLiteral("Near Cap"), QStringLiteral("Limite Yakın"));
            look.badgeColor = KestGlassTokens::warning();
        }
        look.hasBudget = true;
        const auto daily = budget->effectiveDailyRatio();
        const auto monthly = budget->effectiveMonthlyRatio();
        // The exceeded flag covers the whole budget, so it reaches a row only if that row's own
        // ratio is at least 1; otherwise a month over its cap would turn today's row red as well.
        look.today = spendRow(t(QStringLiteral("Today"), QStringLiteral("Bugün")), budget->spentTodayCredits,
                              budget->dailyLimitCredits, daily, budget->exceeded && daily.value_or(0) >= 1, language);
        look.month =
            spendRow(t(QStringLiteral("This Month"), QStringLiteral("Bu Ay")), budget->spentMonthCredits,
                     budget->monthlyLimitCredits, monthly, budget->exceeded && monthly.value_or(0) >= 1, language);
    } else {
        look.noBudgetText = t(QStringLiteral("No spending cap configured for ") + name + QStringLiteral(" yet."),
                              name + QStringLiteral(" için henüz harcama limiti tanımlanmadı."));
    }
    // Runs with or without a budget, and keeps the order in which the warnings came.
    for (const KestBudgetWarning& warning : warnings) {
        const bool critical = warning.isCritical();
        look.warnings.append(
            {warning.id(),
             KestCreditsUIFormatter::plainOutsideText(warning.message, KestCreditsUIFormatter::wrappedLimit),
             critical ? QStringLiteral("exclamationmark.octagon.fill")
                      : QStringLiteral("exclamationmark.triangle.fill"),
             critical ? KestGlassTokens::danger() : KestGlassTokens::warning()});
    }
    return look;
}

KestAppBudgetSummaryBlock::KestAppBudgetSummaryBlock(QObject* parent) : QObject(parent) {
    // Fills the look directly, so the getters return the no-budget state before any input arrives.
    look_ = look(appName_, budget_, warnings_, language_);
}

void KestAppBudgetSummaryBlock::setInputs(const QString& appName, const std::optional<KestAppBudgetStatus>& budget,
                                          const QList<KestBudgetWarning>& warnings) {
    appName_ = appName;
    budget_ = budget;
    warnings_ = warnings;
    recompute();
}

void KestAppBudgetSummaryBlock::setStore(KestCreditsViewStore* store) {
    // From here on a change in the store replaces whatever setInputs() was given earlier.
    if (!store_.reset(store, this, &KestAppBudgetSummaryBlock::followStore)) return;
    Q_EMIT storeChanged();
    followStore();
}

void KestAppBudgetSummaryBlock::followStore() {
    // When the handle yields no store, the last inputs stay on display.
    if (!store_.get()) return;
    setInputs(store_->currentAppName(), store_->currentAppBudget(), store_->budgetWarnings());
}

void KestAppBudgetSummaryBlock::setLanguageCode(const QString& code) {
    setLanguage(KestLanguage::fromRawValue(code).value_or(KestLanguage::en));
}

void KestAppBudgetSummaryBlock::setLanguage(KestLanguage language) {
    if (language == language_) return;
    language_ = language;
    recompute();
}

void KestAppBudgetSummaryBlock::recompute() {
    KestAppBudgetSummaryLook next = look(appName_, budget_, warnings_, language_);
    if (next == look_) return;
    // The differences are worked out before the move below, which empties next and overwrites the
    // old look.
    const bool today = next.today != look_.today, month = next.month != look_.month;
    const bool warningList = next.warnings != look_.warnings;
    // A field added to the summary look must be listed here too, unless it gets its own signal;
    // otherwise a change in it alone is stored without any signal.
    const bool rest = std::tie(next.title, next.titleSymbol, next.badgeText, next.badgeColor, next.hasBudget,
                               next.noBudgetText) != std::tie(look_.title, look_.titleSymbol, look_.badgeText,
                                                              look_.badgeColor, look_.hasBudget, look_.noBudgetText);
    look_ = std::move(next);
    // Signals go out only after look_ is replaced, so a handler that calls a getter sees the new
    // values.
    if (rest) Q_EMIT changed();
    if (today) Q_EMIT todayChanged();
    if (month) Q_EMIT monthChanged();
    if (warningList) Q_EMIT warningsChanged();
}

QVariantMap KestAppBudgetSummaryBlock::today() const {
    return rowMap(look_.today);
}
QVariantMap KestAppBudgetSummaryBlock::month() const {
    return rowMap(look_.month);
}

QVariantList KestAppBudgetSummaryBlock::warnings() const {
    QVariantList list;
    for (const KestBudgetWarningLook& warning : look_.warnings) {
        // Copies of the warning colour become a faint fill and a stronger outline by changing
        // alpha alone, so all three share one hue.
        QColor fill = warning.color, stroke = warning.color;
        fill.setAlphaF(0.14f);
        stroke.setAlphaF(0.32f);
        list.append(QVariantMap{{QStringLiteral("id"), warning.id},
                                {QStringLiteral("message"), warning.message},
                                {QStringLiteral("symbol"), warning.symbol},
                                {QStringLiteral("color"), warning.color},
                                {QStringLiteral("fill"), fill},
                                {QStringLiteral("stroke"), stroke}});
    }
    return list;
}
