// The freedesktop Trash adapter: folders made private, the file really in the Trash, and a Trash
// that cannot be made reported without deleting anything.
#include "KestKit/Desktop/DesktopServices.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Gives each test its own temporary folder with one small file in it and a home Trash beside it,
// so nothing touches the user's real Trash.
class Trash : public ::testing::Test {
protected:
    void SetUp() override {
        // The home Trash lives under XDG_DATA_HOME, so this must be set before a test uses the
        // adapter. The variable belongs to the process and stays set after the test.
        qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath("data")));
        // Only the data folder is made; creating Trash and its subfolders is left to the adapter,
        // whose permissions are under test.
        QDir().mkpath(scratch.filePath("data"));
        file = scratch.filePath("photo.jpg");
        ASSERT_TRUE(TestImages::writeBytes(file, "pixels"));
    }
    QTemporaryDir scratch;
    QString file;
};

TEST_F(Trash, MovesIntoPrivateTrashFolders) {
    FreedesktopTrash trash;
    const TrashService::Outcome outcome = trash.moveToTrash(file);
    ASSERT_TRUE(outcome.moved) << outcome.errorDescription.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(outcome.locationInTrash));
    EXPECT_TRUE(outcome.locationInTrash.startsWith(scratch.filePath("data/Trash/files/")));
    for (const char* folder : {"data/Trash", "data/Trash/files", "data/Trash/info"}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(scratch.filePath(folder)).constData(), &info), 0) << folder;
        // The mask drops the file type bits and keeps the permissions: 0700 gives access to the
        // owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
}

TEST_F(Trash, TheInfoFileEscapesThePathSoThatARestoreFindsItsPlace) {
    // Names a restore would get wrong unescaped: "%41" would come back as "A", "#" ends a URL's path.
    const QStringList names{"50%41 off #1.jpg", "Ünïcode ß.jpg", "50%41 off #1.jpg"};
    FreedesktopTrash trash;
    QStringList locations;
    for (const QString& name : names) {
        const QString path = scratch.filePath(name);
        // The file is written anew in each round, because the third name repeats the first, whose
        // file has already been moved away.
        ASSERT_TRUE(TestImages::writeBytes(path, name.toUtf8()));
        const TrashService::Outcome outcome = trash.moveToTrash(path);
        ASSERT_TRUE(outcome.moved) << outcome.errorDescription.toStdString();
        EXPECT_FALSE(locations.contains(outcome.locationInTrash)) << "a second file of one name gets its own";
        locations << outcome.locationInTrash;
        EXPECT_EQ(TestImages::readBytes(outcome.locationInTrash), name.toUtf8());

        // The info file bears the name of the file in the Trash, with its suffix added, not the
        // original name. That pairing is what links the two when names collide.
        const QString info =
            scratch.filePath("data/Trash/info/" + QFileInfo(outcome.locationInTrash).fileName() + ".trashinfo");
        const QList<QByteArray> lines = TestImages::readBytes(info).split('\n');
        ASSERT_GE(lines.size(), 3) << info.toStdString();
        EXPECT_EQ(lines.at(0), "[Trash Info]");
        ASSERT_TRUE(lines.at(1).startsWith("Path="));
        // Drops the five characters of \"Path=\"; the 13 used for the date below is the length of
        // \"DeletionDate=\".
        const QByteArray escaped = lines.at(1).mid(5);
        EXPECT_FALSE(escaped.contains(' ') || escaped.contains('#'));
        // The round trip also covers the percent sign: a literal \"%41\" has to be stored as
        // \"%2541\", or decoding would turn it into \"A\".
        EXPECT_EQ(QByteArray::fromPercentEncoding(escaped), QFile::encodeName(path)) << "restores to where it was";
        EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(lines.at(2).mid(13)), Qt::ISODate).isValid());
        EXPECT_TRUE(lines.at(2).startsWith("DeletionDate="));
    }
    // The number goes before the extension, so the second file of that name still opens as a JPEG.
    EXPECT_EQ(QFileInfo(locations.at(2)).fileName(), "50%41 off #1.2.jpg");
}

TEST_F(Trash, NoTrashFolderMeansAnErrorAndTheFileStays) {
    // A file where the Trash folder should be: it cannot be created.
    ASSERT_TRUE(TestImages::writeBytes(scratch.filePath("data/Trash"), "in the way"));
    FreedesktopTrash trash;
    const TrashService::Outcome outcome = trash.moveToTrash(file);
    EXPECT_FALSE(outcome.moved);
    EXPECT_FALSE(outcome.errorDescription.isEmpty());
    // Compares the bytes, so a file emptied or replaced on the way to the error would fail too.
    EXPECT_EQ(TestImages::readBytes(file), "pixels");
}

TEST_F(Trash, MissingFileIsAnErrorWithItsName) {
    FreedesktopTrash trash;
    const TrashService::Outcome outcome = trash.moveToTrash(scratch.filePath("gone.jpg"));
    EXPECT_FALSE(outcome.moved);
    EXPECT_TRUE(outcome.errorDescription.contains("gone.jpg"));
}

// Covers the home Trash and both per-user forms on other volumes, \".Trash-uid\" and
// \".Trash/uid\". The refusals matter as much: the info folder, the files folder itself, another
// user's id, and a path whose \"..\" segments lead back out, here to /home/u/.local/share/a.jpg.
TEST(TrashLocation, OnlyTheFilesFolderOfATrashCounts) {
    qputenv("XDG_DATA_HOME", "/home/u/.local/share");
    // The running user's id is read at run time, since a Trash on another volume counts only when
    // it carries that id.
    const QString uid = QString::number(::getuid());
    EXPECT_TRUE(FreedesktopTrash::liesInsideTrash("/home/u/.local/share/Trash/files/a.jpg"));
    EXPECT_TRUE(FreedesktopTrash::liesInsideTrash("/media/usb/.Trash-" + uid + "/files/a.jpg"));
    EXPECT_TRUE(FreedesktopTrash::liesInsideTrash("/media/usb/.Trash/" + uid + "/files/a.jpg"));
    EXPECT_FALSE(FreedesktopTrash::liesInsideTrash("/home/u/.local/share/Trash/info/a.jpg.trashinfo"));
    EXPECT_FALSE(FreedesktopTrash::liesInsideTrash("/home/u/.local/share/Trash/files/"));
    EXPECT_FALSE(FreedesktopTrash::liesInsideTrash("/home/u/.local/share/Trash/files/../../a.jpg"));
    EXPECT_FALSE(FreedesktopTrash::liesInsideTrash("/media/usb/.Trash-99999999/files/a.jpg"));
    EXPECT_FALSE(FreedesktopTrash::liesInsideTrash("/tmp/a.jpg"));
}

// The request and its answer are separate steps: the call stores a callback and emits a signal,
// and finishOpenPanel later delivers the choice. The callback runs once, and a further finish
// finds nothing waiting.
TEST(WindowFilePanels, AnswersTheRequestOnce) {
    WindowFilePanels panels;
    int requested = 0;
    QObject::connect(&panels, &WindowFilePanels::openPanelRequested, [&] { ++requested; });
    std::optional<QStringList> chosen;
    int answers = 0;
    panels.chooseFilesOrFolders([&](std::optional<QStringList> c) {
        chosen = c;
        ++answers;
    });
    // The signal has already arrived when the call returns, before any answer is given.
    EXPECT_EQ(requested, 1);
    // The web address is dropped and the local URL becomes a plain path, so the callback receives
    // one entry out of two.
    panels.finishOpenPanel(true, {QUrl::fromLocalFile("/p/a.jpg"), QUrl("https://example.org/b.jpg")});
    panels.finishOpenPanel(true, {QUrl::fromLocalFile("/p/c.jpg")});  // no request waits: ignored
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(chosen, QStringList{"/p/a.jpg"});
}

}  // namespace
