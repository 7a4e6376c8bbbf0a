/*
 * Checks a four-component colour as a constant, as JSON and as a QColor. Stored components are
 * unrestricted and survive JSON unchanged; limits apply only on conversion to QColor, and there
 * only to alpha. Decoding is strict, returning an empty optional unless all four components are
 * numbers.
 */
#include "LensmereCore/Models/RGBAColor.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <cmath>

namespace {

// Text that fails to parse gives an empty object here, so a typo in a test's JSON would look like
// missing keys.
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

}  // namespace

TEST(RGBAColor, PaletteListsTheEightNamedColoursRedFirstBlackLast) {
    ASSERT_EQ(RGBAColor::palette.size(), 8u);
    EXPECT_EQ(RGBAColor::palette.front(), RGBAColor::red);
    EXPECT_EQ(RGBAColor::palette.back(), RGBAColor::black);
    const std::array<RGBAColor, 8> expected{RGBAColor::red,  RGBAColor::orange, RGBAColor::yellow, RGBAColor::green,
                                            RGBAColor::blue, RGBAColor::purple, RGBAColor::white,  RGBAColor::black};
    EXPECT_EQ(RGBAColor::palette, expected);
    EXPECT_EQ(RGBAColor::black, (RGBAColor{0.08, 0.09, 0.11, 1}));  // near-black, not zero
    EXPECT_EQ(RGBAColor::red, (RGBAColor{0.96, 0.24, 0.28, 1}));
}

TEST(RGBAColor, OutOfRangeComponentsAreKeptThroughJson) {
    const RGBAColor color{1.5, -0.25, 0, 2};
    const auto decoded = RGBAColor::fromJson(color.toJson());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, color);
}

TEST(RGBAColor, CgColorKeepsComponentsAndLimitsOnlyAlpha) {
    // Red above 1 and green below 0 must stay as they are, which an ordinary 0 to 1 RGB colour
    // couldn't hold.
    const QColor extended = RGBAColor{1.5, -0.25, 0.5, 0.4}.cgColor();
    ASSERT_TRUE(extended.isValid());
    // Extended colours are held as half floats: equal to three decimals.
    EXPECT_NEAR(extended.redF(), 1.5, 1e-3);
    EXPECT_NEAR(extended.greenF(), -0.25, 1e-3);
    EXPECT_NEAR(extended.blueF(), 0.5, 1e-3);
    EXPECT_NEAR(extended.alphaF(), 0.4, 1e-3);
    EXPECT_FLOAT_EQ(RGBAColor({0, 0, 0, 2}).cgColor().alphaF(), 1.0f);
    EXPECT_FLOAT_EQ(RGBAColor({0, 0, 0, -1}).cgColor().alphaF(), 0.0f);
    // NaN fails every ordered comparison, so a plain clamp would let it through; it has to become
    // 0 explicitly.
    const QColor withNaN = RGBAColor{std::nan(""), 0.5, 0.5, std::nan("")}.cgColor();
    ASSERT_TRUE(withNaN.isValid());
    EXPECT_EQ(withNaN.redF(), 0.0f);
    EXPECT_EQ(withNaN.alphaF(), 0.0f);
}

TEST(RGBAColor, DecodingRequiresFourNumbers) {
    // A missing alpha is rejected and not taken as opaque. The next lines refuse a numeric string,
    // a null and a bare number in place of the object.
    EXPECT_FALSE(RGBAColor::fromJson(parse(R"({"r": 1, "g": 0, "b": 0})")));
    EXPECT_FALSE(RGBAColor::fromJson(parse(R"({"r": 1, "g": 0, "b": 0, "a": "1"})")));
    EXPECT_FALSE(RGBAColor::fromJson(parse(R"({"r": 1, "g": 0, "b": 0, "a": null})")));
    EXPECT_FALSE(RGBAColor::fromJson(QJsonValue(1.0)));
    // Unknown keys are ignored, and whole numbers are as good as fractions.
    const auto color = RGBAColor::fromJson(parse(R"({"r": 1, "g": 0.5, "b": 0, "a": 1, "extra": true})"));
    ASSERT_TRUE(color);
    EXPECT_EQ(*color, (RGBAColor{1, 0.5, 0, 1}));
}
