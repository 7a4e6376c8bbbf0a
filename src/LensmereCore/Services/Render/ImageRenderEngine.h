#pragma once
// Turns a decoded image and an `EditAdjustments` record into the edited image through one fixed
// chain of steps (see `ImageRenderEngine.cpp`, which reads as that list), paints the clipping
// warning and computes the amplified difference map of the compare view. The watermark and the
// gradient frame are not drawn here.
//
// The chain runs in 32-bit float on gamma-encoded sRGB values, evaluated once, tile by tile over all
// cores, and is quantised to 8 bits only at the end. Images are QImage RGBA8888 premultiplied sRGB.
//
// Ownership: the engine owns its lookup-table service (the parsed-table cache). Threading: safe from
// any thread, also concurrently (the editor renders on the main thread while a background task
// computes a difference map); the only shared mutable state is the table cache, under its lock.
// Failure: nothing throws. `render` falls back to the very same `source` (equal cacheKey()) when
// there is nothing to do or the render fails; the save, export and batch roads use
// `renderWithOutcome`, which tells those two cases apart.
//
// Views: the window asks for only what it shows. `render` with an `ImageRenderView` gives one
// region of the result at a scale (the 1:1 view of a 24-MP edit renders only the tiles on screen,
// pulling back through the chain only the source they reach), and takes a cancellation token that
// is checked before every tile: a superseded render stops within a tile and reports `cancelled`,
// never a partial image. A region render equals that region cut from the whole render.
#include "KestKit/Utilities/KestCancelToken.h"
#include "LensmereCore/Models/EditAdjustments.h"
#include "LensmereCore/Services/Render/CubeLUTService.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>

class RenderPipeline;

enum class ImageRenderOutcome {
    untouched,  // the record asks for nothing: the image is the source itself
    rendered,   // the image is the newly rendered result
    failed,     // the render could not be made (empty or unreadable source, result too large,
                // out of memory, a view outside the result): the image is the source itself, or
                // null for a view render
    cancelled,  // the token was cancelled before the render was done: the image is null
};

// What part of the result to render, and how large.
struct ImageRenderView {
    // Result pixels per pixel of the full render (1 is 1:1); `ViewScale::kSmallestScale` to
    // `ViewScale::kLargestScale`, else the render fails.
    double scale = 1;
    // The rectangle of the scaled result to render; none renders all of it. It is limited to the
    // scaled result; a rectangle wholly outside it fails.
    std::optional<QRect> region;
};

struct ImageRenderResult {
    QImage image;
    ImageRenderOutcome outcome = ImageRenderOutcome::untouched;
};

class ImageRenderEngine final {
public:
    ImageRenderEngine() = default;
    ImageRenderEngine(const ImageRenderEngine&) = delete;
    ImageRenderEngine& operator=(const ImageRenderEngine&) = delete;

    // The preview road: the edited image, or `source` itself when nothing is to be done or the
    // render fails. `includeCrop` false leaves the crop out (while the crop is being edited).
    QImage render(const QImage& source, const EditAdjustments& adjustments, bool includeCrop) const;
    // The full-size road (saving, export, batch): the same render, saying whether it happened, so
    // that a failure is reported rather than the unedited source written out.
    ImageRenderResult renderWithOutcome(const QImage& source, const EditAdjustments& adjustments,
                                        bool includeCrop) const;
    // The view road: `view` of the edited image. `untouched` when the record asks for nothing (the
    // image is then `source` itself for the whole view at 1:1, else the view cut from `source`).
    // On `failed` and `cancelled` the image is null.
    ImageRenderResult render(const QImage& source, const EditAdjustments& adjustments, bool includeCrop,
                             const ImageRenderView& view, const KestCancelToken& token = {}) const;
    // The size of the whole result at 1:1 (what the view's scale and region refer to), without
    // rendering; an empty size when the render would fail.
    QSize renderedSize(const QImage& source, const EditAdjustments& adjustments, bool includeCrop) const;

    // The image with clipped pixels painted: red, green and blue all at least `highlightCutoff`
    // become (255, 36, 48); else all at most `shadowCutoff` become (0, 188, 255). Pixels with alpha
    // below 16 are left alone; the comparison uses the premultiplied bytes. Returns `onto` itself
    // when it is empty or cannot be painted.
    QImage renderClippingOverlay(const QImage& onto, quint8 shadowCutoff, quint8 highlightCutoff) const;

    // |A − B| per channel (B stretched to A's size first when the sizes differ), times `gain`
    // limited to 1…10, opaque where both are. None when either image is empty or memory runs out.
    std::optional<QImage> computeDifferenceMap(const QImage& imageA, const QImage& imageB, double gain) const;

    // The lookup tables this engine has parsed and keeps (for the editor's tests and the cache
    // figures); renders load through it.
    const CubeLUTService& lutService() const { return lutService_; }

private:
    // The chain of the record over `source` (the record is not identity).
    std::unique_ptr<RenderPipeline> buildChain(const QImage& source, const EditAdjustments& adjustments,
                                               bool includeCrop) const;
    // Appends the look's steps to the chain (`original` appends nothing).
    static void applyPreset(PhotoFilterPreset preset, RenderPipeline& pipeline);

    CubeLUTService lutService_;
};
