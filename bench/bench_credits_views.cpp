// The credits views, each figure beside its target, in one run:
//   format   100,000 credit amounts through formatCredits     vs ICU's decimal formatter alone (target <= 1.5x)
//   redraw   account changes with the pill and its open popover on screen, twice: what a gateway reply changes
//            (balance), and that with a warning and the error box coming and going (layout): the main thread's
//            processor time in the views' update and in the frame, the most it worked without a break between
//            two ticks of a 1-ms timer (target <= 4 ms), the longest gap of that timer beside it (on a loaded
//            machine mostly waiting for a core), and the time from a change to its frame
// Run under Xvfb with the software scene graph (bench/run_credits_views.sh). Medians of BENCH_RUNS
// (default 5) repetitions for the formatting figure.
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/UI/KestCreditsHeaderPill.h"
#include "KestKit/UI/KestCreditsUIFormatter.h"
#include "support/BenchMeasures.h"
#include "support/FakeCreditsStore.h"

#include <unicode/unum.h>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using bench::median;
using bench::pairedMedianMs;

// Amounts as an account shows them: small balances with cents, whole hundreds and large totals.
std::vector<double> sampleAmounts() {
    std::mt19937 random(20261227);
    std::uniform_real_distribution<double> small(0, 100), large(100, 1e7);
    std::vector<double> amounts;
    amounts.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        const double a = i % 3 == 0 ? large(random) : small(random);
        amounts.push_back(i % 5 == 0 ? std::round(a) : a);
    }
    return amounts;
}

void formatFigure() {
    const std::vector<double> amounts = sampleAmounts();
    for (const char* code : {"en", "tr"}) {
        const KestLanguage language = *KestLanguage::fromRawValue(QString::fromLatin1(code));
        UErrorCode status = U_ZERO_ERROR;
        UNumberFormat* icu = unum_open(UNUM_DECIMAL, nullptr, 0, code, nullptr, &status);
        unum_setAttribute(icu, UNUM_MAX_FRACTION_DIGITS, 2);
        unum_setAttribute(icu, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFEVEN);
        qsizetype sink = 0;
        KestCreditsUIFormatter::formatCredits(1, language);  // the formatters are made on first use
        const auto [ours, floor] = pairedMedianMs(
            [&] {
                for (double a : amounts)
                    sink += KestCreditsUIFormatter::formatCredits(a, language).size();
            },
            [&] {
                UChar buffer[64];
                for (double a : amounts) {
                    UErrorCode s = U_ZERO_ERROR;
                    sink += unum_formatDouble(icu, a, buffer, 64, nullptr, &s);
                }
            });
        unum_close(icu);
        std::printf("format %s  formatCredits %8.2f ms   ICU formatter alone %8.2f ms   ratio %.2f (target <= 1.5)%s\n",
                    code, ours, floor, ours / floor, sink == 42 ? " " : "");
    }
}

void redrawFigure() {
    kestRegisterDesignQmlModule();
    FakeCreditsStore store;
    store.signInSampleAccount();
    store.health = KestCreditsHealthStatus::healthy;

    QTemporaryDir folder;
    QFile scene(folder.filePath(QStringLiteral("Bench.qml")));
    if (!scene.open(QIODevice::WriteOnly)) return;
    scene.write(
        "import QtQuick\nimport KestKit.Design\nRectangle {\n  width: 420; height: 760; color: \"#14182a\"\n"
        "  required property KestCreditsViewStore fakeStore\n"
        "  KestCreditsHeaderPill { objectName: \"pill\"; x: parent.width - width - 16; y: 16; store: fakeStore }\n}\n");
    scene.close();
    QQuickView view;
    view.engine()->addImportPath(kestQmlImportPath());
    view.setInitialProperties({{QStringLiteral("fakeStore"), QVariant::fromValue<QObject*>(&store)}});
    view.setSource(QUrl::fromLocalFile(scene.fileName()));
    if (view.status() != QQuickView::Ready) {
        std::fprintf(stderr, "redraw: the scene did not load\n");
        return;
    }
    view.show();
    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { ++frames; });
    auto* pill = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("pill"));
    pill->property("model").value<KestCreditsHeaderPill*>()->setPopoverPresented(true);
    bench::pumpUntil([&] { return frames >= 5; }, 10000);
    bench::pumpUntil([] { return false; }, 300);  // let the popover settle

    // Two kinds of change, 200 of each after 20 that warm the glyph caches: what a gateway reply changes
    // (balance, today's spending, health), and the same with a warning and the error box coming and going,
    // which builds and drops rows and moves everything below them.
    for (const bool layout : {false, true}) {
        std::vector<double> latencies, publishWork, renderWork;
        QElapsedTimer sinceChange;
        int framesAtChange = 0;
        int changes = 0;
        bool waiting = false;
        constexpr int warmUp = 20;
        constexpr int measured = 200;
        bench::StallMeter meter(1);
        QTimer tick;
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (waiting || changes >= warmUp + measured) return;
            ++changes;
            store.account->availableMicros += 1'234'567;
            store.account->currentAppBudget->spentTodayCredits = double(changes % 60);
            store.health = KestCreditsHealthStatus(1 + changes % 3);
            if (layout) {
                if (changes % 2)
                    store.account->budgetWarnings =
                        QList<KestBudgetWarning>{{QStringLiteral("k"), QStringLiteral("warning"), std::nullopt,
                                                  QStringLiteral("Near the daily cap")}};
                else
                    store.account->budgetWarnings.reset();
                store.error =
                    changes % 4 == 0 ? std::optional<QString>(QStringLiteral("HTTP 503: later")) : std::nullopt;
            }
            framesAtChange = frames;
            sinceChange.start();
            waiting = true;
            const qint64 before = bench::threadCpuNanoseconds();
            store.publish();
            if (changes > warmUp) publishWork.push_back(double(bench::threadCpuNanoseconds() - before) / 1e6);
        });
        qint64 syncStart = 0;
        const auto sync = QObject::connect(&view, &QQuickWindow::beforeSynchronizing,
                                           [&] { syncStart = bench::threadCpuNanoseconds(); });
        const auto rendered = QObject::connect(&view, &QQuickWindow::afterRendering, [&] {
            if (changes > warmUp && waiting)
                renderWork.push_back(double(bench::threadCpuNanoseconds() - syncStart) / 1e6);
        });
        const auto swapped = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
            if (!waiting || frames <= framesAtChange) return;
            if (changes > warmUp) latencies.push_back(bench::msSince(sinceChange));
            if (changes == warmUp) meter.start();
            waiting = false;
        });
        tick.start();
        const bool done = bench::pumpUntil([&] { return changes >= warmUp + measured && !waiting; }, 60000, 1);
        meter.stop();
        tick.stop();
        QObject::disconnect(sync);
        QObject::disconnect(rendered);
        QObject::disconnect(swapped);
        std::printf(
            "redraw %-7s %d changes%s: the views' update %.2f ms median (worst %.2f), the frame %.2f ms median "
            "(worst %.2f); longest main-thread stall %.2f ms of work between two ticks of a 1-ms timer (target "
            "<= 4); longest gap %.2f ms, the main thread busy %.2f ms of it; change to frame on screen %.2f ms "
            "median\n",
            layout ? "layout" : "balance", int(publishWork.size()), done ? "" : " (gave up)", median(publishWork),
            bench::worst(publishWork), median(renderWork), bench::worst(renderWork), meter.busiestMs(),
            std::max(0.0, meter.longestMs() - 1), meter.busyInLongestMs(), median(latencies));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    formatFigure();
    redrawFigure();
    return 0;
}
