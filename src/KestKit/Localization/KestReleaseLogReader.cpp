/*
 * Reads a release log of one JSON object per line into records and picks each record's texts for a
 * language. `loadBundled` takes the first folder that holds the log and passes its path to `load`,
 * which checks the whole file as UTF-8, decodes line by line through `fromJson`, filters by
 * application and reverses the order. The field readers at the top do the type checks for
 * `fromJson`. A bad line costs only itself, while a bad encoding or a read error costs the whole
 * file.
 */
#include "KestKit/Localization/KestReleaseLogReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace {

// Each field reader leaves the default in place for a missing or null key, and reports false for
// a key of the wrong type, which fails the whole record.
bool readText(const QJsonObject& object, const char* key, QString& out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString()) return false;
    out = value.toString();
    return true;
}

// Accepts whole numbers that fit in 64 bits: 100 and 100.0 both give 100, while 1.5 and "100" are
// refused.
bool readInteger(const QJsonObject& object, const char* key, qint64& out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isDouble()) return false;
    // Integers are taken through the variant because a double holds them exactly only up to 2^53;
    // a larger build number would be rounded.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int) {
        out = variant.toLongLong();
        return true;
    }
    // The range test must come before the cast, which is undefined for a value outside qint64. The
    // bounds are uneven because -2^63 fits in qint64 and 2^63 does not.
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number) || number < -9223372036854775808.0 ||
        number >= 9223372036854775808.0) {
        return false;
    }
    out = static_cast<qint64>(number);
    return true;
}

// One element that is not text refuses the whole list; an empty array gives an empty list, not
// none.
std::optional<QStringList> textList(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QStringList lines;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) return std::nullopt;
        lines.append(element.toString());
    }
    return lines;
}

bool readTextList(const QJsonObject& object, const char* key, QStringList& out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    const auto lines = textList(value);
    if (!lines) return false;
    out = *lines;
    return true;
}

bool readTextMap(const QJsonObject& object, const char* key, QMap<QString, QString>& out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isObject()) return false;
    const QJsonObject map = value.toObject();
    // Filled aside and assigned at the end, so a wrong value halfway leaves `out` as it was.
    QMap<QString, QString> result;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it.value().isString()) return false;
        result.insert(it.key(), it.value().toString());
    }
    out = result;
    return true;
}

bool readListMap(const QJsonObject& object, const char* key, QMap<QString, QStringList>& out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isObject()) return false;
    const QJsonObject map = value.toObject();
    QMap<QString, QStringList> result;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // A single bad list fails the whole map, and through `fromJson` the whole record.
        const auto lines = textList(it.value());
        if (!lines) return false;
        result.insert(it.key(), *lines);
    }
    out = result;
    return true;
}

// The language's code, then its fallback parent's, then English.
QStringList lookupCodes(KestLanguage language) {
    // The order is the order of preference: the localized getters stop at the first code with a
    // non-empty entry.
    QStringList codes{language.rawValue()};
    if (const auto parent = language.fallbackParent()) codes.append(parent->rawValue());
    codes.append(QStringLiteral("en"));
    return codes;
}

QString programDirectory() {
    // `applicationDirPath` needs an application object, so without one the path comes from the
    // running program's link in /proc.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // Sections 0 to -2 drop the file name: "/opt/kit/bin/tool" gives "/opt/kit/bin". A link that
    // cannot be resolved gives an empty text, which `resourceFolders` checks for.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

}  // namespace

// Records that agree in these four fields share an id; the other fields play no part. With the
// default version and build, timestamp "T" and app "demo" give "T-demo-1.0.0-100".
QString KestReleaseLogRecord::id() const {
    return timestamp + u'-' + app + u'-' + toVersion + u'-' + QString::number(toBuild);
}

QString KestReleaseLogRecord::shortDate() const {
    // Ten user-perceived characters, so a combining mark is never cut from its letter.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, timestamp);
    int count = 0;
    qsizetype position = 0;
    while (count < 10) {
        const qsizetype next = finder.toNextBoundary();
        // No boundary is left, so the timestamp has fewer than ten characters and is returned
        // whole. One of exactly ten still ends the loop normally, because its end counts as a
        // boundary.
        if (next < 0) return timestamp;
        position = next;
        ++count;
    }
    // `position` is an index in UTF-16 units, not a count of characters, and can exceed ten. For
    // an ISO 8601 timestamp in the extended form with a four-digit year, the result is the date
    // part.
    return timestamp.left(position);
}

QString KestReleaseLogRecord::localizedSummary(KestLanguage language) const {
    for (const QString& code : lookupCodes(language)) {
        const auto it = summaryI18n.constFind(code);
        // An empty translation counts as missing and the search goes on. The "en" entry, when it
        // has text, therefore comes before the plain `summary`, even if the two differ.
        if (it != summaryI18n.constEnd() && !it->isEmpty()) return *it;
    }
    return summary;
}

QStringList KestReleaseLogRecord::localizedDetails(KestLanguage language) const {
    for (const QString& code : lookupCodes(language)) {
        const auto it = detailsI18n.constFind(code);
        // Only a list without lines counts as missing; a list holding one empty line is returned
        // as it is.
        if (it != detailsI18n.constEnd() && !it->isEmpty()) return *it;
    }
    return details;
}

QJsonObject KestReleaseLogRecord::toJson() const {
    QJsonObject summaries;
    for (auto it = summaryI18n.constBegin(); it != summaryI18n.constEnd(); ++it)
        summaries.insert(it.key(), *it);
    QJsonObject detailLists;
    for (auto it = detailsI18n.constBegin(); it != detailsI18n.constEnd(); ++it) {
        detailLists.insert(it.key(), QJsonArray::fromStringList(*it));
    }
    // The key names must match those in `fromJson`, or a written record would come back with
    // defaults in the renamed fields.
    return QJsonObject{
        {QStringLiteral("timestamp"), timestamp},     {QStringLiteral("app"), app},
        {QStringLiteral("fromVersion"), fromVersion}, {QStringLiteral("toVersion"), toVersion},
        {QStringLiteral("fromBuild"), fromBuild},     {QStringLiteral("toBuild"), toBuild},
        {QStringLiteral("bumpKind"), bumpKind},       {QStringLiteral("section"), section},
        {QStringLiteral("summary"), summary},         {QStringLiteral("details"), QJsonArray::fromStringList(details)},
        {QStringLiteral("summary_i18n"), summaries},  {QStringLiteral("details_i18n"), detailLists},
        {QStringLiteral("gitCommit"), gitCommit},
    };
}

std::optional<KestReleaseLogRecord> KestReleaseLogRecord::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    KestReleaseLogRecord record;
    // The chain stops at the first field of a wrong type, and the partly filled record is then
    // dropped. An empty object passes and gives a record made of defaults.
    const bool ok =
        readText(object, "timestamp", record.timestamp) && readText(object, "app", record.app) &&
        readText(object, "fromVersion", record.fromVersion) && readText(object, "toVersion", record.toVersion) &&
        readInteger(object, "fromBuild", record.fromBuild) && readInteger(object, "toBuild", record.toBuild) &&
        readText(object, "bumpKind", record.bumpKind) && readText(object, "section", record.section) &&
        readText(object, "summary", record.summary) && readTextList(object, "details", record.details) &&
        readTextMap(object, "summary_i18n", record.summaryI18n) &&
        readListMap(object, "details_i18n", record.detailsI18n) && readText(object, "gitCommit", record.gitCommit);
    if (!ok) return std::nullopt;
    return record;
}

namespace KestReleaseLogReader {

QList<KestReleaseLogRecord> load(const QString& path, const std::optional<QString>& forApp) {
    QList<KestReleaseLogRecord> records;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return records;
        QByteArray text = file.readAll();
        // `readAll` can return the part read before an error, so the error state is checked as
        // well as the length.
        if (file.error() != QFileDevice::NoError || text.isEmpty()) return records;
        // The decoder works lazily: building the QString is what runs the conversion, and
        // `hasError` means something only after that. The decoded text itself is not needed, since
        // the JSON parser takes the bytes.
        QStringDecoder strictUtf8(QStringDecoder::Utf8);
        (void)QString(strictUtf8(text));
        if (strictUtf8.hasError()) return records;
        // Drops a leading UTF-8 byte order mark, so the first line begins with its JSON like the
        // others.
        if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);

        // Lowered once here and compared with each lowered "app", so "Demo" finds "DEMO". An empty
        // name is still a filter: it keeps only records whose "app" is empty.
        const std::optional<QString> wanted = forApp ? std::optional<QString>(forApp->toLower()) : std::nullopt;
        // Split at every line feed: a CR LF line end leaves a CR, which the JSON parser reads as
        // white space, so a file saved with Windows line ends reads like any other.
        for (const QByteArray& line : text.split('\n')) {
            // A file that ends in a line feed yields one empty last piece.
            if (line.isEmpty()) continue;
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
            if (parseError.error != QJsonParseError::NoError || !document.isObject()) continue;
            auto record = KestReleaseLogRecord::fromJson(document.object());
            if (!record) continue;
            if (wanted && record->app.toLower() != *wanted) continue;
            records.append(std::move(*record));
        }
        // Lines A, B, C come out as C, B, A; timestamps are not compared, so the order rests on
        // the file alone.
        std::reverse(records.begin(), records.end());
    } catch (...) {
        // An exception, such as one from a failed allocation, also discards the records gathered
        // so far, so the caller gets no partial list.
        return {};
    }
    return records;
}

QStringList resourceFolders() {
    const QString dir = programDirectory();
    // With an empty directory the paths below would start at the root of the file system.
    if (dir.isEmpty()) return {};
    // `cleanPath` folds the "..": "/opt/kit/bin" gives "/opt/kit/share/lensmere" and
    // "/opt/kit/resources".
    return {QDir::cleanPath(dir + QStringLiteral("/../share/lensmere")),
            QDir::cleanPath(dir + QStringLiteral("/../resources"))};
}

QList<KestReleaseLogRecord> loadBundled(const std::optional<QString>& forApp, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QString path = folder + QStringLiteral("/release-log.jsonl");
        // The first file found decides: if it gives no records, the later folders are still not
        // tried.
        if (QFileInfo(path).isFile()) return load(path, forApp);
    }
    return {};
}

}  // namespace KestReleaseLogReader
