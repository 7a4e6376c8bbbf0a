/*
 * Turns calls on the abstract credits store into either calls on the real account store or inert
 * answers. Views hold a `KestCreditsViewStore` reference: `shared()` hands out a link that
 * forwards each read and operation to the program's account store, and `detached()` hands out a
 * stand-alone object that reports no account and ignores operations. The link caches nothing, so a
 * getter answers with what the account store says at that moment. In the other direction, nine
 * separate change signals of the account store are funnelled into the single `changed`, after
 * which a listener has to read again.
 */
#include "KestKit/UI/KestCreditsViewStore.h"

#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Credits/KestCreditsAccountStore.h"

// The constant is widened byte by byte as Latin-1, so it has to stay within that character range
// to be shown correctly.
QString KestCreditsViewStore::portalHostName() {
    return QString::fromLatin1(KestCreditsAccountManager::portalHost);
}

// Built on the first call and never deleted, so the reference stays valid until the process ends
// and no destructor disconnects from the account store during shutdown. The first call also fixes
// the thread the link belongs to, which is why it has to happen on the GUI thread.
KestCreditsViewStore& KestCreditsViewStore::shared() {
    static KestCreditsAccountStoreLink* link = new KestCreditsAccountStoreLink(KestCreditsAccountStore::shared());
    return *link;
}

namespace {

// Keeps no state, so one instance can serve any number of views at once. Nothing here emits
// `changed`, because none of its answers depends on an operation.
class DetachedStore final : public KestCreditsViewStore {
public:
    bool isSignedIn() const override { return false; }
    std::optional<KestCreditAccountProfile> profile() const override { return std::nullopt; }
    bool isRefreshing() const override { return false; }
    bool isSigningIn() const override { return false; }
    bool isSavingBudget() const override { return false; }
    std::optional<QUrl> pendingConnectURL() const override { return std::nullopt; }
    std::optional<KestDeviceSignInStart> pendingDeviceSignIn() const override { return std::nullopt; }
    std::optional<QString> lastError() const override { return std::nullopt; }
    QString currentAppName() const override { return {}; }
    std::optional<KestAppBudgetStatus> currentAppBudget() const override { return std::nullopt; }
    QList<KestBudgetWarning> budgetWarnings() const override { return {}; }
    KestCreditsHealthStatus healthStatus() const override { return KestCreditsHealthStatus::disconnected; }
    // The one getter that does not give an empty or signed-out answer: the channel belongs to the
    // running program rather than to an account, so link visibility follows the same channel rules
    // without a store.
    KestDistributionChannel distributionChannel() const override { return KestDistribution::current(); }
    void refresh() override {}
    void refreshIfStale(double) override {}
    void saveAppBudget(const std::optional<QString>&, std::optional<double>, std::optional<double>,
                       std::optional<double>, std::function<void(bool)> done) override {
        // The callback runs at once, inside the call, and reports failure. Without it a caller
        // that waits for `done` before leaving its busy state would wait forever; an empty
        // function is skipped because calling one throws.
        if (done) done(false);
    }
    void deleteAppBudget(const std::optional<QString>&, std::function<void(bool)> done) override {
        if (done) done(false);
    }
    void startOneClickSignIn() override {}
    void startDeviceSignIn() override {}
    void cancelPendingSignIn() override {}
    void saveManualToken(const QString&, std::function<void(bool)> done) override {
        if (done) done(false);
    }
    void openTopUpPage(KestLanguage) override {}
    void openBudgetsPage(KestLanguage) override {}
    void signOut() override {}
};

}  // namespace

// Like the shared link, this object is created on first use and never deleted, so a
// `KestCreditsStoreHandle` can fall back to it at any time.
KestCreditsViewStore& KestCreditsViewStore::detached() {
    static DetachedStore* store = new DetachedStore;
    return *store;
}

// Holds `store` by reference and does not own it, so the account store has to outlive the link.
KestCreditsAccountStoreLink::KestCreditsAccountStoreLink(KestCreditsAccountStore& store, QObject* parent)
    : KestCreditsViewStore(parent), store_(store) {
    using S = KestCreditsAccountStore;
    // A braced list in a range loop deduces a single element type, so each signal listed must have
    // the same signature. A new published field needs its signal added here, or views keep showing
    // its old value. An operation that touches several fields can emit `changed` several times, so
    // listeners should tolerate repeats.
    for (auto signal : {&S::isSignedInChanged, &S::profileChanged, &S::isRefreshingChanged, &S::isSigningInChanged,
                        &S::isSavingBudgetChanged, &S::pendingConnectURLChanged, &S::pendingDeviceSignInChanged,
                        &S::lastErrorChanged, &S::accountChanged})
        connect(&store_, signal, this, &KestCreditsViewStore::changed);
}

// The getters from here on read through to the account store on every call; two calls around a
// change can give different answers.
bool KestCreditsAccountStoreLink::isSignedIn() const {
    return store_.isSignedIn();
}
std::optional<KestCreditAccountProfile> KestCreditsAccountStoreLink::profile() const {
    return store_.profile();
}
bool KestCreditsAccountStoreLink::isRefreshing() const {
    return store_.isRefreshing();
}
bool KestCreditsAccountStoreLink::isSigningIn() const {
    return store_.isSigningIn();
}
bool KestCreditsAccountStoreLink::isSavingBudget() const {
    return store_.isSavingBudget();
}
std::optional<QUrl> KestCreditsAccountStoreLink::pendingConnectURL() const {
    return store_.pendingConnectURL();
}
std::optional<KestDeviceSignInStart> KestCreditsAccountStoreLink::pendingDeviceSignIn() const {
    return store_.pendingDeviceSignIn();
}
std::optional<QString> KestCreditsAccountStoreLink::lastError() const {
    return store_.lastError();
}
QString KestCreditsAccountStoreLink::currentAppName() const {
    return store_.currentAppName();
}
std::optional<KestAppBudgetStatus> KestCreditsAccountStoreLink::currentAppBudget() const {
    return store_.currentAppBudget();
}
QList<KestBudgetWarning> KestCreditsAccountStoreLink::budgetWarnings() const {
    return store_.budgetWarnings();
}
KestCreditsHealthStatus KestCreditsAccountStoreLink::healthStatus() const {
    return store_.healthStatus();
}
KestDistributionChannel KestCreditsAccountStoreLink::distributionChannel() const {
    return store_.distributionChannel();
}

void KestCreditsAccountStoreLink::refresh() {
    store_.refresh();
}
void KestCreditsAccountStoreLink::refreshIfStale(double maxAgeSeconds) {
    store_.refreshIfStale(maxAgeSeconds);
}
void KestCreditsAccountStoreLink::saveAppBudget(const std::optional<QString>& app,
                                                std::optional<double> dailyLimitCredits,
                                                std::optional<double> monthlyLimitCredits,
                                                std::optional<double> lowBalanceThresholdCredits,
                                                std::function<void(bool)> done) {
    // The callback is moved on, so `done` must not be used here after this call. When and how it
    // runs is left to the account store.
    store_.saveAppBudget(app, dailyLimitCredits, monthlyLimitCredits, lowBalanceThresholdCredits, std::move(done));
}
void KestCreditsAccountStoreLink::deleteAppBudget(const std::optional<QString>& app, std::function<void(bool)> done) {
    store_.deleteAppBudget(app, std::move(done));
}
void KestCreditsAccountStoreLink::startOneClickSignIn() {
    store_.startOneClickSignIn();
}
void KestCreditsAccountStoreLink::startDeviceSignIn() {
    store_.startDeviceSignIn();
}
void KestCreditsAccountStoreLink::cancelPendingSignIn() {
    store_.cancelPendingSignIn();
}
void KestCreditsAccountStoreLink::saveManualToken(const QString& token, std::function<void(bool)> done) {
    store_.saveManualToken(token, std::move(done));
}
void KestCreditsAccountStoreLink::openTopUpPage(KestLanguage language) {
    store_.openTopUpPage(language);
}
void KestCreditsAccountStoreLink::openBudgetsPage(KestLanguage language) {
    store_.openBudgetsPage(language);
}
void KestCreditsAccountStoreLink::signOut() {
    store_.signOut();
}
