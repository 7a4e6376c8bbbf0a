/*
 * Serves emblem bitmaps to Qt Quick: an id is split and checked, and only a fully valid one
 * reaches the renderer.
 */
#include "KestKit/Design/Emblems/KestEmblemImageProvider.h"

#include "KestKit/Design/Emblems/KestEmblemRenderer.h"

#include <QLocale>

KestEmblemImageProvider::KestEmblemImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage KestEmblemImageProvider::requestImage(const QString& id, QSize* size, const QSize& /*requestedSize*/) {
    const QStringList parts = id.split(u'/');
    QImage result;
    if (parts.size() == 3) {
        const auto member = KestAppIdentity::fromRawValue(parts[0]);
        const bool knownTone = parts[1] == u"glass" || parts[1] == u"tpl";
        bool isNumber = false;
        // The C locale keeps the decimal point a point whatever the user's language.
        const double points = QLocale::c().toDouble(parts[2], &isNumber);
        if (member && knownTone && isNumber)
            result = KestEmblemRenderer::image(*member, points, 2.0, parts[1] == u"tpl").image;
    }
    // Reported in pixels, not points: 52 points give 104 by 104.
    if (size) *size = result.size();
    return result;
}
