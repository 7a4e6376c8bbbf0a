#pragma once
// A strict JSON reader for the suite's small shared files, built to be read often: one pass over
// the bytes into a compact tree whose keys and plain strings stay views into the input, so reading
// a live tile costs little beside reading its file. RFC 8259 exactly: UTF-8 checked (overlong forms,
// surrogates and bytes past U+10FFFF fail), escapes and \u pairs decoded, control characters in
// strings refused, nothing after the value but white space, nesting at most 64 deep. A leading
// UTF-8 byte-order mark is skipped; of duplicate keys the last one counts. Numbers keep their exact
// 64-bit integer when written without fraction or exponent and in range; every other number is a
// double, and one no double holds (1e400, 1e-400) fails the document.
//
// The tree borrows the input: keep the bytes alive while it is read. Safe from any thread.
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace KestSuiteJSON {

struct Member;

struct Value {
    enum class Type : unsigned char { null, boolean, number, string, array, object };
    Type type = Type::null;
    bool boolean = false;
    bool isInteger = false;  // the number was written as an integer that fits 64 bits
    qint64 integer = 0;
    double number = 0;
    std::string_view text;  // a string's bytes as written (escapes still in when `escaped`)
    bool escaped = false;
    std::vector<Value> items;     // array elements
    std::vector<Member> members;  // object members, in the order written

    bool isNull() const { return type == Type::null; }
    // The member for a key (its last occurrence); none when absent. Keys are compared as written, so
    // a key spelled with escapes matches only the same escapes — the suite's keys are plain ASCII.
    const Value* member(std::string_view key) const;
    // A string's text, escapes decoded.
    QString string() const;
};

struct Member {
    std::string_view key;  // as written
    Value value;
};

std::optional<Value> parse(QByteArrayView bytes);

// The strict readings every record decoder shares: the value must already have the field's type. A 64-bit integer is
// exact, or a whole number written with a fraction or an exponent that lies inside the range.
bool decode(const Value& v, bool& out);
bool decode(const Value& v, QString& out);
bool decode(const Value& v, qint64& out);

}  // namespace KestSuiteJSON
