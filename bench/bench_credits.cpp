// The credits account, each figure beside its floor, in one run:
//   decode    a 1 MiB profile reply into its record             vs parsing the same bytes with QJsonDocument alone
//   save      1,000 saveToken calls (lock, read, change, write)  vs the same read and atomic write without the lock
//   request   one profile request to a loopback stub             vs curl making the same request to it
//   signin    a whole browser sign-in (listener, redirect, exchange, profile) vs the same three exchanges with curl
//   cancel    the longest time from cancel() to a waiting sign-in's return
//   fds       open descriptors before and after 1,000 sign-ins with every outcome
// Medians of BENCH_RUNS (default 5) repetitions; prints one line per figure.
#include "KestKit/Credits/KestBrowserSignIn.h"
#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Credits/ScriptedBrowser.h"
#include "KestKit/Utilities/KestAtomicFile.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "support/BenchMeasures.h"
#include "support/LoopbackHttpStub.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using bench::median;
using bench::pairedMedianMs;
using bench::runs;

// The ratio is ours over floor, so 1.00 means no cost above the floor: 3 ms against a floor of 2
// ms prints 1.50. The floor must not be zero.
void line(const char* name, double ours, double floor, const char* floorName) {
    std::printf("%-8s %9.3f ms   %-34s %9.3f ms   ratio %.2f\n", name, ours, floorName, floor, ours / floor);
}

// Runs curl with the stub answering from this thread's loop.
void curl(const QStringList& arguments) {
    // The stub answers from this same thread, so blocking until curl ends would leave its request
    // unanswered. The nested event loop lets the stub serve while curl runs, and the finished
    // signal ends that loop.
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start(QStringLiteral("curl"),
                  QStringList{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null")} + arguments);
    // If curl does not start within ten seconds the loop is skipped, because nothing would then
    // come to quit it.
    if (process.waitForStarted(10000)) loop.exec();
}

int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

}  // namespace

// The application object comes first because the processes, sockets and event loops below depend
// on it. The decode and save sections stand alone; the later ones share one stub, one network
// manager and one account manager, so their order matters. The figures do not affect the exit
// code.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Holds the account folders and the plain file the floor writes; it is removed with its
    // contents when main returns.
    QTemporaryDir scratch;

    // decode: a profile of budgets filling just under the reply cap, once with the gateway's sparse
    // records (five members each) and once with every member of a status record present.
    for (const bool full : {false, true}) {
        QJsonArray budgets;
        QByteArray bytes;
        for (int i = 0;; ++i) {
            QJsonObject budget{{"app", QStringLiteral("App %1").arg(i)},
                               {"daily_limit_credits", 100.5},
                               {"spent_today_credits", 12.25},
                               {"near_limit", false},
                               {"daily_ratio", 0.1225}};
            if (full) {
                budget.insert("monthly_limit_credits", 3000.0);
                budget.insert("spent_month_credits", 410.75);
                budget.insert("monthly_ratio", 0.1369);
                budget.insert("exceeded", false);
                budget.insert("low_balance_threshold_credits", 500.0);
            }
            budgets.append(budget);
            // Serialising the whole array after every record would make the set-up quadratic, so
            // the size is only checked at i = 0, 256, 512 and so on. The loop ends at the first
            // check above 1,032,192 bytes, and since that check follows the append, bytes then
            // holds every budget in the array.
            if (i % 256 != 0) continue;
            bytes = QJsonDocument(QJsonObject{{"available_micros", 123456789}, {"app_budgets", budgets}})
                        .toJson(QJsonDocument::Compact);
            if (bytes.size() > (1 << 20) - 16 * 1024) break;
        }
        qsizetype decoded = 0;
        const auto [ours, floor] = pairedMedianMs(
            [&] {
                // This side parses the same bytes as the floor and then builds the record, so the
                // distance between the two figures is the cost of the conversion alone.
                const auto profile = KestCreditAccountProfile::fromJson(QJsonDocument::fromJson(bytes).object());
                decoded += profile ? profile->appBudgets->size() : 0;
            },
            [&] { decoded += QJsonDocument::fromJson(bytes).object().size(); });
        std::printf("decode   %s reply of %lld bytes, %lld budgets\n", full ? "full" : "sparse",
                    qlonglong(bytes.size()), qlonglong(budgets.size()));
        line("decode", ours, floor, "QJsonDocument::fromJson alone");
    }

    // save
    {
        KestCreditsAccountManager manager(scratch.filePath("save"), std::nullopt, QStringLiteral("https://gw.example"));
        const QString plain = scratch.filePath("plain/account.json");
        QDir().mkpath(scratch.filePath("plain"));
        // Both sides draw from this one counter, so each save carries a token that has not been
        // used before and no write repeats the contents already in the file.
        int n = 0;
        const auto [ours, floor] = pairedMedianMs(
            [&] {
                for (int i = 0; i < 1000; ++i)
                    manager.saveToken(QStringLiteral("tok-%1").arg(++n));
            },
            [&] {
                for (int i = 0; i < 1000; ++i) {
                    QFile file(plain);
                    QJsonObject object;
                    // On the first pass there is no file yet; open fails and the object stays
                    // empty, so that pass creates the file.
                    if (file.open(QIODevice::ReadOnly)) object = QJsonDocument::fromJson(file.readAll()).object();
                    file.close();
                    // The key is the same every time, so the insert replaces the old token and the
                    // file stays at one entry however many saves have run.
                    object.insert(QStringLiteral("account-token https://gw.example"),
                                  QStringLiteral("tok-%1").arg(++n));
                    KestAtomicFile::Options options;
                    // Only the owner may read or write the file, as suits one that holds a token.
                    options.creationMode = 0600;
                    KestAtomicFile::write(plain, KestJSONWriter::pretty(object), options);
                }
            });
        line("save", ours, floor, "same atomic write, no lock");
    }

    LoopbackHttpStub stub;
    const QByteArray profile = R"({"available_micros":5000000,"email":"a@b.cd"})";
    // Requests are told apart by path alone: the token exchange gets a new access token, the
    // profile path gets the small profile, and every other path gets a 1,200-byte page.
    stub.serveWith([&](const LoopbackHttpStub::Request& r) {
        if (r.path() == "/v1/connect/token")
            return LoopbackHttpStub::Reply{200, "OK", "application/json", R"({"access_token":"tok-B2"})", {}};
        if (r.path() == "/v1/me") return LoopbackHttpStub::Reply{200, "OK", "application/json", profile, {}};
        // The redirect curl makes in place of the browser.
        return LoopbackHttpStub::Reply{200, "OK", "text/html", QByteArray(1200, 'x'), {}};
    });
    // The session is given a plain pointer to this object, so it is declared before the manager
    // and therefore destroyed after it.
    QNetworkAccessManager network;
    KestCreditsAccountManager manager(scratch.filePath("account"), std::nullopt, stub.origin(),
                                      std::make_shared<KestCreditsSession>(&network));
    // A token has to be stored before the first profile request below. It is the one spelled out
    // in curl's Authorization header, which keeps the two requests alike.
    manager.saveToken(QStringLiteral("tok-A1"));
    const QStringList auth{QStringLiteral("-H"), QStringLiteral("Authorization: Bearer tok-A1"), QStringLiteral("-H"),
                           QStringLiteral("X-Kestrol-App: ") + KestCreditsAccountManager::currentAppHeader()};

    // request
    {
        // The curl side starts a new process for each request and that start is inside the
        // measured time, so a ratio below 1 is possible and does not mean the request itself beat
        // curl's.
        const auto [ours, floor] =
            pairedMedianMs([&] { manager.fetchProfile(); },
                           [&] { curl(auth + QStringList{stub.url(QStringLiteral("/v1/me")).toString()}); });
        line("request", ours, floor, "curl, same request");
    }

    // signin
    {
        ScriptedBrowser browser;
        browser.steps = {ScriptedBrowser::get("/?state=STATE&code=c0de")};
        const auto [ours, floor] = pairedMedianMs(
            [&] {
                // The profile is fetched explicitly after the sign-in because the floor makes
                // three exchanges, the last of them the profile. No cancel signal is passed, as
                // nothing interrupts this run.
                manager.startOneClickSignIn(QStringLiteral("https://kestrolyn.com"), 30, &browser, {}, nullptr);
                manager.fetchProfile();
            },
            [&] {
                // With no listener of its own to call, curl sends the redirect to the stub, whose
                // fallback page answers it. The floor therefore includes three process starts.
                curl({stub.url(QStringLiteral("/?state=s&code=c0de")).toString()});
                curl({QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"), QStringLiteral("-d"),
                      QStringLiteral(R"({"code":"c0de","code_verifier":"v"})"),
                      stub.url(QStringLiteral("/v1/connect/token")).toString()});
                curl(auth + QStringList{stub.url(QStringLiteral("/v1/me")).toString()});
            });
        line("signin", ours, floor, "curl: redirect, exchange, profile");
    }

    // cancel: from another thread, while the sign-in waits.
    {
        double worst = 0;
        // No steps are scripted, so no redirect arrives and the sign-in is still waiting when the
        // other thread cancels it.
        ScriptedBrowser browser;
        for (int i = 0; i < runs(); ++i) {
            auto signal = std::make_shared<KestLoopbackCancelSignal>();
            std::chrono::steady_clock::time_point cancelledAt;
            std::thread canceller([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // The time is taken before cancel() so that the call itself counts. The main
                // thread reads it only after join(), which is what makes sharing this plain
                // variable between the threads sound.
                cancelledAt = std::chrono::steady_clock::now();
                signal->cancel();
            });
            try {
                manager.startOneClickSignIn(QStringLiteral("https://kestrolyn.com"), 30, &browser, {}, signal);
            } catch (const KestCreditsError&) {
            }
            // Taken before the join, so the end of the cancelling thread is not counted.
            const auto returned = std::chrono::steady_clock::now();
            canceller.join();
            // The worst run is kept, not the median, because the figure is held against a limit
            // that each single cancel should meet.
            worst = std::max(worst, std::chrono::duration<double, std::milli>(returned - cancelledAt).count());
        }
        std::printf("cancel   longest cancel-to-return %.3f ms (limit 100 ms)\n", worst);
    }

    // fds: every outcome in turn.
    {
        ScriptedBrowser browser;
        // Counted only after the stub, the network manager and the account manager have been at
        // work, so what they opened earlier is already in the first figure.
        const int before = openDescriptors();
        // A return adds to slot 0 and a throw to the slot of its case. When each case ends as
        // scripted, 1,000 rounds give 200 in every slot.
        int outcomes[5] = {};
        for (int i = 0; i < 1000; ++i) {
            auto signal = std::make_shared<KestLoopbackCancelSignal>();
            switch (i % 5) {
                case 0:
                    browser.steps = {ScriptedBrowser::get("/?state=STATE&code=c0de")};
                    break;
                case 1:
                    browser.steps = {ScriptedBrowser::get("/?state=STATE&error=access_denied")};
                    break;
                case 2:
                    // The redirect with the wrong state comes first, and the second step then
                    // cancels. The step captures this round's signal by reference, so it must not
                    // run after the round; the next round assigns new steps.
                    browser.steps = {ScriptedBrowser::get("/?state=WRONG&code=x"),
                                     ScriptedBrowser::doing([&] { signal->cancel(); })};
                    break;
                case 3:
                    // The first step yields no bytes, and the second expires the signal directly,
                    // so this outcome does not have to wait for time to pass.
                    browser.steps = {{[](const QString&) { return QByteArray(); }, false, 0, {}},
                                     ScriptedBrowser::doing([&] { signal->expire(); })};
                    break;
                case 4:
                    browser.steps = {ScriptedBrowser::get("/?state=STATE&code=bad")};
                    break;
            }
            // For this round the stub answers every request with a 400, which makes the code
            // exchange fail.
            if (i % 5 == 4) stub.serve({400, "Bad Request", "application/json", "expired", {}});
            try {
                manager.startOneClickSignIn(QStringLiteral("https://kestrolyn.com"), 30, &browser, {}, signal);
                ++outcomes[0];
            } catch (const std::exception&) {
                ++outcomes[i % 5];
            }
            // The normal replies must be back before the next round, which is case 0 and needs its
            // exchange to succeed. Only the token path needs its own branch here, as no curl
            // redirect follows.
            if (i % 5 == 4)
                stub.serveWith([&](const LoopbackHttpStub::Request& r) {
                    if (r.path() == "/v1/connect/token")
                        return LoopbackHttpStub::Reply{
                            200, "OK", "application/json", R"({"access_token":"tok-B2"})", {}};
                    return LoopbackHttpStub::Reply{200, "OK", "application/json", profile, {}};
                });
            // Let the scripted browser read and close what the listener sent.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // Gives closes that are still queued up to half a second, 50 turns of at most 10 ms,
        // before the final count is taken.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::printf(
            "fds      %d open before, %d after 1000 sign-ins (ok %d, declined %d, cancelled %d, expired %d, failed "
            "exchange %d)\n",
            before, openDescriptors(), outcomes[0], outcomes[1], outcomes[2], outcomes[3], outcomes[4]);
    }
    return 0;
}
