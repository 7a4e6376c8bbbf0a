/*
 * Supplies the fixed data and arithmetic behind an atmospheric background, and paints nothing
 * itself. An automatic atmosphere is first resolved to a concrete one from the palette or a hash
 * of the app identifier. The concrete value then selects a base canvas gradient and four glow
 * lobes, which can be displaced as a function of time. Lobe peaks become nine-stop radial colours,
 * and a grain tile is generated separately. The enum order ties these together, since both the
 * hash pick and the lobe table index by it.
 */
#include "KestKit/Design/KestAtmosphericBackground.h"

#include <algorithm>
#include <cmath>

namespace {}  // namespace

QString rawValue(KestBackgroundAtmosphere atmosphere) {
    // The explicit template argument selects the generic template; a plain call would choose this
    // overload again and recurse without end.
    return ::rawValue<KestBackgroundAtmosphere>(atmosphere);
}

std::optional<KestBackgroundAtmosphere> KestBackgroundAtmosphereFromRawValue(const QString& raw) {
    return fromRawValue<KestBackgroundAtmosphere>(raw);
}

QJsonValue toJson(KestBackgroundAtmosphere atmosphere) {
    return rawValue(atmosphere);
}

std::optional<KestBackgroundAtmosphere> KestBackgroundAtmosphereFromJson(const QJsonValue& value) {
    // A JSON value that is not a string gives nullopt, the same result as a string that names no
    // case.
    return value.isString() ? fromRawValue<KestBackgroundAtmosphere>(value.toString()) : std::nullopt;
}

const QList<KestBackgroundAtmosphere>& KestBackgroundAtmosphereAllCases() {
    static const QList<KestBackgroundAtmosphere> all = [] {
        const auto cases = allCases<KestBackgroundAtmosphere>();
        return QList<KestBackgroundAtmosphere>(cases.begin(), cases.end());
    }();
    return all;
}

const QList<KestBackgroundAtmosphere>& KestBackgroundAtmosphereConcreteCases() {
    // Dropping the first entry relies on automatic being declared first; a case placed before it
    // would put automatic among the concrete ones.
    static const QList<KestBackgroundAtmosphere> concrete = KestBackgroundAtmosphereAllCases().mid(1);
    return concrete;
}

quint64 kestFNV1a64(const QByteArray& bytes) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (char c : bytes) {
        // The cast to unsigned char matters for bytes of 0x80 and above: where char is signed,
        // sign extension would flip the upper 56 bits of the hash too.
        hash ^= quint64(static_cast<unsigned char>(c));
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// An explicit choice wins. Automatic falls back to the palette's default unless the trimmed,
// lower-cased identifier has one of the two prefixes, so differences in case or outer spaces do
// not change the result.
KestBackgroundAtmosphere resolved(KestBackgroundAtmosphere atmosphere, KestProductPalette palette,
                                  const std::optional<QString>& bundleIdentifier) {
    if (atmosphere != KestBackgroundAtmosphere::automatic) return atmosphere;
    if (!bundleIdentifier) return defaultAtmosphere(palette);
    const QString identifier = bundleIdentifier->trimmed().toLower();
    if (!identifier.startsWith(QLatin1String("com.kestrolyn.")) &&
        !identifier.startsWith(QLatin1String("dev.kestrolyn.")))
        return defaultAtmosphere(palette);
    const quint64 hash = kestFNV1a64(identifier.toUtf8());
    // The pick depends only on the identifier's bytes, so an app keeps its look between launches.
    // Reordering the concrete cases or changing the divisor would reassign apps, and the list must
    // hold at least five entries.
    return KestBackgroundAtmosphereConcreteCases()[qsizetype(hash % 5)];
}

KestBackgroundAtmosphere resolved(KestBackgroundAtmosphere atmosphere, KestProductPalette palette,
                                  const KestAppInfo& app) {
    // A build without an identifier is like a bundle without one.
    const std::optional<QString> identifier =
        app.identifier.isEmpty() ? std::nullopt : std::optional<QString>(app.identifier);
    return resolved(atmosphere, palette, identifier);
}

QString rawValue(KestBackgroundMotion motion) {
    return ::rawValue<KestBackgroundMotion>(motion);
}

std::optional<KestBackgroundMotion> KestBackgroundMotionFromRawValue(const QString& raw) {
    return fromRawValue<KestBackgroundMotion>(raw);
}

QJsonValue toJson(KestBackgroundMotion motion) {
    return rawValue(motion);
}

std::optional<KestBackgroundMotion> KestBackgroundMotionFromJson(const QJsonValue& value) {
    return value.isString() ? fromRawValue<KestBackgroundMotion>(value.toString()) : std::nullopt;
}

const QList<KestBackgroundMotion>& KestBackgroundMotionAllCases() {
    static const QList<KestBackgroundMotion> all = [] {
        const auto cases = allCases<KestBackgroundMotion>();
        return QList<KestBackgroundMotion>(cases.begin(), cases.end());
    }();
    return all;
}

QString rawValue(KestGlowColorRole role) {
    return ::rawValue<KestGlowColorRole>(role);
}

std::optional<KestGlowColorRole> KestGlowColorRoleFromRawValue(const QString& raw) {
    return fromRawValue<KestGlowColorRole>(raw);
}

quint32 hexForRole(const KestAtmospherePalette& palette, KestGlowColorRole role) {
    switch (role) {
        case KestGlowColorRole::primaryBloom:
            return palette.primaryBloomHex;
        case KestGlowColorRole::secondaryBloom:
            return palette.secondaryBloomHex;
        case KestGlowColorRole::ambientLift:
            return palette.ambientLiftHex;
        case KestGlowColorRole::abyssShadow:
            return palette.abyssHex;
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return palette.abyssHex;
}

std::array<double, 3> KestBaseCanvasSpec::locations() const {
    // The middle stop sits at 0.52 when both ends are shadowed, as for cornerSanctuary, and at
    // 0.62 otherwise.
    return {0.0, usesShadowLeading && usesShadowTrailing ? 0.52 : 0.62, 1.0};
}

std::array<QColor, 3> KestBaseCanvasSpec::colors(const KestAtmospherePalette& palette) const {
    const QColor shadow = palette.shadow();
    const QColor abyss = palette.abyss();
    return {usesShadowLeading ? shadow : abyss, abyss, usesShadowTrailing ? shadow : abyss};
}

namespace {

// Row per concrete atmosphere (automatic shares sidebarBloom's): (x, y), radiusX, radiusY, peak for
// the shadow, primary, secondary and ambient lobes.
struct LobeCell {
    double x, y, rx, ry, peak;
};
constexpr std::array<std::array<LobeCell, 4>, 5> kLobes{{
    {{{0.84, 0.14, 0.44, 0.44, 0.74},
      {0.06, 0.34, 0.34, 0.44, 0.70},
      {0.95, 0.68, 0.32, 0.42, 0.66},
      {0.10, 0.86, 0.28, 0.30, 0.42}}},
    {{{0.48, 0.88, 0.42, 0.38, 0.72},
      {0.08, 0.22, 0.36, 0.40, 0.68},
      {0.94, 0.74, 0.34, 0.42, 0.66},
      {0.90, 0.18, 0.26, 0.28, 0.40}}},
    {{{0.52, 0.12, 0.46, 0.38, 0.74},
      {0.08, 0.78, 0.36, 0.42, 0.70},
      {0.94, 0.72, 0.34, 0.42, 0.66},
      {0.06, 0.24, 0.26, 0.30, 0.40}}},
    {{{0.50, 0.50, 0.38, 0.38, 0.70},
      {0.06, 0.24, 0.34, 0.42, 0.70},
      {0.95, 0.78, 0.34, 0.42, 0.68},
      {0.95, 0.24, 0.26, 0.30, 0.42}}},
    {{{0.52, 0.28, 0.40, 0.38, 0.70},
      {0.06, 0.48, 0.34, 0.44, 0.70},
      {0.95, 0.34, 0.34, 0.42, 0.68},
      {0.88, 0.88, 0.30, 0.28, 0.42}}},
}};

// Entry i gives the role of column i in kLobes, so the two must be reordered together.
constexpr std::array<KestGlowColorRole, 4> kLobeRoles{KestGlowColorRole::abyssShadow, KestGlowColorRole::primaryBloom,
                                                      KestGlowColorRole::secondaryBloom,
                                                      KestGlowColorRole::ambientLift};

// Concrete values must run from 1 to 5 in the row order of kLobes, because the array index is not
// checked.
std::size_t tableRow(KestBackgroundAtmosphere atmosphere) {
    return atmosphere == KestBackgroundAtmosphere::automatic ? 0 : std::size_t(atmosphere) - 1;
}

}  // namespace

namespace KestAtmosphereComposer {

KestBaseCanvasSpec baseCanvas(KestBackgroundAtmosphere atmosphere) {
    switch (atmosphere) {
        case KestBackgroundAtmosphere::automatic:
        case KestBackgroundAtmosphere::sidebarBloom:
            return {{0.05, 0.15}, {0.95, 0.85}, true, false};
        case KestBackgroundAtmosphere::auroraCanopy:
            return {{0.25, 0}, {0.75, 1}, true, false};
        case KestBackgroundAtmosphere::horizonDrift:
            return {{0.5, 0}, {0.5, 1}, false, true};
        case KestBackgroundAtmosphere::cornerSanctuary:
            return {{0, 0}, {1, 1}, true, true};
        case KestBackgroundAtmosphere::stageSpotlight:
            return {{0.2, 0.2}, {0.9, 0.9}, true, false};
    }
    return {{0.05, 0.15}, {0.95, 0.85}, true, false};
}

std::array<KestRegionalGlowLobe, 4> lobes(KestBackgroundAtmosphere atmosphere) {
    const auto& cells = kLobes[tableRow(atmosphere)];
    std::array<KestRegionalGlowLobe, 4> out;
    for (std::size_t i = 0; i < 4; ++i) {
        const LobeCell& c = cells[i];
        // Only the first lobe, the shadow, gets false here, which also sends it to the gentler
        // branch of animatedLobe.
        out[i] = {kLobeRoles[i], {c.x, c.y}, c.rx, c.ry, c.peak, i != 0};
    }
    return out;
}

// Works from the given lobe and t alone, keeping no state. Pass the resting lobe each time;
// feeding a result back in would accumulate the displacement. The index shifts the phase, so the
// lobes do not move in step.
KestRegionalGlowLobe animatedLobe(const KestRegionalGlowLobe& lobe, int index, double t, KestBackgroundMotion motion) {
    if (motion == KestBackgroundMotion::static_) return lobe;
    const double phi = 1.65 * index;
    KestRegionalGlowLobe out = lobe;
    if (lobe.scalesWithIntensity) {
        const bool central = lobe.center.x() > 0.2 && lobe.center.x() < 0.8;
        // The sign of index mod 3 follows the dividend, as the formula was written.
        const double s = 0.68 - 0.11 * (index % 3);
        // The sine and cosine weights add up to 1, so the last factor bounds the sway: a lobe at x
        // 0.06 moves at most 0.08 sideways and 0.26 vertically. For index 1, 2 and 3, s is 0.57,
        // 0.46 and 0.68.
        const double dx =
            (0.76 * std::sin(phi + s * t) + 0.24 * std::cos(0.62 * s * t - phi)) * (central ? 0.22 : 0.08);
        const double dy =
            (0.74 * std::cos(1.1 * phi + 0.92 * s * t) + 0.26 * std::sin(phi + 1.45 * s * t)) * (central ? 0.10 : 0.26);
        const double w = std::sin(0.55 * t + 1.5 * phi);
        const double b = std::sin(0.72 * t + phi);
        const double k = lobe.role == KestGlowColorRole::ambientLift ? 0.24 : 0.14;
        out.center = {lobe.center.x() + dx, lobe.center.y() + dy};
        // The opposite signs make one radius grow while the other shrinks: at w = 1 they are
        // scaled by 1.15 and 0.89.
        out.radiusX = lobe.radiusX * (1 + 0.15 * w);
        out.radiusY = lobe.radiusY * (1 - 0.11 * w);
        // A primary lobe with peak 0.70 reaches 0.70 * 1.14 = 0.798 at b = 1, still below the cap.
        out.peakOpacity = std::min(lobe.peakOpacity * (1 + b * k), 0.82);
        out.scalesWithIntensity = true;
    } else {
        // Only the centre drifts, by at most 0.03 on each axis; radii and peak stay as copied.
        out.center = {lobe.center.x() + 0.03 * std::sin(0.34 * t + phi),
                      lobe.center.y() + 0.03 * std::cos(0.28 * t + 1.2 * phi)};
        out.scalesWithIntensity = false;
    }
    return out;
}

}  // namespace KestAtmosphereComposer

namespace KestRetinaGradientFactory {

const std::array<double, 9>& radialLocations() {
    static const std::array<double, 9> locations{0, 0.14, 0.28, 0.42, 0.56, 0.70, 0.83, 0.93, 1.0};
    return locations;
}

const std::array<double, 9>& falloffWeights() {
    // Paired by index with radialLocations(), so both must change together. The final 0 lets the
    // glow end without a visible rim.
    static constexpr std::array<double, 9> weights{1.0, 0.9, 0.72, 0.52, 0.34, 0.19, 0.08, 0.02, 0.0};
    return weights;
}

std::array<QColor, 9> radialColors(quint32 hex, double peakOpacity) {
    // NaN is tested first because std::clamp would pass it through. With a peak of 0.5, the third
    // stop gets 0.5 * 0.72 = 0.36.
    const double p = std::isnan(peakOpacity) ? 0.0 : std::clamp(peakOpacity, 0.0, 1.0);
    std::array<QColor, 9> out;
    for (std::size_t i = 0; i < 9; ++i)
        out[i] = kestColor(hex, p * falloffWeights()[i]);
    return out;
}

}  // namespace KestRetinaGradientFactory

namespace KestMicroGrainCache {

QImage makeTile() {
    QImage tile(tileDimension, tileDimension, QImage::Format_Grayscale8);
    // QImage is null when its memory cannot be allocated, and there would be no rows to write.
    if (tile.isNull()) return tile;
    quint64 state = 0x5EED0C70B6A17A29ULL;
    for (int y = 0; y < tileDimension; ++y) {
        // Each row is fetched separately because QImage may pad scan lines for alignment.
        uchar* line = tile.scanLine(y);
        for (int x = 0; x < tileDimension; ++x) {
            state = state * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
            // The generator wraps modulo 2^64, which leaves its lowest bits with short periods;
            // taking bits 33 to 40 avoids visible repetition. The fixed seed makes every tile
            // identical.
            line[x] = uchar((state >> 33) & 0xFF);
        }
    }
    return tile;
}

const QImage& tileImage() {
    // Built on the first call and kept for the life of the program; a null tile would be kept as
    // well.
    static const QImage tile = makeTile();
    return tile;
}

}  // namespace KestMicroGrainCache
