#include "LensmereCore/Services/Creative/BatchRenameJournal.h"
#include "LensmereCore/Services/Creative/CreativeOutputsService.h"
#include "LensmereCore/Services/Library/NoReplaceMove.h"
#include "support/TestImages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <cerrno>
#include <optional>

namespace {

class BatchRenameTest : public ::testing::Test {
protected:
    // A file whose content is its own name, so a test can tell which file ended where.
    QString touch(const QString& name) const {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TestImages::writeBytes(path, name.toUtf8()));
        return path;
    }
    QString contentOf(const QString& name) const {
        return QString::fromUtf8(TestImages::readBytes(dir.filePath(name)));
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
    QStringList proposed(const QList<BatchRenamePlanItem>& items) const {
        QStringList names;
        for (const BatchRenamePlanItem& item : items)
            names.append(item.proposedName);
        return names;
    }
    QStringList plan(const QStringList& names, const BatchRenameRule& rule) const {
        QStringList paths;
        for (const QString& name : names)
            paths.append(dir.filePath(name));
        return proposed(service.previewRenames(paths, rule));
    }
    static BatchRenameRule rule(const QString& pattern, qint64 start = 1, const QString& find = {},
                                const QString& replace = {},
                                RenameCaseTransform transform = RenameCaseTransform::keep) {
        return BatchRenameRule(pattern, start, find, replace, transform);
    }

    QTemporaryDir dir;
    // Camera facts by file name; files not listed have none.
    QHash<QString, ExifMetadataReport> reports;
    CreativeOutputsService service{
        [this](const QString& path) { return reports.value(QFileInfo(path).fileName(), ExifMetadataReport::empty); }};
};

}  // namespace

TEST(BatchRenameRule, NegativeStartIsRaisedAndNamesAreSanitised) {
    EXPECT_EQ(BatchRenameRule("{name}", -4, "", "", RenameCaseTransform::keep).startIndex, 0);
    EXPECT_EQ(fromRawValue<RenameCaseTransform>(QStringLiteral("uppercase")), RenameCaseTransform::uppercase);
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"a:b?c", "a-b-c"},
        {" .name. ", "name"},
        {"..", ""},
        {"...", ""},
        {"a/b\\c*d\"e<f>g|h", "a-b-c-d-e-f-g-h"},
        {QStringLiteral("a") + QChar(u'\0') + "b\n\r\tc", "a-b---c"},
        {"::", "--"},
        {"{braces} stay", "{braces} stay"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CreativeOutputsService::sanitizeFilenameToken(c.in), c.out) << c.in.toStdString();
}

TEST_F(BatchRenameTest, TokensAndNumbers) {
    const QStringList three{"a.jpg", "b.jpg", "c.jpg"};
    EXPECT_EQ(plan(three, rule("IMG_{index:04}", 7)), QStringList({"IMG_0007.jpg", "IMG_0008.jpg", "IMG_0009.jpg"}));
    EXPECT_EQ(plan(three, rule("IMG_{index}", 7)), QStringList({"IMG_7.jpg", "IMG_8.jpg", "IMG_9.jpg"}));
    EXPECT_EQ(plan({"a.jpg"}, rule("{index:03}-{index:02}", 12345)), QStringList({"12345-12345.jpg"}));
    EXPECT_EQ(plan({"a.jpg"}, rule("{index:02}", 3)), QStringList({"03.jpg"}));
    // Not tokens: left as written (then sanitised like any text, so the colon becomes "-").
    EXPECT_EQ(plan({"a.jpg"}, rule("{index:05}{foo}_{name}")), QStringList({"{index-05}{foo}_a.jpg"}));
    EXPECT_EQ(plan({"README"}, rule("{name}_x")), QStringList({"README_x"}));
    EXPECT_EQ(plan({"a.b.tar.gz"}, rule("{name}")), QStringList({"a.b.tar.gz"}));
    // Find and replace works on the base name only, literally and case-sensitively.
    EXPECT_EQ(plan({"Trip.trip.jpg"}, rule("{name}", 1, "trip", "tour")), QStringList({"Trip.tour.jpg"}));
}

TEST_F(BatchRenameTest, CaseAndSanitising) {
    EXPECT_EQ(plan({"a:b?c.jpg"}, rule("{name}")), QStringList({"a-b-c.jpg"}));
    EXPECT_EQ(plan({"x.jpg"}, rule(" .{name}. ")), QStringList({"x.jpg"}));
    EXPECT_EQ(plan({"photo.jpg"}, rule("...")), QStringList({"photo.jpg"}));
    EXPECT_EQ(plan({"photo.jpg"}, rule("..")), QStringList({"photo.jpg"}));
    EXPECT_EQ(plan({"photo.jpg"}, rule("{name}", 1, "", "", RenameCaseTransform::uppercase)),
              QStringList({"PHOTO.jpg"}));
    EXPECT_EQ(plan({"Straße.JPG"}, rule("{name}", 1, "", "", RenameCaseTransform::uppercase)),
              QStringList({"STRASSE.JPG"}));
    EXPECT_EQ(plan({"MiXeD.PNG"}, rule("{name}", 1, "", "", RenameCaseTransform::lowercase)),
              QStringList({"mixed.PNG"}));
    // A replacement cannot lead out of the folder: "/" is sanitised, in the fallback too.
    const QList<BatchRenamePlanItem> escaped =
        service.previewRenames({dir.filePath("a.jpg")}, rule("{name}", 1, "a", "../../etc/passwd"));
    EXPECT_EQ(escaped[0].proposedName, "-..-etc-passwd.jpg");
    EXPECT_EQ(QFileInfo(escaped[0].destinationURL).path(), dir.path());
    const QList<BatchRenamePlanItem> fallback =
        service.previewRenames({dir.filePath("a.jpg")}, rule("...", 1, "a", "../x"));
    EXPECT_EQ(fallback[0].proposedName, "-x.jpg");
    EXPECT_EQ(plan({"a.jpg"}, rule(QStringLiteral("x") + QChar(u'\0') + "y/z")), QStringList({"x-y-z.jpg"}));
    // Nothing usable at all: the file keeps its name.
    EXPECT_EQ(plan({"...jpg"}, rule("...")), QStringList({"...jpg"}));
}

TEST_F(BatchRenameTest, DateAndCameraTokens) {
    reports.insert("shot.jpg", ExifMetadataReport{.cameraModel = QStringLiteral("EOS 5D/II"),
                                                  .captureDate = QStringLiteral("2024:03:05 10:11:12")});
    reports.insert("short.jpg", ExifMetadataReport{.cameraModel = QString(), .captureDate = QStringLiteral("2024:03")});
    touch("shot.jpg");
    const QString plain = touch("plain.jpg");
    const QString shortDate = touch("short.jpg");
    // 2021-07-09 12:00 UTC: the same calendar day in every time zone from −11 to +11.
    const timespec times[2] = {{1625832000, 0}, {1625832000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(plain).constData(), times, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(shortDate).constData(), times, 0), 0);

    // Gregorian dates in ASCII digits whatever the user's locale.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(plan({"shot.jpg", "plain.jpg", "short.jpg"}, rule("{date}_{camera}")),
              QStringList({"20240305_EOS 5D-II.jpg", "20210709_Camera.jpg", "20210709_Camera.jpg"}));
    QLocale::setDefault(previous);
    // A file that cannot be read at all is dated today.
    EXPECT_EQ(plan({"gone.jpg"}, rule("{date}")),
              QStringList({QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".jpg"}));
}

// A token's value is copied as it stands: tokens spelled inside an old name, a replacement text or a
// camera model stay as written, whichever token came first.
TEST_F(BatchRenameTest, ValuesAreNeverReadForTokens) {
    reports.insert("cam.jpg", ExifMetadataReport{.cameraModel = QStringLiteral("X{width}{name}"),
                                                 .captureDate = QStringLiteral("2024:03:05 10:11:12")});
    reports.insert("{date}.jpg", reports.value("cam.jpg"));
    const struct {
        QString file;
        BatchRenameRule rule;
        QString expected;
    } cases[] = {
        {"{index}.jpg", rule("{name}", 4), "{index}.jpg"},
        {"{name}.jpg", rule("{name}_{index}", 4), "{name}_4.jpg"},
        {"{date}.jpg", rule("{date}-{name}"), "20240305-{date}.jpg"},
        {"cam.jpg", rule("{date}-{name}"), "20240305-cam.jpg"},
        {"{index:03}{width}.jpg", rule("{index:02}{name}", 7), "07{index-03}{width}.jpg"},
        {"cam.jpg", rule("{camera}_{height}"), "X{width}{name}_0.jpg"},
        {"a.jpg", rule("{name}", 1, "a", "{index}{date}"), "{index}{date}.jpg"},
    };
    for (const auto& c : cases) {
        touch(c.file);
        EXPECT_EQ(plan({c.file}, c.rule), QStringList({c.expected}))
            << c.file.toStdString() << " / " << c.rule.pattern.toStdString();
    }
}

TEST_F(BatchRenameTest, PixelSizeTokens) {
    ASSERT_TRUE(TestImages::writeImage(dir.filePath("pic.png"), TestImages::makeSolid(30, 20, Qt::red)));
    touch("text.png");
    EXPECT_EQ(plan({"pic.png", "text.png"}, rule("{width}x{height}_{name}")),
              QStringList({"30x20_pic.png", "0x0_text.png"}));
}

TEST_F(BatchRenameTest, UnchangedNamesAreSkipped) {
    const QStringList files{touch("a.jpg"), touch("b.jpg"), touch("c.jpg")};
    const QList<BatchRenamePlanItem> items = service.previewRenames(files, rule("   "));
    EXPECT_EQ(proposed(items), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_NE(items[0].id, items[1].id);
    const BatchRenameOutcome outcome = service.executeRenames(items);
    EXPECT_EQ(outcome.renamedCount, 0);
    EXPECT_EQ(outcome.skippedCount, 3);
    EXPECT_TRUE(outcome.undoPairs.isEmpty());
}

TEST_F(BatchRenameTest, ConflictsAreFlaggedAndSkipped) {
    const QString a = touch("a.jpg");
    const QString b = touch("b.jpg");
    const QString c = touch("c.jpg");
    touch("taken.jpg");
    // Same proposed name twice: both flagged; a destination held by a file outside the batch: flagged.
    QList<BatchRenamePlanItem> items = service.previewRenames({a, b}, rule("same"));
    EXPECT_TRUE(items[0].hasConflict);
    EXPECT_TRUE(items[1].hasConflict);
    items = service.previewRenames({a, c}, rule("{name}", 1, "c", "taken"));
    EXPECT_FALSE(items[0].hasConflict);
    EXPECT_TRUE(items[1].hasConflict);
    items = service.previewRenames({a, c}, rule("new_{name}"));
    items[1].hasConflict = true;
    const BatchRenameOutcome outcome = service.executeRenames(items);
    EXPECT_EQ(outcome.renamedCount, 1);
    EXPECT_EQ(outcome.skippedCount, 1);
    EXPECT_EQ(entries(), QStringList({"b.jpg", "c.jpg", "new_a.jpg", "taken.jpg"}));

    // Letter case counts on this file system: "B.jpg" is a free name although "b.jpg" exists,
    // and a file renamed to its own name in other letters is no conflict.
    EXPECT_FALSE(service.previewRenames({c}, rule("B"))[0].hasConflict);
    const QList<BatchRenamePlanItem> upper =
        service.previewRenames({c}, rule("{name}", 1, "", "", RenameCaseTransform::uppercase));
    EXPECT_FALSE(upper[0].hasConflict);
    EXPECT_EQ(service.executeRenames(upper).renamedCount, 1);
    EXPECT_EQ(contentOf("C.jpg"), "c.jpg");
}

TEST_F(BatchRenameTest, SwapsAndShiftsWorkAndUndo) {
    const QString a = touch("a.jpg");
    const QString b = touch("b.jpg");
    QList<BatchRenamePlanItem> items = service.previewRenames({a, b}, rule("{name}"));
    items[0].proposedName = "b.jpg";
    items[0].destinationURL = b;
    items[1].proposedName = "a.jpg";
    items[1].destinationURL = a;
    const BatchRenameOutcome swapped = service.executeRenames(items);
    EXPECT_EQ(swapped.renamedCount, 2);
    ASSERT_EQ(swapped.undoPairs.size(), 2);
    EXPECT_EQ(swapped.undoPairs[0], (RenameUndoPair{a, b}));
    EXPECT_EQ(contentOf("a.jpg"), "b.jpg");
    EXPECT_EQ(contentOf("b.jpg"), "a.jpg");
    EXPECT_EQ(service.undoRenames(swapped.undoPairs), 2);
    EXPECT_EQ(contentOf("a.jpg"), "a.jpg");
    EXPECT_EQ(contentOf("b.jpg"), "b.jpg");

    // A numbered series shifted by one onto itself.
    const QStringList series{touch("1.jpg"), touch("2.jpg"), touch("3.jpg")};
    const QList<BatchRenamePlanItem> shift = service.previewRenames(series, rule("{index}", 2));
    EXPECT_FALSE(shift[0].hasConflict);
    EXPECT_EQ(service.executeRenames(shift).renamedCount, 3);
    EXPECT_EQ(contentOf("4.jpg"), "3.jpg");
    EXPECT_EQ(contentOf("2.jpg"), "1.jpg");
    EXPECT_FALSE(entries().join(',').contains(".lensmere_rn_"));
}

TEST_F(BatchRenameTest, AFailedBatchIsRolledBackCompletely) {
    const QString a = touch("a.jpg");
    const QString c = touch("c.jpg");
    const QList<BatchRenamePlanItem> items =
        service.previewRenames({a, c}, rule("{name}", 1, "", "", RenameCaseTransform::uppercase));
    // Another program takes the second destination between planning and performing.
    touch("C.jpg.tmp");
    QFile::rename(dir.filePath("C.jpg.tmp"), dir.filePath("C.jpg"));
    try {
        service.executeRenames(items);
        FAIL() << "the move onto an existing file must fail";
    } catch (const FileMoveError& error) {
        EXPECT_EQ(error.errorNumber(), EEXIST);
        EXPECT_EQ(error.description(), QStringLiteral("Could not move “c.jpg” to “C.jpg”: File exists"));
        EXPECT_TRUE(error.remainingMoves.isEmpty());
    }
    // The first file, already renamed, went back as well; the newcomer is untouched.
    EXPECT_EQ(entries(), QStringList({"C.jpg", "a.jpg", "c.jpg"}));
    EXPECT_EQ(contentOf("C.jpg"), "C.jpg.tmp");
    EXPECT_EQ(contentOf("c.jpg"), "c.jpg");

    // A source that vanished: the first phase fails and the batch is taken back.
    const QList<BatchRenamePlanItem> vanishing =
        service.previewRenames({a, dir.filePath("gone.jpg")}, rule("x_{name}"));
    EXPECT_THROW(service.executeRenames(vanishing), FileMoveError);
    EXPECT_EQ(entries(), QStringList({"C.jpg", "a.jpg", "c.jpg"}));
}

TEST_F(BatchRenameTest, LongNames) {
    // A name the file system refuses fails the batch and changes nothing.
    const QString a = touch("a.jpg");
    const QString b = touch("b.jpg");
    const QList<BatchRenamePlanItem> tooLong = service.previewRenames({a, b}, rule("{name}" + QString(300, 'x')));
    try {
        service.executeRenames(tooLong);
        FAIL();
    } catch (const FileMoveError& error) {
        EXPECT_EQ(error.errorNumber(), ENAMETOOLONG);
    }
    EXPECT_EQ(entries(), QStringList({"a.jpg", "b.jpg"}));
    // A file whose own name is near the limit can still be renamed: its hidden name is shortened.
    const QString longName = QString(240, 'l') + ".jpg";
    const QString longFile = touch(longName);
    const QList<BatchRenamePlanItem> shorten = service.previewRenames({longFile}, rule("short"));
    EXPECT_EQ(service.executeRenames(shorten).renamedCount, 1);
    EXPECT_EQ(contentOf("short.jpg"), longName);
}

TEST(NoReplaceMove, NeverReplacesAFile) {
    QTemporaryDir dir;
    const QString from = dir.filePath("from");
    const QString to = dir.filePath("to");
    ASSERT_TRUE(TestImages::writeBytes(from, "from"));
    ASSERT_TRUE(TestImages::writeBytes(to, "to"));
    EXPECT_THROW(NoReplaceMove::move(from, to), FileMoveError);
    EXPECT_EQ(TestImages::readBytes(from), "from");
    EXPECT_EQ(TestImages::readBytes(to), "to");
    // A dangling link is something too.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("link")));
    EXPECT_THROW(NoReplaceMove::move(from, dir.filePath("link")), FileMoveError);
    NoReplaceMove::move(from, dir.filePath("moved"));
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(TestImages::readBytes(dir.filePath("moved")), "from");
    try {
        NoReplaceMove::move(from, dir.filePath("again"));
        FAIL();
    } catch (const FileMoveError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
    }
}

// A batch killed half-way (between or during its two phases) must not leave files under hidden
// names: the next start in that folder finishes or undoes it.
const QStringList kBefore{"1.jpg=1.jpg", "2.jpg=2.jpg", "3.jpg=3.jpg"};
const QStringList kAfter{"2.jpg=1.jpg", "3.jpg=2.jpg", "4.jpg=3.jpg"};

TEST_F(BatchRenameTest, AKilledBatchIsFinishedOrUndoneByTheNextStart) {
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
        for (const QString& name : entries())
            QFile::remove(dir.filePath(name));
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

TEST_F(BatchRenameTest, ARunningBatchIsNotRecovered) {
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

TEST_F(BatchRenameTest, AJournalThatIsNotOursMovesNothing) {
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
        TestImages::writeBytes(dir.filePath(QStringLiteral("%1%2.json").arg(kRenameJournalPrefix).arg(index++)),
                               journal + '\n');
    const QStringList before = layout();
    EXPECT_EQ(BatchRenamer::recover(dir.path()), 0);
    EXPECT_EQ(layout(), before);
    EXPECT_FALSE(QFile::exists(dir.filePath("../escaped.jpg")));
}
