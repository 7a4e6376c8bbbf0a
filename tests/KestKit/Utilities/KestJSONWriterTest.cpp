/*
 * Pins the exact bytes the JSON writer produces in its compact and pretty forms: key order,
 * spacing, escapes and number format. Expected output is compared as whole byte arrays, so a
 * change of a single space fails.
 */
#include "KestKit/Utilities/KestJSONWriter.h"

#include <gtest/gtest.h>

TEST(KestJSONWriter, CompactSortsKeysAtEveryLevelAndEscapesSlashes) {
    // The keys are given out of order at both levels. Arrays keep their own order, and the default
    // QJsonValue is written as null.
    QJsonObject inner{{"b", 2}, {"a", QJsonArray{1, 2.5, true, QJsonValue()}}};
    QJsonObject object{{"zeta", "a/b"}, {"alpha", inner}, {"mid", "é\n\"q\""}};
    EXPECT_EQ(KestJSONWriter::compact(object),
              QByteArray(R"({"alpha":{"a":[1,2.5,true,null],"b":2},"mid":"é\n\"q\"","zeta":"a\/b"})"));
}

TEST(KestJSONWriter, PrettyUsesTwoSpacesAndSpacedColons) {
    // Members go on their own lines, two spaces deeper per level, but the empty array stays closed
    // on one line. No newline follows the last brace.
    QJsonObject object{{"b", QJsonArray{1}}, {"a", QJsonObject{{"x", false}}}, {"e", QJsonArray{}}};
    EXPECT_EQ(KestJSONWriter::pretty(object), QByteArray("{\n  \"a\" : {\n    \"x\" : false\n  },\n"
                                                         "  \"b\" : [\n    1\n  ],\n  \"e\" : []\n}"));
}

TEST(KestJSONWriter, NumbersKeepIntegersExactAndDoublesShortest) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the integer must be written
    // without passing through one. The double 1.0 loses its fraction, and the small exponent has
    // two digits.
    EXPECT_EQ(KestJSONWriter::compact(QJsonArray{qint64(9007199254740993LL), 0.45, 1.0, -3, 1e-7}),
              QByteArray("[9007199254740993,0.45,1,-3,1e-07]"));
}

TEST(KestJSONWriter, ControlCharactersAreEscaped) {
    EXPECT_EQ(KestJSONWriter::compact(QJsonArray{QString(QChar(1))}), QByteArray("[\"\\u0001\"]"));
}
