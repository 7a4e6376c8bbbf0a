// Every test binary runs under one QGuiApplication on the offscreen platform, so QImage, QPainter
// and fonts behave as they do in the programs. Each test process has a settings folder of its own:
// the tests run side by side, and one that stores the interface language or a settings key must not
// change what another reads (children it starts inherit the same folder).
#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir settings(QDir::tempPath() + QStringLiteral("/lensmere-test-config-XXXXXX"));
    if (settings.isValid()) qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
