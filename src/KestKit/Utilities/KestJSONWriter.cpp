/*
 * Serializes a QJsonValue tree by recursion: write() switches on the type, appends to one shared
 * QByteArray and calls itself one level deeper for elements and members. Compact and pretty output
 * take the same path and differ only in the `pretty` flag, which adds line breaks, indentation and
 * spaces around the colon. String escaping and the format of numbers not held as integers come
 * from KestPlainJSON.
 */
#include "KestKit/Utilities/KestJSONWriter.h"

#include "KestKit/Utilities/KestPlainJSON.h"

#include <QVariant>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

void appendString(QByteArray& out, const QString& text) {
    std::string escaped;
    KestPlainJSON::appendString(escaped, text.toUtf8().toStdString());
    out.append(escaped.data(), qsizetype(escaped.size()));
}

// QJsonObject orders keys by UTF-16 code units; sorting by code point differs only for characters
// beyond the BMP, so sort again on the UTF-32 form to be exact.
std::vector<QString> sortedKeys(const QJsonObject& object) {
    std::vector<QString> keys;
    keys.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    // For example, U+1F600 is stored as D83D DE00 and so precedes U+FF5E by code units, but
    // follows it by code point.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return keys;
}

void appendNumber(QByteArray& out, const QJsonValue& value) {
    const QVariant variant = value.toVariant();
    // Integers bypass double, which is exact for all of them only up to 2^53: 9007199254740993
    // would come out as 9007199254740992.
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int) {
        out.append(QByteArray::number(variant.toLongLong()));
        return;
    }
    out.append(KestJSONWriter::formatNumber(value.toDouble()));
}

void write(QByteArray& out, const QJsonValue& value, bool pretty, int depth) {
    const auto indent = [&](int level) {
        out.append('\n');
        out.append(QByteArray(level * 2, ' '));
    };
    switch (value.type()) {
        case QJsonValue::Null:
        // Undefined has no JSON form, so it becomes null and the text stays parseable.
        case QJsonValue::Undefined:
            out.append("null");
            break;
        case QJsonValue::Bool:
            out.append(value.toBool() ? "true" : "false");
            break;
        case QJsonValue::Double:
            appendNumber(out, value);
            break;
        case QJsonValue::String:
            appendString(out, value.toString());
            break;
        case QJsonValue::Array: {
            const QJsonArray array = value.toArray();
            out.append('[');
            // An empty container closes before any line break, so it prints as [] in pretty form
            // too.
            if (array.isEmpty()) {
                out.append(']');
                break;
            }
            bool first = true;
            for (const QJsonValue& element : array) {
                if (!first) out.append(',');
                first = false;
                if (pretty) indent(depth + 1);
                write(out, element, pretty, depth + 1);
            }
            // The closing bracket returns to the container's own level, so a pretty [1] at depth 0
            // is "[", two spaces and "1", then "]", each on its own line.
            if (pretty) indent(depth);
            out.append(']');
            break;
        }
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            out.append('{');
            if (object.isEmpty()) {
                out.append('}');
                break;
            }
            bool first = true;
            for (const QString& key : sortedKeys(object)) {
                if (!first) out.append(',');
                first = false;
                if (pretty) indent(depth + 1);
                appendString(out, key);
                out.append(pretty ? " : " : ":");
                // The key is looked up again because sortedKeys returns only names, not values.
                write(out, object.value(key), pretty, depth + 1);
            }
            if (pretty) indent(depth);
            out.append('}');
            break;
        }
    }
}

}  // namespace

namespace KestJSONWriter {

QByteArray formatNumber(double value) {
    return QByteArray::fromStdString(KestPlainJSON::formatNumber(value));
}

QByteArray compact(const QJsonValue& value) {
    QByteArray out;
    write(out, value, false, 0);
    return out;
}
QByteArray compact(const QJsonObject& object) {
    return compact(QJsonValue(object));
}

QByteArray pretty(const QJsonValue& value) {
    QByteArray out;
    // Depth 0 puts the outermost brackets at the margin; no newline follows the last one.
    write(out, value, true, 0);
    return out;
}
QByteArray pretty(const QJsonObject& object) {
    return pretty(QJsonValue(object));
}

}  // namespace KestJSONWriter
