#include "KestKit/Design/KestBakedShadowItem.h"

#include "KestKit/Design/KestGlassComponents.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// What a bake depends on; the same key keeps the texture.
struct BakeKey {
    QSizeF shape;
    double cornerRadius = 0;
    double blurRadius = 0;
    QRgb color = 0;
    double ratio = 1;
    friend bool operator==(const BakeKey&, const BakeKey&) = default;
};

// The baked texture (owned here, shared by the piece nodes beneath) and the key it was baked for.
class ShadowNode final : public QSGNode {
public:
    ~ShadowNode() override {
        clearPieces();
        delete texture;
    }
    void clearPieces() {
        while (QSGNode* piece = firstChild()) {
            removeChildNode(piece);
            delete piece;
        }
    }
    QSGTexture* texture = nullptr;
    BakeKey key;
    QSize pixels;
    double pixelRatio = 1;
    bool sliced = false;
};

// Where one axis is cut: the source's three spans in texture pixels and the target's three in item units.
struct Cuts {
    std::array<double, 4> source;
    std::array<double, 4> target;
};

Cuts cutsFor(int sourcePixels, double targetLength, double ratio, bool sliced) {
    if (!sliced) return {{0, 0, double(sourcePixels), double(sourcePixels)}, {0, 0, targetLength, targetLength}};
    // The middle two pixels of the bake lie where the shadow no longer changes along the edge.
    const int corner = sourcePixels / 2 - 1;
    const double cornerLength = corner / ratio;
    return {{0, double(corner), double(sourcePixels - corner), double(sourcePixels)},
            {0, cornerLength, targetLength - cornerLength, targetLength}};
}

}  // namespace

KestBakedShadowItem::KestBakedShadowItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    // Shadows never take clicks.
    setAcceptedMouseButtons(Qt::NoButton);
}

void KestBakedShadowItem::setCornerRadius(double radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    update();
    Q_EMIT shadowChanged();
}

void KestBakedShadowItem::setBlurRadius(double radius) {
    if (radius == blurRadius_) return;
    blurRadius_ = radius;
    update();
    Q_EMIT shadowChanged();
}

void KestBakedShadowItem::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    Q_EMIT shadowChanged();
}

double KestBakedShadowItem::margin() const {
    return kestShadowMargin(blurRadius_);
}

void KestBakedShadowItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode* KestBakedShadowItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    auto* node = static_cast<ShadowNode*>(oldNode);
    const double m = margin();
    const QSizeF shape(width() - 2 * m, height() - 2 * m);
    if (!window() || !(shape.width() > 0 && shape.height() > 0)) {
        delete node;
        return nullptr;
    }
    // The corner pieces hold the rounding and the blur's reach past it; a shape with room for both corners and
    // a middle is drawn from a bake of that smallest shape.
    const double radius = std::isfinite(cornerRadius_) ? std::max(0.0, cornerRadius_) : 0;
    const double patch = 2 * (std::ceil(radius) + m + 2);
    const bool sliced = shape.width() >= patch && shape.height() >= patch;
    const BakeKey key{sliced ? QSizeF(patch, patch) : shape, cornerRadius_, blurRadius_, color_.rgba(),
                      window()->effectiveDevicePixelRatio()};
    if (!node) node = new ShadowNode;
    if (!node->texture || !(node->key == key)) {
        const KestBakedShadow baked = kestBakeShadow(key.shape, cornerRadius_, blurRadius_, color_, key.ratio);
        ++bakes_;
        if (baked.image.isNull()) {
            delete node;
            return nullptr;
        }
        delete node->texture;
        node->texture = window()->createTextureFromImage(baked.image, QQuickWindow::TextureHasAlphaChannel);
        node->key = key;
        node->pixels = baked.image.size();
        node->pixelRatio = baked.image.devicePixelRatio();
        node->sliced = sliced;
        // The pieces showed the old texture.
        node->clearPieces();
    }
    if (!node->texture) {
        delete node;
        return nullptr;
    }
    const int pieces = node->sliced ? 9 : 1;
    if (node->childCount() != pieces) {
        node->clearPieces();
        for (int i = 0; i < pieces; ++i) {
            QSGImageNode* piece = window()->createImageNode();
            piece->setOwnsTexture(false);
            piece->setTexture(node->texture);
            piece->setFiltering(QSGTexture::Linear);
            node->appendChildNode(piece);
        }
    }
    const Cuts across = cutsFor(node->pixels.width(), width(), node->pixelRatio, node->sliced);
    const Cuts down = cutsFor(node->pixels.height(), height(), node->pixelRatio, node->sliced);
    const int spans = node->sliced ? 3 : 1;
    QSGNode* child = node->firstChild();
    for (int row = 0; row < spans; ++row) {
        for (int column = 0; column < spans; ++column, child = child->nextSibling()) {
            // One piece spans all three cuts of an axis; nine take one each.
            const int c0 = node->sliced ? column : 0, c1 = node->sliced ? column + 1 : 3;
            const int r0 = node->sliced ? row : 0, r1 = node->sliced ? row + 1 : 3;
            auto* piece = static_cast<QSGImageNode*>(child);
            piece->setSourceRect(
                QRectF(QPointF(across.source[c0], down.source[r0]), QPointF(across.source[c1], down.source[r1])));
            piece->setRect(
                QRectF(QPointF(across.target[c0], down.target[r0]), QPointF(across.target[c1], down.target[r1])));
        }
    }
    return node;
}
