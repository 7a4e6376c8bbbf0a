/*
 * Keeps one copied histogram and turns it into filled paths at paint time. Setting a view model
 * copies its current histogram in and then follows its change signal; both routes end in
 * setHistogram, which announces the change and schedules a repaint. Painting builds the curves
 * afresh from that copy and the item's present size, so a resize needs no new histogram.
 */
#include "LensmereApp/Views/Inspector/HistogramItem.h"

#include "LensmereApp/Presenters/Inspector/InspectorRowKit.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

#include <QPainter>

namespace {
// An item under 8 pixels on a side gives 0 there, not a negative size, and paint then stops at the
// empty canvas; 100 by 60 gives 92 by 52.
QSizeF canvasOf(const QQuickItem& item) {
    const double pad = 2 * HistogramItem::kPadding;
    return {std::max(0.0, item.width() - pad), std::max(0.0, item.height() - pad)};
}
}  // namespace

HistogramItem::HistogramItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setOpaquePainting(false);
    setAntialiasing(true);
}

QObject* HistogramItem::viewModel() const {
    return vm_.data();
}

void HistogramItem::setViewModel(QObject* viewModel) {
    auto* vm = qobject_cast<EditorViewModel*>(viewModel);
    if (vm == vm_) return;
    // Otherwise later changes of the old view model would still overwrite the histogram.
    if (vm_) disconnect(vm_, nullptr, this, nullptr);
    vm_ = vm;
    if (vm_) {
        connect(vm_, &EditorViewModel::histogramChanged, this, [this] { setHistogram(vm_->histogram()); });
        setHistogram(vm_->histogram());
    }
    Q_EMIT viewModelChanged();
}

void HistogramItem::setHistogram(const ImageHistogram& histogram) {
    histogram_ = histogram;
    Q_EMIT histogramChanged();
    update();
}

int HistogramItem::curveCount() const {
    int count = 0;
    for (const auto* channel : {&histogram_.red, &histogram_.green, &histogram_.blue, &histogram_.luma})
        count += channel->size() >= 2;
    return count;
}

void HistogramItem::paint(QPainter* painter) {
    const QSizeF canvas = canvasOf(*this);
    if (canvas.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->translate(kPadding, kPadding);
    for (const InspectorRowKit::HistogramCurve& curve :
         InspectorRowKit::histogramCurves(histogram_.red, histogram_.green, histogram_.blue, histogram_.luma, canvas)) {
        painter->setBrush(curve.fill);
        painter->drawPath(curve.path);
    }
}
