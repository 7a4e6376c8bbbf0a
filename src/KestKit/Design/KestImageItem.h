#pragma once
// A QImage shown in QML (`ImageView`): scaled to fill its box and cropped to it, with rounded
// corners. For images a view model already holds (thumbnails), which an Image element could only
// reach through a provider URL. Main thread only.
#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickPaintedItem>

class KestImageItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ImageView)
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY imageChanged)

public:
    explicit KestImageItem(QQuickItem* parent = nullptr);
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    double cornerRadius() const { return radius_; }
    void setCornerRadius(double radius);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void imageChanged();

private:
    QImage image_;
    double radius_ = 0;
};
