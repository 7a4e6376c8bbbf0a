// The sharp view of the stage: the full-size render of the part of the picture in view, wherever the
// stage would otherwise enlarge the preview beyond its own pixels (judging focus on an enlarged
// preview would mislead).
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"

#include "KestImageCore/Render/ViewScale.h"
#include "KestKit/Utilities/KestCancelToken.h"

#include <algorithm>
#include <cmath>

namespace {
// A picture shown at most this much larger than its pixels still counts as shown at its own size.
constexpr double kEnlargementTolerance = 1.01;
}  // namespace

std::shared_ptr<const ImageRenderEngine> EditorViewModel::detailEngine() {
    // Its own engine, shared with the render task, so a render still running when the view model goes
    // has an engine to finish on.
    if (!detailEngine_) detailEngine_ = std::make_shared<const ImageRenderEngine>();
    return detailEngine_;
}

std::optional<EditorViewModel::DetailKey> EditorViewModel::wantedDetail(const QRectF& visibleFraction,
                                                                         double displayedDevicePixelWidth) {
    const QImage& picture = renderedDisplayImage_;
    if (picture.isNull() || !std::isfinite(displayedDevicePixelWidth)) return std::nullopt;
    if (displayedDevicePixelWidth <= picture.width() * kEnlargementTolerance) return std::nullopt;
    // The sharp view is the render of the source alone (the clipping warning is painted on it as on
    // the preview); a picture that is more than that keeps its preview.
    const bool framed = !isCropMode_ && adjustments_.beautify.enabled;
    if (bgSettings_.enabled || adjustments_.watermark.enabled || framed || !annotations_.isEmpty() ||
        draftAnnotation_ || isCompareMode_ || isAnimatedImage_)
        return std::nullopt;
    const QImage& source = !trimmedSourceCG_.isNull() ? trimmedSourceCG_ : originalSourceCG_;
    if (source.isNull() || previewToSourceScale() <= 1) return std::nullopt;
    const QSize whole = detailEngine()->renderedSize(source, adjustments_, !isCropMode_);
    if (whole.isEmpty()) return std::nullopt;

    const double scale =
        std::clamp(std::min(1.0, displayedDevicePixelWidth / whole.width()), ViewScale::kSmallestScale, 1.0);
    const QSizeF scaled(whole.width() * scale, whole.height() * scale);
    const QRectF fraction = visibleFraction.intersected(QRectF(0, 0, 1, 1));
    if (fraction.isEmpty()) return std::nullopt;
    // Whole pixels, outward, within the scaled result.
    const QRect region = QRect(QPoint(int(std::floor(fraction.left() * scaled.width())),
                                      int(std::floor(fraction.top() * scaled.height()))),
                               QPoint(int(std::ceil(fraction.right() * scaled.width())) - 1,
                                      int(std::ceil(fraction.bottom() * scaled.height())) - 1))
                             .intersected(QRect(0, 0, int(std::floor(scaled.width())), int(std::floor(scaled.height()))));
    if (region.isEmpty()) return std::nullopt;
    return DetailKey{region, scale, scaled, picture.cacheKey(), loadCounter_};
}

void EditorViewModel::requestDetailView(const QRectF& visibleFraction, double displayedDevicePixelWidth) {
    detailAsked_ = std::make_pair(visibleFraction, displayedDevicePixelWidth);
    const std::optional<DetailKey> wanted = wantedDetail(visibleFraction, displayedDevicePixelWidth);
    if (!wanted) {
        // The preview is enough (or all there is): nothing waits, nothing is shown over it.
        detailSettle_.cancel();
        detailTask_.cancel();
        detailCancel_.cancel();
        detailPending_.reset();
        clearDetailView();
        return;
    }
    if (detail_.key == wanted || detailPending_ == wanted) return;
    // Pan and zoom arrive step by step: only the view they settle on is rendered.
    detailPending_ = wanted;
    detailSettle_.cancel();
    const DetailKey key = *wanted;
    detailSettle_ = seams_.scheduler->postDelayed(this, kDetailSettleMilliseconds, [this, key] { startDetailRender(key); });
}

void EditorViewModel::startDetailRender(const DetailKey& key) {
    if (detailPending_ != key) return;
    // A newer view supersedes the render on its way: it stops at its next tile.
    detailTask_.cancel();
    detailCancel_.cancel();
    detailCancel_ = KestCancelToken::make();
    const KestCancelToken token = detailCancel_;
    const quint64 request = ++detailRequest_;
    const QImage source = !trimmedSourceCG_.isNull() ? trimmedSourceCG_ : originalSourceCG_;
    const EditAdjustments adjustments = adjustments_;
    const bool includeCrop = !isCropMode_;
    const bool clipping = showClippingWarning_;
    std::shared_ptr<const ImageRenderEngine> engine = detailEngine();
    Scheduler* scheduler = seams_.scheduler.get();
    QPointer<QObject> guard(this);
    detailTask_ = scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle& handle) {
        if (handle.isCancelled()) return;
        ImageRenderResult rendered =
            engine->render(source, adjustments, includeCrop, ImageRenderView{key.scale, key.region}, token);
        if (handle.isCancelled() || rendered.image.isNull()) {
            scheduler->post(guard, [guard, request] {
                auto* self = static_cast<EditorViewModel*>(guard.data());
                if (self && self->detailRequest_ == request) self->detailPending_.reset();
            });
            return;
        }
        QImage image = std::move(rendered.image);
        if (clipping) image = engine->renderClippingOverlay(image, kClippingShadowCutoff, kClippingHighlightCutoff);
        scheduler->post(guard, [guard, request, key, image = std::move(image)] {
            auto* self = static_cast<EditorViewModel*>(guard.data());
            // Only the newest request lands, and only on the picture it was made for.
            if (!self || self->detailRequest_ != request) return;
            self->detailPending_.reset();
            if (key.loadCounter != self->loadCounter_ || key.pictureKey != self->renderedDisplayImage_.cacheKey())
                return;
            const QSizeF scaled = key.scaledSize;
            self->detail_ = DetailView{image,
                                       QRectF(key.region.x() / scaled.width(), key.region.y() / scaled.height(),
                                              key.region.width() / scaled.width(), key.region.height() / scaled.height()),
                                       key.pictureKey, key};
            Q_EMIT self->detailViewChanged();
        });
    });
}

void EditorViewModel::clearDetailView() {
    if (detail_.image.isNull() && !detail_.key) return;
    detail_ = DetailView{};
    Q_EMIT detailViewChanged();
}
