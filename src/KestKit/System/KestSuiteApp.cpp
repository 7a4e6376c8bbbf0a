/*
 * Tells whether a suite member is installed or running and starts it, with each member held as an
 * index into KestSuiteRoster::rows from which its names are derived. Installed means that a
 * desktop entry is found in the data folders; running means that its bus name has an owner or that
 * a process of this user bears its name. A launch first asks a running instance over the session
 * bus, and otherwise reads the entry's Exec value, splits it into arguments and starts the program
 * detached. The folders, the process root and the use of the bus come from the KestSuiteDesktop
 * passed in.
 */
#include "KestKit/System/KestSuiteApp.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A member's answer to "activate" may take a moment while it starts a window; beyond this the
// launch counts as failed rather than holding its caller.
constexpr int activateTimeoutMs = 5000;

// Only asks who owns the name, which does not start the service. Without a session bus the answer
// is false, so callers go on to their other means.
bool busNameHasOwner(const QString& name) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(name);
    return reply.isValid() && reply.value();
}

// "com.kestrolyn.kestreaper" → "/com/kestrolyn/kestreaper", the object path the freedesktop
// application interface lives at.
QString objectPathFor(const QString& busName) {
    return QLatin1Char('/') + QString(busName).replace(QLatin1Char('.'), QLatin1Char('/'));
}

// Blocks the calling thread until the answer or the timeout. An error reply and a timeout both
// come back as a message of another type, hence false.
bool activateOnBus(const QString& busName) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        busName, objectPathFor(busName), QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    // Activate takes one argument, a map of platform data; it must be sent even when empty for the
    // call to match the method's signature.
    call << QVariantMap{};
    const QDBusMessage reply = bus.call(call, QDBus::Block, activateTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Process folders are those with a numeric name, and their owner is the process's user. A process
// may end between the listing and the reading, so a failed stat or open just moves on to the next.
bool processOfUserNamed(const QString& procRoot, const QString& rawValue) {
    const uid_t me = getuid();
    const QDir proc(procRoot);
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric) continue;
        const QString folder = proc.filePath(entry);
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid != me) continue;
        QFile comm(folder + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly)) continue;
        // The kernel ends comm with a newline, which would spoil the comparison if it were not
        // trimmed.
        const QString name = QString::fromUtf8(comm.read(64)).trimmed();
        if (name.compare(rawValue, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace

KestSuiteDesktop KestSuiteDesktop::system() {
    KestSuiteDesktop desktop;
    // The user's own data folder comes first in this list, ahead of the system's, so installedURL
    // prefers an entry the user put there.
    desktop.dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    return desktop;
}

// Gives nullopt for an identity that has no row in the roster.
std::optional<KestSuiteApp> KestSuiteApp::member(KestAppIdentity identity) {
    for (int i = 0; i < caseCount; ++i)
        if (KestSuiteRoster::rows[i].identity == KestAppIdentity::Case(identity)) return KestSuiteApp(i);
    return std::nullopt;
}

namespace {

// The texts made once: readers of tiles and records compare against them for every file.
struct RosterTexts {
    std::array<QString, KestSuiteApp::caseCount> raw, lower;
    RosterTexts() {
        for (int i = 0; i < KestSuiteApp::caseCount; ++i) {
            const std::string_view name = KestSuiteRoster::rows[i].caseName;
            raw[i] = QString::fromLatin1(name.data(), qsizetype(name.size()));
            raw[i][0] = raw[i][0].toUpper();
            lower[i] = raw[i].toLower();
        }
    }
};

// Built on first use; C++ makes that initialization happen once even when threads race for it, and
// the texts are only read afterwards, so no lock is needed.
const RosterTexts& rosterTexts() {
    static const RosterTexts texts;
    return texts;
}

}  // namespace

QString KestSuiteApp::rawValue() const {
    return rosterTexts().raw[index_];
}

QString KestSuiteApp::lowerRawValue() const {
    return rosterTexts().lower[index_];
}

// This one text is the bus name, the source of the object path and the stem of the desktop entry's
// file name, so changing it affects finding, activating and launching alike.
QString KestSuiteApp::bundleIdentifier() const {
    return QStringLiteral("com.kestrolyn.") + lowerRawValue();
}

QString KestSuiteApp::symbolName() const {
    const std::string_view symbol = KestSuiteRoster::rows[index_].symbolName;
    return QString::fromLatin1(symbol.data(), qsizetype(symbol.size()));
}

QString KestSuiteApp::desktopEntryName() const {
    return bundleIdentifier() + QStringLiteral(".desktop");
}

// The match is exact, case included: the lower-case form is not accepted.
std::optional<KestSuiteApp> KestSuiteApp::fromRawValue(QStringView text) {
    const RosterTexts& texts = rosterTexts();
    for (int i = 0; i < caseCount; ++i)
        if (text.size() == texts.raw[i].size() && text == texts.raw[i]) return KestSuiteApp(i);
    return std::nullopt;
}

// Compares Latin-1 text directly, sparing its callers a conversion to QString.
std::optional<KestSuiteApp> KestSuiteApp::fromRawValue(QLatin1StringView text) {
    const RosterTexts& texts = rosterTexts();
    for (int i = 0; i < caseCount; ++i)
        if (text.size() == texts.raw[i].size() && text == texts.raw[i]) return KestSuiteApp(i);
    return std::nullopt;
}

// Members come in roster order, so the position in the array equals the member's index.
const std::array<KestSuiteApp, KestSuiteApp::caseCount>& KestSuiteApp::allCases() {
    static const auto cases = [] {
        std::array<KestSuiteApp, caseCount> all{};
        for (int i = 0; i < caseCount; ++i)
            all[i] = KestSuiteApp(i);
        return all;
    }();
    return cases;
}

std::optional<KestSuiteApp> KestSuiteApp::fromJson(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return fromRawValue(value.toString());
}

// The result is a plain file path, from the first folder that has the entry. Relative folders are
// skipped because their meaning would change with the working folder.
std::optional<QString> KestSuiteApp::installedURL(const KestSuiteDesktop& desktop) const {
    for (const QString& folder : desktop.dataFolders) {
        if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) continue;
        const QString path = QDir(folder).filePath(QStringLiteral("applications/") + desktopEntryName());
        if (QFileInfo(path).isFile()) return QDir::cleanPath(path);
    }
    return std::nullopt;
}

bool KestSuiteApp::isInstalled(const KestSuiteDesktop& desktop) const {
    return installedURL(desktop).has_value();
}

// The process scan also finds a member that runs without owning its bus name, or when there is no
// session bus.
bool KestSuiteApp::isRunning(const KestSuiteDesktop& desktop) const {
    if (desktop.useSessionBus && busNameHasOwner(bundleIdentifier())) return true;
    return processOfUserNamed(desktop.procRoot, rawValue());
}

// A failed activation is not final: the launch goes on to the desktop entry. True from that second
// way means that the process was started, not that it has shown a window.
bool KestSuiteApp::launch(const KestSuiteDesktop& desktop) const {
    if (desktop.useSessionBus && busNameHasOwner(bundleIdentifier()) && activateOnBus(bundleIdentifier())) return true;
    const std::optional<QString> entry = installedURL(desktop);
    if (!entry) return false;
    const std::optional<QString> exec = KestDesktopEntry::execValue(*entry);
    if (!exec) return false;
    QStringList arguments = KestDesktopEntry::execArguments(*exec);
    if (arguments.isEmpty()) return false;
    const QString program = arguments.takeFirst();
    // Program and arguments are passed separately and no shell reads them, so the quoting must
    // already be resolved by execArguments.
    return QProcess::startDetached(program, arguments);
}

QFuture<bool> KestSuiteApp::launchInBackground(const KestSuiteDesktop& desktop) const {
    // The task holds copies of the member and the desktop, so it doesn't depend on the caller's
    // objects outliving it.
    const KestSuiteApp self = *this;
    return QtConcurrent::run([self, desktop] { return self.launch(desktop); });
}

namespace KestDesktopEntry {

namespace {

// The string escapes every value of a desktop entry may hold.
QString unescapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
            case u's':
                out.append(u' ');
                break;
            case u'n':
                out.append(u'\n');
                break;
            case u't':
                out.append(u'\t');
                break;
            case u'r':
                out.append(u'\r');
                break;
            case u'\\':
                out.append(u'\\');
                break;
            default:
                out.append(u'\\').append(next);
                break;
        }
    }
    return out;
}

// Space, the double quote and the percent sign are dealt with by execArguments before it asks
// here.
bool isReservedOutsideQuotes(QChar c) {
    static const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

}  // namespace

// Splits at spaces outside quotes and drops field codes, since no files are passed: app --open "my
// file" %U gives app, --open and my file. Malformed text gives an empty list, which launch treats
// as failure, rather than a partly read command.
QStringList execArguments(const QString& execValue) {
    const QString text = unescapeValue(execValue);
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    bool fieldCodeOnly = false;  // an argument that was nothing but a field code is dropped
    // Needs inArgument as well as the text, so that "" yields an empty argument while a run of
    // spaces yields none.
    auto finish = [&] {
        if (inArgument && !(fieldCodeOnly && current.isEmpty())) arguments.append(current);
        current.clear();
        inArgument = false;
        fieldCodeOnly = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Within quotes, spaces and percent signs are plain text, and a backslash is dropped only
        // before a double quote, backtick, dollar sign or another backslash.
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < text.size() && QStringLiteral("\"`$\\").contains(text.at(i + 1))) {
                current.append(text.at(++i));
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == u' ') {
            finish();
            continue;
        }
        inArgument = true;
        if (c == u'"') {
            quoted = true;
        } else if (c == u'%') {
            if (i + 1 == text.size()) return {};
            const QChar code = text.at(++i);
            if (code == u'%') {
                current.append(u'%');
            } else if (current.isEmpty()) {
                fieldCodeOnly = true;
            }
        } else if (isReservedOutsideQuotes(c)) {
            return {};
        } else {
            current.append(c);
        }
    }
    if (quoted) return {};
    // The last argument has no space after it to end it.
    finish();
    return arguments;
}

// Returns the value with its escapes still in place, as execArguments undoes them. An Exec key
// counts only under [Desktop Entry]; those of action groups in the same file are passed over, and
// the first one found wins.
std::optional<QString> execValue(const QString& desktopFilePath) {
    QFile file(desktopFilePath);
    // A desktop entry is a few lines; anything far larger is not one.
    if (!QFileInfo(desktopFilePath).isFile() || QFileInfo(desktopFilePath).size() > (1 << 20)) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool inMainGroup = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(u'#')) continue;
        // Only the first equals sign divides key from value, so Exec=env A=1 app gives env A=1
        // app.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;
        if (line.left(equals).trimmed() == QStringLiteral("Exec")) return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

}  // namespace KestDesktopEntry
