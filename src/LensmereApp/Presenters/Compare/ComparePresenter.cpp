/*
 * Turns indices, gain, zoom, pan and ratings into ready-to-draw texts, frames and structs for
 * comparing photos. Bad input gives a fallback instead of an error: numbers are clamped or
 * replaced, and an index outside the folder list yields a result without a file. Nothing is kept
 * between calls, so a changed input needs a fresh call.
 */
#include "LensmereApp/Presenters/Compare/ComparePresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>
#include <cmath>

namespace ComparePresenter {

// The positions match the enumerators of CompareLayoutMode, so reorder both together.
QStringList layoutTitles(AppLanguage l) {
    return {QStringLiteral("2-Up"), QStringLiteral("4-Up"), S::pixelDiff(l), S::blinkAB(l)};
}

double clampedGain(double gain) {
    // std::clamp would hand NaN back unchanged because its comparisons are all false, so NaN is
    // caught first.
    if (std::isnan(gain)) return kMinimumGain;
    return std::clamp(gain, kMinimumGain, kMaximumGain);
}

QString gainText(double gain) {
    return QString::number(clampedGain(gain), 'f', 1) + QStringLiteral("×");
}

QRectF viewportImageFrame(QSizeF viewport, QSizeF imageSize, double zoomScale, QSizeF panOffset) {
    const auto atLeastOne = [](double v) { return std::isfinite(v) ? std::max(v, 1.0) : 1.0; };
    const double w = atLeastOne(imageSize.width()), h = atLeastOne(imageSize.height());
    const double W = viewport.width(), H = viewport.height();
    // The smaller ratio fits both sides: a 4000 × 3000 image in an 820 × 620 viewport gives 0.2,
    // hence an 800 × 600 frame at (10, 10); zoom 2 makes it 1600 × 1200 at (-390, -290).
    const double s = std::min((W - kViewportMargin) / w, (H - kViewportMargin) / h);
    const double zoom = std::isfinite(zoomScale) ? zoomScale : 1;
    // A viewport side of 20 or less makes the scale zero or negative.
    if (!(s > 0) || !(zoom > 0)) return {};
    const double fw = w * s * zoom, fh = h * s * zoom;
    const double dx = std::isfinite(panOffset.width()) ? panOffset.width() : 0;
    const double dy = std::isfinite(panOffset.height()) ? panOffset.height() : 0;
    return {(W - fw) / 2 + dx, (H - fh) / 2 + dy, fw, fh};
}

PaneHeader paneHeader(int index, const QStringList& names, int rating, std::optional<int> focusScore) {
    PaneHeader header;
    header.hasFile = index >= 0 && index < names.size();
    // Rating and score are dropped here, so a pane without a file shows no badge or filled stars.
    if (!header.hasFile) {
        header.name = QStringLiteral("—");
        return header;
    }
    header.name = names.at(index);
    header.focusScore = focusScore;
    for (int k = 1; k <= 5; ++k)
        header.filledStars[size_t(k - 1)] = k <= rating;
    return header;
}

QString focusBadgeText(int score) {
    return QStringLiteral("F%1").arg(score);
}

std::optional<int> fourUpSlotIndex(int slot, const QList<int>& paneIndices) {
    if (slot < 0 || slot >= paneIndices.size()) return std::nullopt;
    // The folder index is returned unchecked; paneHeader does its own bounds check.
    return paneIndices.at(slot);
}

BlinkBar blinkBar(bool showingSecondary, int currentIndex, int secondaryIndex, const QStringList& names) {
    BlinkBar bar;
    bar.showingB = showingSecondary;
    bar.index = showingSecondary ? secondaryIndex : currentIndex;
    bar.badge = showingSecondary ? QStringLiteral("B") : QStringLiteral("A");
    // The index stays in the bar even when it has no name.
    if (bar.index >= 0 && bar.index < names.size()) bar.name = names.at(bar.index);
    return bar;
}

QString autoBlinkTitle(bool running, AppLanguage l) {
    return running ? S::stopAuto(l) : S::autoBlink(l);
}

QList<std::pair<QString, QString>> symbolNames(bool autoBlinkRunning) {
    return {
        {QStringLiteral("previous"), QStringLiteral("chevron.left")},
        {QStringLiteral("next"), QStringLiteral("chevron.right")},
        {QStringLiteral("star"), QStringLiteral("star")},
        {QStringLiteral("starFilled"), QStringLiteral("star.fill")},
        {QStringLiteral("zoomOut"), QStringLiteral("minus.magnifyingglass")},
        {QStringLiteral("zoomIn"), QStringLiteral("plus.magnifyingglass")},
        {QStringLiteral("swap"), QStringLiteral("arrow.left.arrow.right")},
        {QStringLiteral("autoBlink"), autoBlinkRunning ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")},
        {QStringLiteral("diffCaption"), QStringLiteral("square.on.square.dashed")}};
}

}  // namespace ComparePresenter
