/*
 * Stands in for a credits store by returning whatever the public fields hold and logging each
 * command as text. Nothing a view calls changes those fields: a test sets them, calls publish() so
 * that views read them again, and compares `calls` with what it expects. Commands with a
 * completion go through settle(), which answers at once or parks the completion until answer().
 */
#pragma once
// A scripted credits store for the credits views' tests and the gallery: public fields the test sets
// (then `publish()`), and every call a view makes written to `calls` ("saveAppBudget(-,12.5,-,-)").
// Calls that the real store answers later keep their answer in `pending` until the test `answer`s them,
// or answer at once with `autoAnswer`. Header only; main thread.
#include "KestKit/UI/KestCreditsViewStore.h"

#include <QLocale>
#include <QStringList>
#include <functional>

class FakeCreditsStore final : public KestCreditsViewStore {
public:
    // Independent of `account` and `health`, so a test can also show mixed states, such as signed
    // in with no profile yet.
    bool signedIn = false;
    std::optional<KestCreditAccountProfile> account;
    bool refreshing = false;
    bool signingIn = false;
    bool savingBudget = false;
    std::optional<QUrl> connectURL;
    std::optional<KestDeviceSignInStart> device;
    std::optional<QString> error;
    QString appName = QStringLiteral("Lensmere");
    KestCreditsHealthStatus health = KestCreditsHealthStatus::disconnected;
    KestDistributionChannel channel = KestDistributionChannel::directWeb;

    QStringList calls;
    std::optional<bool> autoAnswer;  // set: budget and token calls answer at once with it
    // Completions in call order. An empty one is kept too, so the size equals the number of
    // unanswered calls.
    QList<std::function<void(bool)>> pending;

    // Not called by the other methods here, so several fields can be changed before views hear of
    // it once.
    void publish() { Q_EMIT changed(); }

    // Signed in near its daily cap: 1,284.5 credits left, 12 on hold, 42.5 of a 50-credit day spent and a
    // warning from the gateway.
    void signInSampleAccount() {
        KestCreditAccountProfile profile;
        profile.email = QStringLiteral("ada@example.com");
        // Amounts are divided by this unit: 1,284,500 / 1000 gives 1,284.5 credits and 12,000 /
        // 1000 gives 12.
        profile.creditUnitMicros = 1000;
        profile.availableMicros = 1'284'500;
        profile.heldMicros = 12'000;
        KestAppBudgetStatus budget;
        budget.app = QStringLiteral("Lensmere");
        budget.dailyLimitCredits = 50;
        budget.monthlyLimitCredits = 600;
        // 42.5 of 50 is 85%, the figure quoted in the warning text below; keep the two in step.
        budget.spentTodayCredits = 42.5;
        budget.spentMonthCredits = 212;
        budget.nearLimit = true;
        profile.currentAppBudget = budget;
        profile.budgetWarnings = QList<KestBudgetWarning>{{QStringLiteral("daily_near"), QStringLiteral("warning"),
                                                           QStringLiteral("Lensmere"),
                                                           QStringLiteral("Lensmere has used 85% of today's cap.")}};
        // Sets the fields without announcing them; a view that is already showing needs publish()
        // afterwards.
        signedIn = true;
        account = profile;
        health = KestCreditsHealthStatus::warning;
    }
    void answer(bool result) {
        // The list is copied and cleared before the completions run. One that saves again adds to
        // the fresh list and waits for the next answer(); clearing afterwards would drop it, and
        // looping over `pending` itself would break when it grows. All waiting calls get the same
        // result.
        const auto waiting = pending;
        pending.clear();
        for (const auto& done : waiting)
            if (done) done(result);
    }

    bool isSignedIn() const override { return signedIn; }
    std::optional<KestCreditAccountProfile> profile() const override { return account; }
    bool isRefreshing() const override { return refreshing; }
    bool isSigningIn() const override { return signingIn; }
    bool isSavingBudget() const override { return savingBudget; }
    std::optional<QUrl> pendingConnectURL() const override { return connectURL; }
    std::optional<KestDeviceSignInStart> pendingDeviceSignIn() const override { return device; }
    std::optional<QString> lastError() const override { return error; }
    // The name in the account's budget wins when there is one and it is not empty; otherwise
    // `appName` is used.
    QString currentAppName() const override {
        if (account && account->currentAppBudget && !account->currentAppBudget->app.isEmpty())
            return account->currentAppBudget->app;
        return appName;
    }
    std::optional<KestAppBudgetStatus> currentAppBudget() const override {
        return account ? account->currentAppBudget : std::nullopt;
    }
    // A missing profile and a profile without a warning list both give an empty list.
    QList<KestBudgetWarning> budgetWarnings() const override {
        return account && account->budgetWarnings ? *account->budgetWarnings : QList<KestBudgetWarning>();
    }
    KestCreditsHealthStatus healthStatus() const override { return health; }
    KestDistributionChannel distributionChannel() const override { return channel; }

    // Logged only: `refreshing` stays as the test set it, and no answer follows.
    void refresh() override { calls << QStringLiteral("refresh"); }
    void refreshIfStale(double maxAgeSeconds) override {
        calls << QStringLiteral("refreshIfStale(%1)").arg(maxAgeSeconds);
    }
    // The call is logged before it is settled, so a completion that runs at once already finds it
    // in `calls`. `savingBudget` is not touched; a test that wants the busy state sets it.
    void saveAppBudget(const std::optional<QString>& app, std::optional<double> daily, std::optional<double> monthly,
                       std::optional<double> low, std::function<void(bool)> done) override {
        // The four-argument form of arg() substitutes in one pass, so a "%2" inside an app name is
        // not expanded again.
        calls
            << QStringLiteral("saveAppBudget(%1,%2,%3,%4)").arg(text(app), number(daily), number(monthly), number(low));
        settle(std::move(done));
    }
    void deleteAppBudget(const std::optional<QString>& app, std::function<void(bool)> done) override {
        calls << QStringLiteral("deleteAppBudget(%1)").arg(text(app));
        settle(std::move(done));
    }
    // The sign-in calls leave `signingIn`, `connectURL` and `device` alone; a test sets these to
    // show the next stage.
    void startOneClickSignIn() override { calls << QStringLiteral("startOneClickSignIn"); }
    void startDeviceSignIn() override { calls << QStringLiteral("startDeviceSignIn"); }
    void cancelPendingSignIn() override { calls << QStringLiteral("cancelPendingSignIn"); }
    void saveManualToken(const QString& token, std::function<void(bool)> done) override {
        calls << QStringLiteral("saveManualToken(%1)").arg(token);
        settle(std::move(done));
    }
    void openTopUpPage(KestLanguage language) override {
        calls << QStringLiteral("openTopUpPage(%1)").arg(language.rawValue());
    }
    void openBudgetsPage(KestLanguage language) override {
        calls << QStringLiteral("openBudgetsPage(%1)").arg(language.rawValue());
    }
    void signOut() override { calls << QStringLiteral("signOut"); }

private:
    // "-" stands for no value. An empty string stays empty, so the log tells the two apart.
    static QString text(const std::optional<QString>& value) { return value ? *value : QStringLiteral("-"); }
    static QString number(std::optional<double> value) {
        // The shortest text that reads back as the same double: 12.5 gives "12.5" and 0 gives "0",
        // which is distinct from the "-" of an unset limit.
        return value ? QString::number(*value, 'g', QLocale::FloatingPointShortest) : QStringLiteral("-");
    }
    void settle(std::function<void(bool)> done) {
        // Tests whether an answer is set, not its value, so false also answers at once. The
        // completion then runs before the store call returns.
        if (autoAnswer) {
            if (done) done(*autoAnswer);
            return;
        }
        pending << std::move(done);
    }
};
