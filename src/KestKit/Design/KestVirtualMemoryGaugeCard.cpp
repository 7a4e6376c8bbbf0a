/*
 * Turns a memory summary, a language and an accent colour into the texts, colours, bars and tiles
 * of a gauge card, and runs the card's actions. Setters for these inputs store the value and call
 * `recompute`, which replaces the cached look that the getters read; widths stay outside it and
 * have their own signal. `refresh` looks for the member's tool and installation on a worker, and
 * its answer decides which actions are shown and allowed. Commands leave through the context's bus
 * or scheduler, and feedback from the bus reaches the host's callback first and then the card's
 * signal.
 */
#include "KestKit/Design/KestVirtualMemoryGaugeCard.h"

#include "KestKit/Design/KestTheme.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Utilities/KestFormattersAndHashes.h"

#include <QVariantMap>
#include <cmath>

namespace {

// The member that is looked up and that receives the commands; `sourceApp_` is the one they are
// sent from.
constexpr KestSuiteApp memory = KestSuiteApp::of(KestAppIdentity::kestMemory);
const QColor violet(169, 139, 255);
const QColor cyan(56, 232, 255);
const QColor green(71, 230, 193);

QString bytes(qint64 value) {
    return KestByteFormatter::format(value);
}
QString percent(double value) {
    return QString::number(qint64(std::round(std::clamp(value, 0.0, 100.0))));
}
// Infinity counts as 0 too. Turning NaN into 0 also lets the width setters compare values, since
// NaN differs from itself and would signal a change at each call.
double sane(double width) {
    return std::isfinite(width) && width > 0 ? width : 0;
}

}  // namespace

// Depends only on its arguments, so it can be called without a card. The order in which bars and
// tiles are appended is the order QML receives.
KestVirtualMemoryGaugeCard::Look KestVirtualMemoryGaugeCard::look(const KestVirtualMemorySummary& s,
                                                                  KestLanguage language, const QColor& accentColor) {
    const auto t = [language](const QString& en, const QString& tr) {
        return kestText(en, tr, std::nullopt, language);
    };
    Look look;
    const bool expansion = s.activeDiskPoolCount >= 1 || s.mountedSparseDiskCount >= 1 || s.mountedRAMDiskCount >= 1;
    // The first match wins: critical pressure hides the other states, and mounted pools or disks
    // come before swap. With one disk pool and some swap in use the colour is violet, not cyan.
    // The second bar takes the same colour.
    if (s.pressureLevel == QLatin1String("critical"))
        look.statusColor = KestGlassTokens::danger();
    else if (expansion)
        look.statusColor = violet;
    else if (s.swapUsedBytes >= 1)
        look.statusColor = cyan;
    else
        look.statusColor = KestGlassTokens::success();

    look.title =
        t(QStringLiteral("Virtual Memory & KestMemory Pools"), QStringLiteral("Sanal Bellek & KestMemory Havuzları"));
    look.statusBadge = s.isAnyVirtualMemoryActive() ? t(QStringLiteral("ACTIVE"), QStringLiteral("AÇIK"))
                                                    : t(QStringLiteral("STANDBY"), QStringLiteral("HAZIR"));
    look.showLiveBadge = s.isKestMemoryRunning;
    const qint64 allocated = s.totalVirtualAllocatedBytes();
    // With nothing allocated the badge text stays empty, which means it is not shown.
    if (allocated >= 1) {
        const QString effective = bytes(s.totalEffectiveMemoryCapacityBytes());
        look.effectiveBadge = t(QStringLiteral("Effective: ") + effective, QStringLiteral("Efektif: ") + effective);
    }

    // The percentage becomes a fraction without being limited here. At 104 the text says 100%
    // while the stored fraction is 1.04; `barList` and `fillWidth` bring it into range.
    const double p = s.physicalUsedPercent();
    look.bars.append({t(QStringLiteral("Physical RAM"), QStringLiteral("Fiziksel RAM")),
                      bytes(s.physicalUsedBytes) + QStringLiteral(" / ") + bytes(s.physicalTotalBytes) +
                          QStringLiteral(" (") + percent(p) + QStringLiteral("%)"),
                      p / 100, accentColor});
    const double v = s.virtualUsedPercent();
    look.bars.append({t(QStringLiteral("Virtual RAM Area (Swap + KestMemory)"),
                        QStringLiteral("Sanal RAM Alanı (Swap + KestMemory)")),
                      allocated < 1 ? t(QStringLiteral("0 B (Standby)"), QStringLiteral("0 B (Boşta)"))
                                    : bytes(s.totalVirtualUsedBytes()) + QStringLiteral(" / ") + bytes(allocated) +
                                          QStringLiteral(" (") + percent(v) + QStringLiteral("%)"),
                      v / 100, look.statusColor});

    const QString off = t(QStringLiteral("Off"), QStringLiteral("Kapalı"));
    const QString swapLabel = s.swapFileCount < 1 ? QStringLiteral("Swap")
                                                  : QStringLiteral("Swap (") + QString::number(s.swapFileCount) + u')';
    // Without any swap space the detail is empty and the tile shows no percentage or encryption
    // state.
    const QString swapDetail = s.swapTotalBytes < 1
                                   ? QString()
                                   : percent(s.swapUsedPercent()) + QStringLiteral("% • ") +
                                         (s.swapEncrypted ? QStringLiteral("Encrypted") : QStringLiteral("Plain"));
    look.tiles.append({swapLabel, bytes(s.swapUsedBytes) + QStringLiteral(" / ") + bytes(s.swapTotalBytes), swapDetail,
                       s.swapUsedBytes < 1 ? KestGlassTokens::textSecondary() : cyan});
    const bool pools = s.activeDiskPoolCount >= 1;
    look.tiles.append(
        {t(QStringLiteral("mmap Disk Pools"), QStringLiteral("Disk Bellek Havuzu")),
         pools ? bytes(s.diskPoolActualDiskBytes) + QStringLiteral(" / ") + bytes(s.diskPoolVirtualBytes) : off,
         s.diskPoolNames.join(QStringLiteral(", ")), pools ? violet : KestGlassTokens::textMuted()});
    const bool sparse = s.mountedSparseDiskCount >= 1;
    look.tiles.append(
        {t(QStringLiteral("Virtual Disk"), QStringLiteral("Sanal Disk")),
         sparse ? bytes(s.sparseDiskActualBytes) + QStringLiteral(" / ") + bytes(s.sparseDiskVirtualBytes) : off,
         s.sparseDiskNames.join(QStringLiteral(", ")), sparse ? green : KestGlassTokens::textMuted()});
    // This tile serves two states. A mounted RAM disk takes the value line, and otherwise the
    // frozen count stands there. Memory reclaimed from frozen applications takes the detail line
    // before the disk names, so with both present the names are not shown. Either state gives the
    // warning colour.
    const bool ramDisk = s.mountedRAMDiskCount >= 1;
    look.tiles.append(
        {t(QStringLiteral("RAM-Disk / Frozen"), QStringLiteral("RAM-Disk / Donuk")),
         ramDisk ? bytes(s.ramDiskTotalBytes)
                 : QString::number(s.frozenAppCount) + u' ' + t(QStringLiteral("frozen"), QStringLiteral("donuk")),
         s.reclaimedFromFrozenBytes >= 1 ? QStringLiteral("↓ ") + bytes(s.reclaimedFromFrozenBytes)
                                         : s.ramDiskNames.join(QStringLiteral(", ")),
         ramDisk || s.frozenAppCount >= 1 ? KestGlassTokens::warning() : KestGlassTokens::textMuted()});
    return look;
}

// For a width of 200, a fraction of 0.01 would fill 2 and is raised to 4, while 1.5 fills 200. The
// outer limit comes last so that the minimum cannot overflow a tiny bar: at width 3 the fill is 3.
double KestVirtualMemoryGaugeCard::fillWidth(double fraction, double width) {
    width = sane(width);
    if (std::isnan(fraction)) fraction = 0;
    const double minimum = fraction > 0 ? 4 : 0;
    return std::min(width, std::max(minimum, std::clamp(fraction, 0.0, 1.0) * width));
}

// Two columns and their gap need 2 * 260 + 14 = 534, and the padding adds 28, so the bars stand
// side by side from a card width of 562.
bool KestVirtualMemoryGaugeCard::barsSideBySideFor(double cardWidth) {
    return sane(cardWidth) - 2 * padding >= 2 * barColumnMinimum + barColumnSpacing;
}

int KestVirtualMemoryGaugeCard::tileColumnsFor(double cardWidth) {
    const double inner = std::max(0.0, sane(cardWidth) - 2 * padding);
    // n columns have n - 1 gaps, so one gap is added to the width before dividing by column plus
    // gap. A card 346 wide has 318 inside, and (318 + 8) / 163 gives exactly 2.
    const double columns = std::floor((inner + tileColumnSpacing) / (tileColumnMinimum + tileColumnSpacing));
    // At least one column remains even at width 0, before the host has measured the card.
    return int(std::clamp(columns, 1.0, 4.0));
}

KestVirtualMemoryGaugeCard::KestVirtualMemoryGaugeCard(QObject* parent, KestSuiteStatusContext& context)
    : QObject(parent), context_(&context) {
    // Fills the look at once, so that the first bindings find the bars and tiles of an empty
    // summary.
    recompute();
}

void KestVirtualMemoryGaugeCard::setSummary(const KestVirtualMemorySummary& summary) {
    summary_ = summary;
    recompute();
}

void KestVirtualMemoryGaugeCard::setLanguage(KestLanguage language) {
    language_ = language;
    recompute();
}

void KestVirtualMemoryGaugeCard::setLanguageCode(const QString& code) {
    setLanguage(KestLanguage::fromRawValue(code).value_or(KestLanguage::en));
}

void KestVirtualMemoryGaugeCard::setAccentColor(const QColor& color) {
    accentColor_ = color;
    recompute();
}

// Width affects only the arrangement, so the look is not rebuilt. The early return keeps repeated
// layout passes with the same width from signalling again.
void KestVirtualMemoryGaugeCard::setAvailableWidth(double width) {
    width = sane(width);
    if (width == availableWidth_) return;
    availableWidth_ = width;
    Q_EMIT layoutChanged();
}

void KestVirtualMemoryGaugeCard::setHeaderNaturalWidth(double width) {
    width = sane(width);
    if (width == headerNaturalWidth_) return;
    headerNaturalWidth_ = width;
    Q_EMIT layoutChanged();
}

// Compares with the room inside the padding: at a card width of 400, a header wider than 372 is
// stacked.
bool KestVirtualMemoryGaugeCard::headerStacked() const {
    return headerNaturalWidth_ > std::max(0.0, availableWidth_ - 2 * padding);
}

// Emits even when the new look equals the old one, because `changed` also serves properties kept
// outside it, such as `showActions` and `thawLabel`.
void KestVirtualMemoryGaugeCard::recompute() {
    look_ = look(summary_, language_, accentColor_);
    Q_EMIT changed();
}

// May be called again while a look-up is running; only the answer to the latest call is stored.
void KestVirtualMemoryGaugeCard::refresh() {
    const quint64 generation = ++generation_;
    // The worker uses this copy and does not reach through the card, which may be gone before the
    // look-ups end.
    const KestSuiteStatusContext context = *context_;
    QPointer<KestVirtualMemoryGaugeCard> self(this);
    Scheduler* scheduler = context_->scheduler;
    scheduler->runDetached(TaskPriority::utility, [=](const TaskHandle&) {
        const bool tool = context.isCLIAvailable(memory);
        const bool installed = memory.isInstalled(context.desktop);
        scheduler->post(QPointer<QObject>(self.data()), [self, generation, tool, installed] {
            // The card is tested before its counter is read. An answer with an older number is
            // dropped, so a slow look-up cannot overwrite a later one.
            if (!self || generation != self->generation_) return;
            self->setMemberPresence(tool, installed);
        });
    });
}

// Does not raise the counter, so the answer of a `refresh` still under way replaces what a host
// sets here.
void KestVirtualMemoryGaugeCard::setMemberPresence(bool toolFound, bool installed) {
    toolFound_ = toolFound;
    installed_ = installed;
    recompute();
}

QString KestVirtualMemoryGaugeCard::smartOffloadLabel() const {
    return kestText(QStringLiteral("Smart Offload"), QStringLiteral("Akıllı RAM Aç"), std::nullopt, language_);
}

QString KestVirtualMemoryGaugeCard::thawLabel() const {
    const QString n = QString::number(summary_.frozenAppCount);
    return kestText(QStringLiteral("Thaw (") + n + u')', QStringLiteral("Uyandır (") + n + u')', std::nullopt,
                    language_);
}

QVariantList KestVirtualMemoryGaugeCard::barList() const {
    QVariantList list;
    for (const Bar& bar : look_.bars) {
        QColor end = bar.tint;
        // The end of the bar's gradient is the same colour at 55% opacity.
        end.setAlphaF(0.55f);
        list.append(QVariantMap{{"title", bar.title},
                                {"valueText", bar.valueText},
                                {"fraction", std::isfinite(bar.fraction) ? std::clamp(bar.fraction, 0.0, 1.0) : 0.0},
                                {"minimumFill", bar.fraction > 0 ? 4.0 : 0.0},
                                {"tint", bar.tint},
                                {"tintEnd", end}});
    }
    return list;
}

QVariantList KestVirtualMemoryGaugeCard::tileList() const {
    QVariantList list;
    for (const Tile& tile : look_.tiles)
        list.append(
            QVariantMap{{"label", tile.label}, {"value", tile.value}, {"detail", tile.detail}, {"tint", tile.tint}});
    return list;
}

// A failure without a summary gives an empty text, so the done text never stands for a command
// that failed.
QString KestVirtualMemoryGaugeCard::headlessFeedback(const KestSuiteCommandResult& result, const QString& doneText) {
    if (result.succeeded && result.summary.isEmpty()) return doneText;
    return result.summary;
}

void KestVirtualMemoryGaugeCard::runHeadless(KestSuiteCommandKind kind, const QString& doneEN, const QString& doneTR) {
    // Language and callback are taken when the command starts. A change of either while it runs
    // does not affect this answer.
    const KestLanguage language = language_;
    const auto onFeedback = onFeedback_;
    QPointer<KestVirtualMemoryGaugeCard> self(this);
    // The bus answers on the main thread even after the card has gone: the host still hears.
    context_->bus->execute(context_->headlessRequest(kind, sourceApp_, memory), context_->bus,
                           [self, onFeedback, language, doneEN, doneTR](const KestSuiteCommandResult& result) {
                               const QString text =
                                   headlessFeedback(result, kestText(doneEN, doneTR, std::nullopt, language));
                               // The callback is held by value and needs no card, whereas the
                               // signal is sent only while the card exists.
                               if (onFeedback) onFeedback(text);
                               if (self) Q_EMIT self->feedback(text);
                           });
}

void KestVirtualMemoryGaugeCard::smartOffload() {
    // QML can invoke this whatever buttons it shows, so the condition for showing the action is
    // checked here as well.
    if (!showActions()) return;
    runHeadless(KestSuiteCommandKind::memorySmartOffload, QStringLiteral("Completed KestMemory Smart RAM Offload"),
                QStringLiteral("KestMemory Akıllı RAM Açma tamamlandı"));
}

void KestVirtualMemoryGaugeCard::thaw() {
    // Also stops when the summary counts no frozen applications, in which case there is nothing to
    // thaw.
    if (!showThaw()) return;
    runHeadless(KestSuiteCommandKind::memoryThawAll, QStringLiteral("Thawed all frozen apps via KestMemory CLI"),
                QStringLiteral("KestMemory CLI ile donuk uygulamalar uyandırıldı"));
}

void KestVirtualMemoryGaugeCard::openDiskLab() {
    // Needs the member itself to be installed; finding only its command-line tool is not enough.
    if (!showDiskLab()) return;
    const KestSuiteStatusContext context = *context_;
    // Built before the worker starts, so the task holds its own envelope and context and can
    // finish after the card has gone. Nothing is reported back through `feedback`.
    const KestSuiteCommandEnvelope envelope =
        KestSuiteStatusContext::envelope(KestSuiteCommandKind::memoryOpenDiskLab, sourceApp_, memory);
    context_->scheduler->runDetached(TaskPriority::userInitiated,
                                     [context, envelope](const TaskHandle&) { context.handOver(envelope, true); });
}
