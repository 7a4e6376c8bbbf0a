#include "KestKit/Design/KestBakedShadowItem.h"

#include "KestKit/Design/KestGlassComponents.h"

#include <QPainter>
#include <QQuickWindow>

KestBakedShadowItem::KestBakedShadowItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Shadows never take clicks.
    setAcceptedMouseButtons(Qt::NoButton);
}

void KestBakedShadowItem::setCornerRadius(double radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    update();
    Q_EMIT shadowChanged();
}

void KestBakedShadowItem::setBlurRadius(double radius) {
    if (radius == blurRadius_) return;
    blurRadius_ = radius;
    update();
    Q_EMIT shadowChanged();
}

void KestBakedShadowItem::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    Q_EMIT shadowChanged();
}

double KestBakedShadowItem::margin() const { return kestShadowMargin(blurRadius_); }

void KestBakedShadowItem::paint(QPainter* painter) {
    const double m = margin();
    const QSizeF shape(width() - 2 * m, height() - 2 * m);
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const KestBakedShadow shadow = kestBakeShadow(shape, cornerRadius_, blurRadius_, color_, ratio);
    if (shadow.image.isNull()) return;
    painter->drawImage(QRectF(QPointF(0, 0), shadow.image.deviceIndependentSize()), shadow.image);
}
