/*
 * Converts tool values and chat records to and from JSON, with `AnySendableValue` as the in-memory
 * tree. The tree has two JSON forms: plain JSON, where the kind follows from the JSON type, and a
 * tagged form that names the kind of each node. Reading plain JSON never fails, whereas the tagged
 * form and the records are decoded strictly and throw `KestAgentDecodingError` at the first member
 * that is absent or has the wrong type. The scalar accessors return nothing when a value has no
 * reading of the wanted type.
 */
#include "KestKit/AI/KestAgentRecords.h"

#include <QJsonArray>
#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// 2^63 is exact as a double, while the largest qint64 is not, so range checks compare against this
// bound and exclude it.
constexpr double kTwoTo63 = 9223372036854775808.0;

// These names are the keys of the tagged form, written by `toTaggedJson` and looked up by
// `fromTaggedJson`; changing one makes data already written under the old name undecodable.
const char* caseKey(AnySendableValue::Kind kind) {
    switch (kind) {
        case AnySendableValue::Kind::string:
            return "string";
        case AnySendableValue::Kind::number:
            return "number";
        case AnySendableValue::Kind::boolean:
            return "bool";
        case AnySendableValue::Kind::array:
            return "array";
        case AnySendableValue::Kind::object:
            return "object";
        case AnySendableValue::Kind::null:
            return "null";
    }
    return "null";
}

// `fromTaggedJson` recognizes a kind only through this list, so a kind left out of it could be
// written but not read back.
constexpr AnySendableValue::Kind kAllKinds[] = {AnySendableValue::Kind::string,  AnySendableValue::Kind::number,
                                                AnySendableValue::Kind::boolean, AnySendableValue::Kind::array,
                                                AnySendableValue::Kind::object,  AnySendableValue::Kind::null};

[[noreturn]] void typeMismatch(const QString& what) {
    throw KestAgentDecodingError(QStringLiteral("Expected to decode %1 but found another type.").arg(what));
}

[[noreturn]] void missingKey(const QString& key) {
    throw KestAgentDecodingError(QStringLiteral("No value associated with key \"%1\".").arg(key));
}

// Tells an absent key from a null one: a member holding JSON null is returned as found, and the
// typed readers below then report it as a type mismatch.
QJsonValue required(const QJsonObject& object, const QString& key) {
    const auto found = object.constFind(key);
    if (found == object.constEnd()) missingKey(key);
    return *found;
}

QString requiredText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    if (!value.isString()) typeMismatch(QStringLiteral("String"));
    return value.toString();
}

bool requiredBool(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    if (!value.isBool()) typeMismatch(QStringLiteral("Bool"));
    return value.toBool();
}

// Parsing reports failure by returning the null UUID, so a text that spells the null UUID is
// refused just like a malformed one.
QUuid requiredUuid(const QJsonObject& object, const QString& key) {
    const QUuid id = QUuid::fromString(requiredText(object, key));
    if (id.isNull()) throw KestAgentDecodingError(QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    return id;
}

// A text without a UTC offset is read as local time; the result is converted to UTC in either
// case.
QDateTime requiredDate(const QJsonObject& object, const QString& key) {
    QDateTime date = QDateTime::fromString(requiredText(object, key), Qt::ISODateWithMs);
    if (!date.isValid()) throw KestAgentDecodingError(QStringLiteral("Expected date string to be ISO8601-formatted."));
    return date.toUTC();
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}
// Converting to UTC first makes the text end in "Z", so it names the same instant wherever it is
// read; `requiredDate` reads this format.
QString dateText(const QDateTime& date) {
    return date.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

// Like the other factories, sets the kind and the one field that belongs to it. Readers choose the
// field by `kind_`, so the remaining fields carry no meaning.
AnySendableValue AnySendableValue::string(QString text) {
    AnySendableValue value;
    value.kind_ = Kind::string;
    value.text_ = std::move(text);
    return value;
}

AnySendableValue AnySendableValue::number(double number) {
    AnySendableValue value;
    value.kind_ = Kind::number;
    value.number_ = number;
    return value;
}

AnySendableValue AnySendableValue::boolean(bool flag) {
    AnySendableValue value;
    value.kind_ = Kind::boolean;
    value.flag_ = flag;
    return value;
}

AnySendableValue AnySendableValue::array(Array items) {
    AnySendableValue value;
    value.kind_ = Kind::array;
    value.items_ = std::move(items);
    return value;
}

AnySendableValue AnySendableValue::object(Object members) {
    AnySendableValue value;
    value.kind_ = Kind::object;
    value.members_ = std::move(members);
    return value;
}

// Values of different kinds are unequal even if they read alike: number 1, text "1" and true all
// differ. Arrays compare in order, and a NaN number is unequal even to itself.
bool operator==(const AnySendableValue& a, const AnySendableValue& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case AnySendableValue::Kind::string:
            return a.text_ == b.text_;
        case AnySendableValue::Kind::number:
            return a.number_ == b.number_;
        case AnySendableValue::Kind::boolean:
            return a.flag_ == b.flag_;
        case AnySendableValue::Kind::array:
            return a.items_ == b.items_;
        case AnySendableValue::Kind::object:
            return a.members_ == b.members_;
        case AnySendableValue::Kind::null:
            return true;
    }
    return false;
}

// Recurses through arrays here and through objects by way of `kestFoundationObject`, which calls
// back into this method for each member.
QJsonValue AnySendableValue::toFoundation() const {
    switch (kind_) {
        case Kind::string:
            return text_;
        case Kind::number:
            return number_;
        case Kind::boolean:
            return flag_;
        case Kind::array: {
            QJsonArray list;
            for (const AnySendableValue& item : items_)
                list.append(item.toFoundation());
            return list;
        }
        case Kind::object:
            return kestFoundationObject(members_);
        case Kind::null:
            return QJsonValue::Null;
    }
    return QJsonValue::Null;
}

// Numbers pass through double, so integers beyond 2^53 can be rounded: 9007199254740993 becomes
// 9007199254740992.
AnySendableValue AnySendableValue::fromFoundation(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return string(value.toString());
        case QJsonValue::Bool:
            return boolean(value.toBool());
        case QJsonValue::Double:
            return number(value.toDouble());
        case QJsonValue::Array: {
            Array items;
            const QJsonArray list = value.toArray();
            items.reserve(size_t(list.size()));
            for (const QJsonValue& item : list)
                items.push_back(fromFoundation(item));
            return array(std::move(items));
        }
        case QJsonValue::Object:
            return object(kestSendableObject(value.toObject()));
        // Covers undefined as well as null, so reading a member that does not exist gives a null
        // value and no error.
        default:
            return null();
    }
}

std::optional<QString> AnySendableValue::stringValue() const {
    switch (kind_) {
        case Kind::string:
            return text_;
        case Kind::boolean:
            return flag_ ? QStringLiteral("true") : QStringLiteral("false");
        case Kind::number:
            // Whole numbers are printed as integers to avoid an exponent: 1000000 gives "1000000",
            // where the general format below would give "1e+06". The range test has to come before
            // the cast, which is undefined for a double outside qint64.
            if (std::isfinite(number_) && std::trunc(number_) == number_ && std::fabs(number_) < kTwoTo63)
                return QString::number(qint64(number_));
            // The shortest text that reads back as the same double, so 0.1 stays "0.1".
            return QString::number(number_, 'g', QLocale::FloatingPointShortest);
        default:
            return std::nullopt;
    }
}

// Text always yields an answer: "TRUE", "1" and "Yes" are true, and anything else, including the
// empty string, is false rather than absent. A number yields nothing, even 1.
std::optional<bool> AnySendableValue::boolValue() const {
    if (kind_ == Kind::boolean) return flag_;
    if (kind_ != Kind::string) return std::nullopt;
    const QString lower = text_.toLower();
    return lower == QLatin1String("true") || lower == QLatin1String("1") || lower == QLatin1String("yes");
}

// Numbers are truncated toward zero, 2.9 to 2 and -2.9 to -2, but text must be a plain decimal
// integer with an optional sign, so "2.9" and " 2" yield nothing.
std::optional<qint64> AnySendableValue::intValue() const {
    if (kind_ == Kind::number) {
        const double whole = std::trunc(number_);
        // -2^63 is representable, +2^63 is not.
        if (!std::isfinite(whole) || whole < -kTwoTo63 || whole >= kTwoTo63) return std::nullopt;
        return qint64(whole);
    }
    if (kind_ != Kind::string || text_.isEmpty()) return std::nullopt;
    qsizetype at = 0;
    bool negative = false;
    if (text_[0] == QLatin1Char('+') || text_[0] == QLatin1Char('-')) {
        negative = text_[0] == QLatin1Char('-');
        at = 1;
    }
    // A sign with no digits after it is not a number; without this test "-" would come out as 0.
    if (at == text_.size()) return std::nullopt;
    // Accumulate toward the negative side, which holds one more value than the positive side.
    qint64 result = 0;
    for (; at < text_.size(); ++at) {
        // Compares code units so that only ASCII digits pass; the digits of other scripts are
        // refused.
        const char16_t c = text_[at].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = int(c - u'0');
        // Tests for overflow before multiplying, since signed overflow is undefined. With `result`
        // at -922337203685477580, digit 8 gives a limit of the same value and passes, reaching
        // exactly -2^63; digit 9 gives the limit -922337203685477579 and is refused.
        if (result < (std::numeric_limits<qint64>::min() + digit) / 10) return std::nullopt;
        result = result * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" yields nothing while
        // the same digits with a minus sign are accepted.
        if (result == std::numeric_limits<qint64>::min()) return std::nullopt;
        result = -result;
    }
    return result;
}

// Wraps the payload in an object keyed by kind: the number 5 becomes {"number":{"_0":5}}. Elements
// and members are wrapped the same way at every depth.
QJsonObject AnySendableValue::toTaggedJson() const {
    QJsonObject payload;
    switch (kind_) {
        case Kind::string:
            payload.insert(QStringLiteral("_0"), text_);
            break;
        case Kind::number:
            payload.insert(QStringLiteral("_0"), number_);
            break;
        case Kind::boolean:
            payload.insert(QStringLiteral("_0"), flag_);
            break;
        case Kind::array: {
            QJsonArray list;
            for (const AnySendableValue& item : items_)
                list.append(item.toTaggedJson());
            payload.insert(QStringLiteral("_0"), list);
            break;
        }
        case Kind::object: {
            QJsonObject members;
            for (const auto& [key, member] : members_)
                members.insert(key, member.toTaggedJson());
            payload.insert(QStringLiteral("_0"), members);
            break;
        }
        // Null has no payload and becomes {"null":{}}; the decoder therefore does not ask for "_0"
        // in this case.
        case Kind::null:
            break;
    }
    return QJsonObject{{QString::fromLatin1(caseKey(kind_)), payload}};
}

// Inverse of `toTaggedJson`. A fault at any depth throws out of the whole decode, so no partial
// tree is returned.
AnySendableValue AnySendableValue::fromTaggedJson(const QJsonValue& coded) {
    if (!coded.isObject()) typeMismatch(QStringLiteral("Dictionary"));
    const QJsonObject outer = coded.toObject();
    std::optional<Kind> kind;
    int named = 0;
    for (const Kind candidate : kAllKinds) {
        if (outer.contains(QString::fromLatin1(caseKey(candidate)))) {
            kind = candidate;
            ++named;
        }
    }
    // Exactly one known kind must be present: {} and an object with both "string" and "number" are
    // refused. Unknown keys are not counted, so one beside a known kind is ignored.
    if (named != 1) throw KestAgentDecodingError(QStringLiteral("Invalid number of keys found, expected one."));
    const QJsonValue payloadValue = outer.value(QString::fromLatin1(caseKey(*kind)));
    if (!payloadValue.isObject()) typeMismatch(QStringLiteral("Dictionary"));
    const QJsonObject payload = payloadValue.toObject();
    // Has to come before "_0" is required, because an encoded null lacks it.
    if (*kind == Kind::null) return null();
    const QJsonValue inner = required(payload, QStringLiteral("_0"));
    switch (*kind) {
        case Kind::string:
            if (!inner.isString()) typeMismatch(QStringLiteral("String"));
            return string(inner.toString());
        case Kind::number:
            if (!inner.isDouble()) typeMismatch(QStringLiteral("Double"));
            return number(inner.toDouble());
        case Kind::boolean:
            if (!inner.isBool()) typeMismatch(QStringLiteral("Bool"));
            return boolean(inner.toBool());
        case Kind::array: {
            if (!inner.isArray()) typeMismatch(QStringLiteral("Array"));
            Array items;
            for (const QJsonValue& item : inner.toArray())
                items.push_back(fromTaggedJson(item));
            return array(std::move(items));
        }
        case Kind::object: {
            if (!inner.isObject()) typeMismatch(QStringLiteral("Dictionary"));
            Object members;
            const QJsonObject object = inner.toObject();
            for (auto it = object.constBegin(); it != object.constEnd(); ++it)
                members.emplace(it.key(), fromTaggedJson(*it));
            // The local `object` hides the factory of the same name, hence the class qualifier.
            return AnySendableValue::object(std::move(members));
        }
        case Kind::null:
            break;
    }
    return null();
}

// Together with `fromFoundation` this walks nested objects; each calls the other for the next
// level down.
AnySendableObject kestSendableObject(const QJsonObject& object) {
    AnySendableObject members;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        members.emplace(it.key(), AnySendableValue::fromFoundation(*it));
    return members;
}

QJsonObject kestFoundationObject(const AnySendableObject& object) {
    QJsonObject result;
    for (const auto& [key, value] : object)
        result.insert(key, value.toFoundation());
    return result;
}

// The parameters go out as plain JSON, not in the tagged form, so that the receiver sees an
// ordinary schema object.
QJsonObject KestAgentToolDefinition::toOpenAIDictionary() const {
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("function")},
                       {QStringLiteral("function"),
                        QJsonObject{{QStringLiteral("name"), name},
                                    {QStringLiteral("description"), description},
                                    {QStringLiteral("parameters"), kestFoundationObject(parametersJSON)}}}};
}

QJsonObject KestAgentStepRecord::toJson() const {
    return QJsonObject{{QStringLiteral("id"), uuidText(id)},
                       {QStringLiteral("toolName"), toolName},
                       {QStringLiteral("summary"), summary},
                       {QStringLiteral("ok"), ok},
                       {QStringLiteral("timestamp"), dateText(timestamp)}};
}

// All five members are required and unknown ones are ignored. Braced initialization evaluates left
// to right, so with several faults the first in this order is the one reported.
KestAgentStepRecord KestAgentStepRecord::fromJson(const QJsonValue& coded) {
    if (!coded.isObject()) typeMismatch(QStringLiteral("Dictionary"));
    const QJsonObject object = coded.toObject();
    return KestAgentStepRecord{
        requiredUuid(object, QStringLiteral("id")), requiredText(object, QStringLiteral("toolName")),
        requiredText(object, QStringLiteral("summary")), requiredBool(object, QStringLiteral("ok")),
        requiredDate(object, QStringLiteral("timestamp"))};
}

// Steps are nested in their own record form, and an empty list is still written as [] because
// `fromJson` insists on the member.
QJsonObject KestAgentChatMessage::toJson() const {
    QJsonArray stepList;
    for (const KestAgentStepRecord& step : steps)
        stepList.append(step.toJson());
    return QJsonObject{{QStringLiteral("id"), uuidText(id)}, {QStringLiteral("role"), rawValue(role)},
                       {QStringLiteral("text"), text},       {QStringLiteral("steps"), stepList},
                       {QStringLiteral("isError"), isError}, {QStringLiteral("timestamp"), dateText(timestamp)}};
}

// One faulty step makes the whole message fail instead of being dropped.
KestAgentChatMessage KestAgentChatMessage::fromJson(const QJsonValue& coded) {
    if (!coded.isObject()) typeMismatch(QStringLiteral("Dictionary"));
    const QJsonObject object = coded.toObject();
    const QUuid id = requiredUuid(object, QStringLiteral("id"));
    // A role text that matches no known role is an error; there is no default role to fall back
    // on.
    const std::optional<Role> role = fromRawValue<Role>(requiredText(object, QStringLiteral("role")));
    if (!role) throw KestAgentDecodingError(QStringLiteral("Cannot initialize Role from invalid String value."));
    const QString text = requiredText(object, QStringLiteral("text"));
    const QJsonValue stepValue = required(object, QStringLiteral("steps"));
    if (!stepValue.isArray()) typeMismatch(QStringLiteral("Array"));
    QList<KestAgentStepRecord> steps;
    for (const QJsonValue& step : stepValue.toArray())
        steps.append(KestAgentStepRecord::fromJson(step));
    const bool isError = requiredBool(object, QStringLiteral("isError"));
    return KestAgentChatMessage(id, *role, text, std::move(steps), isError,
                                requiredDate(object, QStringLiteral("timestamp")));
}
