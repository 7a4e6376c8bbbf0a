#pragma once
// The stage's picture: one Qt Quick item that holds the rendered QImage and shows it through a single scene-graph
// texture, replaced whenever the image changes (never an Image element with provider URLs, whose cache would keep
// every frame of a slider drag alive). The item stretches the image over its own size with mipmapped linear
// filtering, so a reduced view stays smooth. A copy prepared off the GUI thread at exactly the item's size in
// device pixels (the stage at fit) is drawn instead when one is given: it needs no mipmaps, which under software GL
// halves the upload, and it is as sharp as the preview reduced by the sampler. At any other size (zooming, a resize
// whose copy is not ready) the preview is drawn as before.
//
// Threading: the image is set on the GUI thread; the texture is made on the render thread in updatePaintNode,
// where Qt hands the item over. Only the newest image is uploaded; a superseded one is never turned into a texture.
#include <QImage>
#include <QQuickItem>

class StageImageItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)
    Q_PROPERTY(QImage fittedImage READ fittedImage WRITE setFittedImage NOTIFY fittedImageChanged)
    QML_ELEMENT

public:
    explicit StageImageItem(QQuickItem* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    QSize imageSize() const { return image_.size(); }
    QImage fittedImage() const { return fitted_; }
    void setFittedImage(const QImage& image);

    // Whether the last frame drew the prepared copy rather than the preview.
    bool drewFittedImage() const { return drewFitted_; }

    // How many textures this item has made: one per distinct image shown (for tests and benchmarks).
    int textureUploads() const { return textureUploads_; }

Q_SIGNALS:
    void imageChanged();
    void fittedImageChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QImage image_;
    QImage fitted_;
    bool drewFitted_ = false;
    qint64 uploadedKey_ = 0;
    bool dirty_ = false;
    int textureUploads_ = 0;
};
