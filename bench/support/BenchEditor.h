#pragma once
// The editor view model as the bench programs drive it: the program's own scheduler and services, with the
// image loader optionally counting its decodes, and the ways to wait for its background work to land.
#include "BenchMeasures.h"
#include "KestKit/Scheduling/QtScheduler.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Seams/ImageLoading.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bench {

// The program's loader, counting its decodes and those made on the main thread.
class CountingLoading final : public ImageLoading {
public:
    bool isSupportedImage(const QString& p) const override { return real_.isSupportedImage(p); }
    FolderBrowserService::SiblingImages siblingImages(const QString& p, bool s) const override {
        return real_.siblingImages(p, s);
    }
    QStringList sortImages(const QStringList& i, FolderSortOrder o, const QHash<QString, int>& r) const override {
        return real_.sortImages(i, o, r);
    }
    std::optional<ImageDocumentInfo> readDocumentInfo(const QString& p) const override {
        return real_.readDocumentInfo(p);
    }
    ExifMetadataReport inspect(const QString& p) const override { return real_.inspect(p); }
    QImage loadOrientedImage(const QString& p, std::optional<int> size) const override {
        decodes.fetch_add(1);
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) mainThreadDecodes.fetch_add(1);
        return real_.loadOrientedImage(p, size);
    }
    mutable std::atomic<int> decodes{0};
    mutable std::atomic<int> mainThreadDecodes{0};

private:
    ServiceImageLoading real_;
};

// The application object of a bench program that drives the editor: offscreen, and with a data folder of its
// own, so the library file of a run is a private one, never the user's.
class OffscreenApp {
public:
    OffscreenApp(int& argc, char** argv) : app_(privateSettings(data_, argc), argv) {}

private:
    static int& privateSettings(const QTemporaryDir& data, int& argc) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        return argc;
    }
    QTemporaryDir data_;
    QGuiApplication app_;
};

// The first photo of the folder named by LENSMERE_BENCH_FOLDER (how the Google Benchmark programs are given
// their picture); ends the program with a hint when there is none.
inline QString benchFolderFirstPhoto() {
    const QStringList files =
        FolderBrowserService().siblingImages(QString::fromLocal8Bit(qgetenv("LENSMERE_BENCH_FOLDER")), false).images;
    if (files.isEmpty()) {
        std::fprintf(stderr, "set LENSMERE_BENCH_FOLDER to a folder of photos\n");
        std::exit(2);
    }
    return files.first();
}

enum class Decodes { uncounted, counted };

struct BenchEditor {
    std::shared_ptr<QtScheduler> scheduler = std::make_shared<QtScheduler>();
    std::shared_ptr<CountingLoading> loading;  // only with Decodes::counted
    std::unique_ptr<EditorViewModel> vm;

    // `seams` may bring other seams of its own; the scheduler (and the counting loader) are filled in here.
    explicit BenchEditor(Decodes decodes = Decodes::uncounted, EditorSeams seams = {}) {
        seams.scheduler = scheduler;
        if (decodes == Decodes::counted) {
            loading = std::make_shared<CountingLoading>();
            seams.imageLoading = loading;
        }
        vm = std::make_unique<EditorViewModel>(seams);
    }
    ~BenchEditor() {
        // Detached work still running would land on a destroyed view model.
        scheduler->waitForDetached();
        QCoreApplication::processEvents();
    }
    BenchEditor(const BenchEditor&) = delete;
    BenchEditor& operator=(const BenchEditor&) = delete;

    // Lets the background work and its hops back land: `rounds` times, the detached jobs waited for, then
    // `turns` turns of the event loop (a hop can start another job, hence more than one round).
    void settle(int rounds = 3, int turns = 1) {
        for (int i = 0; i < rounds; ++i) {
            scheduler->waitForDetached();
            for (int j = 0; j < turns; ++j)
                QCoreApplication::processEvents();
        }
    }
    void open(const QStringList& paths) {
        vm->openURLs(paths);
        settle();
    }
    void open(const QString& path) { open(QStringList{path}); }
    // Opens and waits until the picture and its full-size image are in, then for the work they started.
    void openAndWait(const QStringList& paths) {
        vm->openURLs(paths);
        pumpUntil([&] { return vm->hasImage() && !vm->isFullImagePending(); });
        scheduler->waitForDetached();
        QCoreApplication::processEvents();
    }
    void openAndWait(const QString& path) { openAndWait(QStringList{path}); }
};

}  // namespace bench
