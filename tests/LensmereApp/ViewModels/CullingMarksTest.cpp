// Culling marks: rating with the clamp and the same-value toggle, labels, favourites, the file key
// that a ".." path shares, the toasts, persistence at once, and a failed write told as an error.
#include "LensmereApp/ViewModels/Fakes/CommandFixture.h"

#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"

#include <QDir>
#include <functional>

namespace {

class CullingMarks : public CommandFixture {};

TEST_F(CullingMarks, RatingsClampToggleAndTellWhatHappened) {
    struct Step {
        int value;
        bool otherFile;
        int expectedInView;
        const char* toast;
    };
    // The steps build on each other. The first 7 is clamped to 5 and stored; the second is clamped
    // to 5 again, equals the stored value and so clears it. -2 is clamped to 0, and 0 always reads
    // as a clear, never as a toggle. The 3 goes to the other file, so the image in view stays at
    // 0.
    const Step steps[] = {
        {4, false, 4, "Rated 4 ★"},       {7, false, 5, "Rated 5 ★"},      {7, false, 0, "Rating cleared"},
        {-2, false, 0, "Rating cleared"}, {0, false, 0, "Rating cleared"}, {3, true, 0, "Rated 3 ★"},
        {2, false, 2, "Rated 2 ★"},
    };
    EditorViewModel& m = openFolder(2);
    const QString other = photo("1.png");
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.value << (s.otherFile ? " other" : ""));
        // Without a path the rating goes to the image in view, the first one of the folder.
        m.setRating(s.value, s.otherFile ? std::optional<QString>(other) : std::nullopt);
        EXPECT_EQ(m.rating(photo("0.png")), s.expectedInView);
        EXPECT_EQ(m.toastMessage(), QString::fromUtf8(s.toast));
        EXPECT_FALSE(m.toastIsError());
    }
    // The last step rated the image in view, and the other file's stars must survive that.
    EXPECT_EQ(m.rating(other), 3);
    EXPECT_EQ(m.photoRatings(), FavoritesAndPresetsStore().allRatings());  // on disk at once
    // Ratings stay out of the undo history, so undoing an edit cannot take back a star.
    EXPECT_TRUE(m.undoStack().isEmpty());
}

TEST_F(CullingMarks, LabelsToggleAndFavouritesCount) {
    EditorViewModel& m = openFolder(3);
    m.setColorLabel(PhotoColorLabel::blue);
    EXPECT_EQ(m.colorLabel(photo("0.png")), PhotoColorLabel::blue);
    EXPECT_EQ(m.toastMessage(), "Label: Blue");
    m.setColorLabel(PhotoColorLabel::blue);
    EXPECT_EQ(m.colorLabel(photo("0.png")), PhotoColorLabel::none);
    EXPECT_EQ(m.toastMessage(), "Color label cleared");
    // Clearing a label that was not set still gives the toast, so the command never seems to have
    // been ignored.
    m.setColorLabel(PhotoColorLabel::none, photo("2.png"));
    EXPECT_EQ(m.toastMessage(), "Color label cleared");

    EXPECT_FALSE(m.isCurrentFavorite());
    m.toggleCurrentFavorite();
    EXPECT_EQ(m.toastMessage(), QString::fromUtf8("Added to Favorites ♥"));
    EXPECT_TRUE(m.isCurrentFavorite());
    // The favourite follows the image in view, so the next toggle marks a second file and the
    // count reaches 2. Toggling once more removes only that one and leaves 1.
    m.navigateNext();
    m.toggleCurrentFavorite();
    EXPECT_EQ(m.favoriteCountInFolder(), 2);
    m.toggleCurrentFavorite();
    EXPECT_EQ(m.toastMessage(), "Removed from Favorites");
    EXPECT_EQ(m.favoriteCountInFolder(), 1);
}

TEST_F(CullingMarks, ToastsSpeakTheInterfaceLanguage) {
    EditorViewModel& m = openFolder(1);
    // The language is shared by the whole process, so it must be handed back to the system setting
    // at the end or later tests would see Turkish texts. The checks in the loop do not abort the
    // test, so a wrong toast still lets that last line run.
    AppLanguage::setCurrent(AppLanguage::tr);
    struct Step {
        std::function<void()> act;
        const char* toast;
    };
    // Order matters: the second rating of 3 clears the first, and the second favourite toggle
    // undoes the one before it.
    const Step steps[] = {
        {[&] { m.setRating(3); }, "3 ★ puan verildi"},
        {[&] { m.setRating(3); }, "Yıldız puanı kaldırıldı"},
        {[&] { m.setColorLabel(PhotoColorLabel::none); }, "Renk etiketi kaldırıldı"},
        {[&] { m.toggleCurrentFavorite(); }, "Favorilere eklendi ♥"},
        {[&] { m.toggleCurrentFavorite(); }, "Favorilerden çıkarıldı"},
        {[&] { m.copyCurrentEdits(); }, "Düzenleme ayarları kopyalandı (Ctrl+Alt+V ile yapıştırın)"},
        {[&] { m.toggleWindowPinnedOnTop(); }, "Pencere en üstte sabitlendi"},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(m.toastMessage(), QString::fromUtf8(s.toast));
    }
    AppLanguage::setFollowSystem();
}

TEST_F(CullingMarks, WithoutAnImageNothingIsMarked) {
    // No folder is opened, so there is no image in view for the marks to go to.
    EditorViewModel& m = editor();
    m.setRating(3);
    m.setColorLabel(PhotoColorLabel::red);
    m.toggleCurrentFavorite();
    // The message is an optional, and it must be empty: the commands do nothing quietly instead of
    // reporting an error.
    EXPECT_FALSE(m.toastMessage());
    EXPECT_FALSE(m.isCurrentFavorite());
    EXPECT_EQ(m.favoriteCountInFolder(), 0);
    EXPECT_TRUE(m.photoRatings().isEmpty());
}

TEST_F(CullingMarks, ADotDotPathSharesTheMarksOfThePlainPath) {
    EditorViewModel& m = openFolder(1);
    // The folder has to exist, because the file system resolves sub/.. only through a real
    // directory.
    QDir().mkpath(photo("sub"));
    // Joined as text so that the \"..\" is still in the path when it reaches the view model, which
    // has to reduce both spellings to one key.
    const QString roundabout = scratch.filePath("photos") + "/sub/../0.png";
    m.setRating(4, roundabout);
    m.setColorLabel(PhotoColorLabel::green, roundabout);
    EXPECT_EQ(m.rating(photo("0.png")), 4);
    EXPECT_EQ(m.colorLabel(photo("0.png")), PhotoColorLabel::green);
    m.setRating(4);  // the same stars through the plain path clear them
    EXPECT_EQ(m.rating(roundabout), 0);
}

TEST_F(CullingMarks, AFailedWriteKeepsTheChangeAndSaysSo) {
    EditorViewModel& m = openFolder(1);
    // A folder where the library file should be: the atomic rename over it fails.
    ASSERT_TRUE(QDir().mkpath(FavoritesAndPresetsStore::defaultDirectory() + "/library_state.json/blocked"));
    // The obstacle is in place before this first mark, so the write it triggers is the one that
    // fails. The rating stays in memory all the same.
    m.setRating(2);
    EXPECT_EQ(m.rating(photo("0.png")), 2);
    EXPECT_TRUE(m.toastIsError());
    // Stops here if there is no message, since the lines below dereference the optional.
    ASSERT_TRUE(m.toastMessage());
    EXPECT_FALSE(m.toastMessage()->isEmpty());
    // The error takes the place of the usual success toast, so the user is not told that the
    // rating went through.
    EXPECT_NE(*m.toastMessage(), QString::fromUtf8("Rated 2 ★"));
}

}  // namespace
