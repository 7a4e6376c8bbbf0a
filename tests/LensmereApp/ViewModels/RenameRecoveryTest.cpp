// A rename batch killed half-way, put right when its folder is opened: the files come back from
// their hidden names off the GUI thread, a toast says how many, and the folder is listed again.
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereCore/Services/Creative/BatchRenamer.h"

#include <QDir>

namespace {

class RenameRecovery : public EditorFixture {};

TEST_F(RenameRecovery, OpeningTheFolderBringsBackWhatAKilledBatchHid) {
    writePhoto("a.jpg");
    writePhoto("b.jpg");
    writePhoto("c.jpg");
    // Killed once every file of the batch was at its hidden name.
    const BatchRenamer killed([](const QString&) { return ExifMetadataReport::empty; },
                              [](int placed) { return placed == 0; });
    const BatchRenameRule rule(QStringLiteral("x{index}"), 1, {}, {}, RenameCaseTransform::keep);
    killed.execute(killed.preview({photo("a.jpg"), photo("b.jpg")}, rule));
    ASSERT_FALSE(QFileInfo::exists(photo("a.jpg")));

    vm().openURLs({photo("c.jpg")});
    EXPECT_EQ(vm().folderImages(), QStringList{photo("c.jpg")});  // listed before the recovery ran
    settle();
    EXPECT_EQ(vm().toastMessage(), QStringLiteral("Recovered 2 file(s) from an interrupted rename."));
    EXPECT_EQ(vm().folderImages(), QStringList({photo("a.jpg"), photo("b.jpg"), photo("c.jpg")}));
    EXPECT_EQ(vm().currentURL(), photo("c.jpg"));
    EXPECT_TRUE(QDir(photo("")).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".lensmere_")).isEmpty());

    // Nothing left to recover: no toast the next time.
    vm().setToastMessage(std::nullopt);
    vm().openURLs({photo("a.jpg")});
    settle();
    EXPECT_FALSE(vm().toastMessage());
}

}  // namespace
