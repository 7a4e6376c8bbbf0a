#pragma once
// The values of every property of an object that one of its signals notifies, for a controller that raises a
// broad `changed` only when one of them differs from what it last announced. A picture counts by its cache key:
// comparing pixels would cost more than the bindings saved.
// Main thread only.
#include <QImage>
#include <QMetaProperty>
#include <QObject>
#include <QVariantList>

inline QVariantList valuesNotifiedBy(const QObject& object, int notifySignal) {
    QVariantList values;
    const QMetaObject* meta = object.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.notifySignalIndex() != notifySignal) continue;
        QVariant value = property.read(&object);
        if (value.metaType() == QMetaType::fromType<QImage>()) value = value.value<QImage>().cacheKey();
        values << std::move(value);
    }
    return values;
}
