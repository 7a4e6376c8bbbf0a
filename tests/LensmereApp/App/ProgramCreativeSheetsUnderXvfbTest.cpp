// The whole program under Xvfb: the creative outputs sheet and the batch rename sheet, each opened from its menu
// shortcut over a folder of solid photos and grabbed for a person to look at.
#include "LensmereApp/App/ProgramUnderXvfb.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>

namespace {

class ProgramCreativeSheetsUnderXvfb : public ProgramUnderXvfb {
protected:
    // Starts the program on a folder of three red photos and gives its window the keyboard.
    void startOnFolder() {
        const QString folder = scratch.filePath("photos");
        QDir().mkpath(folder);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(TestImages::writeImage(QStringLiteral("%1/IMG_%2.png").arg(folder).arg(i),
                                               TestImages::makeSolid(300, 200, kPhoto)));
        const QString window = startProgram({folder});
        ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up";
        waitForScreen(QStringLiteral("xvfb-sheet-0-opened.png"),
                      [&](const QImage& image) { return near(image.pixelColor(kStage), kPhoto, 8); });
        ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
        ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("480"),
                         QStringLiteral("400"), QStringLiteral("click"), QStringLiteral("1")}));
    }
    // The sheet sits in the middle of the 1280 × 820 window; its padding at the trailing edge shows the frame's
    // fill where the photo showed before.
    QImage grabSheet(const char* keys, const QString& name, int sheetWidth) {
        EXPECT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("key"), QString::fromLatin1(keys)}));
        const QPoint padding(640 + sheetWidth / 2 - 8, 410);
        return waitForScreen(name, [&](const QImage& image) { return near(image.pixelColor(padding), kFrame, 6); });
    }
    static constexpr QColor kPhoto{210, 40, 40};
    static constexpr QColor kFrame{0x1c, 0x1d, 0x24};
    static constexpr QPoint kStage{200, 400};
};

}  // namespace

TEST_F(ProgramCreativeSheetsUnderXvfb, TheCreativeOutputsSheetOpensFromItsShortcut) {
    startOnFolder();
    const QImage shot = grabSheet("ctrl+alt+k", QStringLiteral("xvfb-sheet-creative.png"), 490);
    EXPECT_TRUE(near(shot.pixelColor(640 + 245 - 8, 410), kFrame, 6)) << "the sheet is drawn";
}

TEST_F(ProgramCreativeSheetsUnderXvfb, TheBatchRenameSheetOpensFromItsShortcut) {
    startOnFolder();
    const QImage shot = grabSheet("ctrl+alt+r", QStringLiteral("xvfb-sheet-rename.png"), 600);
    EXPECT_TRUE(near(shot.pixelColor(640 + 300 - 8, 410), kFrame, 6)) << "the sheet is drawn";
}
