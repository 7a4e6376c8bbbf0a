/*
 * Keeps, reads, looks for and clears secrets through libsecret's blocking calls, under one fixed
 * schema with the service and account names as the key. Each keyring call turns both names into
 * local UTF-8 buffers, which must live until the library returns because it takes raw pointers in
 * a list ended by nullptr. Saving clears the old entry first and is the one call that throws; the
 * others ignore a library error or give an empty result. The only state kept between calls is a
 * counter of those made on the GUI thread.
 */
#include "KestKit/Cloud/KestKeychainStore.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
// glib names a struct member "signals", which Qt's keywords would turn into a macro.
#include <libsecret/secret.h>

namespace KestKeychainStore {

namespace {

std::atomic<int> guiCalls{0};

const SecretSchema* schema() {
    // The schema name and both attribute names take part in matching stored items: change one and
    // secrets saved earlier are no longer found. The entry with a null name ends the attribute
    // list.
    static const SecretSchema kSchema = {"com.kestrolyn.KestKeychain",
                                         SECRET_SCHEMA_NONE,
                                         {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SecretSchemaAttributeType(0)}},
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    return &kSchema;
}

// Counts nothing before the application object exists. A save on the GUI thread adds two: its own
// call and the one inside remove().
void noteThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) ++guiCalls;
}

// Takes ownership of the error, so the text is copied before the free; a null error gives the
// fallback text.
QString takeMessage(GError* error) {
    const QString message =
        error && error->message ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    if (error) g_error_free(error);
    return message;
}

}  // namespace

void save(const QString& secret, const QString& service, const QString& account) {
    noteThread();
    remove(service, account);
    const QByteArray secretBytes = secret.toUtf8();
    const QByteArray serviceBytes = service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    const QByteArray label = "Kestrolyn: " + serviceBytes + " (" + accountBytes + ")";
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.constData(), secretBytes.constData(), nullptr, &error, "service",
        serviceBytes.constData(), "account", accountBytes.constData(), nullptr);
    if (!stored || error)
        throw KestError(QStringLiteral("Could not keep the secret in the system keyring: %1").arg(takeMessage(error)));
}

std::optional<QString> load(const QString& service, const QString& account) {
    noteThread();
    const QByteArray serviceBytes = service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "service", serviceBytes.constData(),
                                               "account", accountBytes.constData(), nullptr);
    if (error) g_error_free(error);
    // No match and a failed lookup both end here, so a caller cannot tell them apart.
    if (!found) return std::nullopt;
    std::optional<QString> result;
    // fromUtf8() would replace bad bytes and hand back an altered secret, so they are checked
    // first.
    if (g_utf8_validate(found, -1, nullptr)) result = QString::fromUtf8(found);
    secret_password_free(found);
    return result;
}

bool exists(const QString& service, const QString& account) {
    noteThread();
    const QByteArray serviceBytes = service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    GError* error = nullptr;
    // A search without SECRET_SEARCH_UNLOCK sees locked items too and never prompts.
    GList* items = secret_password_search_sync(schema(), SECRET_SEARCH_NONE, nullptr, &error, "service",
                                               serviceBytes.constData(), "account", accountBytes.constData(), nullptr);
    if (error) g_error_free(error);
    // A null pointer is glib's empty list: no match and an error both give false, and the free
    // below accepts it.
    const bool any = items != nullptr;
    g_list_free_full(items, g_object_unref);
    return any;
}

void remove(const QString& service, const QString& account) {
    noteThread();
    const QByteArray serviceBytes = service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", serviceBytes.constData(), "account",
                               accountBytes.constData(), nullptr);
    if (error) g_error_free(error);
}

int guiThreadCalls() {
    return guiCalls.load();
}

}  // namespace KestKeychainStore
