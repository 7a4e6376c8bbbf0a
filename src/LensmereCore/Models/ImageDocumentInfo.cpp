/*
 * Words an image's dimensions, megapixels and file size for display, and hashes the record. A byte
 * count is rounded to an integer number of the smallest decimal steps its unit shows, and only
 * then split into whole and fraction, so no floating point enters the size text. The hash covers
 * the same fields as the equality test.
 */
#include "LensmereCore/Models/ImageDocumentInfo.h"

#include <array>
#include <cstdint>

namespace {

// One unit step of the decimal byte-count wording: the unit's size in bytes and how many decimals
// it shows (trailing zeros dropped).
struct ByteUnit {
    const char* name;
    std::uint64_t bytes;
    int decimals;
};

constexpr std::array<ByteUnit, 6> kByteUnits{{
    {"KB", 1000ULL, 0},
    {"MB", 1000ULL * 1000, 1},
    {"GB", 1000ULL * 1000 * 1000, 2},
    {"TB", 1000ULL * 1000 * 1000 * 1000, 2},
    {"PB", 1000ULL * 1000 * 1000 * 1000 * 1000, 2},
    {"EB", 1000ULL * 1000 * 1000 * 1000 * 1000 * 1000, 2},
}};

// magnitude ÷ step rounded half to even, in whole integers so that halves are exact.
std::uint64_t roundedQuotient(std::uint64_t magnitude, std::uint64_t step) {
    std::uint64_t quotient = magnitude / step;
    const std::uint64_t remainder = magnitude % step;
    // Comparing the remainder with what is missing to the next step avoids doubling it, which
    // could overflow. With a step of 100,000, 1,250,000 is a tie at 12 and stays 12 (even), while
    // 1,350,000 goes from 13 to 14.
    const std::uint64_t rest = step - remainder;
    if (remainder > rest || (remainder == rest && (quotient & 1) != 0)) ++quotient;
    return quotient;
}

// The figure counts units of the last decimal place: 105 with two decimals is "1.05", 120 is
// "1.2".
QString unitText(std::uint64_t figure, int decimals, const char* unit) {
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const std::uint64_t whole = figure / scale;
    std::uint64_t fraction = figure % scale;
    QString text = QString::number(whole);
    // Guards the loop below, which would never end on a zero fraction.
    if (fraction != 0) {
        int digits = decimals;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        // Padding restores leading zeros lost in the number: a fraction of 5 with two digits left
        // becomes "05".
        text += QLatin1Char('.') + QString::number(fraction).rightJustified(digits, QLatin1Char('0'));
    }
    return text + QLatin1Char(' ') + QLatin1String(unit);
}

}  // namespace

QString ImageDocumentInfo::dimensionsText() const {
    return QString::number(pixelWidth) + QStringLiteral(u" \u00D7 ") + QString::number(pixelHeight);
}

QString ImageDocumentInfo::megapixelsText() const {
    const __int128 pixels = static_cast<__int128>(pixelWidth) * pixelHeight;
    return QString::asprintf("%.1f MP", static_cast<double>(pixels) / 1'000'000.0);
}

QString ImageDocumentInfo::formattedFileSize() const {
    return formatByteCount(fileSizeBytes);
}

QString ImageDocumentInfo::formatByteCount(qint64 bytes) {
    if (bytes == 0) return QStringLiteral("Zero KB");
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    // Unsigned magnitude, so the most negative count has one too.
    const std::uint64_t magnitude =
        bytes < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    if (magnitude == 1) return sign + QStringLiteral("1 byte");
    if (magnitude < 1000) return sign + QString::number(magnitude) + QStringLiteral(" bytes");
    // The smallest unit whose rounded figure stays below 1000: 999,999 bytes is "1 MB", not "1000 KB".
    for (std::size_t i = 0; i < kByteUnits.size(); ++i) {
        const ByteUnit& unit = kByteUnits[i];
        // Step becomes the size of the last decimal shown, and limit is 1000 units counted in such
        // steps. For MB that is 100,000 bytes and 10,000 steps.
        std::uint64_t step = unit.bytes;
        std::uint64_t limit = 1000;
        for (int d = 0; d < unit.decimals; ++d) {
            step /= 10;
            limit *= 10;
        }
        const std::uint64_t figure = roundedQuotient(magnitude, step);
        // 999,999 bytes round to 1000 in KB, which is not below 1000, then to 10 steps in MB,
        // which reads "1 MB". The last unit is accepted regardless, so the loop always returns;
        // the largest magnitude, 2^63, gives "9.22 EB".
        if (figure < limit || i + 1 == kByteUnits.size()) return sign + unitText(figure, unit.decimals, unit.name);
    }
    return {};
}

size_t qHash(const ImageDocumentInfo& info, size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, info.url);
    seed = combine(seed, info.fileName);
    seed = combine(seed, info.fileExtension);
    seed = combine(seed, info.fileSizeBytes);
    seed = combine(seed, info.pixelWidth);
    seed = combine(seed, info.pixelHeight);
    seed = combine(seed, info.colorModel.value_or(QString()));
    // Each optional also feeds its presence, so that an absent value and an empty or zero one hash
    // differently.
    seed = combine(seed, info.colorModel.has_value());
    seed = combine(seed, info.colorProfile.value_or(QString()));
    seed = combine(seed, info.colorProfile.has_value());
    seed = combine(seed, info.dpi.value_or(0));
    seed = combine(seed, info.dpi.has_value());
    seed = combine(seed, info.hasAlpha);
    seed = combine(seed, info.frameCount);
    seed = combine(seed, info.modifiedAt.value_or(QDateTime()));
    seed = combine(seed, info.modifiedAt.has_value());
    return seed;
}
