/*
 * Wraps items into lines in two passes that share one rule: add up widths and gaps, and break when
 * the next item no longer fits. One pass only reports the total size, the other gives each item's
 * corner. The Qt Quick item collects its visible children's implicit sizes and runs both in its
 * polish step, so a change of child, gap or width only asks for a polish, and several changes
 * before a frame cost one layout.
 */
#include "KestKit/UI/KestFlowLayout.h"

#include <algorithm>
#include <cmath>

namespace KestFlowLayoutMath {

QSizeF measure(const QList<QSizeF>& sizes, double proposedWidth, double spacing, double lineSpacing) {
    const bool open = !std::isfinite(proposedWidth);
    const double available = open ? std::numeric_limits<double>::infinity() : proposedWidth;
    double x = 0, finished = 0, lineHeight = 0, widest = 0;
    for (const QSizeF& size : sizes) {
        // The test on x keeps the first child of a line in place however wide it is, so an
        // oversized child never leaves an empty line above it.
        if (x > 0 && x + size.width() > available) {
            finished += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        widest = std::max(widest, x + size.width());
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    // Only finished lines are in the running total, so the last line's height is added here,
    // without a gap after it. An empty list gives a height of 0.
    return {open ? widest : available, finished + lineHeight};
}

QList<QPointF> place(const QList<QSizeF>& sizes, const QRectF& bounds, double spacing, double lineSpacing) {
    QList<QPointF> origins;
    origins.reserve(sizes.size());
    double x = bounds.left(), y = bounds.top(), lineHeight = 0;
    for (const QSizeF& size : sizes) {
        // With widths 60 and 50, spacing 10 and a right edge at 119.8, the second child ends at
        // 120. The overshoot of 0.2 is within the tolerance and it stays, where measuring at 119.8
        // would break the line.
        if (x > bounds.left() && x + size.width() - bounds.right() > kPlacementTolerance) {
            y += lineHeight + lineSpacing;
            x = bounds.left();
            lineHeight = 0;
        }
        origins.append({x, y});
        lineHeight = std::max(lineHeight, size.height());
        x += size.width() + spacing;
    }
    return origins;
}

}  // namespace KestFlowLayoutMath

KestFlowLayout::KestFlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void KestFlowLayout::setSpacing(double spacing) {
    if (spacing == spacing_) return;
    spacing_ = spacing;
    Q_EMIT spacingChanged();
    polish();
}

void KestFlowLayout::setLineSpacing(double lineSpacing) {
    if (lineSpacing == lineSpacing_) return;
    lineSpacing_ = lineSpacing;
    Q_EMIT lineSpacingChanged();
    polish();
}

void KestFlowLayout::watch(QQuickItem* child) {
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void KestFlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) watch(data.item);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
    QQuickItem::itemChange(change, data);
}

void KestFlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Placement never reads the bounds' bottom edge, so a new height moves no child. Ignoring it
    // also keeps the implicit height set by updatePolish from asking for another pass.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

QList<QQuickItem*> KestFlowLayout::laidOutChildren() const {
    QList<QQuickItem*> children;
    for (QQuickItem* child : childItems())
        if (child->isVisible()) children.append(child);
    return children;
}

// Children and sizes are gathered once, so origins, sizes and children share the same index
// throughout.
void KestFlowLayout::updatePolish() {
    const QList<QQuickItem*> children = laidOutChildren();
    QList<QSizeF> sizes;
    sizes.reserve(children.size());
    for (QQuickItem* child : children)
        sizes.append({child->implicitWidth(), child->implicitHeight()});
    const QList<QPointF> origins =
        KestFlowLayoutMath::place(sizes, QRectF(0, 0, width(), height()), spacing_, lineSpacing_);
    for (int i = 0; i < children.size(); ++i) {
        children[i]->setPosition(origins[i]);
        children[i]->setSize(sizes[i]);
    }
    // A layout without a width yet measures as if the space were unlimited, so its implicit width
    // becomes that of all children on one line.
    const QSizeF fits = KestFlowLayoutMath::measure(sizes, width() > 0 ? width() : qInf(), spacing_, lineSpacing_);
    setImplicitSize(fits.width(), fits.height());
}
