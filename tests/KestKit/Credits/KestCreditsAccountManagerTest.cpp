/*
 * Checks how account tokens are stored on disk and how gateway and portal addresses are chosen.
 * The storage tests use temporary folders and read or rewrite the JSON file between calls to the
 * manager, so they verify the stored form and not only the manager's own answers. Environment
 * variables and settings belong to the whole process, so guards and a private settings object keep
 * one test's values from reaching the next. One test forks real processes, because two writers
 * competing for the file cannot be shown inside one.
 */
#include "KestKit/Credits/KestCreditsAccountManager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include "support/PrivateSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The struct starts zeroed, so a missing file yields mode 0 and fails the comparison instead of
// returning chance values. The mask drops the file type and keeps the permission and special bits.
mode_t modeOf(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// A missing file or invalid JSON gives an empty object, so a test sees absent members and does not
// crash.
QJsonObject objectIn(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Creates the parent folders first, which lets a test plant a file before the manager has made its
// folder. Existing content is replaced.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Removes the variable when the scope ends, also when a failed ASSERT leaves the test early. It
// does not bring back an earlier value, and it leaves the variable alone on construction.
struct EnvironmentGuard {
    QByteArray name;
    explicit EnvironmentGuard(const char* variable) : name(variable) {}
    ~EnvironmentGuard() { qunsetenv(name.constData()); }
};

}  // namespace

TEST(KestCreditsAccountManagerTest, TokensAreKeptPerGatewayTrimmedPrivateAndBesideOtherMembers) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Kestrolyn");
    KestCreditsAccountManager manager(folder, std::nullopt, QStringLiteral("  https://gw.example/ "));
    // The key contains the cleaned address. Without trimming, the same gateway typed with an extra
    // slash would have a second entry and the user would seem signed out.
    EXPECT_EQ(manager.tokenKey(), "account-token https://gw.example");
    EXPECT_EQ(manager.savedToken(), std::nullopt);
    // A blank token is ignored before anything is written, so not even an empty file appears.
    manager.saveToken("   ");
    EXPECT_FALSE(QFile::exists(manager.primaryAccountFile()));
    ASSERT_TRUE(manager.saveToken("  tok-1  "));
    EXPECT_EQ(manager.savedToken(), "tok-1");
    // The folder is open to its owner alone and the file can be read and written by its owner
    // alone, since the token grants access to the account.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(manager.primaryAccountFile()), 0600u);

    // Another program's members, of any type, and another gateway's token are kept.
    QJsonObject object = objectIn(manager.primaryAccountFile());
    // The file is shared, so saving has to read it, change one member and write the rest back. A
    // nested object is added because a writer that handled only text values would lose it.
    object.insert("account-token https://other.example", "tok-2");
    object.insert("theme", QJsonObject{{"dark", true}});
    write(manager.primaryAccountFile(), QJsonDocument(object).toJson());
    // A second manager with differently written slashes arrives at the same key, and it reads the
    // token from disk because it shares no memory with the first.
    KestCreditsAccountManager same(folder, std::nullopt, QStringLiteral("https://gw.example//"));
    EXPECT_EQ(same.savedToken(), "tok-1");
    same.saveToken("tok-3");
    object = objectIn(manager.primaryAccountFile());
    EXPECT_EQ(object.value("account-token https://other.example").toString(), "tok-2");
    EXPECT_TRUE(object.value("theme").toObject().value("dark").toBool());
    same.clearLocalToken();
    object = objectIn(manager.primaryAccountFile());
    EXPECT_FALSE(object.contains("account-token https://gw.example"));
    EXPECT_TRUE(object.contains("account-token https://other.example"));
    const QFileInfo before(manager.primaryAccountFile());
    same.clearLocalToken();  // nothing to remove: the file is not rewritten
    EXPECT_EQ(QFileInfo(manager.primaryAccountFile()).lastModified(), before.lastModified());
}

TEST(KestCreditsAccountManagerTest, AnUnreadableFileIsSetAsideAndTheLegacyCopyIsNeverCreated) {
    QTemporaryDir dir;
    KestCreditsAccountManager manager(dir.filePath("a"), dir.filePath("legacy"), QStringLiteral("https://gw.example"));
    // The content cannot be parsed, so there is nothing to merge with. The save must still
    // succeed, and the old bytes are moved to a file with a corrupt suffix rather than
    // overwritten.
    write(manager.primaryAccountFile(), "not json");
    ASSERT_TRUE(manager.saveToken("tok"));
    EXPECT_EQ(QDir(dir.filePath("a")).entryList({"account.json.corrupt-*"}, QDir::Files).size(), 1);
    EXPECT_FALSE(QFile::exists(*manager.legacyAccountFile()));

    // A blank entry in the primary file lets the legacy copy answer; an existing legacy copy is updated.
    write(manager.primaryAccountFile(), R"({"account-token https://gw.example":"  "})");
    write(*manager.legacyAccountFile(), R"({"account-token https://gw.example":"legacy-tok"})");
    EXPECT_EQ(manager.savedToken(), "legacy-tok");
    // Both copies have to take the new token. If the legacy one kept its old value, it would
    // answer again as soon as the primary entry was blank.
    manager.saveToken("fresh");
    EXPECT_EQ(objectIn(*manager.legacyAccountFile()).value("account-token https://gw.example").toString(), "fresh");
    manager.clearLocalToken();
    // This holds only if clearing emptied both files, because a token left in the legacy copy
    // would be found by the fallback and undo the sign-out.
    EXPECT_EQ(manager.savedToken(), std::nullopt);

    // A FIFO or a folder where the file belongs is not read, and a save cannot put a file there.
    KestCreditsAccountManager fifo(dir.filePath("f"), std::nullopt, QStringLiteral("https://gw.example"));
    QDir().mkpath(dir.filePath("f"));
    // Opening a FIFO for reading blocks until somebody writes to it, so the file type has to be
    // looked at first. A mistake here would show as a hanging test, not as a wrong value.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo.primaryAccountFile()).constData(), 0600), 0);
    EXPECT_EQ(fifo.savedToken(), std::nullopt);
}

TEST(KestCreditsAccountManagerTest, TheEnvironmentFolderCountsOnlyWhenAbsoluteAndTwoWritersLoseNothing) {
    QTemporaryDir dir;
    EnvironmentGuard first("KESTROLYN_ACCOUNT_DIR");
    EnvironmentGuard second("KESTROLRANKER_ACCOUNT_DIR");
    // A value of blanks counts as not set, so the path ends in the default folder and file name.
    qputenv("KESTROLYN_ACCOUNT_DIR", "   ");
    qputenv("KESTROLRANKER_ACCOUNT_DIR", dir.path().toUtf8());
    EXPECT_TRUE(KestCreditsAccountManager().primaryAccountFile().endsWith("/Kestrolyn/account.json"));
    // Blanks and the newline around the path are trimmed. The folder is used as given, with no
    // Kestrolyn level added, and naming it also switches the legacy copy off.
    qputenv("KESTROLYN_ACCOUNT_DIR", (" " + dir.path() + "\n").toUtf8());
    KestCreditsAccountManager fromEnvironment;
    EXPECT_EQ(fromEnvironment.primaryAccountFile(), dir.filePath("account.json"));
    EXPECT_FALSE(fromEnvironment.legacyAccountFile());
    // A relative folder would depend on where the program was started, and tokens would seem to
    // vanish between starts, so it is ignored.
    qputenv("KESTROLYN_ACCOUNT_DIR", "relative/folder");
    EXPECT_TRUE(KestCreditsAccountManager().primaryAccountFile().endsWith("/Kestrolyn/account.json"));

    // Two processes saving tokens of different gateways at once: both entries survive.
    const QString folder = dir.filePath("shared");
    // Several rounds give the two writers more chances to collide. From the second round on, they
    // also start with a file that already exists.
    for (int round = 0; round < 3; ++round) {
        std::vector<pid_t> children;
        for (int i = 0; i < 2; ++i) {
            const pid_t child = ::fork();
            // The child has to leave through _exit. Returning would let it carry on with the
            // remaining tests and delete the temporary folder that the parent still uses.
            if (child == 0) {
                KestCreditsAccountManager writer(folder, std::nullopt, QStringLiteral("https://gw%1.example").arg(i));
                for (int n = 0; n < 20; ++n)
                    writer.saveToken(QStringLiteral("t%1-%2").arg(i).arg(n));
                ::_exit(0);
            }
            children.push_back(child);
        }
        // Both children must have finished before the file is read, or the last tokens might not
        // be there yet.
        for (pid_t child : children)
            ::waitpid(child, nullptr, 0);
        const QJsonObject object = objectIn(QDir(folder).filePath("account.json"));
        // Each child counts from 0 to 19, so its last token ends in 19. If one writer put back an
        // outdated copy of the file, the other's entry would be older or missing.
        EXPECT_EQ(object.value("account-token https://gw0.example").toString(), "t0-19");
        EXPECT_EQ(object.value("account-token https://gw1.example").toString(), "t1-19");
    }
}

TEST(KestCreditsAccountManagerTest, TheGatewayAddressChainTheHeaderAndThePortalLinks) {
    // Has to come before any QSettings object in this test, so that the removals and writes below
    // do not touch the user's real settings.
    const PrivateSettings privateSettings;
    EnvironmentGuard api("KESTROLYN_API_URL");
    // The guard acts only at the end, so a value inherited from the shell is removed here. It
    // would otherwise outrank both the default and the stored address.
    qunsetenv("KESTROLYN_API_URL");
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Kestrolyn", "Lensmere");
    settings.remove(KestCreditsAccountManager::gatewayURLDefaultsKey);
    settings.sync();
    EXPECT_EQ(KestCreditsAccountManager::resolvedGatewayURL(QStringLiteral("   ")), "https://api.kestrolyn.com");
    settings.setValue(KestCreditsAccountManager::gatewayURLDefaultsKey, " https://stored.example/ ");
    settings.sync();
    EXPECT_EQ(KestCreditsAccountManager::resolvedGatewayURL(std::nullopt), "https://stored.example");
    qputenv("KESTROLYN_API_URL", "http://127.0.0.1:8080/");
    EXPECT_EQ(KestCreditsAccountManager::resolvedGatewayURL(std::nullopt), "http://127.0.0.1:8080");
    // The argument wins while the variable and the stored key are both set. Slashes are cut at the
    // front as well as at the end.
    EXPECT_EQ(KestCreditsAccountManager::resolvedGatewayURL(QStringLiteral("/https://o.example/")),
              "https://o.example");
    settings.remove(KestCreditsAccountManager::gatewayURLDefaultsKey);

    for (const char* good : {"https://gw.example", "http://127.0.0.1:9", "http://[::1]:9", "http://localhost:9"})
        EXPECT_TRUE(KestCreditsAccountManager::checkedGatewayURL(good)) << good;
    for (const char* bad : {"", "   ", "ftp://x", "http://example.test", "https://", "file:///etc", "http://10.0.0.1"})
        EXPECT_FALSE(KestCreditsAccountManager::checkedGatewayURL(bad)) << bad;
    EXPECT_FALSE(KestCreditsAccountManager::checkedGatewayURL(QString("https://a") + QChar(u'\0') + "b"));

    EXPECT_TRUE(KestCreditsAccountManager::currentAppHeader().endsWith(" Linux"));
    EXPECT_TRUE(KestCreditsAccountManager::currentAppHeader().contains(u'/'));
    // German has no portal page of its own here and is sent to the English one. Turkish uses its
    // own word without a language prefix. The portal's trailing slash must not be doubled.
    EXPECT_EQ(KestCreditsAccountManager::topUpURL("https://portal.example/", KestLanguage::de)->toString(),
              "https://portal.example/en/credits");
    EXPECT_EQ(KestCreditsAccountManager::topUpURL("https://portal.example", KestLanguage::tr)->toString(),
              "https://portal.example/kredi");
    EXPECT_EQ(KestCreditsAccountManager::budgetsURL("https://portal.example", KestLanguage::tr)->toString(),
              "https://portal.example/kullanim");
}
