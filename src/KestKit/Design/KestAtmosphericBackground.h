#pragma once
// The model behind the atmospheric ground: which atmosphere a window shows, each atmosphere's
// base gradient and four radial glow lobes, a time formula that moves a lobe for callers that
// redraw frame by frame, the lobes' radial stops and colours, and a 128×128 grey grain tile.
//
// Positions are unit points with the origin at the top-left and y downwards; a lobe's radiusX is
// a fraction of the canvas width and radiusY of its height.
//
// Contract: pure functions over constant tables, safe from any thread. The grain tile and the
// radial locations are built once on first use (function-local statics, safe under concurrent
// first use) and live for the rest of the process.
#include "KestKit/Design/KestTheme.h"
#include "KestKit/Utilities/KestAppInfo.h"

#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QColor>
#include <QImage>
#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

enum class KestBackgroundAtmosphere : quint8 {
    automatic,
    sidebarBloom,
    auroraCanopy,
    horizonDrift,
    cornerSanctuary,
    stageSpotlight,
};

template <>
struct KestRawValues<KestBackgroundAtmosphere> {
    static constexpr std::array<std::pair<KestBackgroundAtmosphere, std::string_view>, 6> table{{
        {KestBackgroundAtmosphere::automatic, "automatic"},
        {KestBackgroundAtmosphere::sidebarBloom, "sidebarBloom"},
        {KestBackgroundAtmosphere::auroraCanopy, "auroraCanopy"},
        {KestBackgroundAtmosphere::horizonDrift, "horizonDrift"},
        {KestBackgroundAtmosphere::cornerSanctuary, "cornerSanctuary"},
        {KestBackgroundAtmosphere::stageSpotlight, "stageSpotlight"},
    }};
};
KEST_CHECK_RAW_VALUES(KestBackgroundAtmosphere);

QString rawValue(KestBackgroundAtmosphere atmosphere);
std::optional<KestBackgroundAtmosphere> KestBackgroundAtmosphereFromRawValue(const QString& raw);
QJsonValue toJson(KestBackgroundAtmosphere atmosphere);
std::optional<KestBackgroundAtmosphere> KestBackgroundAtmosphereFromJson(const QJsonValue& value);
const QList<KestBackgroundAtmosphere>& KestBackgroundAtmosphereAllCases();
// The five atmospheres other than automatic, in declaration order.
const QList<KestBackgroundAtmosphere>& KestBackgroundAtmosphereConcreteCases();

// The 64-bit FNV-1a hash of the bytes.
quint64 kestFNV1a64(const QByteArray& bytes);

// A concrete atmosphere as it is. `automatic` becomes the palette's default, unless the trimmed,
// lower-cased identifier starts with "com.kestrolyn." or "dev.kestrolyn.": then the concrete case
// at FNV-1a(identifier) mod 5. Never returns automatic.
KestBackgroundAtmosphere resolved(KestBackgroundAtmosphere atmosphere, KestProductPalette palette,
                                  const std::optional<QString>& bundleIdentifier);
// The same for the running program (or the app info a test passes).
KestBackgroundAtmosphere resolved(KestBackgroundAtmosphere atmosphere, KestProductPalette palette,
                                  const KestAppInfo& app = KestAppInfo::program());

// "static" is a C++ keyword: the still picture is `static_`, raw value "static".
enum class KestBackgroundMotion : quint8 { oceanDrift, static_ };

template <>
struct KestRawValues<KestBackgroundMotion> {
    static constexpr std::array<std::pair<KestBackgroundMotion, std::string_view>, 2> table{{
        {KestBackgroundMotion::oceanDrift, "oceanDrift"},
        {KestBackgroundMotion::static_, "static"},
    }};
};
KEST_CHECK_RAW_VALUES(KestBackgroundMotion);

QString rawValue(KestBackgroundMotion motion);
std::optional<KestBackgroundMotion> KestBackgroundMotionFromRawValue(const QString& raw);
QJsonValue toJson(KestBackgroundMotion motion);
std::optional<KestBackgroundMotion> KestBackgroundMotionFromJson(const QJsonValue& value);
const QList<KestBackgroundMotion>& KestBackgroundMotionAllCases();

// Which tone of the atmosphere palette paints a lobe.
enum class KestGlowColorRole : quint8 { primaryBloom, secondaryBloom, ambientLift, abyssShadow };

template <>
struct KestRawValues<KestGlowColorRole> {
    static constexpr std::array<std::pair<KestGlowColorRole, std::string_view>, 4> table{{
        {KestGlowColorRole::primaryBloom, "primaryBloom"},
        {KestGlowColorRole::secondaryBloom, "secondaryBloom"},
        {KestGlowColorRole::ambientLift, "ambientLift"},
        {KestGlowColorRole::abyssShadow, "abyssShadow"},
    }};
};
KEST_CHECK_RAW_VALUES(KestGlowColorRole);

QString rawValue(KestGlowColorRole role);
std::optional<KestGlowColorRole> KestGlowColorRoleFromRawValue(const QString& raw);
quint32 hexForRole(const KestAtmospherePalette& palette, KestGlowColorRole role);

struct KestRegionalGlowLobe {
    KestGlowColorRole role = KestGlowColorRole::primaryBloom;
    QPointF center;
    double radiusX = 0;
    double radiusY = 0;
    double peakOpacity = 0;
    bool scalesWithIntensity = false;

    bool operator==(const KestRegionalGlowLobe&) const = default;
};

struct KestBaseCanvasSpec {
    QPointF startPoint;
    QPointF endPoint;
    bool usesShadowLeading = false;
    bool usesShadowTrailing = false;

    bool operator==(const KestBaseCanvasSpec&) const = default;

    // Stop locations 0, m, 1: m is 0.52 when both ends use the shadow tone, 0.62 otherwise.
    std::array<double, 3> locations() const;
    // Start, middle and end colours: the shadow tone where the flags ask for it, the abyss tone
    // everywhere else; opaque.
    std::array<QColor, 3> colors(const KestAtmospherePalette& palette) const;
};

namespace KestAtmosphereComposer {
KestBaseCanvasSpec baseCanvas(KestBackgroundAtmosphere atmosphere);
// Four lobes, always shadow, primary, secondary, ambient (the stacking order, lowest first).
std::array<KestRegionalGlowLobe, 4> lobes(KestBackgroundAtmosphere atmosphere);
// The lobe at time t seconds; `static_` motion returns it unchanged.
KestRegionalGlowLobe animatedLobe(const KestRegionalGlowLobe& lobe, int index, double t, KestBackgroundMotion motion);
}  // namespace KestAtmosphereComposer

namespace KestRetinaGradientFactory {
// 0, 0.14, 0.28, 0.42, 0.56, 0.70, 0.83, 0.93, 1.0.
const std::array<double, 9>& radialLocations();
// 1.0, 0.9, 0.72, 0.52, 0.34, 0.19, 0.08, 0.02, 0.0.
const std::array<double, 9>& falloffWeights();
// Nine colours of `hex`, the i-th at alpha p × falloffWeights[i], p the peak clamped to 0…1 (NaN: 0).
std::array<QColor, 9> radialColors(quint32 hex, double peakOpacity);
}  // namespace KestRetinaGradientFactory

namespace KestMicroGrainCache {
inline constexpr int tileDimension = 128;
// The grain tile (Format_Grayscale8), built once; a null image if it could not be allocated.
const QImage& tileImage();
// Builds a fresh tile from the fixed generator, as `tileImage` does once.
QImage makeTile();
}  // namespace KestMicroGrainCache
