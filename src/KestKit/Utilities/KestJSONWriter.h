#pragma once
// The project's one JSON writer. Every JSON text that users, peers or stored files see goes through
// it, because the forms are fixed to the byte: keys sorted by code point at every level, "/" written
// as "\/", and either no whitespace at all (compact) or two-space indentation with " : " (pretty).
// QJsonDocument may parse; it never writes such output. Safe from any thread.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace KestJSONWriter {

QByteArray compact(const QJsonValue& value);
QByteArray compact(const QJsonObject& object);
QByteArray pretty(const QJsonValue& value);
QByteArray pretty(const QJsonObject& object);

// A number as the writer prints it: integers without a fraction, other values in the shortest form
// that reads back to the same double. Locale-independent.
QByteArray formatNumber(double value);

}  // namespace KestJSONWriter
