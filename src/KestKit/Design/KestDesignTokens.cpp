/*
 * Hands the kit's C++ design tables to QML. The getters keep no state and ask the glass tokens,
 * text styles and font functions on each call, while the calls that take a name first turn it into
 * a palette, a glyph or a colour. The getters back CONSTANT properties without a change signal, so
 * a binding does not follow a value that changes later.
 */
#include "KestKit/Design/KestDesignTokens.h"

#include "KestKit/Design/KestSymbols.h"
#include "KestKit/Design/KestTheme.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// Both palette calls go through here, so an unknown or misspelt name gives the same palette for
// the accent and for the ground stops.
KestProductPalette paletteNamed(const QString& name) {
    return KestProductPaletteFromRawValue(name).value_or(KestProductPalette::deepIndigo);
}

}  // namespace

KestDesignTokens::KestDesignTokens(QObject* parent) : QObject(parent) {}

QColor KestDesignTokens::surface1() const {
    return KestGlassTokens::surface1();
}
QColor KestDesignTokens::surface2() const {
    return KestGlassTokens::surface2();
}
QColor KestDesignTokens::surface3() const {
    return KestGlassTokens::surface3();
}
QColor KestDesignTokens::borderSubtle() const {
    return KestGlassTokens::borderSubtle();
}
QColor KestDesignTokens::borderStrong() const {
    return KestGlassTokens::borderStrong();
}
QColor KestDesignTokens::textPrimary() const {
    return KestGlassTokens::textPrimary();
}
QColor KestDesignTokens::textSecondary() const {
    return KestGlassTokens::textSecondary();
}
QColor KestDesignTokens::textMuted() const {
    return KestGlassTokens::textMuted();
}
QColor KestDesignTokens::success() const {
    return KestGlassTokens::success();
}
QColor KestDesignTokens::warning() const {
    return KestGlassTokens::warning();
}
QColor KestDesignTokens::danger() const {
    return KestGlassTokens::danger();
}
QColor KestDesignTokens::accentViolet() const {
    return KestGlassTokens::accentViolet();
}
QColor KestDesignTokens::accentCyan() const {
    return KestGlassTokens::accentCyan();
}

int KestDesignTokens::largeTitle() const {
    return kestTextStylePixelSize(KestTextStyle::largeTitle);
}
int KestDesignTokens::title() const {
    return kestTextStylePixelSize(KestTextStyle::title);
}
int KestDesignTokens::title2() const {
    return kestTextStylePixelSize(KestTextStyle::title2);
}
int KestDesignTokens::title3() const {
    return kestTextStylePixelSize(KestTextStyle::title3);
}
int KestDesignTokens::headline() const {
    return kestTextStylePixelSize(KestTextStyle::headline);
}
int KestDesignTokens::body() const {
    return kestTextStylePixelSize(KestTextStyle::body);
}
int KestDesignTokens::callout() const {
    return kestTextStylePixelSize(KestTextStyle::callout);
}
int KestDesignTokens::subheadline() const {
    return kestTextStylePixelSize(KestTextStyle::subheadline);
}
int KestDesignTokens::footnote() const {
    return kestTextStylePixelSize(KestTextStyle::footnote);
}
int KestDesignTokens::caption() const {
    return kestTextStylePixelSize(KestTextStyle::caption);
}
int KestDesignTokens::caption2() const {
    return kestTextStylePixelSize(KestTextStyle::caption2);
}

QString KestDesignTokens::fontFamily() const {
    return kestInterfaceFontFamily();
}
QString KestDesignTokens::symbolFontFamily() const {
    return kestSymbolFontFamily();
}

QString KestDesignTokens::symbol(const QString& name) const {
    return kestSymbolGlyph(name);
}

QColor KestDesignTokens::accentColor(const QString& palette) const {
    // The leading :: is needed: inside the class the plain name finds this member, which takes a
    // string and not a palette. groundStops below needs it for the same reason.
    return ::accentColor(paletteNamed(palette));
}

// Names are compared exactly, case included: "Green" matches nothing and ends at the highlight
// colour. The named accents reuse the token getters, so a changed token changes the controls too;
// indigo alone has its value written here.
QColor KestDesignTokens::accent(const QString& name) const {
    if (name == QLatin1String("green")) return success();
    if (name == QLatin1String("red")) return danger();
    if (name == QLatin1String("orange")) return warning();
    if (name == QLatin1String("secondary")) return textSecondary();
    if (name == QLatin1String("indigo")) return QColor(0x5e, 0x5c, 0xe6);
    if (name == QLatin1String("purple")) return accentViolet();
    // Read at each call and not stored. A call notifies nothing, so a binding on it does not run
    // again just because the application palette changed.
    return QGuiApplication::palette().color(QPalette::Highlight);
}

QVariantList KestDesignTokens::groundStops(const QString& palette) const {
    const KestGroundStops stops = ::groundStops(paletteNamed(palette));
    // QML reads the stops by position: 0 is top left, 1 the middle, 2 bottom right.
    return {stops.topLeft, stops.middle, stops.bottomRight};
}
