// The sharp view of the stage: the full-size render of the part of the picture in view, wherever the
// stage would otherwise enlarge the preview beyond its own pixels (judging focus on an enlarged
// preview would mislead).
#include "LensmereApp/ViewModels/Editor/EditorLibrary.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/JobTicket.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"

#include "LensmereApp/Presenters/Stage/StageGeometry.h"

#include "KestImageCore/Render/ViewScale.h"
#include "KestKit/Utilities/KestCancelToken.h"
#include "KestKit/Utilities/KestThreadCheck.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QPointer>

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
    const QRect region =
        QRect(QPoint(int(std::floor(fraction.left() * scaled.width())),
                     int(std::floor(fraction.top() * scaled.height()))),
              QPoint(int(std::ceil(fraction.right() * scaled.width())) - 1,
                     int(std::ceil(fraction.bottom() * scaled.height())) - 1))
            .intersected(QRect(0, 0, int(std::floor(scaled.width())), int(std::floor(scaled.height()))));
    if (region.isEmpty()) return std::nullopt;
    return DetailKey{region, scale, scaled, picture.cacheKey(), loadCounter_};
}

void EditorViewModel::requestDetailView(const QRectF& visibleFraction, double displayedDevicePixelWidth) {
    detailAsked_ = std::make_pair(visibleFraction, displayedDevicePixelWidth);
    // Zoomed in past the preview's pixels, the full-size pixels are wanted now; at fit (a stage larger than the
    // preview) they come with the stillness, so a held arrow still decodes previews only.
    const bool zoomed = isActualSizeMode_ || zoomScale_ > 1;
    if (zoomed && !renderedDisplayImage_.isNull() && std::isfinite(displayedDevicePixelWidth) &&
        displayedDevicePixelWidth > renderedDisplayImage_.width() * kEnlargementTolerance)
        needFullPixels();
    const std::optional<DetailKey> wanted = wantedDetail(visibleFraction, displayedDevicePixelWidth);
    if (!wanted) {
        // The preview is enough (or all there is): nothing waits, nothing is shown over it.
        detailSettle_.cancel();
        detailTask_.cancel();
        detailRequests_.cancelCurrent();
        detailPending_.reset();
        clearDetailView();
        return;
    }
    if (detail_.key == wanted || detailPending_ == wanted) return;
    // Pan and zoom arrive step by step: only the view they settle on is rendered.
    detailPending_ = wanted;
    detailSettle_.cancel();
    const DetailKey key = *wanted;
    detailSettle_ =
        seams_.scheduler->postDelayed(this, kDetailSettleMilliseconds, [this, key] { startDetailRender(key); });
}

void EditorViewModel::startDetailRender(const DetailKey& key) {
    if (detailPending_ != key) return;
    // A newer view supersedes the render on its way: it stops at its next tile.
    detailTask_.cancel();
    const JobTicket ticket = nextJobTicket(detailRequests_, currentTicket());
    const KestCancelToken token = ticket.token;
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
            scheduler->post(guard, [guard, ticket] {
                auto* self = static_cast<EditorViewModel*>(guard.data());
                if (self && !ticket.isOvertaken()) self->detailPending_.reset();
            });
            return;
        }
        QImage image = std::move(rendered.image);
        if (clipping) image = engine->renderClippingOverlay(image, kClippingShadowCutoff, kClippingHighlightCutoff);
        scheduler->post(guard, [guard, ticket, key, image = std::move(image)] {
            auto* self = static_cast<EditorViewModel*>(guard.data());
            // Only the newest request lands, and only on the image and the picture it was made for.
            if (!self || ticket.isOvertaken()) return;
            self->detailPending_.reset();
            if (!ticket.isCurrent(self->currentTicket()) || key.pictureKey != self->renderedDisplayImage_.cacheKey())
                return;
            const QSizeF scaled = key.scaledSize;
            self->detail_ =
                DetailView{image,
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

// ---------------------------------------------------------------------------------------------
// The fitted copy

QSize EditorViewModel::fittedSize(QSize picture, QSizeF room, double devicePixelRatio) {
    if (picture.isEmpty() || room.isEmpty() || !std::isfinite(devicePixelRatio) || devicePixelRatio <= 0) return {};
    const QSizeF drawn = StageGeometry::displaySize(QSizeF(picture), room, false, 1.0) * devicePixelRatio;
    const QSize size(int(std::lround(drawn.width())), int(std::lround(drawn.height())));
    // Drawn at or beyond its own pixels, the picture needs no reduction (and no mipmaps).
    if (size.isEmpty() || size.width() >= picture.width() || size.height() >= picture.height()) return {};
    return size;
}

int EditorViewModel::previewBound(QSizeF room, double devicePixelRatio) {
    const double side = std::max(room.width(), room.height()) * devicePixelRatio;
    if (room.isEmpty() || !std::isfinite(side) || !(side >= 1)) return kPreviewMaxPixelSize;
    return int(std::min(std::ceil(side), double(kPreviewMaxPixelSize)));
}

QImage EditorViewModel::reducedForStage(const QImage& picture, QSize size) {
    KestThreadCheck::assertNotGuiThread("A reduction of the stage's picture");
    if (picture.isNull() || size.isEmpty()) return {};
    QImage reduced = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    reduced.setColorSpace(picture.colorSpace());
    return reduced;
}

QImage EditorViewModel::fittedDisplayImage() const {
    const bool current = !fittedCopy_.isNull() && fittedPictureKey_ == renderedDisplayImage_.cacheKey() &&
                         !renderedDisplayImage_.isNull();
    return current ? fittedCopy_ : QImage();
}

void EditorViewModel::setFittedCopy(const QImage& image, qint64 pictureKey) {
    QImage leaving = std::exchange(fittedCopy_, image);
    fittedPictureKey_ = pictureKey;
    if (!leaving.isNull())
        seams_.scheduler->runDetached(
            TaskPriority::utility, [leaving = std::move(leaving)](const TaskHandle&) mutable { leaving = QImage(); });
    Q_EMIT fittedDisplayImageChanged();
}

void EditorViewModel::requestFittedDisplay(QSizeF room, double devicePixelRatio, bool atFit) {
    // The stage's first report (at launch) is no step of a resize: its copy is made at once.
    const bool firstRoom = fittedRoom_.isEmpty();
    if (room != fittedRoom_ || devicePixelRatio != fittedRatio_) {
        fittedRoom_ = room;
        fittedRatio_ = devicePixelRatio;
        fittedAheadStale_ = !library_->readAhead().isEmpty();
        std::lock_guard hold(sharedRoom_->lock);
        sharedRoom_->room = room;
        sharedRoom_->ratio = devicePixelRatio;
    }
    QSize wanted = atFit ? fittedSize(renderedDisplayImage_.size(), room, devicePixelRatio) : QSize();
    // Zoomed, or drawn at its own pixels, the preview is drawn; a copy of the right size is kept.
    if (!fittedDisplayImage().isNull() && fittedCopy_.size() == wanted) wanted = QSize();
    if (wanted.isEmpty() && !fittedAheadStale_) {
        // Left fit before the room was still: nothing is reduced for the image in view.
        fittedSettle_.cancel();
        fittedPending_ = QSize();
        return;
    }
    const qint64 picture = renderedDisplayImage_.cacheKey();
    if (wanted == fittedPending_ && picture == fittedPendingPicture_ && !fittedAheadStale_) return;
    // A window being resized (or a slider dragged) asks per step: only the one it settles on is reduced for.
    fittedPending_ = wanted;
    fittedPendingPicture_ = picture;
    fittedSettle_.cancel();
    if (firstRoom) {
        startFittedReduction(wanted);
        return;
    }
    fittedSettle_ = seams_.scheduler->postDelayed(this, kFittedSettleMilliseconds,
                                                  [this, wanted] { startFittedReduction(wanted); });
}

void EditorViewModel::refitReadAhead(const QString& path) {
    const QHash<QString, EditorLibrary::ReadAhead>& ahead = library_->readAhead();
    const auto it = ahead.constFind(path);
    if (it == ahead.constEnd()) return;
    const QSize target = fittedSize(it->preview.size(), fittedRoom_, fittedRatio_);
    if (target.isEmpty() || it->fitted.size() == target) return;
    Scheduler* scheduler = seams_.scheduler.get();
    QPointer<QObject> guard(this);
    const QImage preview = it->preview;
    scheduler->runDetached(TaskPriority::utility, [=](const TaskHandle& handle) {
        QImage reduced = handle.isCancelled() ? QImage() : reducedForStage(preview, target);
        scheduler->post(guard, [guard, path, key = preview.cacheKey(), reduced = std::move(reduced)] {
            auto* self = static_cast<EditorViewModel*>(guard.data());
            if (!self || reduced.isNull()) return;
            QHash<QString, EditorLibrary::ReadAhead>& held = self->library_->readAhead();
            const auto found = held.find(path);
            if (found != held.end() && found->preview.cacheKey() == key) found->fitted = reduced;
        });
    });
}

void EditorViewModel::startFittedReduction(QSize size) {
    if (fittedPending_ != size || fittedPendingPicture_ != renderedDisplayImage_.cacheKey()) return;
    Scheduler* scheduler = seams_.scheduler.get();
    QPointer<QObject> guard(this);
    if (std::exchange(fittedAheadStale_, false)) {
        // The neighbours read ahead for another room are reduced again for this one.
        for (auto it = library_->readAhead().cbegin(); it != library_->readAhead().cend(); ++it)
            refitReadAhead(it.key());
    }
    if (size.isEmpty()) return;
    const QImage picture = renderedDisplayImage_;
    const qint64 pictureKey = picture.cacheKey();
    const JobTicket ticket = nextJobTicket(fittedRequests_, currentTicket());
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle& handle) {
        QImage reduced = handle.isCancelled() || ticket.isOvertaken() ? QImage() : reducedForStage(picture, size);
        scheduler->post(guard, [guard, ticket, pictureKey, reduced = std::move(reduced)] {
            auto* self = static_cast<EditorViewModel*>(guard.data());
            if (!self || ticket.isOvertaken()) return;
            self->fittedPending_ = QSize();
            // Made for a picture or an image no longer in view: dropped.
            if (reduced.isNull() || !ticket.isCurrent(self->currentTicket()) ||
                self->renderedDisplayImage_.cacheKey() != pictureKey)
                return;
            self->setFittedCopy(reduced, pictureKey);
        });
    });
}
