#pragma once
// The image engines' own colour: four components meant to lie in 0…1. A type of its own beside the
// application's RGBAColor. Value type; safe from any thread.
// Coding: keys "r", "g", "b", "a", all required when decoding; decoded values are taken as stored.
#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

struct KestRGBAColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;

    KestRGBAColor() = default;
    // Clamps every component into 0…1 (not-a-number counts as 0).
    KestRGBAColor(double red, double green, double blue, double alpha);
    // Red from bits 16–23, green 8–15, blue 0–7, each / 255; alpha as given, not clamped.
    static KestRGBAColor fromHex(quint32 hex, double alpha);

    static KestRGBAColor white() { return {1, 1, 1, 1}; }
    static KestRGBAColor black() { return {0, 0, 0, 1}; }
    static KestRGBAColor clear() { return {0, 0, 0, 0}; }

    // The colour for drawing (sRGB), components limited to 0…1.
    QColor qColor() const;

    QJsonObject toJson() const;
    static std::optional<KestRGBAColor> fromJson(const QJsonValue& value);

    bool operator==(const KestRGBAColor&) const = default;
};
