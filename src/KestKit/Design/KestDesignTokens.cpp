#include "KestKit/Design/KestDesignTokens.h"

#include "KestKit/Design/KestSymbols.h"
#include "KestKit/Design/KestTheme.h"

namespace {

KestProductPalette paletteNamed(const QString& name) {
    return KestProductPaletteFromRawValue(name).value_or(KestProductPalette::deepIndigo);
}

}  // namespace

KestDesignTokens::KestDesignTokens(QObject* parent) : QObject(parent) {}

QColor KestDesignTokens::surface1() const { return KestGlassTokens::surface1(); }
QColor KestDesignTokens::surface2() const { return KestGlassTokens::surface2(); }
QColor KestDesignTokens::surface3() const { return KestGlassTokens::surface3(); }
QColor KestDesignTokens::borderSubtle() const { return KestGlassTokens::borderSubtle(); }
QColor KestDesignTokens::borderStrong() const { return KestGlassTokens::borderStrong(); }
QColor KestDesignTokens::textPrimary() const { return KestGlassTokens::textPrimary(); }
QColor KestDesignTokens::textSecondary() const { return KestGlassTokens::textSecondary(); }
QColor KestDesignTokens::textMuted() const { return KestGlassTokens::textMuted(); }
QColor KestDesignTokens::success() const { return KestGlassTokens::success(); }
QColor KestDesignTokens::warning() const { return KestGlassTokens::warning(); }
QColor KestDesignTokens::danger() const { return KestGlassTokens::danger(); }
QColor KestDesignTokens::accentViolet() const { return KestGlassTokens::accentViolet(); }
QColor KestDesignTokens::accentCyan() const { return KestGlassTokens::accentCyan(); }

int KestDesignTokens::largeTitle() const { return kestTextStylePixelSize(KestTextStyle::largeTitle); }
int KestDesignTokens::title() const { return kestTextStylePixelSize(KestTextStyle::title); }
int KestDesignTokens::title2() const { return kestTextStylePixelSize(KestTextStyle::title2); }
int KestDesignTokens::title3() const { return kestTextStylePixelSize(KestTextStyle::title3); }
int KestDesignTokens::headline() const { return kestTextStylePixelSize(KestTextStyle::headline); }
int KestDesignTokens::body() const { return kestTextStylePixelSize(KestTextStyle::body); }
int KestDesignTokens::callout() const { return kestTextStylePixelSize(KestTextStyle::callout); }
int KestDesignTokens::subheadline() const { return kestTextStylePixelSize(KestTextStyle::subheadline); }
int KestDesignTokens::footnote() const { return kestTextStylePixelSize(KestTextStyle::footnote); }
int KestDesignTokens::caption() const { return kestTextStylePixelSize(KestTextStyle::caption); }
int KestDesignTokens::caption2() const { return kestTextStylePixelSize(KestTextStyle::caption2); }

QString KestDesignTokens::fontFamily() const { return kestInterfaceFontFamily(); }
QString KestDesignTokens::symbolFontFamily() const { return kestSymbolFontFamily(); }

QString KestDesignTokens::symbol(const QString& name) const { return kestSymbolGlyph(name); }

QColor KestDesignTokens::accentColor(const QString& palette) const { return ::accentColor(paletteNamed(palette)); }

QVariantList KestDesignTokens::groundStops(const QString& palette) const {
    const KestGroundStops stops = ::groundStops(paletteNamed(palette));
    return {stops.topLeft, stops.middle, stops.bottomRight};
}
