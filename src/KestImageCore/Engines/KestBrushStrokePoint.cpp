/*
 * Makes brush dabs by two routes: the constructor forces its numbers into range, while JSON
 * decoding keeps them as stored, so users of a decoded dab can't assume the ranges hold.
 */
#include "KestImageCore/Engines/KestBrushStrokePoint.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <algorithm>
#include <cmath>

namespace {

double clamped(double value, double low, double high) {
    // std::clamp would hand a NaN back, as both its comparisons are false.
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

}  // namespace

KestBrushStrokePoint::KestBrushStrokePoint(double x_, double y_, double radius)
    : x(clamped(x_, 0, 1)), y(clamped(y_, 0, 1)), normalizedRadius(clamped(radius, kSmallestRadius, kLargestRadius)) {}

QJsonObject KestBrushStrokePoint::toJson() const {
    return QJsonObject{{"x", x}, {"y", y}, {"normalizedRadius", normalizedRadius}};
}

std::optional<KestBrushStrokePoint> KestBrushStrokePoint::fromJson(const QJsonValue& value) {
    using namespace KestJSON;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<double> x = requiredDouble(object, "x");
    const std::optional<double> y = requiredDouble(object, "y");
    const std::optional<double> radius = requiredDouble(object, "normalizedRadius");
    if (!x || !y || !radius) return std::nullopt;
    // Filled field by field because the three-argument constructor would clamp; a stored x of 1.5
    // stays 1.5.
    KestBrushStrokePoint point;
    point.x = *x;
    point.y = *y;
    point.normalizedRadius = *radius;
    return point;
}
