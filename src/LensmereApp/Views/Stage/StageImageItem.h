#pragma once
// The stage's picture: one Qt Quick item that holds the rendered QImage and shows it through a single scene-graph
// texture, replaced whenever the image changes (never an Image element with provider URLs, whose cache would keep
// every frame of a slider drag alive). The item stretches the image over its own size with mipmapped linear
// filtering, so a reduced view stays smooth.
//
// Threading: the image is set on the GUI thread; the texture is made on the render thread in updatePaintNode,
// where Qt hands the item over. Only the newest image is uploaded; a superseded one is never turned into a texture.
#include <QImage>
#include <QQuickItem>

class StageImageItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)
    QML_ELEMENT

public:
    explicit StageImageItem(QQuickItem* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    QSize imageSize() const { return image_.size(); }

    // How many textures this item has made: one per distinct image shown (for tests and benchmarks).
    int textureUploads() const { return textureUploads_; }

Q_SIGNALS:
    void imageChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    QImage image_;
    qint64 uploadedKey_ = 0;
    bool dirty_ = false;
    int textureUploads_ = 0;
};
