#pragma once
// The checkerboard behind and under transparent images: 12-pixel cells from the top-left corner, the first colour
// where row + column is even, the last row and column cut off by the item's edge. Light cells (0.94 / 0.78 grey)
// under the image, dark ones (0.18 / 0.25) as the stage's backdrop. Main thread only.
#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

class CheckerboardItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(bool lightStyle READ lightStyle WRITE setLightStyle NOTIFY lightStyleChanged)
    QML_ELEMENT

public:
    explicit CheckerboardItem(QQuickItem* parent = nullptr);
    bool lightStyle() const { return lightStyle_; }
    void setLightStyle(bool light);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void lightStyleChanged();

private:
    bool lightStyle_ = false;
};
