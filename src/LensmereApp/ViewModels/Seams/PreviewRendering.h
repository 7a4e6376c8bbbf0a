#pragma once
// The pixel services of the preview chain and the full-size output: background composite and
// subject mask, the render engine, clipping overlay, watermark and frame, markup, the histogram and
// the transparent-border trim.
// `ServicePreviewRendering` adapts the core's services; tests use a fake that records the order of
// the steps and marks each step's output so a test can tell which steps an image went through.
//
// Threading: any thread, also concurrently; the editor calls them from its jobs on the pools, never
// on the GUI thread. Implementations need no locking beyond what the services hold. Failure: as the
// services: the effects return their input when they cannot work; `render` says `failed` (or
// `cancelled` once its token is cancelled, within a tile); `compositeWithBackground` and
// `generateSubjectMask` throw.
#include "LensmereCore/Models/AnnotationItem.h"
#include "LensmereCore/Models/BackgroundStudioSettings.h"
#include "LensmereCore/Models/EditAdjustments.h"
#include "LensmereCore/Models/ImageHistogram.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"

#include <QImage>
#include <QList>
#include <QUuid>
#include <memory>
#include <optional>

class PreviewRendering {
public:
    virtual ~PreviewRendering() = default;
    virtual QImage compositeWithBackground(const QImage& source, const QImage& mask,
                                           const BackgroundStudioSettings& settings) const = 0;
    virtual QImage generateSubjectMask(const QImage& source, const BackgroundStudioSettings& settings) const = 0;
    // The preview's render of the chain.
    virtual ImageRenderResult render(const QImage& source, const EditAdjustments& adjustments, bool includeCrop,
                                     const KestCancelToken& token) const = 0;
    virtual ImageRenderResult renderWithOutcome(const QImage& source, const EditAdjustments& adjustments,
                                                bool includeCrop) const = 0;
    virtual QImage renderClippingOverlay(const QImage& onto, quint8 shadowCutoff, quint8 highlightCutoff) const = 0;
    virtual QImage applyWatermark(const WatermarkSettings& settings, const QImage& onto) const = 0;
    virtual QImage applyBeautifyFrame(const BeautifySettings& settings, const QImage& onto) const = 0;
    virtual QImage renderAnnotations(const QList<AnnotationItem>& annotations, const QImage& onto,
                                     const std::optional<QUuid>& selectedID) const = 0;
    virtual ImageHistogram computeHistogram(const QImage& image, int bins) const = 0;
    // Exactly `width` by `height` (the preview copy of a full-size mask).
    virtual QImage resize(const QImage& image, int width, int height) const = 0;
    // The picture without its fully transparent borders, `marginPixels` of them kept.
    virtual QImage trimTransparentBorders(const QImage& image, int marginPixels) const = 0;
};

class AnnotationRenderer;
class StudioEffectsService;
class VisionAIService;

// Either owns its services (the editor's: jobs still running when the editor goes keep them alive
// through the shared seam) or borrows services that must outlive it.
class ServicePreviewRendering final : public PreviewRendering {
public:
    ServicePreviewRendering();
    ServicePreviewRendering(const ImageRenderEngine& engine, const AnnotationRenderer& annotations,
                            const StudioEffectsService& effects, const VisionAIService& vision);
    ~ServicePreviewRendering() override;

    QImage compositeWithBackground(const QImage& source, const QImage& mask,
                                   const BackgroundStudioSettings& settings) const override;
    QImage generateSubjectMask(const QImage& source, const BackgroundStudioSettings& settings) const override;
    ImageRenderResult render(const QImage& source, const EditAdjustments& adjustments, bool includeCrop,
                             const KestCancelToken& token) const override;
    ImageRenderResult renderWithOutcome(const QImage& source, const EditAdjustments& adjustments,
                                        bool includeCrop) const override;
    QImage renderClippingOverlay(const QImage& onto, quint8 shadowCutoff, quint8 highlightCutoff) const override;
    QImage applyWatermark(const WatermarkSettings& settings, const QImage& onto) const override;
    QImage applyBeautifyFrame(const BeautifySettings& settings, const QImage& onto) const override;
    QImage renderAnnotations(const QList<AnnotationItem>& annotations, const QImage& onto,
                             const std::optional<QUuid>& selectedID) const override;
    ImageHistogram computeHistogram(const QImage& image, int bins) const override;
    QImage resize(const QImage& image, int width, int height) const override;
    QImage trimTransparentBorders(const QImage& image, int marginPixels) const override;

private:
    struct Owned;
    std::unique_ptr<Owned> owned_;
    const ImageRenderEngine* engine_ = nullptr;
    const AnnotationRenderer* annotations_ = nullptr;
    const StudioEffectsService* effects_ = nullptr;
    const VisionAIService* vision_ = nullptr;
};
