// "doctor": the media doctor's report on this machine and, when a path is given, on one image. It
// never fails: problems are checks of the report, and the exit code is 0 whatever it says.
#include "KestKit/Utilities/KestJSONWriter.h"
#include "KestKit/Utilities/KestRawValueEnum.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCore/Services/Doctor/ViewMediaDoctorEngine.h"

#include <pwd.h>
#include <QDir>

namespace LensmereCommands {

namespace {

// A leading "~" is the user's home folder, "~name" that user's.
QString expandedTilde(const QString& typed) {
    if (!typed.startsWith(u'~')) return typed;
    const qsizetype slash = typed.indexOf(u'/');
    const QString user = typed.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : typed.mid(slash);
    if (user.isEmpty()) return QDir::homePath() + rest;
    if (const passwd* entry = ::getpwnam(user.toLocal8Bit().constData()); entry && entry->pw_dir)
        return QString::fromLocal8Bit(entry->pw_dir) + rest;
    return typed;
}

}  // namespace

void runDoctor(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    std::optional<QString> target;
    if (!arguments.isEmpty()) target = absolutePath(expandedTilde(arguments.first()));
    const ViewMediaDoctorReport report = ViewMediaDoctorEngine().runPreflight(target);
    if (json) {
        output.line(QString::fromUtf8(KestJSONWriter::pretty(report.toJson())));
        return;
    }
    output.line(report.summary);
    for (const ViewDoctorCheck& check : report.checks) {
        output.line(QStringLiteral("  [") + rawValue(check.severity).toUpper() + QStringLiteral("] ") + check.id +
                    QStringLiteral(": ") + check.summary + QStringLiteral(" (") + check.measured + u')');
        if (check.severity != ViewDoctorSeverity::pass)
            output.line(QString(9, u' ') + QStringLiteral("Fix: ") + check.remediation);
    }
}

}  // namespace LensmereCommands
