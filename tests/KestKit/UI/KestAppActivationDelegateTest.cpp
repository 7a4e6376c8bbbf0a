// The activation helper: which name it logs, the launch line, the delayed activation, and reopening with
// and without a visible window.
#include "KestKit/UI/KestAppActivationDelegate.h"
#include "KestKit/Utilities/KestAppLogger.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QWindow>

using Identity = KestAppActivationDelegate::Identity;

TEST(KestAppActivationDelegate, NameFallsBackFromDisplayNameToNameToProcess) {
    EXPECT_EQ(KestAppActivationDelegate::applicationName({QStringLiteral("Shown"), QStringLiteral("Name"), "proc"}),
              "Shown");
    EXPECT_EQ(KestAppActivationDelegate::applicationName({std::nullopt, QStringLiteral("Name"), "proc"}), "Name");
    EXPECT_EQ(KestAppActivationDelegate::applicationName({std::nullopt, std::nullopt, "proc"}), "proc");
    // Only a missing name falls through. An empty display name is present, so it is returned as it
    // is.
    EXPECT_EQ(KestAppActivationDelegate::applicationName({QString(""), QStringLiteral("Name"), "proc"}), "");
    EXPECT_EQ(KestAppActivationDelegate::launchMessage("Lensmere", "1.4.2", "87", "Debian GNU/Linux 12 (bookworm)"),
              "Lensmere v1.4.2 (87) launched (Debian GNU/Linux 12 (bookworm))");
}

TEST(KestAppActivationDelegate, LaunchLogsTheRealSystemAndActivatesAfterATenthOfASecond) {
    QTemporaryDir data;
    // Set before anything logs, so that data kept under XDG_DATA_HOME goes to the temporary folder
    // and not to the user's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString name = QStringLiteral("ActivationProbe");
    std::vector<std::pair<int, std::function<void()>>> scheduled;
    // The scheduler is replaced by one that records the delay and the work, so the test needs no
    // event loop and no waiting.
    KestAppActivationDelegate delegate(Identity{std::nullopt, name, "probe"}, [&](int ms, std::function<void()> work) {
        scheduled.emplace_back(ms, std::move(work));
    });
    delegate.applicationDidFinishLaunching();
    // The logger is fetched by the name the delegate resolves to. The identity has no display
    // name, so that is the second field.
    const QList<KestLogEntry> entries = KestAppLogger::shared(name).recentEntries(1, KestLogLevel::info);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].category, "lifecycle");
    EXPECT_TRUE(entries[0].message.startsWith(name + " v"));
    // The system name is read at run time, so the check holds on any machine.
    EXPECT_TRUE(entries[0].message.endsWith(" launched (" + QSysInfo::prettyProductName() + ")"));
    // Checked before the list is indexed, and it also shows that the launch schedules exactly one
    // piece of work.
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].first, 100);
    scheduled[0].second();  // no window has appeared yet: nothing is brought forward, nothing fails
}

TEST(KestAppActivationDelegate, ReopenAsksForAWindowOnlyWhenNoneIsVisible) {
    KestAppActivationDelegate delegate(Identity{}, [](int, std::function<void()>) {});
    QSignalSpy reopen(&delegate, &KestAppActivationDelegate::reopenStudioWindow);
    // The argument says whether a window is visible. The return value is true either way, and only
    // the signal differs.
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    EXPECT_EQ(reopen.size(), 1);

    // The tool window is shown first, so taking simply the first visible window would pick the
    // wrong one.
    QWindow tool;
    tool.setFlags(Qt::Tool);
    tool.show();
    QWindow main;
    main.show();
    main.showMinimized();
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    // The count is still 1 from the first call, so this reopen sent no signal.
    EXPECT_EQ(reopen.size(), 1);
    // The tool window is passed over; the minimised main window is restored.
    EXPECT_EQ(KestAppActivationDelegate::bringStudioWindowToFront(), &main);
    EXPECT_FALSE(main.windowStates() & Qt::WindowMinimized);
}
