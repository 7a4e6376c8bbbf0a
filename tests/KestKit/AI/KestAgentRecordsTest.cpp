/*
 * Checks how the agent's values and records turn into JSON and back. Loose JSON passes through
 * fromFoundation and toFoundation, where the JSON type alone picks the case, while toTaggedJson
 * and fromTaggedJson wrap a value under the name of its case and refuse input that does not name
 * exactly one. Tool definitions and chat messages build on these values and are checked by their
 * field names. Where JSON text is compared it comes from KestJSONWriter::compact, with the keys in
 * sorted order.
 */
#include "KestKit/AI/KestAgentRecords.h"
#include "KestKit/Utilities/KestJSONWriter.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace {

using Value = AnySendableValue;

// QJsonDocument is given an array because a bare value at the top is not accepted by every parser;
// the brackets let null or a lone string through, and the one element is taken out again.
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

QByteArray tagged(const Value& value) {
    return KestJSONWriter::compact(value.toTaggedJson());
}

}  // namespace

TEST(AnySendableValueTest, ReadsLooseJsonInTheCaseOrderAndWritesItBack) {
    const Value read = Value::fromFoundation(parse(R"({"a":[7,2.5,"x",true,null]})"));
    EXPECT_EQ(read, Value::object({{"a", Value::array({Value::number(7), Value::number(2.5), Value::string("x"),
                                                       Value::boolean(true), Value::null()})}}));
    // Both sides go through the same writer, so the comparison is about values and not spelling:
    // -1e-3 may be written in another way as long as both agree.
    for (const char* json : {R"({"a":[7,2.5,"x",true,null],"b":{"c":-1e-3}})", R"("\u2028")", "[]", "{}", "null"})
        EXPECT_EQ(KestJSONWriter::compact(Value::fromFoundation(parse(json)).toFoundation()),
                  KestJSONWriter::compact(parse(json)))
            << json;
    // NaN keeps its floating-point rule and is unequal even to itself, so a value that holds one
    // cannot be checked with ==.
    const Value nan = Value::number(std::nan(""));
    EXPECT_FALSE(nan == nan);
    EXPECT_NE(Value::number(1), Value::string("1"));
}

TEST(AnySendableValueTest, AccessorsConvertOnlyWhatTheirRulesAllow) {
    struct Row {
        Value value;
        std::optional<QString> text;
        std::optional<bool> flag;
        std::optional<qint64> integer;
    };
    // Numbers lose their fraction towards zero, so -3.9 gives -3, and those beyond 64 bits give no
    // integer. No number here gives a flag, not even 1, whereas each string does: true for YES and
    // 1, false for the rest. Strings are not trimmed, so a leading space costs both the yes and
    // the 42.
    const Row rows[] = {
        {Value::number(3), "3", std::nullopt, 3},
        {Value::number(-2), "-2", std::nullopt, -2},
        {Value::number(-0.5), "-0.5", std::nullopt, 0},
        {Value::number(2.5), "2.5", std::nullopt, 2},
        {Value::number(-3.9), "-3.9", std::nullopt, -3},
        {Value::number(1), "1", std::nullopt, 1},
        {Value::number(1e300), "1e+300", std::nullopt, std::nullopt},
        {Value::number(INFINITY), "inf", std::nullopt, std::nullopt},
        {Value::boolean(false), "false", false, std::nullopt},
        {Value::boolean(true), "true", true, std::nullopt},
        {Value::string("YES"), "YES", true, std::nullopt},
        {Value::string(" yes"), " yes", false, std::nullopt},
        {Value::string("no"), "no", false, std::nullopt},
        {Value::string("1"), "1", true, 1},
        {Value::string("+42"), "+42", false, 42},
        {Value::string("4.2"), "4.2", false, std::nullopt},
        {Value::string(" 42"), " 42", false, std::nullopt},
        {Value::string("-"), "-", false, std::nullopt},
        {Value::string("99999999999999999999"), "99999999999999999999", false, std::nullopt},
        {Value::string("-9223372036854775808"), "-9223372036854775808", false, std::numeric_limits<qint64>::min()},
        {Value::string("9223372036854775808"), "9223372036854775808", false, std::nullopt},
        {Value::array({}), std::nullopt, std::nullopt, std::nullopt},
        {Value::object({}), std::nullopt, std::nullopt, std::nullopt},
        {Value::null(), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        const QByteArray shown = tagged(row.value);
        EXPECT_EQ(row.value.stringValue(), row.text) << shown.constData();
        EXPECT_EQ(row.value.boolValue(), row.flag) << shown.constData();
        EXPECT_EQ(row.value.intValue(), row.integer) << shown.constData();
    }
}

TEST(AnySendableValueTest, TaggedCodingRoundTripsAndRefusesAmbiguousObjects) {
    EXPECT_EQ(tagged(Value::string("a")), R"({"string":{"_0":"a"}})");
    EXPECT_EQ(tagged(Value::number(2)), R"({"number":{"_0":2}})");
    EXPECT_EQ(tagged(Value::boolean(true)), R"({"bool":{"_0":true}})");
    EXPECT_EQ(tagged(Value::array({Value::null()})), R"({"array":{"_0":[{"null":{}}]}})");
    EXPECT_EQ(tagged(Value::object({{"k", Value::string("v")}})), R"({"object":{"_0":{"k":{"string":{"_0":"v"}}}}})");
    EXPECT_EQ(tagged(Value::null()), R"({"null":{}})");

    const Value nested = Value::fromFoundation(parse(R"({"a":[7,2.5,"x",true,null],"b":{}})"));
    EXPECT_EQ(Value::fromTaggedJson(nested.toTaggedJson()), nested);
    // Only known case names are counted, so extra is ignored here. Below, string beside number
    // makes two and an empty object makes none, and both are refused.
    EXPECT_EQ(Value::fromTaggedJson(parse(R"({"string":{"_0":"x"},"extra":1})")), Value::string("x"));
    for (const char* bad : {R"({"string":{"_0":"x"},"number":{"_0":1}})", "{}"}) {
        try {
            Value::fromTaggedJson(parse(bad));
            ADD_FAILURE() << bad;
        } catch (const KestAgentDecodingError& error) {
            EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.") << bad;
        }
    }
    // These fail in four ways: no payload, a payload of the wrong type, an unknown case inside a
    // list, and no object at all.
    for (const char* bad : {R"({"string":{}})", R"({"number":{"_0":"2"}})", R"({"array":{"_0":[{"nul":{}}]}})", "[]"})
        EXPECT_THROW(Value::fromTaggedJson(parse(bad)), KestAgentDecodingError) << bad;
}

TEST(KestAgentToolDefinitionTest, BecomesAnOpenAIToolEntry) {
    const KestAgentToolDefinition empty("look", "Looks.", {});
    EXPECT_EQ(KestJSONWriter::compact(empty.toOpenAIDictionary()),
              R"({"function":{"description":"Looks.","name":"look","parameters":{}},"type":"function"})");
    // The schema goes out as plain JSON, without the case tags that toTaggedJson would add.
    const KestAgentToolDefinition typed(
        "open", "Opens.", {{"type", Value::string("object")}, {"required", Value::array({Value::string("url")})}});
    EXPECT_EQ(KestJSONWriter::compact(typed.toOpenAIDictionary().value("function").toObject().value("parameters")),
              R"({"required":["url"],"type":"object"})");
}

TEST(KestAgentChatMessageTest, CodesByFieldNamesAndComparesTheSteps) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    const KestAgentStepRecord step{QUuid::createUuid(), "click", "click(target=@e1)", true, when};
    const KestAgentChatMessage message(QUuid::createUuid(), KestAgentChatMessage::Role::assistant, "Done.", {step},
                                       false, when);
    const QJsonObject coded = message.toJson();
    EXPECT_EQ(coded.value("role"), "assistant");
    EXPECT_EQ(coded.value("steps").toArray().at(0).toObject().value("toolName"), "click");
    EXPECT_EQ(KestAgentChatMessage::fromJson(coded), message);

    KestAgentChatMessage withoutSteps = message;
    withoutSteps.steps.clear();
    EXPECT_FALSE(withoutSteps == message);

    QJsonObject otherRole = coded;
    // A request to the model has a system role, but a stored message cannot, so decoding must
    // throw and not fall back to another role.
    otherRole.insert("role", "system");
    EXPECT_THROW(KestAgentChatMessage::fromJson(otherRole), KestAgentDecodingError);
    QJsonObject missing = coded;
    // isError has no default: leaving it out is an error, while the unknown field added further
    // down is ignored.
    missing.remove("isError");
    EXPECT_THROW(KestAgentChatMessage::fromJson(missing), KestAgentDecodingError);
    QJsonObject extra = coded;
    extra.insert("other", 1);
    EXPECT_EQ(KestAgentChatMessage::fromJson(extra), message);
    EXPECT_EQ(fromRawValue<KestAgentChatMessage::Role>(QStringLiteral("tool")), std::nullopt);
}
