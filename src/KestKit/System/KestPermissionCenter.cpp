/*
 * Turns a session's environment variables, a signature's requirement text and folder paths into
 * privacy verdicts, keeping nothing between calls. The folder rules compare text alone:
 * normalizedPath gives the paths one spelling, isOrInside matches whole folder names, and
 * kTccTrapLibrarySubpaths lists the guarded places under Library. classifyProtectedFolder says
 * which category a path falls in; shouldSkipSubdirectoryToAvoidTCCPrompts tells a folder walker
 * whether to stay out of a folder, given the root its walk began at.
 */
#include "KestKit/System/KestPermissionCenter.h"

#include <QDir>
#include <QStringList>
#include <array>

namespace {

// Folders under the user's Library whose contents the other platform's privacy rules guard.
constexpr std::array<const char*, 20> kTccTrapLibrarySubpaths{"Accounts",
                                                              "Application Support/AddressBook",
                                                              "Application Support/CallHistoryDB",
                                                              "Application Support/MobileSync",
                                                              "Application Support/com.apple.TCC",
                                                              "Biome",
                                                              "Calendars",
                                                              "CloudStorage",
                                                              "Contacts",
                                                              "Containers",
                                                              "Cookies",
                                                              "Group Containers",
                                                              "HomeKit",
                                                              "Mail",
                                                              "Messages",
                                                              "Mobile Documents",
                                                              "PersonalizationPortrait",
                                                              "Reminders",
                                                              "Safari",
                                                              "Suggestions"};

// Indexed by the position of a KestSystemPermissionKind, so the entries must keep the enum's
// order: screenRecording, at 1, takes "ScreenCapture". A new kind needs its entry at the same
// place.
constexpr std::array<const char*, 9> kPaneNames{"Accessibility", "ScreenCapture",   "AudioCapture",
                                                "AllFiles",      "FilesAndFolders", "Automation",
                                                "Camera",        "Microphone",      "LocalNetwork"};

// The added slash keeps siblings apart: "/home/u/Documents2" is not inside "/home/u/Documents". A
// folder is not inside itself.
bool isInside(const QString& path, const QString& folder) {
    return path.startsWith(folder + u'/');
}
bool isOrInside(const QString& path, const QString& folder) {
    return path == folder || isInside(path, folder);
}

}  // namespace

std::optional<QUrl> settingsURL(KestSystemPermissionKind kind) {
    const QUrl url(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_") +
                   QLatin1String(kPaneNames[KestRawValueEnumDetail::indexOf(kind)]));
    if (!url.isValid()) return std::nullopt;
    return url;
}

QString KestCodeSignatureStatus::requirementSummary() const {
    switch (kind) {
        case Kind::stableCertificate:
        case Kind::adHocCDHash:
            return requirement;
        case Kind::unsignedCode:
            return QStringLiteral("unsigned");
        // Leaves the switch so that this kind and a value outside the enum share the final return.
        case Kind::unknown:
            break;
    }
    return QStringLiteral("unknown");
}

namespace KestPermissionCenter {

QString normalizedPath(const QString& path) {
    QString expanded = path;
    // The tilde must go before the absolute test, or "~/a" would be taken as a name in the current
    // folder. With home "/home/u", "~/a/../b/" ends as "/home/u/b".
    if (expanded == u"~" || expanded.startsWith(u"~/")) expanded = QDir::homePath() + expanded.mid(1);
    if (!QDir::isAbsolutePath(expanded)) expanded = QDir::current().absoluteFilePath(expanded);
    QString cleaned = QDir::cleanPath(expanded);
    // The length test keeps the root "/" from becoming empty.
    if (cleaned.size() >= 2 && cleaned.endsWith(u'/')) cleaned.chop(1);
    return cleaned;
}

bool isX11Session(const QProcessEnvironment& environment) {
    if (environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(u"wayland", Qt::CaseInsensitive) == 0)
        return false;
    if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) return false;
    // With both Wayland signs ruled out, DISPLAY alone decides: DISPLAY=:1 with no
    // XDG_SESSION_TYPE counts as X11.
    return !environment.value(QStringLiteral("DISPLAY")).isEmpty();
}

bool isAccessibilityGranted(bool, const QProcessEnvironment& environment) {
    return isX11Session(environment);
}

bool isScreenRecordingGranted(const QProcessEnvironment& environment) {
    return isX11Session(environment);
}

bool isFullDiskAccessGranted(const QString&, bool) {
    return true;
}

KestCodeSignatureStatus codeSignatureStatus(const QString&) {
    return {};
}

KestCodeSignatureStatus classifyCodeRequirement(const QString& requirement) {
    const QString trimmed = requirement.trimmed();
    if (trimmed.isEmpty()) return {};
    // Lower case serves the search only; the result keeps the trimmed text as it was written.
    const QString lower = trimmed.toLower();
    using Kind = KestCodeSignatureStatus::Kind;
    // Tested before cdhash, so a requirement that names both a certificate and a cdhash counts as
    // stableCertificate.
    if (lower.contains(u"certificate root") || lower.contains(u"certificate leaf") || lower.contains(u"anchor apple"))
        return {Kind::stableCertificate, trimmed};
    if (lower.contains(u"cdhash")) return {Kind::adHocCDHash, trimmed};
    return {};
}

std::optional<KestProtectedFolderCategory> classifyProtectedFolder(const QString& path, const QString& homeDirectory) {
    const QString p = normalizedPath(path);
    const QString l = p.toLower();
    const QString h = normalizedPath(homeDirectory);
    using Category = KestProtectedFolderCategory;
    // Matches the bundle itself and whatever lies below it, in any letter case:
    // "/home/u/A.PhotosLibrary/originals" matches ".photoslibrary".
    const auto bundle = [&](QStringView suffix) { return l.endsWith(suffix) || l.contains(suffix.toString() + u'/'); };
    // Bundles are tested before folders, so a .photoslibrary on the Desktop is photosLibrary, not
    // desktop.
    if (bundle(u".photoslibrary")) return Category::photosLibrary;
    if (bundle(u".musiclibrary") || bundle(u".tvlibrary")) return Category::mediaLibrary;
    if (isOrInside(p, h + QStringLiteral("/Desktop"))) return Category::desktop;
    if (isOrInside(p, h + QStringLiteral("/Documents"))) return Category::documents;
    if (isOrInside(p, h + QStringLiteral("/Downloads"))) return Category::downloads;
    if (isOrInside(p, h + QStringLiteral("/Library"))) {
        // Library itself and unlisted folders in it, such as Library/Fonts, match nothing here and
        // end as nullopt.
        for (const char* sub : kTccTrapLibrarySubpaths)
            if (isOrInside(p, h + QStringLiteral("/Library/") + QLatin1String(sub))) return Category::libraryAppData;
    }
    return std::nullopt;
}

bool shouldSkipSubdirectoryToAvoidTCCPrompts(const QString& path, const QString& explicitRootPath,
                                             bool hasFullDiskAccess, const QString& homeDirectory) {
    if (hasFullDiskAccess) return false;
    const QString p = normalizedPath(path);
    const QString r = normalizedPath(explicitRootPath);
    const QString h = normalizedPath(homeDirectory);
    const QString library = h + QStringLiteral("/Library");
    // The chosen root and the folders above it are never skipped; otherwise a walk could not reach
    // what was asked for.
    if (p == r || isInside(r, p)) return false;
    const QString lower = p.toLower();
    if (lower.endsWith(u".photoslibrary") || lower.endsWith(u".musiclibrary") || lower.endsWith(u".tvlibrary"))
        return true;
    // A walk that began outside Library leaves it out whole. One that began at Library goes on to
    // the list below, which skips Library/Mail but lets Library/Fonts through.
    if (!isOrInside(r, library) && p == library) return true;
    // These four folders are skipped only when the walk began at the home folder or above it, for
    // example at "/home".
    if (r == h || isInside(h, r)) {
        for (const QString& guarded : {h + QStringLiteral("/Desktop"), h + QStringLiteral("/Documents"),
                                       h + QStringLiteral("/Downloads"), h + QStringLiteral("/.Trash")})
            if (p == guarded) return true;
    }
    if (!isOrInside(p, library)) return false;
    for (const char* sub : kTccTrapLibrarySubpaths) {
        const QString c = library + u'/' + QLatin1String(sub);
        // An exact match is enough, since a walker that skips the folder does not reach what lies
        // below it.
        if (p == c && !isOrInside(r, c)) return true;
    }
    return false;
}

void openSystemSettings(KestSystemPermissionKind) {
    // The links name another platform's settings panes; opening them here could only fail or
    // hand an unknown scheme to whatever claims it.
}

}  // namespace KestPermissionCenter
