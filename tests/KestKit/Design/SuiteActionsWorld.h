#pragma once
// Fixtures of the suite action widgets' tests: fake tools, desktop entries and a commands folder on
// the fake clock, with no session bus.
#include "KestKit/Design/KestSuiteStatusActions.h"
#include "support/FakeScheduler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace SuiteActionsTest {

inline void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable) ::chmod(QFile::encodeName(path).constData(), 0755);
}

// Fake tools, desktop entries and commands folder; nothing runs on a session bus.
struct World {
    QTemporaryDir base, data, proc, tools;
    KestSuiteNotifier notifier{QDBusConnection(QStringLiteral("no-bus"))};
    FakeScheduler scheduler;
    KestSuiteDesktop desktop() const {
        KestSuiteDesktop d;
        d.dataFolders = {data.path()};
        d.procRoot = proc.path();
        d.useSessionBus = false;
        return d;
    }
    KestSuiteCommandBus bus{base.path(), notifier, scheduler, desktop()};
    KestSuiteStatusContext context{&scheduler, &bus, desktop(), {tools.path()}};

    // An installed member whose start leaves a marker.
    QString install(KestSuiteApp member) {
        const QString marker = data.filePath(member.lowerRawValue() + "-started");
        writeFile(data.filePath("applications/" + member.desktopEntryName()),
                  "[Desktop Entry]\nExec=touch \"" + QFile::encodeName(marker) + "\"\n");
        return marker;
    }
    void tool(KestSuiteApp member, const QByteArray& body) {
        writeFile(tools.filePath(member.lowerRawValue() + "-cli"), "#!/bin/sh\n" + body + "\n", true);
    }
    QString commandFile(KestSuiteApp member) const { return bus.commandFilePath(member); }
};

}  // namespace SuiteActionsTest
