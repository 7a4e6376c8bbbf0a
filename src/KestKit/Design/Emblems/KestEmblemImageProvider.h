#pragma once
// Emblems for Qt Quick views: "image://kestemblem/<member>/<tone>/<points>", for example
// "image://kestemblem/lensmere/glass/52". <member> is a raw value, <tone> is "glass" or "tpl"
// (a template image: the same pixels, for views that tint it), <points> the side in points.
// Like every view of an emblem, the bitmap is made at scale 2 through the renderer's cache.
//
// Threading: Qt Quick may call `requestImage` on its loader threads; the renderer is thread-safe.
// Failure: an unknown member or tone, or a size that is no number, gives a null image.
#include <QQuickImageProvider>

class KestEmblemImageProvider : public QQuickImageProvider {
public:
    static constexpr const char* providerId = "kestemblem";

    KestEmblemImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
