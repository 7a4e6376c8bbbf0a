/*
 * Turns version text and JSON into checked values and decides whether one version may follow
 * another. Text goes through parsing, which hands each dot-separated piece to parseComponent; JSON
 * goes through fromJson, which reads numbers with jsonInteger and keeps negative ones that parsing
 * refuses. validateTransition combines the field-by-field ordering, bumped and exceedsByTwoOrMore,
 * and reports a refusal through the KestSemVerError factories, which build the message and keep
 * the values it was made from.
 */
#include "KestKit/Utilities/KestAppVersion.h"

#include <QHashFunctions>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The type is tested first because QVariant would convert a number to text: the integer 87 must
// give the fallback, not "87". Accepted text comes back trimmed, while the fallback is returned
// exactly as given.
QString valueOrFallback(const QVariant& value, const QString& fallback) {
    if (value.typeId() != QMetaType::QString) return fallback;
    const QString trimmed = value.toString().trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// One component: an optional sign, then ASCII digits only, within 64 bits, not negative.
std::optional<qint64> parseComponent(const QString& piece) {
    QStringView digits(piece);
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty()) return std::nullopt;
    std::string ascii;
    ascii.reserve(static_cast<size_t>(digits.size()));
    // This check also keeps a second sign out. from_chars accepts a leading minus itself, so
    // without it "+-5" would come back as -5 with the negative flag unset.
    for (QChar ch : digits) {
        if (ch < u'0' || ch > u'9') return std::nullopt;
        ascii.push_back(static_cast<char>(ch.unicode()));
    }
    qint64 value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // 9223372036854775807 is the largest part accepted; one more makes from_chars report out of
    // range, and the piece is refused rather than wrapped or clamped. Leading zeros are accepted,
    // so "007" gives 7.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size()) return std::nullopt;
    if (negative && value != 0) return std::nullopt;  // "-0" is still zero
    return value;
}

// A JSON number that is an exact 64-bit integer (7 and 7.0 are, 7.5 and 1e30 are not).
std::optional<qint64> jsonInteger(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const QVariant variant = value.toVariant();
    // Qt holds a JSON integer in 64 bits, and reading it from the variant keeps it exact. Going
    // through double would round values above 2^53, for example 9007199254740993 to
    // 9007199254740992.
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int) {
        return variant.toLongLong();
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number)) return std::nullopt;
    // The upper bound is excluded because it is 2^63, one more than qint64 can hold, and casting
    // it would be undefined. The lower bound, -2^63, does fit and is let through.
    if (number < -9223372036854775808.0 || number >= 9223372036854775808.0) return std::nullopt;
    return static_cast<qint64>(number);
}

// "exceeds by 2 or more", computed wide: decoded versions may hold any 64-bit values.
bool exceedsByTwoOrMore(qint64 to, qint64 from) {
    // From -1 to 9223372036854775807 the difference is 2^63, which would overflow a 64-bit
    // subtraction.
    return static_cast<__int128>(to) - static_cast<__int128>(from) >= 2;
}

}  // namespace

// MARK: KestAppVersion

KestAppVersion KestAppVersion::current(const QString& fallbackVersion, const QString& fallbackBuild) {
    return fromValues(QVariant(QStringLiteral(LENSMERE_VERSION)), QVariant(QStringLiteral(LENSMERE_BUILD)),
                      fallbackVersion, fallbackBuild);
}

KestAppVersion KestAppVersion::fromValues(const QVariant& shortVersionValue, const QVariant& buildValue,
                                          const QString& fallbackVersion, const QString& fallbackBuild) {
    return {valueOrFallback(shortVersionValue, fallbackVersion), valueOrFallback(buildValue, fallbackBuild)};
}

QString KestAppVersion::tag() const {
    return QStringLiteral("v") + shortVersion;
}

QString KestAppVersion::detailedDisplay() const {
    return QStringLiteral("v") + shortVersion + QStringLiteral(" (") + buildNumber + QStringLiteral(")");
}

// Empty when the version text is not three numbers: "1.4" is a usable shortVersion but gives no
// KestSemVer.
std::optional<KestSemVer> KestAppVersion::semVer() const {
    return KestSemVer::parsing(shortVersion);
}

// MARK: KestSemVer

KestSemVer::KestSemVer(qint64 majorValue, qint64 minorValue, qint64 patchValue)
    : major(majorValue < 0 ? 0 : majorValue),
      minor(minorValue < 0 ? 0 : minorValue),
      patch(patchValue < 0 ? 0 : patchValue) {}

// Trimming comes before the prefix test, so " v1.2.3 " is read as 1.2.3. Only one prefix letter is
// removed: "vv1.2.3" leaves "v1" as the first piece, which parseComponent refuses, just as it
// refuses "3-beta" as the last.
std::optional<KestSemVer> KestSemVer::parsing(const QString& text) {
    QString rest = text.trimmed();
    if (rest.startsWith(u'v') || rest.startsWith(u'V')) rest.remove(0, 1);
    // Empty pieces must be kept so that stray dots are noticed: ".1.2.3" gives four pieces and
    // fails the count, and "1..3" gives three, of which the empty one fails in parseComponent.
    const QStringList pieces = rest.split(u'.', Qt::KeepEmptyParts);
    if (pieces.size() != 3) return std::nullopt;
    const auto majorValue = parseComponent(pieces[0]);
    const auto minorValue = parseComponent(pieces[1]);
    const auto patchValue = parseComponent(pieces[2]);
    if (!majorValue || !minorValue || !patchValue) return std::nullopt;
    return KestSemVer(*majorValue, *minorValue, *patchValue);
}

KestSemVer KestSemVer::parse(const QString& text) {
    if (auto version = parsing(text)) return *version;
    throw KestSemVerError::invalidFormat(text);
}

QString KestSemVer::description() const {
    return QString::number(major) + u'.' + QString::number(minor) + u'.' + QString::number(patch);
}

// Raising one component resets those below it: 1.2.3 becomes 1.2.4, 1.3.0 or 2.0.0. At the largest
// value the whole version is returned, lower components included, so nothing is reset without an
// increment.
KestSemVer KestSemVer::bumped(KestVersionBumpKind kind) const {
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    switch (kind) {
        // A build bump leaves the three numbers alone, but going through the constructor turns
        // negative components from fromJson into 0.
        case KestVersionBumpKind::build:
            return KestSemVer(major, minor, patch);
        case KestVersionBumpKind::patch:
            if (patch == top) return *this;
            return KestSemVer(major, minor, patch + 1);
        case KestVersionBumpKind::minor:
            if (minor == top) return *this;
            return KestSemVer(major, minor + 1, 0);
        case KestVersionBumpKind::major:
            if (major == top) return *this;
            return KestSemVer(major + 1, 0, 0);
    }
    return *this;
}

void KestSemVer::validateTransition(const KestSemVer& from, const KestSemVer& to, KestVersionBumpKind kind) {
    // The downgrade test runs first, so the checks below can rely on to being equal to or above
    // from.
    if (to < from) throw KestSemVerError::downgradeNotAllowed(from.description(), to.description());
    // An exact match with the bumped version ends the check. For 1.2.3 and kind build only 1.2.3
    // itself passes; with kind patch that same pair falls through to unexpectedBumpKind.
    if (to == from.bumped(kind)) return;
    // A component is compared only while those above it are equal, since a bump resets the lower
    // ones. 1.2.9 to 1.4.0 is a jump because minor rises by 2; 1.2.3 to 1.3.7 is not, and ends as
    // unexpectedBumpKind because a minor bump gives 1.3.0.
    const bool multiStep =
        exceedsByTwoOrMore(to.major, from.major) ||
        (to.major == from.major && exceedsByTwoOrMore(to.minor, from.minor)) ||
        (to.major == from.major && to.minor == from.minor && exceedsByTwoOrMore(to.patch, from.patch));
    if (multiStep) throw KestSemVerError::multiStepJumpBlocked(from.description(), to.description());
    throw KestSemVerError::unexpectedBumpKind(kind, from.description(), to.description());
}

QJsonObject KestSemVer::toJson() const {
    return QJsonObject{
        {QStringLiteral("major"), major}, {QStringLiteral("minor"), minor}, {QStringLiteral("patch"), patch}};
}

// A missing key reads as an undefined value, which jsonInteger refuses like a string or 7.5, so
// one bad component rejects the whole object. Other keys are ignored.
std::optional<KestSemVer> KestSemVer::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto majorValue = jsonInteger(object.value(QStringLiteral("major")));
    const auto minorValue = jsonInteger(object.value(QStringLiteral("minor")));
    const auto patchValue = jsonInteger(object.value(QStringLiteral("patch")));
    if (!majorValue || !minorValue || !patchValue) return std::nullopt;
    KestSemVer version;  // decoded values are taken as they are, negative ones included
    version.major = *majorValue;
    version.minor = *minorValue;
    version.patch = *patchValue;
    return version;
}

// Covers the same three fields as operator==, so equal versions hash alike under one seed. A field
// added to the struct belongs here too if it should tell hashed versions apart.
size_t qHash(const KestSemVer& version, size_t seed) noexcept {
    return qHashMulti(seed, version.major, version.minor, version.patch);
}

// MARK: KestSemVerError

KestSemVerError::KestSemVerError(Case errorCase, QString description, QString text, QString from, QString to,
                                 std::optional<KestVersionBumpKind> expected)
    : KestError(std::move(description)),
      case_(errorCase),
      text_(std::move(text)),
      from_(std::move(from)),
      to_(std::move(to)),
      expected_(expected) {}

KestSemVerError KestSemVerError::invalidFormat(const QString& text) {
    return KestSemVerError(
        Case::invalidFormat,
        QStringLiteral("Invalid SemVer 2.0.0 string: '") + text + QStringLiteral("' (expected MAJOR.MINOR.PATCH)."),
        text, {}, {}, std::nullopt);
}

KestSemVerError KestSemVerError::downgradeNotAllowed(const QString& from, const QString& to) {
    return KestSemVerError(Case::downgradeNotAllowed,
                           QStringLiteral("Version downgrade blocked: ") + from + QStringLiteral(" -> ") + to + u'.',
                           {}, from, to, std::nullopt);
}

KestSemVerError KestSemVerError::multiStepJumpBlocked(const QString& from, const QString& to) {
    return KestSemVerError(Case::multiStepJumpBlocked,
                           QStringLiteral("Multi-step version jump blocked by Kestrolyn policy: ") + from +
                               QStringLiteral(" -> ") + to + QStringLiteral(". Only +1 increments are permitted."),
                           {}, from, to, std::nullopt);
}

// The one factory that fills expected_. A minor bump asked for 1.2.3 to 1.3.1 reads "Transition
// 1.2.3 -> 1.3.1 does not match requested 'minor' bump."
KestSemVerError KestSemVerError::unexpectedBumpKind(KestVersionBumpKind expected, const QString& from,
                                                    const QString& to) {
    return KestSemVerError(Case::unexpectedBumpKind,
                           QStringLiteral("Transition ") + from + QStringLiteral(" -> ") + to +
                               QStringLiteral(" does not match requested '") + rawValue(expected) +
                               QStringLiteral("' bump."),
                           {}, from, to, expected);
}

// The description is left out because each factory builds it wholly from the fields compared here.
bool KestSemVerError::operator==(const KestSemVerError& other) const {
    return case_ == other.case_ && text_ == other.text_ && from_ == other.from_ && to_ == other.to_ &&
           expected_ == other.expected_;
}
