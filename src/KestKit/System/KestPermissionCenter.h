#pragma once
// What a suite program may ask of the desktop's privacy rules, and how it avoids surprising the
// user with prompts.
//
// Linux has no privacy service that grants per-program rights, so: the nine permission kinds and
// their settings links are kept as data and never opened; the code-signature status is always
// `unknown`; accessibility and screen capture count as granted only in an X11 session (where any
// client may read input and the screen); full-disk access counts as granted, so the folder walker
// skips nothing on its account. The requirement, protected-folder and walker rules are kept as
// written, with the home folder a parameter, for hosts that share rules with the suite's other
// platforms.
//
// Threading: pure functions, safe from any thread. Nothing here throws.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <optional>

enum class KestSystemPermissionKind {
    accessibility,
    screenRecording,
    systemAudio,
    fullDiskAccess,
    filesAndFolders,
    automation,
    camera,
    microphone,
    localNetwork,
};

template <>
struct KestRawValues<KestSystemPermissionKind> {
    static constexpr std::array<std::pair<KestSystemPermissionKind, std::string_view>, 9> table{{
        {KestSystemPermissionKind::accessibility, "accessibility"},
        {KestSystemPermissionKind::screenRecording, "screenRecording"},
        {KestSystemPermissionKind::systemAudio, "systemAudio"},
        {KestSystemPermissionKind::fullDiskAccess, "fullDiskAccess"},
        {KestSystemPermissionKind::filesAndFolders, "filesAndFolders"},
        {KestSystemPermissionKind::automation, "automation"},
        {KestSystemPermissionKind::camera, "camera"},
        {KestSystemPermissionKind::microphone, "microphone"},
        {KestSystemPermissionKind::localNetwork, "localNetwork"},
    }};
};
KEST_CHECK_RAW_VALUES(KestSystemPermissionKind);

// The link to the kind's pane on the suite's other platform; data only, never opened here.
std::optional<QUrl> settingsURL(KestSystemPermissionKind kind);

struct KestCodeSignatureStatus {
    enum class Kind { stableCertificate, adHocCDHash, unsignedCode, unknown };
    Kind kind = Kind::unknown;
    QString requirement;  // only for stableCertificate and adHocCDHash

    bool isStableForTCC() const { return kind == Kind::stableCertificate; }
    QString requirementSummary() const;
    bool operator==(const KestCodeSignatureStatus&) const = default;
};

enum class KestProtectedFolderCategory {
    desktop,
    documents,
    downloads,
    removableVolume,
    networkVolume,
    libraryAppData,
    photosLibrary,
    mediaLibrary,
};

template <>
struct KestRawValues<KestProtectedFolderCategory> {
    static constexpr std::array<std::pair<KestProtectedFolderCategory, std::string_view>, 8> table{{
        {KestProtectedFolderCategory::desktop, "desktop"},
        {KestProtectedFolderCategory::documents, "documents"},
        {KestProtectedFolderCategory::downloads, "downloads"},
        {KestProtectedFolderCategory::removableVolume, "removableVolume"},
        {KestProtectedFolderCategory::networkVolume, "networkVolume"},
        {KestProtectedFolderCategory::libraryAppData, "libraryAppData"},
        {KestProtectedFolderCategory::photosLibrary, "photosLibrary"},
        {KestProtectedFolderCategory::mediaLibrary, "mediaLibrary"},
    }};
};
KEST_CHECK_RAW_VALUES(KestProtectedFolderCategory);

namespace KestPermissionCenter {
// An X11 session: a display is set and the session is not a Wayland one (XDG_SESSION_TYPE=wayland
// or WAYLAND_DISPLAY set count as Wayland even where XWayland offers a display).
bool isX11Session(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// No prompt exists on Linux; `prompt` is accepted for hosts that share code with other platforms.
bool isAccessibilityGranted(bool prompt,
                            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
bool isScreenRecordingGranted(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// No such gate exists here: always granted.
bool isFullDiskAccessGranted(const QString& homeDirectory, bool includeSystemTCCProbe);
// No signature the privacy rules look at exists here: always `unknown`.
KestCodeSignatureStatus codeSignatureStatus(const QString& programPath);
KestCodeSignatureStatus classifyCodeRequirement(const QString& requirement);
std::optional<KestProtectedFolderCategory> classifyProtectedFolder(const QString& path, const QString& homeDirectory);
bool shouldSkipSubdirectoryToAvoidTCCPrompts(const QString& path, const QString& explicitRootPath,
                                             bool hasFullDiskAccess, const QString& homeDirectory);
// The links are data only: nothing is opened.
void openSystemSettings(KestSystemPermissionKind kind);
// "~" expanded, made absolute, dot segments resolved, one trailing "/" dropped.
QString normalizedPath(const QString& path);
}  // namespace KestPermissionCenter
