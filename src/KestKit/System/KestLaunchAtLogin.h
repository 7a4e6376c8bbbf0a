#pragma once
// Starts the program when the user logs in, through the desktop's autostart folder: an entry
// "<app id>.desktop" in $XDG_CONFIG_HOME/autostart (~/.config/autostart), written atomically.
// The entry is on unless it says Hidden=true or X-GNOME-Autostart-enabled=false. The program's
// path is quoted by the Desktop Entry rules; a path holding a newline cannot be written there
// and is refused.
//
// Threading: safe from any thread; each call reads or writes the file once. Nothing throws:
// a failure is `false`.
#include <QString>

namespace KestLaunchAtLogin {

struct Target {
    QString appId;        // the desktop file's base name, e.g. "com.kestrolyn.lensmere"
    QString displayName;  // Name= of the entry
    QString programPath;  // absolute path of the program to start
    QString autostartFolder;

    // This program: its own path and the user's autostart folder.
    static Target forThisProgram(const QString& appId, const QString& displayName);
    QString entryPath() const { return autostartFolder + u'/' + appId + QStringLiteral(".desktop"); }
};

bool isEnabled(const Target& target);
bool setEnabled(bool enabled, const Target& target);

// The Exec= value that starts `program` with no arguments; empty when it cannot be quoted.
QString execValue(const QString& program);

}  // namespace KestLaunchAtLogin
