/*
 * Pins down which parts of the main window show for a given WorkspaceState, and which dropped URLs
 * count as files to open. The first test feeds hand-made states through three visibility functions
 * and then maps each tested view mode to its centre view. The second covers both forms a drop can
 * take, raw uri-list text and a QMimeData object. Both forms must end in the same kind of result,
 * a list holding local file URLs alone.
 */
#include "LensmereApp/Presenters/Shell/WorkspacePresenter.h"

#include <gtest/gtest.h>

#include <QMimeData>

using namespace WorkspacePresenter;

TEST(WorkspacePresenterTest, WelcomeWorkAreaFilmstripAndInspector) {
    struct Row {
        WorkspaceState state;
        bool workArea, filmstrip, inspector;
    };
    // Fields a row leaves out keep the defaults of WorkspaceState, so the third row also proves
    // that the filmstrip and inspector are on by default in the single view.
    const Row rows[] = {
        {{}, false, false, false},
        // The folder listed, the first image still loading (or failed): stage and filmstrip, no inspector.
        {{.hasImage = false, .folderImageCount = 3}, true, true, false},
        {{.hasImage = true, .folderImageCount = 3}, true, true, true},
        {{.hasImage = true, .folderImageCount = 3, .viewMode = WorkspaceViewMode::grid}, true, false, false},
        {{.hasImage = true, .folderImageCount = 3, .viewMode = WorkspaceViewMode::sideBySide}, true, false, false},
        {{.hasImage = true, .folderImageCount = 3, .showInspector = false, .showFilmstrip = false}, true, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(showsWorkArea(row.state), row.workArea);
        EXPECT_EQ(filmstripShown(row.state), row.filmstrip);
        EXPECT_EQ(inspectorShown(row.state), row.inspector);
    }
    EXPECT_EQ(centreView(WorkspaceViewMode::single), CentreView::stage);
    EXPECT_EQ(centreView(WorkspaceViewMode::grid), CentreView::grid);
    EXPECT_EQ(centreView(WorkspaceViewMode::sideBySide), CentreView::compare);
}

TEST(WorkspacePresenterTest, DropsOpenLocalFilesOnly) {
    // Seven lines go in and three come out: the comment, the web address, the blank line and the
    // loose text are dropped without ending the parse.
    const QList<QUrl> files = fileUrlsFromUriList(
        "# comment\r\nfile:///home/ana/My%20Photo.jpg\r\nhttps://example.com/a.jpg\r\n\r\nfile:///data/shoot\r\n"
        "just some text\r\nfile:///tmp/na%C3%AFve.png");
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0].toLocalFile(), QStringLiteral("/home/ana/My Photo.jpg"));
    EXPECT_EQ(files[1].toLocalFile(), QStringLiteral("/data/shoot"));
    EXPECT_EQ(files[2].toLocalFile(), QString::fromUtf8("/tmp/na\xC3\xAFve.png"));

    QMimeData text;
    text.setText(QStringLiteral("file:///etc/passwd"));  // plain text is never a file to open
    EXPECT_TRUE(droppedFiles(text).isEmpty());
    QMimeData urls;
    // A mixed drop is not refused as a whole; the web address is left out and the local file still
    // opens.
    urls.setUrls({QUrl(QStringLiteral("http://example.com/x.jpg")), QUrl::fromLocalFile(QStringLiteral("/a/b.jpg"))});
    EXPECT_EQ(droppedFiles(urls), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/a/b.jpg"))}));
}
