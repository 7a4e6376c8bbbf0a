/*
 * Holds the account state that the interface observes and changes it through setters that signal
 * real changes. Gateway work goes through `await`, which runs a blocking manager call as a
 * detached task and posts the outcome back, where the state is updated. Budget changes and
 * successful sign-ins all end in `refresh`, which reloads the profile and then the providers.
 * Sign-in attempts carry a generation number, and each callback compares it with
 * `activeGeneration_` before touching state, so a late answer from a replaced attempt is ignored.
 */
#include "KestKit/Credits/KestCreditsAccountStore.h"

#include "KestKit/Cloud/KestFeedbackService.h"
#include "KestKit/Credits/KestBrowserSignIn.h"
#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Scheduling/QtScheduler.h"

#include <QJsonArray>
#include <cmath>

namespace {

QString deniedText() {
    return kestText(QStringLiteral("Device connection was denied."), QStringLiteral("Cihaz bağlantısı reddedildi."));
}
QString expiredText() {
    return kestText(QStringLiteral("Device approval code expired."), QStringLiteral("Onay kodunun süresi doldu."));
}
QString invalidTokenText() {
    return kestText(QStringLiteral("Please paste a valid Kestrolyn token."),
                    QStringLiteral("Lütfen geçerli bir Kestrolyn jetonu yapıştırın."));
}

// Limits of the device sign-in's schedule: whatever the gateway sends, a wait fits the timer and
// the whole attempt ends within a day.
constexpr qint64 kMaxDeviceLifetimeSeconds = 86400;
// At this cap a wait is 3,600,000 ms, which fits the `int` passed to `postDelayed`; an uncapped
// interval above 2,147,483 seconds would not.
constexpr qint64 kMaxPollIntervalSeconds = 3600;

// Addresses from the network open only over https.
std::optional<QUrl> httpsURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// Converting a double outside the range of qint64 is undefined, so the range is checked first. The
// upper bound is 2^63, one more than the largest qint64, hence `>=`; the lower bound is itself a
// valid value, hence `<`. NaN and infinity give no value.
std::optional<qint64> roundedMicros(double value) {
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
        return std::nullopt;
    return qint64(rounded);
}

}  // namespace

KestCreditsAccountStore::KestCreditsAccountStore(KestCreditsAccountManager& manager, Scheduler& scheduler,
                                                 WorkspaceOpener& opener, KestAppInfo app, QObject* parent)
    : QObject(parent), manager_(manager), scheduler_(scheduler), opener_(opener), app_(std::move(app)) {}

// Work already started is not waited for, so the manager and the scheduler have to outlive it. The
// running browser sign-in shares ownership of its signal, so the signal stays valid for it after
// the store is gone.
KestCreditsAccountStore::~KestCreditsAccountStore() {
    if (browserSignal_) browserSignal_->cancel();
    signInWait_.cancel();
}

// The three objects are created on the first call and deliberately not deleted, so tasks still
// running at exit do not meet destroyed ones.
KestCreditsAccountStore& KestCreditsAccountStore::shared() {
    static QtScheduler* scheduler = new QtScheduler;
    static DesktopWorkspaceOpener* opener = new DesktopWorkspaceOpener;
    static KestCreditsAccountStore* store =
        new KestCreditsAccountStore(KestCreditsAccountManager::shared(), *scheduler, *opener);
    return *store;
}

// Exactly one of the two arguments of `then` is set: an exception thrown by `work` leaves the
// value empty and fills `error`. Nothing waits for `work` when the store goes away, so it must not
// touch the store; callers copy the manager's address into a local and capture that. Code that
// reads or changes the store belongs in `then`, which is posted with the store as its guard.
template <typename T>
void KestCreditsAccountStore::await(std::function<T()> work,
                                    std::function<void(std::optional<T>, std::exception_ptr)> then) {
    Scheduler* scheduler = &scheduler_;
    QPointer<QObject> guard(this);
    scheduler_.runDetached(TaskPriority::userInitiated,
                           [scheduler, guard, work = std::move(work), then = std::move(then)](const TaskHandle&) {
                               std::optional<T> value;
                               std::exception_ptr error;
                               try {
                                   value = work();
                               } catch (...) {
                                   error = std::current_exception();
                               }
                               scheduler->post(guard, [then, value = std::move(value), error] { then(value, error); });
                           });
}

// Turns a stored exception into text by throwing it again and catching by type. The pointer must
// not be null, since rethrowing a null one is undefined; callers pass it only after a call that
// gave no value or stored an error.
QString KestCreditsAccountStore::describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const KestCreditsError& e) {
        // Worded now, in the language of the moment.
        return KestCreditsError::descriptionFor(e.kind(), e.status(), e.message());
    } catch (const KestError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool KestCreditsAccountStore::isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const KestCreditsError& e) {
        return e.kind() == KestCreditsError::Kind::signInCancelled;
    } catch (...) {
        return false;
    }
}

// ---- Published state ----

void KestCreditsAccountStore::setSignedIn(bool value) {
    // An unchanged value emits nothing, and the field is written before the signals so that slots
    // read the new value. The setters below follow the same pattern; this one and `setProfile`
    // also emit `accountChanged`.
    if (isSignedIn_ == value) return;
    isSignedIn_ = value;
    Q_EMIT isSignedInChanged();
    Q_EMIT accountChanged();
}
void KestCreditsAccountStore::setProfile(std::optional<KestCreditAccountProfile> value) {
    if (profile_ == value) return;
    profile_ = std::move(value);
    Q_EMIT profileChanged();
    Q_EMIT accountChanged();
}
void KestCreditsAccountStore::setProviders(QList<KestGatewayAIProvider> value) {
    if (providers_ == value) return;
    providers_ = std::move(value);
    Q_EMIT activeAIProvidersChanged();
}
void KestCreditsAccountStore::setRefreshing(bool value) {
    if (isRefreshing_ == value) return;
    isRefreshing_ = value;
    Q_EMIT isRefreshingChanged();
}
void KestCreditsAccountStore::setSigningIn(bool value) {
    if (isSigningIn_ == value) return;
    isSigningIn_ = value;
    Q_EMIT isSigningInChanged();
}
void KestCreditsAccountStore::setSavingBudget(bool value) {
    if (isSavingBudget_ == value) return;
    isSavingBudget_ = value;
    Q_EMIT isSavingBudgetChanged();
}
void KestCreditsAccountStore::setPendingConnectURL(std::optional<QUrl> value) {
    if (pendingConnectURL_ == value) return;
    pendingConnectURL_ = std::move(value);
    Q_EMIT pendingConnectURLChanged();
}
void KestCreditsAccountStore::setPendingDevice(std::optional<KestDeviceSignInStart> value) {
    if (pendingDevice_ == value) return;
    pendingDevice_ = std::move(value);
    Q_EMIT pendingDeviceSignInChanged();
}
// Two clocks are kept. `lastSyncedAt_` is UTC wall time, while `lastSyncedAtMs_` comes from the
// scheduler and is what `refreshIfStale` compares with `now()`, so an age must be taken from the
// second one. Unlike the setters, this emits on each call.
void KestCreditsAccountStore::markSynced() {
    lastSyncedAt_ = QDateTime::currentDateTimeUtc();
    lastSyncedAtMs_ = scheduler_.now();
    Q_EMIT lastSyncedAtChanged();
}
void KestCreditsAccountStore::setLastError(std::optional<QString> value) {
    if (lastError_ == value) return;
    lastError_ = std::move(value);
    Q_EMIT lastErrorChanged();
}

QVariantMap KestCreditsAccountStore::profileMap() const {
    return profile_ ? profile_->toJson().toVariantMap() : QVariantMap();
}

QVariantList KestCreditsAccountStore::activeAIProvidersList() const {
    QVariantList list;
    for (const KestGatewayAIProvider& provider : providers_)
        list.append(provider.toJson().toVariantMap());
    return list;
}

QVariantMap KestCreditsAccountStore::pendingDeviceSignInMap() const {
    return pendingDevice_ ? pendingDevice_->toJson().toVariantMap() : QVariantMap();
}

// ---- Derived values ----

bool KestCreditsAccountStore::allowsExternalPortalLinks() const {
    return KestDistribution::allowsExternalPortalManagementLinks(distributionChannel());
}

// The gateway's own name for the current app wins over the local one, so a budget saved or deleted
// without an explicit name goes to the entry shown as current.
QString KestCreditsAccountStore::currentAppName() const {
    if (profile_ && profile_->currentAppBudget && !profile_->currentAppBudget->app.isEmpty())
        return profile_->currentAppBudget->app;
    return KestFeedbackService::resolvedCurrentAppName(app_, QStringLiteral("Kestrolyn"));
}

// Prefers the budget the gateway marked as current and otherwise searches the list by the local
// app name, ignoring case. No profile, no list and no match all give an empty result.
std::optional<KestAppBudgetStatus> KestCreditsAccountStore::currentAppBudget() const {
    if (!profile_) return std::nullopt;
    if (profile_->currentAppBudget) return profile_->currentAppBudget;
    if (!profile_->appBudgets) return std::nullopt;
    const QString name = KestFeedbackService::resolvedCurrentAppName(app_, QStringLiteral("Kestrolyn"));
    for (const KestAppBudgetStatus& budget : *profile_->appBudgets)
        if (budget.app.compare(name, Qt::CaseInsensitive) == 0) return budget;
    return std::nullopt;
}

QList<KestBudgetWarning> KestCreditsAccountStore::budgetWarnings() const {
    if (!profile_ || !profile_->budgetWarnings) return {};
    return *profile_->budgetWarnings;
}

// The critical conditions are all tested before the first warning, so a warning cannot hide one:
// an exceeded budget is critical even when the balance is merely low. A ratio counts from 0.8, so
// 8 of 10 credits spent is a warning and 7.9 is not. Being signed in without a profile still reads
// as disconnected, because there is no balance to judge.
KestCreditsHealthStatus KestCreditsAccountStore::healthStatus() const {
    using H = KestCreditsHealthStatus;
    if (!isSignedIn_ || !profile_) return H::disconnected;
    if (profile_->availableMicros <= 0) return H::critical;
    const std::optional<KestAppBudgetStatus> budget = currentAppBudget();
    if (budget && budget->exceeded) return H::critical;
    const QList<KestBudgetWarning> warnings = budgetWarnings();
    for (const KestBudgetWarning& warning : warnings)
        if (warning.isCritical()) return H::critical;
    if (budget) {
        const auto reaches = [](std::optional<double> ratio) { return ratio && *ratio >= 0.8; };  // NaN never does
        if (reaches(budget->effectiveDailyRatio()) || budget->nearLimit || profile_->lowBalance ||
            reaches(budget->effectiveMonthlyRatio()))
            return H::warning;
    } else if (profile_->lowBalance) {
        return H::warning;
    }
    if (!warnings.isEmpty()) return H::warning;
    return H::healthy;
}

bool KestCreditsAccountStore::hasWarningOrAlert() const {
    const KestCreditsHealthStatus health = healthStatus();
    return health == KestCreditsHealthStatus::warning || health == KestCreditsHealthStatus::critical;
}

// The address in the profile comes from the network, so it is used only when it is https and its
// host matches the known portal host, ignoring case. Anything else falls back to the default.
QString KestCreditsAccountStore::portalBase() const {
    if (profile_) {
        if (const std::optional<QUrl> url = httpsURL(profile_->portalUrl);
            url && url->host().compare(QLatin1String(KestCreditsAccountManager::portalHost), Qt::CaseInsensitive) == 0)
            return profile_->portalUrl;
    }
    return QLatin1String(KestCreditsAccountManager::defaultPortalURL);
}

// ---- Refresh ----

namespace {
// Carries the token beside a failed fetch. If the exception simply left `work`, `await` would
// deliver the error alone, and `refresh` could not remember which token was rejected.
struct Fetched {
    std::optional<QString> token;
    std::optional<KestCreditAccountProfile> profile;
    std::exception_ptr error;
};
}  // namespace

// Loads the token, then the profile, then the providers, with `isRefreshing_` held until the last
// step. A call made meanwhile starts nothing and runs `done` at once, without waiting for the load
// in progress. Each path has to clear the flag and then run `done`; a path that left the flag set
// would block later refreshes.
void KestCreditsAccountStore::refresh(std::function<void()> done) {
    if (isRefreshing_) {
        if (done) done();
        return;
    }
    setRefreshing(true);
    KestCreditsAccountManager* manager = &manager_;
    await<Fetched>(
        [manager] {
            Fetched fetched;
            fetched.token = manager->savedToken();
            if (!fetched.token) return fetched;
            try {
                fetched.profile = manager->fetchProfile();
            } catch (...) {
                fetched.error = std::current_exception();
            }
            return fetched;
        },
        [this, manager, done](std::optional<Fetched> fetched, std::exception_ptr error) {
            if (error || !fetched) {
                setLastError(describe(error));
                setRefreshing(false);
                if (done) done();
                return;
            }
            if (!fetched->token) {
                setSignedIn(false);
                setProfile(std::nullopt);
                setProviders({});
                // Finding no token is a complete answer too. Marking it as synced keeps
                // `refreshIfStale` from asking again before the age limit.
                markSynced();
                setLastError(std::nullopt);
                setRefreshing(false);
                if (done) done();
                return;
            }
            if (fetched->error) {
                try {
                    std::rethrow_exception(fetched->error);
                } catch (const KestCreditsError& e) {
                    if (e.kind() == KestCreditsError::Kind::unauthorized) {
                        setSignedIn(false);
                        setProfile(std::nullopt);
                        // The rejected token stays saved, so `refreshIfStale` would see a stored
                        // token beside a signed-out state and call that stale each time.
                        // Remembering the token and the moment lets it hold back until the age
                        // limit. Other failures leave the account and profile as they were and
                        // just set the error text.
                        rejected_ = Rejected{*fetched->token, scheduler_.now()};
                    }
                } catch (...) {
                }
                setLastError(describe(fetched->error));
                setRefreshing(false);
                if (done) done();
                return;
            }
            rejected_.reset();
            // The profile is set before the signed-in flag, so a slot for `isSignedInChanged`
            // already finds it. Signing out goes the other way round: flag first, then profile.
            setProfile(fetched->profile);
            setSignedIn(true);
            markSynced();
            setLastError(std::nullopt);
            await<KestGatewayAIModelsResponse>(
                [manager] { return manager->fetchAvailableAIProviders(); },
                [this, done](std::optional<KestGatewayAIModelsResponse> models, std::exception_ptr) {
                    // A failed provider request is not reported and keeps the earlier list; the
                    // profile has loaded, so the refresh still counts as successful.
                    if (models) setProviders(models->providers);
                    setRefreshing(false);
                    if (done) done();
                });
        });
}

// Refreshes when there was no sync yet, when the last one is too old, or when the presence of a
// saved token disagrees with the signed-in state. The last test notices a token that was added or
// removed outside this store.
void KestCreditsAccountStore::refreshIfStale(double maxAgeSeconds, std::function<void()> done) {
    if (isRefreshing_) {
        if (done) done();
        return;
    }
    KestCreditsAccountManager* manager = &manager_;
    await<std::optional<QString>>(
        [manager] { return manager->savedToken(); },
        [this, maxAgeSeconds, done](std::optional<std::optional<QString>> token, std::exception_ptr) {
            const std::optional<QString> stored = token ? *token : std::nullopt;
            const qint64 now = scheduler_.now();
            // An age equal to the limit counts as older: with a limit of 60, 59,999 ms is fresh
            // and 60,000 ms is not. The negated form also makes a NaN limit count as older, where
            // a plain `>=` would treat the data as fresh.
            const auto olderThanLimit = [&](qint64 since) { return !(double(now - since) / 1000.0 < maxAgeSeconds); };
            // The token the gateway turned down waits out the age limit before it is tried again.
            if (!isSignedIn_ && rejected_ && stored == rejected_->token && !olderThanLimit(rejected_->atMs)) {
                if (done) done();
                return;
            }
            const bool stale =
                !lastSyncedAtMs_ || olderThanLimit(*lastSyncedAtMs_) || stored.has_value() != isSignedIn_;
            // Checked a second time because another refresh may have started while the token was
            // being read.
            if (stale && !isRefreshing_) {
                refresh(done);
                return;
            }
            if (done) done();
        });
}

// ---- Budgets ----

void KestCreditsAccountStore::budgetCall(std::function<void()> work, std::function<void(bool)> done) {
    // Shared end of saving and deleting; the caller has already set the saving flag. The flag
    // stays set until the refresh has called back, so a second change is refused meanwhile.
    // `done(true)` reports that the change itself went through, even if the refresh then fails.
    // The error is cleared before the refresh so that a new one from it remains visible.
    await<bool>(
        [work] {
            work();
            return true;
        },
        [this, done](std::optional<bool> ok, std::exception_ptr error) {
            if (!ok) {
                setLastError(describe(error));
                setSavingBudget(false);
                if (done) done(false);
                return;
            }
            setLastError(std::nullopt);
            refresh([this, done] {
                setSavingBudget(false);
                if (done) done(true);
            });
        });
}

void KestCreditsAccountStore::saveAppBudget(const std::optional<QString>& app, std::optional<double> dailyLimitCredits,
                                            std::optional<double> monthlyLimitCredits,
                                            std::optional<double> lowBalanceThresholdCredits,
                                            std::function<void(bool)> done) {
    if (isSavingBudget_) {
        if (done) done(false);
        return;
    }
    setSavingBudget(true);
    const QString trimmed = app ? app->trimmed() : QString();
    // The name is settled here, before the work starts, because `currentAppName` reads the profile
    // and the detached work must not.
    const QString name = trimmed.isEmpty() ? currentAppName() : trimmed;
    KestCreditsAccountManager* manager = &manager_;
    budgetCall(
        [=] { manager->saveAppBudget(name, dailyLimitCredits, monthlyLimitCredits, lowBalanceThresholdCredits); },
        std::move(done));
}

void KestCreditsAccountStore::deleteAppBudget(const std::optional<QString>& app, std::function<void(bool)> done) {
    if (isSavingBudget_) {
        if (done) done(false);
        return;
    }
    setSavingBudget(true);
    const QString trimmed = app ? app->trimmed() : QString();
    const QString name = trimmed.isEmpty() ? currentAppName() : trimmed;
    KestCreditsAccountManager* manager = &manager_;
    budgetCall([=] { manager->deleteAppBudget(name); }, std::move(done));
}

// ---- Sign-in ----

void KestCreditsAccountStore::cancelPendingSignIn() {
    // Zero in `activeGeneration_` stands for no attempt. Setting it below is what makes callbacks
    // already on their way give up, since they carry their own attempt's number.
    if (activeGeneration_ != 0) {
        if (browserSignal_) browserSignal_->cancel();
        signInWait_.cancel();
    }
    browserSignal_.reset();
    signInWait_ = {};
    activeGeneration_ = 0;
    setSigningIn(false);
    setPendingConnectURL(std::nullopt);
    setPendingDevice(std::nullopt);
}

// By now the attempt's work has returned, so the browser signal is just dropped. The timer is
// still cancelled, because the browser deadline may not have fired yet.
void KestCreditsAccountStore::finishSignIn(quint64 generation) {
    // A superseded or cancelled attempt leaves the state of the newer one alone.
    if (generation != activeGeneration_) return;
    activeGeneration_ = 0;
    browserSignal_.reset();
    signInWait_.cancel();
    signInWait_ = {};
    setSigningIn(false);
    setPendingConnectURL(std::nullopt);
    setPendingDevice(std::nullopt);
}

// The old attempt is cancelled before the new number is taken, since cancelling resets the very
// fields set here. One signal is shared by the store, the deadline timer and the detached sign-in,
// so either a cancel or the deadline can reach the waiting work.
void KestCreditsAccountStore::startOneClickSignIn() {
    cancelPendingSignIn();
    setSigningIn(true);
    setLastError(std::nullopt);
    const quint64 generation = activeGeneration_ = ++generation_;
    auto signal = std::make_shared<KestLoopbackCancelSignal>();
    browserSignal_ = signal;
    // The deadline runs on the scheduler's clock; the listener's own is only a backstop.
    signInWait_ = scheduler_.postDelayed(this, int(browserSignInTimeoutSeconds * 1000), [signal] { signal->expire(); });

    KestCreditsAccountManager* manager = &manager_;
    Scheduler* scheduler = &scheduler_;
    WorkspaceOpener* opener = &opener_;
    const QString base = portalBase();
    QPointer<KestCreditsAccountStore> self(this);
    QPointer<QObject> guard(this);
    await<QString>(
        [=] {
            return manager->startOneClickSignIn(
                base, browserSignInTimeoutSeconds, opener,
                [scheduler, guard, self, generation](const QUrl& url) {
                    // This callback is invoked from the detached work, so the address is posted
                    // back instead of being set directly. By the time it arrives the attempt may
                    // have been replaced, hence the generation check.
                    scheduler->post(guard, [self, url, generation] {
                        if (self && self->activeGeneration_ == generation) self->setPendingConnectURL(url);
                    });
                },
                signal);
        },
        [this, generation](std::optional<QString> token, std::exception_ptr error) {
            if (generation != activeGeneration_) return;
            if (token) {
                // The attempt is finished after the refresh calls back, so `isSigningIn_` stays
                // true while the account loads.
                refresh([this, generation] { finishSignIn(generation); });
                return;
            }
            // Cancelling was the user's choice or came from a newer attempt, so it leaves no error
            // text.
            if (!isCancellation(error)) setLastError(describe(error));
            finishSignIn(generation);
        });
}

void KestCreditsAccountStore::startDeviceSignIn() {
    cancelPendingSignIn();
    setSigningIn(true);
    setLastError(std::nullopt);
    const quint64 generation = activeGeneration_ = ++generation_;
    KestCreditsAccountManager* manager = &manager_;
    const QString clientName = KestFeedbackService::resolvedCurrentAppName(app_, QStringLiteral("Kestrolyn"));
    await<KestDeviceSignInStart>(
        [=] { return manager->startDeviceSignIn(clientName); },
        [this, generation](std::optional<KestDeviceSignInStart> start, std::exception_ptr error) {
            if (generation != activeGeneration_) return;
            if (!start) {
                setLastError(describe(error));
                finishSignIn(generation);
                return;
            }
            setPendingDevice(*start);
            // Only an https page opens; the user code stays on screen either way.
            if (const auto page = httpsURL(start->verificationURIComplete)) {
                opener_.open(*page);
            } else if (const auto plain = httpsURL(start->verificationURI)) {
                opener_.open(*plain);
            }
            // Both numbers come from the gateway and are clamped: a lifetime of 0 becomes 60
            // seconds, 900 stays 900, and an interval of 1 becomes 3. The deadline has to be
            // stored before `scheduleDevicePoll`, which reads it right away.
            const qint64 lifetime = std::clamp<qint64>(start->expiresIn, 60, kMaxDeviceLifetimeSeconds);
            deviceDeadlineMs_ = scheduler_.now() + lifetime * 1000;
            scheduleDevicePoll(generation, start->deviceCode,
                               std::clamp<qint64>(start->interval, 3, kMaxPollIntervalSeconds));
        });
}

// Schedules one poll, and its answer schedules the next, so two polls of an attempt do not
// overlap. The deadline is checked before each wait, and the first poll also comes after a full
// interval. An exception from a poll, a network failure included, ends the attempt.
void KestCreditsAccountStore::scheduleDevicePoll(quint64 generation, const QString& deviceCode,
                                                 qint64 intervalSeconds) {
    if (generation != activeGeneration_) return;
    if (scheduler_.now() >= deviceDeadlineMs_) {
        setLastError(expiredText());
        finishSignIn(generation);
        return;
    }
    KestCreditsAccountManager* manager = &manager_;
    signInWait_ = scheduler_.postDelayed(this, int(intervalSeconds * 1000), [=, this] {
        if (generation != activeGeneration_) return;
        await<KestDevicePollResult>([=] { return manager->pollDeviceSignIn(deviceCode); },
                                    [=, this](std::optional<KestDevicePollResult> result, std::exception_ptr error) {
                                        if (generation != activeGeneration_) return;
                                        if (!result) {
                                            setLastError(describe(error));
                                            finishSignIn(generation);
                                            return;
                                        }
                                        using K = KestDevicePollResult::Kind;
                                        switch (result->kind) {
                                            case K::pending:
                                                scheduleDevicePoll(generation, deviceCode, intervalSeconds);
                                                return;
                                            case K::slowDown:
                                                scheduleDevicePoll(generation, deviceCode,
                                                                   std::min<qint64>(intervalSeconds + 3, 20));
                                                return;
                                            case K::denied:
                                                setLastError(deniedText());
                                                break;
                                            case K::expired:
                                                setLastError(expiredText());
                                                break;
                                            case K::approved:
                                                // The code is taken off the screen at once, as it
                                                // has served its purpose. `pollDeviceSignIn` has
                                                // already saved the token, so the refresh finds it;
                                                // the attempt finishes afterwards.
                                                setPendingDevice(std::nullopt);
                                                refresh([this, generation] { finishSignIn(generation); });
                                                return;
                                        }
                                        finishSignIn(generation);
                                    });
    });
}

// ---- Token, portal, sign-out, live balance ----

void KestCreditsAccountStore::saveManualToken(const QString& token, std::function<void(bool)> done) {
    const QString trimmed = token.trimmed();
    // Checked before `cancelPendingSignIn`, so a bad paste does not stop a sign-in that is under
    // way.
    if (!KestCreditsAccountManager::isValidBearerToken(trimmed)) {
        setLastError(invalidTokenText());
        if (done) done(false);
        return;
    }
    cancelPendingSignIn();
    KestCreditsAccountManager* manager = &manager_;
    await<bool>([manager, trimmed] { return manager->saveToken(trimmed); },
                [this, done](std::optional<bool> saved, std::exception_ptr) {
                    if (!saved || !*saved) {
                        setLastError(kestText(QStringLiteral("The account token could not be saved."),
                                              QStringLiteral("Hesap jetonu kaydedilemedi.")));
                        if (done) done(false);
                        return;
                    }
                    // Saving alone does not show that the gateway accepts the token, so `done`
                    // gets the signed-in state as it stands when the refresh calls back.
                    refresh([this, done] {
                        if (done) done(isSignedIn_);
                    });
                });
}

void KestCreditsAccountStore::openBudgetsPage(KestLanguage language) {
    if (!allowsExternalPortalLinks()) return;
    if (const auto url = KestCreditsAccountManager::budgetsURL(portalBase(), language)) opener_.open(*url);
}

void KestCreditsAccountStore::openTopUpPage(KestLanguage language) {
    if (!allowsExternalPortalLinks()) return;
    if (const auto url = KestCreditsAccountManager::topUpURL(portalBase(), language)) opener_.open(*url);
}

void KestCreditsAccountStore::signOut(std::function<void()> done) {
    // Stops a scheduled device poll first, since an approval arriving later would save a new
    // token.
    cancelPendingSignIn();
    KestCreditsAccountManager* manager = &manager_;
    await<bool>(
        [manager] {
            manager->signOut();
            return true;
        },
        [this, done](std::optional<bool>, std::exception_ptr) {
            rejected_.reset();
            setSignedIn(false);
            setProfile(std::nullopt);
            setProviders({});
            markSynced();
            setLastError(std::nullopt);
            if (done) done();
        });
}

// Takes a balance that arrived outside a refresh. A non-finite number counts as absent: NaN
// dollars with 5 credits uses the credits. With neither usable, nothing changes.
void KestCreditsAccountStore::applyLiveBillingBalance(std::optional<double> availableUSD,
                                                      std::optional<double> creditsAvailable) {
    if (availableUSD && !std::isfinite(*availableUSD)) availableUSD.reset();
    if (creditsAvailable && !std::isfinite(*creditsAvailable)) creditsAvailable.reset();
    if (!availableUSD && !creditsAvailable) return;
    // A balance that lands after sign-out (or when no account is connected) describes no account here.
    if (!manager_.savedToken()) return;
    KestCreditAccountProfile updated;
    if (profile_) {
        updated = profile_->updatingBalance(availableUSD, creditsAvailable);
    } else {
        // Without a profile a minimal one is built, dollars taking precedence over credits. A
        // dollar is 1,000,000 micros and a credit 1,000, matching `creditUnitMicros` below. So 2.5
        // dollars give 2,500,000, above the low-balance mark, while 1,500 credits give 1,500,000
        // and count as low. Negative balances become 0, and a value too large for qint64 is
        // ignored.
        const std::optional<qint64> micros =
            roundedMicros(availableUSD ? *availableUSD * 1'000'000.0 : *creditsAvailable * 1000.0);
        if (!micros) return;
        updated.availableMicros = updated.balanceMicros = std::max<qint64>(*micros, 0);
        updated.creditUnitMicros = 1000;
        updated.lowBalance = updated.availableMicros < 2'000'000;
        updated.portalUrl = QLatin1String(KestCreditsAccountManager::defaultPortalURL);
    }
    setProfile(updated);
    setSignedIn(true);
    // Counts as a sync, so `refreshIfStale` measures the age from this balance and may put off the
    // next full load.
    markSynced();
}
