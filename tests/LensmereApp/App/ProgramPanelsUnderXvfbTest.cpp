// The whole program under Xvfb with a window manager, through its real file panels: a path is typed into each panel
// and Return pressed, as a user would, and the files on disk are checked. Also the shipped language packs: choosing
// Deutsch in the language menu shows German texts. Screenshots land in the build folder (xvfb-panels-*.png).
#include "KestKit/Localization/KestReleaseLogReader.h"
#include "LensmereApp/App/ProgramUnderXvfb.h"
#include "support/TestImages.h"
#include "support/TestMetadata.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Places in the 1280 × 820 window (its own coordinates), as the sheets lay out there.
constexpr QPoint kStage{300, 400};
constexpr QPoint kExportResizeSwitch{457, 488};
constexpr QPoint kExportWidthField{498, 513};
constexpr QPoint kExportSaveWithSize{799, 605};
constexpr QPoint kBatchExportToFolder{775, 574};
constexpr QPoint kBatchCloseAfterOutcome{664, 596};
constexpr QPoint kCreativeGenerateAndSave{794, 578};
constexpr QPoint kLanguageButton{1241, 25};
// The language menu opens below its button; Deutsch is its fifteenth language row.
constexpr QPoint kDeutschInLanguageMenu{1060, 432};
const QColor kAccent(0x5b, 0x6c, 0xf9);
const QColor kSheetGround(0x1c, 0x1d, 0x24);

class ProgramPanelsUnderXvfb : public ProgramUnderXvfb {
protected:
    // The program over `folder` (or its file `opened`), with the keyboard.
    void startOn(const QString& opened, const QColor& photo) {
        ASSERT_TRUE(startWindowManager()) << "the window manager did not come up";
        window = startProgram({opened});
        ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up";
        ASSERT_TRUE(waitFor([&] { return activeWindow() == window; })) << "the window manager gave it no keyboard";
        ASSERT_TRUE(showsOnStage(photo, "xvfb-panels-0-opened.png")) << "the photo is on the stage";
    }
    QColor windowPixel(const QImage& shot, QPoint at) { return shot.pixelColor(windowOrigin(window) + at); }
    bool showsOnStage(const QColor& photo, const char* name) {
        const QImage shot = waitForScreen(QString::fromLatin1(name), [&](const QImage& image) {
            return near(windowPixel(image, kStage), photo, 12);
        });
        return near(windowPixel(shot, kStage), photo, 12);
    }
    // A sheet of this width covers the stage's middle with its ground.
    bool sheetShown(int width, const char* name) {
        const QPoint padding(640 - width / 2 + 8, 410);
        const QImage shot = waitForScreen(QString::fromLatin1(name), [&](const QImage& image) {
            return near(windowPixel(image, padding), kSheetGround, 6);
        });
        return near(windowPixel(shot, padding), kSheetGround, 6);
    }
    // Waits for a panel (a window of its own with the keyboard) with this title.
    bool panelShown(const QString& title) {
        return waitFor([&] {
            const QString active = activeWindow();
            return !active.isEmpty() && active != window && windowName(active) == title;
        });
    }
    // Types a path over the panel's proposed name and confirms it.
    void answerPanel(const QString& path) {
        ASSERT_TRUE(key(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(type(path));
        ASSERT_TRUE(key(QStringLiteral("Return")));
    }
    bool backToWindow() {
        return waitFor([&] { return activeWindow() == window; });
    }

    QString window;
};

QImage decoded(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read();
}

}  // namespace

TEST_F(ProgramPanelsUnderXvfb, ExportBatchAndContactSheetWriteWhereThePanelsSay) {
    const QString folder = scratch.filePath("photos");
    const QString out = scratch.filePath("out");
    QDir().mkpath(folder);
    QDir().mkpath(out + "/batch");
    const QColor photo(200, 60, 40);
    QStringList originals;
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i);
        // Stored on its side: shown upright, 400 × 600.
        ASSERT_TRUE(TestImages::writeJpeg(path, TestImages::makeSolid(600, 400, photo), 90, 6));
        ASSERT_TRUE(TestMetadata::tag(path, {{"Exif.Image.Make", "Kestrel Test"}}));
        originals << path;
    }
    QList<QByteArray> originalBytes;
    for (const QString& path : originals)
        originalBytes << TestImages::readBytes(path);
    startOn(originals.first(), photo);

    // Export at a width of 300 through the save panel; a cancelled panel first writes nothing.
    ASSERT_TRUE(key(QStringLiteral("ctrl+shift+e")));
    ASSERT_TRUE(sheetShown(440, "xvfb-panels-1-export-sheet.png"));
    ASSERT_TRUE(clickInWindow(window, kExportResizeSwitch));
    // The size fields come in below the switch, darker than the sheet's ground.
    const auto fieldShown = [&](const QImage& image) {
        return !near(windowPixel(image, kExportWidthField), kSheetGround, 3);
    };
    ASSERT_TRUE(fieldShown(waitForScreen(QStringLiteral("xvfb-panels-1-size-fields.png"), fieldShown)));
    ASSERT_TRUE(clickInWindow(window, kExportWidthField));
    ASSERT_TRUE(key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(type(QStringLiteral("300")));
    ASSERT_TRUE(key(QStringLiteral("Tab")));
    ASSERT_TRUE(clickInWindow(window, kExportSaveWithSize));
    ASSERT_TRUE(panelShown(QStringLiteral("Save As"))) << "Save… opens the save panel";
    screenshot(QStringLiteral("xvfb-panels-2-save-panel.png"));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(backToWindow());
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty()) << "a cancelled panel writes nothing";
    EXPECT_TRUE(sheetShown(440, "xvfb-panels-3-after-cancel.png")) << "and leaves the sheet open";

    ASSERT_TRUE(clickInWindow(window, kExportSaveWithSize));
    ASSERT_TRUE(panelShown(QStringLiteral("Save As")));
    answerPanel(out + "/first");  // no extension typed: the format's is added
    const QString exported = out + "/first.jpg";
    ASSERT_TRUE(waitFor([&] { return !decoded(exported).isNull(); })) << "the export is written where typed";
    EXPECT_EQ(decoded(exported).size(), QSize(300, 450)) << "upright, at the asked width";
    EXPECT_EQ(TestMetadata::read(exported, "Exif.Image.Orientation"), QString("1"));
    EXPECT_EQ(TestMetadata::read(exported, "Exif.Image.Make"), QString("Kestrel Test"));
    ASSERT_TRUE(backToWindow());
    EXPECT_TRUE(showsOnStage(photo, "xvfb-panels-4-exported.png")) << "the sheet closes after the export";

    // Batch export into a folder chosen in the folder panel.
    ASSERT_TRUE(key(QStringLiteral("ctrl+shift+b")));
    ASSERT_TRUE(sheetShown(450, "xvfb-panels-5-batch-sheet.png"));
    ASSERT_TRUE(clickInWindow(window, kBatchExportToFolder));
    ASSERT_TRUE(panelShown(QStringLiteral("Find Directory"))) << "Export to Folder… opens the folder panel";
    answerPanel(out + "/batch");
    const auto batchWritten = [&] {
        const QStringList names = QDir(out + "/batch").entryList(QDir::Files);
        if (names != QStringList{"IMG_0.jpg", "IMG_1.jpg", "IMG_2.jpg"}) return false;
        for (const QString& name : names)
            if (decoded(out + "/batch/" + name).isNull()) return false;
        return true;
    };
    EXPECT_TRUE(waitFor(batchWritten)) << QDir(out + "/batch").entryList(QDir::Files).join(' ').toStdString();
    ASSERT_TRUE(backToWindow());
    screenshot(QStringLiteral("xvfb-panels-6-batch-done.png"));
    ASSERT_TRUE(clickInWindow(window, kBatchCloseAfterOutcome));
    ASSERT_TRUE(showsOnStage(photo, "xvfb-panels-7-batch-closed.png"));

    // A contact sheet through the save panel of its kind, proposed as a PDF.
    ASSERT_TRUE(key(QStringLiteral("ctrl+alt+k")));
    ASSERT_TRUE(sheetShown(490, "xvfb-panels-8-creative-sheet.png"));
    ASSERT_TRUE(clickInWindow(window, kCreativeGenerateAndSave));
    ASSERT_TRUE(panelShown(QStringLiteral("Save As"))) << "Generate & Save… opens the save panel";
    screenshot(QStringLiteral("xvfb-panels-9-contact-sheet-panel.png"));
    answerPanel(out + "/sheet");
    const QString sheet = out + "/sheet.pdf";
    ASSERT_TRUE(waitFor([&] {
        const QByteArray bytes = TestImages::readBytes(sheet);
        return bytes.startsWith("%PDF") && bytes.trimmed().endsWith("%%EOF");
    })) << "the contact sheet is written as a PDF where typed";
    EXPECT_EQ(TestImages::readBytes(sheet).count("/Type /Page\n"), 1) << "three photos fit one page";

    for (qsizetype i = 0; i < originals.size(); ++i)
        EXPECT_EQ(TestImages::readBytes(originals.at(i)), originalBytes.at(i)) << "untouched: " << i;
}

TEST_F(ProgramPanelsUnderXvfb, TheOpenPanelOpensFoldersAndSeveralFiles) {
    const QString first = scratch.filePath("first");
    const QString second = scratch.filePath("second");
    QDir().mkpath(first);
    QDir().mkpath(second);
    const QColor red(200, 60, 40), green(40, 160, 60), blue(50, 70, 200);
    ASSERT_TRUE(TestImages::writeImage(first + "/a.png", TestImages::makeSolid(300, 200, red)));
    ASSERT_TRUE(TestImages::writeImage(second + "/b.png", TestImages::makeSolid(300, 200, green)));
    ASSERT_TRUE(TestImages::writeImage(second + "/c.png", TestImages::makeSolid(300, 200, blue)));
    startOn(first, red);

    // A folder typed into the open panel opens that folder.
    ASSERT_TRUE(key(QStringLiteral("ctrl+o")));
    ASSERT_TRUE(panelShown(QStringLiteral("Open")));
    screenshot(QStringLiteral("xvfb-panels-open-panel.png"));
    answerPanel(second);
    ASSERT_TRUE(backToWindow());
    EXPECT_TRUE(showsOnStage(green, "xvfb-panels-open-folder.png")) << "the chosen folder's first photo";

    // Several files at once become the list, in name order.
    ASSERT_TRUE(key(QStringLiteral("ctrl+o")));
    ASSERT_TRUE(panelShown(QStringLiteral("Open")));
    answerPanel(QStringLiteral("\"%1/c.png\" \"%2/a.png\"").arg(second, first));
    ASSERT_TRUE(backToWindow());
    EXPECT_TRUE(showsOnStage(red, "xvfb-panels-open-files.png")) << "a.png comes first by name";
    ASSERT_TRUE(key(QStringLiteral("Right")));
    EXPECT_TRUE(showsOnStage(blue, "xvfb-panels-open-files-next.png")) << "then c.png";
}

TEST_F(ProgramPanelsUnderXvfb, ChoosingDeutschShowsTheShippedGermanTexts) {
    // The built program finds its shipped files where an installed one does: ../share/lensmere beside it.
    const QString shipped = QFileInfo(QStringLiteral(LENSMERE_APP_PATH)).absolutePath() + "/../share/lensmere";
    EXPECT_TRUE(QFileInfo(shipped + "/Localizations/de.json").isFile());
    EXPECT_FALSE(KestReleaseLogReader::loadBundled(std::nullopt, {shipped}).isEmpty());

    const QString folder = scratch.filePath("photos");
    QDir().mkpath(folder);
    const QColor photo(200, 60, 40);
    ASSERT_TRUE(TestImages::writeImage(folder + "/a.png", TestImages::makeSolid(600, 400, photo)));
    ASSERT_TRUE(QStandardPaths::findExecutable(QStringLiteral("tesseract")).size() > 0)
        << "tesseract reads the screen's texts: scripts/setup installs it";
    startOn(folder, photo);

    // The inspector's texts, read off the screen.
    const auto inspectorText = [&](const QString& name) {
        const QImage shot = screenshot(name);
        const QPoint origin = windowOrigin(window);
        const QString crop = QDir::current().filePath(name + ".crop.png");
        // Its light, colour and detail block, enlarged and as dark text on light, as the reader reads best.
        QImage block = shot.copy(QRect(origin + QPoint(960, 680), QSize(320, 140)))
                           .scaled(640, 280, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_Grayscale8);
        block.invertPixels();
        block.save(crop);
        QByteArray text;
        run({QStringLiteral("tesseract"), crop, QStringLiteral("-")}, &text);
        return QString::fromUtf8(text);
    };
    EXPECT_TRUE(waitFor([&] { return inspectorText("xvfb-panels-english.png").contains("Exposure"); }));
    // Where Deutsch will be, the inspector shows until the menu opens over it.
    const QColor underMenu =
        windowPixel(screenshot(QStringLiteral("xvfb-panels-before-menu.png")), kDeutschInLanguageMenu);
    ASSERT_TRUE(clickInWindow(window, kLanguageButton));
    const auto menuOpen = [&](const QImage& image) {
        QColor seen = windowPixel(image, kDeutschInLanguageMenu);
        return std::abs(seen.red() - underMenu.red()) + std::abs(seen.green() - underMenu.green()) +
                   std::abs(seen.blue() - underMenu.blue()) >
               12;
    };
    const QImage menu = waitForScreen(QStringLiteral("xvfb-panels-language-menu.png"), menuOpen);
    ASSERT_TRUE(menuOpen(menu)) << "the language menu opens";
    ASSERT_TRUE(clickInWindow(window, kDeutschInLanguageMenu));
    EXPECT_TRUE(waitFor([&] { return inspectorText("xvfb-panels-deutsch.png").contains("Belichtung"); }))
        << "the German pack's word for Exposure";
}

namespace {

// More places in the window, for the workflow below.
constexpr QPoint kCentre{480, 400};
constexpr QPoint kExifTab{1241, 79};
constexpr QPoint kFourthStar{1071, 169};
constexpr QPoint kRedLabel{993, 196};
constexpr QPoint kGreenLabel{1071, 196};
constexpr QPoint kCreativeCloseAfterOutcome{677, 605};
constexpr QPoint kRenameFiles{867, 619};
constexpr QPoint kUndoLastRename{642, 641};
constexpr QPoint kRenameCloseAfterOutcome{767, 641};
constexpr QPoint kRenameSheetTopWithOutcome{640, 155};
constexpr QPoint kUndoLastRenameFill{575, 641};

QJsonObject libraryState(const QString& dataFolder) {
    return QJsonDocument::fromJson(TestImages::readBytes(dataFolder + "/Lensmere/library_state.json")).object();
}

}  // namespace

// A session as a photographer has it: cull a folder with keys and clicks, edit and save in place, export, batch
// export, a contact sheet, a rename and its undo; then every file on disk is checked, the originals byte for byte.
TEST_F(ProgramPanelsUnderXvfb, ACullingAndOutputSessionLeavesEveryFileAsItShould) {
    const QString folder = scratch.filePath("photos");
    const QString out = scratch.filePath("out");
    QDir().mkpath(folder);
    QDir().mkpath(out + "/batch");
    const QList<QColor> colours{QColor(200, 60, 40), QColor(40, 160, 60), QColor(50, 70, 200)};
    QStringList originals;
    QList<QByteArray> originalBytes;
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i);
        ASSERT_TRUE(TestImages::writeJpeg(path, TestImages::makeSolid(600, 400, colours.at(i))));
        originals << path;
        originalBytes << TestImages::readBytes(path);
    }
    ASSERT_TRUE(startWindowManager());
    window = startProgram({folder});
    ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up";
    ASSERT_TRUE(waitFor([&] { return activeWindow() == window; }));
    const auto shows = [&](int photo, const char* name) {
        const QImage shot = waitForScreen(QString::fromLatin1(name), [&](const QImage& image) {
            return near(windowPixel(image, kCentre), colours.at(photo), 12);
        });
        return near(windowPixel(shot, kCentre), colours.at(photo), 12);
    };
    ASSERT_TRUE(shows(0, "xvfb-flow-0-opened.png"));

    // Culling: next and previous (wrapping), a rating, labels and a favourite, the grid and back.
    ASSERT_TRUE(key("Right"));
    EXPECT_TRUE(shows(1, "xvfb-flow-1-next.png"));
    ASSERT_TRUE(key("Left"));
    ASSERT_TRUE(key("Left"));
    EXPECT_TRUE(shows(2, "xvfb-flow-2-wrapped.png")) << "previous from the first is the last";
    ASSERT_TRUE(key("Right"));
    ASSERT_TRUE(shows(0, "xvfb-flow-3-back.png"));
    ASSERT_TRUE(clickInWindow(window, kExifTab));
    ASSERT_TRUE(clickInWindow(window, kFourthStar));
    ASSERT_TRUE(clickInWindow(window, kRedLabel));
    ASSERT_TRUE(run({"xdotool", "mousemove", "--window", window, "480", "400"}));
    ASSERT_TRUE(key("f"));
    ASSERT_TRUE(key("Right"));
    ASSERT_TRUE(shows(1, "xvfb-flow-4-second.png"));
    ASSERT_TRUE(clickInWindow(window, kGreenLabel));
    // Off the label, so that its tooltip goes: the image keys stay off while a tooltip shows.
    ASSERT_TRUE(run({"xdotool", "mousemove", "--window", window, "480", "400"}));
    const QString data = scratch.filePath("data");
    const auto marked = [&](const QStringList& names) {
        const QJsonObject state = libraryState(data);
        const QString first = folder + "/" + names.at(0), second = folder + "/" + names.at(1);
        return state.value("ratings").toObject().value(first).toInt() == 4 &&
               state.value("colorLabels").toObject().value(first).toString() == "red" &&
               state.value("colorLabels").toObject().value(second).toString() == "green" &&
               state.value("favoritePaths").toArray().contains(first) && state.value("ratings").toObject().size() == 1;
    };
    EXPECT_TRUE(waitFor([&] {
        return marked({"IMG_0.jpg", "IMG_1.jpg"});
    })) << TestImages::readBytes(data + "/Lensmere/library_state.json").toStdString();
    ASSERT_TRUE(key("g"));
    EXPECT_TRUE(waitFor([&] {
        return !near(windowPixel(screenshot("xvfb-flow-5-grid.png"), kCentre), colours.at(1), 12);
    })) << "the grid replaces the photo";
    ASSERT_TRUE(key("g"));
    EXPECT_TRUE(shows(1, "xvfb-flow-6-single.png"));
    ASSERT_TRUE(key("Left"));
    ASSERT_TRUE(shows(0, "xvfb-flow-7-first.png"));

    // An edit saved in place: the first photo turns upright on disk.
    ASSERT_TRUE(key("ctrl+r"));
    ASSERT_TRUE(key("ctrl+s"));
    EXPECT_TRUE(waitFor([&] { return decoded(originals.at(0)).size() == QSize(400, 600); })) << "rotated on disk";

    // Export, batch export and a contact sheet through the real panels.
    ASSERT_TRUE(key("ctrl+shift+e"));
    ASSERT_TRUE(sheetShown(440, "xvfb-flow-8-export.png"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(panelShown("Save As")) << "Return in the export sheet opens the save panel";
    answerPanel(out + "/export.jpg");
    EXPECT_TRUE(waitFor([&] { return decoded(out + "/export.jpg").size() == QSize(400, 600); }));
    ASSERT_TRUE(backToWindow());
    ASSERT_TRUE(shows(0, "xvfb-flow-9-exported.png"));

    ASSERT_TRUE(key("ctrl+shift+b"));
    ASSERT_TRUE(sheetShown(450, "xvfb-flow-10-batch.png"));
    ASSERT_TRUE(clickInWindow(window, kBatchExportToFolder));
    ASSERT_TRUE(panelShown("Find Directory"));
    answerPanel(out + "/batch");
    EXPECT_TRUE(waitFor([&] {
        const QStringList names = QDir(out + "/batch").entryList(QDir::Files);
        return names == QStringList{"IMG_0.jpg", "IMG_1.jpg", "IMG_2.jpg"} &&
               decoded(out + "/batch/IMG_0.jpg").size() == QSize(400, 600) &&
               !decoded(out + "/batch/IMG_2.jpg").isNull();
    }));
    ASSERT_TRUE(backToWindow());
    ASSERT_TRUE(clickInWindow(window, kBatchCloseAfterOutcome));
    ASSERT_TRUE(shows(0, "xvfb-flow-11-batch-closed.png"));

    ASSERT_TRUE(key("ctrl+alt+k"));
    ASSERT_TRUE(sheetShown(490, "xvfb-flow-12-creative.png"));
    ASSERT_TRUE(clickInWindow(window, kCreativeGenerateAndSave));
    ASSERT_TRUE(panelShown("Save As"));
    answerPanel(out + "/contact");
    EXPECT_TRUE(waitFor([&] { return TestImages::readBytes(out + "/contact.pdf").trimmed().endsWith("%%EOF"); }));
    ASSERT_TRUE(backToWindow());
    ASSERT_TRUE(clickInWindow(window, kCreativeCloseAfterOutcome));
    ASSERT_TRUE(shows(0, "xvfb-flow-13-creative-closed.png"));

    // A rename with the sheet's own pattern, and its undo; the marks follow the files both ways.
    ASSERT_TRUE(key("ctrl+alt+r"));
    ASSERT_TRUE(sheetShown(600, "xvfb-flow-14-rename.png"));
    ASSERT_TRUE(clickInWindow(window, kRenameFiles));
    const QStringList renamed{"IMG_0_001.jpg", "IMG_1_002.jpg", "IMG_2_003.jpg"};
    EXPECT_TRUE(waitFor([&] { return QDir(folder).entryList(QDir::Files) == renamed; }))
        << QDir(folder).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_TRUE(waitFor([&] { return marked({"IMG_0_001.jpg", "IMG_1_002.jpg"}); }));
    // The sheet grows by its outcome line and shows the undo button.
    const auto undoShown = [&](const QImage& image) {
        return near(windowPixel(image, kRenameSheetTopWithOutcome), kSheetGround, 6) &&
               !near(windowPixel(image, kUndoLastRenameFill), kSheetGround, 6);
    };
    ASSERT_TRUE(undoShown(waitForScreen("xvfb-flow-15-renamed.png", undoShown)));
    ASSERT_TRUE(clickInWindow(window, kUndoLastRename));
    const QStringList names{"IMG_0.jpg", "IMG_1.jpg", "IMG_2.jpg"};
    EXPECT_TRUE(waitFor([&] { return QDir(folder).entryList(QDir::Files) == names; }));
    EXPECT_TRUE(waitFor([&] { return marked(names); }));
    const auto undoGone = [&](const QImage& image) {
        return near(windowPixel(image, kUndoLastRenameFill), kSheetGround, 6);
    };
    ASSERT_TRUE(undoGone(waitForScreen("xvfb-flow-15-undone.png", undoGone)));
    ASSERT_TRUE(clickInWindow(window, kRenameCloseAfterOutcome));
    EXPECT_TRUE(shows(0, "xvfb-flow-16-done.png"));

    // Every file: the originals but the one saved in place byte for byte, nothing else beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), names);
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(TestImages::readBytes(originals.at(i)), originalBytes.at(i)) << i;
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"contact.pdf", "export.jpg"}));
}

namespace {

// A small laptop screen.
class ProgramOnASmallScreen : public ProgramUnderXvfb {
protected:
    ProgramOnASmallScreen() { screenGeometry = QStringLiteral("1024x640x24"); }
};

}  // namespace

TEST_F(ProgramOnASmallScreen, TheFirstWindowFitsTheScreen) {
    const QString folder = scratch.filePath("photos");
    QDir().mkpath(folder);
    const QColor photo(200, 60, 40);
    ASSERT_TRUE(TestImages::writeImage(folder + "/a.png", TestImages::makeSolid(600, 400, photo)));
    ASSERT_TRUE(startWindowManager());
    const QString window = startProgram({folder});
    ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up";
    // The whole window on the screen: the toolbar's far end and the filmstrip's bottom edge included.
    const QImage shot = waitForScreen(QStringLiteral("xvfb-small-screen.png"),
                                      [&](const QImage& image) { return near(image.pixelColor(300, 300), photo, 12); });
    const QSize size = windowSize(window);
    const QPoint origin = windowOrigin(window);
    EXPECT_LE(size.width(), 1024);
    EXPECT_LE(size.height(), 640);
    EXPECT_GE(origin.x(), 0);
    EXPECT_GE(origin.y(), 0);
    EXPECT_LE(origin.x() + size.width(), 1024);
    EXPECT_LE(origin.y() + size.height(), 640);
    EXPECT_TRUE(near(shot.pixelColor(300, 300), photo, 12)) << "the photo shows";
}
