#include "KestImageCore/Render/KestFilterChain.h"

#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Core/KestVipsBridge.h"

#include <cmath>

using vips::VImage;

namespace {

// libvips truncates its Gaussian where it falls below this fraction of the peak; the default (0.2)
// cuts it at about 1.8 sigma, which leaves a visible step in wide blurs.
constexpr double kGaussianMinimumAmplitude = 0.005;
constexpr double kSmallestBlurRadius = 0.01;

}  // namespace

std::optional<KestFilterChain> KestFilterChain::fromImage(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    KestVipsBridge::ensureStarted();
    try {
        const std::optional<VImage> view = KestVipsBridge::premultipliedView(image);
        if (!view) return std::nullopt;
        return KestFilterChain(*view);
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "filter chain refused the image:" << error.what();
        return std::nullopt;
    }
}

void KestFilterChain::gaussianBlur(double radius) {
    if (!std::isfinite(radius) || radius < kSmallestBlurRadius) return;
    try {
        // In float, so the blur is rounded to bytes once, at the end.
        const VImage input = image_.format() == VIPS_FORMAT_FLOAT ? image_ : image_.cast(VIPS_FORMAT_FLOAT);
        image_ = input.gaussblur(
            radius,
            VImage::option()->set("precision", VIPS_PRECISION_FLOAT)->set("min_ampl", kGaussianMinimumAmplitude));
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "gaussian blur skipped:" << error.what();
    }
}

QImage KestFilterChain::render() const {
    try {
        // +0.5 so that the truncating cast rounds; the bridge clamps colour to alpha.
        const VImage bytes = image_.format() == VIPS_FORMAT_UCHAR ? image_ : (image_ + 0.5).cast(VIPS_FORMAT_UCHAR);
        return KestVipsBridge::fromPremultiplied(bytes);
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "filter chain render failed:" << error.what();
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}
