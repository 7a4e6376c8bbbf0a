#include "LensmereApp/Views/Stage/StageImageItem.h"

#include <QQuickWindow>
#include <QSGImageNode>

StageImageItem::StageImageItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void StageImageItem::setImage(const QImage& image) {
    // The same picture handed again (equal cache key) costs nothing: no upload, no signal.
    if (image.cacheKey() == image_.cacheKey() && image.isNull() == image_.isNull()) return;
    image_ = image;
    dirty_ = true;
    Q_EMIT imageChanged();
    update();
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
    if (dirty_ || uploadedKey_ != image_.cacheKey()) {
        QQuickWindow::CreateTextureOptions options = QQuickWindow::TextureHasMipmaps;
        if (image_.hasAlphaChannel()) options |= QQuickWindow::TextureHasAlphaChannel;
        QSGTexture* texture = window()->createTextureFromImage(image_, options);
        if (texture) {
            // The node owns its texture: setting the new one releases the old, so only one frame is ever held.
            node->setTexture(texture);
            node->setMipmapFiltering(QSGTexture::Linear);
            uploadedKey_ = image_.cacheKey();
            ++textureUploads_;
        }
        dirty_ = false;
    }
    node->setRect(boundingRect());
    return node;
}
