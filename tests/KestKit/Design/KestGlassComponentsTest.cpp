/*
 * Checks the brand mark, the toast banner and the baked shadow through layout numbers and single
 * pixels rather than stored reference pictures. The sizes pinned in the geometry test explain the
 * coordinates that the later drawing tests read from the rendered image. A fake emblem source
 * records what the mark asks for and answers with plain red, which is easy to tell from the light
 * suite mark. The drawn suite mark is compared with the vertices the kit itself publishes. Zero,
 * negative, huge and non-finite input is mostly checked for bounded output instead of exact
 * results.
 */
#include "KestKit/Design/KestGlassComponents.h"
#include "KestKit/Design/KestToastBannerPresenter.h"

#include <gtest/gtest.h>
#include <QMetaProperty>
#include <QPainterPath>
#include <cmath>
#include <limits>

namespace {

// The closure returned by source() captures this, so the object must stay alive and in place for
// as long as a mark may call it. Each call appends its side and template flag, which shows both
// how often and at which pixel size the emblem was requested.
struct FakeEmblem {
    QList<std::pair<int, bool>> requests;
    KestEmblemSource source() {
        return [this](int side, bool asTemplate) {
            requests.append({side, asTemplate});
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(255, 0, 0));
            return image;
        };
    }
};

// Reads vertices[0] unchecked, so a piece needs at least one point. At scale 2 a vertex at 10,20
// lands on 20,40.
QPainterPath piecePath(const QList<QPointF>& vertices, double scale) {
    QPainterPath path;
    path.moveTo(vertices[0] * scale);
    for (qsizetype i = 1; i < vertices.size(); ++i)
        path.lineTo(vertices[i] * scale);
    path.closeSubpath();
    return path;
}

// Inside any piece, or nowhere; none when the point lies within `slack` of an edge.
std::optional<bool> insideMark(QPointF p, double scale, double slack) {
    // Nine samples have to agree: the point itself and its neighbours at distance slack. With
    // slack 2, a coordinate of 10.5 is also tried at 8.5 and 12.5. The first disagreement ends the
    // search, which keeps antialiased edge pixels out of the comparison.
    std::optional<bool> verdict;
    for (double dx : {-slack, 0.0, slack})
        for (double dy : {-slack, 0.0, slack}) {
            bool inside = false;
            // One piece holding the sample is enough, so samples that fall into different pieces
            // still agree.
            for (const QList<QPointF>& piece : KestBrandMarkGeometry::allPieces())
                inside = inside || piecePath(piece, scale).contains(p + QPointF(dx, dy));
            if (verdict && *verdict != inside) return std::nullopt;
            verdict = inside;
        }
    return verdict;
}

}  // namespace

TEST(KestBrandMarkTest, LockupGeometryFollowsTheSize) {
    FakeEmblem emblem;
    struct Case {
        double size;
        std::optional<bool> show;
        bool lockup;
        double suite, spacing, divider;
    };
    // Without an explicit choice the lockup starts at 18, and 17.99 still gets the emblem alone.
    // An explicit true forces it even at 10, and false suppresses it even at 64. The zeros in rows
    // without a lockup are not compared, because the loop continues before it reads them.
    const Case cases[] = {
        {17.99, std::nullopt, false, 0, 0, 0}, {18, std::nullopt, true, 22, 5, 12}, {10, true, true, 12, 5, 12},
        {24, std::nullopt, true, 29, 6, 15},   {40, true, true, 48, 10, 25},        {64, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const KestBrandMark mark(c.size, KestBrandMarkStyle::app(emblem.source()), c.show);
        EXPECT_EQ(mark.rendersSuiteLockup(), c.lockup);
        const KestBrandMarkLayout layout = mark.layout();
        EXPECT_EQ(layout.emblem.size(), QSizeF(c.size, c.size));
        if (!c.lockup) {
            EXPECT_EQ(layout.content, KestBrandMarkLayout::Content::emblem);
            EXPECT_TRUE(layout.suiteMark.isEmpty() && layout.divider.isEmpty());
            continue;
        }
        EXPECT_EQ(layout.suiteMark.size(), QSizeF(c.suite, c.suite));
        EXPECT_EQ(layout.spacing, c.spacing);
        EXPECT_EQ(layout.divider.size(), QSizeF(1, c.divider));
        // Parts run from left to right as suite mark, spacing, 1-point divider, spacing, emblem.
        // For size 24 the emblem starts at 29 + 6 + 1 + 6 = 42, the width is 42 + 24 = 66, and the
        // height is that of the tallest part, 29.
        EXPECT_EQ(layout.divider.left(), c.suite + c.spacing);
        EXPECT_EQ(layout.emblem.left(), c.suite + 2 * c.spacing + 1);
        EXPECT_EQ(layout.size, QSizeF(c.suite + 2 * c.spacing + 1 + c.size, std::max({c.suite, c.divider, c.size})));
        // Everything is centred on one line.
        EXPECT_DOUBLE_EQ(layout.emblem.center().y(), layout.size.height() / 2);
        EXPECT_DOUBLE_EQ(layout.divider.center().y(), layout.size.height() / 2);
    }
}

TEST(KestBrandMarkTest, SuiteMarkAloneForTheSuiteAndForANonMember) {
    // With an empty emblem source there is nothing to pair the suite mark with, so even an
    // explicit true must not produce a lockup. The last check is the counterpart: same style and
    // size, but with a source.
    for (const KestBrandMarkStyle& style : {KestBrandMarkStyle::kestrolSuite(), KestBrandMarkStyle::currentApp({})}) {
        for (std::optional<bool> show :
             {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
            const KestBrandMark mark(40, style, show);
            EXPECT_FALSE(mark.rendersSuiteLockup());
            EXPECT_EQ(mark.layout().content, KestBrandMarkLayout::Content::suiteMark);
            EXPECT_EQ(mark.layout().size, QSizeF(40, 40));
        }
    }
    FakeEmblem emblem;
    EXPECT_TRUE(KestBrandMark(40, KestBrandMarkStyle::currentApp(emblem.source()), std::nullopt).rendersSuiteLockup());
}

TEST(KestBrandMarkTest, SuiteMarkDrawsItsPiecesUprightAndUnmirrored) {
    const QImage image = KestBrandMark(64, KestBrandMarkStyle::kestrolSuite(), std::nullopt).render(2);
    ASSERT_EQ(image.size(), QSize(128, 128));
    int checked = 0;
    for (int y = 2; y < 128; y += 4)
        for (int x = 2; x < 128; x += 4) {
            // Adding 0.5 samples the pixel centre. Scale 2 matches the render ratio, so the
            // vertices and the 128-pixel image share one coordinate system, and a flipped or
            // mirrored drawing would disagree with them.
            const std::optional<bool> inside = insideMark(QPointF(x + 0.5, y + 0.5), 2, 2);
            if (!inside) continue;
            const QColor c = image.pixelColor(x, y);
            if (*inside) {
                EXPECT_GT(c.alpha(), 240) << x << "," << y;
                EXPECT_GT(std::min({c.red(), c.green(), c.blue()}), 180) << x << "," << y;
            } else {
                EXPECT_EQ(c.alpha(), 0) << x << "," << y;
            }
            ++checked;
        }
    // The grid has 32 by 32 = 1024 points. Without this floor the test could pass although nearly
    // all of them had been skipped as too close to an edge.
    EXPECT_GT(checked, 700);
    // Body gradient: lighter toward the top-left than toward the bottom-right (two points the
    // sheen crosses alike).
    EXPECT_GT(image.pixelColor(40, 34).red(), image.pixelColor(80, 70).red() + 5);
}

TEST(KestBrandMarkTest, LockupDrawsEmblemDividerAndSuiteMark) {
    FakeEmblem emblem;
    const KestBrandMark mark(24, KestBrandMarkStyle::app(emblem.source()), std::nullopt);
    const QImage image = mark.render(2);
    // The layout for size 24 is 66 by 29 points, doubled by the ratio.
    ASSERT_EQ(image.size(), QSize(132, 58));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    ASSERT_EQ(emblem.requests.size(), 1);
    // The source is asked for device pixels, 24 * 2 = 48, in full colour rather than as a
    // template.
    EXPECT_EQ(emblem.requests[0], std::make_pair(48, false));

    // pixelColor takes device pixels, hence the doubled point coordinates. The emblem spans points
    // 42 to 66 with its centre at 54, the divider spans 35 to 36, and row 29 is the middle of the
    // 58 rows.
    EXPECT_EQ(image.pixelColor(2 * 54, 29), QColor(255, 0, 0));  // emblem centre
    EXPECT_EQ(image.pixelColor(2 * 40, 29).alpha(), 0);          // spacing after the divider
    const QColor divider = image.pixelColor(2 * 35, 29);         // the 1-point hairline
    EXPECT_NEAR(divider.alpha(), 0.24 * 255, 2);
    // Centred in 29 points, the divider covers 7 to 22, and pixel row 2 is point 1, well above it.
    EXPECT_EQ(image.pixelColor(2 * 35, 2).alpha(), 0);  // the divider is 15 high, not 29
    EXPECT_GT(image.pixelColor(36, 18).alpha(), 240);   // inside the suite mark
}

TEST(KestBrandMarkTest, BadSizesAndRatiosStayBounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double size : {0.0, -5.0, nan, inf, -inf, 1e9}) {
        for (double ratio : {0.5, 4.0, nan, 0.0, -1.0, inf}) {
            SCOPED_TRACE(std::to_string(size) + " @" + std::to_string(ratio));
            FakeEmblem emblem;
            const KestBrandMark mark(size, KestBrandMarkStyle::app(emblem.source()), std::nullopt);
            const QSizeF logical = mark.layout().size;
            EXPECT_TRUE(std::isfinite(logical.width()) && std::isfinite(logical.height()));
            const QImage image = mark.render(ratio);
            EXPECT_LE(std::max(image.width(), image.height()), 4096);
            // An empty request list passes, since a mark that draws nothing need not ask for an
            // emblem.
            for (const auto& [side, asTemplate] : emblem.requests)
                EXPECT_TRUE(side > 0 && side <= 4096);
        }
    }
    // NaN is replaced by a usable size of 10, whereas zero is kept as a size and renders to a null
    // image.
    EXPECT_EQ(KestBrandMark(nan, KestBrandMarkStyle::kestrolSuite(), std::nullopt).layout().size, QSizeF(10, 10));
    EXPECT_TRUE(KestBrandMark(0, KestBrandMarkStyle::kestrolSuite(), std::nullopt).render().isNull());
    // An emblem source that fails leaves the rest of the lockup drawn.
    const KestBrandMark failing(24, KestBrandMarkStyle::app([](int, bool) { return QImage(); }), true);
    EXPECT_GT(failing.render().pixelColor(18, 9).alpha(), 240);
}

TEST(KestToastBannerTest, ErrorUsesTheWarningTriangleNeverDanger) {
    const KestToastBanner error(QStringLiteral("Saved"), true);
    const KestToastBanner success(QStringLiteral("Saved"), false);
    EXPECT_EQ(error.iconSymbolName(), QLatin1String("exclamationmark.triangle.fill"));
    EXPECT_EQ(error.iconColor(), KestGlassTokens::warning());
    EXPECT_NE(error.iconColor(), KestGlassTokens::danger());
    EXPECT_EQ(success.iconSymbolName(), QLatin1String("checkmark.circle.fill"));
    EXPECT_EQ(success.iconColor(), KestGlassTokens::success());
    EXPECT_FALSE(KestToastBanner::acceptsClicks);

    // What the view binds differs between the two only in the icon and its tint.
    KestToastBannerPresenter a, b;
    b.setIsError(true);
    const QMetaObject& meta = KestToastBannerPresenter::staticMetaObject;
    // Starting at propertyOffset skips the properties inherited from the base class. A property
    // added to the presenter is compared without further work here, and one that is meant to
    // depend on isError has to join the exceptions below.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QString name = QString::fromLatin1(property.name());
        const bool iconOnly = name == QLatin1String("iconSymbolName") || name == QLatin1String("iconGlyph") ||
                              name == QLatin1String("iconColor");
        if (iconOnly || name == QLatin1String("isError")) continue;
        EXPECT_EQ(property.read(&a), property.read(&b)) << name.toStdString();
    }
    EXPECT_NE(a.iconGlyph(), b.iconGlyph());
    EXPECT_FALSE(b.iconGlyph().isEmpty());
}

TEST(KestToastBannerTest, ShadowIsBakedSoftAndSymmetric) {
    // The margin surrounds the shape on all sides: 200 + 2 * 18 = 236 and 40 + 2 * 18 = 76. Pixel
    // 118,38 is therefore the centre, and the shape's top edge lies at row 18.
    const KestBakedShadow shadow = kestBakeShadow(QSizeF(200, 40), 20, 12, KestToastBanner::shadowColor(), 1);
    ASSERT_FALSE(shadow.image.isNull());
    EXPECT_EQ(shadow.margin, 18);
    EXPECT_EQ(shadow.image.size(), QSize(236, 76));
    EXPECT_NEAR(shadow.image.pixelColor(118, 38).alphaF(), 0.35, 0.02);  // under the middle of the shape
    EXPECT_EQ(shadow.image.pixelColor(0, 0).alpha(), 0);
    // Full strength is about 0.35 * 255 = 89, so half is near 45. The wide limits accept
    // differences in the blur but not a hard edge, which would read close to 0 or 89.
    const int edge = shadow.image.pixelColor(118, 18).alpha();  // the shape's top edge: half
    EXPECT_GT(edge, 25);
    EXPECT_LT(edge, 65);
    // Columns 0 and 235 are the outermost pair, so x mirrors to 235 - x.
    for (int x = 0; x < 236; x += 7)
        EXPECT_EQ(shadow.image.pixel(x, 30), shadow.image.pixel(235 - x, 30)) << x;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(kestBakeShadow(QSizeF(nan, 40), 20, 12, Qt::black).image.isNull());
    EXPECT_TRUE(kestBakeShadow(QSizeF(-1, 40), 20, 12, Qt::black).image.isNull());
    // The size alone would exceed the image limit, and the NaN arguments must not reach the
    // margin, which falls back to 0.
    const KestBakedShadow huge = kestBakeShadow(QSizeF(1e9, 1e9), nan, nan, Qt::black, nan);
    EXPECT_LE(std::max(huge.image.width(), huge.image.height()), 4096);
    EXPECT_EQ(huge.margin, 0);
}
