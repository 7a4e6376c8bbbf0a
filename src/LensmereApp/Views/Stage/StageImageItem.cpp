#include "LensmereApp/Views/Stage/StageImageItem.h"

#include <QQuickWindow>
#include <QSGImageNode>

StageImageItem::StageImageItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void StageImageItem::setImage(const QImage& image) {
    // The same picture handed again (equal cache key) costs nothing: no upload, no signal.
    if (image.cacheKey() == image_.cacheKey() && image.isNull() == image_.isNull()) return;
    image_ = image;
    dirty_ = true;
    Q_EMIT imageChanged();
    update();
}

void StageImageItem::setFittedImage(const QImage& image) {
    if (image.cacheKey() == fitted_.cacheKey() && image.isNull() == fitted_.isNull()) return;
    fitted_ = image;
    Q_EMIT fittedImageChanged();
    update();
}

void StageImageItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A new size may match the prepared copy, or no longer match it.
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode* StageImageItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(oldNode);
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        uploadedKey_ = 0;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        dirty_ = true;
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize drawn(qRound(width() * ratio), qRound(height() * ratio));
    const bool useFitted = !fitted_.isNull() && fitted_.size() == drawn;
    const QImage& shown = useFitted ? fitted_ : image_;
    if (dirty_ || uploadedKey_ != shown.cacheKey()) {
        QQuickWindow::CreateTextureOptions options;
        if (!useFitted) options |= QQuickWindow::TextureHasMipmaps;
        if (shown.hasAlphaChannel()) options |= QQuickWindow::TextureHasAlphaChannel;
        QSGTexture* texture = window()->createTextureFromImage(shown, options);
        if (texture) {
            // The node owns its texture: setting the new one releases the old, so only one frame is ever held.
            node->setTexture(texture);
            node->setMipmapFiltering(useFitted ? QSGTexture::None : QSGTexture::Linear);
            uploadedKey_ = shown.cacheKey();
            drewFitted_ = useFitted;
            ++textureUploads_;
        }
        dirty_ = false;
    }
    node->setRect(boundingRect());
    return node;
}
