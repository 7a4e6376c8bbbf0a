#pragma once
// A soft drop shadow for QML (`BakedShadow`), painted with QPainter and baked again only when its
// size changes: the scene graph's software renderer draws no shader effects. Place it `margin`
// beyond the shape on every side (plus any offset); it shadows a rounded rectangle of its own
// size minus the margins. Main thread only.
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class KestBakedShadowItem : public QQuickPaintedItem {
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

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void shadowChanged();

private:
    double cornerRadius_ = 0;
    double blurRadius_ = 12;
    QColor color_{0, 0, 0, 89};
};
