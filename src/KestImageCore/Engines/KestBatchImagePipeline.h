#pragma once
// Applies one recipe to a list of image files and writes one output file per input into an output
// folder. Per image it chains the engines in a fixed order — retouch erasing, super resolution,
// colour and tone, subject cut-out, studio backdrop — between the codec engine's decode and write.
//
// Ownership: the pipeline creates its five engines and keeps them for its life; every file of every
// batch shares them (none has mutable state). Tasks hold the engines by shared pointer, never the
// pipeline itself. The destructor waits for batches still running.
// Threading: `processBatch` is asynchronous. Files run on the pipeline's own bounded pool, at most
// max(1, min(maxConcurrent, processor cores)) of one batch at a time, started in list order; each
// file's decode, processing and write run synchronously on one pool thread. One coordinating task
// per batch collects the results in completion order and calls the progress callback, so callback
// calls never overlap; they come from that task's thread, not the caller's. Files run as
// background work (KestParallel.h), so their renders never take the foreground pool.
// Cancellation: the batch checks its token before starting each file; once it is cancelled no
// further file starts, the started ones finish, and every file not started gets a failure record
// "Cancelled." (with no progress call), so the result still has one record per input.
// Outputs never overwrite an input: names that would (an empty suffix into the inputs' own
// folder), and names two inputs would share, are made unique as "name-2.ext", "name-3.ext" … in
// list order. Other files of the output folder with an output's name are replaced.
// Failure: `processBatch` never fails; a file that cannot be decoded, processed or written gives
// a failure record and the others go on. `processSingleImage` throws the super-resolution and
// segmentation steps' KestImageCoreError.
#include "KestImageCore/Engines/KestBatchImageRecipe.h"
#include "KestImageCore/Engines/KestBatchItemResult.h"
#include "KestImageCore/Engines/KestBrushStrokePoint.h"
#include "KestKit/Utilities/KestCancelToken.h"

#include <QFuture>
#include <QImage>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <vector>

class KestBatchImagePipeline final {
public:
    // (completed count, total count, the result just finished); called from the batch's own task.
    using ProgressCallback = std::function<void(int completed, int total, const KestBatchItemResult& result)>;

    static constexpr int kEraseIterations = 36;

    KestBatchImagePipeline();
    ~KestBatchImagePipeline();
    KestBatchImagePipeline(const KestBatchImagePipeline&) = delete;
    KestBatchImagePipeline& operator=(const KestBatchImagePipeline&) = delete;

    // Erase (when strokes are given), upscale, tone, cut out, backdrop — each when the recipe asks.
    QImage processSingleImage(const QImage& image, const KestBatchImageRecipe& recipe,
                              const std::vector<KestBrushStrokePoint>& eraseStrokes) const;

    // One result per input, in completion order (match them to inputs by `sourceURL`). An empty
    // list gives an empty result at once: no folder is made and the callback is never called.
    QFuture<std::vector<KestBatchItemResult>> processBatch(const QStringList& urls, const QString& outputDirectory,
                                                           const KestBatchImageRecipe& recipe, int maxConcurrent,
                                                           ProgressCallback onProgress = {},
                                                           KestCancelToken token = {});

    // max(1, min(maxConcurrent, the processor cores available to the program)).
    static int windowSize(int maxConcurrent);

    // The output paths of a batch, in input order (see the header comment on names).
    static QStringList plannedOutputPaths(const QStringList& urls, const QString& outputDirectory,
                                          const KestBatchImageRecipe& recipe);

    struct Engines;

private:
    std::shared_ptr<const Engines> engines_;
    // Declared before `batches_`, so it outlives the coordinating tasks that start files on it.
    QThreadPool files_;
    QThreadPool batches_;
};
