// A culling session on a real generated folder, on the fake clock and the real services: mark, run a
// slideshow, compare with blink, find the duplicates, trash a spare copy into the private Trash,
// and find the marks again after the library store restarts.
#include "LensmereApp/ViewModels/Fakes/CommandFixture.h"

#include "KestKit/Desktop/DesktopServices.h"

#include <QDir>
#include <QFile>

namespace {

class CullingWorkflow : public CommandFixture {};

TEST_F(CullingWorkflow, SlideshowBlinkDuplicatesTrashAndMarksAfterARestart) {
    realSeams = true;
    const QImage scene = noisePicture(320, 240, 7);
    ASSERT_TRUE(TestImages::writeJpeg(photo("a-scene.jpg"), scene, 92));
    ASSERT_TRUE(TestImages::writeJpeg(photo("b-scene-copy.jpg"), scene, 92));
    ASSERT_TRUE(TestImages::writeImage(photo("c-noise.png"), noisePicture(320, 240, 8)));
    ASSERT_TRUE(TestImages::writeImage(photo("d-other.png"), noisePicture(200, 300, 9)));

    EditorViewModel& m = editor();
    m.openURLs({scratch.filePath("photos")});
    settle();
    ASSERT_EQ(names(), (QStringList{"a-scene.jpg", "b-scene-copy.jpg", "c-noise.png", "d-other.png"}));

    // Marks.
    m.setRating(4);
    m.setColorLabel(PhotoColorLabel::purple, photo("c-noise.png"));
    m.selectImage(3, false);
    settle();
    m.toggleCurrentFavorite();

    // Slideshow: every three seconds the next image, wrapping to the first.
    m.toggleSlideshow();
    QStringList shown;
    for (int i = 0; i < 3; ++i) {
        scheduler->advance(3000);
        settle();
        shown << current();
    }
    EXPECT_EQ(shown, (QStringList{"a-scene.jpg", "b-scene-copy.jpg", "c-noise.png"}));
    m.toggleSlideshow();
    scheduler->advance(9000);
    EXPECT_EQ(current(), "c-noise.png");

    // Compare with an automatic blink.
    m.toggleSideBySideCompare();
    settle();
    EXPECT_EQ(m.secondaryCompareName(), "d-other.png");
    EXPECT_EQ(m.secondaryCompareImage().size(), QSize(200, 300));
    m.chooseCompareLayout(EditorViewModel::CompareLayoutMode::blink);
    m.toggleBlinkAuto();
    QList<bool> sides;
    for (int i = 0; i < 4; ++i) {
        scheduler->advance(EditorViewModel::kBlinkMilliseconds);
        sides << m.isBlinkShowingSecondary();
    }
    EXPECT_EQ(sides, (QList<bool>{true, false, true, false}));
    m.toggleSideBySideCompare();
    EXPECT_FALSE(m.isBlinkAutoRunning());

    // Duplicates: the scene and its copy.
    m.runDuplicateScan();
    settle();
    ASSERT_EQ(m.duplicateGroups().size(), 1);
    EXPECT_EQ(m.duplicateGroups().first().urls.size(), 2);
    EXPECT_TRUE(m.duplicateResultSummary()->startsWith(QString::fromUtf8("✓ Found 1 group(s) covering 2 photos (")));

    // Trash the spare copy: into the private Trash, out of the list and the groups; the image in
    // view stays.
    m.trashURLFromDuplicateGroup(photo("b-scene-copy.jpg"));
    EXPECT_FALSE(m.toastIsError()) << m.toastMessage()->toStdString();
    EXPECT_FALSE(QFile::exists(photo("b-scene-copy.jpg")));
    EXPECT_TRUE(QFile::exists(FreedesktopTrash::homeTrashDirectory() + "/files/b-scene-copy.jpg"));
    EXPECT_EQ(names(), (QStringList{"a-scene.jpg", "c-noise.png", "d-other.png"}));
    EXPECT_EQ(current(), "c-noise.png");
    EXPECT_TRUE(m.duplicateGroups().isEmpty());

    // A new view model reads the library file again.
    model.reset();
    EditorViewModel& again = editor();
    again.openURLs({scratch.filePath("photos")});
    settle();
    EXPECT_EQ(again.rating(photo("a-scene.jpg")), 4);
    EXPECT_EQ(again.colorLabel(photo("c-noise.png")), PhotoColorLabel::purple);
    again.selectImage(2, false);
    EXPECT_TRUE(again.isCurrentFavorite());
    EXPECT_EQ(again.favoriteCountInFolder(), 1);
}

}  // namespace
