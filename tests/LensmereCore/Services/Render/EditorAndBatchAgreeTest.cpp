// The editor's render engine and the batch pipeline share one set of kernels: the same edit, told
// to each in its own record, gives the same pixels through both roads.
#include "KestImageCore/Engines/KestBatchImagePipeline.h"
#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"

#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Compares raw bytes and takes its bounds from the first image, so the second must be at least as
// large and both must use four bytes per pixel. Going row by row keeps any padding at the row ends
// out of the result.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int i = 0; i < a.width() * 4; ++i)
            largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
    }
    return largest;
}

// The members are filled by position, so this list must follow their declared order. Everything
// but the tone is constant, and PNG is lossless, so saving adds no compression error to the
// comparison.
KestBatchImageRecipe toneOnly(const KestToneAdjustments& tone) {
    return {false,
            {KestSegmentationMode::colorKeyMagic, 0, KestRGBAColor::white(), 0.2, true},
            {KestUpscaleScale::x2, KestUpscalePreset::photoNatural, 0, 0, 0, false, std::nullopt},
            false,
            false,
            {KestBackdropKind::solidColor, KestRGBAColor::white(), KestRGBAColor::black(), "original", 0, false, 0, 0,
             0, QString()},
            tone,
            KestImageEncodeOptions(KestImageOutputFormat::png, 1, true, std::nullopt),
            "_batch"};
}

}  // namespace

TEST(EditorAndBatchAgreeTest, TheSameEditGivesTheSamePixelsWithinOneLevel) {
    struct Case {
        const char* name;
        double exposure, contrast, saturation, vibrance;
        // The two enumerations do not share their names: the chrome case pairs coolMatte with
        // warmEditorial. A new row has to be paired by effect, not by enumerator name.
        PhotoFilterPreset editorLook;
        KestColorLookPreset batchLook;
    };
    // The looks both records name: the same fixed photographic effects.
    const std::vector<Case> cases{
        {"tone", 0.35, 1.12, 0.85, 0.25, PhotoFilterPreset::original, KestColorLookPreset::none},
        {"chrome", -0.2, 1.0, 1.1, 0.0, PhotoFilterPreset::coolMatte, KestColorLookPreset::warmEditorial},
        {"process", 0.0, 1.2, 1.0, -0.3, PhotoFilterPreset::dramatic, KestColorLookPreset::coolCinema},
        {"noir", 0.5, 0.9, 1.0, 0.0, PhotoFilterPreset::noirBW, KestColorLookPreset::monochromeNoir},
    };
    QTemporaryDir dir;
    const QString source = dir.filePath("photo.png");
    ASSERT_TRUE(TestImages::writeImage(source, TestImages::makeGradient(96, 64)));
    // The editor gets pixels decoded by the same codec engine that later reads the batch output,
    // so both sides of the comparison pass through one decoder.
    const QImage decoded = KestImageCodecEngine().loadImage(source);
    KestBatchImagePipeline batch;
    const ImageRenderEngine editor;

    for (const Case& c : cases) {
        EditAdjustments edit;
        edit.exposure = c.exposure;
        edit.contrast = c.contrast;
        edit.saturation = c.saturation;
        edit.vibrance = c.vibrance;
        edit.filterPreset = c.editorLook;
        const QImage edited = editor.render(decoded, edit, true);

        const KestToneAdjustments tone{c.exposure, c.contrast, c.saturation, c.vibrance, 0, 0, c.batchLook};
        // The source is the same in each case, so a separate output path keeps the results apart.
        const QString out = dir.filePath(c.name);
        QFuture<std::vector<KestBatchItemResult>> future = batch.processBatch({source}, out, toneOnly(tone), 1);
        // The batch runs asynchronously; its results are read only after it has finished.
        future.waitForFinished();
        const std::vector<KestBatchItemResult> results = future.result();
        ASSERT_EQ(results.size(), 1u);
        // A failed item stops the test here, before its output path is dereferenced.
        ASSERT_TRUE(results[0].succeeded()) << qPrintable(results[0].errorMessage.value_or(""));
        const QImage batched = KestImageCodecEngine().loadImage(*results[0].outputURL);

        ASSERT_EQ(edited.size(), batched.size()) << c.name;
        ASSERT_NE(largestDifference(edited, decoded), 0) << c.name;  // the edit did something
        // Both images are brought to one byte layout first, since differing channel orders would
        // look like colour differences. One level out of 255 is allowed for rounding.
        EXPECT_LE(largestDifference(edited.convertToFormat(QImage::Format_RGBA8888_Premultiplied),
                                    batched.convertToFormat(QImage::Format_RGBA8888_Premultiplied)),
                  1)
            << c.name;
    }
}
