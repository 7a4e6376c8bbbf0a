#pragma once
// A soft drop shadow for QML (`BakedShadow`), baked with QPainter (the scene graph's software renderer draws
// no shader effects). Place it `margin` beyond the shape on every side (plus any offset); it shadows a rounded
// rectangle of its own size minus the margins.
//
// Away from its corners a shadow is the same all along each edge, so a large shadow is baked once for a small
// shape and drawn in nine pieces, the middle ones stretched: a new size (a photo turned upright, a window
// resized) costs nothing but new rectangles. A shape too small for that is baked at its own size, as before.
// Main thread for the properties; the bake runs on the render thread in updatePaintNode, where Qt hands the
// item over.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickItem>

class KestBakedShadowItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(BakedShadow)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shadowChanged)
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY shadowChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shadowChanged)
    Q_PROPERTY(double margin READ margin NOTIFY shadowChanged)

public:
    explicit KestBakedShadowItem(QQuickItem* parent = nullptr);

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    double blurRadius() const { return blurRadius_; }
    void setBlurRadius(double radius);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double margin() const;

    // How many times this item has baked its picture (for tests and benchmarks).
    int bakes() const { return bakes_; }

Q_SIGNALS:
    void shadowChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    double cornerRadius_ = 0;
    double blurRadius_ = 12;
    QColor color_{0, 0, 0, 89};
    int bakes_ = 0;
};
