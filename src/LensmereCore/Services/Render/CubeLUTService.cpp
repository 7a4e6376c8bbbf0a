/*
 * Reads ".cube" text into a table of floats, remembers tables by path, and runs them over images.
 * loadCubeLUT looks in the cache, otherwise reads and decodes the file, hands the text to parse
 * and stores the result. parse goes through the text once, line by line, and checks the entry
 * count against the header after the last line, so the header may also follow the data. The cache
 * and its lock are the state shared between threads; parse touches neither. apply takes a table by
 * value of its contents, checks its shape again and builds a one-step RenderPipeline.
 */
#include "LensmereCore/Services/Render/CubeLUTService.h"

#include "KestImageCore/Render/ColourKernels.h"
#include "KestImageCore/Render/RenderPipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

// ---- errors ----------------------------------------------------------------------------------------

CubeLUTError::CubeLUTError(Case errorCase, const QString& description, qint64 size, qint64 expected, qint64 actual)
    : KestError(description), case_(errorCase), size_(size), expected_(expected), actual_(actual) {}

CubeLUTError CubeLUTError::dimensionOutOfRange(qint64 size) {
    return {Case::dimensionOutOfRange,
            QStringLiteral("Unsupported 3D LUT dimension: ") + QString::number(size) +
                QStringLiteral(" (expected 2...65)."),
            size, 0, 0};
}

CubeLUTError CubeLUTError::incompleteEntries(qint64 expected, qint64 actual) {
    return {Case::incompleteEntries,
            QStringLiteral("Incomplete .cube LUT entries: expected ") + QString::number(expected) +
                QStringLiteral(", found ") + QString::number(actual) + QStringLiteral("."),
            0, expected, actual};
}

CubeLUTError CubeLUTError::unreadableFile() {
    return {Case::unreadableFile, QStringLiteral("Could not read .cube LUT file."), 0, 0, 0};
}

CubeLUTError CubeLUTError::invalidHeader() {
    return {Case::invalidHeader, QStringLiteral("Missing LUT_3D_SIZE header in .cube file."), 0, 0, 0};
}

// ---- parsing ---------------------------------------------------------------------------------------

namespace {

// Each of these characters ends a line by itself. A CR LF pair therefore yields an extra empty
// line, which parse skips.
bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

bool isSpace(QChar c) {
    return c.isSpace();
}

// The result is a view into the caller's text, not a copy, so that text must outlive it. Text of
// white space alone gives an empty view.
QStringView trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The white-space separated parts of a line (runs of white space count as one separator).
class Parts {
public:
    explicit Parts(QStringView line) : line_(line) {}
    // The next part, or an empty view at the end.
    QStringView next() {
        while (at_ < line_.size() && isSpace(line_[at_]))
            ++at_;
        const qsizetype start = at_;
        while (at_ < line_.size() && !isSpace(line_[at_]))
            ++at_;
        // At the end of the line start equals the line's size, so this is an empty view, and
        // further calls keep giving one. Callers use that as their end mark.
        return line_.sliced(start, at_ - start);
    }

private:
    QStringView line_;
    qsizetype at_ = 0;
};

// The part as ASCII bytes, or false when it holds anything else (then it is no number).
bool toAscii(QStringView part, std::string& out) {
    out.clear();
    out.reserve(size_t(part.size()));
    for (const QChar c : part) {
        if (c.unicode() > 0x7F) return false;
        out.push_back(char(c.unicode()));
    }
    // An empty part counts as no number, which lets the two parsers below read the first character
    // without a check of their own.
    return !out.empty();
}

// A decimal integer: an optional sign and digits only. Anything else, or a value beyond 64 bits,
// is no integer.
std::optional<qint64> parseInteger(QStringView part) {
    std::string text;
    if (!toAscii(part, text)) return std::nullopt;
    const char* begin = text.data();
    const char* end = begin + text.size();
    bool negative = false;
    // The sign is taken off by hand because std::from_chars accepts no plus sign, and no sign at
    // all for an unsigned type.
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end) return std::nullopt;
    for (const char* p = begin; p != end; ++p)
        if (*p < '0' || *p > '9') return std::nullopt;
    // The magnitude is unsigned so that the most negative 64-bit value, whose magnitude is one
    // more than the largest positive value, can still be read.
    unsigned long long magnitude = 0;
    const auto [ptr, error] = std::from_chars(begin, end, magnitude);
    if (error != std::errc() || ptr != end) return std::nullopt;
    if (!negative && magnitude > 0x7FFFFFFFFFFFFFFFULL) return std::nullopt;
    if (negative && magnitude > 0x8000000000000000ULL) return std::nullopt;
    // The subtraction wraps in unsigned arithmetic, which is well defined: for "-5" it gives 2^64
    // - 5, and the conversion turns that into -5. Negating a signed magnitude would overflow for
    // the most negative value.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

// A floating-point number as written in the files: decimal or hexadecimal, optional sign and
// exponent; read the same under every locale. Only finite values count: "nan" and "inf" would
// poison the table (every colour mapped through them becomes undefined).
std::optional<float> parseFloat(QStringView part) {
    std::string text;
    if (!toAscii(part, text)) return std::nullopt;
    const char* begin = text.data();
    const char* end = begin + text.size();
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    // std::from_chars would accept a minus sign here, so a second sign, as in "+-1", has to be
    // refused before the call.
    if (begin == end || *begin == '+' || *begin == '-') return std::nullopt;
    std::chars_format format = std::chars_format::general;
    // In hex format std::from_chars expects no "0x", so the prefix is skipped here. A bare "0x" is
    // too short for this branch; it is then read as decimal, stops at the "x" and is refused
    // because the end was not reached.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        begin += 2;
        format = std::chars_format::hex;
        if (*begin == '+' || *begin == '-') return std::nullopt;
    }
    double value = 0;
    const auto [ptr, error] = std::from_chars(begin, end, value, format);
    if (error != std::errc() || ptr != end) return std::nullopt;
    // A value can be finite as a double and still too large for a float: 1e39 becomes infinite
    // here and is refused by the next check.
    const float narrowed = float(negative ? -value : value);
    if (!std::isfinite(narrowed)) return std::nullopt;
    return narrowed;
}

bool startsWithKeyword(const QString& upperPrefix, const char* keyword) {
    return upperPrefix.startsWith(QLatin1String(keyword));
}

}  // namespace

// Works as a single pass in which later lines override earlier ones: the last usable title and
// size win, and a domain line affects just the data lines after it. Lines that are neither a known
// keyword nor three numbers are skipped without an error; a damaged data line shows up as a wrong
// count at the end.
ParsedCubeLUT CubeLUTService::parse(const QString& cubeText, const QString& fallbackTitle) {
    QString title = fallbackTitle;
    qint64 size = 0;
    // Never more than the largest valid table is kept; beyond it entries are only counted (the file
    // can no longer be valid, but the error names the count found).
    constexpr qint64 maximumEntries =
        qint64(kCubeLUTMaximumDimension) * kCubeLUTMaximumDimension * kCubeLUTMaximumDimension;
    std::vector<float> entries;
    qint64 entryCount = 0;
    float domainMin[3] = {0, 0, 0};
    float domainMax[3] = {1, 1, 1};
    // The longest keyword: upper-casing this many characters is enough to match any keyword prefix.
    constexpr qsizetype keywordLength = 18;

    const QStringView text(cubeText);
    qsizetype lineStart = 0;
    const qsizetype length = text.size();
    // The comparison includes length so that a last line without a line break is handled too. The
    // loop ends because lineStart moves past the break, and past length after the last line.
    while (lineStart <= length) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < length && !isLineBreak(text[lineEnd].unicode()))
            ++lineEnd;
        const QStringView line = trimmed(text.sliced(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (line.isEmpty() || line.front() == u'#') continue;

        // Data lines start with a number; only other lines can hold a keyword.
        const QChar first = line.front();
        const bool mayBeKeyword = !(first.isDigit() || first == u'-' || first == u'+' || first == u'.');
        const QString upper =
            mayBeKeyword ? line.first(std::min(line.size(), keywordLength)).toString().toUpper() : QString();
        if (mayBeKeyword && startsWithKeyword(upper, "TITLE")) {
            // Five is the length of "TITLE". Quotes are then removed from both ends, however many
            // there are; a title of nothing but quotes becomes empty and leaves the earlier title
            // in place.
            QStringView rest = trimmed(line.sliced(std::min<qsizetype>(5, line.size())));
            while (!rest.isEmpty() && rest.front() == u'"')
                rest = rest.sliced(1);
            while (!rest.isEmpty() && rest.back() == u'"')
                rest.chop(1);
            if (!rest.isEmpty()) title = rest.toString();
            continue;
        }
        if (mayBeKeyword && startsWithKeyword(upper, "LUT_3D_SIZE")) {
            Parts parts(line);
            parts.next();
            const QStringView value = parts.next();
            if (value.isEmpty()) continue;
            const std::optional<qint64> read = parseInteger(value);
            // A missing or unreadable size leaves the earlier size as it was. If no usable one
            // follows, the check after the loop throws invalidHeader.
            if (!read) continue;
            if (*read < kCubeLUTMinimumDimension || *read > kCubeLUTMaximumDimension)
                throw CubeLUTError::dimensionOutOfRange(*read);
            size = *read;
            // The range check above must come first, since it bounds this product: at most 65³ × 4
            // = 1,098,500 floats are reserved.
            entries.reserve(size_t(size * size * size * 4));
            continue;
        }
        const bool isMin = mayBeKeyword && startsWithKeyword(upper, "DOMAIN_MIN");
        if (isMin || (mayBeKeyword && startsWithKeyword(upper, "DOMAIN_MAX"))) {
            Parts parts(line);
            parts.next();
            float numbers[3];
            int found = 0;
            for (QStringView part = parts.next(); !part.isEmpty() && found < 3; part = parts.next()) {
                // Parts that are no number are passed over, not counted as zero, so the three
                // numbers found need not be adjacent.
                if (const std::optional<float> number = parseFloat(part)) numbers[found++] = *number;
            }
            // The domain is replaced whole or not at all; with fewer than three numbers the
            // previous limits stay in force.
            if (found == 3) std::memcpy(isMin ? domainMin : domainMax, numbers, sizeof numbers);
            continue;
        }
        if (mayBeKeyword && (startsWithKeyword(upper, "LUT_1D_SIZE") || startsWithKeyword(upper, "LUT_3D_INPUT_RANGE")))
            continue;

        // A data line: three numbers (anything after them is ignored).
        Parts parts(line);
        float rgb[3];
        bool valid = true;
        for (int c = 0; c < 3 && valid; ++c) {
            // When the line has run out, next() gives an empty view, which parseFloat refuses, so
            // a line with two numbers is not an entry.
            const std::optional<float> number = parseFloat(parts.next());
            if (!number)
                valid = false;
            else
                rgb[c] = *number;
        }
        if (!valid) continue;
        ++entryCount;
        // The count goes on while storage stops, which keeps memory bounded and still lets the
        // error report the true number of entries.
        if (entryCount > maximumEntries) continue;
        for (int c = 0; c < 3; ++c) {
            float v = rgb[c];
            const float lo = domainMin[c];
            const float hi = domainMax[c];
            // Maps the domain onto 0…1: with limits 0 and 2 an entry of 0.5 becomes 0.25. Limits
            // that are practically equal would divide by almost zero, so the value is then just
            // clamped.
            if (std::fabs(hi - lo) > 0.000001f) {
                v = (v - lo) / (hi - lo);
                // Both differences overflowed single precision; the quotient is still well defined.
                if (std::isnan(v)) v = float((double(rgb[c]) - lo) / (double(hi) - lo));
            }
            v = std::min(v, 1.0f);
            v = std::max(v, 0.0f);
            entries.push_back(v);
        }
        // The fourth float pads the entry to four, the layout apply checks for and CubeLUTLookup
        // receives.
        entries.push_back(1.0f);
    }

    // The size is either still 0 or already known to lie in range, because an out-of-range value
    // has thrown above.
    if (size < kCubeLUTMinimumDimension) throw CubeLUTError::invalidHeader();
    const qint64 expected = size * size * size;
    // An exact match is required; a size of 33 needs 35,937 entries. Since expected cannot exceed
    // the storage limit, a match also means that no entry was left out of the vector.
    if (entryCount != expected) throw CubeLUTError::incompleteEntries(expected, entryCount);
    ParsedCubeLUT table;
    table.title = title;
    table.dimension = int(size);
    table.cubeData =
        QByteArray(reinterpret_cast<const char*>(entries.data()), qsizetype(entries.size() * sizeof(float)));
    return table;
}

// ---- loading and the cache -------------------------------------------------------------------------

ParsedCubeLUT CubeLUTService::loadCubeLUT(const QString& path) const {
    // The path is tidied as text and symbolic links are not resolved, so two links to one file get
    // two cache entries.
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto hit = cache_.constFind(key);
        if (hit != cache_.constEnd()) return *hit;
    }

    // Read outside the lock. Only regular files: a device or a pipe could be read forever.
    const QFileInfo info(key);
    if (!info.isFile() || info.size() > kCubeLUTMaxFileBytes) throw CubeLUTError::unreadableFile();
    QFile file(key);
    if (!file.open(QIODevice::ReadOnly)) throw CubeLUTError::unreadableFile();
    // Asking for one byte beyond the limit reveals a file that has grown since its size was
    // checked.
    const QByteArray bytes = file.read(kCubeLUTMaxFileBytes + 1);
    if (bytes.size() > kCubeLUTMaxFileBytes || file.error() != QFileDevice::NoError)
        throw CubeLUTError::unreadableFile();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw CubeLUTError::unreadableFile();

    // The file name without its last extension (a name that is only an extension keeps it).
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString fallbackTitle = dot > 0 ? name.left(dot) : name;
    ParsedCubeLUT table = parse(text, fallbackTitle);

    std::lock_guard<std::mutex> guard(lock_);
    // The test comes before the insertion, so the cache can hold 16 tables: the sixteenth is added
    // to 15, and the next store empties the cache and leaves one.
    if (cache_.size() > kCubeLUTCacheClearThreshold) cache_.clear();
    cache_.insert(key, table);
    return table;
}

int CubeLUTService::cachedTableCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return int(cache_.size());
}

// ---- applying --------------------------------------------------------------------------------------

QImage CubeLUTService::apply(const ParsedCubeLUT& table, double intensity, const QImage& image) const {
    // NaN would pass through the min and max below and also fail the comparison with 0.001, so it
    // is caught here.
    if (std::isnan(intensity)) return image;
    double t = std::min(intensity, 1.0);
    t = std::max(t, 0.0);
    if (t <= 0.001) return image;
    const qint64 n = table.dimension;
    // ParsedCubeLUT can be filled in by hand, so its shape is not taken for granted: the lookup
    // would otherwise index by a dimension the data may not cover. A dimension of 2 needs 2³ × 4 ×
    // 4 = 128 bytes.
    if (n < kCubeLUTMinimumDimension || n > kCubeLUTMaximumDimension ||
        table.cubeData.size() != n * n * n * 4 * qint64(sizeof(float)))
        return image;
    if (image.isNull() || image.width() < 1 || image.height() < 1) return image;
    RenderPipeline pipeline(image);
    // Strengths from 0.999 up are passed as exactly 1, so they count as the full table with no
    // trace of the input mixed in.
    pipeline.addColourStep(std::make_unique<CubeLUTLookup>(int(n), table.cubeData, t >= 0.999 ? 1.0f : float(t)));
    const QImage result = pipeline.run();
    return result.isNull() ? image : result;
}
