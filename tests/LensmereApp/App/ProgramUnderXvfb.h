#pragma once
// The real program on a real X server: Xvfb, synthetic keys and clicks through xdotool, and screenshots taken
// with ImageMagick's import, kept in the build folder (xvfb-*.png) for a person to look at. Each test file that
// drives the whole program derives its fixture from this one.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

inline bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class ProgramUnderXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing: scripts/setup installs it";
        ASSERT_TRUE(scratch.isValid());
        // The server picks a free display itself and writes its number once it accepts clients: tests running
        // side by side never share a server, as they could when each probed lock files and started its own.
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1440x900x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(xvfb.waitForStarted()) << "Xvfb could not be started";
        const QDeadlineTimer started(60000);
        QByteArray number;
        while (!number.contains('\n') && !started.hasExpired() && xvfb.state() == QProcess::Running) {
            xvfb.waitForReadyRead(1000);
            number += xvfb.readAllStandardOutput();
        }
        if (number.contains('\n')) display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        environment.insert(QStringLiteral("DISPLAY"), display);
        ASSERT_FALSE(display.isEmpty()) << "no X server could be started";
        for (const char* folder : {"config", "data", "cache", "runtime"}) QDir().mkpath(scratch.filePath(folder));
        QFile::setPermissions(scratch.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Renders, encodes and the markup on the GUI thread end the program with a message.
        environment.insert(QStringLiteral("LENSMERE_CHECK_GUI_THREAD"), QStringLiteral("1"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath("data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), scratch.filePath("cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath("runtime"));
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        xvfb.kill();
        xvfb.waitForFinished();
    }

    // Generous: on a loaded machine the first window can take long to come up.
    bool run(const QStringList& command, QByteArray* output = nullptr, int timeoutMs = 60000) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(command.first(), command.mid(1));
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return false;
        }
        if (output) *output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QImage screenshot(const QString& name) {
        const QString path = QDir::current().filePath(name);
        EXPECT_TRUE(run({QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"), path}));
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    // Waits for the screen to show what `holds` expects (the program draws in its own time), keeping the last
    // screenshot under `name`.
    QImage waitForScreen(const QString& name, const std::function<bool(const QImage&)>& holds) {
        // Bounded by time rather than attempts: on a loaded machine one screenshot alone can take a second.
        QImage shot;
        const QDeadlineTimer deadline(30000);
        do {
            shot = screenshot(name);
            if (!shot.isNull() && holds(shot)) break;
            QTest::qWait(100);
        } while (!deadline.hasExpired());
        return shot;
    }

    // Starts the program with these arguments and waits for its window; its X window id, empty when none came.
    QString startProgram(const QStringList& arguments) {
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(LENSMERE_APP_PATH), arguments);
        if (!program.waitForStarted()) return {};
        QByteArray windowId;
        if (!run({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--sync"),
                  QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("by Kestrolyn")},
                 &windowId))
            return {};
        return QString::fromLatin1(windowId.split('\n').first().trimmed());
    }
    bool clickAt(QPoint at) {
        return run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }

    QTemporaryDir scratch;
    QProcess xvfb;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString display;
};
