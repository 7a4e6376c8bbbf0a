#pragma once
// Versions as the kit knows them: the running program's marketing version and build number
// (`KestAppVersion`), and three-number semantic versions (`KestSemVer`) with parsing, ordering,
// bumping and the release policy that allows only single-step increments.
//
// Contract: plain values, no state, nothing cached; every function is safe from any thread.
// `KestSemVer::parse` and `validateTransition` throw `KestSemVerError`; nothing else throws.
// The program's version and build are compiled in from the build (LENSMERE_VERSION and
// LENSMERE_BUILD): a Linux program has no bundle to read them from.
#include "KestKit/Utilities/KestError.h"
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

struct KestSemVer;

enum class KestVersionBumpKind { build, patch, minor, major };

// Raw texts "build", "patch", "minor", "major"; any other text is no kind.
template <>
struct KestRawValues<KestVersionBumpKind> {
    static constexpr std::array<std::pair<KestVersionBumpKind, std::string_view>, 4> table{{
        {KestVersionBumpKind::build, "build"},
        {KestVersionBumpKind::patch, "patch"},
        {KestVersionBumpKind::minor, "minor"},
        {KestVersionBumpKind::major, "major"},
    }};
};
KEST_CHECK_RAW_VALUES(KestVersionBumpKind);

struct KestAppVersion {
    QString shortVersion;
    QString buildNumber;

    bool operator==(const KestAppVersion&) const = default;

    // The running program's version and build, as compiled in. A missing or blank value gives the
    // fallback, so this never fails.
    static KestAppVersion current(const QString& fallbackVersion = QStringLiteral("1.0.0"),
                                  const QString& fallbackBuild = QStringLiteral("100"));
    // The same rule over given values: a value counts only when it holds text that is not blank
    // after trimming; anything else (absent, a number, blank) gives the fallback.
    static KestAppVersion fromValues(const QVariant& shortVersionValue, const QVariant& buildValue,
                                     const QString& fallbackVersion = QStringLiteral("1.0.0"),
                                     const QString& fallbackBuild = QStringLiteral("100"));

    QString tag() const;              // "v1.4.2"
    QString detailedDisplay() const;  // "v1.4.2 (87)"
    std::optional<KestSemVer> semVer() const;
};

struct KestSemVer {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;

    KestSemVer() = default;
    // Negative components become 0, so a version made in code is never negative.
    KestSemVer(qint64 majorValue, qint64 minorValue, qint64 patchValue);

    // "MAJOR.MINOR.PATCH" after trimming and one optional leading "v"/"V"; each part an optional
    // sign and ASCII digits, never negative. Pre-release and build suffixes are not accepted.
    static std::optional<KestSemVer> parsing(const QString& text);
    // As `parsing`, failing with `invalidFormat` carrying the text exactly as passed.
    static KestSemVer parse(const QString& text);

    QString description() const;

    // The next version for the kind. A component already at the largest 64-bit value cannot be
    // incremented: the version then comes back unchanged.
    KestSemVer bumped(KestVersionBumpKind kind) const;

    // Throws the first rule broken: downgrade, multi-step jump, or a kind that does not match.
    static void validateTransition(const KestSemVer& from, const KestSemVer& to, KestVersionBumpKind kind);

    bool operator==(const KestSemVer&) const = default;
    auto operator<=>(const KestSemVer&) const = default;

    // {"major":…, "minor":…, "patch":…} as integers.
    QJsonObject toJson() const;
    // All three keys required as integers, taken as they are (no clamping); none otherwise.
    static std::optional<KestSemVer> fromJson(const QJsonValue& value);
};

size_t qHash(const KestSemVer& version, size_t seed = 0) noexcept;

class KestSemVerError : public KestError {
public:
    enum class Case { invalidFormat, downgradeNotAllowed, multiStepJumpBlocked, unexpectedBumpKind };

    static KestSemVerError invalidFormat(const QString& text);
    static KestSemVerError downgradeNotAllowed(const QString& from, const QString& to);
    static KestSemVerError multiStepJumpBlocked(const QString& from, const QString& to);
    static KestSemVerError unexpectedBumpKind(KestVersionBumpKind expected, const QString& from, const QString& to);

    Case errorCase() const { return case_; }
    const QString& text() const { return text_; }  // invalidFormat
    const QString& from() const { return from_; }
    const QString& to() const { return to_; }
    std::optional<KestVersionBumpKind> expected() const { return expected_; }  // unexpectedBumpKind
    QString errorDescription() const { return description(); }

    bool operator==(const KestSemVerError& other) const;

private:
    KestSemVerError(Case errorCase, QString description, QString text, QString from, QString to,
                    std::optional<KestVersionBumpKind> expected);

    Case case_;
    QString text_;
    QString from_;
    QString to_;
    std::optional<KestVersionBumpKind> expected_;
};
