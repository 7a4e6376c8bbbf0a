/*
 * Writes credit amounts, byte sizes and caps as text and reads typed caps back. A displayed amount
 * gets a fraction rule by its size, then a cached ICU formatter for language and rule, and falls
 * back to plain fixed-point text when ICU gives nothing. Sizes and caps skip ICU and use
 * conversions that ignore the locale, so the cap writer and the cap parser agree. The QML class
 * only forwards to the static functions.
 */
#include "KestKit/UI/KestCreditsUIFormatter.h"

#include <QTextBoundaryFinder>

#include <unicode/uloc.h>
#include <unicode/unum.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A plain fixed-point text, as C's "%.Nf" writes it in the C locale.
QString fixed(double value, int digits) {
    // The largest double has 309 digits before the point, so 400 characters hold any value with
    // the few fraction digits used here; a longer result takes the fallback.
    std::array<char, 400> buffer;
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, digits);
    if (error != std::errc()) return QString::number(value, 'f', digits);
    return QString::fromLatin1(buffer.data(), int(end - buffer.data()));
}

// The three fraction rules of an amount: none (100 and more), at most one (near a whole number),
// one or two.
enum FractionRule { wholeOnly, nearWhole, oneOrTwo, ruleCount };

struct FormatterClose {
    void operator()(UNumberFormat* formatter) const { unum_close(formatter); }
};
using Formatter = std::unique_ptr<UNumberFormat, FormatterClose>;

// Returns null when ICU refuses the tag or cannot open the formatter; `formatCredits` then uses
// its plain text.
Formatter makeFormatter(KestLanguage language, FractionRule rule) {
    const QByteArray tag = language.rawValue().toLatin1();
    std::array<char, ULOC_FULLNAME_CAPACITY> locale{};
    UErrorCode status = U_ZERO_ERROR;
    uloc_forLanguageTag(tag.constData(), locale.data(), int(locale.size()), nullptr, &status);
    if (U_FAILURE(status)) return nullptr;
    status = U_ZERO_ERROR;
    Formatter formatter(unum_open(UNUM_DECIMAL, nullptr, 0, locale.data(), nullptr, &status));
    if (U_FAILURE(status) || !formatter) return nullptr;
    // 12.5 under `oneOrTwo` gives "12.5" and 12.346 gives "12.35"; `nearWhole` has no minimum, so
    // 12.003 gives "12".
    const int minimum = rule == oneOrTwo ? 1 : 0;
    const int maximum = rule == wholeOnly ? 0 : rule == nearWhole ? 1 : 2;
    unum_setAttribute(formatter.get(), UNUM_MIN_FRACTION_DIGITS, minimum);
    unum_setAttribute(formatter.get(), UNUM_MAX_FRACTION_DIGITS, maximum);
    unum_setAttribute(formatter.get(), UNUM_ROUNDING_MODE, UNUM_ROUND_HALFEVEN);
    unum_setAttribute(formatter.get(), UNUM_GROUPING_USED, 1);
    return formatter;
}

// Changing a formatter's digits rebuilds it inside ICU, so each thread keeps one per language and
// rule, made on first use.
UNumberFormat* formatterFor(KestLanguage language, FractionRule rule) {
    thread_local std::array<Formatter, size_t(KestLanguage::caseCount) * ruleCount> formatters;
    // Records failures as well, so a language ICU cannot serve is tried once per thread and then
    // stays null. The returned pointer belongs to this thread's array: callers must not close it
    // or hand it to another thread.
    thread_local std::array<bool, size_t(KestLanguage::caseCount) * ruleCount> tried{};
    const size_t slot = size_t(KestLanguage::Case(language)) * ruleCount + rule;
    if (!tried[slot]) {
        tried[slot] = true;
        formatters[slot] = makeFormatter(language, rule);
    }
    return formatters[slot].get();
}

// On overflow ICU returns the length it needs, which sizes the second buffer with room for the
// terminator. The status must be reset first, because ICU calls do nothing while it holds a
// failure. An empty result means failure.
QString icuText(UNumberFormat* formatter, double value) {
    std::array<UChar, 64> small;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = unum_formatDouble(formatter, value, small.data(), int32_t(small.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        std::vector<UChar> large(size_t(length) + 1);
        status = U_ZERO_ERROR;
        const int32_t again =
            unum_formatDouble(formatter, value, large.data(), int32_t(large.size()), nullptr, &status);
        if (U_FAILURE(status) || again <= 0) return {};
        return QString(reinterpret_cast<const QChar*>(large.data()), again);
    }
    if (U_FAILURE(status) || length <= 0) return {};
    return QString(reinterpret_cast<const QChar*>(small.data()), length);
}

}  // namespace

QString KestCreditsUIFormatter::formatCredits(double amount, KestLanguage language) {
    double v = std::isfinite(amount) ? amount : 0;
    // Negative zero is not below 0 and passes this test; the addition that follows makes it
    // positive.
    if (v < 0) v = 0;
    v += 0.0;  // never "-0"
    const double distance = std::abs(v - std::round(v));
    // 12.997 is 0.003 from 13, so `nearWhole` writes "13" where `oneOrTwo` would round to "13.0".
    // 12.994 is 0.006 away and gives "12.99". From 100 on the distance no longer matters: 101.5
    // gives "102".
    const FractionRule rule = v >= 100 ? wholeOnly : distance < 0.005 ? nearWhole : oneOrTwo;
    QString text;
    if (UNumberFormat* formatter = formatterFor(language, rule)) text = icuText(formatter, v);
    return text.isEmpty() ? fixed(v, 1) : text;
}

QString KestCreditsUIFormatter::formatBytes(qint64 bytes) {
    // The unit is chosen before rounding, so one byte short of a gigabyte reads "1024 MB".
    if (bytes < 1) return {};
    const double gigabytes = double(bytes) / double(1LL << 30);
    if (gigabytes >= 1) return fixed(gigabytes, 1) + QStringLiteral(" GB");
    return fixed(double(bytes) / double(1LL << 20), 0) + QStringLiteral(" MB");
}

KestCreditsUIFormatter::LimitInput KestCreditsUIFormatter::parseLimitInput(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {true, std::nullopt};
    QString normalized = trimmed;
    normalized.remove(QChar(u' '));
    // A comma is never a grouping mark: "1 500,5" is 1500.5, but "1,500" is 1.5, and "1,500.5"
    // ends up with two points and is refused.
    normalized.replace(QChar(u','), QChar(u'.'));
    // Only the characters of a plain decimal number reach the parser: no hex, no "inf", no words.
    QByteArray ascii;
    ascii.reserve(normalized.size());
    for (const QChar c : normalized) {
        if (c.unicode() > 0x7f) return {false, std::nullopt};
        ascii.append(char(c.unicode()));
    }
    const char* begin = ascii.constData();
    const char* end = begin + ascii.size();
    // `std::from_chars` does not accept a leading plus.
    if (begin != end && *begin == '+') ++begin;  // "+5" is five, as people write it
    if (begin == end || !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '.' || *begin == '-'))
        return {false, std::nullopt};
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // The whole text must be consumed: "0x10" stops at the "x" and is refused, while "1e3" is read
    // as 1000. "-inf" gets through to the finite test below.
    if (error != std::errc() || stop != end) return {false, std::nullopt};
    if (!std::isfinite(value) || value < 0 || std::signbit(value)) {
        if (value == 0) return {true, std::nullopt};  // "-0" is zero
        return {false, std::nullopt};
    }
    if (value == 0) return {true, std::nullopt};
    return {true, value};
}

QString KestCreditsUIFormatter::editableNumberText(std::optional<double> credits) {
    if (!credits || !std::isfinite(*credits) || *credits <= 0) return {};
    const double whole = std::round(*credits);
    // Written without grouping, since "1,500" would be read back as 1.5. 12.997 gives "13", 12.5
    // gives "12.50".
    if (std::abs(whole - *credits) < 0.005) return fixed(whole, 0);
    return fixed(*credits, 2);
}

QString KestCreditsUIFormatter::plainOutsideText(const QString& text, int maxCharacters) {
    QString plain;
    plain.reserve(qMin(text.size(), maxCharacters * 2 + 1));
    for (const QChar c : text) {
        // Tested before the category check, which would drop these as control characters and join
        // the words around them. A run such as "\r\n" leaves one space.
        if (c == u'\n' || c == u'\r' || c == u'\t') {
            if (!plain.endsWith(u' ')) plain += u' ';
            continue;
        }
        const QChar::Category category = c.category();
        // The loop sees UTF-16 units; surrogate halves have a category of their own and pass, so
        // characters beyond the basic plane survive.
        if (category == QChar::Other_Control || category == QChar::Other_Format || c.isNonCharacter()) continue;
        plain += c;
        if (plain.size() > maxCharacters * 8) break;  // far past any cut; the rest is never shown
    }
    plain = plain.trimmed();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, plain);
    int count = 0;
    qsizetype kept = 0;  // where the characters shown so far end
    for (qsizetype at = graphemes.toNextBoundary(); at >= 0; at = graphemes.toNextBoundary()) {
        // Cuts only when one more character exists, so a text of exactly `maxCharacters` is
        // returned whole, without "…". Cutting at `kept` never splits a user-perceived character.
        if (++count > maxCharacters) return plain.left(kept).trimmed() + QStringLiteral("…");
        kept = at;
    }
    return plain;
}

double KestCreditsUIFormatter::progressFillWidth(double ratio, double width) {
    // NaN is handled first because `std::clamp` would return it unchanged.
    const double r = std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 1.0);
    // Written as a negation so that a NaN width gives 0 too. Below, a ratio of 0.01 on a width of
    // 100 gives 4 instead of 1.
    if (!(width > 0)) return 0;
    return std::max(r * width, r > 0 ? 4.0 : 0.0);
}

QString KestCreditsFormatQml::formatCredits(double amount, const QString& languageCode) const {
    // A code that names no known language is read as English.
    return KestCreditsUIFormatter::formatCredits(amount,
                                                 KestLanguage::fromRawValue(languageCode).value_or(KestLanguage::en));
}

QString KestCreditsFormatQml::editableNumberText(double credits) const {
    // The number always becomes a set optional, so QML expresses "no cap" as 0, which gives the
    // empty text.
    return KestCreditsUIFormatter::editableNumberText(credits);
}
