#pragma once
// The observable model of the user's credits account, which the credits and AI views read and the AI
// client reports live balances to: whether a token is stored and accepted, the profile with its
// balance and budgets, the AI providers the gateway offers, the progress and errors of refreshing,
// signing in and editing budgets, and the health derived from them. It keeps nothing on disk: the
// token lives in the manager's account file and everything shown is rebuilt by `refresh`.
//
// Every gateway call runs as detached work on the scheduler and lands back on the GUI thread; every
// timing (staleness, the device sign-in's intervals and deadline, the browser sign-in's deadline)
// runs on the scheduler's clock. One sign-in at a time: starting one ends the other. Each attempt
// carries a generation id, and an attempt that was superseded or cancelled touches nothing when it
// ends. A token the gateway rejected is not sent again by `refreshIfStale` until it changes or the
// age limit passes. A live balance that arrives with no token stored (after sign-out) is ignored.
//
// Threading: GUI thread only. Nothing throws: failures end in `lastError`, in the user's language.
#include "KestKit/Credits/KestCreditsRecords.h"
#include "KestKit/Credits/KestDistributionChannel.h"
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/Scheduling/Scheduler.h"
#include "KestKit/Utilities/KestAppInfo.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class KestCreditsAccountManager;
class KestLoopbackCancelSignal;
class WorkspaceOpener;

class KestCreditsAccountStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(QVariantMap profile READ profileMap NOTIFY profileChanged)
    Q_PROPERTY(QVariantList activeAIProviders READ activeAIProvidersList NOTIFY activeAIProvidersChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(bool isSigningIn READ isSigningIn NOTIFY isSigningInChanged)
    Q_PROPERTY(bool isSavingBudget READ isSavingBudget NOTIFY isSavingBudgetChanged)
    Q_PROPERTY(QUrl pendingConnectURL READ pendingConnectURLValue NOTIFY pendingConnectURLChanged)
    Q_PROPERTY(QVariantMap pendingDeviceSignIn READ pendingDeviceSignInMap NOTIFY pendingDeviceSignInChanged)
    Q_PROPERTY(QDateTime lastSyncedAt READ lastSyncedAtValue NOTIFY lastSyncedAtChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    // Derived from the account state; they change with it.
    Q_PROPERTY(QString healthStatus READ healthStatusText NOTIFY accountChanged)
    Q_PROPERTY(bool hasWarningOrAlert READ hasWarningOrAlert NOTIFY accountChanged)
    Q_PROPERTY(bool allowsExternalPortalLinks READ allowsExternalPortalLinks NOTIFY accountChanged)
    Q_PROPERTY(QString currentAppName READ currentAppName NOTIFY accountChanged)

public:
    static constexpr double browserSignInTimeoutSeconds = 180;

    KestCreditsAccountStore(KestCreditsAccountManager& manager, Scheduler& scheduler, WorkspaceOpener& opener,
                            KestAppInfo app = KestAppInfo::program(), QObject* parent = nullptr);
    ~KestCreditsAccountStore() override;
    // The program's one store around `KestCreditsAccountManager::shared()`, on the program's
    // scheduler and the desktop's URL opener. Created on first use, on the GUI thread.
    static KestCreditsAccountStore& shared();

    bool isSignedIn() const { return isSignedIn_; }
    const std::optional<KestCreditAccountProfile>& profile() const { return profile_; }
    const QList<KestGatewayAIProvider>& activeAIProviders() const { return providers_; }
    bool isRefreshing() const { return isRefreshing_; }
    bool isSigningIn() const { return isSigningIn_; }
    bool isSavingBudget() const { return isSavingBudget_; }
    const std::optional<QUrl>& pendingConnectURL() const { return pendingConnectURL_; }
    const std::optional<KestDeviceSignInStart>& pendingDeviceSignIn() const { return pendingDevice_; }
    const std::optional<QDateTime>& lastSyncedAt() const { return lastSyncedAt_; }
    const std::optional<QString>& lastError() const { return lastError_; }

    KestDistributionChannel distributionChannel() const { return KestDistribution::current(); }
    bool allowsExternalPortalLinks() const;
    QString currentAppName() const;
    std::optional<KestAppBudgetStatus> currentAppBudget() const;
    QList<KestBudgetWarning> budgetWarnings() const;
    KestCreditsHealthStatus healthStatus() const;
    bool hasWarningOrAlert() const;

    // The asynchronous operations call `done` on the GUI thread when they have finished (at once
    // when they return early).
    Q_INVOKABLE void refresh() { refresh({}); }
    void refresh(std::function<void()> done);
    void refreshIfStale(double maxAgeSeconds, std::function<void()> done = {});
    // `app` blank or absent: the current application. `done` receives whether the gateway took it.
    void saveAppBudget(const std::optional<QString>& app, std::optional<double> dailyLimitCredits,
                       std::optional<double> monthlyLimitCredits, std::optional<double> lowBalanceThresholdCredits,
                       std::function<void(bool)> done = {});
    void deleteAppBudget(const std::optional<QString>& app, std::function<void(bool)> done = {});
    Q_INVOKABLE void startOneClickSignIn();
    Q_INVOKABLE void startDeviceSignIn();
    Q_INVOKABLE void cancelPendingSignIn();
    // `done` receives whether the store is signed in afterwards.
    void saveManualToken(const QString& token, std::function<void(bool)> done = {});
    void openBudgetsPage(KestLanguage language);
    void openTopUpPage(KestLanguage language);
    Q_INVOKABLE void signOut() { signOut({}); }
    void signOut(std::function<void()> done);
    void applyLiveBillingBalance(std::optional<double> availableUSD, std::optional<double> creditsAvailable);

    // The portal the links and the browser sign-in use: the profile's, when it is https on the
    // built-in portal's host, else the built-in one.
    QString portalBase() const;

Q_SIGNALS:
    void isSignedInChanged();
    void profileChanged();
    void activeAIProvidersChanged();
    void isRefreshingChanged();
    void isSigningInChanged();
    void isSavingBudgetChanged();
    void pendingConnectURLChanged();
    void pendingDeviceSignInChanged();
    void lastSyncedAtChanged();
    void lastErrorChanged();
    void accountChanged();

private:
    template <typename T>
    void await(std::function<T()> work, std::function<void(std::optional<T>, std::exception_ptr)> then);
    static QString describe(const std::exception_ptr& error);
    static bool isCancellation(const std::exception_ptr& error);

    QVariantMap profileMap() const;
    QVariantList activeAIProvidersList() const;
    QUrl pendingConnectURLValue() const { return pendingConnectURL_.value_or(QUrl()); }
    QVariantMap pendingDeviceSignInMap() const;
    QDateTime lastSyncedAtValue() const { return lastSyncedAt_.value_or(QDateTime()); }
    QString lastErrorText() const { return lastError_.value_or(QString()); }
    QString healthStatusText() const { return rawValue(healthStatus()); }

    void setSignedIn(bool value);
    void setProfile(std::optional<KestCreditAccountProfile> value);
    void setProviders(QList<KestGatewayAIProvider> value);
    void setRefreshing(bool value);
    void setSigningIn(bool value);
    void setSavingBudget(bool value);
    void setPendingConnectURL(std::optional<QUrl> value);
    void setPendingDevice(std::optional<KestDeviceSignInStart> value);
    void markSynced();
    void setLastError(std::optional<QString> value);

    void budgetCall(std::function<void()> work, std::function<void(bool)> done);
    void finishSignIn(quint64 generation);
    void scheduleDevicePoll(quint64 generation, const QString& deviceCode, qint64 intervalSeconds);

    KestCreditsAccountManager& manager_;
    Scheduler& scheduler_;
    WorkspaceOpener& opener_;
    KestAppInfo app_;

    bool isSignedIn_ = false;
    std::optional<KestCreditAccountProfile> profile_;
    QList<KestGatewayAIProvider> providers_;
    bool isRefreshing_ = false;
    bool isSigningIn_ = false;
    bool isSavingBudget_ = false;
    std::optional<QUrl> pendingConnectURL_;
    std::optional<KestDeviceSignInStart> pendingDevice_;
    std::optional<QDateTime> lastSyncedAt_;
    std::optional<qint64> lastSyncedAtMs_;  // on the scheduler's clock
    std::optional<QString> lastError_;

    // The running sign-in: its generation (0: none), the browser's cancel signal, and the waits.
    quint64 generation_ = 0;
    quint64 activeGeneration_ = 0;
    std::shared_ptr<KestLoopbackCancelSignal> browserSignal_;
    TaskHandle signInWait_;
    qint64 deviceDeadlineMs_ = 0;

    struct Rejected {
        QString token;
        qint64 atMs = 0;
    };
    std::optional<Rejected> rejected_;
};
