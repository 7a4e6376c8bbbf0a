/*
 * Every test goes through the public calls of the release log reader and its record type. Most
 * write raw bytes to a temporary file, load it, and compare the returned summaries, since load
 * hands records back last line first. The record tests fill fields directly and check language
 * fallback, the short date and the JSON round trip. The last test reads the log kept in the source
 * tree and ties its newest entry to the version and build macros, so a version bump needs a
 * matching last log line.
 */
#include "KestKit/Localization/KestReleaseLogReader.h"

#include "KestKit/Utilities/KestAppVersion.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

class ReleaseLogFiles : public ::testing::Test {
protected:
    // Each call makes a new file, log-1.jsonl and then log-2.jsonl, so one test can load several
    // logs. The bytes go out without text translation, which keeps carriage returns and invalid
    // UTF-8 as given. The local QFile closes on return, so the data is flushed before a reader
    // opens the path. EXPECT is used because ASSERT needs a void function.
    QString write(const QByteArray& bytes) {
        const QString path = dir_.filePath(QStringLiteral("log-%1.jsonl").arg(++count_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QStringList summaries(const QList<KestReleaseLogRecord>& records) {
        QStringList out;
        for (const auto& record : records)
            out.append(record.summary);
        return out;
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

}  // namespace

TEST_F(ReleaseLogFiles, EmptyObjectTakesEveryDefault) {
    const auto records = KestReleaseLogReader::load(write("{}\n"));
    ASSERT_EQ(records.size(), 1);
    const KestReleaseLogRecord& record = records.front();
    EXPECT_EQ(record, KestReleaseLogRecord{});
    EXPECT_EQ(record.fromVersion, QStringLiteral("0.0.0"));
    EXPECT_EQ(record.toVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(record.fromBuild, 0);
    EXPECT_EQ(record.toBuild, 100);
    EXPECT_EQ(record.bumpKind, QStringLiteral("patch"));
    EXPECT_EQ(record.section, QStringLiteral("Changed"));
    // The id ends in the target version and build; the two leading hyphens show that the parts
    // before them are empty by default.
    EXPECT_EQ(record.id(), QStringLiteral("--1.0.0-100"));
}

TEST_F(ReleaseLogFiles, BadLinesAreSkippedAloneAndNullsTakeDefaults) {
    // Only the first and eighth lines survive. The last one stops inside a string with no line
    // end, like a write that was cut off.
    const QByteArray text = R"({"summary":"one","toBuild":7,"unknown":[1,2]}
{"summary":"wrong build","toBuild":"7"}
{"summary":"wrong details","details":"not a list"}
{"summary":"wrong map","summary_i18n":{"tr":3}}
{"summary":"wrong nested list","details_i18n":{"tr":["a",1]}}
[1,2,3]
not json at all
{"summary":"two","app":null,"details":null,"toBuild":7.0}
{"summary":"truncat)";
    const auto records = KestReleaseLogReader::load(write(text));
    EXPECT_EQ(summaries(records), (QStringList{"two", "one"}));
    // A whole number written as 7.0 counts as the integer 7, while the text "7" in the second line
    // costs that record its place.
    EXPECT_EQ(records.front().toBuild, 7);
    EXPECT_TRUE(records.front().details.isEmpty());
}

TEST_F(ReleaseLogFiles, FiltersByApplicationIgnoringCase) {
    const QString path = write(R"({"app":"lensmere","summary":"a"}
{"app":"LENSMERE","summary":"b"}
{"app":"","summary":"c"}
{"summary":"d"}
{"app":"Other","summary":"e"}
)");
    EXPECT_EQ(summaries(KestReleaseLogReader::load(path, QStringLiteral("Lensmere"))), (QStringList{"b", "a"}));
    EXPECT_EQ(summaries(KestReleaseLogReader::load(path)), (QStringList{"e", "d", "c", "b", "a"}));
    // A null name still filters: it matches records whose app is empty or absent. Leaving the
    // argument out, as in the call above, turns filtering off.
    EXPECT_EQ(summaries(KestReleaseLogReader::load(path, QString())), (QStringList{"d", "c"}));
}

TEST_F(ReleaseLogFiles, ComesBackInReverseFileOrderNotSorted) {
    // The dates are picked so that no sort gives the expected order: newest first would be sep,
    // jan, may, and oldest first may, jan, sep.
    const QString path = write(R"({"timestamp":"2025-01-01","summary":"jan"}
{"timestamp":"2025-09-01","summary":"sep"}
{"timestamp":"2024-05-01","summary":"may"}
)");
    EXPECT_EQ(summaries(KestReleaseLogReader::load(path)), (QStringList{"may", "sep", "jan"}));
}

TEST_F(ReleaseLogFiles, WindowsLineEndsReadLikeAnyOther) {
    const QString path = write("{\"summary\":\"a\"}\r\n{\"summary\":\"b\"}\r\n");
    EXPECT_EQ(summaries(KestReleaseLogReader::load(path)), (QStringList{"b", "a"}));
}

TEST_F(ReleaseLogFiles, UnreadableFilesGiveEmptyLists) {
    EXPECT_TRUE(KestReleaseLogReader::load(dir_.filePath("missing.jsonl")).isEmpty());
    EXPECT_TRUE(KestReleaseLogReader::load(dir_.path()).isEmpty());
    EXPECT_TRUE(KestReleaseLogReader::load(write("")).isEmpty());
    // One invalid UTF-8 byte rejects the whole file, even the sound first line, unlike malformed
    // JSON, which costs only its own line.
    EXPECT_TRUE(KestReleaseLogReader::load(write("{\"summary\":\"ok\"}\n{\"summary\":\"bad \xff\"}\n")).isEmpty());
    EXPECT_EQ(summaries(KestReleaseLogReader::load(write("\xEF\xBB\xBF{\"summary\":\"bom\"}\n"))), QStringList{"bom"});
}

TEST(KestReleaseLogRecord, ChoosesTranslationsThroughParentThenEnglish) {
    KestReleaseLogRecord record;
    record.summary = QStringLiteral("plain");
    record.summaryI18n = {{"pt-BR", "brasil"}, {"en", "english"}, {"zh-Hans", "简体"}, {"tr", " "}};
    // European Portuguese has no entry here and takes the Brazilian one before English is tried;
    // Traditional Chinese takes Simplified in the same way.
    EXPECT_EQ(record.localizedSummary(KestLanguage::ptPT), QStringLiteral("brasil"));
    EXPECT_EQ(record.localizedSummary(KestLanguage::zhHant), QStringLiteral("简体"));
    EXPECT_EQ(record.localizedSummary(KestLanguage::de), QStringLiteral("english"));
    EXPECT_EQ(record.localizedSummary(KestLanguage::tr), QStringLiteral(" "));  // spaces are not empty

    // An empty English text counts as missing, and the French one is not borrowed for German, so
    // the plain summary is used.
    record.summaryI18n = {{"en", ""}, {"fr", "français"}};
    EXPECT_EQ(record.localizedSummary(KestLanguage::de), QStringLiteral("plain"));

    record.details = {QStringLiteral("base")};
    record.detailsI18n = {{"tr", {}}, {"en", {"english line"}}};
    EXPECT_EQ(record.localizedDetails(KestLanguage::tr), QStringList{"english line"});
    record.detailsI18n = {{"tr", {}}, {"en", {}}};
    EXPECT_EQ(record.localizedDetails(KestLanguage::tr), QStringList{"base"});
    // The two choices are independent: a translated summary may stand over English details.
    record.summaryI18n = {{"tr", "türkçe"}};
    EXPECT_EQ(record.localizedSummary(KestLanguage::tr), QStringLiteral("türkçe"));
}

TEST(KestReleaseLogRecord, ShortDateAndCodingOfAllKeys) {
    KestReleaseLogRecord record;
    record.timestamp = QStringLiteral("abcdef");
    EXPECT_EQ(record.shortDate(), QStringLiteral("abcdef"));
    record.timestamp = QStringLiteral("2025-06-20T14:15:00Z");
    EXPECT_EQ(record.shortDate(), QStringLiteral("2025-06-20"));
    // The cut is at ten visible characters, not ten code units: each e with its combining accent
    // takes two units, so ten of them are left(20).
    record.timestamp = QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301tail");
    EXPECT_EQ(record.shortDate(), record.timestamp.left(20));

    record.app = QStringLiteral("Lensmere");
    record.toBuild = 102;
    record.details = {QStringLiteral("line")};
    record.summaryI18n = {{"tr", "özet"}};
    record.detailsI18n = {{"tr", {"satır"}}};
    const QJsonObject json = record.toJson();
    // Fields still at their defaults, such as fromBuild, are written too. QJsonObject returns its
    // keys sorted, so the list is alphabetical.
    EXPECT_EQ(json.keys(),
              (QStringList{"app", "bumpKind", "details", "details_i18n", "fromBuild", "fromVersion", "gitCommit",
                           "section", "summary", "summary_i18n", "timestamp", "toBuild", "toVersion"}));
    EXPECT_EQ(KestReleaseLogRecord::fromJson(json), record);
}

TEST(KestReleaseLogReader, ShippedReleaseLogEndsAtThisVersion) {
    const QStringList folders{QStringLiteral(LENSMERE_SOURCE_DIR "/resources")};
    const auto records = KestReleaseLogReader::loadBundled(QStringLiteral("Lensmere"), folders);
    ASSERT_GE(records.size(), 1);
    EXPECT_EQ(records.front().toVersion, QStringLiteral(LENSMERE_VERSION));
    EXPECT_EQ(QString::number(records.front().toBuild), QStringLiteral(LENSMERE_BUILD));
    // Each step of the shipped history is a valid single-step transition.
    for (const auto& record : records) {
        const auto from = KestSemVer::parsing(record.fromVersion);
        const auto to = KestSemVer::parsing(record.toVersion);
        const auto kind = fromRawValue<KestVersionBumpKind>(record.bumpKind);
        // This check must come before the dereferences below; the id in the message tells which
        // log entry failed.
        ASSERT_TRUE(from && to && kind) << record.id().toStdString();
        EXPECT_NO_THROW(KestSemVer::validateTransition(*from, *to, *kind)) << record.id().toStdString();
        EXPECT_FALSE(record.localizedSummary(KestLanguage::tr).isEmpty());
    }

    EXPECT_TRUE(
        KestReleaseLogReader::loadBundled(QStringLiteral("Lensmere"), {QDir::tempPath() + "/no-such"}).isEmpty());
    const QStringList defaults = KestReleaseLogReader::resourceFolders();
    ASSERT_EQ(defaults.size(), 2);
    // The path is relative to the executable: a program in /usr/bin would look in
    // /usr/share/lensmere.
    EXPECT_EQ(defaults.front(), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/lensmere"));
}
