#pragma once
// A crop in fractions of the image (after flips, quarter turns and straightening), origin at the
// top-left corner, y growing downwards. The four-value constructor limits its arguments; assigning
// the fields (as JSON reading does) does not, and `clamped()` gives the rectangle the render engine
// actually crops to. Value type; safe from any thread. Decoding requires all four keys.
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <optional>

// The constructor keeps at least this much width and height.
inline constexpr double kCropMinimumConstructedSide = 0.02;
// `clamped()` keeps the origin at or before this fraction and each side at least kCropMinimumRenderedSide.
inline constexpr double kCropMaximumRenderedOrigin = 0.95;
inline constexpr double kCropMinimumRenderedSide = 0.05;
// `isFull` treats values this close to (0, 0, 1, 1) as the whole image.
inline constexpr double kCropFullTolerance = 0.001;

struct NormalizedCropRect {
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;

    constexpr NormalizedCropRect() = default;
    // x and y into 0…1; width into 0.02…(1 − x) and height into 0.02…(1 − y), so with x at 1 the
    // width is still 0.02.
    constexpr NormalizedCropRect(double xValue, double yValue, double widthValue, double heightValue)
        : x(std::max(0.0, std::min(xValue, 1.0))),
          y(std::max(0.0, std::min(yValue, 1.0))),
          width(std::max(kCropMinimumConstructedSide, std::min(widthValue, 1.0 - x))),
          height(std::max(kCropMinimumConstructedSide, std::min(heightValue, 1.0 - y))) {}

    static const NormalizedCropRect full;

    bool isFull() const;
    // Origin limited to 0…0.95, then each side to at most what remains and at least 0.05 (upper
    // limit first), then through the limiting constructor.
    NormalizedCropRect clamped() const;

    QJsonObject toJson() const;
    // Values are taken as stored: reading does not pass them through the limiting constructor.
    static std::optional<NormalizedCropRect> fromJson(const QJsonValue& value);

    friend bool operator==(const NormalizedCropRect&, const NormalizedCropRect&) = default;
};

inline constexpr NormalizedCropRect NormalizedCropRect::full{0, 0, 1, 1};
