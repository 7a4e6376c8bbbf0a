#pragma once
// Two small pieces every suite window shows: the brand mark (a roster member's emblem, the suite
// mark of three faceted panels, or a lockup of both with a hairline divider) and the toast banner
// (a short outcome message in a dark capsule with a success or warning icon).
//
// The emblem itself comes from the emblem renderer through a `KestEmblemSource`, so this file
// depends on no drawing of a member. Sizes are in logical pixels (one point of the design).
//
// Contract: values; `render` and the shadow baking paint on QImage with QPainter and are safe from
// any thread as long as the emblem source is. Bad sizes never crash: a non-finite size counts as
// 10, a negative one as 0, and sizes are capped at 2048; a non-finite or non-positive pixel ratio
// counts as 1, and images are capped at 4096 pixels a side.
#include "KestKit/Design/KestTheme.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

// A member's emblem as a square bitmap of `pixelSide` pixels; `asTemplate` as the emblem view
// takes it (the brand mark always passes false). An empty function stands for "no member".
using KestEmblemSource = std::function<QImage(int pixelSide, bool asTemplate)>;

class KestBrandMarkStyle {
public:
    enum class Kind { app, currentApp, kestrolSuite };

    // The given roster member's emblem.
    static KestBrandMarkStyle app(KestEmblemSource emblem);
    // The running program's emblem: the caller passes the running member's source, or an empty
    // one when the program is no roster member (the suite mark is then shown alone).
    static KestBrandMarkStyle currentApp(KestEmblemSource runningMemberEmblem);
    static KestBrandMarkStyle kestrolSuite();

    Kind kind() const { return kind_; }
    const KestEmblemSource& emblem() const { return emblem_; }

private:
    KestBrandMarkStyle(Kind kind, KestEmblemSource emblem) : kind_(kind), emblem_(std::move(emblem)) {}
    Kind kind_;
    KestEmblemSource emblem_;
};

namespace KestBrandMarkGeometry {
inline constexpr double viewBoxSize = 64;
// Closed polygons of eight vertices in the 64-unit view box, y downwards.
const QList<QPointF>& topRightPiece();
const QList<QPointF>& leftPiece();
const QList<QPointF>& bottomRightPiece();
const QList<QList<QPointF>>& allPieces();  // top right, left, bottom right: the drawing order
}  // namespace KestBrandMarkGeometry

// Paints the suite mark into `frame` (stretched to its width and height): each piece filled with
// the white-to-steel body gradient, then with the diagonal sheen.
void kestrolVectorMark(QPainter& painter, const QRectF& frame);

// Where the parts of a brand mark lie, in logical pixels from its top-left corner.
struct KestBrandMarkLayout {
    enum class Content { suiteMark, emblem, lockup };
    Content content = Content::suiteMark;
    QSizeF size;         // the ideal size of the whole mark
    QRectF suiteMark;    // empty when not shown
    QRectF divider;      // empty when not shown
    QRectF emblem;       // empty when not shown
    double spacing = 0;  // between the lockup's parts
};

class KestBrandMark {
public:
    static constexpr double automaticLockupMinSize = 18;
    static constexpr double dividerOpacity = 0.24;

    // The suite mark's side in a lockup: size × 1.18 rounded up.
    static int suiteMarkSize(double size);
    // Spacing max(round(size × 0.24), 5) and divider height max(round(size × 0.62), 12), halves
    // rounded away from zero.
    static int lockupSpacing(double size);
    static int dividerHeight(double size);

    KestBrandMark(double size, KestBrandMarkStyle style, std::optional<bool> showSuiteMark);

    double size() const { return size_; }  // after the bounds of the contract above
    const KestBrandMarkStyle& style() const { return style_; }
    std::optional<bool> showSuiteMark() const { return showSuiteMark_; }

    bool rendersSuiteLockup() const;
    KestBrandMarkLayout layout() const;
    // The whole mark at `devicePixelRatio` pixels per logical pixel, transparent around it; its
    // devicePixelRatio is set. A mark of no area is a null image.
    QImage render(double devicePixelRatio = 1) const;

private:
    bool showsSuiteMarkAlone() const;

    double size_;
    KestBrandMarkStyle style_;
    std::optional<bool> showSuiteMark_;
};

// The outcome banner. It keeps no state and takes no clicks: the host shows and removes it.
class KestToastBanner {
public:
    static constexpr double spacing = 8;
    static constexpr double horizontalPadding = 16;
    static constexpr double verticalPadding = 10;
    static constexpr double backgroundOpacity = 0.84;
    static constexpr double borderWidth = 1;
    static constexpr double shadowOpacity = 0.35;
    static constexpr double shadowRadius = 12;
    static constexpr double shadowOffsetY = 4;
    static constexpr double iconPixelSize = 15;
    static constexpr KestTextStyle textStyle = KestTextStyle::callout;  // medium weight, white
    static constexpr QFont::Weight textWeight = QFont::Medium;
    static constexpr bool acceptsClicks = false;

    KestToastBanner(QString message, bool isError) : message_(std::move(message)), isError_(isError) {}

    const QString& message() const { return message_; }  // shown verbatim, never translated
    bool isError() const { return isError_; }
    // An error shows the warning triangle in the warning colour (never the danger colour).
    QString iconSymbolName() const;
    QColor iconColor() const;
    static QColor backgroundColor();
    static QColor borderColor();
    static QColor shadowColor();

private:
    QString message_;
    bool isError_;
};

// The soft shadow of a rounded rectangle, baked once for a size: `image` is larger than the shape
// by `margin` on every side (logical pixels), so the shape's top-left lies at (margin, margin).
// The blur approximates a Gaussian of standard deviation blurRadius / 2 by three box passes.
struct KestBakedShadow {
    QImage image;
    double margin = 0;
};
double kestShadowMargin(double blurRadius);
KestBakedShadow kestBakeShadow(QSizeF shapeSize, double cornerRadius, double blurRadius, const QColor& color,
                               double devicePixelRatio = 1);
