#pragma once
// A position in fractions of the image's width and height, y from the top edge, so markup applies
// unchanged to the preview and to the full-size image. Not clamped on construction.
// Value type; safe from any thread. Decoding requires both "x" and "y".
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

struct NormalizedPoint {
    double x = 0;
    double y = 0;

    QJsonObject toJson() const;
    static std::optional<NormalizedPoint> fromJson(const QJsonValue& value);

    friend bool operator==(const NormalizedPoint&, const NormalizedPoint&) = default;
};
