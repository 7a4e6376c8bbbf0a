#pragma once
// The client of the maker's credits gateway: where the shared account file lies, the bearer tokens it
// holds (one per gateway address), and the static rules other code uses too: the gateway address, the
// application header and the account portal's links. The gateway requests and the sign-in build on it.
//
// The account file is shared by every suite program: "account.json" in
// GenericDataLocation/"Kestrolyn" (or $KESTROLYN_ACCOUNT_DIR, else $KESTROLRANKER_ACCOUNT_DIR, when
// that is an absolute path once trimmed), with a legacy copy in an older sibling's folder. It is a
// JSON object; token entries are "account-token <gateway address>", every other member is kept as it
// is, of any type. Each read-change-replace holds flock(LOCK_EX) on "account.json.lock" beside it,
// the file is written 0600 from its first byte in a 0700 folder, flushed and renamed into place; a
// file that cannot be read is set aside as "account.json.corrupt-<UTC>" before a new one is written.
// The legacy copy is updated and cleared only when it already exists.
//
// Threading: one manager's operations are serialised by its own lock; the file lock also orders
// them against other processes. The static rules are safe from any thread. Nothing here throws.
#include <QString>
#include <QUrl>
#include <QMutex>
#include <optional>

#include "KestKit/Localization/KestLanguage.h"

class KestCreditsAccountManager {
public:
    static constexpr const char* defaultGatewayURL = "https://api.kestrolyn.com";
    static constexpr const char* defaultPortalURL = "https://kestrolyn.com";
    static constexpr const char* portalHost = "kestrolyn.com";
    static constexpr const char* gatewayURLDefaultsKey = "com.kestrolyn.creditsGatewayURL";
    static constexpr const char* accountFileName = "account.json";

    // With no account folder the environment and then the default folders decide; the legacy file
    // goes with a given account folder only when a legacy folder is given too.
    explicit KestCreditsAccountManager(std::optional<QString> accountDirectory = std::nullopt,
                                       std::optional<QString> legacyDirectory = std::nullopt,
                                       std::optional<QString> gatewayURLOverride = std::nullopt);

    const QString& primaryAccountFile() const { return primary_; }
    const std::optional<QString>& legacyAccountFile() const { return legacy_; }
    const std::optional<QString>& gatewayURLOverride() const { return override_; }

    std::optional<QString> savedToken() const;
    // A token of only blanks changes nothing. False when the primary file could not be written.
    bool saveToken(const QString& token);
    void clearLocalToken();
    // "account-token " and the resolved gateway address.
    QString tokenKey() const;

    // Override, then $KESTROLYN_API_URL, then the settings key, then the built-in address; trimmed
    // of blanks and of "/" at both ends. Not checked here: see `checkedGatewayURL`.
    static QString resolvedGatewayURL(const std::optional<QString>& override = std::nullopt);
    // The address as a URL when a token may be sent to it: https with a host, or http to 127.0.0.1,
    // ::1 or localhost. None for anything else.
    static std::optional<QUrl> checkedGatewayURL(const QString& address);
    // "<app name>/<version> Linux", the X-Kestrol-App header.
    static QString currentAppHeader();
    static std::optional<QUrl> topUpURL(const QString& portalBase, KestLanguage language);
    static std::optional<QUrl> budgetsURL(const QString& portalBase, KestLanguage language);

private:
    QString primary_;
    std::optional<QString> legacy_;
    std::optional<QString> override_;
    mutable QMutex lock_;
};
