/*
 * Holds the design's colours and text sizes as constant tables and turns them into Qt values on
 * request. The palette getters go through one row lookup that uses the enum value as an index,
 * which is why the order of the rows is checked at compile time. Packed numbers become colours in
 * kestColor, while fractions gives the same channels as rounded numbers. The glass tokens and the
 * interface font family are worked out on first use and then kept.
 */
#include "KestKit/Design/KestTheme.h"

#include "KestKit/Design/KestAtmosphericBackground.h"

#include <QFontDatabase>
#include <algorithm>
#include <cmath>

QColor kestColor(quint32 hex, double opacity) {
    // NaN has to be caught before the clamp: comparisons with NaN are false, so std::clamp would
    // hand it back unchanged.
    const double alpha = std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.0, 1.0);
    // Each channel is shifted down to the low byte, masked and scaled to 0…1. For 0x462A7D red is
    // 0x46, or 70, and 70/255 is about 0.275.
    return QColor::fromRgbF(float(((hex >> 16) & 0xFF) / 255.0), float(((hex >> 8) & 0xFF) / 255.0),
                            float((hex & 0xFF) / 255.0), float(alpha));
}

namespace {

struct PaletteRow {
    KestProductPalette palette;
    quint32 topLeft, middle, bottomRight, accent;
    KestBackgroundAtmosphere atmosphere;
    KestAtmospherePalette tones;
};

using A = KestBackgroundAtmosphere;
using P = KestProductPalette;

// One row per palette, in declaration order.
constexpr std::array<PaletteRow, 9> kPalettes{{
    {P::deepViolet,
     0x462A7D,
     0x311F59,
     0x1D133B,
     0xA98BFF,
     A::sidebarBloom,
     {0x0B061C, 0x160D33, 0x6E1FA0, 0x531D94, 0x933CC4}},
    {P::deepCrimson,
     0x7A2248,
     0x4A1634,
     0x240D1D,
     0xFF6B9D,
     A::sidebarBloom,
     {0x14050D, 0x240A19, 0x961A52, 0x7A164B, 0xC4336E}},
    {P::deepAmber,
     0x783C1E,
     0x4A2515,
     0x24130C,
     0xFFA95C,
     A::horizonDrift,
     {0x140A06, 0x24120B, 0x994216, 0x7D3212, 0xC76428}},
    {P::deepEmerald,
     0x156256,
     0x103F3D,
     0x0B2124,
     0x47E6C1,
     A::auroraCanopy,
     {0x041213, 0x072021, 0x11856F, 0x0D6F6A, 0x1FA68B}},
    {P::deepCobalt,
     0x1D4E89,
     0x16335E,
     0x0D1C38,
     0x5CC4FF,
     A::cornerSanctuary,
     {0x040C1C, 0x0A1836, 0x1A5FC9, 0x154FA8, 0x3686E8}},
    {P::deepIndigo,
     0x24347A,
     0x182356,
     0x0D1433,
     0x7CA4FF,
     A::stageSpotlight,
     {0x06081E, 0x0E133B, 0x3442C2, 0x2C34A6, 0x596AE3}},
    {P::deepAbyss,
     0x1F4A5C,
     0x153445,
     0x0C1F2B,
     0x66D9EF,
     A::horizonDrift,
     {0x040E15, 0x091D2B, 0x166A87, 0x125475, 0x2E8FAD}},
    {P::deepCoral,
     0x6E1F63,
     0x471645,
     0x240B26,
     0xF472D0,
     A::stageSpotlight,
     {0x130614, 0x220B26, 0x941E7A, 0x7D1B6E, 0xC742A4}},
    {P::deepCyan,
     0x0D5668,
     0x0B3A4A,
     0x07202B,
     0x38E8FF,
     A::auroraCanopy,
     {0x030F17, 0x071F2E, 0x0D7D99, 0x0B6882, 0x26A8C4}},
}};

// Rows are looked up by case, so they must stand in declaration order.
static_assert([] {
    // Compares each row's own palette with its index, so a row that is moved or inserted in the
    // wrong place stops the build instead of giving one palette the colours of another.
    for (std::size_t i = 0; i < kPalettes.size(); ++i)
        if (std::size_t(kPalettes[i].palette) != i) return false;
    return true;
}());

// The index is not checked at run time, so the value must be one of the declared palettes. The
// reference points into the constant table and does not expire.
const PaletteRow& row(KestProductPalette palette) {
    return kPalettes[std::size_t(palette)];
}

// Rounds to three decimals by scaling to thousandths and back: 0x2A is 42, 42/255 is 0.16470…,
// 164.7 rounds to 165, and the result is 0.165.
KestRGBTriple fractions(quint32 hex) {
    auto channel = [](quint32 byte) { return std::round(byte / 255.0 * 1000.0) / 1000.0; };
    return {channel((hex >> 16) & 0xFF), channel((hex >> 8) & 0xFF), channel(hex & 0xFF)};
}

}  // namespace

QString rawValue(KestProductPalette palette) {
    // The explicit template argument selects the generic function; a plain rawValue(palette) would
    // call this overload again without end.
    return ::rawValue<KestProductPalette>(palette);
}

std::optional<KestProductPalette> KestProductPaletteFromRawValue(const QString& raw) {
    return fromRawValue<KestProductPalette>(raw);
}

QJsonValue toJson(KestProductPalette palette) {
    return rawValue(palette);
}

std::optional<KestProductPalette> KestProductPaletteFromJson(const QJsonValue& value) {
    // The type is tested first because toString() gives a null string for numbers, objects and
    // other non-strings, which would hide the difference.
    return value.isString() ? fromRawValue<KestProductPalette>(value.toString()) : std::nullopt;
}

const QList<KestProductPalette>& KestProductPaletteAllCases() {
    static const QList<KestProductPalette> all = [] {
        const auto cases = allCases<KestProductPalette>();
        return QList<KestProductPalette>(cases.begin(), cases.end());
    }();
    return all;
}

KestGroundStops groundStops(KestProductPalette palette) {
    const PaletteRow& r = row(palette);
    return {kestColor(r.topLeft), kestColor(r.middle), kestColor(r.bottomRight)};
}

QColor accentColor(KestProductPalette palette) {
    return kestColor(row(palette).accent);
}

std::array<KestRGBTriple, 3> rgbStops(KestProductPalette palette) {
    const PaletteRow& r = row(palette);
    return {fractions(r.topLeft), fractions(r.middle), fractions(r.bottomRight)};
}

KestAtmospherePalette atmospherePalette(KestProductPalette palette) {
    return row(palette).tones;
}

KestBackgroundAtmosphere defaultAtmosphere(KestProductPalette palette) {
    return row(palette).atmosphere;
}

namespace KestGlassTokens {
// Each use defines one getter with its own static colour, so the returned reference stays valid
// and later calls do no conversion.
#define KEST_TOKEN(name, expr)             \
    const QColor& name() {                 \
        static const QColor colour = expr; \
        return colour;                     \
    }
KEST_TOKEN(surface1, kestColor(0xFFFFFF, 0.06))
KEST_TOKEN(surface2, kestColor(0xFFFFFF, 0.10))
KEST_TOKEN(surface3, kestColor(0xFFFFFF, 0.16))
KEST_TOKEN(borderSubtle, kestColor(0xFFFFFF, 0.14))
KEST_TOKEN(borderStrong, kestColor(0xFFFFFF, 0.28))
KEST_TOKEN(textPrimary, kestColor(0xFFFFFF, 0.96))
KEST_TOKEN(textSecondary, kestColor(0xFFFFFF, 0.72))
KEST_TOKEN(textMuted, kestColor(0xFFFFFF, 0.50))
KEST_TOKEN(success, kestColor(0x3EE6A8))
KEST_TOKEN(warning, kestColor(0xFFB84D))
KEST_TOKEN(danger, kestColor(0xFF647C))
KEST_TOKEN(accentViolet, accentColor(KestProductPalette::deepViolet))
KEST_TOKEN(accentCyan, accentColor(KestProductPalette::deepCyan))
#undef KEST_TOKEN
}  // namespace KestGlassTokens

namespace {
// Sizes of the platform's text styles the views were designed with, one logical pixel per point.
constexpr std::array<int, 11> kTextStylePixelSizes{26, 22, 17, 15, 13, 13, 12, 11, 10, 10, 10};
}  // namespace

// The style is the index, so the sizes must stand in the order of the enum. Headline and body are
// both 13 and differ only in weight.
int kestTextStylePixelSize(KestTextStyle style) {
    return kTextStylePixelSizes[std::size_t(style)];
}

bool kestTextStyleIsBold(KestTextStyle style) {
    return style == KestTextStyle::headline;
}

QString kestInterfaceFontFamily() {
    // The choice is made once, so a font added later does not change it. The fallback name is
    // returned without checking that it is installed.
    static const QString family = [] {
        const QString inter = QStringLiteral("Inter");
        return QFontDatabase::hasFamily(inter) ? inter : QStringLiteral("DejaVu Sans");
    }();
    return family;
}
