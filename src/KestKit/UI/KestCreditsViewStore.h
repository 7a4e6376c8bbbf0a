#pragma once
// The credits account as the credits views see it: what they read of the account store and the
// operations their buttons call, behind one interface, so that a view model can be driven over a
// scripted store in tests and the gallery. `KestCreditsAccountStoreLink` is the real one, over
// `KestCreditsAccountStore`; `shared()` links the program's store, which a host passes to the views
// it places. A view without a store shows `detached()`: signed out, and every press does nothing.
//
// `changed` is emitted after any published field of the account changed; views read everything
// again then. Main thread only.
#include "KestKit/Credits/KestCreditsRecords.h"
#include "KestKit/Credits/KestDistributionChannel.h"
#include "KestKit/Localization/KestLanguage.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class KestCreditsAccountStore;

class KestCreditsViewStore : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KestCreditsViewStore)
    QML_UNCREATABLE("a host passes its credits store")

public:
    using QObject::QObject;

    virtual bool isSignedIn() const = 0;
    virtual std::optional<KestCreditAccountProfile> profile() const = 0;
    virtual bool isRefreshing() const = 0;
    virtual bool isSigningIn() const = 0;
    virtual bool isSavingBudget() const = 0;
    virtual std::optional<QUrl> pendingConnectURL() const = 0;
    virtual std::optional<KestDeviceSignInStart> pendingDeviceSignIn() const = 0;
    virtual std::optional<QString> lastError() const = 0;
    virtual QString currentAppName() const = 0;
    virtual std::optional<KestAppBudgetStatus> currentAppBudget() const = 0;
    virtual QList<KestBudgetWarning> budgetWarnings() const = 0;
    virtual KestCreditsHealthStatus healthStatus() const = 0;
    virtual KestDistributionChannel distributionChannel() const = 0;

    virtual void refresh() = 0;
    virtual void refreshIfStale(double maxAgeSeconds) = 0;
    // `done` runs on the GUI thread with whether the gateway took the change.
    virtual void saveAppBudget(const std::optional<QString>& app, std::optional<double> dailyLimitCredits,
                               std::optional<double> monthlyLimitCredits,
                               std::optional<double> lowBalanceThresholdCredits, std::function<void(bool)> done) = 0;
    virtual void deleteAppBudget(const std::optional<QString>& app, std::function<void(bool)> done) = 0;
    virtual void startOneClickSignIn() = 0;
    virtual void startDeviceSignIn() = 0;
    virtual void cancelPendingSignIn() = 0;
    // `done` runs on the GUI thread with whether the account is signed in afterwards.
    virtual void saveManualToken(const QString& token, std::function<void(bool)> done) = 0;
    virtual void openTopUpPage(KestLanguage language) = 0;
    virtual void openBudgetsPage(KestLanguage language) = 0;
    virtual void signOut() = 0;

    // The account portal's host name, as the tooltips and the connection-code field name it.
    static QString portalHostName();
    // The program's store, linked once, on the GUI thread.
    static KestCreditsViewStore& shared();
    // A signed-out account that answers every call with nothing.
    static KestCreditsViewStore& detached();

Q_SIGNALS:
    void changed();
};

class KestCreditsAccountStoreLink final : public KestCreditsViewStore {
    Q_OBJECT
public:
    explicit KestCreditsAccountStoreLink(KestCreditsAccountStore& store, QObject* parent = nullptr);

    bool isSignedIn() const override;
    std::optional<KestCreditAccountProfile> profile() const override;
    bool isRefreshing() const override;
    bool isSigningIn() const override;
    bool isSavingBudget() const override;
    std::optional<QUrl> pendingConnectURL() const override;
    std::optional<KestDeviceSignInStart> pendingDeviceSignIn() const override;
    std::optional<QString> lastError() const override;
    QString currentAppName() const override;
    std::optional<KestAppBudgetStatus> currentAppBudget() const override;
    QList<KestBudgetWarning> budgetWarnings() const override;
    KestCreditsHealthStatus healthStatus() const override;
    KestDistributionChannel distributionChannel() const override;

    void refresh() override;
    void refreshIfStale(double maxAgeSeconds) override;
    void saveAppBudget(const std::optional<QString>& app, std::optional<double> dailyLimitCredits,
                       std::optional<double> monthlyLimitCredits, std::optional<double> lowBalanceThresholdCredits,
                       std::function<void(bool)> done) override;
    void deleteAppBudget(const std::optional<QString>& app, std::function<void(bool)> done) override;
    void startOneClickSignIn() override;
    void startDeviceSignIn() override;
    void cancelPendingSignIn() override;
    void saveManualToken(const QString& token, std::function<void(bool)> done) override;
    void openTopUpPage(KestLanguage language) override;
    void openBudgetsPage(KestLanguage language) override;
    void signOut() override;

private:
    KestCreditsAccountStore& store_;
};

// A view model's hold on its store: the store while it lives (the detached one before a host passes one
// and after it is gone), and one connection that runs the model's update on every change.
class KestCreditsStoreHandle {
public:
    // False when `store` is the one already held.
    template <typename Receiver>
    bool reset(KestCreditsViewStore* store, Receiver* receiver, void (Receiver::*onChange)()) {
        if (store && store == store_) return false;
        QObject::disconnect(watch_);
        store_ = store;
        if (store_) watch_ = QObject::connect(store_, &KestCreditsViewStore::changed, receiver, onChange);
        return true;
    }
    KestCreditsViewStore* get() const { return store_; }
    KestCreditsViewStore& operator*() const { return store_ ? *store_ : KestCreditsViewStore::detached(); }
    KestCreditsViewStore* operator->() const { return &**this; }

private:
    QPointer<KestCreditsViewStore> store_;
    QMetaObject::Connection watch_;
};
