/*
 * Renders small synthetic images through chains of colour steps, detail filters and geometry
 * stages, then checks pixels, sizes and run status. Most tests build a chain in a lambda and hand
 * it to run(), which sets up a pipeline, applies tile size and checkpointing, and returns the
 * image. One group compares renders of the same chain under different tilings or regions; others
 * compare single kernels with values worked out by hand. CountingStage observes how tiles start
 * and stop around a cancellation.
 */
#include "KestImageCore/Render/ColourKernels.h"
#include "KestImageCore/Render/DetailKernels.h"
#include "KestImageCore/Render/GeometryKernels.h"
#include "KestImageCore/Render/RenderPipeline.h"
#include "KestImageCore/Render/ViewScale.h"
#include "KestKit/Utilities/KestParallel.h"

#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// A deterministic photo-like image: gradients, a hard edge and some texture.
QImage texture(int width, int height, int alpha = 255) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Columns right of the middle are 60 levels brighter in red, which gives the filters a
            // hard edge to work on.
            const int edge = x > width / 2 ? 60 : 0;
            const int r = std::clamp(x * 200 / std::max(1, width) + edge + int(random.bounded(20)), 0, 255);
            const int g = std::clamp(y * 200 / std::max(1, height) + int(random.bounded(20)), 0, 255);
            image.setPixelColor(x, y, QColor(r, g, 90, alpha));
        }
    }
    return image;
}

// The pixels of one row of channel `c`, unpremultiplied, as 0…255.
std::vector<int> rowOf(const QImage& image, int y, int c) {
    std::vector<int> values;
    for (int x = 0; x < image.width(); ++x) {
        const QColor colour = TestImages::pixelAt(image, x, y);
        values.push_back(c == 0 ? colour.red() : c == 1 ? colour.green() : colour.blue());
    }
    return values;
}

// Computed as the mean of the squares minus the square of the mean. Two rows at the top and bottom
// are left out, so the image must be taller than four rows or n stays zero.
double variance(const QImage& image, int c) {
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int v : rowOf(image, y, c)) {
            sum += v;
            squares += double(v) * v;
            ++n;
        }
    }
    const double mean = sum / n;
    return squares / n - mean * mean;
}

// The chain is built first, so a builder can read currentSize() as its stages accumulate. Tile
// size and checkpointing affect how the work is divided and are set just before the run.
QImage run(const QImage& source, const std::function<void(RenderPipeline&)>& build, int tile = 0,
           bool checkpointing = true) {
    RenderPipeline pipeline(source);
    build(pipeline);
    pipeline.setTileSize(tile);
    pipeline.setCheckpointing(checkpointing);
    return pipeline.run();
}

// An image with a vertical step from `left` to `right` in the middle.
QImage step(int width, int height, const QColor& left, const QColor& right) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, x < width / 2 ? left : right);
    return image;
}

}  // namespace

TEST(RenderPipelineTest, AnEmptyChainGivesTheSourceBackExactlyInANewImage) {
    // At alpha 3 a premultiplied channel can hold only 0 to 3, so a lossy trip through
    // unpremultiplied values would show as a difference.
    for (const int alpha : {255, 128, 3}) {
        const QImage source = texture(37, 23, alpha);
        const QImage result = RenderPipeline(source).run();
        // Equal pixels alone would also hold for a shared copy; the differing cache key shows that
        // the result is a separate image.
        EXPECT_NE(result.cacheKey(), source.cacheKey());
        EXPECT_EQ(result, source) << alpha;
    }
    // Other layouts are read directly and give the same pixels.
    const QImage source = texture(16, 9);
    for (const QImage::Format format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGBA8888,
          QImage::Format_RGB888, QImage::Format_Grayscale8}) {
        const QImage converted = source.convertToFormat(format);
        EXPECT_EQ(RenderPipeline(converted).run(), converted.convertToFormat(QImage::Format_RGBA8888_Premultiplied))
            << int(format);
    }
}

TEST(RenderPipelineTest, TheResultDoesNotDependOnTheTiles) {
    const QImage source = texture(203, 141);
    const auto chain = [](float clarityRadius) {
        return [clarityRadius](RenderPipeline& p) {
            p.addColourStep(std::make_unique<ExposureAdjust>(0.4f));
            p.addStage(std::make_unique<NoiseReduction>(0.06f, 0.45f));
            p.addColourStep(std::make_unique<ColourInvert>());
            p.addStage(std::make_unique<UnsharpMask>(clarityRadius, 0.6f));
            p.addStage(std::make_unique<SharpenLuminance>(0.5f));
            p.addColourStep(std::make_unique<Vignette>(0.7f, 2.0f));
            p.addColourStep(std::make_unique<FilmGrain>(0.1f, 1.4f));
            // The plan starts from the size the chain has reached so far. Here 203 × 141 turns
            // into 141 × 203, straightening keeps that size, the crop leaves 100 × 150, and the
            // doubling stage after it gives the 200 × 300 asserted below.
            GeometryPlan plan(p.currentSize());
            plan.flipHorizontal();
            plan.quarterTurnsClockwise(1);
            plan.straighten(7.5);
            plan.crop({10, 12, 100, 150});
            p.addStage(plan.makeStage());
            p.addStage(std::make_unique<LanczosUpscale2x>());
            p.addStage(std::make_unique<UnsharpMask>(1.6f, 0.35f));
        };
    };
    // Exact convolutions give the same bytes whatever the tiles.
    const QImage whole = run(source, chain(3.0f), 1024);
    ASSERT_EQ(whole.size(), QSize(200, 300));
    // A tile of 7 divides neither 200 nor 300, so tiles cut short at the right and bottom are
    // covered as well.
    EXPECT_EQ(run(source, chain(3.0f), 7), whole);
    EXPECT_EQ(run(source, chain(3.0f), 64), whole);
    // Evaluating the blur's input whole first, as small images do, gives the same bytes too.
    EXPECT_EQ(run(source, chain(3.0f), 64, false), whole);
    EXPECT_EQ(run(source, chain(3.0f), 7, false), whole);
    // The wide blur's running sums start where each tile starts, so float rounding may move a
    // value that lies on a rounding edge by one level — in a few pixels at most.
    const QImage wide = run(source, chain(12.0f), 1024);
    for (const auto& [tile, checkpointing] : {std::pair{7, true}, {64, true}, {64, false}, {1024, false}}) {
        const QImage other = run(source, chain(12.0f), tile, checkpointing);
        int worst = 0, count = 0;
        for (int y = 0; y < wide.height(); ++y)
            for (int x = 0; x < wide.width() * 4; ++x) {
                const int d = std::abs(int(other.constScanLine(y)[x]) - int(wide.constScanLine(y)[x]));
                // This counts differing channel bytes, so one pixel can add up to four.
                count += d > 0;
                worst = std::max(worst, d);
            }
        EXPECT_LE(worst, 1) << tile;
        EXPECT_LE(count, 20) << tile;
    }
}

TEST(RenderPipelineTest, RefusesResultsTooLargeToHold) {
    const QImage source = texture(4, 4);
    RenderPipeline pipeline(source);
    GeometryPlan plan(pipeline.currentSize());
    pipeline.addStage(plan.makeStage());
    EXPECT_FALSE(pipeline.run().isNull());
    // 4 × 2^14 doubled thrice per side is beyond the limit.
    RenderPipeline huge(QImage(8192, 8192, QImage::Format_RGBA8888_Premultiplied));
    // Each stage doubles both sides, 8192 to 16384 to 32768, and the result would take 32768 ×
    // 32768 × 4 = 2^32 bytes. The refusal is reported as a null image, the same answer a null
    // source gets below.
    huge.addStage(std::make_unique<LanczosUpscale2x>());
    huge.addStage(std::make_unique<LanczosUpscale2x>());
    EXPECT_TRUE(huge.run().isNull());
    EXPECT_TRUE(RenderPipeline(QImage()).run().isNull());
}

TEST(DetailKernelsTest, FlatImagesStayFlat) {
    // Three unequal channels also reveal a filter that mixes them up; a grey would hide that.
    const QImage flat = TestImages::makeSolid(40, 30, QColor(120, 90, 200));
    for (const auto& add : std::vector<std::function<void(RenderPipeline&)>>{
             [](RenderPipeline& p) { p.addStage(std::make_unique<NoiseReduction>(0.06f, 0.45f)); },
             [](RenderPipeline& p) {
                 p.addStage(std::make_unique<NoiseReduction>(NoiseReduction::kNeutralNoiseLevel, 0.45f));
             },
             [](RenderPipeline& p) { p.addStage(std::make_unique<UnsharpMask>(12.0f, 2.0f)); },
             [](RenderPipeline& p) { p.addStage(std::make_unique<UnsharpMask>(1.6f, 2.0f)); },
             [](RenderPipeline& p) { p.addStage(std::make_unique<SharpenLuminance>(2.0f)); },
             [](RenderPipeline& p) { p.addStage(std::make_unique<LanczosUpscale2x>()); },
         }) {
        const QImage out = run(flat, add);
        // Sampling every seventh row and fifth column is enough for a flat image and still
        // includes row 0 and column 0, where filters have to make up pixels beyond the edge.
        for (int y = 0; y < out.height(); y += 7)
            for (int x = 0; x < out.width(); x += 5)
                EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(out, x, y), QColor(120, 90, 200), 1));
    }
    // Neutral strengths change nothing at all, edges included.
    const QImage edge = step(30, 10, QColor(40, 40, 40), QColor(200, 200, 200));
    // Compared exactly, unlike the flat images above: at neutral strength even the rounding back
    // to bytes must restore the input.
    EXPECT_EQ(run(edge,
                  [](RenderPipeline& p) {
                      p.addStage(std::make_unique<UnsharpMask>(12.0f, UnsharpMask::kNeutralIntensity));
                  }),
              edge);
    EXPECT_EQ(run(edge,
                  [](RenderPipeline& p) {
                      p.addStage(std::make_unique<SharpenLuminance>(SharpenLuminance::kNeutralSharpness));
                  }),
              edge);
}

TEST(DetailKernelsTest, NoiseReductionSmoothsSmallDetailAndKeepsEdges) {
    QImage noisy(80, 40, QImage::Format_RGBA8888_Premultiplied);
    QRandomGenerator random(3);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const int base = x < 40 ? 60 : 190;
            // bounded(9) gives 0 to 8, so the noise runs from -4 to 4 around the base.
            const int v = base + int(random.bounded(9)) - 4;
            noisy.setPixelColor(x, y, QColor(v, v, v));
        }
    const QImage cleaned =
        run(noisy, [](RenderPipeline& p) { p.addStage(std::make_unique<NoiseReduction>(0.06f, 0.45f)); });
    // Column 38 is where the copy ends, two short of the step at 40, so the step itself does not
    // enter the variance.
    const QImage left = noisy.copy(0, 0, 38, 40);
    EXPECT_LT(variance(cleaned.copy(0, 0, 38, 40), 1), 0.5 * variance(left, 1));
    // The step (130 levels, far above the noise level) stays at least as steep.
    const std::vector<int> row = rowOf(cleaned, 20, 1);
    // Columns 38 and 41 lie on either side of the step. With noise of up to 4 on each, the input
    // difference is between 122 and 138, so 120 leaves little room for blurring.
    EXPECT_GE(row[41] - row[38], 120);
}

TEST(DetailKernelsTest, UnsharpMaskOvershootGrowsWithIntensity) {
    const QImage edge = step(80, 8, QColor(60, 60, 60), QColor(180, 180, 180));
    // Starting at the plain bright level makes the first, weakest intensity prove that there is an
    // overshoot at all.
    int previous = 180;
    for (const float intensity : {0.25f, 0.5f, 1.0f}) {
        const QImage out =
            run(edge, [&](RenderPipeline& p) { p.addStage(std::make_unique<UnsharpMask>(12.0f, intensity)); });
        // The bright side starts at column 40, so column 42 lies just inside it, where subtracting
        // the blur raises the value. The comparison is strict, so the peaks must stay below 255: a
        // clipped peak could not grow further.
        const int peak = rowOf(out, 4, 0)[42];
        EXPECT_GT(peak, previous) << intensity;
        previous = peak;
    }
}

TEST(DetailKernelsTest, LuminanceSharpeningLeavesColourEdgesOfEqualLumaAlone) {
    // Two colours of the same luma: there is no luminance detail to sharpen.
    const QColor red(200, 80, 80);
    const double luma = 0.2125 * 200 + 0.7154 * 80 + 0.0721 * 80;
    // Solves the luma equation for green. The red's luma is 42.5 + 57.232 + 5.768 = 105.5; taking
    // off 17 and 5.768 leaves 82.732, and dividing by 0.7154 gives 115.6, rounded to 116. The
    // rounding leaves a small luma difference, which the tolerance of one level below absorbs.
    const int green = int(std::lround((luma - 0.2125 * 80 - 0.0721 * 80) / 0.7154));
    const QImage colours = step(30, 6, red, QColor(80, green, 80));
    const QImage out = run(colours, [](RenderPipeline& p) { p.addStage(std::make_unique<SharpenLuminance>(1.5f)); });
    for (int x = 0; x < 30; ++x)
        EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(out, x, 3), TestImages::pixelAt(colours, x, 3), 1))
            << x;
    // The control: a step that does differ in luma must be sharpened, or the test above would also
    // pass for a stage that does nothing.
    const QImage greys = step(30, 6, QColor(80, 80, 80), QColor(160, 160, 160));
    const QImage sharpened =
        run(greys, [](RenderPipeline& p) { p.addStage(std::make_unique<SharpenLuminance>(1.5f)); });
    // Column 15 is the first bright one and 14 the last dark one, so sharpening must push them
    // above 160 and below 80.
    EXPECT_GT(rowOf(sharpened, 3, 0)[15], 160);
    EXPECT_LT(rowOf(sharpened, 3, 0)[14], 80);
}

TEST(DetailKernelsTest, WideBlurMatchesTheGaussianItStandsFor) {
    // The variance of a blurred impulse is the square of the sigma it stands for.
    for (const float sigma : {1.6f, 12.0f}) {
        const int margin = DetailKernels::blurMargin(sigma);
        // One output pixel needs margin pixels on both sides, hence 2 × margin + 1 per side, with
        // four floats per pixel.
        const int size = 2 * margin + 1;
        std::vector<float> in(size_t(size) * size * 4, 0.0f);
        in[(size_t(margin) * size + size_t(margin)) * 4] = 1.0f;
        std::vector<float> out(4, 0.0f);
        RenderScratch scratch;
        // Only the centre pixel: gather its weights by moving the impulse instead.
        double total = 0, second = 0;
        for (int dx = -margin; dx <= margin; ++dx) {
            std::fill(in.begin(), in.end(), 0.0f);
            // The input rectangle starts at -margin, so array column margin + dx is image column
            // dx. The impulse stays in the centre row, and the output pixel at 0, 0 then receives
            // the weight for distance dx.
            in[(size_t(margin) * size + size_t(margin + dx)) * 4] = 1.0f;
            const TileView input{{-margin, -margin, size, size}, in.data(), size_t(size) * 4};
            const TileView output{{0, 0, 1, 1}, out.data(), 4};
            DetailKernels::gaussianBlur(input, output, sigma, scratch);
            total += out[0];
            second += double(out[0]) * dx * dx;
        }
        // Summed over one row the weights give the horizontal profile times the vertical total.
        EXPECT_NEAR(std::sqrt(second / total), sigma, 0.05 * sigma) << sigma;
    }
}

TEST(GeometryKernelsTest, StraighteningEnlargesJustEnoughToFillTheCorners) {
    GeometryPlan square(QSize(100, 100));
    // straighten returns the enlargement. For a square at 45° it is cos 45° + sin 45° = √2.
    EXPECT_NEAR(square.straighten(45), std::numbers::sqrt2, 1e-9);
    GeometryPlan wide(QSize(300, 100));
    const double a = 10 * std::numbers::pi / 180;
    // The height is the tight side here, so the sine is weighted by 300 / 100 = 3, giving about
    // 0.985 + 0.521 = 1.506. The angle is negative while the expectation uses +10°, so the
    // direction must not matter.
    EXPECT_NEAR(wide.straighten(-10), std::cos(a) + 3 * std::sin(a), 1e-9);
    EXPECT_EQ(wide.size(), QSize(300, 100));
    // The corners of the result come from inside the picture.
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {300.0, 0.0}, {0.0, 100.0}, {300.0, 100.0}}) {
        // map takes a point of the result to a point of the input. The corners are given as outer
        // edges, 0 and 300, not pixel centres, and the small slack allows for floating-point
        // rounding.
        const auto [x, y] = wide.map(u, v);
        EXPECT_GE(x, -1e-9);
        EXPECT_LE(x, 300 + 1e-9);
        EXPECT_GE(y, -1e-9);
        EXPECT_LE(y, 100 + 1e-9);
    }
}

TEST(GeometryKernelsTest, FourQuarterTurnsAndTwoFlipsGiveTheInputBack) {
    // Unequal sides make a quarter turn that forgets to swap width and height visible.
    const QImage source = texture(13, 7);
    const QImage turned = run(source, [](RenderPipeline& p) {
        GeometryPlan plan(p.currentSize());
        plan.quarterTurnsClockwise(1);
        plan.quarterTurnsClockwise(3);
        plan.flipHorizontal();
        plan.flipHorizontal();
        plan.flipVertical();
        // One and three quarter turns cancel, as do the two horizontal flips. A vertical flip
        // followed by a half turn equals a horizontal flip, which the last flip undoes.
        plan.quarterTurnsClockwise(2);
        plan.flipHorizontal();
        p.addStage(plan.makeStage());
    });
    EXPECT_EQ(turned, source);
}

TEST(GeometryKernelsTest, LanczosDoublingKeepsSmoothRampsAndPixelCentres) {
    QImage ramp(16, 4, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            ramp.setPixelColor(x, y, QColor(40 + 10 * x, 100, 100));
    const QImage doubled = run(ramp, [](RenderPipeline& p) { p.addStage(std::make_unique<LanczosUpscale2x>()); });
    ASSERT_EQ(doubled.size(), QSize(32, 8));
    // Output 2k and 2k + 1 straddle input k at ∓0.25: 40 + 10k ∓ 2.5.
    const std::vector<int> row = rowOf(doubled, 4, 0);
    // The three pixels at each end are left out so that the kernel never reaches a repeated edge.
    // Output 6 is centred at 2.75 and uses inputs 0 to 5; output 25 is centred at 12.25 and uses
    // 10 to 15.
    for (int k = 3; k < 13; ++k) {
        EXPECT_NEAR(row[size_t(2 * k)], 40 + 10 * k - 2.5, 1.0) << k;
        EXPECT_NEAR(row[size_t(2 * k + 1)], 40 + 10 * k + 2.5, 1.0) << k;
    }
}

namespace {

// A stage that passes its input through and counts its tiles; it cancels `token` on the tile
// numbered `cancelAt` (from 1).
class CountingStage final : public RenderStage {
public:
    CountingStage(KestCancelToken token, int cancelAt) : token_(std::move(token)), cancelAt_(cancelAt) {}
    // Passing pixels through needs no margin, so the stage asks for exactly the rectangle it has
    // to fill.
    PixelRect inputRect(const PixelRect& output, QSize) const override { return output; }
    void run(const TileView& input, const TileView& output, QSize, RenderScratch&) const override {
        // Checked before this tile may cancel the token itself, so the cancelling tile is not
        // counted as a late one.
        if (token_.isCancelled()) ++afterCancel;
        // The atomic increment gives each tile its own number, so exactly one can match cancelAt_.
        // Numbers start at 1, so a cancelAt_ of 0 never cancels.
        if (++tiles == cancelAt_) token_.cancel();
        // Rows are copied one by one because input and output may have different strides and
        // origins; at() finds the pixel by image coordinates.
        for (int y = output.rect.y; y < output.rect.bottom(); ++y)
            std::memcpy(output.row(y), input.at(output.rect.x, y), sizeof(float) * 4 * std::size_t(output.rect.width));
    }
    // Mutable because run() is const, and atomic because several workers may run tiles of the same
    // stage at once.
    mutable std::atomic<int> tiles{0};
    mutable std::atomic<int> afterCancel{0};

private:
    KestCancelToken token_;
    int cancelAt_;
};

}  // namespace

TEST(RenderPipelineTest, ARegionIsTheSameRegionCutFromTheWholeResult) {
    const QImage source = texture(203, 141);
    const auto chain = [](RenderPipeline& p) {
        p.addColourStep(std::make_unique<ExposureAdjust>(0.3f));
        p.addStage(std::make_unique<UnsharpMask>(3.0f, 0.6f));
        p.addColourStep(std::make_unique<Vignette>(0.7f, 2.0f));
        GeometryPlan plan(p.currentSize());
        plan.quarterTurnsClockwise(1);
        plan.straighten(5);
        p.addStage(plan.makeStage());
        p.addStage(std::make_unique<NoiseReduction>(0.06f, 0.45f));
    };
    RenderPipeline pipeline(source);
    chain(pipeline);
    const QImage whole = pipeline.run();
    ASSERT_EQ(whole.size(), QSize(141, 203));
    // The regions include the top left corner, the bottom right one (100 + 41 = 141, 150 + 53 =
    // 203), the whole result and a single column of full height.
    for (const PixelRect& region : {PixelRect{0, 0, 30, 40}, PixelRect{50, 60, 70, 33}, PixelRect{100, 150, 41, 53},
                                    PixelRect{0, 0, 141, 203}, PixelRect{7, 0, 1, 203}}) {
        for (const bool checkpointing : {true, false}) {
            pipeline.setCheckpointing(checkpointing);
            // The same pipeline is run again for every region and setting, so a run must leave the
            // chain unchanged.
            const RenderPipeline::Outcome part = pipeline.run(region);
            ASSERT_EQ(part.status, RenderPipeline::Status::completed);
            EXPECT_EQ(part.image, whole.copy(region.x, region.y, region.width, region.height))
                << region.x << "," << region.y << " " << region.width << "×" << region.height << " " << checkpointing;
        }
    }
    // A region reaching beyond the result is cut to it; one wholly outside fails.
    EXPECT_EQ(pipeline.run(PixelRect{130, 190, 50, 50}).image, whole.copy(130, 190, 11, 13));
    // Column 141 is one past the last, so nothing overlaps; the region of zero width below fails
    // in the same way.
    EXPECT_EQ(pipeline.run(PixelRect{141, 0, 10, 10}).status, RenderPipeline::Status::failed);
    EXPECT_EQ(pipeline.run(PixelRect{0, 0, 0, 10}).status, RenderPipeline::Status::failed);
}

TEST(RenderPipelineTest, ACancelledRunStopsWithinATileAndGivesNoImage) {
    for (const bool checkpointed : {false, true}) {
        const KestCancelToken token = KestCancelToken::make();
        RenderPipeline pipeline(texture(128, 2048));
        auto stage = std::make_unique<CountingStage>(token, 3);
        // Moving the unique_ptr leaves the stage at its address, so this reference stays usable as
        // long as the pipeline that takes the stage lives.
        const CountingStage& counter = *stage;
        pipeline.addStage(std::move(stage));
        // A wide blur after it makes the counted stage's output a checkpoint.
        if (checkpointed) pipeline.addStage(std::make_unique<UnsharpMask>(12.0f, 0.5f));
        pipeline.setTileSize(8);  // 4096 tiles, or 64 bands of the checkpoint
        const RenderPipeline::Outcome outcome = pipeline.run(token);
        EXPECT_EQ(outcome.status, RenderPipeline::Status::cancelled);
        EXPECT_TRUE(outcome.image.isNull());
        // Only tiles already under way when the token was cancelled may still start.
        EXPECT_LT(counter.afterCancel.load(), KestParallel::workerCount(KestParallel::Pool::foreground));
        EXPECT_LT(counter.tiles.load(), 3 + KestParallel::workerCount(KestParallel::Pool::foreground));
    }
    // A token cancelled before the run starts no tile.
    const KestCancelToken cancelled = KestCancelToken::make();
    cancelled.cancel();
    RenderPipeline pipeline(texture(64, 64));
    // This stage has a token of its own and never cancels, so the run can end as cancelled only
    // through the token passed to it.
    auto stage = std::make_unique<CountingStage>(KestCancelToken(), 0);
    const CountingStage& counter = *stage;
    pipeline.addStage(std::move(stage));
    EXPECT_EQ(pipeline.run(cancelled).status, RenderPipeline::Status::cancelled);
    EXPECT_EQ(counter.tiles.load(), 0);
}

TEST(ViewScaleTest, ReducesByAveragingAndEnlargesLinearlyWithCentresAligned) {
    // A horizontal ramp 0, 2, 4, … : halving averages pairs (a tent two pixels wide on each side),
    // doubling interpolates between neighbours; flat rows stay flat; the ends repeat the edge.
    QImage ramp(64, 8, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.setPixelColor(x, y, QColor(x * 2, 100, 255 - x * 2));
    for (const auto& [scale, expectedAt10] : {std::pair{0.5, 41}, {2.0, 9}}) {
        RenderPipeline pipeline(ramp);
        const std::optional<QSize> size = ViewScale::scaledSize(ramp.size(), scale);
        ASSERT_TRUE(size);
        pipeline.addStage(std::make_unique<ViewScale>(*size));
        const QImage scaled = pipeline.run();
        ASSERT_EQ(scaled.size(), *size);
        // Output pixel 10 has its centre over input (10.5 ÷ scale − 0.5): 20.5 (red 41) or 4.75 (9.5).
        EXPECT_NEAR(TestImages::pixelAt(scaled, 10, 2).red(), expectedAt10, 1) << scale;
        // Green is constant, so an exact match shows that the weights add up to one.
        EXPECT_EQ(TestImages::pixelAt(scaled, 10, 2).green(), 100) << scale;
        EXPECT_NEAR(TestImages::pixelAt(scaled, 0, 0).red(), 0, 1) << scale;
    }
    // Three rows at 0.1 would round to none; a side is kept at one pixel at least. The scales 0,
    // NaN and 17 below give no size.
    EXPECT_EQ(ViewScale::scaledSize(QSize(100, 3), 0.1), QSize(10, 1));
    EXPECT_FALSE(ViewScale::scaledSize(QSize(100, 100), 0));
    EXPECT_FALSE(ViewScale::scaledSize(QSize(100, 100), std::nan("")));
    EXPECT_FALSE(ViewScale::scaledSize(QSize(100, 100), 17));
}
