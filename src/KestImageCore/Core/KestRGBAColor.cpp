/*
 * Colour components are clamped to 0…1 by the four-argument constructor, while fromHex takes its
 * alpha and fromJson all four values as given. Therefore qColor clamps again, and toJson writes
 * the stored values unchanged.
 */
#include "KestImageCore/Core/KestRGBAColor.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN needs its own branch: its comparisons are all false, so std::clamp would let it through.
double unit(double value) {
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

}  // namespace

KestRGBAColor::KestRGBAColor(double red, double green, double blue, double alpha)
    : r(unit(red)), g(unit(green)), b(unit(blue)), a(unit(alpha)) {}

// Bits above the low 24 are ignored; 0xFF8000 gives r = 1, g = 128/255 ≈ 0.502 and b = 0.
KestRGBAColor KestRGBAColor::fromHex(quint32 hex, double alpha) {
    KestRGBAColor colour;
    colour.r = double((hex >> 16) & 0xFF) / 255.0;
    colour.g = double((hex >> 8) & 0xFF) / 255.0;
    colour.b = double(hex & 0xFF) / 255.0;
    colour.a = alpha;
    return colour;
}

QColor KestRGBAColor::qColor() const {
    return QColor::fromRgbF(float(unit(r)), float(unit(g)), float(unit(b)), float(unit(a)));
}

QJsonObject KestRGBAColor::toJson() const {
    return QJsonObject{{"r", r}, {"g", g}, {"b", b}, {"a", a}};
}

std::optional<KestRGBAColor> KestRGBAColor::fromJson(const QJsonValue& value) {
    using namespace KestJSON;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<double> r = requiredDouble(object, "r");
    const std::optional<double> g = requiredDouble(object, "g");
    const std::optional<double> b = requiredDouble(object, "b");
    const std::optional<double> a = requiredDouble(object, "a");
    // Tests presence, not value, so a component of 0 is accepted.
    if (!r || !g || !b || !a) return std::nullopt;
    KestRGBAColor colour;
    colour.r = *r;
    colour.g = *g;
    colour.b = *b;
    colour.a = *a;
    return colour;
}
