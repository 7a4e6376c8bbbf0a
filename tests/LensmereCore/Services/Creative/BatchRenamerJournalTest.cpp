// A rename batch that ends half-way (the process killed between or during its two phases) must not
// leave files under hidden names: the next start in that folder finishes or undoes it.
#include "LensmereCore/Services/Creative/BatchRenameJournal.h"
#include "LensmereCore/Services/Creative/BatchRenamer.h"
#include "support/TestImages.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

class RenameJournalTest : public ::testing::Test {
protected:
    // A file whose content is its own name, so a test can tell which file ended where.
    QString touch(const QString& name) const {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TestImages::writeBytes(path, name.toUtf8()));
        return path;
    }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // "name=content" for every file, hidden ones included.
    QStringList layout() const {
        QStringList files;
        for (const QString& name : entries())
            files.append(name + '=' + QString::fromUtf8(TestImages::readBytes(dir.filePath(name))));
        return files;
    }
    static BatchRenameRule rule(const QString& pattern) {
        return BatchRenameRule(pattern, 1, {}, {}, RenameCaseTransform::keep);
    }
    static BatchRenamer::MetadataInspector noMetadata() {
        return [](const QString&) { return ExifMetadataReport::empty; };
    }
    // A numbered series shifted by one: 1→2, 2→3, 3→4, each new name the old name of the next file.
    QList<BatchRenamePlanItem> shiftPlan(const BatchRenamer& renamer) {
        const QStringList files{touch("1.jpg"), touch("2.jpg"), touch("3.jpg")};
        QList<BatchRenamePlanItem> items = renamer.preview(files, rule("x"));
        for (qsizetype i = 0; i < items.size(); ++i) {
            items[i].proposedName = QString::number(i + 2) + ".jpg";
            items[i].destinationURL = dir.filePath(items[i].proposedName);
            items[i].hasConflict = false;
        }
        return items;
    }

    QTemporaryDir dir;
};

const QStringList kBefore{"1.jpg=1.jpg", "2.jpg=2.jpg", "3.jpg=3.jpg"};
const QStringList kAfter{"2.jpg=1.jpg", "3.jpg=2.jpg", "4.jpg=3.jpg"};

}  // namespace

TEST_F(RenameJournalTest, AKilledBatchIsFinishedOrUndoneByTheNextStart) {
    // Killed right after the first phase, nothing has its new name yet: the batch is undone. Killed
    // once the second phase has begun: it is finished. Either by an explicit recovery or by the next
    // batch in the folder.
    const struct {
        int stopAt;
        bool recoverByNextBatch;
        QStringList expected;
    } cases[] = {
        {0, false, kBefore},
        {1, false, kAfter},
        {2, true, kAfter},
        {0, true, kBefore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stop at " << c.stopAt << (c.recoverByNextBatch ? ", next batch" : ""));
        for (const QString& name : entries()) QFile::remove(dir.filePath(name));
        const BatchRenamer killed(noMetadata(), [&](int placed) { return placed == c.stopAt; });
        EXPECT_EQ(killed.execute(shiftPlan(killed)).renamedCount, 0);
        ASSERT_TRUE(entries().join(',').contains(kRenameTemporaryPrefix)) << "the kill left nothing hidden";

        const BatchRenamer renamer(noMetadata());
        if (c.recoverByNextBatch) {
            const QString other = touch("other.jpg");
            EXPECT_EQ(renamer.execute(renamer.preview({other}, rule("renamed"))).renamedCount, 1);
            QFile::remove(dir.filePath("renamed.jpg"));
        } else {
            EXPECT_EQ(BatchRenamer::recover(dir.path()), 3 - c.stopAt);
        }
        EXPECT_EQ(layout(), c.expected);
        EXPECT_EQ(BatchRenamer::recover(dir.path()), 0);
    }
}

TEST_F(RenameJournalTest, ARunningBatchIsNotRecovered) {
    // Another start in the same folder while a batch is between its phases leaves it alone.
    std::optional<int> recoveredMeanwhile;
    QStringList hiddenMeanwhile;
    const BatchRenamer renamer(noMetadata(), [&](int placed) {
        if (placed == 1) {
            recoveredMeanwhile = BatchRenamer::recover(dir.path());
            hiddenMeanwhile = entries().filter(kRenameTemporaryPrefix);
        }
        return false;
    });
    EXPECT_EQ(renamer.execute(shiftPlan(renamer)).renamedCount, 3);
    EXPECT_EQ(recoveredMeanwhile, 0);
    EXPECT_EQ(hiddenMeanwhile.size(), 3);  // two files and the journal
    EXPECT_EQ(layout(), kAfter);
}

TEST_F(RenameJournalTest, AJournalThatIsNotOursMovesNothing) {
    // Names with a folder part, or a "temporary" that is no hidden name of ours, would let a planted
    // journal move files elsewhere: such a journal is left alone.
    touch(".lensmere_rn_X_a.jpg");
    touch("a.jpg");
    const QByteArray journals[] = {
        R"({"moves":[{"from":"../escaped.jpg","temporary":".lensmere_rn_X_a.jpg","to":"b.jpg"}]})",
        R"({"moves":[{"from":"c.jpg","temporary":"a.jpg","to":"b.jpg"}]})",
        "not json",
    };
    int index = 0;
    for (const QByteArray& journal : journals)
        TestImages::writeBytes(dir.filePath(QStringLiteral("%1%2.json").arg(kRenameJournalPrefix).arg(index++)), journal + '\n');
    const QStringList before = layout();
    EXPECT_EQ(BatchRenamer::recover(dir.path()), 0);
    EXPECT_EQ(layout(), before);
    EXPECT_FALSE(QFile::exists(dir.filePath("../escaped.jpg")));
}
