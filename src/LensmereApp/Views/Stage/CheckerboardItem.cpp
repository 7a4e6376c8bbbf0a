/*
 * Paints a two-tone grid by covering the item with the first colour and then filling only the
 * cells of the second. Cell size, counts and parity come from StageGeometry, and a change of style
 * schedules a repaint.
 */
#include "LensmereApp/Views/Stage/CheckerboardItem.h"

#include "LensmereApp/Presenters/Stage/StageGeometry.h"

#include <QPainter>

CheckerboardItem::CheckerboardItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
}

void CheckerboardItem::setLightStyle(bool light) {
    if (light == lightStyle_) return;
    lightStyle_ = light;
    Q_EMIT lightStyleChanged();
    update();
}

void CheckerboardItem::paint(QPainter* painter) {
    const auto grey = [](double level) { return QColor::fromRgbF(float(level), float(level), float(level)); };
    const QColor first = lightStyle_ ? grey(0.94) : grey(0.18);
    const QColor second = lightStyle_ ? grey(0.78) : grey(0.25);
    const double cell = StageGeometry::kCheckerCell;
    const int columns = StageGeometry::checkerCellCount(width());
    const int rows = StageGeometry::checkerCellCount(height());
    // Filling everything first saves about half the cell rectangles: 5 by 5 cells need 12 more
    // fills, not 25.
    painter->fillRect(boundingRect(), first);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            if (!StageGeometry::checkerFirstColour(row, column))
                painter->fillRect(QRectF(column * cell, row * cell, cell, cell), second);
}
