/*
 * Paints the brand mark into a QML item. Each property setter stores its value and calls refresh,
 * which builds a KestBrandMark through mark(), takes the implicit size from its layout and asks
 * for a repaint; paint builds the mark again and draws its image. The mark is not kept between the
 * two, so both use the properties and the shared emblem lookup as they stand when called.
 */
#include "KestKit/Design/KestBrandMarkItem.h"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>

namespace {

KestEmblemLookup& lookup() {
    static KestEmblemLookup instance;
    return instance;
}

}  // namespace

KestBrandMarkItem::KestBrandMarkItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    refresh();
}

// Does not refresh existing items: they meet the new lookup the next time they build their mark.
void KestBrandMarkItem::setEmblemLookup(KestEmblemLookup emblemLookup) {
    lookup() = std::move(emblemLookup);
}

void KestBrandMarkItem::setMarkSize(double size) {
    // NaN never equals itself, so without the second test assigning NaN again would refresh and
    // signal each time.
    if (size == markSize_ || (std::isnan(size) && std::isnan(markSize_))) return;
    markSize_ = size;
    refresh();
}

void KestBrandMarkItem::setStyle(Style style) {
    if (style == style_) return;
    style_ = style;
    refresh();
}

void KestBrandMarkItem::setMember(const QString& member) {
    if (member == member_) return;
    member_ = member;
    refresh();
}

QVariant KestBrandMarkItem::showSuiteMark() const {
    return showSuiteMark_ ? QVariant(*showSuiteMark_) : QVariant();
}

void KestBrandMarkItem::setShowSuiteMark(const QVariant& value) {
    // Undefined and null both clear the choice, which is not the same as false.
    const std::optional<bool> flag =
        value.isValid() && !value.isNull() ? std::optional<bool>(value.toBool()) : std::nullopt;
    if (flag == showSuiteMark_) return;
    showSuiteMark_ = flag;
    refresh();
}

bool KestBrandMarkItem::rendersSuiteLockup() const {
    return mark().rendersSuiteLockup();
}

KestBrandMark KestBrandMarkItem::mark() const {
    const KestEmblemLookup& find = lookup();
    switch (style_) {
        case App:
            // An empty member is kept from the lookup, where an empty name means the running
            // program.
            return {markSize_, KestBrandMarkStyle::app(find && !member_.isEmpty() ? find(member_) : KestEmblemSource()),
                    showSuiteMark_};
        case CurrentApp:
            return {markSize_, KestBrandMarkStyle::currentApp(find ? find(QString()) : KestEmblemSource()),
                    showSuiteMark_};
        case KestrolSuite:
            break;
    }
    return {markSize_, KestBrandMarkStyle::kestrolSuite(), showSuiteMark_};
}

void KestBrandMarkItem::refresh() {
    const QSizeF size = mark().layout().size;
    setImplicitSize(size.width(), size.height());
    update();
    Q_EMIT markChanged();
}

void KestBrandMarkItem::paint(QPainter* painter) {
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QImage image = mark().render(ratio);
    if (image.isNull()) return;
    // Size in item units: 48 pixels at ratio 2 count as 24.
    const QSizeF size = image.deviceIndependentSize();
    // Centred in whatever size the layout gives the item, as the mark's frame centres it.
    const QPointF origin((width() - size.width()) / 2, (height() - size.height()) / 2);
    painter->drawImage(QRectF(origin, size), image);
}
