/*
 * Offers the look of a toast banner as plain values, with one piece of state: whether the banner
 * reports an error. The icon's symbol, glyph and colour are asked of a temporary banner built from
 * that flag; sizes, paddings, border and shadow are forwarded from the banner type and do not
 * depend on it. The icon glyph has to be drawn in iconFontFamily, not in the text's fontFamily.
 */
#include "KestKit/Design/KestToastBannerPresenter.h"

#include "KestKit/Design/KestGlassComponents.h"
#include "KestKit/Design/KestSymbols.h"

namespace {
// The message stays empty because the callers read just the icon's symbol and colour.
KestToastBanner banner(bool isError) {
    return {QString(), isError};
}
}  // namespace

KestToastBannerPresenter::KestToastBannerPresenter(QObject* parent) : QObject(parent) {}

void KestToastBannerPresenter::setIsError(bool isError) {
    // Setting the same value again emits nothing, so listeners are not made to refresh for no
    // change.
    if (isError == isError_) return;
    // Stored before the signal, so that a slot reading the icon gets the new state.
    isError_ = isError;
    Q_EMIT isErrorChanged();
}

QString KestToastBannerPresenter::iconSymbolName() const {
    return banner(isError_).iconSymbolName();
}
QString KestToastBannerPresenter::iconGlyph() const {
    // Empty if the symbol table has no row for the banner's symbol.
    return kestSymbolGlyph(iconSymbolName());
}
QColor KestToastBannerPresenter::iconColor() const {
    return banner(isError_).iconColor();
}
QString KestToastBannerPresenter::iconFontFamily() const {
    return kestSymbolFontFamily();
}
double KestToastBannerPresenter::iconPixelSize() const {
    return KestToastBanner::iconPixelSize;
}
QString KestToastBannerPresenter::fontFamily() const {
    return kestInterfaceFontFamily();
}
int KestToastBannerPresenter::textPixelSize() const {
    return kestTextStylePixelSize(KestToastBanner::textStyle);
}
double KestToastBannerPresenter::spacing() const {
    return KestToastBanner::spacing;
}
double KestToastBannerPresenter::horizontalPadding() const {
    return KestToastBanner::horizontalPadding;
}
double KestToastBannerPresenter::verticalPadding() const {
    return KestToastBanner::verticalPadding;
}
QColor KestToastBannerPresenter::backgroundColor() const {
    return KestToastBanner::backgroundColor();
}
QColor KestToastBannerPresenter::borderColor() const {
    return KestToastBanner::borderColor();
}
double KestToastBannerPresenter::borderWidth() const {
    return KestToastBanner::borderWidth;
}
QColor KestToastBannerPresenter::shadowColor() const {
    return KestToastBanner::shadowColor();
}
double KestToastBannerPresenter::shadowRadius() const {
    return KestToastBanner::shadowRadius;
}
double KestToastBannerPresenter::shadowOffsetY() const {
    return KestToastBanner::shadowOffsetY;
}
