#pragma once
// Fixtures for the suite-bus tests: processes in known states, JSON texts, dates.
#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <sys/wait.h>
#include <unistd.h>

namespace SuiteTest {

// A process id that just ended and was reaped: no process has it now.
inline qint32 reapedPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return qint32(child);
}

inline QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

inline QJsonObject object(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

}  // namespace SuiteTest
