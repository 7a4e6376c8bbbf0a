#pragma once
// Carries a suite command out through the owning member's command-line tool: builds the tool's
// argument list from the command, finds the tool, runs it under a time limit with the process
// runner and condenses its output into one line for the user. Also names and posts the suite's
// data-changed notification.
//
// Free values of a command (payload, target name, path, statement) that begin with "-" (or hold a
// NUL) give no command line, so no value can pass itself off as an option; the command then travels as a command
// file. Tools get an argument list, never a shell line.
//
// Tools are searched in the extra folders, then "~/.local/bin", then by the binary locator (the
// program's own folders, /usr/local/bin, /usr/bin, /bin, PATH); only absolute folders count.
//
// Threading: nothing here keeps state. `runCLI`, `runRawCLI` and `runExecutable` block their caller
// until the tool has ended (at most the limit, clamped to 1 s … one day, plus the runner's grace):
// call them off the GUI thread. Everything else is safe from any thread.
#include "KestKit/System/KestSuiteCommand.h"
#include "KestKit/System/KestSuiteNotifier.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace KestSuiteCLIBridge {

// The member's tool file names, in the order they are tried.
QStringList cliBinaryNames(KestSuiteApp member);
// The first executable tool of the member; none when there is none.
std::optional<QString> cliExecutableURL(KestSuiteApp member, const QStringList& extraSearchDirectories = {});
bool isCLIAvailable(KestSuiteApp member);

// The tool's command line for the envelope's command; none when the command has no command-line
// form, lacks a value it needs, or a value it would pass begins with "-".
std::optional<KestSuiteCLIInvocation> invocation(const KestSuiteCommandEnvelope& envelope);

// None when there is no invocation or no tool.
std::optional<KestSuiteCommandResult> runCLI(const KestSuiteCommandEnvelope& envelope,
                                             const QStringList& extraSearchDirectories, double timeoutSeconds);
// Always a result: "not installed" (127, unavailable) when the member has no tool.
KestSuiteCommandResult runRawCLI(KestSuiteApp member, const QStringList& arguments,
                                 const QStringList& extraSearchDirectories, double timeoutSeconds);
// Runs the tool with full standard-output capture; after the limit the tool's process group is asked
// to end (and killed 2 s later). NaN and limits below 1 s count as 1 s; above a day, as a day.
KestSuiteCommandResult runExecutable(const QString& executable, const QStringList& arguments, double timeoutSeconds);
double clampedTimeLimit(double timeoutSeconds);

QString extractSummary(const QString& stdoutText, const QString& stderrText, const QString& binaryName, int exitCode);

QString dataChangedNotificationName(KestSuiteApp member);
void postDataChanged(KestSuiteApp member, const KestSuiteNotifier& notifier = KestSuiteNotifier::shared());

// Exposed for their tables of cases.
QString normalizeToggleAction(const std::optional<QString>& payload);
struct PathAndStatement {
    QString path;
    QString statement;
    bool operator==(const PathAndStatement&) const = default;
};
std::optional<PathAndStatement> parsePathAndSQL(const std::optional<QString>& payload,
                                                const std::optional<QString>& targetName);

}  // namespace KestSuiteCLIBridge
