/*
 * Tests the tables that tie enumeration cases to raw values, with one integer enumeration and one
 * text enumeration. Each specialises KestRawValues with a constexpr table, and from it come the
 * conversions both ways and the list model for QML. Faulty tables are checked with static_assert,
 * so a regression there stops the build before a test can run.
 */
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <gtest/gtest.h>
#include <QVariantMap>

namespace {

// Numbered explicitly, with integer raw values, and without display names.
enum class Factor { one = 1, two = 2, eight = 8 };
// Text raw values with a display-name hook.
enum class Shade { light, dark };

// Factor has no such overload, so its model falls back to the raw value.
QString displayName(Shade shade) {
    return shade == Shade::light ? QStringLiteral("Light") : QStringLiteral("Dark");
}

}  // namespace

// A specialisation must be declared in a namespace that encloses the template, so the unnamed
// namespace is closed for the tables and reopened afterwards.
template <>
struct KestRawValues<Factor> {
    // Raw values may have gaps, as between 2 and 8. The pairs follow the order of the declaration,
    // which is also the order of the model.
    static constexpr std::array<std::pair<Factor, int>, 3> table{
        {{Factor::one, 1}, {Factor::two, 2}, {Factor::eight, 8}}};
};
KEST_CHECK_RAW_VALUES(Factor);

template <>
struct KestRawValues<Shade> {
    static constexpr std::array<std::pair<Shade, std::string_view>, 2> table{
        {{Shade::light, "light"}, {Shade::dark, "dark"}}};
};
KEST_CHECK_RAW_VALUES(Shade);

namespace {

// Tables the order check must refuse.
enum class Three { a, b, c };
// One fault per table: b left out between a and c, two cases exchanged, one raw text used twice,
// and integer values that fall from 2 to 1.
constexpr std::array<std::pair<Three, std::string_view>, 2> kMissingMiddle{{{Three::a, "a"}, {Three::c, "c"}}};
constexpr std::array<std::pair<Three, std::string_view>, 2> kSwapped{{{Three::b, "b"}, {Three::a, "a"}}};
constexpr std::array<std::pair<Three, std::string_view>, 2> kSameRaw{{{Three::a, "x"}, {Three::b, "x"}}};
constexpr std::array<std::pair<Factor, int>, 2> kFalling{{{Factor::two, 2}, {Factor::one, 1}}};
static_assert(!KestRawValueEnumDetail::inDeclarationOrder(kMissingMiddle));
static_assert(!KestRawValueEnumDetail::inDeclarationOrder(kSwapped));
static_assert(!KestRawValueEnumDetail::inDeclarationOrder(kSameRaw));
static_assert(!KestRawValueEnumDetail::inDeclarationOrder(kFalling));

}  // namespace

TEST(KestRawValueEnum, IntegerAndTextRawValuesRoundTrip) {
    EXPECT_EQ(rawValue(Factor::eight), 8);
    EXPECT_EQ(fromRawValue<Factor>(8), Factor::eight);
    // 3 lies between two valid values but is in no table entry, so the lookup must give nothing
    // instead of casting the number.
    EXPECT_EQ(fromRawValue<Factor>(3), std::nullopt);
    EXPECT_EQ(rawValue(Shade::dark), QStringLiteral("dark"));
    EXPECT_EQ(fromRawValue<Shade>(QStringLiteral("dark")), Shade::dark);
    // Text is matched with its case, and "Dark" is the display name, not the raw value.
    EXPECT_EQ(fromRawValue<Shade>(QStringLiteral("Dark")), std::nullopt);
    EXPECT_NE(qHash(Factor::one), qHash(Factor::two));
}

TEST(KestRawValueEnum, TheQMLModelListsCasesInOrderWithDisplayNames) {
    // The hook is used where the enumeration declares one; otherwise the raw value is shown.
    const QVariantList shades = kestEnumModel<Shade>();
    // The size is asserted first because the next lines index into the list.
    ASSERT_EQ(shades.size(), 2);
    EXPECT_EQ(shades[0].toMap(), (QVariantMap{{"rawValue", "light"}, {"displayName", "Light"}}));
    EXPECT_EQ(shades[1].toMap(), (QVariantMap{{"rawValue", "dark"}, {"displayName", "Dark"}}));
    const QVariantList factors = kestEnumModel<Factor>();
    ASSERT_EQ(factors.size(), 3);
    // The raw value keeps its integer type in the model, while the display name made from it is
    // text.
    EXPECT_EQ(factors[2].toMap(), (QVariantMap{{"rawValue", 8}, {"displayName", "8"}}));
}
