#pragma once
// A layout that wraps its children into left-aligned, top-aligned lines: measuring for a proposed width, and
// placing within bounds. Measuring breaks a line as soon as a child would overshoot the width; placing allows
// half a point of overshoot, so a child that rounding pushes a hair past the edge stays on its line.
// A child never shrinks: one wider than the space stands alone on its line and overflows.
//
// `KestFlowLayoutMath` is pure (safe from any thread); `KestFlowLayout` is the Qt Quick positioner over it, laying
// out its child items at their implicit sizes on the GUI thread.
#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <limits>

namespace KestFlowLayoutMath {

inline constexpr double kPlacementTolerance = 0.5;

// The size that fits: the proposed width when finite (else the widest line) by the height of all lines.
// An open proposal is infinity (or NaN).
QSizeF measure(const QList<QSizeF>& idealSizes, double proposedWidth, double spacing, double lineSpacing);

// The top-left corner of each child within the bounds.
QList<QPointF> place(const QList<QSizeF>& idealSizes, const QRectF& bounds, double spacing, double lineSpacing);

}  // namespace KestFlowLayoutMath

class KestFlowLayout : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(FlowLayout)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(double lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)

public:
    explicit KestFlowLayout(QQuickItem* parent = nullptr);

    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    double lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(double lineSpacing);

Q_SIGNALS:
    void spacingChanged();
    void lineSpacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    void watch(QQuickItem* child);
    QList<QQuickItem*> laidOutChildren() const;

    double spacing_ = 0;
    double lineSpacing_ = 0;
};
