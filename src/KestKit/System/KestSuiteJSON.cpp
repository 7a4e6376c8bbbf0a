/*
 * Parses JSON by recursive descent and turns the resulting values into typed fields. One cursor
 * moves forward through the bytes: `value` picks a reader by the first byte, and `object` and
 * `array` call it again for their contents. A failure at any level returns false up to `document`,
 * which drops the partial tree, so the cursor is not put back. Strings are checked while parsing
 * but decoded later by `Value::string`, which relies on those checks and does no bounds tests of
 * its own. The `decode` overloads come last and judge a value by the type the parser gave it.
 */
#include "KestKit/System/KestSuiteJSON.h"

#include <array>
#include <charconv>
#include <cmath>

namespace KestSuiteJSON {

namespace {

// Each nested object or array costs stack frames, so this bounds the recursion. Sixty-four opening
// brackets in a row are accepted and the sixty-fifth fails; scalars inside the deepest level do
// not count.
constexpr int maximumDepth = 64;

// Bytes a string may hold as they are: printable ASCII except the quote and the backslash.
constexpr auto plainByte = [] {
    // Everything starts false, so bytes from 0x80 up stay false and leave the fast loop in
    // `string` for the UTF-8 check.
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c)
        table[size_t(c)] = c != '"' && c != '\\';
    return table;
}();

// Serves one pass over one input. `p_` never passes `end_`, and every read is preceded by a test
// against `end_`, because the view need not end in a zero byte.
class Parser {
public:
    explicit Parser(QByteArrayView bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    std::optional<Value> document() {
        if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF && static_cast<unsigned char>(p_[1]) == 0xBB &&
            static_cast<unsigned char>(p_[2]) == 0xBF)
            p_ += 3;
        Value root;
        if (!value(root, 0)) return std::nullopt;
        skipSpace();
        // Anything left after the root fails the document, so "{} x" gives no value. Empty input
        // has already failed in `value`.
        if (p_ != end_) return std::nullopt;
        return root;
    }

private:
    // JSON allows just these four characters; the wider set of isspace would let form feeds and
    // vertical tabs through.
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    // A mismatch leaves the cursor inside the word, which is harmless since the whole parse then
    // fails. Extra letters, as in "truex", are caught by the caller, which expects a comma, a
    // closing bracket or the end.
    bool literal(const char* word) {
        for (const char* w = word; *w; ++w, ++p_)
            if (p_ == end_ || *p_ != *w) return false;
        return true;
    }

    // `out` must be a fresh Value: the readers set the fields of their own type and do not reset
    // the others. `depth` is the number of containers already open around this value.
    bool value(Value& out, int depth) {
        skipSpace();
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
                return object(out, depth + 1);
            case '[':
                return array(out, depth + 1);
            case '"':
                out.type = Value::Type::string;
                return string(out.text, out.escaped);
            case 't':
                out.type = Value::Type::boolean;
                out.boolean = true;
                return literal("true");
            case 'f':
                out.type = Value::Type::boolean;
                out.boolean = false;
                return literal("false");
            case 'n':
                out.type = Value::Type::null;
                return literal("null");
            default:
                return number(out);
        }
    }

    bool object(Value& out, int depth) {
        if (depth > maximumDepth) return false;
        out.type = Value::Type::object;
        out.members.reserve(16);  // the suite's records hold up to 27 keys; one growth at most
        ++p_;                     // '{'
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"') return false;
            std::string_view key;
            bool escaped = false;
            if (!string(key, escaped)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            Value member;
            // `depth` already counts this object, and `value` adds one only if the member is
            // itself a container.
            if (!value(member, depth)) return false;
            out.members.push_back(Member{key, std::move(member)});
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                // Back at the top a quote is required, so a trailing comma as in {"a":1,} fails.
                continue;
            }
            if (*p_ != '}') return false;
            ++p_;
            return true;
        }
    }

    bool array(Value& out, int depth) {
        if (depth > maximumDepth) return false;
        out.type = Value::Type::array;
        ++p_;  // '['
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            Value item;
            // After a comma this must find another value: in [1,] the bracket reaches `number`,
            // which refuses it.
            if (!value(item, depth)) return false;
            out.items.push_back(std::move(item));
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != ']') return false;
            ++p_;
            return true;
        }
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads exactly four hex digits and moves the cursor only when all four are good; "00e9" gives
    // 0xE9.
    bool hex4(unsigned& code) {
        if (end_ - p_ < 4) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(p_[i]);
            if (digit < 0) return false;
            code = code * 16 + unsigned(digit);
        }
        p_ += 4;
        return true;
    }

    // Checks one string (escapes and UTF-8) and leaves its raw bytes in `text`.
    bool string(std::string_view& text, bool& escaped) {
        ++p_;  // '"'
        const char* start = p_;
        escaped = false;
        while (p_ != end_) {
            // Plain printable ASCII, the bulk of every suite file, in a tight loop.
            while (p_ != end_ && plainByte[static_cast<unsigned char>(*p_)])
                ++p_;
            if (p_ == end_) break;
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                // The view excludes both quotes and points into the input, so moving the Value
                // about does not disturb it.
                text = std::string_view(start, size_t(p_ - start));
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                escaped = true;
                ++p_;
                if (p_ == end_) return false;
                // The escaped character is consumed together with its backslash, so the quote in
                // \" does not end the string.
                const char e = *p_++;
                if (e == 'u') {
                    unsigned code = 0;
                    if (!hex4(code)) return false;
                    if (code >= 0xDC00 && code <= 0xDFFF) return false;  // a low half alone
                    // A high half must be followed at once by an escaped low half. `Value::string`
                    // depends on this when it reads the second escape unchecked.
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        unsigned low = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    }
                } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' &&
                           e != 't') {
                    return false;
                }
                continue;
            }
            if (c < 0x80) {
                ++p_;
                continue;
            }
            if (!utf8Sequence()) return false;
        }
        return false;
    }

    // Checks one multi-byte character and steps over it. The lead byte gives the length and the
    // first bits, and each following byte adds six: E2 82 AC builds 0x2, 0x82, then 0x20AC. Lead
    // bytes C0 and C1 are left out because they could only begin overlong forms.
    bool utf8Sequence() {
        const unsigned char c = static_cast<unsigned char>(*p_);
        int length = 0;
        unsigned code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else
            return false;
        if (end_ - p_ < length) return false;
        for (int i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(p_[i]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The lead byte alone does not rule out every bad form: E0 80 80 is an overlong zero and
        // ED A0 80 is the surrogate 0xD800.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p_ += length;
        return true;
    }

    // Walks the JSON grammar first and converts afterwards, since from_chars also accepts forms
    // JSON forbids, such as "inf" or "1.". A leading zero ends the integer part, so "01" stops
    // after the 0 and the caller fails on the 1.
    bool number(Value& out) {
        const char* start = p_;
        bool integral = true;
        if (p_ != end_ && *p_ == '-') ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        } else {
            return false;
        }
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        out.type = Value::Type::number;
        if (integral) {
            qint64 exact = 0;
            const auto [at, error] = std::from_chars(start, p_, exact);
            // An integer outside 64 bits, such as 9223372036854775808, falls through and is kept
            // as a double with `isInteger` false.
            if (error == std::errc() && at == p_) {
                out.isInteger = true;
                out.integer = exact;
                out.number = double(exact);
                return true;
            }
        }
        double real = 0;
        const auto [at, error] = std::from_chars(start, p_, real);
        // A number no double holds (1e400, 1e-400) is no number, as the standard reader has it.
        if (error != std::errc() || at != p_) return false;
        out.number = real;
        return true;
    }

    const char* p_;
    const char* end_;
};

// Appends one code point as one UTF-16 unit, or as a surrogate pair above 0xFFFF: 0x1F600 less
// 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00.
void appendUtf16(QString& out, unsigned code) {
    if (code >= 0x10000) {
        code -= 0x10000;
        out.append(QChar(char16_t(0xD800 + (code >> 10))));
        out.append(QChar(char16_t(0xDC00 + (code & 0x3FF))));
    } else {
        out.append(QChar(char16_t(code)));
    }
}

}  // namespace

// A linear search from the back. A value that is not an object has no members and gives null. The
// pointer refers into this value's own vector, so it lasts only while that stays unchanged.
const Value* Value::member(std::string_view key) const {
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->key == key) return &it->value;
    return nullptr;
}

// Makes a new string on each call, so keep the result if it is needed twice. A value that is not a
// string gives an empty one.
QString Value::string() const {
    if (!escaped) return QString::fromUtf8(text.data(), qsizetype(text.size()));
    // The parser checked the text: every escape is whole and every \u pair matched.
    QString out;
    // Enough for the whole result: no escape or UTF-8 sequence yields more UTF-16 units than it
    // has bytes.
    out.reserve(qsizetype(text.size()));
    size_t plainStart = 0;
    size_t i = 0;
    // Copies the run of plain bytes since the last escape. Runs break only at backslashes, which
    // never occur inside a multi-byte character, so each run is whole UTF-8.
    auto flush = [&](size_t until) {
        if (until > plainStart) out.append(QString::fromUtf8(text.data() + plainStart, qsizetype(until - plainStart)));
    };
    auto hex = [&](size_t at) {
        unsigned code = 0;
        for (size_t k = at; k < at + 4; ++k) {
            const char c = text[k];
            // Setting bit 0x20 lowers A to F, so one subtraction serves both cases.
            code = code * 16 + unsigned(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return code;
    };
    while (i < text.size()) {
        if (text[i] != '\\') {
            ++i;
            continue;
        }
        flush(i);
        const char e = text[i + 1];
        i += 2;
        switch (e) {
            case 'b':
                out.append(u'\b');
                break;
            case 'f':
                out.append(u'\f');
                break;
            case 'n':
                out.append(u'\n');
                break;
            case 'r':
                out.append(u'\r');
                break;
            case 't':
                out.append(u'\t');
                break;
            case 'u': {
                unsigned code = hex(i);
                i += 4;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    const unsigned low = hex(i + 2);
                    i += 6;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf16(out, code);
                break;
            }
            default:
                out.append(QChar(char16_t(e)));
                break;  // " \ /
        }
        plainStart = i;
    }
    flush(text.size());
    return out;
}

std::optional<Value> parse(QByteArrayView bytes) {
    return Parser(bytes).document();
}

// No conversion from 0, 1 or null. As in the other overloads, `out` is left untouched on failure,
// so a default set beforehand survives.
bool decode(const Value& v, bool& out) {
    if (v.type != Value::Type::boolean) return false;
    out = v.boolean;
    return true;
}

bool decode(const Value& v, QString& out) {
    if (v.type != Value::Type::string) return false;
    out = v.string();
    return true;
}

bool decode(const Value& v, qint64& out) {
    if (v.type != Value::Type::number) return false;
    // The exact integer is used because `number` may be rounded above 2^53: 9007199254740993 would
    // come back as 9007199254740992.
    if (v.isInteger) {
        out = v.integer;
        return true;
    }
    // The upper test is >= because 2^63 is itself a double but one past the largest qint64, while
    // -2^63 is in range. So 1e2 reads as 100, and 1.5 and 1e19 fail.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (!std::isfinite(v.number) || std::trunc(v.number) != v.number || v.number < -twoTo63 || v.number >= twoTo63)
        return false;
    out = qint64(v.number);
    return true;
}

}  // namespace KestSuiteJSON
