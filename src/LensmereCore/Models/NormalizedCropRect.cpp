/*
 * Tests, limits and codes a crop rectangle. JSON carries the fields exactly as held, so a decoded
 * rectangle can lie outside the image until clamped() is applied.
 */
#include "LensmereCore/Models/NormalizedCropRect.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <cmath>

bool NormalizedCropRect::isFull() const {
    // The comparison is strict: an x of 0.0005 still counts as full, 0.001 does not.
    return std::abs(x) < kCropFullTolerance && std::abs(y) < kCropFullTolerance &&
           std::abs(width - 1) < kCropFullTolerance && std::abs(height - 1) < kCropFullTolerance;
}

NormalizedCropRect NormalizedCropRect::clamped() const {
    const double clampedX = std::max(std::min(x, kCropMaximumRenderedOrigin), 0.0);
    const double clampedY = std::max(std::min(y, kCropMaximumRenderedOrigin), 0.0);
    // Uses the limited origin, so at least about 0.05 remains: x 0.98 with width 0.5 becomes x
    // 0.95 and width 0.05.
    const double clampedWidth = std::max(std::min(width, 1.0 - clampedX), kCropMinimumRenderedSide);
    const double clampedHeight = std::max(std::min(height, 1.0 - clampedY), kCropMinimumRenderedSide);
    return NormalizedCropRect(clampedX, clampedY, clampedWidth, clampedHeight);
}

QJsonObject NormalizedCropRect::toJson() const {
    return QJsonObject{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

std::optional<NormalizedCropRect> NormalizedCropRect::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    NormalizedCropRect rect;
    KestJSONReader reader(value.toObject());
    reader.require("x", rect.x);
    reader.require("y", rect.y);
    reader.require("width", rect.width);
    reader.require("height", rect.height);
    if (reader.failed()) return std::nullopt;
    return rect;
}
