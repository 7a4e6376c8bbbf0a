#include "KestKit/Utilities/KestAppLogger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <syslog.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <latch>
#include <thread>

namespace {

KestAppVersion fixedVersion() {
    return {QStringLiteral("1.2.3"), QStringLiteral("7")};
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QList<QByteArray> lines(const QString& path) {
    QList<QByteArray> out = readAll(path).split('\n');
    if (!out.isEmpty() && out.back().isEmpty()) out.removeLast();
    return out;
}

QByteArray entryLine(const char* level, const char* message) {
    return QByteArray(R"({"build":"2","category":"cat","id":"00000000-0000-0000-0000-000000000000","level":")") +
           level + R"(","message":")" + message + R"(","timestamp":"2025-01-01T00:00:00.000Z","version":"1"})" + "\n";
}

int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 0777);
}

class KestAppLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Keep the system log quiet: only emergencies pass, which the logger never sends.
        savedMask_ = setlogmask(LOG_MASK(LOG_EMERG));
        savedDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8());
    }
    void TearDown() override {
        setlogmask(savedMask_);
        qputenv("XDG_DATA_HOME", savedDataHome_);
    }

    std::unique_ptr<KestAppLogger> make(quint64 maxBytes = 4096, qint64 rotated = 5,
                                        const QString& name = QStringLiteral("Probe")) {
        return std::make_unique<KestAppLogger>(name, dir_.filePath("logs"), maxBytes, rotated, fixedVersion);
    }

    QTemporaryDir dir_;
    int savedMask_ = 0;
    QByteArray savedDataHome_;
};

}  // namespace

TEST(KestLogLevel, RawValuesLabelsAndOrder) {
    QStringList raws, labels;
    for (KestLogLevel level : allCases<KestLogLevel>()) {
        raws.append(rawValue(level));
        labels.append(label(level));
        EXPECT_EQ(fromRawValue<KestLogLevel>(rawValue(level)), level);
    }
    EXPECT_EQ(raws, (QStringList{"debug", "info", "warn", "error"}));
    EXPECT_EQ(labels, (QStringList{"DEBUG", "INFO", "WARN", "ERROR"}));
    EXPECT_LT(KestLogLevel::debug, KestLogLevel::info);
    EXPECT_GE(KestLogLevel::error, KestLogLevel::warn);
    EXPECT_FALSE(fromRawValue<KestLogLevel>(QStringLiteral("WARN")).has_value());
    EXPECT_FALSE(fromRawValue<KestLogLevel>(QStringLiteral("fatal")).has_value());
}

TEST_F(KestAppLoggerTest, DerivesNamesAndClampsLimitsWithoutTouchingFiles) {
    KestAppLogger logger(QStringLiteral("My App"), std::nullopt, 100, -3, {});
    const QString folder = dir_.filePath("data") + "/Kestrolyn/My App/logs";
    EXPECT_EQ(logger.appName(), QStringLiteral("My App"));
    EXPECT_EQ(logger.logDirectoryURL(), folder);
    EXPECT_EQ(logger.currentLogFileURL(), folder + "/my-app.log");
    EXPECT_EQ(logger.maxFileBytes(), 4096u);
    EXPECT_EQ(logger.maxRotatedFiles(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("data")));

    logger.info(QStringLiteral("hello"), QStringLiteral("launch"));
    const auto entries = logger.recentEntries(10, KestLogLevel::debug);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().version, QStringLiteral(LENSMERE_VERSION));  // the default provider
    EXPECT_EQ(entries.front().build, QStringLiteral(LENSMERE_BUILD));
    for (const QString& path :
         {dir_.filePath("data") + "/Kestrolyn", dir_.filePath("data") + "/Kestrolyn/My App", folder}) {
        EXPECT_EQ(modeOf(path), 0700) << path.toStdString();
    }
}

TEST_F(KestAppLoggerTest, RegistryKeepsOneLoggerPerExactName) {
    // The registry's loggers outlive the test, so what their providers touch must too.
    static std::atomic<int> firstCalls{0};
    KestAppLogger& first = KestAppLogger::shared(QStringLiteral("RegistryProbe"), [] {
        ++firstCalls;
        return fixedVersion();
    });
    KestAppLogger& again = KestAppLogger::shared(QStringLiteral("RegistryProbe"), [] {
        return KestAppVersion{QStringLiteral("9.9.9"), QStringLiteral("999")};
    });
    const int callsBefore = firstCalls.load();
    EXPECT_EQ(&first, &again);
    EXPECT_NE(&first, &KestAppLogger::shared(QStringLiteral("registryprobe")));
    EXPECT_EQ(first.maxFileBytes(), 2097152u);
    EXPECT_EQ(first.maxRotatedFiles(), 5);
    again.warn(QStringLiteral("from the second handle"), QStringLiteral("test"));
    EXPECT_EQ(firstCalls.load(), callsBefore + 1);
    const auto entries = first.recentEntries(1, KestLogLevel::debug);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().version, QStringLiteral("1.2.3"));
    first.clear();
}

TEST_F(KestAppLoggerTest, WritesOneSortedCompactLinePerEntry) {
    auto logger = make();
    logger->log(KestLogLevel::info, QStringLiteral("io/disk"), QStringLiteral("saved a/b — é"));
    const QList<QByteArray> written = lines(logger->currentLogFileURL());
    ASSERT_EQ(written.size(), 1);
    const QRegularExpression form(QStringLiteral(
        R"(^\{"build":"7","category":"io\\/disk","id":"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}",)"
        R"("level":"info","message":"saved a\\/b — é","timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z",)"
        R"("version":"1\.2\.3"\}$)"));
    EXPECT_TRUE(form.match(QString::fromUtf8(written.front())).hasMatch()) << written.front().toStdString();
    EXPECT_TRUE(readAll(logger->currentLogFileURL()).endsWith("}\n"));
}

TEST_F(KestAppLoggerTest, HostileMessagesStayOnOneParsableLine) {
    auto logger = make(16 << 20);  // large enough that the huge line does not rotate the others away
    const QString controls = QStringLiteral("a\nb\rc\td") + QChar(0) + QChar(1) + QChar(0x1f) + QChar(0x7f) +
                             QChar(0x2028) + QStringLiteral("\"\\end");
    const QString huge = QString(3 * 1024 * 1024, QChar(u'x')) + QStringLiteral("tail");
    const QString loneSurrogate = QStringLiteral("before") + QChar(0xD800) + QStringLiteral("after");
    // Text that arrived as invalid UTF-8 reaches the logger with replacement characters.
    const QString fromInvalidBytes = QString::fromUtf8("bad \xff\xfe bytes \xc3");
    logger->error(controls, QStringLiteral("cat\negory"));
    logger->error(huge, QStringLiteral("huge"));
    logger->error(loneSurrogate, QStringLiteral("surrogate"));
    logger->error(fromInvalidBytes, QStringLiteral("invalid"));

    const QList<QByteArray> written = lines(logger->currentLogFileURL());
    ASSERT_EQ(written.size(), 4);
    for (const QByteArray& line : written) {
        QJsonParseError error;
        QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    }
    const auto entries = logger->recentEntries(10, KestLogLevel::debug);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[3].message, controls);
    EXPECT_EQ(entries[3].category, QStringLiteral("cat\negory"));
    EXPECT_EQ(entries[2].message, huge);
    EXPECT_EQ(entries[1].message, QStringLiteral("before?after"));
    EXPECT_EQ(entries[0].message, fromInvalidBytes);
}

TEST_F(KestAppLoggerTest, RotatesOnlyOnceTheFileReachesTheLimit) {
    auto logger = make(4096, 2);
    const QString current = logger->currentLogFileURL();
    QDir().mkpath(logger->logDirectoryURL());
    writeAll(current, QByteArray(4094, 'x') + '\n');  // one byte below the limit
    logger->info(QStringLiteral("first"), QStringLiteral("t"));
    EXPECT_FALSE(QFileInfo::exists(current + ".1"));
    EXPECT_GT(QFileInfo(current).size(), 4096);
    logger->info(QStringLiteral("second"), QStringLiteral("t"));
    ASSERT_TRUE(QFileInfo::exists(current + ".1"));
    EXPECT_TRUE(readAll(current + ".1").contains("first"));
    EXPECT_EQ(lines(current).size(), 1);
    // After a rotation only the entries written since are read back.
    const auto entries = logger->recentEntries(10, KestLogLevel::debug);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().message, QStringLiteral("second"));

    writeAll(current, QByteArray(4095, 'y') + '\n');  // exactly the limit
    logger->info(QStringLiteral("third"), QStringLiteral("t"));
    EXPECT_EQ(readAll(current + ".1"), QByteArray(4095, 'y') + '\n');
    EXPECT_TRUE(readAll(current + ".2").contains("first"));
    EXPECT_EQ(lines(current).size(), 1);
}

TEST_F(KestAppLoggerTest, RotationShiftsNumberedFilesAndDropsTheOldest) {
    auto logger = make(4096, 5);
    const QString current = logger->currentLogFileURL();
    QDir().mkpath(logger->logDirectoryURL());
    for (int i = 1; i <= 5; ++i)
        writeAll(current + "." + QString::number(i), QByteArray::number(i));
    writeAll(current, QByteArray(5000, 'c'));
    logger->info(QStringLiteral("new"), QStringLiteral("t"));
    EXPECT_EQ(readAll(current + ".1"), QByteArray(5000, 'c'));
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(readAll(current + "." + QString::number(i)), QByteArray::number(i - 1));
    EXPECT_FALSE(QFileInfo::exists(current + ".6"));

    // With ".2" missing the shift closes nothing up: ".3" goes to ".4", ".1" to ".2", ".3" is left empty.
    QFile::remove(current + ".2");
    writeAll(current, QByteArray(5000, 'd'));
    logger->info(QStringLiteral("newer"), QStringLiteral("t"));
    EXPECT_EQ(readAll(current + ".1"), QByteArray(5000, 'd'));
    EXPECT_EQ(readAll(current + ".2"), QByteArray(5000, 'c'));
    EXPECT_FALSE(QFileInfo::exists(current + ".3"));
    EXPECT_EQ(readAll(current + ".4"), QByteArray("2"));
    EXPECT_EQ(readAll(current + ".5"), QByteArray("3"));
}

TEST_F(KestAppLoggerTest, SingleRotatedFileIsReplaced) {
    auto logger = make(4096, 0);
    const QString current = logger->currentLogFileURL();
    QDir().mkpath(logger->logDirectoryURL());
    writeAll(current + ".1", "old");
    writeAll(current, QByteArray(4096, 'c'));
    logger->info(QStringLiteral("new"), QStringLiteral("t"));
    EXPECT_EQ(readAll(current + ".1"), QByteArray(4096, 'c'));
    EXPECT_FALSE(QFileInfo::exists(current + ".2"));
}

TEST_F(KestAppLoggerTest, ReadsNewestQualifyingEntriesAndSkipsBadLines) {
    auto logger = make();
    QDir().mkpath(logger->logDirectoryURL());
    const QByteArray noBuild = R"({"category":"c","id":"x","level":"info","message":"m","timestamp":"t","version":"1"})"
                               "\n";
    writeAll(logger->currentLogFileURL(),
             entryLine("warn", "one") + entryLine("fatal", "bad level") + entryLine("info", "two") + noBuild +
                 "not json\n" + entryLine("error", "three") + "\n" + entryLine("debug", "four") +
                 entryLine("warn", "bad \xff utf8") + entryLine("warn", "five").replace("}\n", "}\r\n"));

    const auto entries = logger->recentEntries(3, KestLogLevel::warn);
    QStringList messages;
    for (const auto& entry : entries)
        messages.append(entry.message);
    EXPECT_EQ(messages, (QStringList{"five", "three", "one"}));
    EXPECT_EQ(logger->exportPlainText(3, KestLogLevel::warn),
              QStringLiteral("[2025-01-01T00:00:00.000Z] [WARN] [v1#2] [cat] one\n"
                             "[2025-01-01T00:00:00.000Z] [ERROR] [v1#2] [cat] three\n"
                             "[2025-01-01T00:00:00.000Z] [WARN] [v1#2] [cat] five"));

    for (qint64 limit : {0, -4}) {
        const auto newest = logger->recentEntries(limit, KestLogLevel::debug);
        ASSERT_EQ(newest.size(), 1);
        EXPECT_EQ(newest.front().message, QStringLiteral("five"));
    }
    EXPECT_EQ(logger->recentEntries(100, KestLogLevel::debug).size(), 5);
    EXPECT_TRUE(logger->recentEntries(100, KestLogLevel::error).size() == 1);

    logger->clear();
    EXPECT_TRUE(logger->recentEntries(10, KestLogLevel::debug).isEmpty());
    EXPECT_EQ(logger->exportPlainText(10, KestLogLevel::debug), QString());
}

TEST_F(KestAppLoggerTest, ClearDeletesCurrentAndRotatedFilesButKeepsTheFolder) {
    auto logger = make(4096, 3);
    const QString current = logger->currentLogFileURL();
    logger->info(QStringLiteral("x"), QStringLiteral("t"));
    for (int i = 1; i <= 3; ++i)
        writeAll(current + "." + QString::number(i), "r");
    writeAll(current + ".4", "beyond the count");
    logger->clear();
    for (int i = 0; i <= 3; ++i)
        EXPECT_FALSE(QFileInfo::exists(i ? current + "." + QString::number(i) : current));
    EXPECT_TRUE(QFileInfo::exists(current + ".4"));
    EXPECT_TRUE(QFileInfo(logger->logDirectoryURL()).isDir());
    logger->clear();  // nothing left to delete is no error
}

TEST_F(KestAppLoggerTest, FailedWriteReportsOnStandardErrorAndLaterWritesRecover) {
    const QString blocker = dir_.filePath("blocker");
    writeAll(blocker, "a file where a folder should be");
    KestAppLogger logger(QStringLiteral("Blocked App"), blocker + "/logs", 4096, 2, fixedVersion);

    testing::internal::CaptureStderr();
    logger.error(QStringLiteral("lost"), QStringLiteral("t"));
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output.rfind("[KestAppLogger:Blocked App] write failed: ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
    EXPECT_TRUE(logger.recentEntries(10, KestLogLevel::debug).isEmpty());

    ASSERT_TRUE(QFile::remove(blocker));
    logger.error(QStringLiteral("kept"), QStringLiteral("t"));
    const auto entries = logger.recentEntries(10, KestLogLevel::debug);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().message, QStringLiteral("kept"));

    // A folder standing where the log file should be fails the same way.
    KestAppLogger shadowed(QStringLiteral("Shadow"), dir_.filePath("shadow"), 4096, 2, fixedVersion);
    QDir().mkpath(shadowed.currentLogFileURL());
    testing::internal::CaptureStderr();
    shadowed.info(QStringLiteral("lost"), QStringLiteral("t"));
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[KestAppLogger:Shadow] write failed: ", 0), 0u);
}

TEST(KestAppLoggerRedaction, RemovesTokensKeysAndCredentialAssignments) {
    const std::pair<const char*, const char*> rows[] = {
        {"Authorization: Bearer abc.DEF_123-xyz done", "Authorization: Bearer [REDACTED] done"},
        {"sent bearer\t\tabcdefgh", "sent bearer\t\t[REDACTED]"},
        {"xbearer abcdefgh1", "xbearer [REDACTED]"},
        {"Bearer short", "Bearer short"},
        {"token: Bearer abcdefgh12345", "token: [REDACTED] [REDACTED]"},
        {"key sk-abcdefghij12345 used", "key [REDACTED_KEY] used"},
        {"task-abcdefghij12345", "task-abcdefghij12345"},
        {"sk-short", "sk-short"},
        {"maps AIzaSyA1234567890abcdefXYZ ok", "maps [REDACTED_KEY] ok"},
        {"api_key=abc123,next=1", "api_key=[REDACTED],next=1"},
        {"API-KEY : abc; rest", "API-KEY : [REDACTED]; rest"},
        {"apikey=v", "apikey=[REDACTED]"},
        // A bare value ends at the next parameter of a query string, which is judged on its own.
        {"access_token=abc&x=1 more", "access_token=[REDACTED]&x=1 more"},
        {"token=abc&password=def&user=ann", "token=[REDACTED]&password=[REDACTED]&user=ann"},
        {"passwd=p1 pwd: p2 PWD=p3", "passwd=[REDACTED] pwd: [REDACTED] PWD=[REDACTED]"},
        {R"({password=>"pa ss", user=>"ann"})", R"({password=>"[REDACTED]", user=>"ann"})"},
        {"Authorization: Basic dXNlcjpwYXNzd29yZA== next", "Authorization: Basic [REDACTED] next"},
        {"basic settings: on", "basic settings: on"},
        // Key names written with JSON escapes, at one depth or two.
        {R"({"password":"x"})", R"({"password":"[REDACTED]"})"},
        {R"({"token":"y"})", R"({"token":"[REDACTED]"})"},
        // URL-encoded forms.
        {"q=password%3Dhunter2%26user%3Dann", "q=password%3D[REDACTED]%26user%3Dann"},
        {"api_key%3ak1 rest", "api_key%3a[REDACTED] rest"},
        // XML elements.
        {"<user>ann</user><password>p w</password>", "<user>ann</user><password>[REDACTED]</password>"},
        {R"(<ns:access_token kind="x">t1</ns:access_token> <tokens>3</tokens>)",
         R"(<ns:access_token kind="x">[REDACTED]</ns:access_token> <tokens>3</tokens>)"},
        {"SECRET=hunter2", "SECRET=[REDACTED]"},
        {"tokens: 3 left", "tokens: 3 left"},
        {"password reset requested", "password reset requested"},
        // Quoted forms.
        {R"({"password":"x","user":"ann"})", R"({"password":"[REDACTED]","user":"ann"})"},
        {R"(password: "two words, and more")", R"(password: "[REDACTED]")"},
        {R"('token' = 'a b')", R"('token' = '[REDACTED]')"},
        {R"("secret": "with \"escaped\" quote" tail)", R"("secret": "[REDACTED]" tail)"},
        {R"({"api_key": "k1", "token": "k2"})", R"({"api_key": "[REDACTED]", "token": "[REDACTED]"})"},
        {R"(password: "unterminated value)", R"(password: "[REDACTED] value)"},
        // Escaped quotes, as JSON inside a JSON string carries them, at one depth or two.
        {R"({\"password\":\"hunter2\"})", R"({\"password\":\"[REDACTED]\"})"},
        {R"({\"token\": \"two words\", \"user\": \"ann\"})", R"({\"token\": \"[REDACTED]\", \"user\": \"ann\"})"},
        {R"({\\\"secret\\\":\\\"s3\\\"})", R"({\\\"secret\\\":\\\"[REDACTED]\\\"})"},
        {R"({\"api_key\":\"a\\\"b c\"} tail)", R"({\"api_key\":\"[REDACTED]\"} tail)"},
        {R"(\"password\": \"unterminated value)", R"(\"password\": \"[REDACTED] value)"},
        {"nothing secret here", "nothing secret here"},
    };
    for (const auto& [input, expected] : rows) {
        EXPECT_EQ(KestAppLogger::redactSecrets(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
    }
}

TEST_F(KestAppLoggerTest, RedactsTheMessageButNotTheCategory) {
    auto logger = make();
    logger->warn(QStringLiteral("login with password=hunter2"), QStringLiteral("password=label"));
    const auto entries = logger->recentEntries(1, KestLogLevel::debug);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().message, QStringLiteral("login with password=[REDACTED]"));
    EXPECT_EQ(entries.front().category, QStringLiteral("password=label"));
    EXPECT_FALSE(readAll(logger->currentLogFileURL()).contains("hunter2"));
}

TEST_F(KestAppLoggerTest, EightWritersRotateWithoutTornOrLostLines) {
    constexpr int kThreads = 8;
    constexpr int kBulk = 400;
    constexpr int kFinal = 3;
    constexpr qint64 kRotated = 3;
    auto logger = make(4096, kRotated, QStringLiteral("Stress"));
    std::latch bulkDone(kThreads);
    std::atomic<bool> writing{true};

    // A reader runs alongside: it must never block the writers for good or see a broken entry.
    std::thread reader([&] {
        while (writing.load()) {
            for (const auto& entry : logger->recentEntries(20, KestLogLevel::debug)) {
                ASSERT_TRUE(entry.message.startsWith(QStringLiteral("t")));
            }
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            const QString padding(t * 13, QChar(u'p'));  // lines of different lengths
            for (int i = 0; i < kBulk + kFinal; ++i) {
                if (i == kBulk) bulkDone.arrive_and_wait();  // the final messages are the newest of all
                logger->debug(QStringLiteral("t%1 #%2 token=secret%3 %4").arg(t).arg(i).arg(i).arg(padding),
                              QStringLiteral("stress"));
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    writing = false;
    reader.join();

    const QString current = logger->currentLogFileURL();
    ASSERT_TRUE(QFileInfo::exists(current + "." + QString::number(kRotated))) << "the log never rotated far";
    EXPECT_FALSE(QFileInfo::exists(current + "." + QString::number(kRotated + 1)));

    // Oldest kept file first, the current file last: the order in which the lines were written.
    QList<QByteArray> all;
    for (qint64 i = kRotated; i >= 1; --i)
        all += lines(current + "." + QString::number(i));
    all += lines(current);
    QSet<QString> ids;
    QList<QList<int>> seen(kThreads);
    const QRegularExpression shape(QStringLiteral(R"(^t(\d) #(\d+) token=\[REDACTED\] p*$)"));
    for (const QByteArray& line : all) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        const auto entry = KestLogEntry::fromJson(document.object());
        ASSERT_TRUE(entry.has_value()) << line.toStdString();
        EXPECT_FALSE(ids.contains(entry->id));
        ids.insert(entry->id);
        const QRegularExpressionMatch match = shape.match(entry->message);
        ASSERT_TRUE(match.hasMatch()) << entry->message.toStdString();
        seen[match.captured(1).toInt()].append(match.captured(2).toInt());
    }
    EXPECT_LT(all.size(), kThreads * (kBulk + kFinal)) << "old lines should have been rotated away";
    // What is kept is the newest part of each writer's sequence, in order and without a gap.
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_GE(seen[t].size(), kFinal) << "thread " << t;
        EXPECT_EQ(seen[t].back(), kBulk + kFinal - 1) << "thread " << t;
        for (qsizetype k = 1; k < seen[t].size(); ++k)
            EXPECT_EQ(seen[t][k], seen[t][k - 1] + 1) << "thread " << t;
    }
}
