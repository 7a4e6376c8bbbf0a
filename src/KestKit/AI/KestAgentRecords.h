#pragma once
// The values a chat model and the host exchange while the model works with tools: a JSON value
// that is safe to copy between threads (`AnySendableValue`), the tool offered to the model, the
// call it asks for, the host tool's answer, the record of one executed step, and a message of the
// host's transcript. Plain values: no input or output, no shared state; safe from any thread.
//
// Coding: `AnySendableValue` is written in its tagged form ({"string":{"_0":"a"}}, {"null":{}} …),
// not as the bare JSON value; step records and chat messages as objects keyed by their field names,
// the id as the upper-case UUID text and the time as ISO 8601 UTC with milliseconds. Reading fails
// with `KestAgentDecodingError` and fills nothing partly.
#include "KestKit/Utilities/KestError.h"
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <map>
#include <optional>
#include <vector>

class KestAgentDecodingError : public KestError {
public:
    using KestError::KestError;
};

class AnySendableValue {
public:
    enum class Kind { string, number, boolean, array, object, null };
    using Array = std::vector<AnySendableValue>;
    using Object = std::map<QString, AnySendableValue>;

    AnySendableValue() = default;  // null
    static AnySendableValue string(QString text);
    static AnySendableValue number(double value);
    static AnySendableValue boolean(bool value);
    static AnySendableValue array(Array items);
    static AnySendableValue object(Object members);
    static AnySendableValue null() { return {}; }

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
    double numberPayload() const { return number_; }
    bool boolPayload() const { return flag_; }
    const Array& items() const { return items_; }
    const Object& members() const { return members_; }

    // Same case and equal payloads; numbers by floating-point equality, so NaN never equals itself.
    friend bool operator==(const AnySendableValue& a, const AnySendableValue& b);

    // The loose JSON value (null for `null`; a non-finite number is written as null by any JSON writer).
    QJsonValue toFoundation() const;
    // Text, then boolean, then number, then list, then object; anything else (null, undefined) is null.
    static AnySendableValue fromFoundation(const QJsonValue& value);

    // Numbers without a fraction in plain decimal (3, -2; past ±2^63 and for NaN or infinity the
    // shortest text that reads back); others in the shortest decimal text that reads back.
    std::optional<QString> stringValue() const;
    // A text is true exactly for "true", "1" or "yes" in any case (untrimmed), false otherwise.
    std::optional<bool> boolValue() const;
    // Numbers truncated toward zero (none when not finite or outside the 64-bit range); texts only
    // when the whole text is an optional sign and ASCII digits that fit.
    std::optional<qint64> intValue() const;

    QJsonObject toTaggedJson() const;
    static AnySendableValue fromTaggedJson(const QJsonValue& coded);

private:
    Kind kind_ = Kind::null;
    QString text_;
    double number_ = 0;
    bool flag_ = false;
    Array items_;
    Object members_;
};

using AnySendableObject = AnySendableValue::Object;

// The members of a loose JSON object, each turned by `fromFoundation`.
AnySendableObject kestSendableObject(const QJsonObject& object);
QJsonObject kestFoundationObject(const AnySendableObject& object);

struct KestAgentToolDefinition {
    QString name;
    QString description;
    AnySendableObject parametersJSON;  // the JSON Schema of the arguments, passed on unchanged

    KestAgentToolDefinition(QString name_, QString description_, AnySendableObject parameters)
        : name(std::move(name_)), description(std::move(description_)), parametersJSON(std::move(parameters)) {}
    friend bool operator==(const KestAgentToolDefinition&, const KestAgentToolDefinition&) = default;

    // {"type":"function","function":{"name","description","parameters"}}: one entry of "tools".
    QJsonObject toOpenAIDictionary() const;
};

struct KestAgentToolCall {
    QString id;  // the provider's call id, or a fresh upper-case UUID text
    QString name;
    AnySendableObject arguments;
    friend bool operator==(const KestAgentToolCall&, const KestAgentToolCall&) = default;
};

struct KestAgentToolResult {
    bool ok = false;
    QString output;
    bool requiresHumanAction = false;  // the loop stops after this turn and returns `output`
    friend bool operator==(const KestAgentToolResult&, const KestAgentToolResult&) = default;
};

struct KestAgentStepRecord {
    QUuid id;
    QString toolName;
    QString summary;  // one line, secrets masked
    bool ok = false;
    QDateTime timestamp;
    friend bool operator==(const KestAgentStepRecord&, const KestAgentStepRecord&) = default;

    QJsonObject toJson() const;
    static KestAgentStepRecord fromJson(const QJsonValue& coded);
};

struct KestAgentChatMessage {
    enum class Role { user, assistant };

    QUuid id;
    Role role = Role::user;
    QString text;
    QList<KestAgentStepRecord> steps;
    bool isError = false;  // never sent back to the model
    QDateTime timestamp;

    KestAgentChatMessage(QUuid id_, Role role_, QString text_, QList<KestAgentStepRecord> steps_, bool isError_,
                         QDateTime timestamp_)
        : id(id_),
          role(role_),
          text(std::move(text_)),
          steps(std::move(steps_)),
          isError(isError_),
          timestamp(std::move(timestamp_)) {}
    friend bool operator==(const KestAgentChatMessage&, const KestAgentChatMessage&) = default;

    QJsonObject toJson() const;
    static KestAgentChatMessage fromJson(const QJsonValue& coded);
};

template <>
struct KestRawValues<KestAgentChatMessage::Role> {
    static constexpr std::array table{std::pair{KestAgentChatMessage::Role::user, std::string_view("user")},
                                      std::pair{KestAgentChatMessage::Role::assistant, std::string_view("assistant")}};
};
KEST_CHECK_RAW_VALUES(KestAgentChatMessage::Role);
