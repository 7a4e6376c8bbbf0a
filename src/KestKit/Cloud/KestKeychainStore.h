#pragma once
// Small secrets (tokens, keys) kept by the desktop's Secret Service (libsecret), addressed by a
// service and an account name. There is no clear-text fallback: without a Secret Service a save
// fails with a clear error and a load finds nothing.
//
// Threading: every call is a round trip to the Secret Service over D-Bus and may wait for it: call
// off the GUI thread (calls made on it are counted, so a test or benchmark can show there are none).
// Stateless otherwise; safe from any thread.
#include "KestKit/Utilities/KestError.h"

#include <QString>
#include <optional>

namespace KestKeychainStore {
// Replaces any secret stored under the service and account. Throws KestError with the service's
// reason when it cannot be stored.
void save(const QString& secret, const QString& service, const QString& account);
// The secret, or nullopt when there is none, it cannot be read, or it is not UTF-8.
std::optional<QString> load(const QString& service, const QString& account);
// Whether a secret is stored, without unlocking anything or asking the user.
bool exists(const QString& service, const QString& account);
// Never fails; a missing secret is no error.
void remove(const QString& service, const QString& account);

// Calls made on the GUI thread since the program started.
int guiThreadCalls();
}  // namespace KestKeychainStore
