/*
 * Turns a tree of values into compact JSON text by one recursive walk that appends to a single
 * string. Each node picks its branch by the type its variant holds, and strings, keys and doubles
 * go through the same helpers that callers can use alone. Nothing checks that text is valid UTF-8:
 * bytes from 0x80 up pass through as they are.
 */
#include "KestKit/Utilities/KestPlainJSON.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Goes one call deeper for each level of array or object, so stack use grows with the nesting of
// the value.
void write(std::string& out, const KestPlainJSON::Value& value) {
    using namespace KestPlainJSON;
    if (std::holds_alternative<std::nullptr_t>(value.data)) {
        out += "null";
    } else if (const bool* flag = std::get_if<bool>(&value.data)) {
        out += *flag ? "true" : "false";
    } else if (const std::int64_t* integer = std::get_if<std::int64_t>(&value.data)) {
        // Integers do not pass through formatNumber, so values beyond 2^53 keep all their digits.
        out += std::to_string(*integer);
    } else if (const double* number = std::get_if<double>(&value.data)) {
        out += formatNumber(*number);
    } else if (const std::string* text = std::get_if<std::string>(&value.data)) {
        appendString(out, *text);
    } else if (const Array* array = std::get_if<Array>(&value.data)) {
        out += '[';
        for (size_t i = 0; i < array->size(); ++i) {
            if (i > 0) out += ',';
            write(out, (*array)[i]);
        }
        out += ']';
    } else if (const Object* object = std::get_if<Object>(&value.data)) {
        // Pointers are sorted, so the caller's object keeps its order and no subtree is copied.
        // The stable sort leaves members with equal keys in their given order, and each of them is
        // written.
        std::vector<const Object::value_type*> members;
        members.reserve(object->size());
        for (const auto& member : *object)
            members.push_back(&member);
        std::stable_sort(members.begin(), members.end(), [](const auto* a, const auto* b) {
            return std::string_view(a->first) < std::string_view(b->first);
        });
        out += '{';
        for (size_t i = 0; i < members.size(); ++i) {
            if (i > 0) out += ',';
            appendString(out, members[i]->first);
            out += ':';
            write(out, members[i]->second);
        }
        out += '}';
    }
}

}  // namespace

namespace KestPlainJSON {

void appendString(std::string& out, std::string_view text) {
    out += '"';
    for (const char ch : text) {
        // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative and
        // pass the test for control characters below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '/':
                out += "\\/";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

std::string formatNumber(double value) {
    if (!std::isfinite(value)) return "null";  // JSON has no spelling for these
    // 3.0 gives "3", -0.0 gives "0", and 1e15 is written out in full where to_chars would choose
    // an exponent. The bound, 2^53, also keeps the cast within long long.
    if (value == std::trunc(value) && std::fabs(value) < 9.007199254740992e15)
        return std::to_string(static_cast<long long>(value));
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, size_t(result.ptr - buf));
}

std::string compact(const Value& value) {
    std::string out;
    write(out, value);
    return out;
}

}  // namespace KestPlainJSON
