/*
 * Checks how single JSON values decode into integers, bools and doubles, and how UUIDs go to text
 * and back. Integer cases start as JSON text and pass through Qt's parser, so they also cover how
 * Qt stores a number before decodeValue sees it. The bool and double cases hand over a ready
 * QJsonValue. Both decodeValue and uuidFromText report a value of the wrong form through their
 * result, as false or an empty optional.
 */
#include "KestKit/Utilities/KestJSONReader.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace {

// QJsonDocument parses only an object or array at the top level, so the number is wrapped in
// brackets and taken out again. The odd start value of out would show up in a comparison if
// decodeValue reported success without writing.
std::optional<qint64> integerOf(const char* json) {
    const QJsonValue value = QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
    qint64 out = -999;
    if (!KestJSON::decodeValue(value, out)) return std::nullopt;
    return out;
}

}  // namespace

TEST(KestJSONReader, IntegersAcceptWholeNumbersOnly) {
    EXPECT_EQ(integerOf("2"), 2);
    EXPECT_EQ(integerOf("2.0"), 2);
    EXPECT_EQ(integerOf("-5"), -5);
    // Both ends of the range must survive exactly. A detour through double would round this value
    // up to 2^63, which no qint64 holds.
    EXPECT_EQ(integerOf("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(integerOf("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(integerOf("1.5"), std::nullopt);
    EXPECT_EQ(integerOf("1e30"), std::nullopt);
    EXPECT_EQ(integerOf("9223372036854775808"), std::nullopt);  // one past the range
    EXPECT_EQ(integerOf("\"2\""), std::nullopt);
    EXPECT_EQ(integerOf("true"), std::nullopt);
}

TEST(KestJSONReader, BoolsAndDoublesTakeOnlyTheirOwnKind) {
    bool flag = false;
    // No conversion between kinds: 1 is not true, false is not 0, and text holding a number is not
    // a number.
    EXPECT_FALSE(KestJSON::decodeValue(QJsonValue(1), flag));
    EXPECT_TRUE(KestJSON::decodeValue(QJsonValue(true), flag));
    EXPECT_TRUE(flag);
    double number = 0;
    EXPECT_FALSE(KestJSON::decodeValue(QJsonValue(QStringLiteral("0.5")), number));
    EXPECT_FALSE(KestJSON::decodeValue(QJsonValue(false), number));
    // A whole number is still a valid double, so 3 decodes as 3.0.
    EXPECT_TRUE(KestJSON::decodeValue(QJsonValue(3), number));
    EXPECT_EQ(number, 3.0);
}

TEST(KestJSONReader, UUIDsUseTheUpperCaseHyphenatedForm) {
    const QUuid uuid = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    EXPECT_EQ(KestJSON::uuidText(uuid), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_EQ(KestJSON::uuidFromText(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")), uuid);
    EXPECT_EQ(KestJSON::uuidFromText(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")), uuid);
    // The all-zero text is well formed and gives the null QUuid, which differs from the empty
    // optional that malformed text gives.
    EXPECT_EQ(KestJSON::uuidFromText(QStringLiteral("00000000-0000-0000-0000-000000000000")), QUuid());
    // In turn: braces, no hyphens, one digit short, a letter that is no hex digit, an underscore
    // in place of the last hyphen, and empty text.
    for (const char* bad : {"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", "E621E1F8C36C495A93FC0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC_0C247A3E6E5F", ""}) {
        EXPECT_EQ(KestJSON::uuidFromText(QString::fromLatin1(bad)), std::nullopt) << bad;
    }
}
