/*
 * Lays out and rasterises the brand mark, and bakes blurred shadows on the CPU. A KestBrandMark
 * bounds its size on construction; layout() turns that size and the style into logical rectangles,
 * and render() paints those rectangles, drawing the suite mark as vectors and asking the emblem
 * source for a bitmap. The shadow path is separate: it draws a coverage mask, blurs it as floats
 * and tints the result. Both paths bound the pixel ratio and then lower it to fit the image cap
 * before allocating, so the ratio stored on a returned image may be smaller than the one
 * requested.
 */
#include "KestKit/Design/KestGlassComponents.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// This cap is in logical pixels, the next one in device pixels. A mark of 2048 at ratio 3 would
// need 6144 pixels, so fittedRatio lowers the ratio to 2.
constexpr double kMaxSize = 2048;
constexpr int kMaxImageSide = 4096;

// The finite check comes first because clamping NaN would give NaN back. Infinity also becomes 10,
// while a large finite value such as 5000 becomes 2048.
double boundedSize(double size) {
    if (!std::isfinite(size)) return 10;
    return std::clamp(size, 0.0, kMaxSize);
}

// Infinity counts as 1 here, not as the upper bound of 16.
double boundedRatio(double ratio) {
    if (!std::isfinite(ratio) || ratio <= 0) return 1;
    return std::min(ratio, 16.0);
}

// The ratio lowered so that neither side of an image of `size` exceeds the image cap.
double fittedRatio(QSizeF size, double ratio) {
    // A zero side never reaches the division, since its product with the ratio cannot exceed the
    // cap.
    const double side = std::max(size.width(), size.height());
    if (side * ratio > kMaxImageSide) ratio = kMaxImageSide / side;
    return ratio;
}

QList<QPointF> piece(std::initializer_list<QPointF> points) {
    return QList<QPointF>(points);
}

}  // namespace

KestBrandMarkStyle KestBrandMarkStyle::app(KestEmblemSource emblem) {
    return {Kind::app, std::move(emblem)};
}

KestBrandMarkStyle KestBrandMarkStyle::currentApp(KestEmblemSource runningMemberEmblem) {
    return {Kind::currentApp, std::move(runningMemberEmblem)};
}

KestBrandMarkStyle KestBrandMarkStyle::kestrolSuite() {
    return {Kind::kestrolSuite, {}};
}

namespace KestBrandMarkGeometry {

const QList<QPointF>& topRightPiece() {
    static const QList<QPointF> points = piece({{31.95, 3.93},
                                                {46.21, 12.7},
                                                {46.21, 28.72},
                                                {60.73, 37.39},
                                                {49.34, 43.59},
                                                {34.02, 34.57},
                                                {34.07, 18.85},
                                                {20.96, 10.63}});
    return points;
}

const QList<QPointF>& leftPiece() {
    static const QList<QPointF> points = piece({{17.69, 12.39},
                                                {29.83, 19.8},
                                                {29.83, 34.67},
                                                {13.65, 44.25},
                                                {13.71, 59.01},
                                                {1.81, 51.66},
                                                {1.86, 38.05},
                                                {17.69, 28.47}});
    return points;
}

const QList<QPointF>& bottomRightPiece() {
    static const QList<QPointF> points = piece({{31.95, 38.1},
                                                {48.48, 47.98},
                                                {62.19, 40.27},
                                                {62.19, 51.66},
                                                {48.08, 60.07},
                                                {31.9, 50.8},
                                                {16.28, 59.62},
                                                {16.33, 47.27}});
    return points;
}

// The pieces are copied once, on first use; the order of this list is the order in which
// kestrolVectorMark fills them.
const QList<QList<QPointF>>& allPieces() {
    static const QList<QList<QPointF>> pieces{topRightPiece(), leftPiece(), bottomRightPiece()};
    return pieces;
}

}  // namespace KestBrandMarkGeometry

void kestrolVectorMark(QPainter& painter, const QRectF& frame) {
    const double w = frame.width();
    const double h = frame.height();
    // Written as a negation so that a NaN width or height is turned away too.
    if (!(w > 0 && h > 0)) return;
    const QPointF o = frame.topLeft();

    // Both gradients span the whole frame and not a single piece, so the light runs continuously
    // across the three panels.
    QLinearGradient body(o, o + QPointF(w, h));
    body.setColorAt(0, Qt::white);
    body.setColorAt(0.55, QColor(238, 241, 246));
    body.setColorAt(1, QColor(195, 202, 216));

    // Only the band between 0.30 and 0.70 shines; outside it the gradient pads with transparency.
    QLinearGradient sheen(o + QPointF(0, h), o + QPointF(w, 0));
    sheen.setColorAt(0.30, kestColor(0xFFFFFF, 0));
    sheen.setColorAt(0.50, kestColor(0xFFFFFF, 0.55));
    sheen.setColorAt(0.70, kestColor(0xFFFFFF, 0));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // The two axes scale separately, so a frame that is not square stretches the mark. In a frame
    // 128 wide, sx is 2 and a vertex at x 31.95 lands 63.9 to the right of the frame's left edge.
    const double sx = w / KestBrandMarkGeometry::viewBoxSize;
    const double sy = h / KestBrandMarkGeometry::viewBoxSize;
    for (const QList<QPointF>& vertices : KestBrandMarkGeometry::allPieces()) {
        if (vertices.isEmpty()) continue;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.moveTo(o.x() + vertices[0].x() * sx, o.y() + vertices[0].y() * sy);
        for (qsizetype i = 1; i < vertices.size(); ++i)
            path.lineTo(o.x() + vertices[i].x() * sx, o.y() + vertices[i].y() * sy);
        path.closeSubpath();
        painter.fillPath(path, body);
        painter.fillPath(path, sheen);
    }
    painter.restore();
}

// Rounding up keeps the side a whole number: 18 gives 21.24 and so 22, 32 gives 37.76 and so 38.
int KestBrandMark::suiteMarkSize(double size) {
    return int(std::ceil(boundedSize(size) * 1.18));
}

// The minimum of 5 takes over at small sizes: 18 gives 4.32, rounded to 4 and raised to 5, while
// 32 gives 7.68 and so 8.
int KestBrandMark::lockupSpacing(double size) {
    return std::max(int(std::round(boundedSize(size) * 0.24)), 5);
}

// At 18 the product 11.16 rounds to 11 and is raised to 12; at 32 it is 19.84 and so 20.
int KestBrandMark::dividerHeight(double size) {
    return std::max(int(std::round(boundedSize(size) * 0.62)), 12);
}

KestBrandMark::KestBrandMark(double size, KestBrandMarkStyle style, std::optional<bool> showSuiteMark)
    : size_(boundedSize(size)), style_(std::move(style)), showSuiteMark_(showSuiteMark) {}

// An empty source counts here for currentApp but not for app: an app style without a source keeps
// its emblem layout, and render() leaves that area transparent.
bool KestBrandMark::showsSuiteMarkAlone() const {
    return style_.kind() == KestBrandMarkStyle::Kind::kestrolSuite ||
           (style_.kind() == KestBrandMarkStyle::Kind::currentApp && !style_.emblem());
}

// The order of the tests sets the precedence. A mark that is the suite mark already never becomes
// a lockup, even when showSuiteMark is true; after that an explicit choice wins, and the size
// threshold decides only when none was given.
bool KestBrandMark::rendersSuiteLockup() const {
    if (showsSuiteMarkAlone()) return false;
    if (showSuiteMark_) return *showSuiteMark_;
    return size_ >= automaticLockupMinSize;
}

KestBrandMarkLayout KestBrandMark::layout() const {
    KestBrandMarkLayout out;
    const double s = size_;
    if (showsSuiteMarkAlone()) {
        out.content = KestBrandMarkLayout::Content::suiteMark;
        out.size = {s, s};
        out.suiteMark = {0, 0, s, s};
        return out;
    }
    if (!rendersSuiteLockup()) {
        out.content = KestBrandMarkLayout::Content::emblem;
        out.size = {s, s};
        out.emblem = {0, 0, s, s};
        return out;
    }
    // From left to right: suite mark, gap, a divider one unit wide, gap, emblem, all centred
    // vertically. For size 32 the suite mark is 38, the divider 20 and the spacing 8, so the whole
    // is 87 by 38, the divider starts at (46, 9) and the emblem at (55, 3).
    out.content = KestBrandMarkLayout::Content::lockup;
    const double suite = suiteMarkSize(s);
    const double divider = dividerHeight(s);
    out.spacing = lockupSpacing(s);
    // The divider can be the tallest part because of its minimum: a forced lockup of size 4 has a
    // suite mark of 5 and a divider of 12.
    const double height = std::max({suite, divider, s});
    const double width = suite + out.spacing + 1 + out.spacing + s;
    out.size = {width, height};
    out.suiteMark = {0, (height - suite) / 2, suite, suite};
    out.divider = {suite + out.spacing, (height - divider) / 2, 1, divider};
    out.emblem = {suite + out.spacing + 1 + out.spacing, (height - s) / 2, s, s};
    return out;
}

QImage KestBrandMark::render(double devicePixelRatio) const {
    const KestBrandMarkLayout geometry = layout();
    if (geometry.size.isEmpty()) return {};
    const double ratio = fittedRatio(geometry.size, boundedRatio(devicePixelRatio));
    // Rounding up keeps a fractional last row or column inside the image. The 87 by 38 lockup at
    // ratio 2 becomes 174 by 76 pixels.
    const QSize pixels(int(std::ceil(geometry.size.width() * ratio)), int(std::ceil(geometry.size.height() * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    // Set before the painter is opened, so that the painter works in logical pixels and the
    // layout's rectangles can be used unscaled.
    image.setDevicePixelRatio(ratio);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!geometry.suiteMark.isEmpty()) kestrolVectorMark(painter, geometry.suiteMark);
    if (!geometry.divider.isEmpty()) painter.fillRect(geometry.divider, kestColor(0xFFFFFF, dividerOpacity));
    // Calling an empty std::function throws, hence the test of the source as well as of the
    // rectangle.
    if (!geometry.emblem.isEmpty() && style_.emblem()) {
        // The source is asked for device pixels, 64 for a 32-unit emblem at ratio 2, and the
        // bitmap is then drawn into the logical rectangle, so a source that honours the request is
        // not enlarged.
        const int side = int(std::lround(geometry.emblem.width() * ratio));
        if (side > 0) {
            const QImage emblem = style_.emblem()(side, false);
            if (!emblem.isNull()) painter.drawImage(geometry.emblem, emblem);
        }
    }
    return image;
}

QString KestToastBanner::iconSymbolName() const {
    return isError_ ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill");
}

QColor KestToastBanner::iconColor() const {
    return isError_ ? KestGlassTokens::warning() : KestGlassTokens::success();
}

QColor KestToastBanner::backgroundColor() {
    return kestColor(0x000000, backgroundOpacity);
}

QColor KestToastBanner::borderColor() {
    return KestGlassTokens::borderSubtle();
}

QColor KestToastBanner::shadowColor() {
    return kestColor(0x000000, shadowOpacity);
}

// The blur's standard deviation is half its radius, so three deviations are 1.5 radii: a radius of
// 12 gives 18. The cap of 256 must match the one kestBakeShadow applies to sigma, or the margin
// would no longer fit the blur.
double kestShadowMargin(double blurRadius) {
    if (!std::isfinite(blurRadius) || blurRadius <= 0) return 0;
    // Three standard deviations hold all but a trace of the blur.
    return std::ceil(1.5 * std::min(blurRadius, 256.0));
}

namespace {

// Box radii of three successive box blurs that together approximate a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma) {
    // This is the box width whose three passes would match the Gaussian's variance. It is seldom
    // an odd integer, so the two neighbouring odd widths are mixed; an odd width keeps the box
    // centred on a pixel.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    // Here m is how many passes take the narrower box. For sigma 6 the ideal is about 12.04, the
    // widths are 11 and 13, and m is 1.5 rounded to 2, giving radii 5, 5 and 6. Since lower is at
    // least 1, the divisor is never zero.
    const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i)
        radii[std::size_t(i)] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

// One box blur of radius r over `count` values spaced `stride` apart; outside the line is zero.
// A running sum keeps the cost independent of the radius.
void boxLine(const float* in, float* out, int count, int stride, int r) {
    const float scale = 1.0f / float(2 * r + 1);
    float sum = 0;
    // The sum starts as the window around element 0, of which just the right half lies on the
    // line; the limit covers lines shorter than the radius.
    for (int j = 0; j <= std::min(r, count - 1); ++j)
        sum += in[j * stride];
    for (int i = 0; i < count; ++i) {
        out[i * stride] = sum * scale;
        // Slides the window from i to i + 1. The value leaving it is read after its own output
        // slot was written, so in and out must be different buffers.
        if (i + r + 1 < count) sum += in[(i + r + 1) * stride];
        if (i - r >= 0) sum -= in[(i - r) * stride];
    }
}

}  // namespace

KestBakedShadow kestBakeShadow(QSizeF shapeSize, double cornerRadius, double blurRadius, const QColor& color,
                               double devicePixelRatio) {
    KestBakedShadow out;
    const double w = std::isfinite(shapeSize.width()) ? std::clamp(shapeSize.width(), 0.0, 4096.0) : 0;
    const double h = std::isfinite(shapeSize.height()) ? std::clamp(shapeSize.height(), 0.0, 4096.0) : 0;
    // A shape without area, or with a non-finite side, gives a null image and a margin of 0.
    if (!(w > 0 && h > 0)) return out;
    out.margin = kestShadowMargin(blurRadius);
    const QSizeF total(w + 2 * out.margin, h + 2 * out.margin);
    const double ratio = fittedRatio(total, boundedRatio(devicePixelRatio));
    const int pw = int(std::ceil(total.width() * ratio));
    const int ph = int(std::ceil(total.height() * ratio));

    QImage coverage(pw, ph, QImage::Format_Alpha8);
    QImage result(pw, ph, QImage::Format_ARGB32_Premultiplied);
    // If allocation fails the image stays null, but the margin is already set.
    if (coverage.isNull() || result.isNull()) return out;
    coverage.fill(0);
    {
        // The enclosing block ends this painter before the mask's pixels are read below.
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // The corner radius stops at half the shorter side, where the short ends become
        // semicircles.
        const double radius = std::isfinite(cornerRadius) ? std::clamp(cornerRadius, 0.0, std::min(w, h) / 2) : 0;
        painter.scale(ratio, ratio);
        painter.drawRoundedRect(QRectF(out.margin, out.margin, w, h), radius, radius);
    }

    // Floats avoid rounding to 8 bits between the passes, which would show as bands in a faint
    // shadow.
    std::vector<float> a(std::size_t(pw) * std::size_t(ph));
    for (int y = 0; y < ph; ++y) {
        // Rows are fetched one at a time because QImage may pad its scan lines, while the float
        // buffer is packed.
        const uchar* line = coverage.constScanLine(y);
        for (int x = 0; x < pw; ++x)
            a[std::size_t(y) * pw + x] = line[x] / 255.0f;
    }
    // Sigma is in device pixels: a blur radius of 12 at ratio 2 gives 12.
    const double sigma = std::isfinite(blurRadius) && blurRadius > 0 ? std::min(blurRadius, 256.0) / 2 * ratio : 0;
    if (sigma > 0.01) {
        std::vector<float> b(a.size());
        // Each round blurs rows from a into b, then columns from b back into a, so the result is
        // in a whatever number of rounds run. A radius of 0 would merely copy and is skipped.
        for (int r : boxRadii(sigma)) {
            if (r <= 0) continue;
            for (int y = 0; y < ph; ++y)
                boxLine(&a[std::size_t(y) * pw], &b[std::size_t(y) * pw], pw, 1, r);
            for (int x = 0; x < pw; ++x)
                boxLine(&b[std::size_t(x)], &a[std::size_t(x)], ph, pw, r);
        }
    }

    const float cr = color.redF(), cg = color.greenF(), cb = color.blueF(), ca = color.alphaF();
    for (int y = 0; y < ph; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < pw; ++x) {
            // Adding and subtracting in the running sum can leave a value slightly outside 0 to 1,
            // hence the clamp.
            const float alpha = std::clamp(a[std::size_t(y) * pw + x], 0.0f, 1.0f) * ca;
            // The format is premultiplied, so the colour channels carry alpha too. Half coverage
            // with a colour alpha of 0.35 gives 0.175, stored as 45.
            line[x] = qRgba(int(std::lround(cr * alpha * 255)), int(std::lround(cg * alpha * 255)),
                            int(std::lround(cb * alpha * 255)), int(std::lround(alpha * 255)));
        }
    }
    result.setDevicePixelRatio(ratio);
    out.image = result;
    return out;
}
