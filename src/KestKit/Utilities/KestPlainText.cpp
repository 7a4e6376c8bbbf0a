/*
 * Checks, decodes, trims, compares and formats text at the byte level, without the locale.
 * sequenceLength is the base: validation, the file-name test and the trimming of Unicode spaces
 * rest on its strict reading of UTF-8, and codePointAt relies on a length it has accepted. Stored
 * text that fails the check is read as Latin-1 instead, so decoding gives a result for any input.
 * fixed stands apart and rounds a number's decimal digits by hand.
 */
#include "KestKit/Utilities/KestPlainText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of the well-formed sequence at `at`, 0 when there is none.
size_t sequenceLength(std::string_view bytes, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    // The second byte's range is narrowed for four leads: E0 and F0 to refuse overlong forms, ED
    // to refuse surrogates (U+D800 would be ED A0 80), F4 to refuse values above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Tested before a later byte is read, so a sequence cut off by the end counts as malformed.
    if (at + length > bytes.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

// The code point of the well-formed sequence of `length` bytes at `at`.
char32_t codePointAt(std::string_view bytes, size_t at, size_t length) {
    const auto byte = [&](size_t i) { return char32_t(static_cast<unsigned char>(bytes[i])); };
    if (length == 1) return byte(at);
    // The mask keeps the lead's payload bits. For C3 A9 it is 0x1F, which leaves 3, and (3 << 6) |
    // 0x29 is U+00E9.
    char32_t value = byte(at) & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i)
        value = (value << 6) | (byte(at + i) & 0x3F);
    return value;
}

bool isSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The length of the space at the start of `text`, 0 when it starts otherwise.
size_t leadingSpace(std::string_view text) {
    const size_t length = sequenceLength(text, 0);
    return length != 0 && isSpace(codePointAt(text, 0, length)) ? length : 0;
}

// The length of the space at the end of `text`, 0 when it ends otherwise.
size_t trailingSpace(std::string_view text) {
    // The text must not be empty. Steps back over at most three continuation bytes to a possible
    // lead, whose sequence must then reach exactly to the end.
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && text.size() - start < 4)
        --start;
    const size_t length = sequenceLength(text, start);
    return length == text.size() - start && isSpace(codePointAt(text, start, length)) ? length : 0;
}

}  // namespace

namespace KestPlainText {

bool isValidUtf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = sequenceLength(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

bool isFaithfulFileName(std::string_view bytes) {
    return !bytes.starts_with(kByteOrderMark) && isValidUtf8(bytes);
}

std::string shownBytes(std::string_view bytes) {
    std::string shown;
    for (size_t i = 0; i < bytes.size();) {
        // The longest valid prefix from here, one code point at a time.
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // This is only what the lead claims; isFaithfulFileName then judges the piece. On failure
        // one byte is escaped and the scan resumes at the next, so C3 41 shows as \xC3A. A byte
        // order mark is escaped too, wherever it stands.
        size_t length = 1;
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        const std::string_view piece = bytes.substr(i, length);
        if (lead >= 0x80 && (piece.size() != length || !isFaithfulFileName(piece))) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", lead);
            shown += hex;
            ++i;
            continue;
        }
        shown += piece;
        i += length;
    }
    return shown;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            text += ch;
        } else {
            // 0xE9 becomes C3 A9: the top two bits go into the lead, the low six into the second
            // byte.
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::string decodeStoredText(std::string_view bytes) {
    // Cut at the first NUL before the check, so bytes after it cannot push the text into the
    // Latin-1 reading.
    const std::string_view raw = bytes.substr(0, bytes.find('\0'));
    if (!isValidUtf8(raw)) return latin1ToUtf8(raw);
    return std::string(raw.starts_with(kByteOrderMark) ? raw.substr(kByteOrderMark.size()) : raw);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty()) {
        const size_t length = leadingSpace(text);
        if (length == 0) break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        const size_t length = trailingSpace(text);
        if (length == 0) break;
        text.remove_suffix(length);
    }
    return text;
}

// upper must be 'A' to 'Z', as the lower-case form is found by the fixed ASCII offset. A two-byte
// letter whose Unicode upper case is S is accepted as well.
bool upperCasesTo(std::string_view text, char upper) {
    if (text.size() == 1) return text[0] == upper || text[0] == upper - 'A' + 'a';
    return upper == 'S' && text == "\xC5\xBF";
}

std::string asciiLower(std::string_view text) {
    std::string lower;
    lower.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            lower += char(c - 'A' + 'a');
        } else if (text.substr(i, 3) == "\xE2\x84\xAA") {
            lower += 'k';
            // With the loop's own step this passes the whole three-byte letter, so the result can
            // be shorter than the text.
            i += 2;
        } else {
            lower += c;
        }
    }
    return lower;
}

std::string fixed(double value, int decimals) {
    // The exact decimal expansion (a double has at most 1074 digits after the point; to_chars, as
    // printf would follow the locale's decimal point), then rounded by hand: the first dropped digit
    // decides, as the expansion is exact.
    if (value == 0) value = 0.0;  // QString::asprintf writes no sign for a negative zero
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    // A double has at most 309 digits before the point; with a sign, the point and 1100 decimals
    // that is 1411 characters.
    std::vector<char> buffer(1500);
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1100);
    std::string digits(buffer.data(), written.ptr);
    const size_t point = digits.find('.');
    // decimals must be from 0 to 1099, so that a dropped digit exists. A tie goes away from zero:
    // 0.125 with two decimals gives "0.13".
    const bool roundUp = digits[point + 1 + size_t(decimals)] >= '5';
    digits.resize(decimals > 0 ? point + 1 + size_t(decimals) : point);
    if (roundUp) {
        size_t at = digits.size();
        bool carry = true;
        while (carry && at > 0) {
            --at;
            if (digits[at] == '.') continue;
            if (digits[at] == '-') {
                ++at;
                break;
            }
            if (digits[at] == '9') {
                digits[at] = '0';
            } else {
                ++digits[at];
                carry = false;
            }
        }
        // The carry ran out of the top digit: 9.99 to one decimal is cut to "9.9", turns to "0.0"
        // and becomes "10.0". For -9.99 the 1 goes in behind the sign, giving "-10.0".
        if (carry) digits = digits.substr(0, at) + "1" + digits.substr(at);
    }
    return digits;
}

}  // namespace KestPlainText
