// The EXIF tab's location map in the real program under Xvfb. A launch with a photo maps no library of the web
// engine; the EXIF tab of a photo with a position opens the map's plugin, which maps it, and the map page (served by
// a loopback stub) comes up in the GPS block. A copy of the program without its plugin shows the block's link only,
// maps nothing of the web engine and says nothing about it on its standard error.
#include "LensmereApp/App/ProgramUnderXvfb.h"
#include "support/LoopbackHttpStub.h"
#include "support/TestImages.h"
#include "support/TestMetadata.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace {

// The web engine's libraries the process has mapped, by file name.
QStringList mappedWebEngine(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("(no maps)")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        const QString name = QFileInfo(path).fileName();
        if (line.contains('/') && name.contains(QLatin1String("WebEngine")) && !found.contains(name)) found << name;
    }
    return found;
}

// Whether the screen shows a block of this colour at least `width` × `height` in the inspector's column.
bool showsBlock(const QImage& shot, const QColor& colour, int width, int height) {
    int rows = 0;
    for (int y = 100; y < shot.height() && rows < height; ++y) {
        int run = 0, longest = 0;
        for (int x = 960; x < std::min(shot.width(), 1280); ++x) {
            run = near(shot.pixelColor(x, y), colour, 3) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        rows = longest >= width ? rows + 1 : 0;
    }
    return rows >= height;
}

class ProgramMapUnderXvfb : public ProgramUnderXvfb {
protected:
    // A grey photo taken in Istanbul, open in a program pointed at the stub; its window shows the photo.
    QString openPhotoWithPosition() {
        const QString folder = scratch.filePath("photos");
        QDir().mkpath(folder);
        const QString photo = folder + "/istanbul.jpg";
        if (!TestImages::writeImage(photo, TestImages::makeSolid(300, 200, grey))) return {};
        if (!TestMetadata::tag(photo, {{"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                       {"Exif.GPSInfo.GPSLatitude", "41/1 0/1 2952/100"},
                                       {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                                       {"Exif.GPSInfo.GPSLongitude", "28/1 58/1 4224/100"}}))
            return {};
        environment.insert(QStringLiteral("LENSMERE_MAP_ENDPOINT"), stub.origin() + QStringLiteral("/maps"));
        const QString window = startProgram({photo});
        if (window.isEmpty()) return {};
        const QImage shot = waitForScreen(QStringLiteral("xvfb-map-1-opened.png"), [&](const QImage& image) {
            return near(image.pixelColor(stageCentre), grey, 8);
        });
        return near(shot.pixelColor(stageCentre), grey, 8) ? window : QString();
    }

    // Selects the inspector's EXIF tab (the fifth, at the window's top right) and scrolls the tab to its end, where
    // the GPS block is; returns once the tab shows selected.
    bool showExifTabsEnd(const QString& window) {
        if (!clickInWindow(window, exifTab)) return false;
        const QImage shot = waitForScreen(QStringLiteral("xvfb-map-2-exif.png"), [&](const QImage& image) {
            const QColor tab = image.pixelColor(exifTab + QPoint(-20, -11));
            return tab.blue() > 200 && tab.red() < 140;
        });
        QStringList wheel{QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("1120"),
                          QStringLiteral("500")};
        for (int i = 0; i < 20; ++i)
            wheel << QStringLiteral("click") << QStringLiteral("5");
        return run(wheel);
    }

    const QColor grey{110, 110, 110};
    const QPoint stageCentre{480, 400};
    const QPoint exifTab{1241, 81};
    // The map page of the stub paints itself in this colour; the map's frame is this dark grey before it does.
    const QColor pageColour{200, 40, 160};
    const QColor frameColour{0x14, 0x16, 0x1a};
    LoopbackHttpStub stub;
};

}  // namespace

TEST_F(ProgramMapUnderXvfb, ALaunchMapsNoWebEngineAndTheExifTabsMapOpensItAndShowsThePage) {
    stub.serveWith([](const LoopbackHttpStub::Request& request) {
        LoopbackHttpStub::Reply reply;
        if (request.path() == "/maps") {
            reply.contentType = "text/html";
            reply.body = "<!doctype html><html><body style=\"margin:0;background:rgb(200,40,160)\"></body></html>";
        } else {
            reply.status = 404;
            reply.reason = "Not Found";
        }
        return reply;
    });
    const QString window = openPhotoWithPosition();
    ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up with the photo";
    EXPECT_EQ(mappedWebEngine(program.processId()), QStringList()) << "a launch maps none of the web engine";

    ASSERT_TRUE(showExifTabsEnd(window));
    EXPECT_TRUE(
        waitFor([&] { return mappedWebEngine(program.processId()).contains("libQt6WebEngineCore.so.6.4.2"); }, 120000))
        << "showing the map opened the web engine: " << mappedWebEngine(program.processId()).join(' ').toStdString();
    const QImage shot = waitForScreen(QStringLiteral("xvfb-map-3-page.png"),
                                      [&](const QImage& image) { return showsBlock(image, pageColour, 250, 120); });
    EXPECT_TRUE(showsBlock(shot, pageColour, 250, 120)) << "the map's page shows in the GPS block";
    QStringList targets;
    for (const LoopbackHttpStub::Request& request : stub.requests())
        targets << QString::fromLatin1(request.target);
    EXPECT_FALSE(
        targets.filter(QRegularExpression(QStringLiteral("^/maps\\?q=41\\.008\\d*,28\\.978\\d*&z=15&output=embed$")))
            .isEmpty())
        << targets.join(' ').toStdString();
}

TEST_F(ProgramMapUnderXvfb, WithoutItsPluginTheGpsBlockShowsItsLinkOnlyAndSaysNothing) {
    stub.refuse();
    // The program's own file under another folder: its plugin is not beside it there.
    QDir().mkpath(scratch.filePath("bin"));
    programPath = scratch.filePath("bin/Lensmere");
    if (::link(LENSMERE_APP_PATH, QFile::encodeName(programPath).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(LENSMERE_APP_PATH), programPath)) << programPath.toStdString();
    }
    programChannels = QProcess::SeparateChannels;
    const QString window = openPhotoWithPosition();
    ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up with the photo";

    ASSERT_TRUE(showExifTabsEnd(window));
    // Once the scrolled tab stands still, its end is the link's row, without the map's frame under it.
    QImage previous;
    const QImage shot = waitForScreen(QStringLiteral("xvfb-map-4-no-plugin.png"), [&](const QImage& image) {
        const bool still = image == previous;
        previous = image;
        return still;
    });
    EXPECT_FALSE(showsBlock(shot, frameColour, 250, 120)) << "no map frame without the plugin";
    EXPECT_EQ(mappedWebEngine(program.processId()), QStringList());
    program.kill();
    program.waitForFinished();
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_FALSE(errors.contains(QLatin1String("map"), Qt::CaseInsensitive)) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QLatin1String("WebEngine"))) << errors.toStdString();
}
