#pragma once
// The one colour value of the edit document: markup items, the background studio's key and fill
// colours, the watermark. Four fractions nominally 0…1, stored as given — nothing clamps them until
// a drawing operation uses them.
// Value type, copied freely; safe from any thread. Decoding fails (no record) on a missing key or a
// component that is not a number.
#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <array>
#include <optional>

struct RGBAColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;

    static const RGBAColor red;
    static const RGBAColor orange;
    static const RGBAColor yellow;
    static const RGBAColor green;
    static const RGBAColor blue;
    static const RGBAColor purple;
    static const RGBAColor white;
    static const RGBAColor black;  // a near-black, not 0, 0, 0
    // The swatches the inspector offers for markup, background studio and watermark, red first.
    static const std::array<RGBAColor, 8> palette;

    // The colour components as given (outside 0…1 they give an extended-RGB colour, held to about
    // three decimals); alpha limited to 0…1 and NaN read as 0, since a QColor can hold neither.
    QColor cgColor() const;

    QJsonObject toJson() const;
    // {"r", "g", "b", "a"}, all required numbers.
    static std::optional<RGBAColor> fromJson(const QJsonValue& value);

    friend bool operator==(const RGBAColor&, const RGBAColor&) = default;
};

inline constexpr RGBAColor RGBAColor::red{0.96, 0.24, 0.28, 1};
inline constexpr RGBAColor RGBAColor::orange{0.99, 0.55, 0.14, 1};
inline constexpr RGBAColor RGBAColor::yellow{0.98, 0.80, 0.12, 1};
inline constexpr RGBAColor RGBAColor::green{0.16, 0.78, 0.42, 1};
inline constexpr RGBAColor RGBAColor::blue{0.16, 0.52, 0.99, 1};
inline constexpr RGBAColor RGBAColor::purple{0.65, 0.34, 0.96, 1};
inline constexpr RGBAColor RGBAColor::white{1, 1, 1, 1};
inline constexpr RGBAColor RGBAColor::black{0.08, 0.09, 0.11, 1};
inline constexpr std::array<RGBAColor, 8> RGBAColor::palette{RGBAColor::red,   RGBAColor::orange, RGBAColor::yellow,
                                                             RGBAColor::green, RGBAColor::blue,   RGBAColor::purple,
                                                             RGBAColor::white, RGBAColor::black};
