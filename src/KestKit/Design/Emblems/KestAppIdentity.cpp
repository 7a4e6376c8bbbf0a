/*
 * Maps names to members of the application roster and back. Strict lookups compare against a table
 * of raw values indexed by the enumeration; resolve first reduces free-form text to bare
 * lower-case letters, marks and digits, then tries former names and that same table.
 * AppInfo::running collects what the process says about itself, and current passes those names to
 * resolve one after another until one matches.
 */
#include "KestKit/Design/Emblems/KestAppIdentity.h"

#include "KestKit/Utilities/KestAppInfo.h"

#include "KestKit/Utilities/KestError.h"

#include <QChar>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

namespace {

// Raw values in declaration order; the static_assert keeps the table and the enumeration in step.
constexpr std::array<const char*, KestAppIdentity::caseCount> rawValues{{
    "kestworkbench",    "cliprelay",      "tagscrubber",      "cluttersweep",    "massretitle",      "stashledge",
    "keststarter",      "kestsnippet",    "kestjotter",       "kestmemopro",     "kestseek",         "kestautomate",
    "kestpodium",       "kestsheaf",      "kestbubble",       "kestisland",      "kestpomodoro",     "kesttodo",
    "kestvigil",        "kesttuner",      "kestutility",      "kestrefresh",     "kestarchive",      "kestsage",
    "kestpost",         "kestgrid",       "kestnavigator",    "kestallround",    "kestoptical",      "kestraster",
    "kestreplica",      "kestdocuments",  "keststickers",     "kestheadlines",   "kesttray",         "lensmere",
    "kestcapture",      "kestviewfinder", "kestatelier",      "kesttrimmer",     "kesttheater",      "kesttranscode",
    "kestpaper",        "kestlater",      "kestfader",        "kesttunes",       "kestdictate",      "kestsonic",
    "kestwhiteboard",   "kestgallery",    "kestarcademaker",  "kestbroadcast",   "kestpurge",        "kestmemory",
    "kestsensors",      "kestreaper",     "kestbattery",      "kestbrightness",  "kestkeymap",       "pilotsurfer",
    "kesttelepresence", "kestpairing",    "kesttransfer",     "kestpackets",     "kestresolver",     "kestinterceptor",
    "kestonion",        "kestfetcher",    "kestswarm",        "kestrequester",   "kestconsole",      "kestquery",
    "kesthosting",      "kestsafe",       "kestcrates",       "kestvolumes",     "kestrepos",        "kestbastion",
    "kesthypervisor",   "kesthandheld",   "kestrecovery",     "kestdrivehealth", "kesttunnel",       "kestsnapshot",
    "kestguardian",     "kestremover",    "kesttunerandroid", "kesttunertv",     "kesttunerwindows", "kestcellar",
    "kestinspector",
}};
// Table position and enumeration value are the same number throughout this code. A new case
// therefore needs its text at the same position in rawValues, and caseCount has to grow with it.
static_assert(KestAppIdentity::kestInspector + 1 == KestAppIdentity::caseCount);

// Former names, compared after folding, in this order.
struct Alias {
    const char* name;
    KestAppIdentity::Case member;
};
constexpr std::array<Alias, 5> aliases{{
    {"kestvoyager", KestAppIdentity::pilotSurfer},
    {"tagglanceandscrub", KestAppIdentity::tagScrubber},
    {"tagglancescrub", KestAppIdentity::tagScrubber},
    {"clipshuttle", KestAppIdentity::clipRelay},
    {"kestmemo", KestAppIdentity::kestMemoPro},
}};

QString processFileName() {
    if (QCoreApplication::instance()) return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // applicationFilePath needs an application object, so without one the kernel's name for the
    // process is used. Linux keeps at most 15 bytes of it and ends the file with a newline, which
    // trimmed() removes.
    QFile comm(QStringLiteral("/proc/self/comm"));
    if (comm.open(QIODevice::ReadOnly)) return QString::fromUtf8(comm.readAll()).trimmed();
    return {};
}

}  // namespace

KestAppIdentity::AppInfo KestAppIdentity::AppInfo::running() {
    AppInfo info;
    const QString desktopName = QGuiApplication::desktopFileName();
    // Without a desktop file name set by the program, the identifier the build compiled in.
    info.bundleIdentifier = desktopName.isEmpty() ? KestAppInfo::program().identifier : desktopName;
    if (QCoreApplication::instance()) {
        // A console program has only a QCoreApplication, so its display name stays empty and
        // current skips that step.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            info.displayName = QGuiApplication::applicationDisplayName();
        info.bundleName = QCoreApplication::applicationName();
    } else {
        info.displayName = KestAppInfo::program().displayName;
        info.bundleName = KestAppInfo::program().name;
    }
    info.processName = processFileName();
    return info;
}

QString KestAppIdentity::rawValue() const {
    return QString::fromLatin1(rawValues[value_]);
}

// The index of the matching text is the enumeration value, which makes the cast valid. Former
// names are not in this table, so "kestmemo" gives none here although resolve accepts it.
std::optional<KestAppIdentity> KestAppIdentity::fromRawValue(QStringView text) {
    for (int i = 0; i < caseCount; ++i)
        if (text == QLatin1StringView(rawValues[i])) return KestAppIdentity(static_cast<Case>(i));
    return std::nullopt;
}

const std::array<KestAppIdentity, KestAppIdentity::caseCount>& KestAppIdentity::allCases() {
    // Built once, on the first call; a static local is initialised by one thread while others
    // wait. Element i is the member whose index() is i.
    static const auto cases = [] {
        std::array<KestAppIdentity, caseCount> all{};
        for (int i = 0; i < caseCount; ++i)
            all[i] = static_cast<Case>(i);
        return all;
    }();
    return cases;
}

std::optional<KestAppIdentity> KestAppIdentity::resolve(QStringView name) {
    // The last non-empty dot part; with none (empty, dots only) the whole text.
    QStringView last = name;
    const auto pieces = name.split(u'.', Qt::SkipEmptyParts);
    // "com.kestrolyn.lensmere" leaves "lensmere", and a trailing dot changes nothing because empty
    // parts are skipped.
    if (!pieces.isEmpty()) last = pieces.last();

    // Full lower-casing first (it may change the number of code points), then only letters, marks
    // and digits of any script survive, counted by code point so surrogate pairs stay whole.
    const QList<uint> scalars = last.toString().toLower().toUcs4();
    QString folded;
    folded.reserve(scalars.size());
    for (const uint scalar : scalars) {
        const char32_t c = scalar;
        // Spaces, hyphens and other punctuation fall away here, so "Kest-Memo" folds to "kestmemo"
        // and the alias list turns it into kestMemoPro. Text with no letters, marks or digits
        // folds to an empty string, which matches no entry.
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) folded.append(QString::fromUcs4(&c, 1));
    }

    for (const Alias& alias : aliases)
        if (folded == QLatin1StringView(alias.name)) return KestAppIdentity(alias.member);
    return fromRawValue(folded);
}

// The order decides when names disagree: an identifier ending in "clipshuttle" gives clipRelay
// even if the process name stands for another member. An empty or unknown name resolves to none
// and so just passes the question on.
std::optional<KestAppIdentity> KestAppIdentity::current(const AppInfo& info) {
    if (const auto member = resolve(info.bundleIdentifier)) return member;
    if (info.displayName)
        if (const auto member = resolve(*info.displayName)) return member;
    if (info.bundleName)
        if (const auto member = resolve(*info.bundleName)) return member;
    return resolve(info.processName);
}

KestAppIdentity KestAppIdentity::fromJson(const QJsonValue& value) {
    // A value that is not a string and a string that is no raw value both end at the same throw.
    if (value.isString())
        if (const auto member = fromRawValue(value.toString())) return *member;
    throw KestError(QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
}
