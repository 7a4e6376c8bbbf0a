/*
 * Runs the batch image pipeline on small generated pictures in a temporary folder and checks the
 * files, results and progress reports that come out. A test writes its inputs through the fixture,
 * takes a recipe with its optional steps off, switches on what it needs, and waits for the batch's
 * future before it looks at anything. Batch results are listed in completion order, so tests with
 * a window above one sort them, search them by source or treat them alike. Other tests call the
 * single-image path directly, with no files, or check the recipe's JSON form and the planning of
 * output names.
 */
#include "KestImageCore/Decode/KestImageSource.h"
#include "KestImageCore/Engines/KestBatchImagePipeline.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <mutex>

using namespace TestImages;

namespace {

// The base recipe: background removal, upscaling and backdrop are off and the tone is neutral, so
// a batch run with it just re-encodes. Tests switch on single steps in their own copy. The values
// are matched by position, so a field added or moved in one of these records must be added or
// moved here too.
KestBatchImageRecipe recipe(KestImageOutputFormat format = KestImageOutputFormat::png, QString suffix = "_out") {
    return {false,
            {KestSegmentationMode::colorKeyMagic, 0, KestRGBAColor::white(), 0.2, true},
            {KestUpscaleScale::x2, KestUpscalePreset::photoNatural, 0, 0.3, 0.2, false, std::nullopt},
            false,
            false,
            {KestBackdropKind::solidColor, KestRGBAColor(0.9, 0.9, 0.9, 1), KestRGBAColor::black(), "original", 0,
             false, 0.4, 10, 0, QString()},
            KestToneAdjustments::neutral,
            KestImageEncodeOptions(format, 0.9, true, std::nullopt),
            std::move(suffix)};
}

// Records each progress call; entries at the same index in the three lists belong to the same
// call. The lock is there because calls may come from worker threads. Tests read the lists without
// it, which is sound only after the batch's future has finished.
struct Progress {
    std::mutex lock;
    std::vector<int> completed;
    std::vector<int> totals;
    QStringList sources;
    // The returned function holds a pointer to this object, so the object must outlive the batch
    // that calls it.
    KestBatchImagePipeline::ProgressCallback callback() {
        return [this](int done, int total, const KestBatchItemResult& result) {
            const std::lock_guard guard(lock);
            completed.push_back(done);
            totals.push_back(total);
            sources << result.sourceURL;
        };
    }
};

// Each test gets a fresh folder and pipeline, since gtest builds a new fixture object for every
// test. Inputs go under "in" and outputs under "out", so the two meet only when a test asks for
// it.
class KestBatchImagePipelineTest : public ::testing::Test {
protected:
    QString input(const QString& name, const QImage& image) {
        const QString path = dir_.filePath("in/" + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(writeImage(path, image));
        return path;
    }
    // Gives the path without creating the folder, which lets a test check whether the pipeline
    // made it.
    QString out() const { return dir_.filePath("out"); }
    // Blocks until the whole batch is done, so callbacks that refer to a test's local variables
    // have finished by the time it returns.
    std::vector<KestBatchItemResult> run(const QStringList& urls, const KestBatchImageRecipe& r, int window,
                                         KestBatchImagePipeline::ProgressCallback onProgress = {}) {
        QFuture<std::vector<KestBatchItemResult>> future = pipeline_.processBatch(urls, out(), r, window, onProgress);
        future.waitForFinished();
        return future.result();
    }
    // Members are destroyed in reverse order, so the pipeline goes before the folder it may have
    // been working in.
    QTemporaryDir dir_;
    KestBatchImagePipeline pipeline_;
};

}  // namespace

TEST(KestBatchImageRecipeTest, CodingRequiresAllNineKeys) {
    const KestBatchImageRecipe r = recipe(KestImageOutputFormat::jpeg, "_web");
    const QJsonObject json = r.toJson();
    // QJsonObject keeps its keys sorted, so the expected list is alphabetical and not in the order
    // of the record's fields.
    EXPECT_EQ(json.keys(), QStringList({"applyStudioBackdrop", "backdrop", "enableUpscale", "encode", "filenameSuffix",
                                        "removeBackground", "segmentation", "tone", "upscale"}));
    // The parser returns an optional; comparing it with the recipe fails both when parsing fails
    // and when a field does not survive the round trip.
    EXPECT_EQ(KestBatchImageRecipe::fromJson(json), r);
    for (const QString& key : json.keys()) {
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_FALSE(KestBatchImageRecipe::fromJson(missing)) << key.toStdString();
        QJsonObject wrong = json;
        // None of the nine values is a plain number, so 42 is the wrong type under every key. A
        // wrong type must fail the parse instead of falling back to a default.
        wrong.insert(key, QJsonValue(42));
        EXPECT_FALSE(KestBatchImageRecipe::fromJson(wrong)) << key.toStdString();
    }
    // A nested record missing one of its own keys fails the whole recipe.
    QJsonObject tone = json.value("tone").toObject();
    tone.remove("warmth");
    QJsonObject partial = json;
    partial.insert("tone", tone);
    EXPECT_FALSE(KestBatchImageRecipe::fromJson(partial));
    EXPECT_FALSE(KestBatchImageRecipe::fromJson(QJsonValue::Null));
}

TEST(KestBatchImagePipelineStaticTest, WindowAndOutputNames) {
    // The window is held between 1 and the number of cores: zero and negative requests become 1,
    // and a request 100 above the core count comes back as the core count.
    const int cores = std::max(1, QThread::idealThreadCount());
    EXPECT_EQ(KestBatchImagePipeline::windowSize(0), 1);
    EXPECT_EQ(KestBatchImagePipeline::windowSize(-4), 1);
    EXPECT_EQ(KestBatchImagePipeline::windowSize(1), 1);
    EXPECT_EQ(KestBatchImagePipeline::windowSize(cores + 100), cores);

    // Only the last extension is dropped, so "b.tar.gz" becomes "b.tar", and the leading dot of
    // ".hidden" does not count as the start of one. The slash at the end of "/out/" is not
    // doubled.
    EXPECT_EQ(KestBatchImagePipeline::plannedOutputPaths({"/in/IMG_1.HEIC", "/in/b.tar.gz", "/in/.hidden"}, "/out/",
                                                         recipe(KestImageOutputFormat::jpeg, "_web")),
              QStringList({"/out/IMG_1_web.jpg", "/out/b.tar_web.jpg", "/out/.hidden_web.jpg"}));
    EXPECT_EQ(
        KestBatchImagePipeline::plannedOutputPaths({"/in/IMG_1.HEIC"}, "/out", recipe(KestImageOutputFormat::jpeg, "")),
        QStringList({"/out/IMG_1.jpg"}));
    // A suffix cannot lead the output out of its folder.
    EXPECT_EQ(KestBatchImagePipeline::plannedOutputPaths({"/in/a.png"}, "/out",
                                                         recipe(KestImageOutputFormat::tiff, "/../../x")),
              QStringList({"/out/a_.._.._x.tiff"}));
    // Outputs never take an input's name, nor each other's.
    EXPECT_EQ(KestBatchImagePipeline::plannedOutputPaths({"/in/photo.png", "/in/photo.tif", "/in/photo-2.png"}, "/in",
                                                         recipe(KestImageOutputFormat::png, "")),
              QStringList({"/in/photo-3.png", "/in/photo-4.png", "/in/photo-2-2.png"}));
}

TEST_F(KestBatchImagePipelineTest, EmptyListReturnsAtOnce) {
    Progress progress;
    QFuture<std::vector<KestBatchItemResult>> future =
        pipeline_.processBatch({}, out(), recipe(), 4, progress.callback());
    // With nothing to do the future is already finished on return, without waiting, and the output
    // folder is not even created.
    EXPECT_TRUE(future.isFinished());
    EXPECT_TRUE(future.result().empty());
    EXPECT_FALSE(QFileInfo::exists(out()));
    EXPECT_TRUE(progress.completed.empty());
}

TEST_F(KestBatchImagePipelineTest, OneAtATimeKeepsListOrderAndReportsEachFile) {
    const QStringList urls{input("c.png", makeGradient(30, 20)), input("a.jpg", makeGradient(24, 16)),
                           input("b.png", makeSolid(10, 12, Qt::red))};
    Progress progress;
    // A window of 0 works as 1, so files finish in list order and the progress lists can be
    // compared exactly.
    const std::vector<KestBatchItemResult> results = run(urls, recipe(), 0, progress.callback());
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(progress.completed, std::vector<int>({1, 2, 3}));
    EXPECT_EQ(progress.totals, std::vector<int>({3, 3, 3}));
    EXPECT_EQ(progress.sources, urls);
    QSet<QUuid> ids;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].sourceURL, urls[int(i)]);
        EXPECT_TRUE(results[i].succeeded());
        ids.insert(results[i].id);
    }
    // A set drops duplicates, so three entries mean that each result has an id of its own.
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(results[0].inputDimensions, QString::fromUtf8("30×20"));
    EXPECT_EQ(results[0].outputDimensions, QString::fromUtf8("30×20"));
    EXPECT_EQ(results[0].outputURL, out() + "/c_out.png");
    // Every step off: each image is re-encoded by the encoding alone.
    const std::optional<KestImageSource> written = KestImageSource::open(out() + "/c_out.png");
    ASSERT_TRUE(written);
    // PNG is lossless, so the picture read back must match the source exactly, with no tolerance.
    EXPECT_EQ(written->createImage(), makeGradient(30, 20));
}

TEST_F(KestBatchImagePipelineTest, UnreadableInputsAreReportedAndTheRestGoOn) {
    const QString broken = dir_.filePath("in/notes.jpg");
    QDir().mkpath(dir_.filePath("in"));
    writeBytes(broken, "not an image at all");
    const QStringList urls{input("one.png", makeGradient(20, 20)), broken, dir_.filePath("in/missing.png"),
                           input("two.png", makeGradient(40, 10))};
    KestBatchImageRecipe r = recipe();
    r.enableUpscale = true;
    // Up to eight files may run at once and finish in any order, so the loop below tells the
    // results apart by source path, not by index.
    const std::vector<KestBatchItemResult> results = run(urls, r, 8);
    ASSERT_EQ(results.size(), 4u);
    int written = 0;
    for (const KestBatchItemResult& result : results) {
        if (result.sourceURL == broken || result.sourceURL.endsWith("missing.png")) {
            EXPECT_FALSE(result.succeeded());
            EXPECT_FALSE(result.outputURL);
            EXPECT_EQ(result.inputDimensions, QString::fromUtf8("—"));
            EXPECT_EQ(result.outputDimensions, QString::fromUtf8("—"));
            EXPECT_EQ(result.errorMessage, "Could not decode image: " + QFileInfo(result.sourceURL).fileName());
        } else {
            EXPECT_TRUE(result.succeeded()) << result.errorMessage.value_or("").toStdString();
            EXPECT_TRUE(QFileInfo(*result.outputURL).isFile());
            ++written;
        }
    }
    EXPECT_EQ(written, 2);
    const auto two = std::find_if(results.begin(), results.end(),
                                  [](const KestBatchItemResult& item) { return item.sourceURL.endsWith("two.png"); });
    // The ×2 upscale turns 40×10 into 80×20, and the result reports the size after that step.
    EXPECT_EQ(two->outputDimensions, QString::fromUtf8("80×20"));
}

TEST_F(KestBatchImagePipelineTest, InputsAreNeverOverwritten) {
    const QImage original = makeGradient(16, 16);
    const QString photo = input("photo.png", original);
    const QString sameName = input("photo.tif", makeSolid(16, 16, Qt::blue));
    // The input's bytes are kept, not its pixels, so even a rewrite with the same picture would be
    // noticed.
    const QByteArray before = readBytes(photo);
    KestBatchImageRecipe r = recipe(KestImageOutputFormat::png, "");
    r.tone = {1, 1, 1, 0, 0, 0, KestColorLookPreset::none};
    // The output folder is the input folder and the suffix is empty, so both files want
    // "photo.png", which is an input. The numbering moves on to "photo-2.png" and then
    // "photo-3.png".
    QFuture<std::vector<KestBatchItemResult>> future =
        pipeline_.processBatch({photo, sameName}, dir_.filePath("in"), r, 2);
    future.waitForFinished();
    QStringList outputs;
    for (const KestBatchItemResult& result : future.result()) {
        ASSERT_TRUE(result.succeeded());
        outputs << *result.outputURL;
    }
    // With two files at a time either may finish first, so the names are sorted before comparing.
    outputs.sort();
    EXPECT_EQ(outputs, QStringList({dir_.filePath("in/photo-2.png"), dir_.filePath("in/photo-3.png")}));
    EXPECT_EQ(readBytes(photo), before);
}

TEST_F(KestBatchImagePipelineTest, FailedStepsAndFoldersAreReportedPerFile) {
    const QStringList urls{input("a.png", makeGradient(30, 30)), input("b.png", makeGradient(30, 30))};
    // A person cut-out of a picture with no face fails that step.
    KestBatchImageRecipe portrait = recipe();
    portrait.removeBackground = true;
    portrait.segmentation.mode = KestSegmentationMode::portraitAI;
    for (const KestBatchItemResult& result : run(urls, portrait, 2)) {
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(result.errorMessage, KestImageCoreError::noForegroundSubject().description());
    }
    // A file where the output folder should be: every write fails, the batch still returns all.
    writeBytes(dir_.filePath("blocked"), "x");
    // "blocked" is a plain file, so no folder can be created beneath it.
    QFuture<std::vector<KestBatchItemResult>> future =
        pipeline_.processBatch(urls, dir_.filePath("blocked/inner"), recipe(), 2);
    future.waitForFinished();
    ASSERT_EQ(future.result().size(), 2u);
    for (const KestBatchItemResult& result : future.result()) {
        EXPECT_FALSE(result.succeeded());
        EXPECT_FALSE(result.errorMessage.value_or("").isEmpty());
    }
}

TEST_F(KestBatchImagePipelineTest, BackdropWithoutCutoutGoesBehindTheWholeImage) {
    QImage image = makeSolid(40, 20, Qt::transparent);
    // The painter is a temporary that ends with this statement, so painting is over before the
    // image is used. The red square covers x 10 to 19 and y 5 to 14.
    QPainter(&image).fillRect(QRect(10, 5, 10, 10), Qt::red);
    KestBatchImageRecipe r = recipe();
    r.applyStudioBackdrop = true;
    const QImage result = pipeline_.processSingleImage(image, r, {});
    ASSERT_EQ(result.size(), QSize(40, 20));  // untrimmed: the canvas is the image's size
    EXPECT_EQ(pixelAt(result, 15, 10), QColor(Qt::red));
    // The backdrop's 0.9 is 229.5 of 255, hence 230 with a tolerance of 1 for rounding.
    EXPECT_TRUE(colorsClose(pixelAt(result, 2, 2), QColor(230, 230, 230), 1));

    // With the cut-out the subject is trimmed and fills the canvas.
    r.removeBackground = true;
    r.segmentation.colorKeyTarget = KestRGBAColor::black();  // transparent counts as black
    const QImage trimmed = pipeline_.processSingleImage(image, r, {});
    // In the source the red square stops at x = 19, so red at (20, 10) shows that the subject was
    // moved or enlarged.
    EXPECT_EQ(pixelAt(trimmed, 20, 10), QColor(Qt::red));
}

TEST_F(KestBatchImagePipelineTest, SingleImageStepsRunInOrder) {
    QImage image = makeGradient(50, 40);
    // This 2×2 mark covers x 24 to 25 and y 19 to 20, around the centre of the 50×40 image, which
    // is where the brush point at (0.5, 0.5) lands.
    QPainter(&image).fillRect(QRect(24, 19, 2, 2), Qt::black);
    KestBatchImageRecipe r = recipe();
    // Only the erasing step: the blemish is filled from the gradient around it, nothing else moves.
    const QImage erased = pipeline_.processSingleImage(image, r, {KestBrushStrokePoint(0.5, 0.5, 0.05)});
    EXPECT_EQ(erased.size(), image.size());
    // Compared with a fresh gradient, because the image itself now holds the black mark. The fill
    // is estimated from its surroundings, so a difference of 3 is allowed.
    EXPECT_TRUE(colorsClose(pixelAt(erased, 25, 20), pixelAt(makeGradient(50, 40), 25, 20), 3));
    EXPECT_EQ(erased.pixel(2, 2), image.pixel(2, 2));
    // Upscale, then tone, then the backdrop on the enlarged image.
    r.enableUpscale = true;
    r.tone = {0, 1, 0, 0, 0, 0, KestColorLookPreset::none};
    r.applyStudioBackdrop = true;
    r.backdrop.presetID = "ig-square";
    r.backdrop.paddingFraction = 0.1;
    const QImage result = pipeline_.processSingleImage(image, r, {});
    // The preset sets the canvas size, not the picture, which is 100×80 after upscaling.
    ASSERT_EQ(result.size(), QSize(1080, 1080));
    const QColor centre = pixelAt(result, 540, 540);
    EXPECT_EQ(centre.red(), centre.green());  // the tone made it grey before it was placed
    // With no step on and no brush points, the same image comes back. Equal cache keys mean shared
    // pixel data, so even an identical deep copy would fail here.
    EXPECT_EQ(pipeline_.processSingleImage(image, recipe(), {}).cacheKey(), image.cacheKey());
}

TEST_F(KestBatchImagePipelineTest, ManyFilesWithAWideWindow) {
    QStringList urls;
    for (int i = 0; i < 12; ++i)
        urls << input(QStringLiteral("f%1.png").arg(i), makeGradient(20 + i, 20));
    Progress progress;
    const std::vector<KestBatchItemResult> results =
        run(urls, recipe(KestImageOutputFormat::jpeg), 100, progress.callback());
    ASSERT_EQ(results.size(), 12u);
    // Files may finish in any order, but the reported count must still rise by one with each call.
    EXPECT_EQ(progress.completed, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    QStringList sources;
    for (const KestBatchItemResult& result : results) {
        EXPECT_TRUE(result.succeeded());
        sources << result.sourceURL;
    }
    EXPECT_EQ(sources, progress.sources);  // the list is in completion order, as reported
    sources.sort();
    QStringList expected = urls;
    expected.sort();
    EXPECT_EQ(sources, expected);
}

TEST_F(KestBatchImagePipelineTest, ACancelledBatchStartsNoFurtherFileAndMarksTheRestCancelled) {
    QStringList urls;
    for (int i = 0; i < 6; ++i)
        urls << input(QStringLiteral("p%1.png").arg(i), makeGradient(40, 30));
    // The token is declared before the batch and captured by reference in the callback, so the
    // wait below must stay ahead of the end of this scope.
    const KestCancelToken token = KestCancelToken::make();
    // One file at a time, cancelled from the callback of the first: exactly one file is made.
    QFuture<std::vector<KestBatchItemResult>> future = pipeline_.processBatch(
        urls, out(), recipe(), 1, [&](int, int, const KestBatchItemResult&) { token.cancel(); }, token);
    future.waitForFinished();
    const std::vector<KestBatchItemResult> results = future.result();
    ASSERT_EQ(results.size(), 6u);
    // The cancel comes from the first file's own progress call, when that file is already done, so
    // it still counts as a success.
    EXPECT_TRUE(results[0].succeeded());
    // Files that were never started still get a result each, in list order, so the caller can
    // account for all six inputs.
    for (size_t i = 1; i < results.size(); ++i) {
        EXPECT_EQ(results[i].errorMessage, QStringLiteral("Cancelled.")) << i;
        EXPECT_FALSE(results[i].outputURL);
        EXPECT_EQ(results[i].sourceURL, urls[int(i)]);
    }
    // Checks the disk as well as the results: a file made after the cancel but reported as
    // cancelled would show up here.
    EXPECT_EQ(QDir(out()).entryList(QDir::Files).size(), 1);
}
