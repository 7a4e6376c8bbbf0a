#pragma once
// The real program on a real X server: Xvfb, synthetic keys and clicks through xdotool, and screenshots taken
// with ImageMagick's import, kept in the build folder (xvfb-*.png) for a person to look at. Each test file that
// drives the whole program derives its fixture from this one.
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <functional>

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
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    screenGeometry, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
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
        for (const char* folder : {"config", "data", "cache", "runtime"})
            QDir().mkpath(scratch.filePath(folder));
        QFile::setPermissions(scratch.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
        if (windowManager.state() != QProcess::NotRunning) {
            windowManager.kill();
            windowManager.waitForFinished();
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

    // A window manager on the server, as on a desktop: it gives the keyboard to the window that comes up (the
    // program's, then each panel over it). Returns once it manages the screen.
    bool startWindowManager() {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            ADD_FAILURE() << "openbox is missing: scripts/setup installs it";
            return false;
        }
        windowManager.setProcessEnvironment(environment);
        windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // On a loaded machine the manager can take long to claim the screen, and it can end before it does: it is
        // started once more then, and the failure says how it ended.
        for (int attempt = 0; attempt < 2; ++attempt) {
            windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            if (!windowManager.waitForStarted()) continue;
            const bool managing = waitFor(
                [&] {
                    if (windowManager.state() != QProcess::Running) return true;
                    QByteArray answer;
                    return run({QStringLiteral("xprop"), QStringLiteral("-root"),
                                QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                               &answer) &&
                           answer.contains("window id");
                },
                180000);
            if (managing && windowManager.state() == QProcess::Running) return true;
            if (windowManager.state() != QProcess::Running)
                qWarning("the window manager ended before it managed the screen (exit %d)", windowManager.exitCode());
            windowManager.kill();
            windowManager.waitForFinished();
        }
        return false;
    }

    // Polls `holds` until it is true or the generous bound passes; whether it held.
    static bool waitFor(const std::function<bool()>& holds, int timeoutMs = 60000) {
        const QDeadlineTimer deadline(timeoutMs);
        do {
            if (holds()) return true;
            QTest::qWait(100);
        } while (!deadline.hasExpired());
        return holds();
    }

    // The X window that has the keyboard, empty when none answers.
    QString activeWindow() {
        QByteArray id;
        if (!run({QStringLiteral("xdotool"), QStringLiteral("getactivewindow")}, &id)) return {};
        return QString::fromLatin1(id.trimmed());
    }
    QString windowName(const QString& id) {
        QByteArray name;
        if (!run({QStringLiteral("xdotool"), QStringLiteral("getwindowname"), id}, &name)) return {};
        return QString::fromUtf8(name.trimmed());
    }
    bool key(const QString& keys) { return run({QStringLiteral("xdotool"), QStringLiteral("key"), keys}); }
    bool type(const QString& text) {
        return run(
            {QStringLiteral("xdotool"), QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }

    QImage screenshot(const QString& name) {
        const QString path = QDir::current().filePath(name);
        // A grab can fail with an X error when a window comes or goes during it (a panel, a menu): a few more tries.
        bool grabbed = false;
        for (int attempt = 0; attempt < 4 && !grabbed; ++attempt) {
            grabbed = run({QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"), path});
            if (!grabbed) QTest::qWait(200);
        }
        EXPECT_TRUE(grabbed) << "no screenshot could be taken";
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
        // Once, on a machine loaded by a whole test run beside it, the program ended before its window came up
        // (nothing on its standard error): the test then says how it ended and starts it once more.
        for (int attempt = 0; attempt < 2; ++attempt) {
            program.setProcessEnvironment(environment);
            program.setProcessChannelMode(programChannels);
            program.start(programPath, arguments);
            if (!program.waitForStarted()) return {};
            // A loaded machine can take long to bring a whole Qt Quick window up: the bound is generous.
            const QDeadlineTimer deadline(180000);
            bool ended = false;
            while (!deadline.hasExpired()) {
                QByteArray windowId;
                if (run({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), QStringLiteral("by Kestrolyn")},
                        &windowId, 30000) &&
                    !windowId.trimmed().isEmpty())
                    return QString::fromLatin1(windowId.split('\n').first().trimmed());
                if (program.waitForFinished(0)) {
                    ended = true;
                    break;
                }
                QThread::msleep(100);
            }
            if (!ended) return {};
            std::fprintf(stderr, "the program ended before its window came up (%s, code %d)%s\n",
                         program.exitStatus() == QProcess::CrashExit ? "crashed" : "exited", program.exitCode(),
                         attempt == 0 ? "; starting it once more" : "");
        }
        return {};
    }
    // A click at a point of the program's window, wherever the window manager placed it.
    bool clickInWindow(const QString& window, QPoint at) {
        return run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                    QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }
    // The window's size on the screen.
    QSize windowSize(const QString& window) {
        QByteArray shell;
        if (!run({QStringLiteral("xdotool"), QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window},
                 &shell))
            return {};
        QSize size;
        for (const QByteArray& line : shell.split('\n')) {
            if (line.startsWith("WIDTH=")) size.setWidth(line.mid(6).toInt());
            if (line.startsWith("HEIGHT=")) size.setHeight(line.mid(7).toInt());
        }
        return size;
    }
    // The window's top-left corner on the screen.
    QPoint windowOrigin(const QString& window) {
        QByteArray shell;
        if (!run({QStringLiteral("xdotool"), QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window},
                 &shell))
            return {};
        QPoint origin;
        for (const QByteArray& line : shell.split('\n')) {
            if (line.startsWith("X=")) origin.setX(line.mid(2).toInt());
            if (line.startsWith("Y=")) origin.setY(line.mid(2).toInt());
        }
        return origin;
    }
    bool clickAt(QPoint at) {
        return run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }

    // The program to start (a test may start a copy elsewhere) and where its standard error goes.
    QString programPath = QStringLiteral(LENSMERE_APP_PATH);
    QProcess::ProcessChannelMode programChannels = QProcess::ForwardedErrorChannel;
    // The screen's size and depth; a fixture may set another in its constructor.
    QString screenGeometry = QStringLiteral("1440x900x24");
    QTemporaryDir scratch;
    QProcess xvfb;
    QProcess program;
    QProcess windowManager;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString display;
};
