// The AI settings card, each figure beside its floor or limit, in one run:
//   rows      buildRows over 2,000 catalogue models and 50 local ones  vs sorting the same rows alone (≤ 2×, ≤ 5 ms)
//   keystroke one search keystroke in the model browser (filter and list) over those rows      (≤ 2 ms)
//   stall     the longest main-thread gap while 24 keystrokes are typed into the open browser   (≤ 16 ms)
//   requests  what the card's first appearance asks of the account gateway and the catalogue host
// Medians of BENCH_RUNS (default 5) repetitions; prints one line per figure.
#include "KestKit/AI/KestUnifiedModelRows.h"
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/Scheduling/QtScheduler.h"
#include "KestKit/UI/KestAISettingsCard.h"
#include "support/AISettingsWorld.h"
#include "support/BenchMeasures.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

using bench::median;
using bench::pairedMedianMs;

// 2,000 catalogue models and 50 local ones: 20 the catalogue knows, 30 it does not.
std::pair<KestAIModelCatalogDocument, QList<KestAIDiscoveredLocalModel>> largeCatalogue() {
    auto document = KestAIModelCatalogDocument::fromJsonBytes(AISample::catalogue(2000 - 9)).value();
    QList<KestAIDiscoveredLocalModel> local;
    for (int i = 0; i < 50; ++i) {
        KestAIDiscoveredLocalModel found;
        found.providerId = i % 2 ? QStringLiteral("ollama") : QStringLiteral("lmstudio");
        found.apiModelId = i < 20 ? QStringLiteral("model-%1").arg(i * 7) : QStringLiteral("own-%1").arg(i);
        found.id = found.providerId + QLatin1Char('/') + found.apiModelId;
        found.displayName = found.apiModelId;
        found.sizeBytes = 4'000'000'000LL + i;
        if (i < 20) found.catalogMatch = document.model(found.apiModelId);
        local.append(found);
    }
    return {document, local};
}

void line(const char* name, double ours, double floor, const char* floorName) {
    std::printf("%-9s %8.3f ms   %-32s %8.3f ms   ratio %.2f\n", name, ours, floorName, floor, ours / floor);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);

    // rows
    const auto [document, local] = largeCatalogue();
    const double memory = KestUnifiedCatalogBuilder::physicalMemoryGiB();
    QList<KestUnifiedModelRowItem> built =
        KestUnifiedCatalogBuilder::buildRows(document, local, KestLanguage::en, memory);
    // The same rows in the order the builder collects them before its sort: managed, local, catalogue.
    QList<KestUnifiedModelRowItem> unsorted = built;
    std::reverse(unsorted.begin(), unsorted.end());
    qsizetype sink = 0;
    const auto [buildMs, sortMs] = pairedMedianMs(
        [&] { sink += KestUnifiedCatalogBuilder::buildRows(document, local, KestLanguage::en, memory).size(); },
        [&] {
            QList<KestUnifiedModelRowItem> rows = unsorted;
            KestUnifiedCatalogBuilder::sortRows(rows);
            sink += rows.size();
        });
    std::printf("rows      %lld rows from %lld models and %lld local ones\n", qlonglong(built.size()),
                qlonglong(document.models.size()), qlonglong(local.size()));
    line("rows", buildMs, sortMs, "sortRows of the same rows alone");

    // The card over the stores on loopback stubs, with that catalogue served.
    QtScheduler scheduler;
    AISettingsWorld world(scheduler);
    world.catalogHost.serve(AISettingsWorld::ok(AISample::catalogue(2000 - 9)));
    world.manager.saveToken(QStringLiteral("tok-bench"));
    kestRegisterDesignQmlModule();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QTemporaryDir folder;
    QFile scene(folder.filePath(QStringLiteral("Card.qml")));
    if (!scene.open(QIODevice::WriteOnly)) return 1;
    scene.write(
        "import QtQuick\nimport KestKit.Design\nItem { width: 640; height: 1400\n"
        "  KestAISettingsCard { width: parent.width } }\n");
    scene.close();
    QQuickView view;
    view.engine()->addImportPath(kestQmlImportPath());
    view.setSource(QUrl::fromLocalFile(scene.fileName()));
    if (view.status() != QQuickView::Ready) return 1;
    auto* card = view.rootObject()->findChild<KestAIUnifiedSettingsCard*>(QStringLiteral("aiSettingsCardModel"));
    view.show();
    card->setCreditsStore(&world.credits);
    card->setCatalogStore(&world.catalog);
    bench::pumpUntil([&] { return card->rowCount() > 2000 && !world.catalog.isSyncing(); }, 60000);

    // requests
    std::printf(
        "requests  first appearance: %d account (/v1/me), %d catalogue, %d Ollama, %d LM Studio (want 1 and 1)\n",
        world.count("/v1/me"), world.catalogueRequests(), int(world.ollama.requests().size()),
        int(world.lmStudio.requests().size()));

    // keystroke: the model alone, then typed into the open browser with the view drawing.
    const QString typed = QStringLiteral("vendor 3 model 1");
    std::vector<double> keystrokes;
    for (int r = 0; r < bench::runs(); ++r) {
        for (int i = 1; i <= typed.size(); ++i)
            keystrokes.push_back(bench::timeMs([&] { card->uiState()->setSearchQuery(typed.left(i)); }));
        card->uiState()->setSearchQuery({});
    }
    std::printf("keystroke median %.3f ms, worst %.3f ms over %zu keystrokes, %d rows (limit 2 ms)\n",
                median(keystrokes), bench::worst(keystrokes), keystrokes.size(), card->rowCount());

    card->uiState()->setShowAllModels(true);
    bench::pumpUntil([] { return false; }, 300);
    std::vector<double> gaps;
    for (int r = 0; r < bench::runs(); ++r) {
        bench::StallMeter meter(1);
        meter.start();
        for (int i = 1; i <= 24; ++i) {
            card->uiState()->setSearchQuery(QStringLiteral("vendor 3 model 1 of vendor").left(i));
            bench::pumpUntil([] { return false; }, 16);  // a frame between keystrokes, as a typist gives
        }
        meter.stop(true);
        gaps.push_back(meter.longestMs());
        card->uiState()->setSearchQuery({});
        bench::pumpUntil([] { return false; }, 50);
    }
    std::printf(
        "stall     longest main-thread gap %.2f ms while 24 keystrokes filter %d rows in the open browser (limit 16 "
        "ms)\n",
        median(gaps), card->rowCount());
    return sink > 0 ? 0 : 1;
}
