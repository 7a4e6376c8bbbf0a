// The version viewer's state over a real runtime log in a private folder and a release log, on a fake
// clock: reading off the GUI thread, the filters and the 120-row cap, Copy, Folder, Clear, the fallback
// records, the clock column and the badge's texts; bad log lines cost only themselves.
#include "KestKit/Design/KestVersionAndLogsView.h"
#include "KestKit/UI/KestKitServices.h"
#include "support/FakeDesktop.h"
#include "support/FakeScheduler.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The order of the members matters, because they are destroyed from last to first: the state goes
// before the logger, the services and the fakes it was given pointers to, and the temporary folder
// is removed last.
struct ViewerFixture {
    QTemporaryDir folder;
    FakeScheduler scheduler;
    FakeClipboard clipboard;
    FakeReveal reveal;
    FakeOpener opener;
    KestKitServices services;
    std::unique_ptr<KestAppLogger> logger;
    std::unique_ptr<KestVersionLogsViewState> state;

    ViewerFixture() {
        // The fixed version and build come back in the copied log lines as [v1.4.2#87].
        logger = std::make_unique<KestAppLogger>(QStringLiteral("Lensmere"), folder.filePath("logs"), 64 << 20, 2, [] {
            return KestAppVersion{"1.4.2", "87"};
        });
        services.scheduler = &scheduler;
        services.clipboard = &clipboard;
        services.fileManager = &reveal;
        services.opener = &opener;
        services.logger = logger.get();
        services.releaseLogFolders = {folder.filePath("share")};
        // QFile creates a missing file but not a missing folder, so writeReleaseLog needs this one
        // to exist.
        QDir().mkpath(folder.filePath("share"));
        state = std::make_unique<KestVersionLogsViewState>(services);
        state->setAppName(QStringLiteral("Lensmere"));
    }
    // WriteOnly truncates, so a second call replaces the whole release log. The release test
    // relies on this to get rid of the other app's record.
    void writeReleaseLog(const QByteArray& text) {
        QFile file(folder.filePath("share/release-log.jsonl"));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    // Goes around the logger to put bytes into its current file that it would not write itself.
    // Each caller ends its bytes with a line feed, so the logger's next entry starts on a line of
    // its own.
    void appendRaw(const QByteArray& bytes) {
        QFile file(logger->currentLogFileURL());
        file.open(QIODevice::Append);
        file.write(bytes);
    }
};

}  // namespace

TEST(KestVersionAndLogsViewTest, ReloadReadsOffTheGuiThreadAndFiltersWithTheCap) {
    ViewerFixture f;
    // With the info, error and warn entries this makes 133 readable lines, 13 more than the list
    // may show.
    for (int i = 0; i < 130; ++i)
        f.logger->debug(QStringLiteral("debug %1").arg(i), QStringLiteral("cat"));
    f.logger->info(QStringLiteral("info"), QStringLiteral("cat"));
    f.logger->error(QStringLiteral("error <b>bold</b>\u0007\nnext"), QStringLiteral("io"));
    // Torn, CR LF, bad UTF-8 and over-long lines cost only themselves.
    f.appendRaw("{\"id\":\"torn\",\"timest\n");
    // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8.
    f.appendRaw("\xff\xfe not json\r\n");
    // Ten million bytes without a line feed: the reader has to get past them to reach the warning
    // written next.
    f.appendRaw(QByteArray(10'000'000, 'z') + "\n");
    f.logger->warn(QStringLiteral("after the bad lines"), QStringLiteral("cat"));

    f.state->reloadAll();
    EXPECT_TRUE(f.state->entries().isEmpty()) << "nothing is read on the GUI thread";
    f.scheduler.runUntilIdle();
    ASSERT_EQ(f.state->entries().size(), KestVersionLogsViewState::listLimit);
    // The newest entry comes first. As it was written behind the bad lines, it also shows that
    // reading went on after them.
    EXPECT_EQ(f.state->entries()[0].message, QStringLiteral("after the bad lines"));

    // Changing the filter starts a new read by itself; reloadAll is not called again here.
    f.state->setSelectedMinLevel(QStringLiteral("error"));
    f.scheduler.runUntilIdle();
    ASSERT_EQ(f.state->entries().size(), 1);
    const QVariantMap row = f.state->entryList()[0].toMap();
    EXPECT_EQ(row["level"].toString(), QStringLiteral("ERROR"));
    // The bell and the line feed between the two words leave a single space, and the tags stay as
    // typed characters.
    EXPECT_EQ(row["message"].toString(), QStringLiteral("error <b>bold</b> next")) << "plain text, controls removed";
    EXPECT_EQ(row["category"].toString(), QStringLiteral("[io]"));

    f.state->setSelectedMinLevel(QStringLiteral("warn"));
    f.scheduler.runUntilIdle();
    // The level is a minimum: the error and the warning pass, the info and debug entries do not.
    EXPECT_EQ(f.state->entries().size(), 2);
    // An unknown level is ignored and the filter keeps its value.
    f.state->setSelectedMinLevel(QStringLiteral("bogus"));
    EXPECT_EQ(f.state->selectedMinLevel(), QStringLiteral("warn"));
}

TEST(KestVersionAndLogsViewTest, ALaterFilterWinsOverAnEarlierReadStillOnItsWay) {
    ViewerFixture f;
    f.logger->debug(QStringLiteral("d"), QStringLiteral("c"));
    f.logger->error(QStringLiteral("e"), QStringLiteral("c"));
    // Each change starts its own read. The info read would bring one row, the error, and the debug
    // read brings two, so the final count tells which of them landed.
    f.state->setSelectedMinLevel(QStringLiteral("info"));
    f.state->setSelectedMinLevel(QStringLiteral("debug"));
    // The first read finishes while the second is still on its way: its stale list must not land.
    f.scheduler.runOneDetached();
    // Delivers what the finished background read handed back. Without this step the list would be
    // empty just because nothing had arrived yet.
    f.scheduler.runPosted();
    EXPECT_TRUE(f.state->entries().isEmpty());
    f.scheduler.runUntilIdle();
    EXPECT_EQ(f.state->entries().size(), 2);
}

TEST(KestVersionAndLogsViewTest, CopyFolderAndClearGoToTheLogger) {
    ViewerFixture f;
    f.state->revealLogFolder();  // no file yet: the folder opens, created 0700
    ASSERT_EQ(f.opener.opened.size(), 1);
    EXPECT_EQ(f.opener.opened[0], QUrl::fromLocalFile(f.logger->logDirectoryURL()));
    // Qt's permission flags give each class of user one hex digit, so 0x0077 covers the group and
    // all others, as 077 does in octal.
    EXPECT_EQ(QFileInfo(f.logger->logDirectoryURL()).permissions() & 0x0077, 0);

    f.logger->info(QStringLiteral("first"), QStringLiteral("c"));
    f.logger->warn(QStringLiteral("second"), QStringLiteral("c"));
    f.state->copyLogs();
    f.scheduler.runUntilIdle();
    EXPECT_TRUE(f.state->copiedToast());
    const QStringList lines = f.clipboard.text_.split(u'\n');
    // Exactly two parts also means that the copied text does not end in a line feed, which would
    // add an empty third one.
    ASSERT_EQ(lines.size(), 2);
    // The copy runs from oldest to newest, the reverse of the list in the viewer.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[INFO] [v1.4.2#87] [c] first"))) << lines[0].toStdString();

    // Now that the log file exists, the request goes to the file manager and no longer to the
    // opener.
    f.state->revealLogFolder();
    ASSERT_EQ(f.reveal.revealed.size(), 1);
    EXPECT_EQ(f.reveal.revealed[0], QStringList{f.logger->currentLogFileURL()}) << "the file selected";

    // An empty stand-by file under the rotated name is enough to see that clearing removes it too,
    // with no need to fill the log until it rotates.
    QFile rotated(f.logger->currentLogFileURL() + ".1");
    rotated.open(QIODevice::WriteOnly);
    rotated.close();
    // Loads the two entries first; otherwise the list would be empty before clearing and the next
    // check would prove nothing.
    f.state->reloadAll();
    f.scheduler.runUntilIdle();
    f.state->clearLogs();
    EXPECT_TRUE(f.state->entries().isEmpty()) << "at once";
    // Lets outstanding work finish, so the second look at the list shows that no late read brings
    // the rows back.
    f.scheduler.runUntilIdle();
    EXPECT_TRUE(f.state->entries().isEmpty());
    EXPECT_FALSE(QFile::exists(f.logger->currentLogFileURL()));
    EXPECT_FALSE(QFile::exists(f.logger->currentLogFileURL() + ".1"));

    // An empty copy still writes the clipboard.
    f.state->copyLogs();
    f.scheduler.runUntilIdle();
    EXPECT_EQ(f.clipboard.writes, 2);
    EXPECT_TRUE(f.clipboard.text_.isEmpty());
}

TEST(KestVersionAndLogsViewTest, AFolderWhereTheLogBelongsReadsAsEmpty) {
    ViewerFixture f;
    // A directory now sits under the log file's own name, so it cannot be opened and read as a
    // log.
    QDir().mkpath(f.logger->currentLogFileURL());
    f.state->reloadAll();
    f.scheduler.runUntilIdle();
    EXPECT_TRUE(f.state->entries().isEmpty());
    f.state->clearLogs();
    f.scheduler.runUntilIdle();
    f.state->revealLogFolder();
    // A directory of that name does not count as the log file, so there is nothing for the file
    // manager to select.
    EXPECT_EQ(f.reveal.revealed.size(), 0);
}

TEST(KestVersionAndLogsViewTest, ReleasesAreThisAppsNewestFirstElseTheFallback) {
    ViewerFixture f;
    KestReleaseLogRecord fallback;
    fallback.app = QStringLiteral("Lensmere");
    fallback.toVersion = QStringLiteral("0.9.0");
    f.state->setFallbackReleases({fallback});
    // The file has a valid record, but of another app. After filtering nothing is left, and the
    // fallback steps in.
    f.writeReleaseLog(R"({"timestamp":"2026-01-01T00:00:00Z","app":"Other","toVersion":"3.0.0"})"
                      "\n");
    f.state->reloadAll();
    f.scheduler.runUntilIdle();
    ASSERT_EQ(f.state->releases().size(), 1);
    EXPECT_EQ(f.state->releases()[0].toVersion, QStringLiteral("0.9.0"));

    // The name lensmere still matches Lensmere, so case does not count. The broken line between
    // the records is skipped, and with two real records the fallback is gone. The file runs from
    // old to new, the list from new to old.
    f.writeReleaseLog(
        R"({"timestamp":"2026-01-01T00:00:00Z","app":"lensmere","toVersion":"1.0.0","toBuild":10,"summary":"","details":["one"]})"
        "\nnot json\n"
        R"({"timestamp":"2026-02-03T00:00:00Z","app":"Lensmere","toVersion":"1.1.0","toBuild":11,"summary":"S","summary_i18n":{"tr":"Ö"}})"
        "\n");
    f.state->reloadAll();
    f.scheduler.runUntilIdle();
    const QVariantList releases = f.state->releaseList();
    ASSERT_EQ(releases.size(), 2);
    EXPECT_EQ(releases[0].toMap()["version"].toString(), QStringLiteral("v1.1.0"));
    EXPECT_EQ(releases[0].toMap()["date"].toString(), QStringLiteral("2026-02-03"));
    EXPECT_EQ(releases[1].toMap()["summary"].toString(), QString());
    EXPECT_EQ(releases[1].toMap()["details"].toStringList(), QStringList{"one"});
    // The record states neither patch nor Changed; both are filled in when the fields are absent.
    EXPECT_EQ(releases[1].toMap()["buildLine"].toString(), QStringLiteral("Build 10 · patch/Changed"));
    // The new language shows in the next releaseList call, without another read of the file.
    f.state->setLanguageCode(QStringLiteral("tr"));
    EXPECT_EQ(f.state->releaseList()[0].toMap()["summary"].toString(), QStringLiteral("Ö"));
}

TEST(KestVersionAndLogsViewTest, ClockColumnAndBadgeTexts) {
    // With a T in the stamp, up to eight characters after it are taken; without one, the first
    // eight of the whole text. Shorter texts come out as far as they go.
    const QList<QPair<QString, QString>> clocks{
        {"2026-03-04T05:06:07.890Z", "05:06:07"}, {"20260304 050607", "20260304"}, {"T12", "12"}, {"short", "short"}};
    for (const auto& [stamp, clock] : clocks)
        EXPECT_EQ(KestVersionLogsViewState::clockPart(stamp), clock);
    // The length of a row's text is bounded: 1000 characters come out as 301.
    EXPECT_EQ(KestVersionLogsViewState::plainLine(QString(1000, u'a')).size(), 301);

    KestVersionBadgeModel badge;
    badge.shortVersion = QStringLiteral("1.4.2");
    badge.buildNumber = QStringLiteral("87");
    EXPECT_EQ(badge.badgeText(), QStringLiteral("v1.4.2"));
    // The tooltip names the build even while showBuild is off; that flag changes only the badge
    // text.
    EXPECT_EQ(badge.tooltip(), QStringLiteral("Version v1.4.2 (87) — Click to view Release History & Logs"));
    badge.showBuild = true;
    EXPECT_EQ(badge.badgeText(), QStringLiteral("v1.4.2 (87)"));
    badge.language = QStringLiteral("tr");
    EXPECT_EQ(badge.tooltip(), QStringLiteral("Sürüm v1.4.2 (87) — Sürüm Geçmişi ve Logları görmek için tıklayın"));
}
