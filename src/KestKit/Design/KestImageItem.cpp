/*
 * Paints a held QImage scaled to cover the item's box and clipped to rounded corners, with setters
 * that request a repaint on a real change.
 */
#include "KestKit/Design/KestImageItem.h"

#include <QPainter>
#include <QPainterPath>

KestImageItem::KestImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void KestImageItem::setImage(const QImage& image) {
    // Compares cache keys, not pixels: a copy sharing the same data is skipped, while an equal
    // image built separately counts as new.
    if (image.cacheKey() == image_.cacheKey()) return;
    image_ = image;
    Q_EMIT imageChanged();
    update();
}

void KestImageItem::setCornerRadius(double radius) {
    if (radius == radius_) return;
    radius_ = radius;
    Q_EMIT imageChanged();
    update();
}

void KestImageItem::paint(QPainter* painter) {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    const QRectF box(0, 0, width(), height());
    // Scale to fill: the larger of the two factors, centred, the overflow cropped.
    const double scale = std::max(box.width() / image_.width(), box.height() / image_.height());
    // A 200 by 100 image in a 50 by 50 box takes factor 0.5, is drawn 100 by 50 and loses 25 on
    // either side.
    const QSizeF drawn(image_.width() * scale, image_.height() * scale);
    const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
                        drawn.height());
    QPainterPath clip;
    clip.addRoundedRect(box, radius_, radius_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(target, image_);
}
