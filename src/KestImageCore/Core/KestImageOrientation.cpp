#include "KestImageCore/Core/KestImageOrientation.h"

#include <QTransform>

namespace KestImageOrientation {

bool swapsDimensions(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

QImage apply(const QImage& stored, int orientation) {
    if (stored.isNull()) return stored;
    // Quarter turns go through QImage::transformed, which rotates 32-bit images by memory
    // rotation, not by resampling, so pixels move exactly.
    const QTransform clockwise = QTransform().rotate(90);
    switch (orientation) {
        case 2:
            return stored.mirrored(true, false);
        case 3:
            return stored.mirrored(true, true);
        case 4:
            return stored.mirrored(false, true);
        case 5:
            return stored.transformed(clockwise).mirrored(true, false);  // transpose
        case 6:
            return stored.transformed(clockwise);
        case 7:
            return stored.transformed(clockwise).mirrored(false, true);  // transverse
        case 8:
            return stored.transformed(QTransform().rotate(270));
        default:
            return stored;
    }
}

int fromRawFlip(int flip) {
    // libraw keeps dcraw's code: bit 0 mirrors columns, bit 1 mirrors rows, bit 2 transposes.
    switch (flip) {
        case 1:
            return 2;
        case 2:
            return 4;
        case 3:
            return 3;
        case 4:
            return 5;
        case 5:
            return 8;
        case 6:
            return 6;
        case 7:
            return 7;
        default:
            return 1;
    }
}

}  // namespace KestImageOrientation
