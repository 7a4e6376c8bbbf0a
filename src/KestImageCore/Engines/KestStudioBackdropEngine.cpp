#include "KestImageCore/Engines/KestStudioBackdropEngine.h"

#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestImageCore/Engines/KestImageCodecEngine.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

using vips::VImage;

namespace {

// Trimming keeps pixels at least this opaque.
constexpr quint8 kTrimAlphaThreshold = 16;
constexpr double kLargestPadding = 0.35;
// Contact shadow: an ellipse under the subject, 72 % of its width, inset 14 % on each side, a
// little below its bottom edge, at 55 % of the shadow opacity.
constexpr double kContactInset = 0.14;
constexpr double kContactWidth = 0.72;
constexpr double kContactDrop = 0.03;
constexpr double kContactLowestY = 4;
constexpr double kContactHeight = 0.065;
constexpr double kContactSmallestHeight = 8;
constexpr double kContactOpacity = 0.55;
// Drop shadow: moved down by a quarter of its blur, at least 4 pixels. A shadow blur is twice the
// Gaussian's standard deviation. Blurs beyond this many pixels add nothing visible and would only
// cost time.
constexpr double kShadowDropPerBlur = 0.25;
constexpr double kShadowSmallestDrop = 4;
constexpr double kLargestShadowBlur = 500;
// Standard deviations up to this are blurred directly; wider ones on a reduced copy.
constexpr double kShadowDirectSigma = 3;
constexpr double kShadowGaussianMinimumAmplitude = 0.005;
constexpr double kSmallestRoundedCorner = 0.5;
// Text line: 2.4 % of the shorter canvas side, at least 14 pixels, 24 pixels from the right edge
// (16 from the left at least), baseline 20 pixels above the bottom.
constexpr double kTextSizeOfShorterSide = 0.024;
constexpr double kSmallestTextSize = 14;
constexpr double kTextRightMargin = 24;
constexpr double kTextLeftMargin = 16;
constexpr double kTextBaseline = 20;

double unit(double value) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

QColor blackWithAlpha(double alpha) {
    return QColor::fromRgbF(0, 0, 0, float(unit(alpha)));
}

void drawBackground(QPainter& painter, const KestStudioBackdropOptions& options, int W, int H) {
    const QRectF whole(0, 0, W, H);
    // Gradients run from the top-left corner to the bottom-right one.
    QLinearGradient gradient(QPointF(0, 0), QPointF(W, H));
    switch (options.kind) {
        case KestBackdropKind::transparent:
            return;
        case KestBackdropKind::solidColor:
            painter.fillRect(whole, options.primaryColor.qColor());
            return;
        case KestBackdropKind::studioGradient:
            gradient.setColorAt(0, options.primaryColor.qColor());
            gradient.setColorAt(1, options.secondaryColor.qColor());
            break;
        case KestBackdropKind::deepSeaGlass:
            gradient.setColorAt(0, QColor(70, 42, 125));
            gradient.setColorAt(0.55, QColor(29, 78, 137));
            gradient.setColorAt(1, QColor(11, 33, 36));
            break;
    }
    painter.fillRect(whole, gradient);
}

// A soft elliptical shadow where the subject meets the floor. `S` is in top-left coordinates.
void drawContactShadow(QPainter& painter, const QRectF& S, int H, double opacity) {
    // The box is given from the bottom edge up, as the subject's bottom is where it stands.
    const double subjectBottom = H - S.bottom();
    const double width = kContactWidth * S.width();
    const double height = std::max(kContactHeight * S.height(), kContactSmallestHeight);
    const double bottom = std::max(subjectBottom - kContactDrop * S.height(), kContactLowestY);
    const QPointF centre(S.left() + kContactInset * S.width() + width / 2, H - (bottom + height / 2));
    const double radius = width / 2;
    if (!(radius > 0)) return;
    painter.save();
    painter.translate(centre);
    painter.scale(1, height / std::max(width, 1.0));
    QRadialGradient gradient(QPointF(0, 0), radius);
    gradient.setColorAt(0, blackWithAlpha(opacity * kContactOpacity));
    gradient.setColorAt(1, blackWithAlpha(0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    painter.restore();
}

// The subject scaled into S with Lanczos (the codec engine's resize), clipped to rounded corners
// when asked.
void drawSubject(QPainter& painter, const QImage& subject, const QRectF& S, double cornerRadius) {
    const int width = int(std::lround(S.width()));
    const int height = int(std::lround(S.height()));
    if (width < 1 || height < 1 || subject.isNull()) return;
    const QImage scaled = KestImageCodecEngine().resize(subject, width, height);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (cornerRadius > kSmallestRoundedCorner) {
        QPainterPath path;
        path.addRoundedRect(S, cornerRadius, cornerRadius);
        painter.setClipPath(path);
    }
    painter.drawImage(S, scaled);
    painter.restore();
}

// The drop shadow of everything `layer` holds: its alpha blurred, moved down by `drop` pixels and
// made black with `opacity`. Edges beyond the canvas count as empty. Null when libvips fails.
QImage dropShadow(const QImage& layer, double blur, int drop, double opacity) {
    try {
        const std::optional<VImage> view = KestVipsBridge::premultipliedView(layer);
        if (!view) return {};
        const double sigma = blur / 2;
        const int margin = int(std::ceil(3 * sigma)) + 1 + std::max(drop, 0);
        const int paddedWidth = layer.width() + 2 * margin;
        const int paddedHeight = layer.height() + 2 * margin;
        VImage alpha = (*view)[3].embed(margin, margin, paddedWidth, paddedHeight,
                                        VImage::option()->set("extend", VIPS_EXTEND_BLACK));
        const auto gaussian = [](const VImage& image, double s) {
            return image.gaussblur(s, VImage::option()
                                          ->set("precision", VIPS_PRECISION_FLOAT)
                                          ->set("min_ampl", kShadowGaussianMinimumAmplitude));
        };
        if (sigma > kShadowDirectSigma) {
            // A wide blur is smooth: blurring a reduced copy and enlarging it again costs the same
            // whatever the blur, where a direct kernel grows with it.
            const double shrink = sigma / kShadowDirectSigma;
            const VImage reduced = alpha.resize(1.0 / shrink).cast(VIPS_FORMAT_FLOAT);
            const VImage blurred = gaussian(reduced, kShadowDirectSigma);
            alpha = blurred
                        .resize(double(paddedWidth) / blurred.width(),
                                VImage::option()
                                    ->set("vscale", double(paddedHeight) / blurred.height())
                                    ->set("kernel", VIPS_KERNEL_LINEAR))
                        .embed(0, 0, paddedWidth, paddedHeight, VImage::option()->set("extend", VIPS_EXTEND_COPY));
        } else if (sigma >= 0.01) {
            alpha = gaussian(alpha, sigma);
        }
        const VImage moved = alpha.extract_area(margin, margin - drop, layer.width(), layer.height());
        const VImage shadowAlpha = moved.linear(unit(opacity), 0.5).cast(VIPS_FORMAT_UCHAR);
        const VImage black = VImage::black(layer.width(), layer.height(), VImage::option()->set("bands", 3));
        return KestVipsBridge::fromPremultiplied(black.cast(VIPS_FORMAT_UCHAR).bandjoin(shadowAlpha));
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "drop shadow failed:" << error.what();
        return {};
    }
}

void drawText(QPainter& painter, const QString& rawText, int W, int H) {
    QString text = rawText.trimmed();
    if (text.isEmpty()) return;
    // Fonts exist only under a GUI application; the programs that draw text create one.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        qCWarning(lcKestImageCore) << "no QGuiApplication: the backdrop's text line is not drawn";
        return;
    }
    text.replace(u'\n', u' ').replace(u'\r', u' ');
    const double pixelSize = std::max(std::min(W, H) * kTextSizeOfShorterSide, kSmallestTextSize);
    QFont font;
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    font.setWeight(QFont::Medium);
    const int dpi = std::max(painter.device()->logicalDpiY(), 1);
    font.setPointSizeF(pixelSize * 72.0 / dpi);
    const QFontMetricsF metrics(font, painter.device());
    const double lineWidth = metrics.horizontalAdvance(text);
    const double x = std::max(W - lineWidth - kTextRightMargin, kTextLeftMargin);
    painter.save();
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.55f));
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.drawText(QPointF(x, H - kTextBaseline), text);
    painter.restore();
}

}  // namespace

KestStudioBackdropEngine::KestStudioBackdropEngine() {
    KestVipsBridge::ensureStarted();
}

QImage KestStudioBackdropEngine::composite(const QImage& subjectImage, const KestStudioBackdropOptions& options,
                                           bool autoTrimSubjectBounds) const {
    // 1. Canvas size: the preset's, or the subject's own where the preset says 0 or is unknown.
    int W = subjectImage.width();
    int H = subjectImage.height();
    for (const KestCanvasPreset& preset : KestCanvasPreset::allPresets()) {
        if (preset.id != options.presetID) continue;
        if (preset.width >= 1) W = preset.width;
        if (preset.height >= 1) H = preset.height;
        break;
    }
    if (W < 1 || H < 1) return subjectImage;
    QImage canvas(W, H, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull()) return subjectImage;
    canvas.fill(Qt::transparent);

    // 4. The subject, trimmed to its opaque pixels when asked.
    QImage subject = subjectImage;
    if (autoTrimSubjectBounds) {
        const QRect bounds = segmentation_.tightAlphaBounds(subjectImage, kTrimAlphaThreshold);
        if (bounds != subjectImage.rect()) {
            const QImage trimmed = subjectImage.copy(bounds);
            if (!trimmed.isNull()) subject = trimmed;
        }
    }

    // 5. Fit inside the padding, centred.
    const double w = subject.width(), h = subject.height();
    const double k = options.paddingFraction >= 0 ? 1 - 2 * std::min(options.paddingFraction, kLargestPadding) : 1;
    const double s = std::min(k * W / (w < 2 ? 1 : w), k * H / (h < 2 ? 1 : h));
    const double g = s * w, f = s * h;
    const QRectF S((W - g) * 0.5, (H - f) * 0.5, g, f);

    {
        QPainter painter(&canvas);
        if (!painter.isActive()) return subjectImage;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // 3. Background.
        drawBackground(painter, options, W, H);

        // 6–8. Shadows, then the subject.
        if (options.enableStudioShadow) {
            if (options.kind != KestBackdropKind::transparent) drawContactShadow(painter, S, H, options.shadowOpacity);
            const double blur =
                std::isfinite(options.shadowBlur) ? std::clamp(options.shadowBlur, 0.0, kLargestShadowBlur) : 0.0;
            const int drop = int(std::lround(std::max(kShadowDropPerBlur * blur, kShadowSmallestDrop)));
            QImage layer(W, H, QImage::Format_RGBA8888_Premultiplied);
            if (!layer.isNull()) {
                layer.fill(Qt::transparent);
                {
                    QPainter layerPainter(&layer);
                    drawSubject(layerPainter, subject, S, options.cornerRadius);
                }
                const QImage shadow = dropShadow(layer, blur, drop, options.shadowOpacity);
                if (!shadow.isNull()) painter.drawImage(0, 0, shadow);
                painter.drawImage(0, 0, layer);
            } else {
                drawSubject(painter, subject, S, options.cornerRadius);
            }
        } else {
            drawSubject(painter, subject, S, options.cornerRadius);
        }

        // 9. Text line.
        drawText(painter, options.watermarkText, W, H);
    }
    return canvas;
}
