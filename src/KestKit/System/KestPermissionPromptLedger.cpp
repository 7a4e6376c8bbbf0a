/*
 * Keeps the shown prompts as one map in QSettings. Apart from resetAll, which drops the key, each
 * change takes the lock, reads the stored map afresh, alters it and stores it whole; no copy stays
 * in memory between calls.
 */
#include "KestKit/System/KestPermissionPromptLedger.h"

#include <QMutexLocker>

namespace {

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
    }
}

double secondsSince1970(const QDateTime& at) {
    return double(at.toMSecsSinceEpoch()) / 1000.0;
}

}  // namespace

KestPermissionPromptLedger::KestPermissionPromptLedger(QString storageKey, QSettings* defaults)
    : storageKey_(std::move(storageKey)), defaults_(defaults) {}

QVariantMap KestPermissionPromptLedger::read() const {
    const QVariant value = defaults_->value(storageKey_);
    if (value.typeId() != QMetaType::QVariantMap) return {};
    QVariantMap ledger = value.toMap();
    // One entry that is not a number discards the whole map, so every recorded prompt then counts
    // as not shown.
    for (const QVariant& entry : std::as_const(ledger))
        if (!isNumber(entry)) return {};
    return ledger;
}

bool KestPermissionPromptLedger::hasPrompted(const QString& identifier) const {
    QMutexLocker locker(&lock_);
    return read().contains(identifier);
}

void KestPermissionPromptLedger::markPrompted(const QString& identifier, const QDateTime& at) {
    QMutexLocker locker(&lock_);
    QVariantMap ledger = read();
    ledger.insert(identifier, secondsSince1970(at));
    defaults_->setValue(storageKey_, ledger);
}

bool KestPermissionPromptLedger::claimOneTimePrompt(const QString& identifier, const QDateTime& at) {
    QMutexLocker locker(&lock_);
    QVariantMap ledger = read();
    // Test and insert share one lock. Calling hasPrompted and markPrompted here instead would
    // deadlock, since a QMutex is not recursive.
    if (ledger.contains(identifier)) return false;
    ledger.insert(identifier, secondsSince1970(at));
    defaults_->setValue(storageKey_, ledger);
    return true;
}

void KestPermissionPromptLedger::reset(const QString& identifier) {
    QMutexLocker locker(&lock_);
    QVariantMap ledger = read();
    ledger.remove(identifier);
    // Stores the map even when it is now empty or never held the identifier.
    defaults_->setValue(storageKey_, ledger);
}

void KestPermissionPromptLedger::resetAll() {
    QMutexLocker locker(&lock_);
    defaults_->remove(storageKey_);
}
