/*
 * Checks the annotation model: the names and symbols of its tools, the box an item covers, hit
 * testing, moving, equality and JSON. Coordinates are fractions of the image, so 0 to 1 spans it
 * in both directions. Most items come from one helper that fixes the identifier and the style,
 * which leaves a test to state just the tool, the points and the text. Hit testing is checked
 * against the box the item itself reports, so its expectations build on the box rules tested
 * before it.
 */
#include "LensmereCore/Models/AnnotationItem.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A fixed identifier makes items built from the same arguments equal and gives the JSON test a
// known text to look for.
const QUuid kItemID = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));

// The style values are the same for each item, so differences between the boxes in these tests
// come from the tool, the points and the text.
AnnotationItem makeItem(AnnotationTool tool, NormalizedPoint start, NormalizedPoint end,
                        QList<NormalizedPoint> points = {}, QString text = {}) {
    return AnnotationItem{kItemID, tool, start, end, std::move(points), RGBAColor::red, 4, std::move(text), 1, 0.6};
}

// The comparison allows a few units in the last place, because sums such as 0.5 − 0.03 are not
// exact in binary.
void expectBox(const QRectF& box, double x, double y, double width, double height) {
    EXPECT_DOUBLE_EQ(box.x(), x);
    EXPECT_DOUBLE_EQ(box.y(), y);
    EXPECT_DOUBLE_EQ(box.width(), width);
    EXPECT_DOUBLE_EQ(box.height(), height);
}

}  // namespace

// Tools are compared by position, so moving one in the enumeration fails here even when its names
// are unchanged.
TEST(AnnotationTool, FifteenToolsWithSymbolsInInspectorOrder) {
    const std::pair<const char*, const char*> expected[] = {
        {"select", "cursorarrow"},
        {"arrow", "arrow.up.right"},
        {"line", "line.diagonal"},
        {"rectangle", "rectangle"},
        {"filledRectangle", "rectangle.fill"},
        {"ellipse", "circle"},
        {"highlighter", "highlighter"},
        {"spotlight", "sun.max.fill"},
        {"magnifier", "magnifyingglass.circle.fill"},
        {"spotHeal", "bandage.fill"},
        {"freehand", "scribble.variable"},
        {"text", "textformat"},
        {"stepNumber", "1.circle.fill"},
        {"blurRedact", "drop.halffull"},
        {"pixelateRedact", "squareshape.split.3x3"},
    };
    const auto tools = allCases<AnnotationTool>();
    // The loop indexes the expected table with the position of the tool, so the test must stop
    // here if the two lengths differ.
    ASSERT_EQ(tools.size(), std::size(expected));
    for (std::size_t i = 0; i < tools.size(); ++i) {
        EXPECT_EQ(rawValue(tools[i]), QLatin1String(expected[i].first));
        EXPECT_EQ(symbolName(tools[i]), QLatin1String(expected[i].second));
        EXPECT_EQ(fromRawValue<AnnotationTool>(QLatin1String(expected[i].first)), tools[i]);
    }
    EXPECT_EQ(fromRawValue<AnnotationTool>(u"pen"), std::nullopt);
}

TEST(AnnotationItem, TextBoxWidthFollowsGraphemeCount) {
    const struct {
        QString text;
        double width;
    } cases[] = {
        {QString(), 0.08},
        {QStringLiteral("a"), 0.08},
        {QStringLiteral("abcde"), 0.08},
        {QStringLiteral("abcdef"), 6 * 0.015},
        {QStringLiteral("  ab  cd  "), 10 * 0.015},  // stored text, untrimmed
        {QString(29, QLatin1Char('x')), 29 * 0.015},
        {QString(30, QLatin1Char('x')), 0.45},
        {QString(200, QLatin1Char('x')), 0.45},
        // Six user-perceived characters, though more UTF-16 units: an emoji pair and combining marks.
        {QStringLiteral(u"\U0001F1F9\U0001F1F7e\u0301e\u0301abc"), 6 * 0.015},
    };
    for (const auto& c : cases) {
        // Start and end coincide, so the size of the box comes from the text alone. Its top-left
        // corner is the start point and its height stays 0.06 whatever the length.
        const QRectF box = makeItem(AnnotationTool::text, {0.3, 0.4}, {0.3, 0.4}, {}, c.text).normalizedBoundingBox();
        SCOPED_TRACE(c.text.toStdString());
        expectBox(box, 0.3, 0.4, c.width, 0.06);
    }
}

TEST(AnnotationItem, BoundingBoxRules) {
    // A step badge near the corner keeps its full size instead of re-centring.
    expectBox(makeItem(AnnotationTool::stepNumber, {0.01, 0.01}, {0.01, 0.01}).normalizedBoundingBox(), 0, 0, 0.06,
              0.06);
    // The badge is centred on its start: 0.5 − 0.03 = 0.47. The end point has no influence. In the
    // corner case above, 0.01 − 0.03 would be negative, so the origin stops at 0.
    expectBox(makeItem(AnnotationTool::stepNumber, {0.5, 0.5}, {0.9, 0.9}).normalizedBoundingBox(), 0.47, 0.47, 0.06,
              0.06);
    // Spanned shapes: order of start and end does not matter; degenerate ones are 0.02 wide.
    expectBox(makeItem(AnnotationTool::rectangle, {0.8, 0.6}, {0.2, 0.1}).normalizedBoundingBox(), 0.2, 0.1, 0.6, 0.5);
    // A span of zero grows to 0.02 to the right and downwards from the point; it is not centred on
    // it.
    expectBox(makeItem(AnnotationTool::arrow, {0.5, 0.5}, {0.5, 0.5}).normalizedBoundingBox(), 0.5, 0.5, 0.02, 0.02);
    // Freehand without points falls back to start and end; with points it ignores them.
    expectBox(makeItem(AnnotationTool::freehand, {0.1, 0.1}, {0.3, 0.2}).normalizedBoundingBox(), 0.1, 0.1, 0.2, 0.1);
    // The points run from 0.2 to 0.6 across, giving 0.4. Down they run from 0.3 to 0.31, and that
    // 0.01 is raised to the minimum of 0.02.
    expectBox(makeItem(AnnotationTool::freehand, {0.9, 0.9}, {0.95, 0.95}, {{0.2, 0.3}, {0.6, 0.31}, {0.4, 0.305}})
                  .normalizedBoundingBox(),
              0.2, 0.3, 0.4, 0.02);
}

// The dot's box runs from 0.5 to 0.52. Growing it by 0.02 on each side gives 0.48 to 0.54, so
// 0.5399 is a hit while 0.4799 and 0.5401 are misses.
TEST(AnnotationItem, HitTestGrowsTheBoxAndExcludesFarEdges) {
    const AnnotationItem dot = makeItem(AnnotationTool::arrow, {0.5, 0.5}, {0.5, 0.5});
    EXPECT_TRUE(dot.hitTest({0.5, 0.5}));
    EXPECT_TRUE(dot.hitTest({0.5399, 0.5399}));
    EXPECT_FALSE(dot.hitTest({0.4799, 0.5}));
    EXPECT_FALSE(dot.hitTest({0.5, 0.5401}));
    // The grown box's top-left corner is inside; exactly on its right or bottom edge is outside.
    const QRectF box = dot.normalizedBoundingBox();
    EXPECT_TRUE(dot.hitTest({box.x() - 0.02, box.y() - 0.02}));
    EXPECT_FALSE(dot.hitTest({std::nextafter(box.x() - 0.02, 0.0), 0.5}));
    // The edge is built as grown origin plus grown size, not written as 0.54, because a different
    // order of operations could round to a neighbouring number. The checks below depend on the
    // exact edge and on the numbers directly beside it.
    const double maxX = (box.x() - 0.02) + (box.width() + 0.04);
    const double maxY = (box.y() - 0.02) + (box.height() + 0.04);
    EXPECT_FALSE(dot.hitTest({maxX, 0.5}));
    EXPECT_FALSE(dot.hitTest({0.5, maxY}));
    EXPECT_TRUE(dot.hitTest({std::nextafter(maxX, 0.0), std::nextafter(maxY, 0.0)}));
}

// Clamping each point alone can change the shape: moving by 0.5 takes the left edge from 0.4 to
// 0.9, but the right edge from 0.8 to 1.3, which is cut to 1. The width shrinks from 0.4 to 0.1.
TEST(AnnotationItem, TranslationClampsEachPointOnItsOwn) {
    const AnnotationItem rectangle = makeItem(AnnotationTool::rectangle, {0.4, 0.2}, {0.8, 0.6});
    const AnnotationItem moved = rectangle.translated(0.5, 0);
    EXPECT_EQ(moved.id, rectangle.id);
    EXPECT_DOUBLE_EQ(moved.start.x, 0.9);
    EXPECT_EQ(moved.end.x, 1.0);
    EXPECT_EQ(moved.start.y, 0.2);
    EXPECT_TRUE(moved.points.isEmpty());
    const AnnotationItem path = makeItem(AnnotationTool::freehand, {0.1, 0.1}, {0.2, 0.2}, {{0.05, 0.5}, {0.3, 0.95}});
    // The drawn points move together with start and end. The first x, 0.05 − 0.1, stops at 0, and
    // the second y, 0.95 + 0.1, stops at 1.
    const AnnotationItem shifted = path.translated(-0.1, 0.1);
    ASSERT_EQ(shifted.points.size(), 2);
    EXPECT_EQ(shifted.points[0].x, 0.0);
    EXPECT_DOUBLE_EQ(shifted.points[0].y, 0.6);
    EXPECT_DOUBLE_EQ(shifted.points[1].x, 0.2);
    EXPECT_EQ(shifted.points[1].y, 1.0);
    EXPECT_EQ(shifted.start.x, 0.0);
    // Construction itself does not clamp.
    EXPECT_EQ(makeItem(AnnotationTool::line, {-1, 2}, {0, 0}).start, (NormalizedPoint{-1, 2}));
}

TEST(AnnotationItem, EqualityIncludesTheIdentifier) {
    const AnnotationItem a = makeItem(AnnotationTool::line, {0.1, 0.1}, {0.2, 0.2});
    AnnotationItem b = a;
    EXPECT_EQ(a, b);
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);
}

TEST(AnnotationItem, JsonRoundTripsAndRequiresEveryKey) {
    const AnnotationItem item =
        makeItem(AnnotationTool::freehand, {0.1, 0.2}, {0.3, 0.4}, {{0.1, 0.2}, {0.25, 0.3}}, QStringLiteral("ünï"));
    const QJsonObject json = item.toJson();
    EXPECT_EQ(json.value("id").toString(), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_EQ(json.value("tool").toString(), QStringLiteral("freehand"));
    // The object passes through written text and back, so the accented letters and the fractions
    // must survive serialising as well as the conversion to an object.
    const auto decoded = AnnotationItem::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, item);

    // One key is removed at a time from a complete record, so each failure is due to that key.
    // Nothing is filled in with a default.
    for (const QString& key : json.keys()) {
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_FALSE(AnnotationItem::fromJson(missing)) << key.toStdString();
    }
    // Values of a wrong type or form are refused, not converted: an unknown tool, an identifier in
    // braces, a fractional step, a point without y, an object in place of a list, a number given
    // as text, and null.
    const std::pair<const char*, QJsonValue> wrong[] = {
        {"tool", QStringLiteral("pen")},
        {"id", QStringLiteral("{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}")},
        {"stepIndex", 1.5},
        {"points", QJsonArray{QJsonObject{{"x", 0.1}}}},
        {"points", QJsonObject{}},
        {"start", QJsonObject{{"x", 0.1}, {"y", "0.2"}}},
        {"text", QJsonValue()},
    };
    for (const auto& [key, value] : wrong) {
        QJsonObject changed = json;
        changed.insert(QLatin1String(key), value);
        EXPECT_FALSE(AnnotationItem::fromJson(changed)) << key;
    }
    QJsonObject lowerCaseID = json;
    lowerCaseID.insert("id", QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    // Identifiers are compared by value, so the case of the letters in the file does not matter.
    EXPECT_EQ(AnnotationItem::fromJson(lowerCaseID), item);
}
