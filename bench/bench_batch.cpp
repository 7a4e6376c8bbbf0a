// Times the batch pipeline on a folder of images with a recipe of tone, studio backdrop and 2×
// upscale, at one window size; run it once with 1 and once with the core count (bench/run_batch.sh).
//   bench_batch <input-folder> <output-folder> <maxConcurrent>
// Prints one line: files, files written, wall seconds.
#include "KestImageCore/Engines/KestBatchImagePipeline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_batch <input-folder> <output-folder> <maxConcurrent>\n");
        return 2;
    }
    // The backdrop's text line needs fonts; the offscreen platform has them without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir input(QString::fromLocal8Bit(argv[1]));
    const QString output = QString::fromLocal8Bit(argv[2]);
    const int window = std::atoi(argv[3]);
    QStringList files;
    for (const QString& name : input.entryList({"*.jpg"}, QDir::Files, QDir::Name))
        files << input.filePath(name);

    const KestBatchImageRecipe recipe{
        false,
        {KestSegmentationMode::colorKeyMagic, 0, KestRGBAColor::white(), 0.2, true},
        {KestUpscaleScale::x2, KestUpscalePreset::photoNatural, 0.1, 0.3, 0.25, false, std::nullopt},
        true,
        true,
        {KestBackdropKind::studioGradient, KestRGBAColor(0.95, 0.95, 0.97, 1), KestRGBAColor(0.78, 0.8, 0.86, 1),
         "amazon", 0.08, true, 0.35, 24, 12, "Kestrolyn Studio"},
        {0.2, 1.1, 1.05, 0.2, 0.15, 0.2, KestColorLookPreset::none},
        KestImageEncodeOptions(KestImageOutputFormat::jpeg, 0.85, true, std::nullopt),
        "_studio"};

    KestBatchImagePipeline pipeline;
    QElapsedTimer clock;
    clock.start();
    QFuture<std::vector<KestBatchItemResult>> future = pipeline.processBatch(files, output, recipe, window);
    future.waitForFinished();
    const double seconds = clock.nsecsElapsed() / 1e9;
    int written = 0;
    for (const KestBatchItemResult& result : future.result()) {
        if (result.succeeded())
            ++written;
        else
            std::fprintf(stderr, "%s: %s\n", qPrintable(result.sourceURL),
                         qPrintable(result.errorMessage.value_or("")));
    }
    std::printf("%lld %d %.3f\n", static_cast<long long>(files.size()), written, seconds);
    return written == files.size() ? 0 : 1;
}
