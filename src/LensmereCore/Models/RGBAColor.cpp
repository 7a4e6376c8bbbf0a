#include "LensmereCore/Models/RGBAColor.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN has no colour; drawing code gets 0 rather than an invalid QColor.
float component(double value) {
    return std::isnan(value) ? 0.0f : float(value);
}

}  // namespace

QColor RGBAColor::cgColor() const {
    // Colour components may leave 0…1 (QColor then keeps extended RGB); alpha cannot, and is
    // limited to it as a drawing context would.
    const float alpha = std::clamp(component(a), 0.0f, 1.0f);
    return QColor::fromRgbF(component(r), component(g), component(b), alpha);
}

QJsonObject RGBAColor::toJson() const {
    return QJsonObject{{"r", r}, {"g", g}, {"b", b}, {"a", a}};
}

std::optional<RGBAColor> RGBAColor::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    RGBAColor color;
    KestJSONReader reader(value.toObject());
    reader.require("r", color.r);
    reader.require("g", color.g);
    reader.require("b", color.b);
    reader.require("a", color.a);
    if (reader.failed()) return std::nullopt;
    return color;
}
