/*
 * Switches a program's start at login on and off through one desktop entry in the autostart
 * folder. Turning on quotes the program path for Exec, fills a short entry and writes the file
 * through KestAtomicFile; turning off deletes it. No state is cached: isEnabled parses the file
 * again at each call, so an edit made elsewhere shows at once.
 */
#include "KestKit/System/KestLaunchAtLogin.h"

#include "KestKit/Utilities/KestAtomicFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

namespace KestLaunchAtLogin {

namespace {

constexpr qint64 kLargestEntry = 64 * 1024;

// The Desktop Entry rules: an argument holding a reserved character is put in double quotes, in
// which `"`, `` ` ``, `$` and `\` take a backslash; "%" starts a field code, so a literal one is
// doubled; and the whole value is then a string value, whose own escape doubles every backslash.
QString quotedArgument(const QString& argument) {
    // For `/opt/a$b` the `$` forces quotes: the loop gives `/opt/a\$b`, and the finished value is
    // `"/opt/a\\$b"`.
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString quoted;
    for (const QChar c : argument) {
        if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'%', QStringLiteral("%%"));
    if (needsQuotes) quoted = u'"' + quoted + u'"';
    // Comes last, because it must also double the backslashes that the loop above added.
    return quoted.replace(u'\\', QStringLiteral("\\\\"));
}

// The value of `key` in the [Desktop Entry] group; empty when absent.
QString entryValue(const QStringList& lines, QStringView key) {
    bool inEntry = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // The header of another group ends the entry, so an Exec in a desktop action's group
            // is not taken.
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && QStringView(line).left(equals).trimmed() == key) return line.mid(equals + 1).trimmed();
    }
    return {};
}

}  // namespace

Target Target::forThisProgram(const QString& appId, const QString& displayName) {
    return {appId, displayName, QCoreApplication::applicationFilePath(),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart")};
}

QString execValue(const QString& program) {
    if (program.isEmpty() || program.contains(u'\n') || program.contains(u'\r') || program.contains(QChar(u'\0')))
        return {};
    return quotedArgument(program);
}

bool isEnabled(const Target& target) {
    QFile file(target.entryPath());
    if (target.appId.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kLargestEntry) return false;
    const QStringList lines = QString::fromUtf8(file.read(kLargestEntry)).split(u'\n');
    // An absent key reads as empty, which matches neither word, so an entry without these two keys
    // is on once it has an Exec.
    if (entryValue(lines, u"Hidden").compare(u"true", Qt::CaseInsensitive) == 0) return false;
    if (entryValue(lines, u"X-GNOME-Autostart-enabled").compare(u"false", Qt::CaseInsensitive) == 0) return false;
    return !entryValue(lines, u"Exec").isEmpty();
}

bool setEnabled(bool enabled, const Target& target) {
    // A slash in the id would place the entry outside the autostart folder.
    if (target.appId.isEmpty() || target.appId.contains(u'/')) return false;
    if (!enabled) {
        QFile file(target.entryPath());
        return !file.exists() || file.remove();
    }
    const QString exec = execValue(target.programPath);
    QString name = target.displayName.isEmpty() ? target.appId : target.displayName;
    // A line break here would end Name= and let the rest be read as further keys.
    name.replace(u'\n', u' ').replace(u'\r', u' ');
    if (exec.isEmpty()) return false;
    // Both values go in with a single arg call, so a `%2` inside the name is not replaced by the
    // Exec value.
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                              "X-GNOME-Autostart-enabled=true\n")
                              .arg(name, exec);
    try {
        KestAtomicFile::Options options;
        options.createFolders = true;
        KestAtomicFile::write(target.entryPath(), entry.toUtf8(), options);
    } catch (const KestAtomicFileError&) {
        return false;
    }
    return true;
}

}  // namespace KestLaunchAtLogin
