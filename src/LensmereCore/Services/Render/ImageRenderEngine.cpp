/*
 * Turns an edit record into a RenderPipeline and runs it, and draws two inspection images directly
 * from pixels. buildChain adds steps for the settings that differ from neutral, in a fixed order:
 * colour and detail, then geometry as one stage, then the optional enlargement. render adds the
 * view's scaling behind that chain and requests the wanted region, while renderedSize builds the
 * same chain and reads its size without running it. The clipping overlay and the difference map
 * bypass the pipeline and work in bands of rows spread over threads. Failures come back as an
 * outcome, an empty value or the input image.
 */
#include "LensmereCore/Services/Render/ImageRenderEngine.h"

#include "KestImageCore/Render/AutoEnhancement.h"
#include "KestImageCore/Render/ColourKernels.h"
#include "KestImageCore/Render/DetailKernels.h"
#include "KestImageCore/Render/GeometryKernels.h"
#include "KestImageCore/Render/PhotoEffect.h"
#include "KestImageCore/Render/RenderPipeline.h"
#include "KestImageCore/Render/ViewScale.h"
#include "KestKit/Utilities/KestParallel.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// ---- the chain's constants -------------------------------------------------------------------------

// Thresholds are strict: a value exactly this far from neutral does nothing.
constexpr double kTolerance = kEditNeutralTolerance;                      // 0.001
constexpr double kStraightenTolerance = kEditStraightenNeutralTolerance;  // 0.01 degrees

// Warmth moves the colour temperature around this point: 0.5 gives 6500 + 2400 × 0.5 = 7700, and
// -1 gives 4100.
constexpr double kNeutralKelvin = 6500;
constexpr double kKelvinPerWarmth = 2400;
constexpr double kTintPerUnit = 80;
constexpr double kSmallestGamma = 0.25;
constexpr double kLargestGamma = 3;
constexpr double kNoiseLevelPerUnit = 0.06;
constexpr float kNoiseReductionSharpness = 0.45f;
constexpr float kClarityRadius = 12;
constexpr double kClarityIntensityPerUnit = 0.75;
constexpr float kVignetteRadius = 2;
constexpr double kGrainAlphaPerUnit = 0.14;
constexpr float kGrainContrast = 1.4f;
constexpr int kSmallestCropSide = 2;
constexpr int kLargestUpscaledSide = 6000;
constexpr float kUpscaleSharpenRadius = 1.6f;
constexpr float kUpscaleSharpenIntensity = 0.35f;

// Comparisons with NaN are false, so a setting that is NaN counts as neutral and adds no step.
bool beyond(double value, double neutral, double tolerance = kTolerance) {
    return std::fabs(value - neutral) > tolerance;
}
// For amounts that work in one direction: negative values add no step, unlike with beyond.
bool above(double value) {
    return value > kTolerance;
}

// The pipeline takes ownership of the new step. Steps are appended, so the order of these calls in
// buildChain is part of the look of the result.
template <typename Step, typename... Arguments>
void colour(RenderPipeline& pipeline, Arguments&&... arguments) {
    pipeline.addColourStep(std::make_unique<Step>(std::forward<Arguments>(arguments)...));
}
template <typename Stage, typename... Arguments>
void stage(RenderPipeline& pipeline, Arguments&&... arguments) {
    pipeline.addStage(std::make_unique<Stage>(std::forward<Arguments>(arguments)...));
}

// The crop in whole pixels of an image of `size` (y down), or none when the record's crop would
// leave less than 2 × 2 pixels. The rectangle is found bottom-up, as the extent of a filter chain
// is, widened to whole pixels and intersected with the image.
std::optional<PixelRect> cropPixels(const NormalizedCropRect& cropRect, QSize size) {
    // For a 100 × 50 image and a crop of x 0.25, y 0.5, width 0.5, height 0.25, the bottom-up
    // extent runs from 25 to 75 across and from 12.5 to 25 upwards. Widening gives 12 to 25, and
    // the result is x 25, y 25, 50 wide and 13 high.
    const NormalizedCropRect c = cropRect.clamped();
    const double w = size.width();
    const double h = size.height();
    const double x = c.x * w;
    // The record measures y from the top edge; this is the distance of the crop's lower edge from
    // the bottom of the image.
    const double y = (1 - c.y - c.height) * h;
    const double width = std::max(c.width * w, 1.0);
    const double height = std::max(c.height * h, 1.0);
    // Converting NaN or infinity to int is undefined, so such values must leave before the
    // conversions at the end. std::max with NaN as its first argument returns NaN, so the minimum
    // of 1 does not hide one.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    const double left = std::max(std::floor(x), 0.0);
    const double bottom = std::max(std::floor(y), 0.0);
    const double right = std::min(std::ceil(x + width), w);
    const double top = std::min(std::ceil(y + height), h);
    if (right - left < kSmallestCropSide || top - bottom < kSmallestCropSide) return std::nullopt;
    return PixelRect{int(left), int(h - top), int(right - left), int(top - bottom)};
}

// In the no-conversion case the result shares its pixels with the argument, so a caller that
// writes must go through a call that detaches.
QImage premultipliedRGBA(const QImage& image) {
    return image.format() == QImage::Format_RGBA8888_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

}  // namespace

// ---- render ----------------------------------------------------------------------------------------

QImage ImageRenderEngine::render(const QImage& source, const EditAdjustments& adjustments, bool includeCrop) const {
    return renderWithOutcome(source, adjustments, includeCrop).image;
}

// For callers that need something to show: after a failure the image is the source, but the
// outcome still says failed.
ImageRenderResult ImageRenderEngine::renderWithOutcome(const QImage& source, const EditAdjustments& a,
                                                       bool includeCrop) const {
    ImageRenderResult result = render(source, a, includeCrop, ImageRenderView());
    if (result.outcome == ImageRenderOutcome::failed) result.image = source;
    return result;
}

// Runs in three steps: build the edit chain, append the scaling, then run for the region. A region
// is thus given in pixels of the edited and scaled image, not of the source.
ImageRenderResult ImageRenderEngine::render(const QImage& source, const EditAdjustments& a, bool includeCrop,
                                            const ImageRenderView& view, const KestCancelToken& token) const {
    const bool wholeAtOneToOne = view.scale == 1 && !view.region;
    const bool identity = a.isColorAndTransformIdentity();
    // This test stands before the check for an empty source, so a null image with a neutral edit
    // comes back as untouched rather than failed.
    if (identity && wholeAtOneToOne) return {source, ImageRenderOutcome::untouched};
    if (source.isNull() || source.width() < 1 || source.height() < 1) return {QImage(), ImageRenderOutcome::failed};
    try {
        // A neutral edit gets here when a scale or region is asked for; it needs a pipeline
        // without edit steps to carry that out.
        std::unique_ptr<RenderPipeline> chain =
            identity ? std::make_unique<RenderPipeline>(source) : buildChain(source, a, includeCrop);
        if (view.scale != 1) {
            const std::optional<QSize> scaled = ViewScale::scaledSize(chain->currentSize(), view.scale);
            if (!scaled) return {QImage(), ImageRenderOutcome::failed};
            // When rounding leaves the size unchanged, a scaling stage would resample the image
            // for nothing.
            if (*scaled != chain->currentSize()) stage<ViewScale>(*chain, *scaled);
        }
        const QSize size = chain->currentSize();
        const QRect wanted = view.region.value_or(QRect(QPoint(0, 0), size));
        const RenderPipeline::Outcome run =
            chain->run(PixelRect{wanted.x(), wanted.y(), wanted.width(), wanted.height()}, token);
        switch (run.status) {
            case RenderPipeline::Status::completed:
                // The outcome describes the edit, not the view: a scaled or partial image of a
                // neutral edit is still reported as untouched.
                return {run.image, identity ? ImageRenderOutcome::untouched : ImageRenderOutcome::rendered};
            case RenderPipeline::Status::cancelled:
                return {QImage(), ImageRenderOutcome::cancelled};
            case RenderPipeline::Status::failed:
                break;
        }
        return {QImage(), ImageRenderOutcome::failed};
    } catch (...) {
        // Out of memory while building the chain (the only thing that can throw here).
        return {QImage(), ImageRenderOutcome::failed};
    }
}

// Gives the size at scale 1, without a view. No pixels are rendered, but building the chain still
// analyses the source for auto enhancement and may load a table file, so the call is not free. An
// empty source or a failure gives an invalid QSize.
QSize ImageRenderEngine::renderedSize(const QImage& source, const EditAdjustments& a, bool includeCrop) const {
    if (source.isNull() || source.width() < 1 || source.height() < 1) return {};
    if (a.isColorAndTransformIdentity()) return source.size();
    try {
        return buildChain(source, a, includeCrop)->currentSize();
    } catch (...) {
        return {};
    }
}

// Each step works on the output of those before it, so moving a block changes the rendering of
// existing edits. Settings within tolerance of neutral add nothing, which avoids both cost and
// rounding.
std::unique_ptr<RenderPipeline> ImageRenderEngine::buildChain(const QImage& source, const EditAdjustments& a,
                                                              bool includeCrop) const {
    auto pipeline = std::make_unique<RenderPipeline>(source);
    RenderPipeline& chain = *pipeline;

    if (a.autoEnhanced) {
        // The analysis looks at the unedited source, so the correction does not shift when the
        // user moves other sliders. It matches its input because its step is the first in the
        // chain.
        const AutoEnhancement::Parameters found = AutoEnhancement::analyse(source);
        if (!found.isNeutral()) colour<AutoEnhancement>(chain, found);
    }
    if (beyond(a.exposure, 0)) colour<ExposureAdjust>(chain, float(a.exposure));
    // One step carries all three values, so a single one off neutral brings the others along at or
    // near neutral. Contrast and saturation are factors with neutral 1, brightness an offset with
    // neutral 0.
    if (beyond(a.brightness, 0) || beyond(a.contrast, 1) || beyond(a.saturation, 1))
        colour<ColourControls>(chain, float(a.brightness), float(a.contrast), float(a.saturation));
    if (beyond(a.vibrance, 0)) colour<Vibrance>(chain, float(a.vibrance));
    if (beyond(a.warmth, 0) || beyond(a.tint, 0))
        colour<TemperatureAndTint>(chain, float(kNeutralKelvin + kKelvinPerWarmth * a.warmth),
                                   float(kTintPerUnit * a.tint), float(kNeutralKelvin), 0.0f);
    // The two neutral points differ: 1 for highlights, 0 for shadows.
    if (beyond(a.highlights, 1) || beyond(a.shadows, 0))
        colour<HighlightShadowAdjust>(chain, float(a.highlights), float(a.shadows));
    applyPreset(a.filterPreset, chain);
    if (a.customLUTPath && !a.customLUTPath->isEmpty()) {
        // A table that cannot be read drops out silently: the editor reports table errors when
        // the user loads one, not on every render.
        try {
            // After the first successful load the service answers from its cache, so repeated
            // renders do not read the file again.
            const ParsedCubeLUT table = lutService_.loadCubeLUT(*a.customLUTPath);
            double t = std::min(a.customLUTIntensity, 1.0);
            t = std::max(t, 0.0);
            // The limits match those of CubeLUTService::apply. A NaN intensity passes through the
            // min and max above but fails this comparison, so no step is added.
            if (t > 0.001) colour<CubeLUTLookup>(chain, table.dimension, table.cubeData, t >= 0.999 ? 1.0f : float(t));
        } catch (const CubeLUTError&) {
        }
    }
    // Limits gamma to 0.25…3: a setting of 5 is used as 3 and one of 0.1 as 0.25.
    if (beyond(a.gamma, 1))
        colour<GammaAdjust>(chain, float(a.gamma >= kLargestGamma ? kLargestGamma : std::max(a.gamma, kSmallestGamma)));
    if (above(a.noiseReduction))
        stage<NoiseReduction>(chain, float(kNoiseLevelPerUnit * a.noiseReduction), kNoiseReductionSharpness);
    if (a.invertColors) colour<ColourInvert>(chain);
    // Clarity and sharpness come before the vignette and grain, so neither the darkened edges nor
    // the grain is sharpened by them.
    if (above(a.clarity)) stage<UnsharpMask>(chain, kClarityRadius, float(kClarityIntensityPerUnit * a.clarity));
    if (above(a.sharpness)) stage<SharpenLuminance>(chain, float(a.sharpness));
    if (above(a.vignette)) colour<Vignette>(chain, float(a.vignette), kVignetteRadius);
    if (above(a.grain)) colour<FilmGrain>(chain, float(kGrainAlphaPerUnit * a.grain), kGrainContrast);

    // Flips, quarter turns, straightening and the crop: one resampling of the filtered image.
    GeometryPlan geometry(chain.currentSize());
    // The order of the geometry calls matters: a flip followed by a quarter turn differs from the
    // same turn followed by the flip.
    if (a.flipHorizontal) geometry.flipHorizontal();
    if (a.flipVertical) geometry.flipVertical();
    // The mask brings negative and large counts into 0…3: 5 becomes 1, and -1 becomes 3, three
    // clockwise turns being one counter-clockwise.
    if (const int turns = int(a.quarterTurns & 3); turns != 0) geometry.quarterTurnsClockwise(turns);
    // Infinity is beyond the tolerance, so it needs the separate finiteness test; NaN is already
    // stopped by the first one.
    if (beyond(a.straightenDegrees, 0, kStraightenTolerance) && std::isfinite(a.straightenDegrees))
        geometry.straighten(a.straightenDegrees);
    if (includeCrop && !a.cropRect.isFull()) {
        // The crop is relative to the flipped, turned and straightened image, hence
        // geometry.size() and not the source's size. A crop that is too small yields none, and the
        // image stays uncropped.
        if (const std::optional<PixelRect> crop = cropPixels(a.cropRect, geometry.size())) geometry.crop(*crop);
    }
    if (!geometry.isIdentity()) chain.addStage(geometry.makeStage());

    if (a.upscale2x) {
        // Taken after the geometry stage, so a large photo cropped to a longest side of 6000 or
        // less can still be enlarged.
        const QSize size = chain.currentSize();
        const int longest = std::max(size.width(), size.height());
        // The limit applies before doubling: 6000 becomes 12000, while 6001 is left at its size
        // without an error.
        if (longest > 0 && longest <= kLargestUpscaledSide) {
            stage<LanczosUpscale2x>(chain);
            stage<UnsharpMask>(chain, kUpscaleSharpenRadius, kUpscaleSharpenIntensity);
        }
    }

    return pipeline;
}

// Adds a preset's fixed steps on top of the user's own adjustments, so both take effect. The
// switch has no default; a new preset needs its own case or it renders like the original.
void ImageRenderEngine::applyPreset(PhotoFilterPreset preset, RenderPipeline& chain) {
    switch (preset) {
        case PhotoFilterPreset::original:
            break;
        case PhotoFilterPreset::vivid:
            colour<ColourControls>(chain, 0.0f, 1.09f, 1.35f);
            break;
        case PhotoFilterPreset::cinematic:
            // Arguments are in the same order as in buildChain: temperature and tint, then the
            // neutral pair. By the formulas there, this equals a warmth of -400 / 2400, about
            // -0.17, and a tint of 0.1.
            colour<TemperatureAndTint>(chain, 6100.0f, 8.0f, 6500.0f, 0.0f);
            colour<ColourControls>(chain, 0.0f, 1.18f, 0.92f);
            break;
        case PhotoFilterPreset::warmFilm:
            colour<PhotoEffect>(chain, PhotoEffect::Look::instant);
            break;
        case PhotoFilterPreset::portra:
            colour<TemperatureAndTint>(chain, 7100.0f, -6.0f, 6500.0f, 0.0f);
            colour<Vibrance>(chain, 0.25f);
            break;
        case PhotoFilterPreset::coolMatte:
            colour<PhotoEffect>(chain, PhotoEffect::Look::chrome);
            break;
        case PhotoFilterPreset::moodyDark:
            colour<ExposureAdjust>(chain, -0.35f);
            colour<ColourControls>(chain, 0.0f, 1.24f, 0.78f);
            break;
        case PhotoFilterPreset::dramatic:
            colour<PhotoEffect>(chain, PhotoEffect::Look::process);
            break;
        case PhotoFilterPreset::noirBW:
            colour<PhotoEffect>(chain, PhotoEffect::Look::noir);
            break;
        case PhotoFilterPreset::silverBW:
            colour<PhotoEffect>(chain, PhotoEffect::Look::tonal);
            break;
        case PhotoFilterPreset::fade:
            colour<PhotoEffect>(chain, PhotoEffect::Look::fade);
            break;
        case PhotoFilterPreset::crisp:
            colour<ColourControls>(chain, 0.0f, 1.15f, 1.08f);
            stage<SharpenLuminance>(chain, 0.6f);
            break;
    }
}

// ---- clipping warning ------------------------------------------------------------------------------

QImage ImageRenderEngine::renderClippingOverlay(const QImage& onto, quint8 shadowCutoff, quint8 highlightCutoff) const {
    if (onto.isNull() || onto.width() < 1 || onto.height() < 1) return onto;
    QImage painted = premultipliedRGBA(onto);
    if (painted.isNull()) return onto;
    // Fetched once before the bands start: the threads then write through a plain pointer and do
    // not call a detaching function at the same time.
    uchar* bits = painted.bits();  // detaches from `onto`
    if (!bits) return onto;
    const qsizetype stride = painted.bytesPerLine();
    const int width = painted.width();
    const int height = painted.height();
    constexpr int kBand = 64;
    constexpr int kSmallestAlpha = 16;
    // The rounded-up division covers a short last band: 130 rows give 3 bands, the third with rows
    // 128 and 129. Bands share no rows, so the threads need no lock.
    const bool completed =
        KestParallel::forEach(KestParallel::Pool::foreground, (height + kBand - 1) / kBand, [&](int band) {
            for (int y = band * kBand; y < std::min(height, (band + 1) * kBand); ++y) {
                uchar* p = bits + qsizetype(y) * stride;
                for (int x = 0; x < width; ++x, p += 4) {
                    // Premultiplied channels cannot exceed alpha, so almost transparent pixels are
                    // dark in storage whatever their colour and would be marked as shadows.
                    if (p[3] < kSmallestAlpha) continue;
                    // All three channels must reach the cutoff; one saturated channel is not
                    // enough. Highlights are tested first and win if the cutoffs overlap.
                    if (p[0] >= highlightCutoff && p[1] >= highlightCutoff && p[2] >= highlightCutoff) {
                        p[0] = 255;
                        p[1] = 36;
                        p[2] = 48;
                    } else if (p[0] <= shadowCutoff && p[1] <= shadowCutoff && p[2] <= shadowCutoff) {
                        p[0] = 0;
                        p[1] = 188;
                        p[2] = 255;
                    }
                }
            }
        }) == KestParallel::Status::completed;
    // If some band did not run, the input is returned instead of a partly marked image.
    return completed ? painted : onto;
}

// ---- difference map --------------------------------------------------------------------------------

std::optional<QImage> ImageRenderEngine::computeDifferenceMap(const QImage& imageA, const QImage& imageB,
                                                              double gain) const {
    if (imageA.isNull() || imageB.isNull() || imageA.width() < 1 || imageA.height() < 1 || imageB.width() < 1 ||
        imageB.height() < 1)
        return std::nullopt;
    // A decides the size of the output, so its pixel count is the one limited. The product is
    // 64-bit because two int sides can overflow an int.
    if (qint64(imageA.width()) * imageA.height() > kMaxRenderedPixels) return std::nullopt;
    // Gain is kept in 1…10, with NaN treated as 1: 0.2 becomes 1 and 50 becomes 10.
    double g = std::isnan(gain) ? 1.0 : std::min(gain, 10.0);
    g = std::max(g, 1.0);
    try {
        const QImage a = premultipliedRGBA(imageA);
        const QImage b = premultipliedRGBA(imageB);
        QImage out(a.size(), QImage::Format_RGBA8888_Premultiplied);
        if (a.isNull() || b.isNull() || out.isNull()) return std::nullopt;
        const int width = a.width();
        const int height = a.height();
        const bool sameSize = a.size() == b.size();
        // B is stretched to A's size, one factor per axis, so different proportions are not
        // preserved.
        const double scaleX = double(b.width()) / width;
        const double scaleY = double(b.height()) / height;
        // Multiplies red, green and blue by the gain and leaves alpha alone, so that a strong gain
        // does not change coverage.
        const ColourMatrix amplify({float(g), 0, 0, 0}, {0, float(g), 0, 0}, {0, 0, float(g), 0},
                                   ColourMatrix::kIdentityAlpha, ColourMatrix::kNeutralBias);
        uchar* outBits = out.bits();
        const qsizetype outStride = out.bytesPerLine();
        const auto sampleB = [&](int x, int y, float* p) {
            // With equal sizes the pixels correspond one to one, and the interpolation can be
            // skipped.
            if (sameSize) {
                const uchar* q = b.constScanLine(y) + 4 * x;
                for (int c = 0; c < 4; ++c)
                    p[c] = float(q[c]) / 255.0f;
                return;
            }
            // B stretched over A with bilinear sampling, edges repeated.
            const double fx = std::clamp((x + 0.5) * scaleX - 0.5, 0.0, double(b.width() - 1));
            // Positions are measured at pixel centres. If B is twice as wide as A, column 0 maps
            // to 0.5 × 2 - 0.5 = 0.5, halfway between B's columns 0 and 1.
            const double fy = std::clamp((y + 0.5) * scaleY - 0.5, 0.0, double(b.height() - 1));
            // Truncation equals rounding down here because the clamp has removed negative
            // positions.
            const int x0 = int(fx);
            const int y0 = int(fy);
            const int x1 = std::min(x0 + 1, b.width() - 1);
            const int y1 = std::min(y0 + 1, b.height() - 1);
            const float wx = float(fx - x0);
            const float wy = float(fy - y0);
            const uchar* r0 = b.constScanLine(y0);
            const uchar* r1 = b.constScanLine(y1);
            for (int c = 0; c < 4; ++c) {
                const float top = r0[4 * x0 + c] + (r0[4 * x1 + c] - r0[4 * x0 + c]) * wx;
                const float bottom = r1[4 * x0 + c] + (r1[4 * x1 + c] - r1[4 * x0 + c]) * wx;
                p[c] = (top + (bottom - top) * wy) / 255.0f;
            }
        };
        constexpr int kBand = 32;
        const bool completed =
            KestParallel::forEachWithState<RenderScratch>(
                KestParallel::Pool::foreground, (height + kBand - 1) / kBand, [&](int band, RenderScratch& scratch) {
                    // A row of floats is borrowed from the worker's own scratch, once per band, so
                    // threads do not share it and rows need no fresh allocation.
                    const RenderScratch::Buffer buffer = scratch.acquire(std::size_t(width) * 4);
                    float* row = buffer.data();
                    for (int y = band * kBand; y < std::min(height, (band + 1) * kBand); ++y) {
                        const uchar* pa = a.constScanLine(y);
                        for (int x = 0; x < width; ++x) {
                            float s[4];
                            float d[4];
                            for (int c = 0; c < 4; ++c)
                                s[c] = float(pa[4 * x + c]) / 255.0f;
                            sampleB(x, y, d);
                            // Difference blend of premultiplied colours, then unpremultiplied for the matrix.
                            const float alpha = s[3] + d[3] - s[3] * d[3];
                            float* p = row + 4 * x;
                            for (int c = 0; c < 3; ++c) {
                                // For opaque pixels this is the absolute difference: 0.8 and 0.5
                                // give 1.3 - 2 × 0.5 = 0.3. Multiplying by the other image's alpha
                                // extends it to translucent ones.
                                const float blended = s[c] + d[c] - 2.0f * std::min(s[c] * d[3], d[c] * s[3]);
                                // Where both images are fully transparent alpha is 0, and the
                                // division would give NaN.
                                p[c] = alpha > 0 ? blended / alpha : 0.0f;
                            }
                            p[3] = alpha;
                        }
                        amplify.apply(row, width, {0, y, width, height});
                        uchar* o = outBits + qsizetype(y) * outStride;
                        for (int x = 0; x < width; ++x) {
                            const float* p = row + 4 * x;
                            const float alpha = ColourKernels::clamp01(p[3]);
                            for (int c = 0; c < 3; ++c)
                                o[4 * x + c] = uchar(ColourKernels::clamp01(p[c]) * alpha * 255.0f + 0.5f);
                            o[4 * x + 3] = uchar(alpha * 255.0f + 0.5f);
                        }
                    }
                }) == KestParallel::Status::completed;
        // Rows of bands that did not run would hold uninitialised pixels, so an incomplete map is
        // discarded.
        if (!completed) return std::nullopt;
        return out;
    } catch (...) {
        return std::nullopt;
    }
}
