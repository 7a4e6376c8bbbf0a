#pragma once
// The colour vocabulary of the design system: a colour from a packed 0xRRGGBB number, the glass
// tokens every view reads, the nine product palettes and the atmosphere palette each carries, and
// the text styles as pixel sizes (a point of the design is one logical pixel).
//
// Contract: constant values only. The token colours are made once, on first read, and that first
// read is safe from several threads at once (function-local statics); everything else is computed
// from constant tables on every call, from any thread. Colours are sRGB.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QColor>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

enum class KestBackgroundAtmosphere : quint8;

// The sRGB colour of the low 24 bits of `hex` (bits above them are ignored) at `opacity`. The
// opacity is clamped to 0…1 so that no input gives an invalid colour; NaN counts as opaque.
QColor kestColor(quint32 hex, double opacity = 1.0);

// Five ground tones of an atmosphere, each 0xRRGGBB.
struct KestAtmospherePalette {
    quint32 abyssHex = 0;
    quint32 shadowHex = 0;
    quint32 primaryBloomHex = 0;
    quint32 secondaryBloomHex = 0;
    quint32 ambientLiftHex = 0;

    bool operator==(const KestAtmospherePalette&) const = default;

    QColor abyss() const { return kestColor(abyssHex); }
    QColor shadow() const { return kestColor(shadowHex); }
    QColor primaryBloom() const { return kestColor(primaryBloomHex); }
    QColor secondaryBloom() const { return kestColor(secondaryBloomHex); }
    QColor ambientLift() const { return kestColor(ambientLiftHex); }
};

enum class KestProductPalette : quint8 {
    deepViolet,
    deepCrimson,
    deepAmber,
    deepEmerald,
    deepCobalt,
    deepIndigo,
    deepAbyss,
    deepCoral,
    deepCyan,
};

template <>
struct KestRawValues<KestProductPalette> {
    static constexpr std::array<std::pair<KestProductPalette, std::string_view>, 9> table{{
        {KestProductPalette::deepViolet, "deepViolet"},
        {KestProductPalette::deepCrimson, "deepCrimson"},
        {KestProductPalette::deepAmber, "deepAmber"},
        {KestProductPalette::deepEmerald, "deepEmerald"},
        {KestProductPalette::deepCobalt, "deepCobalt"},
        {KestProductPalette::deepIndigo, "deepIndigo"},
        {KestProductPalette::deepAbyss, "deepAbyss"},
        {KestProductPalette::deepCoral, "deepCoral"},
        {KestProductPalette::deepCyan, "deepCyan"},
    }};
};
KEST_CHECK_RAW_VALUES(KestProductPalette);

struct KestGroundStops {
    QColor topLeft;
    QColor middle;
    QColor bottomRight;
};

using KestRGBTriple = std::array<double, 3>;

QString rawValue(KestProductPalette palette);
// Exact, case-sensitive match of one of the nine names; none otherwise.
std::optional<KestProductPalette> KestProductPaletteFromRawValue(const QString& raw);
// The raw string as a JSON value, and back: anything but one of the nine strings is none.
QJsonValue toJson(KestProductPalette palette);
std::optional<KestProductPalette> KestProductPaletteFromJson(const QJsonValue& value);
// The nine palettes, deepViolet first, deepCyan last.
const QList<KestProductPalette>& KestProductPaletteAllCases();

KestGroundStops groundStops(KestProductPalette palette);
QColor accentColor(KestProductPalette palette);
// The ground stops as channel/255 fractions rounded to three decimals, in stop order.
std::array<KestRGBTriple, 3> rgbStops(KestProductPalette palette);
KestAtmospherePalette atmospherePalette(KestProductPalette palette);
KestBackgroundAtmosphere defaultAtmosphere(KestProductPalette palette);

namespace KestGlassTokens {
const QColor& surface1();
const QColor& surface2();
const QColor& surface3();
const QColor& borderSubtle();
const QColor& borderStrong();
const QColor& textPrimary();
const QColor& textSecondary();
const QColor& textMuted();
const QColor& success();
const QColor& warning();
const QColor& danger();
const QColor& accentViolet();
const QColor& accentCyan();
}  // namespace KestGlassTokens

// The text styles the views use, as font.pixelSize values.
enum class KestTextStyle : quint8 {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2,
};
int kestTextStylePixelSize(KestTextStyle style);
// Headline is the one style that is bold by default.
bool kestTextStyleIsBold(KestTextStyle style);

// The interface font: Inter when the system has it, otherwise DejaVu Sans. Needs a QGuiApplication.
QString kestInterfaceFontFamily();
