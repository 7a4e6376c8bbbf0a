#include "KestKit/Utilities/KestAppLogger.h"

#include "KestKit/Utilities/KestAtomicFile.h"

#include "KestKit/Utilities/KestJSONWriter.h"

#include <sys/stat.h>
#include <syslog.h>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <array>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <system_error>

namespace {

QString errnoText(int code) {
    return QString::fromStdString(std::generic_category().message(code));
}

// Creates the folder and every missing folder above it, each private to the user. Returns the
// reason on failure, an empty text on success (an existing folder is no error).
QString makeFolders(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    const QByteArray native = QFile::encodeName(clean);
    struct stat info {};
    if (::stat(native.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {};
        return QStringLiteral("could not create the folder %1: %2").arg(clean, errnoText(ENOTDIR));
    }
    const qsizetype slash = clean.lastIndexOf(u'/');
    if (slash > 0) {
        const QString failure = makeFolders(clean.left(slash));
        if (!failure.isEmpty()) return failure;
    }
    if (::mkdir(native.constData(), 0700) != 0) {
        const int code = errno;
        if (code == EEXIST && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
        return QStringLiteral("could not create the folder %1: %2").arg(clean, errnoText(code));
    }
    return {};
}

// The size of a regular file; none for anything else (a folder in the file's place is not rotated).
std::optional<quint64> fileSize(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<quint64>(info.st_size);
}

// The redaction rules, compiled once for the life of the process. QRegularExpression may be
// matched from several threads at once; each rule is optimised up front so no thread compiles it.
struct SimpleRule {
    QRegularExpression expression;
    QString replacement;
};

QRegularExpression compiled(const QString& pattern, QRegularExpression::PatternOptions options) {
    // Unicode properties make \s and \b mean what they mean in ICU, which the rules were written for.
    QRegularExpression expression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

// A key name as a pattern that also matches it written with JSON's escapes ("pass\u0077ord"), at
// any depth of escaping, each letter in either case.
QString escapableName(QStringView name) {
    QString pattern;
    for (const QChar c : name) {
        if (!c.isLetter()) {
            pattern += c;  // the pattern's own syntax ("[_-]?")
            continue;
        }
        const auto code = [](QChar letter) { return QString::number(letter.unicode(), 16).rightJustified(4, u'0'); };
        pattern += QStringLiteral("(?:%1|\\\\+u(?:%2|%3))").arg(c, code(c.toLower()), code(c.toUpper()));
    }
    return pattern;
}

// The names whose values are secrets.
QString secretNames() {
    QStringList names;
    for (const QStringView name : {u"api[_-]?key", u"token", u"secret", u"password", u"passwd", u"pwd"})
        names.append(escapableName(name));
    return names.join(u'|');
}

const std::array<SimpleRule, 4>& keyRules() {
    static const std::array<SimpleRule, 4> rules{{
        // Bearer tokens: keep the word and its spacing as written.
        {compiled(QStringLiteral(R"((bearer\s+)[A-Za-z0-9._\-]{8,})"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1[REDACTED]")},
        // Basic credentials of an Authorization header (user:password in base64).
        {compiled(QStringLiteral(R"((authorization\s*[:=]\s*basic\s+)[A-Za-z0-9+/=._\-]+)"),
                  QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1[REDACTED]")},
        // Secret keys of the AI service ("sk-…").
        {compiled(QStringLiteral(R"(\bsk-[A-Za-z0-9_\-]{10,}\b)"), QRegularExpression::NoPatternOption),
         QStringLiteral("[REDACTED_KEY]")},
        // API keys of the cloud platform ("AIza…").
        {compiled(QStringLiteral(R"(\bAIza[0-9A-Za-z\-_]{16,}\b)"), QRegularExpression::NoPatternOption),
         QStringLiteral("[REDACTED_KEY]")},
    }};
    return rules;
}

// XML elements named like a secret: <password>x</password>, <ns:access_token a="1">x</ns:access_token>.
const SimpleRule& elementRule() {
    static const SimpleRule rule{
        compiled(
            QStringLiteral(R"((<((?:[\w.-]+:)?[\w.-]*(?:api[_-]?key|token|secret|password|passwd|pwd))(?:\s[^<>]*)?>))"
                           R"([^<]*(</\2\s*>))"),
            QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("\\1[REDACTED]\\3")};
    return rule;
}

// Credential assignments: name, an optional closing quote of a quoted name, "=", "=>", ":" or
// their URL-encoded forms, then the value. A quoted value is replaced whole, spaces and all, and
// keeps its quotes; a quote that is never closed still hides the value up to the next separator.
// Quotes may be escaped (JSON written inside a JSON string: {\"password\":\"x\"}, at any depth):
// an escaped value ends at the same escaped quote, not at a more deeply escaped one inside it. A
// bare value ends where a query string's next parameter starts ("&", "%26"), so the next key and
// its own value are judged on their own.
const QRegularExpression& assignmentRule() {
    static const QRegularExpression rule =
        compiled(QStringLiteral(R"(((?:%1)(?:\\*["'])?\s*(?:=>|[=:]|%3D|%3A)\s*))"
                                R"(((\\+)(["'])(?:(?!(?<!\\)\3\4).)*(?<!\\)\3\4|)"
                                R"("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|\\*["'][^\s,;"'\\]*|(?:(?!%26)[^\s,;"'&])+))")
                     .arg(secretNames()),
                 QRegularExpression::CaseInsensitiveOption);
    return rule;
}

QString redactAssignments(const QString& text) {
    const QRegularExpression& rule = assignmentRule();
    if (!rule.isValid()) return text;
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator matches = rule.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString value = match.captured(2);
        out += QStringView(text).mid(last, match.capturedStart(0) - last);
        out += match.captured(1);
        // The opening quote with its escapes, kept with the closing one where the value has it.
        qsizetype slashes = 0;
        while (slashes < value.size() && value[slashes] == u'\\')
            ++slashes;
        if (slashes < value.size() && (value[slashes] == u'"' || value[slashes] == u'\'')) {
            const QStringView opener = QStringView(value).left(slashes + 1);
            out += opener;
            out += QStringLiteral("[REDACTED]");
            if (value.size() >= 2 * opener.size() && QStringView(value).endsWith(opener)) out += opener;
        } else {
            out += QStringLiteral("[REDACTED]");
        }
        last = match.capturedEnd(0);
    }
    if (last == 0) return text;
    out += QStringView(text).mid(last);
    return out;
}

// syslog keeps the identifier's pointer, so every identifier lives as long as the process; the
// mutex pairs each openlog with its syslog call when several loggers mirror at once.
std::mutex& syslogMutex() {
    static std::mutex mutex;
    return mutex;
}

const char* internedIdent(const QString& ident) {
    static std::set<std::string> idents;
    std::lock_guard guard(syslogMutex());
    return idents.insert(ident.toStdString()).first->c_str();
}

QString slugFor(const QString& appName) {
    return appName.toLower().replace(u' ', u'-');
}

QString defaultDirectory(const QString& appName) {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Kestrolyn/") + appName + QStringLiteral("/logs");
}

void reportWriteFailure(const QString& appName, const QString& reason) {
    const QByteArray line =
        (QStringLiteral("[KestAppLogger:") + appName + QStringLiteral("] write failed: ") + reason + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

// MARK: KestLogLevel

QString label(KestLogLevel level) {
    return rawValue(level).toUpper();
}

// MARK: KestLogEntry

QJsonObject KestLogEntry::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("level"), rawValue(level)},
        {QStringLiteral("category"), category},
        {QStringLiteral("message"), message},
        {QStringLiteral("version"), version},
        {QStringLiteral("build"), build},
    };
}

std::optional<KestLogEntry> KestLogEntry::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto text = [&](const char* key) -> std::optional<QString> {
        const QJsonValue field = object.value(QLatin1String(key));
        if (!field.isString()) return std::nullopt;
        return field.toString();
    };
    const auto id = text("id");
    const auto timestamp = text("timestamp");
    const auto levelText = text("level");
    const auto category = text("category");
    const auto message = text("message");
    const auto version = text("version");
    const auto build = text("build");
    if (!id || !timestamp || !levelText || !category || !message || !version || !build) return std::nullopt;
    const auto level = fromRawValue<KestLogLevel>(*levelText);
    if (!level) return std::nullopt;
    return KestLogEntry{*id, *timestamp, *level, *category, *message, *version, *build};
}

// MARK: KestAppLogger

KestAppLogger& KestAppLogger::shared(const QString& appName, VersionProvider versionProvider) {
    static std::mutex registryMutex;
    // Never freed: a logger handed out here must outlive every caller, even during exit.
    static auto* registry = new QHash<QString, KestAppLogger*>();
    std::lock_guard guard(registryMutex);
    if (KestAppLogger* existing = registry->value(appName)) return *existing;
    auto* logger = new KestAppLogger(appName, std::nullopt, 2097152, 5, std::move(versionProvider));
    registry->insert(appName, logger);
    return *logger;
}

KestAppLogger::KestAppLogger(QString appName, std::optional<QString> directory, quint64 maxFileBytes,
                             qint64 maxRotatedFiles, VersionProvider versionProvider)
    : appName_(std::move(appName)),
      maxFileBytes_(std::max<quint64>(maxFileBytes, 4096)),
      maxRotatedFiles_(std::max<qint64>(maxRotatedFiles, 1)),
      versionProvider_(std::move(versionProvider)) {
    const QString slug = slugFor(appName_);
    logDirectory_ = directory ? *directory : defaultDirectory(appName_);
    currentLogFile_ = logDirectory_ + u'/' + slug + QStringLiteral(".log");
    syslogIdent_ = internedIdent(QStringLiteral("com.kestrolyn.") + slug);
    if (!versionProvider_) {
        versionProvider_ = [] { return KestAppVersion::current(QStringLiteral("1.0.0"), QStringLiteral("100")); };
    }
}

QString KestAppLogger::rotatedFile(qint64 number) const {
    return currentLogFile_ + u'.' + QString::number(number);
}

void KestAppLogger::log(KestLogLevel level, const QString& category, const QString& message) noexcept {
    try {
        const KestAppVersion version = versionProvider_();
        KestLogEntry entry;
        entry.version = version.shortVersion;
        entry.build = version.buildNumber;
        entry.message = redactSecrets(message);
        entry.timestamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        entry.level = level;
        entry.category = category;
        mirrorToSyslog(level, category, entry.message);

        std::lock_guard guard(lock_);
        QString failure = makeFolders(logDirectory_);
        if (failure.isEmpty()) {
            rotateIfNeededLocked();
            QByteArray line = KestJSONWriter::compact(entry.toJson());
            line.append('\n');
            try {
                writeLocked(line);
            } catch (const KestError& writeError) {
                failure = writeError.description();
            }
        }
        if (!failure.isEmpty()) reportWriteFailure(appName_, failure);
    } catch (const std::exception& unexpected) {
        reportWriteFailure(appName_, QString::fromUtf8(unexpected.what()));
    } catch (...) {
        reportWriteFailure(appName_, QStringLiteral("unknown error"));
    }
}

void KestAppLogger::debug(const QString& message, const QString& category) noexcept {
    log(KestLogLevel::debug, category, message);
}
void KestAppLogger::info(const QString& message, const QString& category) noexcept {
    log(KestLogLevel::info, category, message);
}
void KestAppLogger::warn(const QString& message, const QString& category) noexcept {
    log(KestLogLevel::warn, category, message);
}
void KestAppLogger::error(const QString& message, const QString& category) noexcept {
    log(KestLogLevel::error, category, message);
}

void KestAppLogger::rotateIfNeededLocked() {
    const auto size = fileSize(currentLogFile_);
    if (!size || *size < maxFileBytes_) return;
    // Every step is best effort: a file that will not move leaves the entry appended where it is.
    QFile::remove(rotatedFile(maxRotatedFiles_));
    for (qint64 i = maxRotatedFiles_ - 1; i >= 1; --i) {
        const QString from = rotatedFile(i);
        if (QFile::exists(from)) QFile::rename(from, rotatedFile(i + 1));
    }
    QFile::rename(currentLogFile_, rotatedFile(1));
}

void KestAppLogger::writeLocked(const QByteArray& line) {
    if (QFile::exists(currentLogFile_)) {
        // Unbuffered append: the line reaches the file in one write at its end.
        QFile file(currentLogFile_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            throw KestError(file.errorString());
        }
        const qint64 written = file.write(line);
        const QString reason = file.errorString();
        file.close();
        if (written != line.size()) throw KestError(reason);
        return;
    }
    try {
        KestAtomicFile::write(currentLogFile_, line);
    } catch (const KestAtomicFileError& error) {
        throw KestError(error.reason());
    }
}

void KestAppLogger::mirrorToSyslog(KestLogLevel level, const QString& category, const QString& message) const {
    int priority = LOG_ERR;
    switch (level) {
        case KestLogLevel::debug:
            priority = LOG_DEBUG;
            break;
        case KestLogLevel::info:
            priority = LOG_INFO;
            break;
        case KestLogLevel::warn:
        case KestLogLevel::error:
            priority = LOG_ERR;
            break;
    }
    std::lock_guard guard(syslogMutex());
    if ((setlogmask(0) & LOG_MASK(priority)) == 0) return;
    const QByteArray categoryText = category.toUtf8();
    const QByteArray messageText = message.toUtf8();
    openlog(syslogIdent_, LOG_PID, LOG_USER);
    syslog(priority, "[%s] %s", categoryText.constData(), messageText.constData());
}

QList<KestLogEntry> KestAppLogger::recentEntries(qint64 limit, KestLogLevel minimumLevel) const noexcept {
    QList<KestLogEntry> entries;
    try {
        std::lock_guard guard(lock_);
        QFile file(currentLogFile_);
        if (!file.open(QIODevice::ReadOnly)) return entries;
        const QByteArray text = file.readAll();
        file.close();
        // Lines are decoded one by one, so a damaged line (invalid UTF-8 or torn by another
        // process) costs only itself; a CR before the LF is whitespace to the JSON parser.
        qsizetype end = text.size();
        while (end > 0) {
            const qsizetype newline = text.lastIndexOf('\n', end - 1);
            const qsizetype start = newline + 1;
            const QByteArray line = text.mid(start, end - start);
            end = newline < 0 ? 0 : newline;
            if (line.isEmpty()) continue;
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
            if (parseError.error != QJsonParseError::NoError || !document.isObject()) continue;
            const auto entry = KestLogEntry::fromJson(document.object());
            if (!entry || entry->level < minimumLevel) continue;
            entries.append(*entry);
            if (entries.size() >= limit) break;
        }
    } catch (...) {
        return {};
    }
    return entries;
}

QString KestAppLogger::exportPlainText(qint64 limit, KestLogLevel minimumLevel) const noexcept {
    try {
        const QList<KestLogEntry> entries = recentEntries(limit, minimumLevel);
        QStringList lines;
        lines.reserve(entries.size());
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            lines.append(u'[' + it->timestamp + QStringLiteral("] [") + label(it->level) + QStringLiteral("] [v") +
                         it->version + u'#' + it->build + QStringLiteral("] [") + it->category + QStringLiteral("] ") +
                         it->message);
        }
        return lines.join(u'\n');
    } catch (...) {
        return {};
    }
}

void KestAppLogger::revealInFinder() const noexcept {
    try {
        makeFolders(logDirectory_);
        // File managers opened through xdg-open cannot be asked to select one file, so the folder
        // is shown in both cases.
        QDesktopServices::openUrl(QUrl::fromLocalFile(logDirectory_));
    } catch (...) {
    }
}

void KestAppLogger::clear() noexcept {
    try {
        std::lock_guard guard(lock_);
        QFile::remove(currentLogFile_);
        for (qint64 i = 1; i <= maxRotatedFiles_; ++i)
            QFile::remove(rotatedFile(i));
    } catch (...) {
    }
}

QString KestAppLogger::redactSecrets(const QString& text) {
    QString result = text;
    for (const SimpleRule& rule : keyRules()) {
        if (rule.expression.isValid()) result.replace(rule.expression, rule.replacement);
    }
    if (elementRule().expression.isValid()) result.replace(elementRule().expression, elementRule().replacement);
    return redactAssignments(result);
}
