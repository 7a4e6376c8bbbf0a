#pragma once
// One dab of the erasing brush: its centre as fractions of the image's width and height (y from the
// top edge) and its radius as a fraction of the image's longest side. Value type; safe from any
// thread. The initializer clamps; decoded values are taken as stored.
// Coding: keys "x", "y", "normalizedRadius", all required when decoding.
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

struct KestBrushStrokePoint {
    static constexpr double kSmallestRadius = 0.004;
    static constexpr double kLargestRadius = 0.25;

    double x = 0;
    double y = 0;
    double normalizedRadius = kSmallestRadius;

    KestBrushStrokePoint() = default;
    // x and y into 0…1, the radius into 0.004…0.25 (not-a-number takes the lower bound).
    KestBrushStrokePoint(double x, double y, double normalizedRadius);

    QJsonObject toJson() const;
    static std::optional<KestBrushStrokePoint> fromJson(const QJsonValue& value);

    bool operator==(const KestBrushStrokePoint&) const = default;
};
