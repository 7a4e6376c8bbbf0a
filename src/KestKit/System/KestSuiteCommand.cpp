/*
 * Turns commands and envelopes into text and back. Going from a kind to its name, owner or style
 * is an index into the header's table; going from text to a kind is a scan of it. toJson and
 * fromJson are the two halves of the command file form: the bus calls the first to queue a command
 * and the second to take one. An envelope comes out of reading complete or not at all, because it
 * is returned after each of its checks has passed.
 */
#include "KestKit/System/KestSuiteCommand.h"

#include "KestKit/System/KestLiveStatus.h"
#include "KestKit/Utilities/KestJSONWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace KestSuiteCommand {

// No range check here: the enum and the table come from the same list, so the value of kind is its
// index. For reaperAllFrozen, eighth in the list, that is rows[7].
const KestSuiteCommandCatalogue::Row& row(KestSuiteCommandKind kind) {
    return KestSuiteCommandCatalogue::rows[std::size_t(kind)];
}

QString rawValue(KestSuiteCommandKind kind) {
    const std::string_view name = row(kind).rawValue;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

std::optional<KestSuiteCommandKind> fromRawValue(QStringView text) {
    // The first equal name wins, and names cannot repeat because they are also enumerators of one
    // enum.
    for (const auto& r : KestSuiteCommandCatalogue::rows)
        if (text == QLatin1StringView(r.rawValue.data(), qsizetype(r.rawValue.size()))) return r.kind;
    return std::nullopt;
}

KestSuiteCommandExecutionStyle executionStyle(KestSuiteCommandKind kind) {
    return row(kind).style;
}
bool isHeadlessFeature(KestSuiteCommandKind kind) {
    return executionStyle(kind) == KestSuiteCommandExecutionStyle::headlessFeature;
}
KestSuiteApp owner(KestSuiteCommandKind kind) {
    return row(kind).owner;
}

const std::array<KestSuiteCommandKind, KestSuiteCommandCatalogue::caseCount>& allCases() {
    // Filled once, on the first call. C++ guards the initialisation of a local static, so threads
    // that call at the same time get the same finished array.
    static const auto all = [] {
        std::array<KestSuiteCommandKind, KestSuiteCommandCatalogue::caseCount> cases{};
        for (int i = 0; i < KestSuiteCommandCatalogue::caseCount; ++i)
            cases[std::size_t(i)] = KestSuiteCommandKind(i);
        return cases;
    }();
    return all;
}

QString styleRawValue(KestSuiteCommandExecutionStyle style) {
    switch (style) {
        case KestSuiteCommandExecutionStyle::headlessFeature:
            return QStringLiteral("headlessFeature");
        case KestSuiteCommandExecutionStyle::overlayOrMiniUI:
            return QStringLiteral("overlayOrMiniUI");
        case KestSuiteCommandExecutionStyle::openUI:
            return QStringLiteral("openUI");
    }
    return {};
}

std::optional<KestSuiteCommandExecutionStyle> styleFromRawValue(QStringView text) {
    for (auto style : {KestSuiteCommandExecutionStyle::headlessFeature, KestSuiteCommandExecutionStyle::overlayOrMiniUI,
                       KestSuiteCommandExecutionStyle::openUI})
        if (text == styleRawValue(style)) return style;
    return std::nullopt;
}

}  // namespace KestSuiteCommand

std::optional<QByteArray> KestSuiteCommandEnvelope::toJson() const {
    // dateText decides whether the timestamp can be written. A null id is refused as well, since
    // fromJson would turn the file down for it.
    const std::optional<QString> date = KestLiveStatus::dateText(timestamp);
    if (!date || id.isNull()) return std::nullopt;
    QJsonObject o;
    o.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    o.insert(QStringLiteral("timestamp"), *date);
    o.insert(QStringLiteral("sourceApp"), sourceApp.rawValue());
    o.insert(QStringLiteral("targetApp"), targetApp.rawValue());
    o.insert(QStringLiteral("kind"), KestSuiteCommand::rawValue(kind));
    if (targetPID) o.insert(QStringLiteral("targetPID"), *targetPID);
    if (targetName) o.insert(QStringLiteral("targetName"), *targetName);
    if (payload) o.insert(QStringLiteral("payload"), *payload);
    return KestJSONWriter::compact(o);
}

namespace {
// An absent key counts as success and leaves out untouched, so the field stays none. A JSON null
// is present but is no string, so it fails.
bool optionalText(const QJsonObject& o, const QString& key, std::optional<QString>& out) {
    const auto it = o.constFind(key);
    if (it == o.constEnd()) return true;
    if (!it->isString()) return false;
    out = it->toString();
    return true;
}
}  // namespace

std::optional<KestSuiteCommandEnvelope> KestSuiteCommandEnvelope::fromJson(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject o = document.object();
    // A missing key gives an undefined value, which is not a string either, so missing and
    // mistyped members are refused alike.
    const auto text = [&](const char* key) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1StringView(key));
        if (!v.isString()) return std::nullopt;
        return v.toString();
    };
    const auto idText = text("id");
    const auto dateText = text("timestamp");
    const auto source = text("sourceApp");
    const auto target = text("targetApp");
    const auto kindText = text("kind");
    if (!idText || !dateText || !source || !target || !kindText) return std::nullopt;

    KestSuiteCommandEnvelope envelope;
    // The standard hyphenated form only: no braces, no bare hex.
    if (idText->size() != 36) return std::nullopt;
    // The length test has already dropped the 32-digit and the 38-character braced forms. Text of
    // the right length that is no UUID becomes a null id here and is refused next.
    envelope.id = QUuid::fromString(*idText);
    if (envelope.id.isNull()) return std::nullopt;
    const auto date = KestLiveStatus::dateFromText(*dateText);
    const auto sourceApp = KestSuiteApp::fromRawValue(QStringView(*source));
    const auto targetApp = KestSuiteApp::fromRawValue(QStringView(*target));
    const auto kind = KestSuiteCommand::fromRawValue(*kindText);
    if (!date || !sourceApp || !targetApp || !kind) return std::nullopt;
    envelope.timestamp = *date;
    envelope.sourceApp = *sourceApp;
    envelope.targetApp = *targetApp;
    envelope.kind = *kind;

    if (const auto it = o.constFind(QStringLiteral("targetPID")); it != o.constEnd()) {
        // JSON numbers arrive as doubles, so the value must be whole and in range before the cast,
        // which is undefined outside the range of qint32. 12.5 fails the floor test and 2147483648
        // the upper bound.
        const double number = it->toDouble(std::nan(""));
        if (!it->isDouble() || !std::isfinite(number) || number != std::floor(number) || number < INT32_MIN ||
            number > INT32_MAX)
            return std::nullopt;
        envelope.targetPID = qint32(number);
    }
    if (!optionalText(o, QStringLiteral("targetName"), envelope.targetName) ||
        !optionalText(o, QStringLiteral("payload"), envelope.payload))
        return std::nullopt;
    return envelope;
}
