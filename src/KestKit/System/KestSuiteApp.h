#pragma once
// The suite roster the buses address: 53 members of the design roster (`KestAppIdentity`), each with
// its raw value ("KestReaper", the identity's case name with a capital first letter), the symbol
// that stands for it, and its names on this desktop: the desktop entry
// "com.kestrolyn.<lower raw>.desktop" and the session-bus name "com.kestrolyn.<lower raw>".
//
// The one table below names each member by its identity's case and its symbol; the raw value is the
// case's own token, so no list of names exists beside the identities.
//
// Installed: the desktop entry is in the "applications" folder of XDG_DATA_HOME or of one of
// XDG_DATA_DIRS (searched in that order). Running: the bus name has an owner, else a process of this
// user has the raw value as its /proc/<pid>/comm (letter case ignored). Launching: the running
// member is asked to activate (org.freedesktop.Application.Activate on its bus name), else the
// desktop entry's command is started; the result is the real outcome of that step.
//
// Threading: the table and the names are safe from any thread. `isRunning`, `installedURL` and
// `launch` ask the session bus and the file system and may block for a moment: hosts call them off
// the GUI thread (`launchInBackground` does so). Nothing is cached.
#include "KestKit/Design/Emblems/KestAppIdentity.h"

#include <QFuture>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <string_view>

namespace KestSuiteRoster {
struct Row {
    KestAppIdentity::Case identity;
    std::string_view caseName;  // the identity's case token, which the raw value is made from
    std::string_view symbolName;
};
#define KEST_SUITE_MEMBER(identityCase, symbol)              \
    Row {                                                    \
        KestAppIdentity::identityCase, #identityCase, symbol \
    }
inline constexpr std::array<Row, 53> rows{{
    KEST_SUITE_MEMBER(kestReaper, "xmark.octagon.fill"),
    KEST_SUITE_MEMBER(kestMemory, "memorychip.fill"),
    KEST_SUITE_MEMBER(kestSensors, "waveform.path.ecg"),
    KEST_SUITE_MEMBER(kestPackets, "antenna.radiowaves.left.and.right"),
    KEST_SUITE_MEMBER(kestPurge, "sparkles"),
    KEST_SUITE_MEMBER(kestVigil, "cup.and.saucer.fill"),
    KEST_SUITE_MEMBER(kestPomodoro, "timer"),
    KEST_SUITE_MEMBER(kestTodo, "checklist.checked"),
    KEST_SUITE_MEMBER(kestRequester, "paperplane.fill"),
    KEST_SUITE_MEMBER(kestTransfer, "arrow.left.arrow.right.circle.fill"),
    KEST_SUITE_MEMBER(kestSwarm, "arrow.down.circle.fill"),
    KEST_SUITE_MEMBER(kestFetcher, "arrow.down.to.line.circle.fill"),
    KEST_SUITE_MEMBER(kestViewfinder, "camera.aperture"),
    KEST_SUITE_MEMBER(kestBattery, "bolt.batteryblock.fill"),
    KEST_SUITE_MEMBER(kestIsland, "rectangle.topthird.inset.filled"),
    KEST_SUITE_MEMBER(kestTuner, "slider.horizontal.2.square.on.square"),
    KEST_SUITE_MEMBER(kestDictate, "waveform.and.mic"),
    KEST_SUITE_MEMBER(kestTheater, "play.rectangle.on.rectangle.fill"),
    KEST_SUITE_MEMBER(kestInterceptor, "network.badge.shield.half.filled"),
    KEST_SUITE_MEMBER(kestConsole, "terminal.fill"),
    KEST_SUITE_MEMBER(kestOnion, "shield.lefthalf.filled"),
    KEST_SUITE_MEMBER(kestResolver, "lock.shield.fill"),
    KEST_SUITE_MEMBER(kestAutomate, "point.3.connected.trianglepath.dotted"),
    KEST_SUITE_MEMBER(kestSeek, "magnifyingglass.circle.fill"),
    KEST_SUITE_MEMBER(kestLater, "book.pages.fill"),
    KEST_SUITE_MEMBER(kestSonic, "waveform.path"),
    KEST_SUITE_MEMBER(kestWhiteboard, "scribble.variable"),
    KEST_SUITE_MEMBER(kestTunes, "music.note.list"),
    KEST_SUITE_MEMBER(kestPairing, "iphone.and.arrow.forward"),
    KEST_SUITE_MEMBER(kestFader, "slider.horizontal.3"),
    KEST_SUITE_MEMBER(kestSage, "brain.head.profile"),
    KEST_SUITE_MEMBER(kestPost, "envelope.badge.shield.half.filled.fill"),
    KEST_SUITE_MEMBER(kestQuery, "cylinder.split.1x2.fill"),
    KEST_SUITE_MEMBER(kestHosting, "server.rack"),
    KEST_SUITE_MEMBER(kestSafe, "key.viewfinder"),
    KEST_SUITE_MEMBER(kestCrates, "shippingbox.fill"),
    KEST_SUITE_MEMBER(kestRepos, "arrow.triangle.branch"),
    KEST_SUITE_MEMBER(kestVolumes, "externaldrive.fill.badge.checkmark"),
    KEST_SUITE_MEMBER(kestGrid, "tablecells.fill"),
    KEST_SUITE_MEMBER(kestBastion, "checkerboard.shield"),
    KEST_SUITE_MEMBER(kestHypervisor, "desktopcomputer.and.macbook"),
    KEST_SUITE_MEMBER(kestGallery, "camera.filters"),
    KEST_SUITE_MEMBER(kestHandheld, "iphone.gen3.radiowaves.left.and.right"),
    KEST_SUITE_MEMBER(kestRecovery, "externaldrive.badge.timemachine"),
    KEST_SUITE_MEMBER(kestDriveHealth, "stethoscope"),
    KEST_SUITE_MEMBER(kestTunnel, "checkmark.shield.fill"),
    KEST_SUITE_MEMBER(kestNavigator, "folder.fill.badge.gearshape"),
    KEST_SUITE_MEMBER(kestSnapshot, "externaldrive.badge.checkmark"),
    KEST_SUITE_MEMBER(kestAllround, "bubble.left.and.bubble.right.fill"),
    KEST_SUITE_MEMBER(kestRefresh, "arrow.down.app.fill"),
    KEST_SUITE_MEMBER(kestRemover, "xmark.bin.fill"),
    KEST_SUITE_MEMBER(kestTray, "menubar.dock.rectangle"),
    KEST_SUITE_MEMBER(kestInspector, "checkmark.shield.fill"),
}};
#undef KEST_SUITE_MEMBER

consteval int indexOf(KestAppIdentity::Case identity) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].identity == identity) return int(i);
    return -1;
}
}  // namespace KestSuiteRoster

// Where the roster looks on this machine. `system()` is the real desktop; tests give their own.
struct KestSuiteDesktop {
    QStringList dataFolders;  // XDG_DATA_HOME first, then XDG_DATA_DIRS
    QString procRoot = QStringLiteral("/proc");
    bool useSessionBus = true;  // false: bus names are never owned and never activated
    static KestSuiteDesktop system();
};

class KestSuiteApp {
public:
    static constexpr int caseCount = int(KestSuiteRoster::rows.size());

    // The member for a roster identity known when compiling; a non-member does not compile.
    static consteval KestSuiteApp of(KestAppIdentity::Case identity) {
        const int index = KestSuiteRoster::indexOf(identity);
        if (index < 0) throw "not a member of the suite roster";
        return KestSuiteApp(index);
    }
    // The member for an identity at run time; none for an identity outside the 53.
    static std::optional<KestSuiteApp> member(KestAppIdentity identity);

    constexpr KestSuiteApp() = default;  // the first member, so containers can hold one
    constexpr int index() const { return index_; }
    constexpr KestAppIdentity identity() const { return KestSuiteRoster::rows[index_].identity; }
    constexpr bool operator==(const KestSuiteApp&) const = default;

    QString rawValue() const;  // "KestReaper"
    QString id() const { return rawValue(); }
    QString lowerRawValue() const;     // "kestreaper": file and notification names
    QString bundleIdentifier() const;  // "com.kestrolyn.kestreaper": desktop entry and bus name
    QString symbolName() const;
    QString desktopEntryName() const;  // "com.kestrolyn.kestreaper.desktop"

    // Exactly a raw value, letter case included.
    static std::optional<KestSuiteApp> fromRawValue(QStringView text);
    static std::optional<KestSuiteApp> fromRawValue(QLatin1StringView text);
    static const std::array<KestSuiteApp, caseCount>& allCases();

    // Coded as the raw value; decoding accepts only one of the 53 raw values exactly.
    QJsonValue toJson() const { return QJsonValue(rawValue()); }
    static std::optional<KestSuiteApp> fromJson(const QJsonValue& value);

    // The member's desktop entry file, none when it is not installed.
    std::optional<QString> installedURL(const KestSuiteDesktop& desktop = KestSuiteDesktop::system()) const;
    bool isInstalled(const KestSuiteDesktop& desktop = KestSuiteDesktop::system()) const;
    // Blocks on the session bus for a moment: not on the GUI thread.
    bool isRunning(const KestSuiteDesktop& desktop = KestSuiteDesktop::system()) const;
    // True when the running member answered the activation, or its desktop entry's command started.
    bool launch(const KestSuiteDesktop& desktop = KestSuiteDesktop::system()) const;
    // `launch` on a worker thread.
    QFuture<bool> launchInBackground(const KestSuiteDesktop& desktop = KestSuiteDesktop::system()) const;

private:
    constexpr explicit KestSuiteApp(int index) : index_(index) {}
    int index_ = 0;
};

inline size_t qHash(KestSuiteApp member, size_t seed = 0) noexcept {
    return qHash(member.index(), seed);
}

namespace KestDesktopEntry {
// The command of an entry's Exec value as an argument list: string escapes undone, quoting by the
// Desktop Entry rules, field codes dropped ("%%" is a "%"). Empty when the value cannot be parsed
// (an open quote, a reserved character outside quotes).
QStringList execArguments(const QString& execValue);
// The Exec value of the [Desktop Entry] group of a file; none when the file has none.
std::optional<QString> execValue(const QString& desktopFilePath);
}  // namespace KestDesktopEntry
