/*
 * The tests pin the rules for system permissions, the record of prompts already shown, and the
 * login entry. Permission checks take their environment, paths and home folder as arguments, so
 * tables of made-up values drive them without touching the real session. The ledger keeps its
 * state in a QSettings file that the tests also read and overwrite directly, and it must hold up
 * when threads claim the same prompt. The login tests write real entries in a temporary folder and
 * read them back, including the failure paths.
 */
#include "KestKit/System/KestLaunchAtLogin.h"
#include "KestKit/System/KestPermissionCenter.h"
#include "KestKit/System/KestPermissionPromptLedger.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <vector>

namespace PC = KestPermissionCenter;
using Kind = KestCodeSignatureStatus::Kind;

TEST(KestPermissionCenterTest, KindsAreDataWithTheirLinks) {
    EXPECT_EQ(caseCount<KestSystemPermissionKind>(), 9u);
    EXPECT_EQ(id(KestSystemPermissionKind::localNetwork), "localNetwork");
    EXPECT_EQ(settingsURL(KestSystemPermissionKind::screenRecording)->toString(),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
    EXPECT_EQ(settingsURL(KestSystemPermissionKind::fullDiskAccess)->toString(),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
    EXPECT_EQ(fromRawValue<KestSystemPermissionKind>(u"screenRecording"), KestSystemPermissionKind::screenRecording);
    // Raw names are case-sensitive, so a stored name with a capital first letter gives no kind.
    EXPECT_EQ(fromRawValue<KestSystemPermissionKind>(u"ScreenRecording"), std::nullopt);
    EXPECT_EQ(fromRawValue<KestProtectedFolderCategory>(u"mediaLibrary"), KestProtectedFolderCategory::mediaLibrary);
}

TEST(KestPermissionCenterTest, GrantsFollowTheSessionKind) {
    struct Row {
        const char* display;
        const char* wayland;
        const char* type;
        bool x11;
    };
    // Access counts as granted only in a plain X11 session: DISPLAY is set, WAYLAND_DISPLAY is
    // not, and the session type is not wayland in any letter case. A missing type is accepted. A
    // DISPLAY beside wayland-0 is refused, because X programs under Wayland see one too.
    for (const Row& row :
         {Row{":0", "", "x11", true}, Row{":0", "", "", true}, Row{":0", "wayland-0", "", false},
          Row{":0", "", "wayland", false}, Row{":0", "", "Wayland", false}, Row{"", "", "x11", false}}) {
        QProcessEnvironment environment;
        // An empty string in a row means that the variable is left out, not that it is set to an
        // empty value.
        if (*row.display) environment.insert("DISPLAY", row.display);
        if (*row.wayland) environment.insert("WAYLAND_DISPLAY", row.wayland);
        if (*row.type) environment.insert("XDG_SESSION_TYPE", row.type);
        EXPECT_EQ(PC::isAccessibilityGranted(true, environment), row.x11) << row.display << row.wayland << row.type;
        EXPECT_EQ(PC::isScreenRecordingGranted(environment), row.x11);
    }
    // The answer does not depend on the path, which need not exist.
    EXPECT_TRUE(PC::isFullDiskAccessGranted("/nonexistent", true));
    EXPECT_EQ(PC::codeSignatureStatus("/usr/bin/true"), KestCodeSignatureStatus{});
}

TEST(KestPermissionCenterTest, CodeRequirementsAreClassifiedByTheirMarkers) {
    struct Row {
        const char* text;
        Kind kind;
        const char* payload;
    };
    // Markers are found in any letter case, but the payload keeps its case and only loses the
    // space around it. A certificate marker wins when a cdhash is present as well. Text without a
    // known marker is dropped, so "identifier x" gives unknown with an empty payload.
    for (const Row& row : {
             Row{"  identifier x and Anchor APPLE generic\n", Kind::stableCertificate,
                 "identifier x and Anchor APPLE generic"},
             Row{"certificate leaf = H\"ab\"", Kind::stableCertificate, "certificate leaf = H\"ab\""},
             Row{"certificate root = x", Kind::stableCertificate, "certificate root = x"},
             Row{"cdhash H\"00\"", Kind::adHocCDHash, "cdhash H\"00\""},
             Row{"anchor apple or cdhash H\"1\"", Kind::stableCertificate, "anchor apple or cdhash H\"1\""},
             Row{"", Kind::unknown, ""},
             Row{" \n\t", Kind::unknown, ""},
             Row{"identifier x", Kind::unknown, ""},
         }) {
        const KestCodeSignatureStatus status = PC::classifyCodeRequirement(row.text);
        EXPECT_EQ(status.kind, row.kind) << row.text;
        EXPECT_EQ(status.requirement, row.payload) << row.text;
    }
    EXPECT_EQ((KestCodeSignatureStatus{Kind::unsignedCode, {}}).requirementSummary(), "unsigned");
    EXPECT_EQ(KestCodeSignatureStatus{}.requirementSummary(), "unknown");
    EXPECT_EQ((KestCodeSignatureStatus{Kind::adHocCDHash, "cdhash 1"}).requirementSummary(), "cdhash 1");
    EXPECT_TRUE((KestCodeSignatureStatus{Kind::stableCertificate, "x"}).isStableForTCC());
    // A cdhash names one exact build, so a grant tied to it does not carry over to the next; only
    // the certificate kind passes as stable.
    EXPECT_FALSE((KestCodeSignatureStatus{Kind::adHocCDHash, "x"}).isStableForTCC());
}

TEST(KestPermissionCenterTest, ProtectedFoldersAndTheWalkerGuardFollowTheirRules) {
    const QString home = "/Users/a";
    using C = KestProtectedFolderCategory;
    struct Folder {
        const char* path;
        std::optional<C> category;
    };
    // Matching goes by whole path components, so Desktopper is not Desktop. Library itself and its
    // Caches have no category, while Mail inside it does. Photo and music libraries are known by
    // their extension, in any letter case and also outside the home folder.
    for (const Folder& row :
         {Folder{"/Users/a/Documents/", C::documents}, Folder{"/Users/a/Desktop/x", C::desktop},
          Folder{"/Users/a/Downloads", C::downloads}, Folder{"/Users/a/Library/Mail/V10", C::libraryAppData},
          Folder{"/Users/a/Library", std::nullopt}, Folder{"/Users/a/Library/Caches", std::nullopt},
          Folder{"/Users/a/Pictures/Photos Library.photoslibrary/originals", C::photosLibrary},
          Folder{"/Volumes/X/Music.MusicLibrary", C::mediaLibrary}, Folder{"/Users/a/Desktopper", std::nullopt}})
        EXPECT_EQ(PC::classifyProtectedFolder(row.path, home), row.category) << row.path;
    EXPECT_EQ(PC::classifyProtectedFolder("~/Desktop/x", QDir::homePath()), C::desktop);

    struct Walk {
        const char* root;
        const char* entering;
        bool skip;
    };
    // A folder is skipped where a walk would cross into protected ground from outside. Starting in
    // Documents counts as already inside, yet a photo library there is a new border. Desktop/sub
    // is not skipped from the home folder, since the walk stops at Desktop. Library is skipped
    // whole from home, but a walk that starts in it skips only folders such as Safari. The root
    // itself and its parents are never skipped.
    for (const Walk& row : {Walk{"/Users/a", "/Users/a/Desktop", true}, Walk{"/Users/a", "/Users/a/Desktop/sub", false},
                            Walk{"/Users/a", "/Users/a/Library", true}, Walk{"/Users/a", "/Users/a/Music", false},
                            Walk{"/Users/a/Library", "/Users/a/Library/Safari", true},
                            Walk{"/Users/a/Library", "/Users/a/Library/Caches", false},
                            Walk{"/Users/a/Library/Safari", "/Users/a/Library/Safari/Extensions", false},
                            Walk{"/Users/a/Documents", "/Users/a/Documents/x.photoslibrary", true},
                            Walk{"/Users", "/Users/a/Downloads", true}, Walk{"/Users/a/Desktop", "/Users", false},
                            Walk{"/Users/a/Desktop", "/Users/a/Desktop", false}}) {
        // The folder being entered comes before the root in this call, the reverse of the order in
        // the table.
        EXPECT_EQ(PC::shouldSkipSubdirectoryToAvoidTCCPrompts(row.entering, row.root, false, home), row.skip)
            << row.root << " → " << row.entering;
        // With the third argument true, no folder is skipped.
        EXPECT_FALSE(PC::shouldSkipSubdirectoryToAvoidTCCPrompts(row.entering, row.root, true, home));
    }
}

TEST(KestPermissionPromptLedgerTest, EachPromptIsClaimedOnceUntilReset) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    // The ledger works through the settings object it is given, so that object is declared first
    // and destroyed last.
    KestPermissionPromptLedger ledger("prompts", &settings);
    EXPECT_FALSE(ledger.hasPrompted("camera"));
    EXPECT_TRUE(ledger.claimOneTimePrompt("camera"));
    EXPECT_FALSE(ledger.claimOneTimePrompt("camera"));
    EXPECT_TRUE(ledger.hasPrompted("camera"));
    ledger.reset("camera");
    EXPECT_TRUE(ledger.claimOneTimePrompt("camera"));
    // Marking a prompt uses it up just as claiming does. The ledger is one map under its key, from
    // prompt name to seconds since the epoch.
    ledger.markPrompted("mic", QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));
    EXPECT_FALSE(ledger.claimOneTimePrompt("mic"));
    EXPECT_DOUBLE_EQ(settings.value("prompts").toMap().value("mic").toDouble(), 1000.0);
    ledger.resetAll();
    // Resetting everything removes the key itself and does not leave an empty map.
    EXPECT_FALSE(settings.contains("prompts"));
    EXPECT_TRUE(ledger.claimOneTimePrompt("mic"));

    // A ledger of another shape reads as empty and is replaced by the next write.
    settings.setValue("prompts", QVariantMap{{"camera", "yesterday"}});
    EXPECT_FALSE(ledger.hasPrompted("camera"));
    EXPECT_TRUE(ledger.claimOneTimePrompt("camera"));
    EXPECT_EQ(settings.value("prompts").toMap().keys(), QStringList{"camera"});
}

TEST(KestPermissionPromptLedgerTest, OfConcurrentClaimsExactlyOneWins) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    KestPermissionPromptLedger ledger("prompts", &settings);
    // Eight threads try the same 20 names, 160 attempts in all, and each name may be won once. If
    // the check and the write were not one step, two threads could both find a name free and the
    // total could pass 20.
    std::atomic<int> wins{0};
    std::vector<QThread*> threads;
    for (int i = 0; i < 8; ++i)
        threads.push_back(QThread::create([&] {
            for (int round = 0; round < 20; ++round)
                if (ledger.claimOneTimePrompt(QStringLiteral("prompt-%1").arg(round))) ++wins;
        }));
    // Starting comes after all threads exist, which makes them more likely to run side by side and
    // meet on the same names.
    for (QThread* thread : threads)
        thread->start();
    for (QThread* thread : threads) {
        // A QThread must not be deleted while it runs, and the threads use the ledger and the
        // counter by reference, so both have to outlive them.
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(wins.load(), 20);
}

TEST(KestLaunchAtLoginTest, TheAutostartEntryQuotesTheProgramAndReadsItsSwitches) {
    EXPECT_EQ(KestLaunchAtLogin::execValue("/usr/bin/lensmere"), "/usr/bin/lensmere");
    EXPECT_EQ(KestLaunchAtLogin::execValue("/opt/My Apps/lensmere"), "\"/opt/My Apps/lensmere\"");
    // A percent sign starts a field code in an Exec line, so a literal one is doubled.
    EXPECT_EQ(KestLaunchAtLogin::execValue("/opt/100%/x"), "/opt/100%%/x");
    // Two layers of escaping apply: quoting puts a backslash before the quote or dollar sign, then
    // the string rules of the desktop file double that backslash. A backslash in the path
    // therefore ends up as four.
    EXPECT_EQ(KestLaunchAtLogin::execValue("/opt/a\"b$c/x"), "\"/opt/a\\\\\"b\\\\$c/x\"");
    EXPECT_EQ(KestLaunchAtLogin::execValue("/opt/back\\slash"), "\"/opt/back\\\\\\\\slash\"");
    // A path with a line break has no valid form on one line; the empty result marks the refusal.
    EXPECT_EQ(KestLaunchAtLogin::execValue("/opt/new\nline"), QString());

    QTemporaryDir dir;
    // The folder config/autostart does not exist yet, so enabling has to create it.
    KestLaunchAtLogin::Target target{"com.kestrolyn.lensmere", "Lensmere", "/opt/My Apps/lensmere",
                                     dir.filePath("config/autostart")};
    EXPECT_FALSE(KestLaunchAtLogin::isEnabled(target));
    ASSERT_TRUE(KestLaunchAtLogin::setEnabled(true, target));
    EXPECT_TRUE(KestLaunchAtLogin::isEnabled(target));
    QFile entry(target.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The line breaks on both sides make this match the whole line, not a part of a longer one.
    EXPECT_TRUE(entry.readAll().contains("\nExec=\"/opt/My Apps/lensmere\"\n"));
    entry.close();

    // Either switch turns the entry off although the file exists and has an Exec line. Opening for
    // writing truncates it, so each round tests one switch alone.
    for (const QByteArray& off : {QByteArray("Hidden=true"), QByteArray("X-GNOME-Autostart-enabled=false")}) {
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nExec=/bin/x\n" + off + "\n");
        entry.close();
        EXPECT_FALSE(KestLaunchAtLogin::isEnabled(target)) << off.constData();
    }
    EXPECT_TRUE(KestLaunchAtLogin::setEnabled(false, target));
    EXPECT_FALSE(QFile::exists(target.entryPath()));
    // Disabling twice succeeds, because an absent entry is already the wanted state.
    EXPECT_TRUE(KestLaunchAtLogin::setEnabled(false, target));

    target.programPath = "/opt/new\nline";
    // The unusable path is refused before anything is left on disk.
    EXPECT_FALSE(KestLaunchAtLogin::setEnabled(true, target));
    EXPECT_FALSE(QFile::exists(target.entryPath()));
    // A file where the autostart folder belongs: the failure is reported, nothing thrown.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of this folder is a regular file, so the folder cannot be created.
    target = {"com.kestrolyn.lensmere", "Lensmere", "/usr/bin/lensmere", dir.filePath("blocked/autostart")};
    EXPECT_FALSE(KestLaunchAtLogin::setEnabled(true, target));
}
