// Times the oriented decodes that the filmstrip and the preview make: every file of a folder as a
// bounded thumbnail, one at a time or over all cores, or one file at a given size.
//   bench_decode serial   <folder> <max-pixels>
//   bench_decode parallel <folder> <max-pixels>
//   bench_decode one      <file>   <max-pixels> [repeats]
// Prints the wall time per image in milliseconds, so the figures compare with a peer tool's.
#include "support/BenchMeasures.h"

#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_decode serial|parallel|one <path> <max-pixels> [repeats]\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int maxPixels = std::atoi(argv[3]);
    FolderBrowserService browser;

    if (mode == "one") {
        const int repeats = argc > 4 ? std::atoi(argv[4]) : 10;
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QImage image = browser.loadOrientedImage(path, maxPixels);
            times.push_back(timer.nsecsElapsed() / 1e6);
            if (image.isNull()) {
                std::fprintf(stderr, "decode failed\n");
                return 1;
            }
        }
        std::printf("one %s max=%d median_ms=%.1f min_ms=%.1f\n", argv[2], maxPixels, bench::median(times),
                    times.empty() ? 0.0 : *std::min_element(times.begin(), times.end()));
        return 0;
    }

    const QStringList files = bench::jpegsIn(path);
    std::atomic<int> failures{0};
    QElapsedTimer timer;
    timer.start();
    if (mode == "serial") {
        for (const QString& file : files) {
            if (browser.loadOrientedImage(file, maxPixels).isNull()) ++failures;
        }
    } else {
        QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
        QtConcurrent::blockingMap(files, [&](const QString& file) {
            if (browser.loadOrientedImage(file, maxPixels).isNull()) ++failures;
        });
    }
    const double totalMs = timer.nsecsElapsed() / 1e6;
    std::printf("%s files=%lld failures=%d total_ms=%.0f per_image_ms=%.1f\n", argv[1],
                static_cast<long long>(files.size()), failures.load(), totalMs,
                files.isEmpty() ? 0.0 : totalMs / files.size());
    return failures.load() == 0 ? 0 : 1;
}
