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
// The gateway requests (device sign-in, code redemption, profile, budgets, AI catalogue, sign-out) go
// through the session the manager is given. Each sends one request to the resolved gateway address,
// which must pass `checkedGatewayURL` first (else `invalidGatewayURL`, nothing sent), and waits for
// the whole reply: they block their thread and are called from workers, never the GUI thread.
// They throw `KestCreditsError`, `KestCreditsTransportError` (the transfer failed) or
// `KestCreditsDecodingError` (a 2xx reply without its record); `signOut` never throws.
//
// Threading: one manager's file operations are serialised by its own lock, which no request holds
// while it waits, so several requests may be outstanding; the file lock also orders them against
// other processes. The static rules are safe from any thread. The file operations never throw.
#include "KestKit/Credits/KestCreditsRecords.h"
#include "KestKit/Credits/KestCreditsSession.h"

#include <QMutex>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "KestKit/Localization/KestLanguage.h"

class KestLoopbackCancelSignal;
class WorkspaceOpener;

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
                                       std::optional<QString> gatewayURLOverride = std::nullopt,
                                       std::shared_ptr<KestCreditsSession> session = nullptr);

    // The program's one client: default folders, no override, a session on a network thread of its
    // own. Created on first use; safe from any thread.
    static KestCreditsAccountManager& shared();

    const QString& primaryAccountFile() const { return primary_; }
    const std::optional<QString>& legacyAccountFile() const { return legacy_; }
    const std::optional<QString>& gatewayURLOverride() const { return override_; }
    const std::shared_ptr<KestCreditsSession>& session() const { return session_; }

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
    // A bearer token made only of the RFC 6750 token characters (letters, digits, "-._~+/", then
    // "=" padding): anything else could break the header line it is sent in.
    static bool isValidBearerToken(const QString& token);

    // Gateway requests. A token override is used as given (it must still be a valid bearer token);
    // without one the saved token is used, and with none `notSignedIn` is raised before anything is
    // sent. Application names are trimmed; a blank one is "Missing app identifier." (status 400),
    // "." and ".." are refused the same way as "Invalid app identifier.".
    KestDeviceSignInStart startDeviceSignIn(const QString& clientName);
    // An approved poll has saved the token when it returns.
    KestDevicePollResult pollDeviceSignIn(const QString& deviceCode);
    // The access token, already saved.
    QString redeemConnectCode(const QString& code, const QString& codeVerifier);
    KestCreditAccountProfile fetchProfile(const std::optional<QString>& tokenOverride = std::nullopt);
    std::optional<KestAppBudgetStatus> saveAppBudget(const QString& app, std::optional<double> dailyLimitCredits,
                                                     std::optional<double> monthlyLimitCredits,
                                                     std::optional<double> lowBalanceThresholdCredits,
                                                     const std::optional<QString>& tokenOverride = std::nullopt);
    void deleteAppBudget(const QString& app, const std::optional<QString>& tokenOverride = std::nullopt);
    KestGatewayAIModelsResponse fetchAvailableAIProviders(const std::optional<QString>& tokenOverride = std::nullopt);
    // Best effort at the gateway; the local token is removed in every case.
    void signOut();

    // The browser sign-in: a PKCE challenge and a one-time state, a loopback listener for the
    // browser's redirect, the connect page opened through `opener` (on the GUI thread), the code
    // exchanged for the token (saved). Blocks until the redirect, the deadline
    // (`timeoutSeconds`, at least 1 s) or `cancelSignal` ends it. `onConnectURLReady` runs on this
    // thread before the browser opens. Throws `KestCreditsError` or the exchange's error.
    QString startOneClickSignIn(const QString& portalBase, double timeoutSeconds, WorkspaceOpener* opener,
                                const std::function<void(const QUrl&)>& onConnectURLReady,
                                const std::shared_ptr<KestLoopbackCancelSignal>& cancelSignal);

private:
    struct Call;
    KestCreditsSession::Reply perform(const Call& call, const QString* token) const;
    QString requiredToken(const std::optional<QString>& tokenOverride) const;

    QString primary_;
    std::optional<QString> legacy_;
    std::optional<QString> override_;
    std::shared_ptr<KestCreditsSession> session_;
    mutable QMutex lock_;
};
