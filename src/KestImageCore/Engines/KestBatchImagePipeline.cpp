/*
 * Runs images through load, edit and write, either one at a time in memory or as a batch of files.
 * Each batch has a coordinating task that fixes every output name first, then keeps a limited
 * number of file tasks running in a pool shared by all batches. File tasks hand their records back
 * through a queue, and each record taken out makes room for the next file. A file that fails
 * becomes a record with a message, so one bad image does not stop the rest. The future delivers
 * all records together at the end.
 */
#include "KestImageCore/Engines/KestBatchImagePipeline.h"

#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Engines/KestColorAndToneEngine.h"
#include "KestImageCore/Engines/KestInpaintingRetouchEngine.h"
#include "KestImageCore/Engines/KestStudioBackdropEngine.h"
#include "KestImageCore/Engines/KestSubjectSegmentationEngine.h"
#include "KestImageCore/Engines/KestSuperResolutionEngine.h"
#include "KestKit/Utilities/KestParallel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>

// The engines every file of every batch shares; none has mutable state.
struct KestBatchImagePipeline::Engines {
    KestImageCodecEngine codec;
    KestSubjectSegmentationEngine segmentation;
    KestSuperResolutionEngine superRes;
    KestStudioBackdropEngine backdropEngine;
    KestColorAndToneEngine colorEngine;

    QImage process(const QImage& image, const KestBatchImageRecipe& recipe,
                   const std::vector<KestBrushStrokePoint>& eraseStrokes) const;
    KestBatchItemResult runOneFile(const QString& sourceURL, const QString& destination,
                                   const KestBatchImageRecipe& recipe) const;
};

namespace {

// Coordinating tasks only wait; they never count against the files' window.
constexpr int kMostConcurrentBatches = 256;

// Purely textual: "." and ".." are resolved but links are not, so it also works for paths that do
// not exist yet.
QString standardized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The name without its last extension; a name that is only an extension (".jpg") is kept whole.
QString baseName(const QString& path) {
    // "a.tar.gz" gives "a.tar". Requiring a dot beyond position 0 is what keeps ".jpg" whole.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// The suffix comes from a recipe document: a "/" or NUL in it must not lead the output out of the
// output folder or cut its name short.
QString sanitisedSuffix(QString suffix) {
    suffix.replace(u'/', u'_');
    suffix.replace(QChar(u'\0'), u'_');
    return suffix;
}

// Rethrows the stored exception so that the catch clauses can sort it by type; `failure` must not
// be null. `std::bad_alloc` has to come before `std::exception`, its base class, or its own
// message would never be used.
QString messageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const KestError& error) {
        return error.description();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Not enough memory to process the image.");
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    return QStringLiteral("The image could not be processed.");
}

// Results handed from the files' tasks to the batch's coordinating task.
struct ResultQueue {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<KestBatchItemResult> results;

    void push(KestBatchItemResult result) {
        {
            const std::lock_guard guard(lock);
            results.push_back(std::move(result));
        }
        // Notified after the lock is released, so the woken thread does not run straight into it.
        // One wake-up is enough because a batch has a single consumer.
        arrived.notify_one();
    }
    KestBatchItemResult pop() {
        std::unique_lock guard(lock);
        // The condition is checked under the lock, which covers both a record pushed before the
        // wait began and a spurious wake-up.
        arrived.wait(guard, [this] { return !results.empty(); });
        KestBatchItemResult result = std::move(results.front());
        results.pop_front();
        return result;
    }
};

}  // namespace

QImage KestBatchImagePipeline::Engines::process(const QImage& image, const KestBatchImageRecipe& recipe,
                                                const std::vector<KestBrushStrokePoint>& eraseStrokes) const {
    // The order matters: each step works on the previous one's output. Erasing comes first, so the
    // strokes meet the image as it was given, before upscaling changes its size. The cutout
    // precedes the backdrop, which is told whether a cutout was made. With every step off, the
    // input comes back unchanged.
    QImage current = image;
    if (!eraseStrokes.empty())
        current = KestInpaintingRetouchEngine().eraseMaskedRegions(current, eraseStrokes, kEraseIterations);
    if (recipe.enableUpscale) current = superRes.process(current, recipe.upscale);
    if (!recipe.tone.isNeutral()) current = colorEngine.apply(recipe.tone, current);
    if (recipe.removeBackground) current = segmentation.extractForegroundCutout(current, recipe.segmentation);
    if (recipe.applyStudioBackdrop)
        current = backdropEngine.composite(current, recipe.backdrop, recipe.removeBackground);
    return current;
}

// The coordinator waits for one record per started file, so a failure in loading, editing or
// writing is turned into a record here instead of leaving the task as an exception.
KestBatchItemResult KestBatchImagePipeline::Engines::runOneFile(const QString& sourceURL, const QString& destination,
                                                                const KestBatchImageRecipe& recipe) const {
    QElapsedTimer clock;  // monotonic
    clock.start();
    KestBatchItemResult result;
    result.id = QUuid::createUuid();
    result.sourceURL = sourceURL;
    try {
        QImage image = codec.loadImage(sourceURL);
        // Taken now because `image` is replaced by the processed one on the next line.
        const QString inputDimensions = KestBatchItemResult::dimensionsText(image.width(), image.height());
        image = process(image, recipe, {});
        const QString outputDimensions = KestBatchItemResult::dimensionsText(image.width(), image.height());
        codec.write(image, destination, recipe.encode);
        result.elapsedMs = clock.nsecsElapsed() / 1000000;
        // Set only once the write has returned, so a record of a failed file names no output.
        result.outputURL = destination;
        result.inputDimensions = inputDimensions;
        result.outputDimensions = outputDimensions;
        return result;
    } catch (...) {
        result.elapsedMs = clock.nsecsElapsed() / 1000000;
        // Both sizes are marked as failed even if the image had loaded and only a later step went
        // wrong.
        result.inputDimensions = KestBatchItemResult::failedDimensionsText();
        result.outputDimensions = KestBatchItemResult::failedDimensionsText();
        result.errorMessage = messageOf(std::current_exception());
        return result;
    }
}

// The file pool's limit holds across batches: with 8 threads, two batches with a window of 8 each
// still run 8 files at once between them. Coordinators get a pool of their own, because while
// waiting in the file pool they could occupy the threads their files need.
KestBatchImagePipeline::KestBatchImagePipeline() : engines_(std::make_shared<const Engines>()) {
    files_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    batches_.setMaxThreadCount(kMostConcurrentBatches);
}

KestBatchImagePipeline::~KestBatchImagePipeline() {
    // Coordinators go first because they are the ones that add work to `files_`; waited for in the
    // other order, that pool could be idle for a moment and then receive new files. This waits for
    // running batches and does not cancel them.
    batches_.waitForDone();
    files_.waitForDone();
}

// With 8 hardware threads, a request for 20 gives 8, 3 stays 3, and 0 or a negative number gives
// 1, so a batch can always advance.
int KestBatchImagePipeline::windowSize(int maxConcurrent) {
    return std::max(1, std::min(maxConcurrent, std::max(1, QThread::idealThreadCount())));
}

QImage KestBatchImagePipeline::processSingleImage(const QImage& image, const KestBatchImageRecipe& recipe,
                                                  const std::vector<KestBrushStrokePoint>& eraseStrokes) const {
    return engines_->process(image, recipe, eraseStrokes);
}

// Returns one path per input, in the same order, with no path repeated and none that is an input.
// With the suffix "_edit" and the extension "jpg", a/photo.png and b/photo.png become
// photo_edit.jpg and photo_edit-2.jpg. Other files already in the folder do not affect the names.
QStringList KestBatchImagePipeline::plannedOutputPaths(const QStringList& urls, const QString& outputDirectory,
                                                       const KestBatchImageRecipe& recipe) {
    const QString folder = standardized(outputDirectory);
    const QString extension = fileExtension(recipe.encode.format);
    const QString suffix = sanitisedSuffix(recipe.filenameSuffix);

    // An input is known by its standardized path and, when it exists, by its real path, so a
    // folder reached through a link still counts as the same folder.
    QSet<QString> inputs;
    for (const QString& url : urls) {
        inputs.insert(standardized(url));
        const QString canonical = QFileInfo(url).canonicalFilePath();
        if (!canonical.isEmpty()) inputs.insert(canonical);
    }
    const auto isInput = [&inputs](const QString& path) {
        if (inputs.contains(path)) return true;
        // A candidate that does not exist has an empty canonical path and can then only match by
        // its text.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return !canonical.isEmpty() && inputs.contains(canonical);
    };

    QSet<QString> taken;
    QStringList paths;
    paths.reserve(urls.size());
    for (const QString& url : urls) {
        const QString stem = folder + u'/' + baseName(url) + suffix;
        QString candidate = stem + u'.' + extension;
        // Ends because both sets are finite, so some number is always free.
        for (int n = 2; taken.contains(candidate) || isInput(candidate); ++n)
            candidate = stem + u'-' + QString::number(n) + u'.' + extension;
        taken.insert(candidate);
        paths.append(candidate);
    }
    return paths;
}

QFuture<std::vector<KestBatchItemResult>> KestBatchImagePipeline::processBatch(
    const QStringList& urls, const QString& outputDirectory, const KestBatchImageRecipe& recipe, int maxConcurrent,
    ProgressCallback onProgress, KestCancelToken token) {
    // A QPromise can be moved but not copied; the shared pointer lets the task that captures it be
    // copied.
    auto promise = std::make_shared<QPromise<std::vector<KestBatchItemResult>>>();
    QFuture<std::vector<KestBatchItemResult>> future = promise->future();
    promise->start();
    // An empty batch finishes at once: no folder is made and the callback is not called.
    if (urls.isEmpty()) {
        promise->addResult(std::vector<KestBatchItemResult>{});
        promise->finish();
        return future;
    }

    const int window = windowSize(maxConcurrent);
    // The raw pointer stays valid because the destructor waits for coordinators before the pool
    // goes away.
    QThreadPool* files = &files_;
    std::shared_ptr<const Engines> engines = engines_;
    batches_.start(
        [promise, engines, files, urls, outputDirectory, recipe, window, token, onProgress = std::move(onProgress)] {
            // A folder that cannot be made shows up as a write failure in every file's record.
            QDir().mkpath(outputDirectory);
            const QStringList destinations = plannedOutputPaths(urls, outputDirectory, recipe);
            const int total = int(urls.size());

            // Shared with the file tasks, since the last one may still be inside `push` when the
            // coordinator has taken its record and returned.
            auto queue = std::make_shared<ResultQueue>();
            int started = 0;
            // Runs on the coordinating thread alone, so `started` needs no lock. The file task
            // copies what it uses, because it may run after this call has returned.
            const auto startNext = [&] {
                const QString source = standardized(urls[started]);
                const QString destination = destinations[started];
                ++started;
                files->start([engines, queue, source, destination, recipe] {
                    const KestParallel::BackgroundScope background;
                    queue->push(engines->runOneFile(source, destination, recipe));
                });
            };
            for (int i = 0; i < std::min(window, total) && !token.isCancelled(); ++i)
                startNext();

            std::vector<KestBatchItemResult> results;
            results.reserve(size_t(total));
            // `started` grows inside the loop. With 10 files and a window of 4, the first two
            // records start files 5 and 6; if cancellation is then seen at the third, the loop
            // still collects all 6 started files and leaves 4 for the loop below.
            for (int completed = 1; completed <= started; ++completed) {
                // Records are in order of completion, not of input, so match them by `sourceURL`
                // and not by index.
                results.push_back(queue->pop());
                if (onProgress) {
                    try {
                        // Called on the coordinating thread, one record at a time; a slow callback
                        // delays the start of the next file.
                        onProgress(completed, total, results.back());
                    } catch (...) {
                        // The callback's failure is the caller's; the batch goes on.
                        qCWarning(lcKestImageCore) << "batch progress callback threw";
                    }
                }
                if (started < total && !token.isCancelled()) startNext();
            }
            // Files never started get a record too, so the result holds `total` records even after
            // cancellation. The progress callback is not called for them.
            for (int skipped = started; skipped < total; ++skipped) {
                KestBatchItemResult result;
                result.id = QUuid::createUuid();
                result.sourceURL = standardized(urls[skipped]);
                result.inputDimensions = KestBatchItemResult::failedDimensionsText();
                result.outputDimensions = KestBatchItemResult::failedDimensionsText();
                result.errorMessage = QStringLiteral("Cancelled.");
                results.push_back(std::move(result));
            }
            promise->addResult(std::move(results));
            promise->finish();
        });
    return future;
}
