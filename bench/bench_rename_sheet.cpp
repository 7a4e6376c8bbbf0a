// Times the batch rename sheet and the creative outputs sheet with the program's own scheduler and services:
//   bench_rename_sheet rename <folder>            the preview of "{date}_{camera}" over every JPEG of the folder:
//                                                 the service alone (a renamer of its own each run) beside the
//                                                 sheet's first preview (a new editor each run), then later
//                                                 keystrokes on the sheet beside keystrokes on a pattern without
//                                                 metadata tokens (medians and worst)
//   bench_rename_sheet creative <folder> <out>    a contact sheet PDF of the folder's first 200 JPEGs, without a
//                                                 window and then with the sheet open in a window: wall times
//                                                 and the longest stall of the main thread while the job runs
#include "support/BenchEditor.h"

#include "KestKit/Design/Emblems/KestEmblemImageProvider.h"
#include "KestKit/Design/KestDesignQmlModule.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Sheets/BatchRenameSheetController.h"
#include "LensmereApp/Views/Shell/ShellController.h"
#include "LensmereApp/Views/Shell/ShellQmlModule.h"
#include "LensmereApp/Views/Stage/StageController.h"
#include "LensmereCore/Services/Creative/CreativeOutputsService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::median;
using bench::msSince;
using bench::pumpUntil;

// The editor over the folder as the sheet sees it; opening it for real would add the browser's own work
// to the clock.
struct Editor : bench::BenchEditor {
    explicit Editor(const QStringList& files) { vm->setFolderImages(files); }
};

const BatchRenameRule kMetadataRule(QStringLiteral("{date}_{camera}"), 1, {}, {}, RenameCaseTransform::keep);

int renameRun(const QString& folder) {
    const QStringList files = bench::jpegsIn(folder);
    if (files.isEmpty()) return 2;
    // One pass nobody counts, so the page cache is warm for both contenders.
    CreativeOutputsService().previewRenames(files, kMetadataRule);

    std::vector<double> service;
    std::vector<double> sheetFirst;
    for (int run = 0; run < 5; ++run) {
        {
            const CreativeOutputsService fresh;
            QElapsedTimer t;
            t.start();
            const auto plan = fresh.previewRenames(files, kMetadataRule);
            service.push_back(msSince(t));
            if (plan.size() != files.size()) return 3;
        }
        {
            Editor e(files);
            BatchRenameSheetController sheet;
            sheet.setViewModel(e.vm.get());
            QElapsedTimer t;
            t.start();
            sheet.setPattern(QStringLiteral("{date}_{camera}"));
            const QVariantList rows = sheet.previewRows();
            sheetFirst.push_back(msSince(t));
            if (rows.isEmpty()) return 3;
        }
    }
    std::printf("files=%lld\n", qint64(files.size()));
    std::printf("service_first_ms=%.1f sheet_first_ms=%.1f ratio=%.2f (medians of 5)\n", median(service),
                median(sheetFirst), median(sheetFirst) / median(service));

    // Keystrokes: each one writes the pattern, recomputes the whole plan and rebuilds the drawn rows.
    const auto keystrokes = [&](const QString& start) {
        Editor e(files);
        BatchRenameSheetController sheet;
        sheet.setViewModel(e.vm.get());
        sheet.setPattern(start);
        std::vector<double> times;
        QString pattern = start;
        for (const char c : QByteArray("_trip-2026")) {
            pattern += QLatin1Char(c);
            QElapsedTimer t;
            t.start();
            sheet.setPattern(pattern);
            (void)sheet.previewRows();
            times.push_back(msSince(t));
        }
        return times;
    };
    // The service alone on the plain pattern, warm: what a keystroke cannot go below.
    std::vector<double> servicePlain;
    {
        const CreativeOutputsService warm;
        for (int run = 0; run < 30; ++run) {
            QElapsedTimer t;
            t.start();
            (void)warm.previewRenames(files, BatchRenameRule(QStringLiteral("{name}_{index:03}_%1").arg(run), 1, {}, {},
                                                             RenameCaseTransform::keep));
            servicePlain.push_back(msSince(t));
        }
    }
    std::printf("service_plain_preview_ms=%.1f best=%.1f (of 30)\n", median(servicePlain),
                *std::min_element(servicePlain.begin(), servicePlain.end()));
    const std::vector<double> metadata = keystrokes(QStringLiteral("{date}_{camera}"));
    const std::vector<double> plain = keystrokes(QStringLiteral("{name}_{index:03}"));
    std::printf("keystroke_metadata_median_ms=%.1f best=%.1f worst=%.1f\n", median(metadata),
                *std::min_element(metadata.begin(), metadata.end()),
                *std::max_element(metadata.begin(), metadata.end()));
    std::printf("keystroke_plain_median_ms=%.1f best=%.1f worst=%.1f ratio=%.2f\n", median(plain),
                *std::min_element(plain.begin(), plain.end()), *std::max_element(plain.begin(), plain.end()),
                median(metadata) / median(plain));
    return 0;
}

struct JobTimes {
    double wallMs;
    double stallMs;
    double stallEndMs;
    QString result;
};

JobTimes creativeJob(Editor& e, const QStringList& files, const QString& out) {
    QFile::remove(out);
    bench::StallMeter meter;
    QElapsedTimer t;
    t.start();
    meter.start();
    e.vm->executeCreativeExport(EditorViewModel::CreativeOutputTab::contactSheet, files, out);
    pumpUntil([&] { return !e.vm->isRunningCreative(); });
    return {msSince(t), meter.longestMs(), meter.longestEndMs(), e.vm->creativeResultSummary().value_or(QString())};
}

JobTimes withSheetOpen(const QStringList& files, const QString& out) {
    Editor e(files);
    ShellController shell(e.vm.get(), [](const QUrl&) { return true; });
    StageController stage(e.vm.get());
    QQuickView view;
    view.engine()->addImportPath(kestQmlImportPath());
    view.engine()->addImageProvider(QString::fromLatin1(KestEmblemImageProvider::providerId),
                                    new KestEmblemImageProvider);
    view.setInitialProperties({{QStringLiteral("vm"), QVariant::fromValue<QObject*>(e.vm.get())},
                               {QStringLiteral("stage"), QVariant::fromValue<QObject*>(&stage)},
                               {QStringLiteral("shell"), QVariant::fromValue<QObject*>(&shell)}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 820);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Lensmere/Shell/Workspace.qml")));
    if (!view.errors().isEmpty()) return {-1, -1, -1, QStringLiteral("the workspace did not load")};
    view.show();
    e.vm->setShowCreativeSheet(true);
    QElapsedTimer settle;
    settle.start();
    pumpUntil([&] { return settle.elapsed() > 1500; });
    return creativeJob(e, files, out);
}

int creativeRun(const QString& folder, const QString& out) {
    const QStringList files = bench::jpegsIn(folder, 200);
    if (files.isEmpty()) return 2;
    kestRegisterDesignQmlModule();
    lensmereRegisterShellQmlModule();
    // Alternating runs, so a change of the machine's load reaches both contenders alike.
    std::vector<double> bareWall, bareStall, shownWall, shownStall, shownStallEnd;
    QString result;
    for (int run = 0; run < 3; ++run) {
        {
            Editor e(files);
            const JobTimes bare = creativeJob(e, files, out);
            bareWall.push_back(bare.wallMs);
            bareStall.push_back(bare.stallMs);
        }
        const JobTimes shown = withSheetOpen(files, out);
        if (shown.wallMs < 0) return 4;
        shownWall.push_back(shown.wallMs);
        shownStall.push_back(shown.stallMs);
        shownStallEnd.push_back(shown.stallEndMs);
        result = shown.result;
    }
    std::printf("files=%lld runs=3 (alternating; medians, worst stall)\n", qint64(files.size()));
    std::printf("no_window_ms=%.0f stall_ms=%.1f\n", median(bareWall),
                *std::max_element(bareStall.begin(), bareStall.end()));
    std::printf("sheet_open_ms=%.0f stall_median_ms=%.1f stall_worst_ms=%.1f ratio=%.3f result=%s\n", median(shownWall),
                median(shownStall), *std::max_element(shownStall.begin(), shownStall.end()),
                median(shownWall) / median(bareWall), qPrintable(result));
    std::printf("stall ends (ms into the job):");
    for (double end : shownStallEnd)
        std::printf(" %.0f", end);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "rename") == 0) return renameRun(QString::fromLocal8Bit(argv[2]));
    if (argc >= 4 && std::strcmp(argv[1], "creative") == 0)
        return creativeRun(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr, "usage: bench_rename_sheet rename <folder> | creative <folder> <out.pdf>\n");
    return 2;
}
