// Runs against a real Secret Service on a private session bus (tests/support/with-secret-service.sh).
#include "KestKit/Cloud/KestKeychainStore.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <exception>
#include <thread>
#include <type_traits>

namespace {

// Off the GUI thread, as the store asks; what the body throws is thrown here.
template <typename F>
auto offGuiThread(F body) {
    using Result = decltype(body());
    // An exception that leaves a thread's function ends the whole program. It is caught in the
    // thread, kept here and thrown again in the caller, which is what lets a test expect an error
    // from the store.
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        // The thread is joined at once, so capturing by reference is sound and failure is read
        // only after the thread has ended.
        std::thread([&] {
            try {
                body();
            } catch (...) {
                failure = std::current_exception();
            }
        }).join();
        if (failure) std::rethrow_exception(failure);
    } else {
        // The result is made first and assigned in the thread, so its type needs a default
        // constructor; bool and std::optional both have one.
        Result result{};
        std::thread([&] {
            try {
                result = body();
            } catch (...) {
                failure = std::current_exception();
            }
        }).join();
        if (failure) std::rethrow_exception(failure);
        return result;
    }
}

}  // namespace

TEST(KestKeychainStoreTest, ASaveReplacesAndSecretsAreKeptPerServiceAndAccount) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        << "no session bus: run under dbus-run-session";
    // The counter covers the whole process, so the test compares with its value at the start and
    // does not expect zero.
    const int guiCallsBefore = KestKeychainStore::guiThreadCalls();
    offGuiThread([] {
        KestKeychainStore::save("first", "kest.test", "anna");
        // Same service and account as the line before: the second save has to replace the first.
        // The text also checks that characters outside ASCII survive the round trip.
        KestKeychainStore::save("sëcret ✓ 秘密", "kest.test", "anna");
        KestKeychainStore::save("other", "kest.test", "berk");
    });
    EXPECT_EQ(offGuiThread([] { return KestKeychainStore::load("kest.test", "anna"); }), QString("sëcret ✓ 秘密"));
    EXPECT_EQ(offGuiThread([] { return KestKeychainStore::load("kest.test", "berk"); }), QString("other"));
    EXPECT_TRUE(offGuiThread([] { return KestKeychainStore::exists("kest.test", "anna"); }));

    offGuiThread([] { KestKeychainStore::remove("kest.test", "anna"); });
    EXPECT_EQ(offGuiThread([] { return KestKeychainStore::load("kest.test", "anna"); }), std::nullopt);
    EXPECT_FALSE(offGuiThread([] { return KestKeychainStore::exists("kest.test", "anna"); }));
    // Removing one account's secret leaves the other account of the same service alone.
    EXPECT_EQ(offGuiThread([] { return KestKeychainStore::load("kest.test", "berk"); }), QString("other"));
    offGuiThread([] { KestKeychainStore::remove("kest.test", "nobody"); });  // no error for a missing secret
    EXPECT_EQ(KestKeychainStore::guiThreadCalls(), guiCallsBefore);

    KestKeychainStore::exists("kest.test", "berk");  // on the GUI thread: counted
    EXPECT_EQ(KestKeychainStore::guiThreadCalls(), guiCallsBefore + 1);
}

TEST(KestKeychainStoreTest, ALockedKeyringStillAnswersExistsWithoutAPrompt) {
    offGuiThread([] { KestKeychainStore::save("locked-away", "kest.test", "locked"); });
    QProcess lock;
    // Asks the service itself to lock the collection. With --print-reply the tool waits for the
    // answer, so the lock is in place when it exits and a refusal shows in the exit code.
    lock.start("dbus-send", {"--session", "--dest=org.freedesktop.secrets", "--type=method_call", "--print-reply",
                             "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                             "array:objpath:/org/freedesktop/secrets/collection/login"});
    ASSERT_TRUE(lock.waitForFinished(30000));
    ASSERT_EQ(lock.exitCode(), 0) << lock.readAllStandardError().toStdString();
    // No display for a prompter exists here: a prompt would fail, not wait.
    EXPECT_TRUE(offGuiThread([] { return KestKeychainStore::exists("kest.test", "locked"); }));
    // Shows that the answer still comes from a search: a locked collection does not simply make
    // everything exist.
    EXPECT_FALSE(offGuiThread([] { return KestKeychainStore::exists("kest.test", "never-saved"); }));
}

TEST(KestKeychainStoreTest, WithoutASecretServiceASaveFailsAndNothingIsFound) {
    // A separate process, because the bus address has to be different from its start, and this one
    // may already be connected to the working bus.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kest-bus");
    environment.insert("KEST_KEYCHAIN_CHILD", "1");
    child.setProcessEnvironment(environment);
    // Starts this same program again, limited to the suite below; the variable set above tells
    // that suite to do its real work.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KestKeychainChild.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    // The exit code is zero only if the checks in the child passed, and its output is attached
    // otherwise.
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

TEST(KestKeychainChild, NoServiceMeansAnErrorAndNoSecret) {
    // This test is also part of the normal run, where a secret service is present and the save
    // below would succeed. There it passes without doing anything.
    if (qEnvironmentVariableIsEmpty("KEST_KEYCHAIN_CHILD"))
        GTEST_SUCCEED() << "runs in the child of the test above";
    else {
        // Only the save throws. Loading and looking up answer as they do for a secret that was
        // never stored, so their callers cannot tell the two cases apart.
        EXPECT_THROW(offGuiThread([] { KestKeychainStore::save("x", "kest.test", "child"); }), KestError);
        EXPECT_EQ(offGuiThread([] { return KestKeychainStore::load("kest.test", "child"); }), std::nullopt);
        EXPECT_FALSE(offGuiThread([] { return KestKeychainStore::exists("kest.test", "child"); }));
    }
}
