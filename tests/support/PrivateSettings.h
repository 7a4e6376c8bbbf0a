#pragma once
// Points the user settings file (QSettings' INI user scope) at a temporary folder for as long as it
// lives, so a test can write settings keys without touching the real file or racing the tests that
// run beside it with the same settings folder. Header only.
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

class PrivateSettings {
public:
    PrivateSettings() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path()); }
    ~PrivateSettings() {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    PrivateSettings(const PrivateSettings&) = delete;
    PrivateSettings& operator=(const PrivateSettings&) = delete;

private:
    QTemporaryDir dir_;
};
