#pragma once
// The JSON writer's rules without Qt: string escaping, number spelling and key order, for the parts
// that must start without Qt (the command-line program's thin front end). KestJSONWriter writes
// with these same functions, so the forms are fixed to the byte in one place: keys sorted by code
// point at every level (UTF-8 bytes sort so), "/" written as "\/", control characters as \uXXXX, no
// whitespace in the compact form.
// Value type; safe from any thread; nothing throws.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace KestPlainJSON {

// `text` (UTF-8) as a JSON string, quotes included, appended to `out`.
void appendString(std::string& out, std::string_view text);
// Integers without a fraction, other values in the shortest form that reads back to the same
// double, "null" for what JSON cannot spell. Locale-independent.
std::string formatNumber(double value);

struct Value;
using Array = std::vector<Value>;
// Members in any order: the writer sorts them.
using Object = std::vector<std::pair<std::string, Value>>;

struct Value {
    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Array, Object> data;

    Value() : data(nullptr) {}
    Value(bool value) : data(value) {}
    Value(int value) : data(std::int64_t(value)) {}
    Value(std::int64_t value) : data(value) {}
    Value(double value) : data(value) {}
    Value(std::string value) : data(std::move(value)) {}
    Value(const char* value) : data(std::string(value)) {}
    Value(Array value) : data(std::move(value)) {}
    Value(Object value) : data(std::move(value)) {}
};

std::string compact(const Value& value);

}  // namespace KestPlainJSON
