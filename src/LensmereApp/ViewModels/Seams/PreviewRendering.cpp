/*
 * Forwards each pixel step of the preview and the full-size output to the service that does the
 * work, after checking that the caller is off the GUI thread. The calls go through four const
 * pointers set once at construction, either into services owned here or to borrowed ones, and the
 * steps do not need to know which. The histogram and the resize use a codec engine made for the
 * call instead. Nothing in the object changes after construction, so concurrent calls share only
 * the services.
 */
#include "LensmereApp/ViewModels/Seams/PreviewRendering.h"

#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "KestKit/Utilities/KestThreadCheck.h"
#include "LensmereCore/Services/Markup/AnnotationRenderer.h"
#include "LensmereCore/Services/Markup/StudioEffectsService.h"
#include "LensmereCore/Services/Vision/VisionAIService.h"

#include <QThread>
#include <algorithm>

// Defined here so that the header can manage with forward declarations of the markup, effects and
// vision services.
struct ServicePreviewRendering::Owned {
    ImageRenderEngine engine;
    AnnotationRenderer annotations;
    StudioEffectsService effects;
    VisionAIService vision;
};

// The services live in one heap block held by `owned_`, so the pointers stay valid for as long as
// this object does.
ServicePreviewRendering::ServicePreviewRendering() : owned_(std::make_unique<Owned>()) {
    engine_ = &owned_->engine;
    annotations_ = &owned_->annotations;
    effects_ = &owned_->effects;
    vision_ = &owned_->vision;
}

// `owned_` stays null here, so destruction frees none of the borrowed services.
ServicePreviewRendering::ServicePreviewRendering(const ImageRenderEngine& engine, const AnnotationRenderer& annotations,
                                                 const StudioEffectsService& effects, const VisionAIService& vision)
    : engine_(&engine), annotations_(&annotations), effects_(&effects), vision_(&vision) {}

// Defaulted here rather than in the header, because destroying the unique_ptr needs the complete
// `Owned` type.
ServicePreviewRendering::~ServicePreviewRendering() = default;

QImage ServicePreviewRendering::compositeWithBackground(const QImage& source, const QImage& mask,
                                                        const BackgroundStudioSettings& settings) const {
    // Nothing is caught in this method or the mask one, so what the service throws reaches the
    // caller, which must handle it on its own thread.
    KestThreadCheck::assertNotGuiThread("The background composite");
    return vision_->compositeWithBackground(source, mask, settings);
}

QImage ServicePreviewRendering::generateSubjectMask(const QImage& source,
                                                    const BackgroundStudioSettings& settings) const {
    KestThreadCheck::assertNotGuiThread("The subject mask");
    return vision_->generateSubjectMask(source, settings);
}

namespace {
// A delay added to every preview render, for the whole-program tests that watch the window while a
// render runs (LENSMERE_FAULT_PREVIEW_DELAY_MS); 0 otherwise.
int injectedPreviewDelayMs() {
    // Read once, on the first render, so later changes to the variable have no effect. An unset or
    // non-numeric value gives 0, a negative one is raised to 0 and 20000 is cut to 10000.
    static const int delay = std::clamp(qEnvironmentVariableIntValue("LENSMERE_FAULT_PREVIEW_DELAY_MS"), 0, 10000);
    return delay;
}
}  // namespace

ImageRenderResult ServicePreviewRendering::render(const QImage& source, const EditAdjustments& adjustments,
                                                  bool includeCrop, const KestCancelToken& token) const {
    KestThreadCheck::assertNotGuiThread("The preview render");
    // Sleeps in 10 ms slices so that a cancel ends the wait after about one slice. The delay
    // rounds up to whole slices: 25 sleeps three times. A cancelled token still goes on to the
    // engine, which reports the outcome in its result.
    for (int waited = 0; waited < injectedPreviewDelayMs() && !token.isCancelled(); waited += 10)
        QThread::msleep(10);
    return engine_->render(source, adjustments, includeCrop, ImageRenderView(), token);
}

ImageRenderResult ServicePreviewRendering::renderWithOutcome(const QImage& source, const EditAdjustments& adjustments,
                                                             bool includeCrop) const {
    // Takes no token, so a caller cannot cancel this render once it has started, and the injected
    // delay does not apply to it.
    KestThreadCheck::assertNotGuiThread("The full-size render");
    return engine_->renderWithOutcome(source, adjustments, includeCrop);
}

QImage ServicePreviewRendering::renderClippingOverlay(const QImage& onto, quint8 shadowCutoff,
                                                      quint8 highlightCutoff) const {
    KestThreadCheck::assertNotGuiThread("The clipping overlay");
    return engine_->renderClippingOverlay(onto, shadowCutoff, highlightCutoff);
}

QImage ServicePreviewRendering::applyWatermark(const WatermarkSettings& settings, const QImage& onto) const {
    KestThreadCheck::assertNotGuiThread("The watermark");
    return effects_->applyWatermark(settings, onto);
}

QImage ServicePreviewRendering::applyBeautifyFrame(const BeautifySettings& settings, const QImage& onto) const {
    KestThreadCheck::assertNotGuiThread("The frame");
    return effects_->applyBeautifyFrame(settings, onto);
}

QImage ServicePreviewRendering::renderAnnotations(const QList<AnnotationItem>& annotations, const QImage& onto,
                                                  const std::optional<QUuid>& selectedID) const {
    KestThreadCheck::assertNotGuiThread("The markup");
    return annotations_->render(annotations, onto, selectedID);
}

ImageHistogram ServicePreviewRendering::computeHistogram(const QImage& image, int bins) const {
    KestThreadCheck::assertNotGuiThread("The histogram");
    // A new codec engine per histogram, as the editor always did; it holds no state.
    const KestImageRGBHistogram h = KestImageCodecEngine().computeHistogram(image, bins);
    // Filled by position, so the order must match the fields of `ImageHistogram`; swapping two
    // channels would still compile.
    return ImageHistogram{h.red, h.green, h.blue, h.luma};
}

QImage ServicePreviewRendering::resize(const QImage& image, int width, int height) const {
    KestThreadCheck::assertNotGuiThread("The resize");
    // Independent of the four services, so the resize behaves the same whether they are owned or
    // borrowed.
    return KestImageCodecEngine().resize(image, width, height);
}

QImage ServicePreviewRendering::trimTransparentBorders(const QImage& image, int marginPixels) const {
    KestThreadCheck::assertNotGuiThread("The transparent-border trim");
    // Goes to the vision service, not to the codec engine that the resize uses, so a borrowed
    // vision service decides the result here.
    return vision_->trimTransparentBorders(image, marginPixels);
}
