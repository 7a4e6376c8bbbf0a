/*
 * Turns which members are reachable, the two app counts, the language and the layout into a list
 * of numbered chips, and turns a press on a chip into a command to that chip's member. Setters and
 * finished look-ups all end in one recompute, which rebuilds the whole list and signals the
 * change. The chip number ties the halves together: it is given when the list is built, checked
 * when a chip is pressed, and used as the index of the command table when sending. Slow work runs
 * on the scheduler with copied values and posts its result back, where a guarded pointer is
 * checked before the strip is touched. A press on chip 4 goes through a confirmation before it
 * reaches the sending step.
 */
#include "KestKit/Design/KestSuiteQuickActionsStrip.h"

#include "KestKit/Design/KestSymbols.h"
#include "KestKit/Design/KestTheme.h"
#include "KestKit/Localization/KestLocalization.h"

#include <QVariantMap>

namespace {

using Kind = KestSuiteCommandKind;
constexpr KestSuiteApp memory = KestSuiteApp::of(KestAppIdentity::kestMemory);
constexpr KestSuiteApp reaper = KestSuiteApp::of(KestAppIdentity::kestReaper);
constexpr KestSuiteApp sensors = KestSuiteApp::of(KestAppIdentity::kestSensors);

// One tint per member: violet for memory, rose for reaper, cyan for sensors. Chips 2 and 4 take
// the theme's warning and danger colours instead.
const QColor violet(169, 139, 255);
const QColor rose(255, 107, 129);
const QColor cyan(56, 232, 255);

// One chip's command and texts.
struct Action {
    // Decides the route in send: headless kinds go through the bus, the others through the
    // context's hand-over.
    Kind kind;
    KestSuiteApp target;
    // Read only on the hand-over route, where it is passed on with the envelope.
    bool bringToFront;
    // Shown when a hand-over is delivered, or when a headless command succeeds without a summary
    // of its own.
    const char* feedbackEN;
    const char* feedbackTR;
};
// Row order is part of the contract: chip n uses actions[n - 1], so chip 4 reads index 3,
// reaperAllFrozen. Inserting or moving a row without renumbering the add calls in chipsFor would
// make a chip send another chip's command.
const Action actions[9] = {
    {Kind::memorySmartOffload, memory, false, "Sent Smart RAM Offload to KestMemory",
     "KestMemory Akıllı RAM Açma tetiklendi"},
    {Kind::memoryThawAll, memory, false, "Sent Thaw All command to KestMemory",
     "KestMemory tüm donukları uyandırma komutu gönderildi"},
    {Kind::memoryOpenDiskLab, memory, true, "Opening KestMemory Virtual Disk Lab",
     "KestMemory Sanal Disk Laboratuvarı açılıyor"},
    {Kind::reaperAllFrozen, reaper, false, "Sent Kill All Frozen command to KestReaper",
     "KestReaper'e donmuş uygulamaları öldürme komutu gönderildi"},
    {Kind::reaperOpenCrosshair, reaper, false, "KestReaper window targeter activated",
     "KestReaper pencere hedefleme nişangahı açıldı"},
    {Kind::reaperToggleQuickHUD, reaper, false, "Toggled KestReaper Quick HUD",
     "KestReaper Hızlı Öldür HUD açıldı/kapatıldı"},
    {Kind::reaperOpenAnalytics24h, reaper, true, "Opening KestReaper 24h Analytics",
     "KestReaper 24 Saatlik Analiz açılıyor"},
    {Kind::sensorsToggleHUD, sensors, false, "Toggled KestSensors Floating HUD",
     "KestSensors Masaüstü HUD açıldı/kapatıldı"},
    {Kind::sensorsOpenThermalsPower, sensors, true, "Opening KestSensors Thermals & Power",
     "KestSensors Sıcaklık ve Fan ekranı açılıyor"},
};

// The literals are decoded as UTF-8 because Turkish letters such as ş, ğ and ı do not exist in
// Latin-1.
QString t(const char* en, const char* tr, KestLanguage language) {
    return kestText(QString::fromUtf8(en), QString::fromUtf8(tr), std::nullopt, language);
}

}  // namespace

// Works from its arguments alone, so the same state gives the same chips. Numbers are fixed per
// command and leave gaps when chips are absent: with only memory reachable, 3 frozen apps and the
// regular layout the result is 1, 2, 3; with no frozen count it is 1, 3; in the compact layout
// with that count it is 1, 2. The order of the reachable list does not matter, since the groups
// are tested in a fixed order.
QList<KestSuiteQuickActionsStrip::Chip> KestSuiteQuickActionsStrip::chipsFor(const QList<KestSuiteApp>& reachable,
                                                                             std::optional<qint64> frozenAppCount,
                                                                             std::optional<qint64> problematicCount,
                                                                             bool compact, KestLanguage language) {
    QList<Chip> chips;
    const auto add = [&](int number, QString title, const char* symbol, QColor tint, bool emphasized,
                         const char* helpEN, const char* helpTR) {
        // The compact layout drops the three chips whose table rows have bringToFront set. A row
        // that gains or loses that flag needs this list changed by hand to keep the two in step.
        if (compact && (number == 3 || number == 7 || number == 9)) return;
        chips.append(
            {number, std::move(title), QString::fromLatin1(symbol), t(helpEN, helpTR, language), tint, emphasized});
    };
    if (reachable.contains(memory)) {
        add(1, t("Smart RAM Offload", "Akıllı RAM Aç", language), "bolt.fill", violet, false,
            "Trigger KestMemory smart memory offload in the background",
            "Arka planda KestMemory akıllı bellek rahatlatmayı çalıştır");
        // Unlike chip 4, this chip exists only with a known count of at least 1; an unknown count
        // and zero both hide it.
        if (frozenAppCount && *frozenAppCount >= 1) {
            const QString n = QString::number(*frozenAppCount);
            add(2, kestText("Thaw Apps (" + n + ")", "Donukları Uyandır (" + n + ")", std::nullopt, language),
                "sun.max.fill", KestGlassTokens::warning(), false, "Resume all apps frozen by KestMemory",
                "KestMemory tarafından dondurulan tüm uygulamaları uyandır");
        }
        add(3, t("Virtual Disk Lab", "Sanal Disk Lab", language), "externaldrive.badge.timemachine", violet, false,
            "Open KestMemory Virtual Disk & mmap Pool Lab", "KestMemory Sanal Disk ve Bellek Havuzu Laboratuvarını aç");
    }
    if (reachable.contains(reaper)) {
        // Chip 4 stays visible without a count, and the count only changes its look: with 2
        // problematic apps it reads "Kill Frozen (2)" and is emphasized, with 0 or an unknown
        // count it is plain "Kill Frozen".
        const bool counted = problematicCount && *problematicCount >= 1;
        const QString n = counted ? QString::number(*problematicCount) : QString();
        add(4,
            counted ? kestText("Kill Frozen (" + n + ")", "Donmuşları Öldür (" + n + ")", std::nullopt, language)
                    : t("Kill Frozen", "Donmuşları Öldür", language),
            "xmark.octagon.fill", KestGlassTokens::danger(), counted,
            "Terminate unresponsive or frozen apps via KestReaper",
            "Yanıt vermeyen/donmuş uygulamaları KestReaper ile sonlandır");
        add(5, t("Target Window", "Pencere Hedefle", language), "scope", rose, false,
            "Activate KestReaper crosshair to click-kill any frozen window",
            "Herhangi bir donmuş pencereyi tıklayıp öldürmek için KestReaper nişangahını aç");
        add(6, t("Quick Kill HUD", "Hızlı Öldür HUD", language), "bolt.circle.fill", rose, false,
            "Toggle KestReaper floating Quick Kill HUD", "KestReaper yüzen Hızlı Öldürme panelini aç/kapat");
        add(7, t("24h Usage", "24s Analiz", language), "chart.bar.xaxis", rose, false,
            "Open KestReaper 24h CPU / RAM / Disk analytics", "KestReaper 24 saatlik CPU / RAM / Disk analizini aç");
    }
    if (reachable.contains(sensors)) {
        add(8, t("Sensors HUD", "Sensors HUD", language), "rectangle.inset.topright.filled", cyan, false,
            "Show or hide the KestSensors floating desktop telemetry HUD",
            "KestSensors masaüstü yüzen sensör HUD'unu aç/kapat");
        add(9, t("Thermals & Fan", "Sıcaklık & Fan", language), "thermometer.medium", cyan, false,
            "Open KestSensors live thermal sensors, fan RPM & power view",
            "KestSensors canlı sıcaklık sensörleri, fan RPM ve güç ekranını aç");
    }
    return chips;
}

QString KestSuiteQuickActionsStrip::headlessFeedback(const KestSuiteCommandResult& result, const QString& ownText,
                                                     KestSuiteApp target, KestLanguage language) {
    // The summary wins whatever the outcome, so a failed command that explains itself shows that
    // explanation rather than the generic text below.
    if (!result.summary.isEmpty()) return result.summary;
    if (result.succeeded) return ownText;
    const QString m = target.rawValue();
    return kestText(m + QStringLiteral(" CLI is unavailable"), m + QStringLiteral(" CLI bulunamadı"), std::nullopt,
                    language);
}

// The context is kept as a pointer and not owned, so it must outlive the strip. No look-up starts
// here: the chip list stays empty until refresh or setReachable has supplied members.
KestSuiteQuickActionsStrip::KestSuiteQuickActionsStrip(QObject* parent, KestSuiteStatusContext& context)
    : QObject(parent), context_(&context) {}

// Both fields are set before refresh, which copies them for its worker. The chips shown do not
// change until that look-up comes back.
void KestSuiteQuickActionsStrip::setCurrentApp(KestSuiteApp member) {
    currentApp_ = member;
    hasCurrentApp_ = true;
    refresh();
}

// A missing summary clears the count, which removes chip 2 at the next recompute instead of
// leaving an old number on screen.
void KestSuiteQuickActionsStrip::setSummary(const std::optional<KestVirtualMemorySummary>& summary) {
    frozenAppCount_ = summary ? std::optional<qint64>(summary->frozenAppCount) : std::nullopt;
    recompute();
}

// The whole status is kept, not just its count, because press also needs the names of the
// unresponsive apps for its question.
void KestSuiteQuickActionsStrip::setReaperStatus(const std::optional<KestReaperLiveStatus>& status) {
    reaperStatus_ = status;
    recompute();
}

void KestSuiteQuickActionsStrip::setLanguage(KestLanguage language) {
    language_ = language;
    recompute();
}

// A code that names no language falls back to English.
void KestSuiteQuickActionsStrip::setLanguageCode(const QString& code) {
    setLanguage(KestLanguage::fromRawValue(code).value_or(KestLanguage::en));
}

void KestSuiteQuickActionsStrip::setCompact(bool compact) {
    compact_ = compact;
    recompute();
}

QString KestSuiteQuickActionsStrip::text(const QString& en, const QString& tr) const {
    return kestText(en, tr, std::nullopt, language_);
}

// Everything the worker needs is copied into locals first, so it never reads the strip's fields
// while the main thread may be changing them. The result returns through setReachable.
void KestSuiteQuickActionsStrip::refresh() {
    // Each call takes a new number, and only the newest may publish. If calls 1 and 2 overlap and
    // 1 finishes last, its result is dropped because 1 no longer equals generation_.
    const quint64 generation = ++generation_;
    const KestSuiteStatusContext context = *context_;
    const bool hasCurrent = hasCurrentApp_;
    const KestSuiteApp current = currentApp_;
    QPointer<KestSuiteQuickActionsStrip> self(this);
    Scheduler* scheduler = context_->scheduler;
    scheduler->runDetached(TaskPriority::utility, [=](const TaskHandle&) {
        QList<KestSuiteApp> reachable;
        // The host's own member is tested first, so no reachability check is spent on it.
        for (KestSuiteApp member : {memory, reaper, sensors})
            if (!(hasCurrent && member == current) && context.isReachable(member)) reachable << member;
        scheduler->post(QPointer<QObject>(self.data()), [self, generation, reachable] {
            // An older look-up that finishes late does not undo a newer one.
            if (!self || generation != self->generation_) return;
            self->setReachable(reachable);
        });
    });
}

// Filters out the host's own member again because a host may call this directly with an unfiltered
// list. The call does not advance generation_, so a look-up still running replaces this list when
// it lands.
void KestSuiteQuickActionsStrip::setReachable(const QList<KestSuiteApp>& members) {
    reachable_.clear();
    for (KestSuiteApp member : members)
        if (!(hasCurrentApp_ && member == currentApp_)) reachable_ << member;
    recompute();
}

// The single place where chips_ is filled, so every input setter must end here. The signal is sent
// even when the new list equals the old one. An open confirmation is left alone and keeps the
// wording it was asked with.
void KestSuiteQuickActionsStrip::recompute() {
    const std::optional<qint64> problematic =
        reaperStatus_ ? std::optional<qint64>(reaperStatus_->problematicCount) : std::nullopt;
    chips_ = chipsFor(reachable_, frozenAppCount_, problematic, compact_, language_);
    Q_EMIT changed();
}

QString KestSuiteQuickActionsStrip::headerTitle() const {
    return text(QStringLiteral("Suite Actions"), QStringLiteral("Suite Hızlı İşlemler"));
}
QString KestSuiteQuickActionsStrip::confirmTitle() const {
    return text(QStringLiteral("Kill"), QStringLiteral("Öldür"));
}
QString KestSuiteQuickActionsStrip::cancelTitle() const {
    return text(QStringLiteral("Cancel"), QStringLiteral("Vazgeç"));
}

QVariantList KestSuiteQuickActionsStrip::chipList() const {
    QVariantList list;
    for (const Chip& chip : chips_) {
        // Copies, so that setting the alpha leaves the chip's own tint opaque for the text colour.
        // An emphasized chip gets a stronger fill and stroke, 0.30 and 0.65 against 0.14 and 0.32,
        // and white text.
        QColor fill = chip.tint, stroke = chip.tint;
        fill.setAlphaF(chip.emphasized ? 0.30f : 0.14f);
        stroke.setAlphaF(chip.emphasized ? 0.65f : 0.32f);
        list.append(QVariantMap{{"number", chip.number},
                                {"title", chip.title},
                                {"symbolGlyph", kestSymbolGlyph(chip.symbolName)},
                                {"helpText", chip.helpText},
                                {"fillColor", fill},
                                {"strokeColor", stroke},
                                {"textColor", chip.emphasized ? QColor(Qt::white) : chip.tint}});
    }
    return list;
}

// Ignores a number that is not among the chips shown now, such as a late press on a chip that has
// just vanished. This also keeps the table index in send within range, because chip numbers run
// from 1 to 9.
void KestSuiteQuickActionsStrip::press(int number) {
    bool shown = false;
    for (const Chip& chip : chips_)
        shown |= chip.number == number;
    if (!shown) return;
    if (number != 4) return send(number);

    // Ending other programs asks first, naming how many and, when known, which.
    const qint64 count = reaperStatus_ ? reaperStatus_->problematicCount : 0;
    QStringList names;
    if (reaperStatus_)
        for (const QString& name : reaperStatus_->unresponsiveAppNames) {
            // Control and format characters are removed so that a name cannot break the line or
            // reorder the question's text, as a right-to-left override would. Surrogates belong to
            // neither category, so emoji and other characters outside the basic plane survive.
            QString plain;
            for (QChar c : name)
                if (!c.isNonCharacter() && c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
                    plain += c;
            // Names with nothing visible left are skipped, so the joined list has no empty
            // entries; the rest are cut at 60 characters.
            if (!plain.trimmed().isEmpty()) names << plain.trimmed().left(60);
        }
    // With no status or a count of 0 the question names no number. With a count of 2 and the names
    // A and B it becomes "Kill 2 frozen apps? A, B".
    QString question = count >= 1 ? text(QStringLiteral("Kill %1 frozen apps?").arg(count),
                                         QStringLiteral("%1 donmuş uygulama sonlandırılsın mı?").arg(count))
                                  : text(QStringLiteral("Kill all frozen apps?"),
                                         QStringLiteral("Tüm donmuş uygulamalar sonlandırılsın mı?"));
    // Both limits are needed: eight names of 60 characters with their separators make 494
    // characters, which the second limit cuts to 300.
    if (!names.isEmpty()) question += u' ' + names.mid(0, 8).join(QStringLiteral(", ")).left(300);
    // A host callback replaces the strip's own confirmation entirely, so confirmationPending_ is
    // not touched. The answer may arrive after the strip is gone, hence the guarded pointer.
    if (confirm_) {
        QPointer<KestSuiteQuickActionsStrip> self(this);
        confirm_(question, [self](bool yes) {
            if (self && yes) self->send(4);
        });
        return;
    }
    // Text and flag are both set before the signal, so a listener reads a matching pair. Pressing
    // again while a question is open replaces its text.
    confirmationText_ = question;
    confirmationPending_ = true;
    Q_EMIT confirmationChanged();
}

// The flag is cleared before anything is sent, so a second answer to the same question does
// nothing and the command goes out at most once per question.
void KestSuiteQuickActionsStrip::answerConfirmation(bool confirmed) {
    if (!confirmationPending_) return;
    confirmationPending_ = false;
    Q_EMIT confirmationChanged();
    if (confirmed) send(4);
}

void KestSuiteQuickActionsStrip::deliver(const QString& feedbackText) {
    if (onFeedback_) onFeedback_(feedbackText);
    Q_EMIT feedback(feedbackText);
}

// Expects a number from 1 to 9 and does not check it; press does that for the callers. Chip 4 must
// come here only after a yes.
void KestSuiteQuickActionsStrip::send(int number) {
    const Action& action = actions[number - 1];
    // Taken at the moment of the press, so the feedback keeps this language even if the setting
    // changes while the command runs.
    const KestLanguage language = language_;
    const QString own =
        kestText(QString::fromUtf8(action.feedbackEN), QString::fromUtf8(action.feedbackTR), std::nullopt, language);
    const QString target = action.target.rawValue();
    QPointer<KestSuiteQuickActionsStrip> self(this);
    // Without a host member set, memory is given as the sending side.
    const KestSuiteApp from = hasCurrentApp_ ? currentApp_ : memory;

    if (KestSuiteCommand::isHeadlessFeature(action.kind)) {
        const KestSuiteApp member = action.target;
        context_->bus->execute(context_->headlessRequest(action.kind, from, member), this,
                               [self, own, member, language](const KestSuiteCommandResult& result) {
                                   if (self) self->deliver(headlessFeedback(result, own, member, language));
                               });
        return;
    }
    const KestSuiteStatusContext context = *context_;
    const KestSuiteCommandEnvelope envelope = KestSuiteStatusContext::envelope(action.kind, from, action.target);
    const bool front = action.bringToFront;
    Scheduler* scheduler = context_->scheduler;
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        const auto outcome = context.handOver(envelope, front);
        QString message;
        // There is no default branch, so a compiler that checks enum switches can point out a new
        // outcome; one left unhandled would deliver an empty message.
        switch (outcome) {
            case KestSuiteStatusContext::HandOver::delivered:
                message = own;
                break;
            case KestSuiteStatusContext::HandOver::notInstalled:
                message = kestText(target + QStringLiteral(" is not installed"),
                                   target + QStringLiteral(" kurulu değil"), std::nullopt, language);
                break;
            case KestSuiteStatusContext::HandOver::notWritten:
                message = kestText(QStringLiteral("Failed to send command to %1.").arg(target),
                                   QStringLiteral("%1 uygulamasına komut gönderilemedi.").arg(target), std::nullopt,
                                   language);
                break;
            case KestSuiteStatusContext::HandOver::notStarted:
                message = kestText(QStringLiteral("%1 could not be started.").arg(target),
                                   QStringLiteral("%1 başlatılamadı.").arg(target), std::nullopt, language);
                break;
        }
        // Feedback must reach the host's callback and the signal on the main thread, so the worker
        // only builds the text and posts it. The strip may have been destroyed meanwhile, in which
        // case the message is dropped.
        scheduler->post(QPointer<QObject>(self.data()), [self, message] {
            if (self) self->deliver(message);
        });
    });
}
