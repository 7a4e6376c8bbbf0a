// The memory pill and the offload banner as models: tables of inputs and what they show, the
// click rules, and outputs recomputed only when an input changes.
#include "KestKit/Design/KestOffloadProgressBanner.h"
#include "KestKit/Design/KestTheme.h"
#include "KestKit/Design/KestVirtualMemoryHeaderPill.h"

#include <gtest/gtest.h>
#include <QPromise>
#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace {

constexpr qint64 GB = 1'000'000'000;

// Sizes follow from the counts: one pool stands for 64 GB and one RAM disk for 2 GB. With the
// defaults nothing is expanded, which is the state that reads "VM ON".
KestVirtualMemorySummary summary(const char* pressure, qint64 pools = 0, qint64 ramDisks = 0, qint64 swapUsed = 0,
                                 qint64 swapTotal = 0) {
    KestVirtualMemorySummary s;
    s.pressureLevel = QString::fromLatin1(pressure);
    s.activeDiskPoolCount = pools;
    s.diskPoolVirtualBytes = pools * 64 * GB;
    s.mountedRAMDiskCount = ramDisks;
    s.ramDiskTotalBytes = ramDisks * 2 * GB;
    s.swapUsedBytes = swapUsed;
    s.swapTotalBytes = swapTotal;
    return s;
}

}  // namespace

// The colour is settled in a fixed order: critical pressure first, then violet for pools or RAM
// disks, then warning, then cyan. The symbol depends only on pools and RAM disks, so swap alone
// keeps the chip.
TEST(KestVirtualMemoryHeaderPill, LookFollowsTheSummary) {
    const QString disk = QStringLiteral("externaldrive.badge.timemachine");
    const QString chip = QStringLiteral("memorychip");
    struct Row {
        const char* what;
        KestVirtualMemorySummary s;
        KestLanguage language;
        QColor color;
        QString symbol, title;
    };
    // The row "RAM disk alone" has pressure "warning" and is still violet, which shows that disks
    // outrank a warning. Pressure names match by exact case: "Critical" with a pool falls through
    // to violet, and "CRITICAL" without one to cyan.
    const Row rows[] = {
        {"calm", summary("normal"), KestLanguage::en, KestGlassTokens::accentCyan(), chip, "VM ON"},
        {"calm, Turkish", summary("normal"), KestLanguage::tr, KestGlassTokens::accentCyan(), chip, "Sanal Bellek ON"},
        {"warning", summary("warning"), KestLanguage::en, KestGlassTokens::warning(), chip, "VM ON"},
        {"critical with pools", summary("critical", 1), KestLanguage::en, KestGlassTokens::danger(), disk,
         "VM: Pool 64.00 GB"},
        {"Critical is not critical", summary("Critical", 1), KestLanguage::en, KestGlassTokens::accentViolet(), disk,
         "VM: Pool 64.00 GB"},
        {"CRITICAL, no expansion, reads calm", summary("CRITICAL"), KestLanguage::en, KestGlassTokens::accentCyan(),
         chip, "VM ON"},
        {"swap only", summary("normal", 0, 0, 500'000'000, GB), KestLanguage::en, KestGlassTokens::accentCyan(), chip,
         "VM: Swap 500.0 MB"},
        {"swap only, warning", summary("warning", 0, 0, 500'000'000, GB), KestLanguage::en, KestGlassTokens::warning(),
         chip, "VM: Swap 500.0 MB"},
        {"RAM disk alone", summary("warning", 0, 1), KestLanguage::en, KestGlassTokens::accentViolet(), disk,
         "VM: RAMDisk 2.00 GB"},
        {"Turkish keeps the badge", summary("normal", 1, 0, GB, GB), KestLanguage::tr, KestGlassTokens::accentViolet(),
         disk, "Sanal Bellek: Pool 64.00 GB + Swap 1.00 GB"},
    };
    for (const Row& row : rows) {
        const auto look = KestVirtualMemoryHeaderPill::look(row.s, row.language);
        EXPECT_EQ(look.color, row.color) << row.what;
        EXPECT_EQ(look.symbolName, row.symbol) << row.what;
        EXPECT_EQ(look.title, row.title) << row.what;
    }
    // The help text changes with the language but not with the pressure or the pools.
    EXPECT_EQ(KestVirtualMemoryHeaderPill::look(summary("normal"), KestLanguage::tr).helpText,
              QStringLiteral("Sanal Bellek aktif — KestMemory ile yönetmek için tıklayın"));
    EXPECT_EQ(KestVirtualMemoryHeaderPill::look(summary("critical", 1), KestLanguage::en).helpText,
              QStringLiteral("Virtual Memory active — click to open KestMemory"));
}

TEST(KestVirtualMemoryHeaderPill, ClickRunsTheHostsActionElseLaunchesOnce) {
    int launches = 0;
    // The promise lets the test decide when a launch ends: its future stays unfinished until
    // finish() is called below.
    QPromise<bool> pending;
    // The launcher is passed in, so a click only raises the counter and no program is started.
    KestVirtualMemoryHeaderPill pill(nullptr, [&] {
        ++launches;
        return pending.future();
    });
    pending.start();
    pill.click();
    pill.click();  // the first launch has not finished
    EXPECT_EQ(launches, 1);
    pending.addResult(true);
    pending.finish();
    // No event loop runs between finish() and this click, so the pill must accept a new launch as
    // soon as the earlier future is finished.
    pill.click();
    EXPECT_EQ(launches, 2);

    QSignalSpy tapped(&pill, &KestVirtualMemoryHeaderPill::tapped);
    // From here on the host handles taps, first by the signal and then by a callback. Neither may
    // start the program, so launches is still 2 at the end.
    pill.setHandlesTap(true);
    pill.click();
    EXPECT_EQ(tapped.count(), 1);
    int hostTaps = 0;
    pill.setOnTap([&] { ++hostTaps; });
    pill.click();
    EXPECT_EQ(hostTaps, 1);
    EXPECT_EQ(launches, 2);
}

// Setters compare what the pill would show, not what they were given: a new summary with the same
// look must not emit changed, or views would update for nothing.
TEST(KestVirtualMemoryHeaderPill, RecomputedOnlyWhenAnInputChanges) {
    KestVirtualMemoryHeaderPill pill;
    QSignalSpy changed(&pill, &KestVirtualMemoryHeaderPill::changed);
    // A fresh pill already looks like normal pressure in English, so setting both explicitly
    // changes nothing.
    pill.setSummary(summary("normal"));
    pill.setLanguageCode(QStringLiteral("en"));
    EXPECT_EQ(changed.count(), 0);
    KestVirtualMemorySummary other = summary("normal");
    other.physicalUsedBytes = 5;  // a figure the pill does not show
    pill.setSummary(other);
    EXPECT_EQ(changed.count(), 0);
    pill.setSummary(summary("warning"));
    pill.setLanguageCode(QStringLiteral("tr"));
    // One signal for the pressure and one for the language.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(pill.title(), QStringLiteral("Sanal Bellek ON"));
    // alphaF() returns a float here, so the literal needs its f: 0.2 as a double is a slightly
    // different number and would not compare equal.
    EXPECT_EQ(pill.fillColor().alphaF(), 0.2f);
    EXPECT_FALSE(pill.symbolGlyph().isEmpty());
}

namespace {

// The two flags are independent, so a test can also build a record that claims to be running and
// finished at once. The Turkish detail is always empty, which the fallback test relies on.
KestMemoryOffloadLiveProgress run(bool running, bool finished, qint64 step, double fraction,
                                  const char* pressure = "normal") {
    KestMemoryOffloadLiveProgress p;
    p.isRunning = running;
    p.isCompletedSummary = finished;
    p.stepIndex = step;
    p.totalSteps = 4;
    p.fractionCompleted = fraction;
    p.phaseTitleEN = QStringLiteral("Swap wave");
    p.phaseTitleTR = QStringLiteral("Swap dalgası");
    p.detailEN = QStringLiteral("Writing pages");
    p.detailTR = QStringLiteral("");
    p.allocatedBytes = 1'500'000'000;
    p.targetBytes = 4 * GB;
    p.livePressure = QString::fromLatin1(pressure);
    return p;
}

using State = KestOffloadProgressBanner::StepState;
// Takes only the state of each step, so a whole row of steps can be compared with one list.
QList<State> states(const KestOffloadProgressBanner::Look& look) {
    QList<State> out;
    for (const auto& step : look.steps)
        out << step.state;
    return out;
}

}  // namespace

// After the progress and the language, look takes three flags: compact, whether cancel is offered
// and whether dismiss is offered. The cases below switch them one at a time.
TEST(KestOffloadProgressBanner, StatesBadgesAndActions) {
    // Cancel and dismiss are both offered, but a finished run shows dismiss only, and its byte
    // figures are dropped.
    const auto finished = KestOffloadProgressBanner::look(run(false, true, 4, 1), KestLanguage::en, false, true, true);
    EXPECT_EQ(finished.accentColor, KestGlassTokens::success());
    EXPECT_FALSE(finished.showsActivity);
    EXPECT_EQ(finished.badgeText, QStringLiteral("DONE"));
    EXPECT_TRUE(finished.bytesText.isEmpty());
    EXPECT_EQ(finished.action, QStringLiteral("dismiss"));
    EXPECT_EQ(states(finished), QList<State>(4, State::done));
    EXPECT_EQ(finished.steps[0].symbolName, QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(KestOffloadProgressBanner::look(run(false, true, 4, 1), KestLanguage::tr, false, true, true).badgeText,
              QStringLiteral("TAMAMLANDI"));
    // Only cancel is offered here. A finished run has nothing to cancel, so no action is left.
    EXPECT_EQ(KestOffloadProgressBanner::look(run(false, true, 4, 1), KestLanguage::en, false, true, false).action,
              QString());

    const auto running = KestOffloadProgressBanner::look(run(true, false, 3, 0.5), KestLanguage::en, false, true, true);
    EXPECT_TRUE(running.showsActivity);
    EXPECT_EQ(running.badgeText, QStringLiteral("STEP 3/4"));
    EXPECT_EQ(running.bytesText, QStringLiteral("1.50 GB / 4.00 GB"));
    EXPECT_EQ(running.action, QStringLiteral("cancel"));
    // The step index counts from 1 and the list from 0: at step 3 of 4, entries 0 and 1 are done,
    // entry 2 is current and entry 3 pending.
    EXPECT_EQ(states(running), (QList<State>{State::done, State::done, State::current, State::pending}));
    EXPECT_EQ(running.steps[2].backgroundOpacity, 0.22);
    EXPECT_EQ(running.steps[2].color, KestGlassTokens::accentViolet());
    EXPECT_EQ(running.steps[3].color, KestGlassTokens::textMuted());
    EXPECT_EQ(KestOffloadProgressBanner::look(run(true, false, 3, 0.5), KestLanguage::tr, false, false, true).badgeText,
              QStringLiteral("ADIM 3/4"));
    // The mirror case: the run is going on and only dismiss is offered, so again there is no
    // action.
    EXPECT_EQ(KestOffloadProgressBanner::look(run(true, false, 3, 0.5), KestLanguage::en, false, false, true).action,
              QString());

    auto noTarget = run(true, false, 1, 0.1);
    // Without a target there is nothing to measure against, so the whole text is left out although
    // 1.5 GB are already allocated.
    noTarget.targetBytes = 0;
    EXPECT_TRUE(KestOffloadProgressBanner::look(noTarget, KestLanguage::en, false, false, false).bytesText.isEmpty());

    // The ends of the range: step 0 comes before the first step, so all four are pending; step 5
    // is past the last, so all four are done although the run still goes on.
    EXPECT_EQ(states(KestOffloadProgressBanner::look(run(true, false, 0, 0), KestLanguage::en, false, false, false)),
              QList<State>(4, State::pending));
    EXPECT_EQ(states(KestOffloadProgressBanner::look(run(true, false, 5, 1), KestLanguage::en, false, false, false)),
              QList<State>(4, State::done));
    // A finished run whose record still says running: the pill at the step is done and current.
    const auto both = KestOffloadProgressBanner::look(run(true, true, 2, 1), KestLanguage::en, false, false, false);
    // Here steps[1] is the step at index 2. Done decides its colour, success, while being current
    // still gives it the stronger background of 0.22.
    EXPECT_EQ(both.steps[1].state, State::done);
    EXPECT_TRUE(both.steps[1].current);
    EXPECT_EQ(both.steps[1].backgroundOpacity, 0.22);
    EXPECT_EQ(both.steps[1].color, KestGlassTokens::success());

    struct Accent {
        const char* pressure;
        bool finished;
        QColor color;
    };
    // A finished run is green even under critical pressure. An unknown or differently spelled
    // pressure falls back to violet. At least one entry must name Accent, because the loop's list
    // type is deduced from it.
    for (const Accent& row : {Accent{"critical", false, KestGlassTokens::danger()},
                              {"warning", false, KestGlassTokens::warning()},
                              {"Critical", false, KestGlassTokens::accentViolet()},
                              {"", false, KestGlassTokens::accentViolet()},
                              {"critical", true, KestGlassTokens::success()}})
        EXPECT_EQ(KestOffloadProgressBanner::look(run(!row.finished, row.finished, 1, 0.2, row.pressure),
                                                  KestLanguage::en, false, false, false)
                      .accentColor,
                  row.color)
            << row.pressure;

    // Compact leaves the step list out entirely, so a view needs no rule of its own to hide it.
    EXPECT_TRUE(KestOffloadProgressBanner::look(run(true, false, 2, 0.4), KestLanguage::en, true, false, false)
                    .steps.isEmpty());
    const auto turkishSteps =
        KestOffloadProgressBanner::look(run(true, false, 2, 0.4), KestLanguage::tr, false, false, false);
    EXPECT_EQ(turkishSteps.steps[3].title, QStringLiteral("4. İade & Sonuç"));
}

// The fraction is brought into 0 to 1 once, inside look, and both the percentage and the bar are
// taken from that value, so they cannot disagree on odd input.
TEST(KestOffloadProgressBanner, PercentageAndBarFromAClampedFraction) {
    struct Row {
        double fraction;
        qint64 percent;
        double fill;
    };  // fill for 200 points offered
    const double inf = std::numeric_limits<double>::infinity();
    // 0.004 is 0.4 % and rounds to 0, while 0.005 is half a percent and rounds up to 1. Both bars
    // would be 1 point or less and are raised to 6. NaN counts as 0 and infinity as 1.
    const Row rows[] = {{0, 0, 0},     {0.004, 0, 6}, {0.005, 1, 6},        {0.5, 50, 100},  {1, 100, 200},
                        {3, 100, 200}, {-0.5, 0, 0},  {std::nan(""), 0, 0}, {inf, 100, 200}, {1e300, 100, 200}};
    for (const Row& row : rows) {
        const auto look =
            KestOffloadProgressBanner::look(run(true, false, 1, row.fraction), KestLanguage::en, false, false, false);
        EXPECT_EQ(look.percentage, row.percent) << row.fraction;
        EXPECT_DOUBLE_EQ(KestOffloadProgressBanner::fillWidth(look.fraction, 200), row.fill) << row.fraction;
    }
    // The minimum of 6 points gives way to the width offered, here 4.
    EXPECT_EQ(KestOffloadProgressBanner::fillWidth(0.001, 4), 4);  // never wider than the bar
}

TEST(KestOffloadProgressBanner, OutsideTextsArePlainAndFallBackToEnglish) {
    auto p = run(true, false, 1, 0.1);
    const auto turkish = KestOffloadProgressBanner::look(p, KestLanguage::tr, false, false, false);
    EXPECT_EQ(turkish.detailText, QStringLiteral("Writing pages"));  // empty Turkish: the English detail
    EXPECT_EQ(turkish.phaseTitle, QStringLiteral("Swap dalgası"));
    // With the English detail gone as well, nothing is left to fall back to, and the text stays
    // empty.
    p.detailEN.clear();
    EXPECT_TRUE(KestOffloadProgressBanner::look(p, KestLanguage::tr, false, false, false).detailText.isEmpty());

    // The title mixes markup, a bell character, a line break and a very long tail, so one string
    // tests all three treatments.
    p.phaseTitleEN = QStringLiteral("<b>Bold</b>\u0007\n") + QString(10'000, u'x');
    const QString shown = KestOffloadProgressBanner::look(p, KestLanguage::en, false, false, false).phaseTitle;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("<b>Bold</b>x")));  // markup stays text, controls go
    // The limit counts the markup too: 11 characters of "<b>Bold</b>" leave 289 for the tail.
    EXPECT_EQ(shown.size(), 300);
}

// The methods check the action on show before they call the host, so a late or stray call from a
// view does no harm.
TEST(KestOffloadProgressBanner, ActionsOnlyWhenOfferedAndRecomputedOnlyOnChange) {
    KestOffloadProgressBanner banner;
    QSignalSpy changed(&banner, &KestOffloadProgressBanner::changed);
    int cancels = 0, dismissals = 0;
    banner.setProgress(run(true, false, 2, 0.3));
    // No callback is set and none is required: the call does nothing, and the count of 1 below
    // comes from the second cancel().
    banner.cancel();  // no action given yet
    banner.setOnCancel([&] { ++cancels; });
    banner.setOnDismiss([&] { ++dismissals; });
    banner.cancel();
    banner.dismiss();  // running: no dismiss control
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(dismissals, 0);
    // Each round builds a new but equal record, as a timer repeating the same progress would. The
    // signal count must not move.
    const int before = changed.count();
    for (int frame = 0; frame < 600; ++frame)
        banner.setProgress(run(true, false, 2, 0.3));
    EXPECT_EQ(changed.count(), before);
    // The finished record turns the action from cancel to dismiss, so the same dismiss() that was
    // ignored above now reaches the host.
    banner.setProgress(run(false, true, 4, 1));
    banner.dismiss();
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(banner.steps().size(), 4);
    // Compact changes the sizes and empties the step list, which had four entries just before; the
    // detail text keeps two lines.
    banner.setCompact(true);
    EXPECT_EQ(banner.metrics().value(QStringLiteral("barHeight")).toInt(), 5);
    EXPECT_EQ(banner.detailLines(), 2);
    EXPECT_TRUE(banner.steps().isEmpty());
}
